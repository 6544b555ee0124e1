/*
 * Decompresses a gzip stream that arrives in pieces and passes the plain bytes to a callback. Feed
 * appends input to m_in, and Run takes it through header, blocks and trailer, then back to a
 * header, since members may follow one another. Each step either completes and moves m_bit forward
 * or leaves m_bit alone, so that it can be repeated once more input is there. Decoded bytes
 * collect in m_out, which serves both as the queue for Flush and as the history that matches copy
 * from. Finish must follow the last Feed, because only it can tell a complete stream from a
 * truncated one.
 */
#include "gunzip.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace {

// The farthest a match can reach back: the last distance base, 24577, plus 13 extra bits (8191)
// makes 32768. Flush must keep at least this much output.
constexpr std::size_t Window = 32768;
constexpr std::size_t FlushAt = std::size_t{1} << 20;
constexpr std::size_t MaxMatch = 258;
// What a wrong header CRC is called: as ormidex-stats calls it.
constexpr const char* HeaderCrcMessage = "corrupt gzip data (incorrect header check)";

// Indexed by the length symbol minus 257. Symbol 266 gives index 9: base 13 and one extra bit, so
// a length of 13 or 14.
constexpr uint16_t LengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                     31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t LengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                     2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t DistanceBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                       33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                       1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t DistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                       6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block sends the lengths of its code length code. A block may send
// as few as four, and the positions not sent stay zero.
constexpr uint8_t LengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

using TCrcTables = std::array<std::array<uint32_t, 256>, 4>;

// t[0] is the usual table for one byte. t[k][n] is the effect of byte n followed by k zero bytes,
// which lets Crc32 fold four bytes in one step.
constexpr TCrcTables MakeCrcTables()
{
    TCrcTables t{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[0][n] = c;
    }
    for (uint32_t n = 0; n < 256; ++n)
        for (std::size_t k = 1; k < 4; ++k)
            t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xff];
    return t;
}
constexpr TCrcTables CrcTables = MakeCrcTables();

uint32_t Little32(const uint8_t* p) noexcept
{
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// The bits of the compressed bytes, lowest first, read ahead 8 bytes at a time. Past the end it
// reads zeros and counts them, so that a decode can run on and find afterwards that it needed
// more input than there was.
struct TBits {
    const uint8_t* Data;
    std::size_t Size;
    std::size_t Pos = 0; // the next byte to load (past Size: bytes that were not there)
    // Bits above Count may already hold the input that comes next. Refill ORs the same bits over
    // them, so they do no harm.
    uint64_t Buffer = 0;
    unsigned Count = 0;

    TBits(const std::vector<uint8_t>& in, std::size_t bit) : Data(in.data()), Size(in.size()), Pos(bit / 8)
    {
        Refill();
        Drop(static_cast<unsigned>(bit % 8));
    }
    // Leaves at least 56 bits in Buffer. Peek, Drop and Take do not check Count, so a caller must
    // refill before it has used that many.
    void Refill() noexcept
    {
        if (Pos + 8 <= Size) {
            uint64_t v;
            std::memcpy(&v, Data + Pos, 8);
            Buffer |= v << Count;
            // Counts only the whole bytes that fit. With Count at 20, (63 - 20) >> 3 is 5 bytes,
            // and 20 | 56 gives 60, which is 20 + 40.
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
    // Pos runs ahead of the decode, so the bits still in the buffer are subtracted. Zeros supplied
    // past the end count too, which is what Overrun detects.
    std::size_t Consumed() const noexcept { return Pos * 8 - Count; } // in bits
    bool Overrun() const noexcept { return Consumed() > Size * 8; }
};

} // namespace

// Takes and returns a finished CRC: the inversions at both ends cancel between calls, so a long
// run can be checked piece by piece, starting from 0. Size 0 returns crc unchanged.
uint32_t Crc32(uint32_t crc, const uint8_t* data, std::size_t size) noexcept
{
    crc = ~crc;
    for (; size >= 4; size -= 4, data += 4) {
        crc ^= Little32(data);
        // The lowest byte came first and has three more after it, hence table 3; the highest byte
        // came last and uses table 0.
        crc = CrcTables[3][crc & 0xff] ^ CrcTables[2][(crc >> 8) & 0xff] ^ CrcTables[1][(crc >> 16) & 0xff] ^
              CrcTables[0][crc >> 24];
    }
    for (; size > 0; --size, ++data)
        crc = CrcTables[0][(crc ^ *data) & 0xff] ^ (crc >> 8);
    return ~crc;
}

// Builds a canonical prefix code from the code length of each symbol, where 0 means unused and 15
// is the longest allowed. Returns false if the lengths do not form an acceptable code; the tables
// are then not usable. Decode reads Fast first and falls back on Count and Symbols.
bool TGunzip::TCode::Build(const uint8_t* lengths, int n, TRoomLeft roomLeft)
{
    std::fill(std::begin(Count), std::end(Count), uint16_t{0});
    for (int s = 0; s < n; ++s)
        ++Count[lengths[s]];
    // More codes of a length than it has room for: no prefix code. A code with room left is taken
    // only where zlib (and so gzip -d) takes it; its unused codes are refused when met. No code at
    // all is taken too: a block of literals only needs no distance.
    int left = 1;
    int longest = 0;
    for (int len = 1; len <= 15; ++len) {
        // left is the number of codes still free at this length. Lengths 1, 2, 2 give 2 - 1 = 1,
        // then 2 - 2 = 0: a complete code.
        left = left * 2 - Count[len];
        if (left < 0)
            return false;
        if (Count[len] != 0)
            longest = len;
    }
    if (left > 0 && longest > 0 &&
        (roomLeft == TRoomLeft::Refused || (roomLeft == TRoomLeft::LoneCode && longest != 1)))
        return false;
    // Sorts the symbols by code length and, within a length, by symbol value, which is the order
    // canonical codes are given out in.
    uint16_t offsets[16] = {};
    for (int len = 1; len < 15; ++len)
        offsets[len + 1] = static_cast<uint16_t>(offsets[len] + Count[len]);
    Symbols.assign(static_cast<std::size_t>(n), 0);
    for (int s = 0; s < n; ++s)
        if (lengths[s] != 0)
            Symbols[offsets[lengths[s]]++] = static_cast<uint16_t>(s);

    Fast.assign(std::size_t{1} << FastBits, 0);
    uint32_t code = 0;
    int index = 0;
    for (int len = 1; len <= FastBits; ++len) {
        for (int k = 0; k < Count[len]; ++k, ++code, ++index) {
            // Codes arrive with their first bit lowest in the buffer, so the table is indexed by
            // the reversed code. For lengths 1, 2, 2 the second symbol has code 10, reversed 01,
            // and fills entries 1, 5, 9 and so on: whatever bits follow, the lookup finds it.
            uint32_t reversed = 0;
            for (int b = 0; b < len; ++b)
                reversed |= ((code >> b) & 1u) << (len - 1 - b);
            // The low 4 bits hold the length and the rest the symbol. A length is at least 1, so
            // an entry of 0 is free to mean that the code is longer than FastBits or unused.
            const auto entry = static_cast<uint16_t>(Symbols[static_cast<std::size_t>(index)] << 4 | len);
            for (uint32_t fill = reversed; fill < Fast.size(); fill += 1u << len)
                Fast[fill] = entry;
        }
        code <<= 1;
    }
    return true;
}

namespace {

// The next symbol of `code`, or -1 for a code that the lengths left unused.
template <typename TCodeT>
int Decode(const TCodeT& code, TBits& bits) noexcept
{
    // Peek consumes nothing, so the slow path below starts again from the first bit of the code.
    const uint16_t entry = code.Fast[bits.Peek(TCodeT::FastBits)];
    if (entry != 0) {
        bits.Drop(entry & 15u);
        return entry >> 4;
    }
    // Longer than the table: one bit at a time, as the canonical code is ordered.
    int value = 0, first = 0, index = 0;
    for (int len = 1; len <= 15; ++len) {
        value |= static_cast<int>(bits.Take(1));
        const int count = code.Count[len];
        // first is the lowest code of this length and index its place in Symbols. With lengths 1,
        // 2, 2 and the bits 1, 1, the second round has value 3, first 2, index 1 and picks
        // Symbols[2].
        if (value - count < first)
            return code.Symbols[static_cast<std::size_t>(index + value - first)];
        index += count;
        first = (first + count) << 1;
        value <<= 1;
    }
    return -1;
}

} // namespace

TGunzip::TGunzip(TEmit emit) : m_emit(std::move(emit))
{
    uint8_t lengths[288];
    std::fill(lengths, lengths + 144, uint8_t{8});
    std::fill(lengths + 144, lengths + 256, uint8_t{9});
    std::fill(lengths + 256, lengths + 280, uint8_t{7});
    std::fill(lengths + 280, lengths + 288, uint8_t{8});
    m_fixedLengths.Build(lengths, 288, TCode::TRoomLeft::Allowed);
    std::fill(lengths, lengths + 30, uint8_t{5});
    // Thirty codes of 5 bits leave two of the 32 unused, so this code builds only with Allowed.
    m_fixedDistances.Build(lengths, 30, TCode::TRoomLeft::Allowed);
}

// Keeps the first message and makes the failure permanent: Feed and Finish return false from then
// on. It returns false so that a caller can return its result directly.
bool TGunzip::Fail(std::string message)
{
    if (!m_failed)
        m_error = std::move(message);
    m_failed = true;
    return false;
}

// True means only that nothing wrong has been found so far. Output is emitted before the trailer
// of its member is checked, so a failure can come after bytes already handed out.
bool TGunzip::Feed(std::span<const uint8_t> compressed)
{
    if (m_failed)
        return false;
    // The bytes consumed go once they are half of what is kept, so that each byte moves a few
    // times at most.
    const std::size_t used = m_bit / 8;
    if (used > 0 && used >= m_in.size() / 2) {
        m_in.erase(m_in.begin(), m_in.begin() + static_cast<std::ptrdiff_t>(used));
        // m_bit and m_retryAt both count from the start of m_in and must move with the erased
        // bytes. m_bit keeps its 0 to 7 bits within a byte that is partly used.
        m_bit -= used * 8;
        m_retryAt -= std::min(m_retryAt, used);
    }
    m_in.insert(m_in.end(), compressed.begin(), compressed.end());
    // A block that needed more input is decoded again from its start: only once the input has
    // grown by as much as was there, so small pieces cost no more than large ones.
    if (m_in.size() >= m_retryAt)
        Run();
    return !m_failed;
}

bool TGunzip::Finish()
{
    if (m_failed)
        return false;
    // Runs whatever m_retryAt says, since no more input will come to reach it.
    Run();
    if (m_failed)
        return false;
    // Only a stream that stops exactly after a trailer is complete. Empty input fails here too, as
    // m_afterMember is not set.
    if (m_phase != TPhase::Header || m_bit / 8 < m_in.size() || !m_afterMember)
        return Fail("truncated gzip stream: the input ends inside compressed data");
    return true;
}

void TGunzip::Run()
{
    while (!m_failed) {
        TStep step = TStep::Done;
        if (m_phase == TPhase::Header) {
            // Header reads its first byte without a check, so it must not be called with nothing
            // left.
            if (m_bit / 8 == m_in.size())
                break; // between members
            step = Header();
            if (step == TStep::Done) {
                m_phase = TPhase::Blocks;
                m_lastBlock = false;
                m_crc = 0;
                m_size = 0;
            }
        } else if (m_phase == TPhase::Blocks) {
            if (m_lastBlock) {
                m_phase = TPhase::Trailer;
                continue;
            }
            step = Block();
        } else {
            step = Trailer();
            if (step == TStep::Done) {
                m_phase = TPhase::Header;
                m_afterMember = true;
                // The flush must come before the reset, or the end of this member would be lost.
                Flush(m_outEnd);
                m_outEmitted = m_outEnd = 0; // the next member refers to nothing before it
            }
        }
        if (step == TStep::NeedInput) {
            const std::size_t waiting = m_in.size() - m_bit / 8;
            // With 200,000 bytes waiting, the next try comes once 200,000 more have arrived. The
            // minimum of 65,536 keeps small waits from causing a retry on each small piece.
            m_retryAt = m_in.size() + std::max(waiting, std::size_t{1} << 16);
            break;
        }
        if (step == TStep::Corrupt)
            return;
        if (m_outEnd - m_outEmitted >= FlushAt)
            Flush(m_outEnd);
    }
    if (!m_failed)
        Flush(m_outEnd);
}

// The view passed to m_emit points into m_out, which is moved and overwritten later, so the
// receiver must copy what it wants to keep.
void TGunzip::Flush(std::size_t upTo)
{
    if (upTo > m_outEmitted) {
        m_emit(std::string_view(reinterpret_cast<const char*>(m_out.data()) + m_outEmitted, upTo - m_outEmitted));
        m_outEmitted = upTo;
    }
    // Once everything is emitted, only the last Window bytes stay, as history for later matches.
    // m_outEmitted is set to the same place as m_outEnd, so they are not emitted twice.
    if (m_outEmitted == m_outEnd && m_outEnd > 2 * Window) {
        std::memmove(m_out.data(), m_out.data() + m_outEnd - Window, Window);
        m_outEmitted = m_outEnd = Window;
    }
}

// Parses the whole header from its first byte on each try and moves m_bit only when all of it is
// there.
TGunzip::TStep TGunzip::Header()
{
    const uint8_t* p = m_in.data() + m_bit / 8;
    const std::size_t have = m_in.size() - m_bit / 8;
    const auto notGzip = [&] {
        Fail(m_afterMember ? "data after the end of the gzip stream is not gzip"
                           : "corrupt gzip data (incorrect header)");
        return TStep::Corrupt;
    };
    // A wrong first or second byte is reported at once, without waiting for the ten bytes of the
    // fixed part.
    if (p[0] != 0x1f || (have > 1 && p[1] != 0x8b))
        return notGzip();
    if (have < 10)
        return TStep::NeedInput;
    if (p[2] != 8) {
        Fail("corrupt gzip data (unknown compression method)");
        return TStep::Corrupt;
    }
    const uint8_t flags = p[3];
    if (flags & 0xe0) {
        Fail("corrupt gzip data (unknown header flags set)");
        return TStep::Corrupt;
    }
    std::size_t at = 10;
    if (flags & 4) { // extra field
        if (have < at + 2)
            return TStep::NeedInput;
        // This can put at beyond the input. The checks of the later fields catch that, and the
        // last check before Done does so when no other field follows.
        at += 2 + (std::size_t{p[at]} | std::size_t{p[at + 1]} << 8);
    }
    for (const uint8_t zeroEnded : {uint8_t{8}, uint8_t{16}}) { // name, comment
        if (!(flags & zeroEnded))
            continue;
        for (;; ++at) {
            if (at >= have)
                return TStep::NeedInput;
            if (p[at] == 0)
                break;
        }
        ++at;
    }
    if (flags & 2) { // header CRC: the low 16 bits of the CRC-32 of the header before it
        if (have < at + 2)
            return TStep::NeedInput;
        const uint32_t crc = Crc32(0, p, at) & 0xffff;
        if (crc != (uint32_t{p[at]} | uint32_t{p[at + 1]} << 8)) {
            Fail(HeaderCrcMessage);
            return TStep::Corrupt;
        }
        at += 2;
    }
    if (at > have)
        return TStep::NeedInput;
    m_bit += at * 8;
    return TStep::Done;
}

TGunzip::TStep TGunzip::Trailer()
{
    // The last block may end inside a byte; the trailer starts at the next whole one.
    const std::size_t at = (m_bit + 7) / 8;
    if (m_in.size() < at + 8)
        return TStep::NeedInput;
    if (Little32(m_in.data() + at) != m_crc) {
        Fail("corrupt gzip data (incorrect data check)");
        return TStep::Corrupt;
    }
    if (Little32(m_in.data() + at + 4) != m_size) {
        Fail("corrupt gzip data (incorrect length check)");
        return TStep::Corrupt;
    }
    m_bit = (at + 8) * 8;
    return TStep::Done;
}

// Decodes one whole block or nothing: m_bit, m_outEnd, m_crc, m_size and m_lastBlock change only
// at the end. Bytes written to m_out by an unfinished try lie past m_outEnd and are overwritten by
// the next one.
TGunzip::TStep TGunzip::Block()
{
    TBits bits(m_in, m_bit);
    const std::size_t start = m_outEnd;
    const auto corrupt = [&](const char* detail) {
        if (bits.Overrun())
            return TStep::NeedInput; // the decode read past the input: not known to be wrong yet
        Fail(std::string("corrupt gzip data (") + detail + ")");
        return TStep::Corrupt;
    };
    const auto needInput = [&] {
        m_outEnd = start;
        return TStep::NeedInput;
    };

    const bool last = bits.Take(1) != 0;
    const uint32_t type = bits.Take(2);
    if (bits.Overrun())
        return needInput();
    std::size_t end = start;
    if (type == 0) {
        // A stored block starts on a byte boundary. Refill loads whole bytes, so Count % 8 is what
        // remains of the current one: 53 bits left after the 3 header bits of a fresh buffer means
        // 5 to drop.
        bits.Drop(bits.Count % 8);
        const std::size_t at = bits.Consumed() / 8;
        if (m_in.size() < at + 4)
            return needInput();
        const uint32_t length = m_in[at] | uint32_t{m_in[at + 1]} << 8;
        const uint32_t check = m_in[at + 2] | uint32_t{m_in[at + 3]} << 8;
        // The second number must be the complement of the first: length 5 is 0x0005 and needs
        // 0xfffa.
        if (length != (~check & 0xffff))
            return corrupt("invalid stored block lengths");
        if (m_in.size() < at + 4 + length)
            return needInput();
        if (m_out.size() < end + length)
            m_out.resize(std::max(m_out.size() * 2, end + length));
        if (length > 0) // an empty stored block: the buffers may hold nothing yet
            std::memcpy(m_out.data() + end, m_in.data() + at + 4, length);
        end += length;
        m_bit = (at + 4 + length) * 8;
    } else {
        if (type == 3)
            return corrupt("invalid block type");
        const TCode* lengthCode = &m_fixedLengths;
        const TCode* distanceCode = &m_fixedDistances;
        if (type == 2) {
            bits.Refill();
            const int lengthCount = static_cast<int>(bits.Take(5)) + 257;
            const int distanceCount = static_cast<int>(bits.Take(5)) + 1;
            const int codeCount = static_cast<int>(bits.Take(4)) + 4;
            // The 5-bit fields could give up to 288 and 32. These limits keep the sum at 316 or
            // less, within lengths[320].
            if (lengthCount > 286 || distanceCount > 30)
                return corrupt("too many length or distance symbols");
            uint8_t lengths[320] = {};
            for (int i = 0; i < codeCount; ++i) {
                bits.Refill();
                lengths[LengthOrder[i]] = static_cast<uint8_t>(bits.Take(3));
            }
            TCode codeLengths;
            if (!codeLengths.Build(lengths, 19, TCode::TRoomLeft::Refused))
                return corrupt("invalid code lengths set");
            std::fill(std::begin(lengths), std::end(lengths), uint8_t{0});
            // Literal and distance lengths form one sequence, so a repeat may run across the
            // border between them.
            for (int i = 0; i < lengthCount + distanceCount;) {
                bits.Refill();
                if (bits.Overrun())
                    return needInput();
                const int symbol = Decode(codeLengths, bits);
                if (symbol < 0)
                    return corrupt("invalid code lengths set");
                if (symbol < 16) {
                    lengths[i++] = static_cast<uint8_t>(symbol);
                    continue;
                }
                uint8_t value = 0;
                int repeat = 0;
                if (symbol == 16) {
                    if (i == 0)
                        return corrupt("invalid bit length repeat");
                    value = lengths[i - 1];
                    repeat = 3 + static_cast<int>(bits.Take(2));
                } else if (symbol == 17) {
                    repeat = 3 + static_cast<int>(bits.Take(3));
                } else {
                    repeat = 11 + static_cast<int>(bits.Take(7));
                }
                if (i + repeat > lengthCount + distanceCount)
                    return corrupt("invalid bit length repeat");
                for (; repeat > 0; --repeat)
                    lengths[i++] = value;
            }
            // The last symbol or its repeat bits may have come from the zeros past the end, which
            // the check at the top of the loop no longer sees.
            if (bits.Overrun())
                return needInput();
            if (lengths[256] == 0)
                return corrupt("invalid code -- missing end-of-block");
            if (!m_lengths.Build(lengths, lengthCount, TCode::TRoomLeft::LoneCode))
                return corrupt("invalid literal/lengths set");
            if (!m_distances.Build(lengths + lengthCount, distanceCount, TCode::TRoomLeft::LoneCode))
                return corrupt("invalid distances set");
            lengthCode = &m_lengths;
            distanceCode = &m_distances;
        }
        for (;;) {
            // One refill covers a whole match: 15 bits of length code, 5 extra, 15 of distance
            // code and 13 extra make 48, below the 56 guaranteed.
            bits.Refill();
            // Makes room for the longest match before any pointer into m_out is taken, since
            // resizing may move the buffer.
            if (m_out.size() < end + MaxMatch)
                m_out.resize(std::max(m_out.size() * 2, std::size_t{1} << 16));
            const int symbol = Decode(*lengthCode, bits);
            if (symbol < 256) {
                if (symbol < 0)
                    return corrupt("invalid literal/length code");
                // Zeros past the end can decode as literals without limit, so this check also ends
                // the loop on short input.
                if (bits.Overrun())
                    return needInput();
                m_out[end++] = static_cast<uint8_t>(symbol);
                continue;
            }
            if (symbol == 256) {
                if (bits.Overrun())
                    return needInput();
                break;
            }
            // The fixed code has 288 symbols, but the length tables end at 285.
            if (symbol > 285)
                return corrupt("invalid literal/length code");
            const int l = symbol - 257;
            const std::size_t length = LengthBase[l] + bits.Take(LengthExtra[l]);
            const int d = Decode(*distanceCode, bits);
            if (d < 0 || d > 29)
                return corrupt("invalid distance code");
            const std::size_t distance = DistanceBase[d] + bits.Take(DistanceExtra[d]);
            if (bits.Overrun())
                return needInput();
            // end counts from the start of m_out, so this refuses a match that reaches before the
            // member's first byte or, after Flush has moved the history, before what was kept.
            if (distance > end)
                return corrupt("invalid distance too far back");
            uint8_t* to = m_out.data() + end;
            const uint8_t* from = to - distance;
            // Pieces no longer than the distance do not overlap; a short distance repeats them.
            for (std::size_t left = length; left > 0;) {
                const std::size_t n = std::min(left, distance);
                std::memcpy(to, from, n);
                to += n;
                from += n;
                left -= n;
            }
            end += length;
        }
        m_bit = bits.Consumed();
    }
    m_crc = Crc32(m_crc, m_out.data() + start, end - start);
    // Wraps at 2^32, as the length in the trailer does, so members above 4 GiB still compare
    // equal.
    m_size += static_cast<uint32_t>(end - start);
    m_outEnd = end;
    m_lastBlock = last;
    return TStep::Done;
}
