#pragma once

// A plain FASTA file read in parts that begin at record starts.

#include "fasta_reader.h"
#include "open_input.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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
