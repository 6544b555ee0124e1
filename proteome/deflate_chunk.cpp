#include "deflate_chunk.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr uint16_t LengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                     31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t LengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                     2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t DistanceBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                       33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                       1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t DistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                       6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr uint8_t LengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
constexpr std::size_t MaxMatch = 258;

// The bits of the data, lowest first, 56 or more at a time. Past the end it reads zeros and
// counts them: a decode runs on and finds afterwards that it needed bits that were not there.
struct TBits {
    const uint8_t* Data;
    std::size_t Size;
    std::size_t Pos = 0; // the next byte to load (past Size: bytes that were not there)
    uint64_t Buffer = 0;
    unsigned Count = 0;

    TBits(std::span<const uint8_t> data, uint64_t bit) : Data(data.data()), Size(data.size()) { Seek(bit); }
    void Seek(uint64_t bit) noexcept
    {
        Pos = static_cast<std::size_t>(std::min<uint64_t>(bit / 8, Size + 8));
        Buffer = 0;
        Count = 0;
        Refill();
        Drop(static_cast<unsigned>(bit % 8));
    }
    void Refill() noexcept
    {
        if (Pos + 8 <= Size) {
            uint64_t v;
            std::memcpy(&v, Data + Pos, 8);
            Buffer |= v << Count;
            Pos += (63 - Count) >> 3;
            Count |= 56;
        } else {
            for (; Count <= 56; Count += 8, ++Pos)
                Buffer |= uint64_t{Pos < Size ? Data[Pos] : uint8_t{0}} << Count;
        }
    }
    uint32_t Peek(unsigned n) const noexcept { return static_cast<uint32_t>(Buffer & ((uint64_t{1} << n) - 1)); }
    void Drop(unsigned n) noexcept
    {
        Buffer >>= n;
        Count -= n;
    }
    uint32_t Take(unsigned n) noexcept
    {
        const uint32_t v = Peek(n);
        Drop(n);
        return v;
    }
    uint64_t Consumed() const noexcept { return uint64_t{Pos} * 8 - Count; }
    bool Overrun() const noexcept { return Consumed() > uint64_t{Size} * 8; }
};

// Which codes with room left are taken, as zlib takes them: the fixed ones, any; a dynamic
// block's literal/length and distance codes, only a lone code of one bit; its code of the code
// lengths, none.
enum class TRoomLeft { Allowed, LoneCode, Refused };

// What a symbol of the literal/length or distance code means to the decoding loop.
constexpr uint32_t LiteralTag = 0;
constexpr uint32_t LengthTag = 0x10; // plus its extra bits
constexpr uint32_t EndTag = 0x20;
constexpr uint32_t InvalidTag = 0x40;
constexpr uint32_t SlowTag = 0x80;

// A canonical Huffman code: a table of its first FastBits bits, and the counts and symbols
// sorted by code for the longer codes.
template <int FastBits, int Symbols>
struct TCode {
    static constexpr int FastBitsCount = FastBits;
    // Not cleared when made: Build writes what is read.
    std::array<uint16_t, std::size_t{1} << FastBits> Fast; // symbol << 4 | length; 0: a longer code
    std::array<uint16_t, 16> Count{};
    std::array<uint16_t, Symbols> Sorted;

    bool Build(const uint8_t* lengths, int n, TRoomLeft roomLeft) noexcept
    {
        Count.fill(0);
        for (int s = 0; s < n; ++s)
            ++Count[lengths[s]];
        Count[0] = 0;
        int left = 1;
        int longest = 0;
        for (int len = 1; len <= 15; ++len) {
            left = left * 2 - Count[len];
            if (left < 0)
                return false; // more codes of a length than there is room for
            if (Count[len] != 0)
                longest = len;
        }
        if (left > 0 && longest > 0 &&
            (roomLeft == TRoomLeft::Refused || (roomLeft == TRoomLeft::LoneCode && longest != 1)))
            return false;
        std::array<uint16_t, 16> offsets{};
        for (int len = 1; len < 15; ++len)
            offsets[len + 1] = static_cast<uint16_t>(offsets[len] + Count[len]);
        for (int s = 0; s < n; ++s)
            if (lengths[s] != 0)
                Sorted[offsets[lengths[s]]++] = static_cast<uint16_t>(s);
        Fast.fill(0);
        uint32_t code = 0;
        int index = 0;
        for (int len = 1; len <= FastBits; ++len) {
            for (int k = 0; k < Count[len]; ++k, ++code, ++index) {
                uint32_t reversed = 0;
                for (int b = 0; b < len; ++b)
                    reversed |= ((code >> b) & 1u) << (len - 1 - b);
                const auto entry = static_cast<uint16_t>(Sorted[static_cast<std::size_t>(index)] << 4 | len);
                for (uint32_t fill = reversed; fill < Fast.size(); fill += 1u << len)
                    Fast[fill] = entry;
            }
            code <<= 1;
        }
        return true;
    }

    // The fast table again with what each symbol means, for the decoding loop: `meaning(symbol)`
    // gives its Value << 16 | Tag << 8; the code's length is the low byte. A code longer than
    // the table is SlowTag, with no length.
    std::array<uint32_t, std::size_t{1} << FastBits> Packed;
    template <typename TMeaning>
    void Pack(TMeaning meaning) noexcept
    {
        for (std::size_t i = 0; i < Fast.size(); ++i)
            Packed[i] = Fast[i] == 0 ? SlowTag << 8 : meaning(Fast[i] >> 4) | (Fast[i] & 15u);
    }

    // The next symbol, or -1 for a code the lengths left unused. At most 15 bits are taken.
    int Decode(TBits& bits) const noexcept
    {
        const uint16_t entry = Fast[bits.Peek(FastBits)];
        if (entry != 0) {
            bits.Drop(entry & 15u);
            return entry >> 4;
        }
        int value = 0, first = 0, index = 0;
        for (int len = 1; len <= 15; ++len) {
            value |= static_cast<int>(bits.Take(1));
            const int count = Count[static_cast<std::size_t>(len)];
            if (value - count < first)
                return Sorted[static_cast<std::size_t>(index + value - first)];
            index += count;
            first = (first + count) << 1;
            value <<= 1;
        }
        return -1;
    }
};

using TLengthCode = TCode<11, 288>;
using TDistanceCode = TCode<9, 32>;

uint32_t LengthMeaning(int symbol) noexcept
{
    if (symbol < 256)
        return static_cast<uint32_t>(symbol) << 16 | LiteralTag << 8;
    if (symbol == 256)
        return EndTag << 8;
    if (symbol > 285)
        return InvalidTag << 8;
    return uint32_t{LengthBase[symbol - 257]} << 16 | (LengthTag + LengthExtra[symbol - 257]) << 8;
}

uint32_t DistanceMeaning(int symbol) noexcept
{
    if (symbol > 29)
        return InvalidTag << 8;
    return uint32_t{DistanceBase[symbol]} << 16 | uint32_t{DistanceExtra[symbol]} << 8;
}

// The packed entry of a code too long for the fast table, read bit by bit.
template <typename TCodeT, typename TMeaning>
uint32_t SlowEntry(const TCodeT& code, TBits& bits, TMeaning meaning) noexcept
{
    const int symbol = code.Decode(bits);
    return symbol < 0 ? InvalidTag << 8 : meaning(symbol);
}

struct TFixedCodes {
    TLengthCode Lengths;
    TDistanceCode Distances;
    TFixedCodes()
    {
        uint8_t lengths[288];
        std::fill(lengths, lengths + 144, uint8_t{8});
        std::fill(lengths + 144, lengths + 256, uint8_t{9});
        std::fill(lengths + 256, lengths + 280, uint8_t{7});
        std::fill(lengths + 280, lengths + 288, uint8_t{8});
        Lengths.Build(lengths, 288, TRoomLeft::Allowed);
        Lengths.Pack(LengthMeaning);
        std::fill(lengths, lengths + 30, uint8_t{5});
        Distances.Build(lengths, 30, TRoomLeft::Allowed);
        Distances.Pack(DistanceMeaning);
    }
};

const TFixedCodes& FixedCodes()
{
    static const TFixedCodes codes;
    return codes;
}

// A dynamic block's code descriptions, read into `lengths` and `distances`; false when they do
// not describe codes zlib takes. Reads at most 14 + 19 * 3 + 320 * 22 bits.
bool ReadDynamicCodes(TBits& bits, TLengthCode& lengths, TDistanceCode& distances) noexcept
{
    bits.Refill();
    const int nlen = static_cast<int>(bits.Take(5)) + 257;
    const int ndist = static_cast<int>(bits.Take(5)) + 1;
    const int ncode = static_cast<int>(bits.Take(4)) + 4;
    if (nlen > 286 || ndist > 30)
        return false;
    uint8_t codeLengths[19] = {};
    for (int i = 0; i < ncode; ++i) {
        if (bits.Count < 3)
            bits.Refill();
        codeLengths[LengthOrder[i]] = static_cast<uint8_t>(bits.Take(3));
    }
    TCode<7, 19> codeCode;
    if (!codeCode.Build(codeLengths, 19, TRoomLeft::Refused))
        return false;
    uint8_t all[286 + 30] = {};
    for (int i = 0; i < nlen + ndist;) {
        bits.Refill();
        const int symbol = codeCode.Decode(bits);
        if (symbol < 0)
            return false;
        if (symbol < 16) {
            all[i++] = static_cast<uint8_t>(symbol);
            continue;
        }
        int repeat = 0;
        uint8_t value = 0;
        if (symbol == 16) {
            if (i == 0)
                return false;
            value = all[i - 1];
            repeat = 3 + static_cast<int>(bits.Take(2));
        } else if (symbol == 17) {
            repeat = 3 + static_cast<int>(bits.Take(3));
        } else {
            repeat = 11 + static_cast<int>(bits.Take(7));
        }
        if (i + repeat > nlen + ndist)
            return false;
        std::fill(all + i, all + i + repeat, value);
        i += repeat;
    }
    if (all[256] == 0)
        return false; // no end of block
    return lengths.Build(all, nlen, TRoomLeft::LoneCode) && distances.Build(all + nlen, ndist, TRoomLeft::LoneCode);
}

// The decoding state over one chunk: its output grows in steps, written through a pointer.
class TDecoder {
public:
    TDecoder(std::span<const uint8_t> data, uint64_t start, TDeflateChunk& chunk, std::size_t limit)
        : m_data(data), m_bits(data, start), m_chunk(chunk), m_limit(limit)
    {
    }

    void Run(uint64_t stop)
    {
        TDeflateChunk& chunk = m_chunk;
        std::size_t n = chunk.Out.size();
        for (;;) {
            const uint64_t blockStart = m_bits.Consumed();
            if (blockStart >= stop) {
                Finish(n, TChunkEnd::Stop, blockStart);
                return;
            }
            m_bits.Refill();
            const bool last = m_bits.Take(1) != 0;
            const uint32_t type = m_bits.Take(2);
            bool ok = false;
            if (type == 0)
                ok = Stored(n);
            else if (type == 1)
                ok = Huffman(FixedCodes().Lengths, FixedCodes().Distances, n);
            else if (type == 2) {
                ok = ReadDynamicCodes(m_bits, m_lengths, m_distances) && !m_bits.Overrun();
                if (ok) {
                    m_lengths.Pack(LengthMeaning);
                    m_distances.Pack(DistanceMeaning);
                    ok = Huffman(m_lengths, m_distances, n);
                }
            }
            if (!ok || m_bits.Overrun()) {
                const TChunkEnd end = m_tooLarge                    ? TChunkEnd::TooLarge
                                      : m_short || m_bits.Overrun() ? TChunkEnd::Short
                                                                    : TChunkEnd::Corrupt;
                Finish(n, end, m_bits.Consumed());
                return;
            }
            if (last && !Trailer(n))
                return;
        }
    }

private:
    void Finish(std::size_t n, TChunkEnd end, uint64_t bit)
    {
        m_chunk.Out.resize(n);
        m_chunk.End = end;
        m_chunk.EndBit = bit;
    }

    // Room for `more` symbols after the first `n`; false past the limit.
    bool Room(std::size_t n, std::size_t more)
    {
        if (n - m_chunk.Base > m_limit) {
            m_tooLarge = true;
            return false;
        }
        TSymbols& out = m_chunk.Out;
        if (n + more > out.size())
            out.resize(std::max({out.capacity(), out.size() * 2, n + more, std::size_t{1} << 16}));
        return true;
    }

    bool Stored(std::size_t& n)
    {
        const uint64_t at = (m_bits.Consumed() + 7) / 8;
        if (at + 4 > m_data.size()) {
            m_short = true;
            return false;
        }
        const uint8_t* p = m_data.data() + at;
        const unsigned length = p[0] | unsigned{p[1]} << 8;
        const unsigned check = p[2] | unsigned{p[3]} << 8;
        if ((length ^ 0xFFFFu) != check)
            return false;
        if (at + 4 + length > m_data.size()) {
            m_short = true;
            return false;
        }
        if (!Room(n, length))
            return false;
        uint16_t* out = m_chunk.Out.data() + n;
        for (unsigned i = 0; i < length; ++i)
            out[i] = p[4 + i];
        n += length;
        m_bits.Seek((at + 4 + length) * 8);
        return true;
    }

    template <typename TLengths, typename TDistances>
    bool Huffman(const TLengths& lengths, const TDistances& distances, std::size_t& n)
    {
        // The bits in registers while the block decodes, handed back however it ends.
        TBits bits = m_bits;
        struct TGiveBack {
            TBits& from;
            TBits& to;
            ~TGiveBack() { to = from; }
        } giveBack{bits, m_bits};
        const std::size_t floor = m_chunk.MemberBegan ? m_chunk.MemberStart : 0;
        // Room for a match and a word written past it, checked once per symbol against `safe`.
        constexpr std::size_t Slack = MaxMatch + 8;
        std::size_t safe = 0;
        uint16_t* out = nullptr;
        const auto room = [&] {
            if (!Room(n, Slack))
                return false;
            out = m_chunk.Out.data();
            safe = std::min(m_chunk.Out.size() - Slack, m_chunk.Base + m_limit);
            return true;
        };
        if (!room())
            return false;
        const std::size_t end = m_data.size() + 8;
        for (;;) {
            if (n > safe && !room())
                return false;
            // Past the end the bits are zeros, which would decode for ever.
            if (bits.Pos > end)
                return false;
            // Enough bits for a length, its extra bits, a distance and its extra bits.
            bits.Refill();
            uint32_t entry = lengths.Packed[bits.Peek(TLengths::FastBitsCount)];
            if ((entry >> 8 & 0xFFu) == SlowTag)
                entry = SlowEntry(lengths, bits, LengthMeaning);
            else
                bits.Drop(entry & 0xFFu);
            const uint32_t tag = entry >> 8 & 0xFFu;
            if (tag == LiteralTag) {
                out[n++] = static_cast<uint16_t>(entry >> 16);
                // Literals come in runs: a second one from the 41 bits or more still there.
                entry = lengths.Packed[bits.Peek(TLengths::FastBitsCount)];
                if ((entry >> 8 & 0xFFu) == LiteralTag) {
                    bits.Drop(entry & 0xFFu);
                    out[n++] = static_cast<uint16_t>(entry >> 16);
                }
                continue;
            }
            if (tag == EndTag)
                return true;
            if (tag == InvalidTag)
                return false;
            const std::size_t length = (entry >> 16) + bits.Take(tag - LengthTag);
            uint32_t far = distances.Packed[bits.Peek(TDistances::FastBitsCount)];
            if ((far >> 8 & 0xFFu) == SlowTag)
                far = SlowEntry(distances, bits, DistanceMeaning);
            else
                bits.Drop(far & 0xFFu);
            if ((far >> 8 & 0xFFu) == InvalidTag)
                return false;
            const std::size_t distance = (far >> 16) + bits.Take(far >> 8 & 0xFFu);
            if (distance > n - floor)
                return false; // before the member's start, or before the window
            uint16_t* to = out + n;
            const uint16_t* from = to - distance;
            if (distance >= 4) {
                // Four symbols a word; the last word may run past the match, into the slack.
                for (std::size_t i = 0; i < length; i += 4) {
                    uint64_t word;
                    std::memcpy(&word, from + i, 8);
                    std::memcpy(to + i, &word, 8);
                }
            } else if (distance == 1) {
                std::fill(to, to + length, *from);
            } else {
                for (std::size_t i = 0; i < length; ++i)
                    to[i] = from[i];
            }
            n += length;
        }
    }

    // After a member's last block: its trailer, then the next member's header, or the end.
    bool Trailer(std::size_t n)
    {
        TDeflateChunk& chunk = m_chunk;
        const uint64_t at = (m_bits.Consumed() + 7) / 8;
        if (at + 8 > m_data.size()) {
            Finish(n, TChunkEnd::Short, m_bits.Consumed());
            return false;
        }
        const uint8_t* p = m_data.data() + at;
        const auto little32 = [](const uint8_t* q) {
            return uint32_t{q[0]} | uint32_t{q[1]} << 8 | uint32_t{q[2]} << 16 | uint32_t{q[3]} << 24;
        };
        chunk.Trailers.push_back({n, little32(p), little32(p + 4)});
        const uint64_t next = at + 8;
        if (next == m_data.size()) {
            Finish(n, TChunkEnd::StreamEnd, next * 8);
            return false;
        }
        const std::size_t header = PlainGzipHeader(m_data, static_cast<std::size_t>(next));
        if (header == 0) {
            Finish(n, TChunkEnd::Unusual, next * 8);
            return false;
        }
        chunk.MemberBegan = true;
        chunk.MemberStart = n;
        m_bits.Seek((next + header) * 8);
        return true;
    }

    std::span<const uint8_t> m_data;
    TBits m_bits;
    TDeflateChunk& m_chunk;
    std::size_t m_limit;
    bool m_tooLarge = false;
    bool m_short = false; // the data ended where more was needed
    TLengthCode m_lengths;
    TDistanceCode m_distances;
};

} // namespace

std::size_t PlainGzipHeader(std::span<const uint8_t> data, std::size_t at) noexcept
{
    if (at > data.size() || data.size() - at < 10)
        return 0;
    const uint8_t* p = data.data() + at;
    const std::size_t have = data.size() - at;
    const unsigned flags = p[3];
    // A header CRC and unknown flags are left to the stream reader, which checks them.
    if (p[0] != 0x1F || p[1] != 0x8B || p[2] != 8 || (flags & 0xE2) != 0)
        return 0;
    std::size_t length = 10;
    if (flags & 4) {
        if (have < length + 2)
            return 0;
        length += 2 + (p[length] | std::size_t{p[length + 1]} << 8);
    }
    for (const unsigned zeroEnded : {8u, 16u}) {
        if ((flags & zeroEnded) == 0)
            continue;
        const void* end = length < have ? std::memchr(p + length, 0, have - length) : nullptr;
        if (end == nullptr)
            return 0;
        length = static_cast<std::size_t>(static_cast<const uint8_t*>(end) - p) + 1;
    }
    // At least one byte of deflate data must follow.
    return length < have ? length : 0;
}

void DecodeChunk(std::span<const uint8_t> data, uint64_t start, uint64_t stop, const std::vector<uint8_t>* window,
                 std::size_t limit, TDeflateChunk& chunk)
{
    chunk.Trailers.clear();
    chunk.MemberBegan = false;
    if (window) {
        const std::size_t base = std::min(window->size(), DeflateWindow);
        chunk.Out.resize(base);
        std::copy(window->end() - static_cast<std::ptrdiff_t>(base), window->end(), chunk.Out.data());
    } else {
        chunk.Out.resize(DeflateWindow);
        for (std::size_t i = 0; i < DeflateWindow; ++i)
            chunk.Out[i] = static_cast<uint16_t>(DeflateMarker + i);
    }
    chunk.Base = chunk.MemberStart = chunk.Out.size();
    if (start > uint64_t{data.size()} * 8) {
        chunk.End = TChunkEnd::Corrupt;
        chunk.EndBit = start;
        return;
    }
    TDecoder decoder(data, start, chunk, limit);
    decoder.Run(stop);
}

// 57 bits or more of `data` from bit `bit` on, zeros past its end.
uint64_t BitsAt(std::span<const uint8_t> data, uint64_t bit) noexcept
{
    const std::size_t at = static_cast<std::size_t>(bit / 8);
    uint64_t word = 0;
    if (at + 8 <= data.size())
        std::memcpy(&word, data.data() + at, 8);
    else
        for (std::size_t i = at; i < data.size(); ++i)
            word |= uint64_t{data[i]} << (8 * (i - at));
    return word >> (bit % 8);
}

bool LooksLikeBlockStart(std::span<const uint8_t> data, uint64_t bit)
{
    if (bit + 3 > uint64_t{data.size()} * 8)
        return false;
    const uint64_t head = BitsAt(data, bit);
    const unsigned type = (head >> 1) & 3u;
    const auto storedLooksRight = [&](uint64_t at) {
        // Padding of zeros, as every writer makes it, and a length with its complement.
        const unsigned padding = static_cast<unsigned>((8 - (at + 3) % 8) % 8);
        const uint64_t byte = (at + 3 + 7) / 8;
        if (padding > 0 && (data[(at + 3) / 8] >> ((at + 3) % 8)) != 0)
            return false;
        if (byte + 4 > data.size())
            return false;
        const unsigned length = data[byte] | unsigned{data[byte + 1]} << 8;
        const unsigned check = data[byte + 2] | unsigned{data[byte + 3]} << 8;
        return length != 0 && (length ^ 0xFFFFu) == check;
    };
    if (type == 2) {
        // Most positions fail here, on the counts or on a code of code lengths that is not
        // complete (zlib takes no other).
        if ((head >> 3 & 31u) > 29 || (head >> 8 & 31u) > 29)
            return false;
        const unsigned codes = static_cast<unsigned>(head >> 13 & 15u) + 4;
        const uint64_t lengths = BitsAt(data, bit + 17);
        unsigned kraft = 0;
        for (unsigned i = 0; i < codes; ++i) {
            const unsigned length = static_cast<unsigned>(lengths >> (3 * i) & 7u);
            kraft += length == 0 ? 0 : 1u << (7 - length);
        }
        if (kraft != 128)
            return false;
    }
    if (type == 0) {
        if (!storedLooksRight(bit))
            return false;
    } else if (type == 2) {
        TBits bits(data, bit + 3);
        TLengthCode lengths;
        TDistanceCode distances;
        if (!ReadDynamicCodes(bits, lengths, distances) || bits.Overrun())
            return false;
    } else {
        return false;
    }
    // Its block decodes (or a long stretch of it does), and the block after it begins as a
    // dynamic or stored one, or a member ends there.
    thread_local TDeflateChunk trial;
    DecodeChunk(data, bit, bit + 1, nullptr, std::size_t{4} << 20, trial);
    if (trial.End != TChunkEnd::Stop)
        return trial.End == TChunkEnd::StreamEnd || trial.End == TChunkEnd::TooLarge ||
               (trial.End == TChunkEnd::Unusual && !trial.Trailers.empty());
    if (!trial.Trailers.empty())
        return true;
    const uint64_t next = trial.EndBit;
    if (next + 3 > uint64_t{data.size()} * 8)
        return false;
    TBits bits(data, next);
    const uint32_t nextType = (bits.Peek(3) >> 1) & 3u;
    if (nextType == 0)
        return storedLooksRight(next);
    if (nextType != 2)
        return false;
    bits.Drop(3);
    TLengthCode lengths;
    TDistanceCode distances;
    return ReadDynamicCodes(bits, lengths, distances) && !bits.Overrun();
}

uint64_t FindBlockStart(std::span<const uint8_t> data, uint64_t from, uint64_t to)
{
    to = std::min(to, uint64_t{data.size()} * 8);
    for (uint64_t bit = from; bit < to; ++bit)
        if (LooksLikeBlockStart(data, bit))
            return bit;
    return to;
}
