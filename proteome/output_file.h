#pragma once

// Where a command's rows go: standard output ("-" or no name), or a file, compressed as its name
// says: NAME.gz as one gzip member, NAME.bgz as BGZF (blocks that bgzip and samtools read, each a
// gzip member, then the empty end block), so `-o rows.tsv.gz` needs no pipe through gzip.

#include "safe_output.h"

#include <memory>
#include <string>
#include <string_view>

enum class TOutputCoding { Plain, Gzip, Bgzf };

// The coding a file name asks for.
TOutputCoding OutputCodingOf(std::string_view path) noexcept;
// True when the name means standard output.
inline bool IsStandardOutput(std::string_view path) noexcept
{
    return path.empty() || path == "-";
}

class TOutputCompressor;

class TOutputFile {
public:
    TOutputFile();
    ~TOutputFile();
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;

    // Opens the file (as TSafeOutput does: a regular file is replaced only once closed) or takes
    // standard output; false with the reason in `error`.
    bool Open(const std::string& path, std::string& error);
    // Writes (compresses) the bytes; false with the reason.
    bool Write(std::string_view bytes, std::string& error);
    // Whether the rows may be written by several threads, each at its own offset: a plain
    // (uncompressed) regular file of this output's own (see TSafeOutput::Positional).
    bool Positional() const noexcept { return !m_compressor && m_output.Positional(); }
    TSafeOutput& Direct() noexcept { return m_output; }
    // Ends the compressed stream and closes the file; false with the reason.
    bool Close(std::string& error);

private:
    TSafeOutput m_output; // replaces a regular file only once the whole output is written
    std::unique_ptr<TOutputCompressor> m_compressor;
};

// A whole text compressed as the coding asks (for outputs written at once, as the report's).
std::string CompressedText(std::string_view text, TOutputCoding coding);
