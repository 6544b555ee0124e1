#pragma once

// A stretch of gzip data decoded from any deflate block start, before the 32 KiB that precede it
// are known: a back-reference into those bytes leaves a marker of where it points, resolved once
// they are known. Concatenated members are crossed, their trailers kept for the checks.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

// The window a chunk decodes against: 32 KiB of markers (Marker + i stands for byte i of the
// 32 KiB before the chunk), or bytes that are known.
inline constexpr std::size_t DeflateWindow = 32768;
inline constexpr uint16_t DeflateMarker = 256;

// Decoded symbols, grown without being cleared: every one is written before it is read.
class TSymbols {
public:
    std::size_t size() const noexcept { return m_size; }
    std::size_t capacity() const noexcept { return m_capacity; }
    uint16_t* data() noexcept { return m_data.get(); }
    const uint16_t* data() const noexcept { return m_data.get(); }
    uint16_t& operator[](std::size_t i) noexcept { return m_data[i]; }
    uint16_t operator[](std::size_t i) const noexcept { return m_data[i]; }
    // The first min(size(), count) symbols are kept; any after them are not set.
    void resize(std::size_t count)
    {
        if (count > m_capacity) {
            const std::size_t capacity = std::max(count, 2 * m_capacity);
            auto grown = std::make_unique_for_overwrite<uint16_t[]>(capacity);
            if (m_size > 0)
                std::memcpy(grown.get(), m_data.get(), m_size * sizeof(uint16_t));
            m_data = std::move(grown);
            m_capacity = capacity;
        }
        m_size = count;
    }

private:
    std::unique_ptr<uint16_t[]> m_data;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

struct TMemberTrailer {
    std::size_t OutAt = 0; // where the member ended in the chunk's output (after its window)
    uint32_t Crc = 0;
    uint32_t Size = 0;
};

enum class TChunkEnd {
    Stop,      // a block starts at or past the stop bit: decoding ended there
    StreamEnd, // the last member's trailer ends the data
    Corrupt,   // the data is not deflate
    Short,     // the data ends inside a block or a trailer
    Unusual,   // a member header or what follows the last member is left to the stream reader
    TooLarge,  // decoded more than the chunk may hold
};

struct TDeflateChunk {
    // The window first (Base symbols), then what was decoded.
    TSymbols Out;
    std::size_t Base = 0;
    uint64_t EndBit = 0; // where decoding stopped: a block start for Stop, the data's end for StreamEnd
    TChunkEnd End = TChunkEnd::Corrupt;
    std::vector<TMemberTrailer> Trailers;
    std::size_t MemberStart = 0; // where the last member met began in Out; Base when none began here
    bool MemberBegan = false;    // a member header was crossed

    std::size_t Decoded() const noexcept { return Out.size() - Base; }
};

// Whether a block header at bit `bit` of `data` is one a decoder may start at (dynamic or
// stored; a fixed block is too common a pattern to tell) and its block and the next block's
// header decode.
bool LooksLikeBlockStart(std::span<const uint8_t> data, uint64_t bit);
// The first bit in [from, to) where LooksLikeBlockStart holds; `to` when none does.
uint64_t FindBlockStart(std::span<const uint8_t> data, uint64_t from, uint64_t to);

// Decodes blocks from bit `start` of `data` until a block starts at bit `stop` or later (past
// it when it is not a block start), the data ends, or more than `limit` symbols were decoded.
// `window` is the known window (empty at a member's start); null: the window is unknown, and
// markers stand for it.
void DecodeChunk(std::span<const uint8_t> data, uint64_t start, uint64_t stop, const std::vector<uint8_t>* window,
                 std::size_t limit, TDeflateChunk& chunk);

// The length of the gzip member header at byte `at` of `data`: 0 when it is not one this reader
// crosses by itself (damaged, cut short, or with a header CRC).
std::size_t PlainGzipHeader(std::span<const uint8_t> data, std::size_t at) noexcept;
