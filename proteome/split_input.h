#pragma once

// A plain FASTA file read in parts that begin at record starts.

#include "fasta_reader.h"
#include "input_reads.h"
#include "open_input.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// A regular, uncompressed file read in parts, each part on any thread. The file is cut every
// `step` bytes; part k holds the records that start in [k * step, (k + 1) * step), read to the
// first record start past its range: each part is FASTA of its own, and each thread finds its
// own part's first record, so no pass over the file comes before the counting. A part in which
// no record starts (inside a long protein) is empty.
class TSplitInput {
public:
    // Cut every `step` bytes; nullptr for anything that is to be read as a stream (standard
    // input, pipes, gzip or other data, binary files, files of fewer than two steps).
    static std::unique_ptr<TSplitInput> Open(const std::string& path, uint64_t step);
    // The same on an input already open: nullptr unless it is a regular file. With `fewestParts`,
    // a file of fewer parts than that is cut in smaller ones, down to a quarter of `step`.
    static std::unique_ptr<TSplitInput> Open(const TOpenInput& input, uint64_t step, std::size_t fewestParts = 0);
    ~TSplitInput();
    TSplitInput(const TSplitInput&) = delete;
    TSplitInput& operator=(const TSplitInput&) = delete;

    std::size_t Parts() const noexcept { return static_cast<std::size_t>((m_size + m_step - 1) / m_step); }
    // The range the part's records start in (its bytes run on to the next part's first record).
    uint64_t PartBegin(std::size_t part) const noexcept { return part * m_step; }
    uint64_t PartEnd(std::size_t part) const noexcept { return std::min<uint64_t>((part + 1) * m_step, m_size); }
    uint64_t Size() const noexcept { return m_size; }
    // Reads one part into `reader` (fresh for it) and drains it as ReadInput does; `begin`, when
    // given, is set before the first drain to the file offset of the part's first byte (its first
    // record start; PartEnd for an empty part, which is not drained at all).
    std::string ReadPart(std::size_t part, TFastaReader& reader, const std::function<bool()>& drain,
                         uint64_t* begin = nullptr) const;

    // Bytes asked of each read (ReadSize): a test makes them few, so that reads end at every byte.
    void SetReadSize(std::size_t bytes) noexcept { m_readSize = std::max<std::size_t>(bytes, 1); }

private:
    TSplitInput(int fd, uint64_t step, uint64_t size) : m_fd(fd), m_step(step), m_size(size), m_readSize(ReadSize) {}

    int m_fd;
    uint64_t m_step;
    uint64_t m_size; // as the file was when opened: bytes appended later are not read
    std::size_t m_readSize;
};
