#pragma once

// One input of ormidex-stats: a file or standard input ("-"), plain or gzip-compressed (known by
// its first bytes), streamed into a FASTA reader piece by piece.

#include "fasta_reader.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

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

// Reads the input into `reader` (fresh for each input) and calls `drain` whenever new bytes are
// in, and once more after Finish. `drain` returns false to stop reading. Returns the reason the
// input could not be read to its end, or an empty text.
std::string ReadInput(const std::string& path, TFastaReader& reader, const std::function<bool()>& drain,
                      const TInputOptions& options = {});
