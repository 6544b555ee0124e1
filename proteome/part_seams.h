#pragma once

// Where the records of a part cut at BGZF member ends begin and end.

#include <cstddef>
#include <string_view>

// A decoded part of a file cut at member ends, not at records: its records are those from its
// first record start (0 for the file's first part) to its last one. The bytes before them end
// the record the part before left open; the bytes after them begin the next part's first one.
struct TPartSeams {
    std::size_t HeadEnd = 0;   // the records begin here; the part's size when it holds no start
    std::size_t TailStart = 0; // and end here, at a record start
};
TPartSeams FindPartSeams(std::string_view decoded, bool firstPart) noexcept;
