#pragma once

// The progress line of a large input on a terminal.

#include <chrono>
#include <cstdint>
#include <cstdio>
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
