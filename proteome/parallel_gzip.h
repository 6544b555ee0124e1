#pragma once

// A regular gzip file that is not BGZF, decoded in parts on many threads: each part from a
// deflate block start found near its first byte, its back-references into the unknown bytes
// before it resolved once the part before it has its last 32 KiB. Anything the parts cannot
// settle (damage, a start that does not fit, a header this reader leaves alone) is read from
// there on by the one-thread stream reader, so bytes and messages stay the stream's.

#include "text_buffer.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TParallelGzip {
public:
    // Parts of about `step` compressed bytes (`fd` is taken over and closed); nullptr unless
    // the file begins with a gzip header this reader crosses and has at least two parts.
    static std::unique_ptr<TParallelGzip> Open(int fd, uint64_t size, uint64_t step);
    ~TParallelGzip();
    TParallelGzip(const TParallelGzip&) = delete;
    TParallelGzip& operator=(const TParallelGzip&) = delete;

    std::size_t Parts() const noexcept { return m_cuts.size() - 1; }
    const std::vector<uint64_t>& Cuts() const noexcept { return m_cuts; }
    // Decodes part `k` into `decoded` (emptied first): the reason it could not be decoded to its
    // end, worded as the stream reader words it, with the bytes before it; or empty. Every part
    // is decoded once, each begun after the one before it (it waits for that one's window).
    std::string InflatePart(std::size_t k, TTextBuffer& decoded) const;

    // Once every part is decoded: what the stream reader warned of; or empty.
    std::string Warning() const;

    // The most a part decodes to before it is left to the stream reader.
    static constexpr std::size_t PartLimit = std::size_t{64} << 20;

private:
    struct TLink;
    struct TStream;

    TParallelGzip(int fd, uint64_t size, std::vector<uint64_t> cuts, uint64_t firstBit);
    std::string Inflate(std::size_t k, TTextBuffer& decoded) const;
    // Part `k` read by the stream reader, which goes on from where part k - 1 left it.
    std::string StreamPart(std::size_t k, uint64_t skip, TTextBuffer& decoded) const;
    bool ReadRange(uint64_t from, uint64_t to, std::vector<uint8_t>& into) const;

    int m_fd;
    uint64_t m_size;
    std::vector<uint64_t> m_cuts;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::unique_ptr<TLink[]> m_links; // what each part hands to the next
    std::unique_ptr<TStream> m_stream;
};
