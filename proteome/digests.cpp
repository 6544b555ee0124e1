/*
 * Turns bytes fed in pieces into hex digests: a table-driven CRC-64, MD5 and SHA-256. The last two
 * share FeedBlocks, which hands whole 64-byte blocks to the digest's own Block and holds the
 * remainder in its buffer, and Padding, which their Hex sends through Feed like more data. That
 * changes the state and the byte count, so their Hex is to be called once, after the last Feed.
 * The CRC's Hex only reads its value and can be asked for between feeds.
 */
#include "digests.h"

#include <bit>
#include <cstring>

namespace {

constexpr char HexDigits[] = "0123456789abcdef";

std::string HexOf(const unsigned char* bytes, std::size_t count)
{
    std::string hex(2 * count, '0');
    for (std::size_t i = 0; i < count; ++i) {
        hex[2 * i] = HexDigits[bytes[i] >> 4];
        hex[2 * i + 1] = HexDigits[bytes[i] & 15];
    }
    return hex;
}

// Entry i is what the register becomes after the byte i is shifted out of it, lowest bit first, so
// Feed handles a byte with one lookup. Built at compile time.
constexpr std::array<uint64_t, 256> Crc64Table = [] {
    // x^64 + x^4 + x^3 + x + 1, bits reflected.
    constexpr uint64_t polynomial = 0xD800000000000000ULL;
    std::array<uint64_t, 256> table{};
    for (uint64_t i = 0; i < 256; ++i) {
        uint64_t v = i;
        for (int bit = 0; bit < 8; ++bit)
            v = (v >> 1) ^ ((v & 1) != 0 ? polynomial : 0);
        table[i] = v;
    }
    return table;
}();

// Feeds whole 64-byte blocks to `block` and keeps the rest in `buffer`.
template <typename TBlock>
void FeedBlocks(std::string_view bytes, std::array<unsigned char, 64>& buffer, uint64_t& total, TBlock&& block)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t size = bytes.size();
    // No fill count is kept: the bytes waiting in buffer are the total's remainder by 64, so 70
    // bytes fed leave 6. It has to be taken before total grows.
    std::size_t held = static_cast<std::size_t>(total % 64);
    total += size;
    // A started block is completed first: with 60 held and 10 given, 4 finish it and 6 are left
    // for the steps below. If it is still short of 64, the bytes wait for the next call.
    if (held > 0) {
        const std::size_t take = std::min(size, 64 - held);
        std::memcpy(buffer.data() + held, data, take);
        data += take;
        size -= take;
        held += take;
        if (held < 64)
            return;
        block(buffer.data());
    }
    for (; size >= 64; data += 64, size -= 64)
        block(data);
    if (size > 0)
        std::memcpy(buffer.data(), data, size);
}

// The padding both digests end with: 0x80, zeros, and the bit count in 8 bytes.
std::array<unsigned char, 72> Padding(uint64_t bytes, bool bigEndian, std::size_t& size)
{
    std::array<unsigned char, 72> pad{};
    pad[0] = 0x80;
    const std::size_t held = static_cast<std::size_t>(bytes % 64);
    // Makes held + 1 + zeros + 8 a multiple of 64. With 55 held no zeros are needed and the block
    // ends at 64; with 56 the count no longer fits, and 63 zeros carry it to the end of the next
    // block, at 128.
    const std::size_t zeros = held < 56 ? 55 - held : 119 - held;
    const uint64_t bits = bytes * 8;
    for (std::size_t i = 0; i < 8; ++i)
        pad[1 + zeros + i] = static_cast<unsigned char>(bits >> (bigEndian ? 56 - 8 * i : 8 * i));
    size = 1 + zeros + 8;
    return pad;
}

} // namespace

void TCrc64::Feed(std::string_view bytes) noexcept
{
    uint64_t crc = m_crc;
    // The register is reflected, so its low byte meets the next input byte. It carries everything
    // from one call to the next, which is why the cuts between pieces do not matter.
    for (const char c : bytes)
        crc = (crc >> 8) ^ Crc64Table[(crc ^ static_cast<unsigned char>(c)) & 0xFF];
    m_crc = crc;
}

std::string TCrc64::Hex() const
{
    std::string hex(16, '0');
    for (int i = 0; i < 16; ++i)
        hex[static_cast<std::size_t>(i)] = "0123456789ABCDEF"[(m_crc >> (60 - 4 * i)) & 15];
    return hex;
}

TMd5::TMd5() noexcept : m_state{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476} {}

void TMd5::Block(const unsigned char* block) noexcept
{
    static constexpr uint32_t K[64] = {
        0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
        0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
        0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
        0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
        0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
        0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
        0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
        0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
    static constexpr int S[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                  5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                  4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                  6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
    uint32_t m[16];
    // Words are put together byte by byte, lowest first, so neither the host's byte order nor the
    // block's alignment matters.
    for (std::size_t i = 0; i < 16; ++i)
        m[i] = uint32_t{block[4 * i]} | uint32_t{block[4 * i + 1]} << 8 | uint32_t{block[4 * i + 2]} << 16 |
               uint32_t{block[4 * i + 3]} << 24;
    uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
    // Each run of 16 steps mixes with its own function and takes the words in its own order: step
    // 17 reads word (5 * 17 + 1) % 16 = 6.
    for (unsigned i = 0; i < 64; ++i) {
        uint32_t f;
        unsigned g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        const uint32_t next = d;
        d = c;
        c = b;
        b = b + std::rotl(a + f + K[i] + m[g], S[i]);
        a = next;
    }
    // Added to the earlier state, not put in its place, so the result depends on the blocks before
    // too.
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
}

void TMd5::Feed(std::string_view bytes) noexcept
{
    FeedBlocks(bytes, m_buffer, m_bytes, [this](const unsigned char* block) { Block(block); });
}

std::string TMd5::Hex()
{
    std::size_t size = 0;
    // The padding is made from the count of real bytes, before Feed adds the padding's own length
    // to it. It ends on a block boundary, so nothing is left in the buffer when the state is read.
    const auto pad = Padding(m_bytes, false, size);
    Feed(std::string_view(reinterpret_cast<const char*>(pad.data()), size));
    unsigned char out[16];
    for (std::size_t i = 0; i < 16; ++i)
        out[i] = static_cast<unsigned char>(m_state[i / 4] >> (8 * (i % 4)));
    return HexOf(out, 16);
}

TSha256::TSha256() noexcept
    : m_state{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19}
{
}

void TSha256::Block(const unsigned char* block) noexcept
{
    static constexpr uint32_t K[64] = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
        0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
        0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
        0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
        0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
        0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
        0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
    uint32_t w[64];
    for (std::size_t i = 0; i < 16; ++i)
        w[i] = uint32_t{block[4 * i]} << 24 | uint32_t{block[4 * i + 1]} << 16 | uint32_t{block[4 * i + 2]} << 8 |
               uint32_t{block[4 * i + 3]};
    // The 16 words are stretched to 64, each from four earlier ones: w[16] comes from w[0], w[1],
    // w[9] and w[14].
    for (std::size_t i = 16; i < 64; ++i) {
        const uint32_t s0 = std::rotr(w[i - 15], 7) ^ std::rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const uint32_t s1 = std::rotr(w[i - 2], 17) ^ std::rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
    uint32_t e = m_state[4], f = m_state[5], g = m_state[6], h = m_state[7];
    for (std::size_t i = 0; i < 64; ++i) {
        const uint32_t t1 =
            h + (std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25)) + ((e & f) ^ (~e & g)) + K[i] + w[i];
        const uint32_t t2 = (std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        // The order matters: each word is passed on before the next line overwrites it.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
    m_state[4] += e;
    m_state[5] += f;
    m_state[6] += g;
    m_state[7] += h;
}

void TSha256::Feed(std::string_view bytes) noexcept
{
    FeedBlocks(bytes, m_buffer, m_bytes, [this](const unsigned char* block) { Block(block); });
}

std::string TSha256::Hex()
{
    std::size_t size = 0;
    // As in TMd5::Hex, but the count and the words are written highest byte first.
    const auto pad = Padding(m_bytes, true, size);
    Feed(std::string_view(reinterpret_cast<const char*>(pad.data()), size));
    unsigned char out[32];
    for (std::size_t i = 0; i < 32; ++i)
        out[i] = static_cast<unsigned char>(m_state[i / 4] >> (24 - 8 * (i % 4)));
    return HexOf(out, 32);
}

std::string Sha256Hex(std::string_view bytes)
{
    TSha256 sha;
    sha.Feed(bytes);
    return sha.Hex();
}
