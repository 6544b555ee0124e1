#pragma once

// A BGZF file read in parts of whole members, each part decoded on any thread.

#include "fasta_reader.h"
#include "open_input.h"
#include "part_seams.h"
#include "text_buffer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A regular file of BGZF members (bgzip's output, each member telling its size), read in parts
// of whole members, each part decoded on any thread.
class TMemberInput {
public:
    // Parts of about `step` compressed bytes; nullptr unless the file is BGZF from its first byte
    // to its last and has at least two parts.
    static std::unique_ptr<TMemberInput> Open(const std::string& path, uint64_t step);
    static std::unique_ptr<TMemberInput> Open(const TOpenInput& input, uint64_t step);
    ~TMemberInput();
    TMemberInput(const TMemberInput&) = delete;
    TMemberInput& operator=(const TMemberInput&) = delete;

    std::size_t Parts() const noexcept { return m_cuts.size() - 1; }
    uint64_t PartEnd(std::size_t part) const noexcept { return m_cuts[part + 1]; }
    uint64_t Size() const noexcept { return m_cuts.back(); }
    // Decodes part `part` into `decoded` (emptied first), reading it through `compressed`. The
    // reason it could not be decoded to its end, with the bytes decoded before it; or empty.
    std::string InflatePart(std::size_t part, std::vector<char>& compressed, TTextBuffer& decoded) const;
    // Nothing to stop: each part is read by the thread that counts it.
    void Cancel() const noexcept {}

private:
    TMemberInput(int fd, std::vector<uint64_t> cuts) : m_fd(fd), m_cuts(std::move(cuts)) {}

    int m_fd;
    std::vector<uint64_t> m_cuts; // part k is the members in [m_cuts[k], m_cuts[k + 1])
};

class TStreamParts;

// A BGZF part, or a stream's, as a counting thread holds it: decoded, and where its own records lie.
struct TDecodedPart {
    std::vector<char> Compressed;
    TTextBuffer Decoded;
    TPartSeams Seams;
    std::string Error;     // why it did not decode to its end; empty when it did
    uint64_t InputEnd = 0; // the input's bytes read to the part's end, for the progress
    // A stream's part after its last one (or one never decoded, the counting having stopped).
    bool Past = false;
    std::string Warning; // with a stream's end: what was read past and ignored, as gzip -d warns of it
    TStreamParts* Stream = nullptr; // the stream whose memory Decoded holds

    // Decodes part `k` of `input` and sets `reader` on the records between its seams, read in
    // place. A part that did not decode to its end has no records of its own: it all goes to the
    // seam, which reads the records it completes, as a stream would.
    void Decode(const TMemberInput& input, std::size_t k, TFastaReader& reader);
    void Decode(TStreamParts& input, std::size_t k, TFastaReader& reader);
    // Memory ran out while it was read.
    void OutOfMemory() noexcept;
    // Its bytes are done with (the seams read): a stream's memory goes back to the stream, which
    // decodes on into it.
    void Recycle();
};
