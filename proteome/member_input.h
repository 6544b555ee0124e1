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

class TParallelGzip;

// A regular file of BGZF members (bgzip's output, each member telling its size), read in parts
// of whole members, each part decoded on any thread. A large gzip file of other members is read
// in parts too (parallel_gzip.h), each part begun after the one before it.
class TMemberInput {
public:
    // Parts of about `step` compressed bytes; nullptr unless the file is BGZF from its first byte
    // to its last and has at least two parts, or is other gzip of at least ParallelFrom steps
    // (of `gzipStep` when given: a BGZF part costs nothing to begin, and may be smaller).
    static std::unique_ptr<TMemberInput> Open(const std::string& path, uint64_t step, uint64_t gzipStep = 0);
    static std::unique_ptr<TMemberInput> Open(const TOpenInput& input, uint64_t step, uint64_t gzipStep = 0);
    ~TMemberInput();
    TMemberInput(const TMemberInput&) = delete;
    TMemberInput& operator=(const TMemberInput&) = delete;

    std::size_t Parts() const noexcept { return m_cuts.size() - 1; }
    // BGZF members (each telling its size), not a gzip stream cut at block starts.
    bool OfMembers() const noexcept { return m_parallel == nullptr; }
    uint64_t PartEnd(std::size_t part) const noexcept { return m_cuts[part + 1]; }
    uint64_t Size() const noexcept { return m_cuts.back(); }
    // Decodes part `part` into `decoded` (emptied first), reading it through `compressed`. The
    // reason it could not be decoded to its end, with the bytes decoded before it; or empty.
    std::string InflatePart(std::size_t part, std::vector<char>& compressed, TTextBuffer& decoded) const;
    // Once every part is decoded: what was ignored after the last member, as the stream reader
    // warns of it; or empty.
    std::string Warning() const;
    // Nothing to stop: each part is read by the thread that counts it.
    void Cancel() const noexcept {}

private:
    // A gzip file that is not BGZF is read in parts of ParallelStep steps (finding a block start
    // and waiting for the part before pay off only in large parts), and from ParallelFrom steps on;
    // below, as one stream.
    static constexpr uint64_t ParallelStep = 4;
    static constexpr uint64_t ParallelFrom = 8;

    TMemberInput(int fd, std::vector<uint64_t> cuts);
    explicit TMemberInput(std::unique_ptr<TParallelGzip> parallel);

    int m_fd;
    std::vector<uint64_t> m_cuts; // part k is the members in [m_cuts[k], m_cuts[k + 1])
    std::unique_ptr<TParallelGzip> m_parallel;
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
