#pragma once

// One input of ormidex-stats: a file or standard input ("-"), plain or compressed with gzip, xz,
// zstd or bzip2 (known by its first bytes), streamed into a FASTA reader piece by piece.

#include "fasta_reader.h"
#include "text_buffer.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A progress line on a terminal: bytes read, rate and time left; erased when done.
class TProgress {
public:
    TProgress(std::FILE* terminal, std::string name, uint64_t total);
    ~TProgress();
    TProgress(const TProgress&) = delete;
    TProgress& operator=(const TProgress&) = delete;

    void Update(uint64_t done);

private:
    std::FILE* m_terminal;
    std::string m_name;
    uint64_t m_total;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_shown;
};

struct TInputOptions {
    // Show progress on this terminal for regular files larger than ProgressFrom bytes.
    std::FILE* ProgressTerminal = nullptr;
    uint64_t ProgressFrom = uint64_t{64} << 20;
};

struct TInputError {
    TInputError() = default;
    TInputError(std::string text, bool cut = false, std::string warning = {})
        : Text(std::move(text)), CutRecord(cut), Warning(std::move(warning))
    {
    }

    std::string Text; // why the input could not be read to its end; empty when it was, or stopped as asked
    // The data broke off (a gzip stream cut short or corrupt, a failed read): the reader's
    // unfinished record is the one it cut.
    bool CutRecord = false;
    // Read to its end, with something ignored that the user should hear of (trailing data after
    // the gzip members, as gzip -d warns of it); said after the records' own messages.
    std::string Warning;
};

// An input opened once: the check that it can be read, the split into parts and the reading all
// use its descriptor, so that a FIFO or a character device is read once and from its start. Only
// a regular file may be opened again (each part reader shares its descriptor).
class TOpenInput {
public:
    // "-" is standard input, which is used but never closed.
    explicit TOpenInput(const std::string& path);
    ~TOpenInput();
    TOpenInput(const TOpenInput&) = delete;
    TOpenInput& operator=(const TOpenInput&) = delete;

    const std::string& Path() const noexcept { return m_path; }
    int Fd() const noexcept { return m_fd; }
    // Why it cannot be read (not there, not allowed, a folder); empty when it can.
    const std::string& Unreadable() const noexcept { return m_unreadable; }
    // A regular file given by name (standard input is always read as a stream).
    bool Regular() const noexcept { return m_regular; }
    uint64_t Size() const noexcept { return m_size; } // of a regular file; 0 for anything else

private:
    std::string m_path;
    int m_fd = -1;
    bool m_owned = false;
    bool m_regular = false;
    uint64_t m_size = 0;
    std::string m_unreadable;
};

// Reads the input into `reader` (fresh for each input) and calls `drain` whenever new bytes are
// in, and once more after Finish. `drain` returns false to stop reading.
TInputError ReadInput(const std::string& path, TFastaReader& reader, const std::function<bool()>& drain,
                      const TInputOptions& options = {});
// The same from an input already open, read from where its descriptor stands.
TInputError ReadInput(const TOpenInput& input, TFastaReader& reader, const std::function<bool()>& drain,
                      const TInputOptions& options = {});

// A regular, uncompressed file read in parts, each part on any thread: the parts begin at record
// starts, so each is FASTA of its own.
class TSplitInput {
public:
    // Cut near every `step` bytes; nullptr for anything that is to be read as a stream (standard
    // input, pipes, gzip or other data, binary files, files of fewer than two steps).
    static std::unique_ptr<TSplitInput> Open(const std::string& path, uint64_t step);
    // The same on an input already open: nullptr unless it is a regular file.
    static std::unique_ptr<TSplitInput> Open(const TOpenInput& input, uint64_t step);
    ~TSplitInput();
    TSplitInput(const TSplitInput&) = delete;
    TSplitInput& operator=(const TSplitInput&) = delete;

    std::size_t Parts() const noexcept { return m_cuts.size() - 1; }
    uint64_t PartBegin(std::size_t part) const noexcept { return m_cuts[part]; }
    uint64_t PartEnd(std::size_t part) const noexcept { return m_cuts[part + 1]; }
    uint64_t Size() const noexcept { return m_cuts.back(); }
    // Reads one part into `reader` (fresh for it) and drains it as ReadInput does.
    std::string ReadPart(std::size_t part, TFastaReader& reader, const std::function<bool()>& drain) const;

private:
    TSplitInput(int fd, std::vector<uint64_t> cuts) : m_fd(fd), m_cuts(std::move(cuts)) {}

    int m_fd;
    std::vector<uint64_t> m_cuts; // part k is [m_cuts[k], m_cuts[k + 1])
};

// Bytes of NUL this early in the decoded input mean a binary file, as grep and git decide.
inline constexpr uint64_t BinaryProbe = uint64_t{64} << 10;
// The message for a binary input whose first decoded bytes (after `seen` others) are `bytes`;
// empty when they hold no NUL.
std::string BinaryInputError(std::string_view bytes, uint64_t seen);
// The message for an input whose decoded data begins with '@', as FASTQ does.
inline constexpr std::string_view FastqInputError = "FASTQ is not read: convert it to FASTA (e.g. seqkit fq2fa)";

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

private:
    TMemberInput(int fd, std::vector<uint64_t> cuts) : m_fd(fd), m_cuts(std::move(cuts)) {}

    int m_fd;
    std::vector<uint64_t> m_cuts; // part k is the members in [m_cuts[k], m_cuts[k + 1])
};

// A decoded part of a file cut at member ends, not at records: its records are those from its
// first record start (0 for the file's first part) to its last one. The bytes before them end
// the record the part before left open; the bytes after them begin the next part's first one.
struct TPartSeams {
    std::size_t HeadEnd = 0;   // the records begin here; the part's size when it holds no start
    std::size_t TailStart = 0; // and end here, at a record start
};
TPartSeams FindPartSeams(std::string_view decoded, bool firstPart) noexcept;

// A BGZF part as a counting thread holds it: decoded, and where its own records lie.
struct TDecodedPart {
    std::vector<char> Compressed;
    TTextBuffer Decoded;
    TPartSeams Seams;
    std::string Error; // why it did not decode to its end; empty when it did

    // Decodes part `k` of `input` and sets `reader` on the records between its seams, read in
    // place. A part that did not decode to its end has no records of its own: it all goes to the
    // seam, which reads the records it completes, as a stream would.
    void Decode(const TMemberInput& input, std::size_t k, TFastaReader& reader);
    // Memory ran out while it was read.
    void OutOfMemory() noexcept;
};
