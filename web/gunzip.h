#pragma once

// gzip data fed in pieces of any size, every member of it: concatenated members (cat a.gz b.gz,
// bgzip, pigz) are one stream, as gzip itself reads them. The browser's own decoder stops after
// the first member, and the module has no zlib, so the page inflates here.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class TGunzip {
public:
    // Takes decoded bytes, in order, in pieces of any size.
    using TEmit = std::function<void(std::string_view)>;

    explicit TGunzip(TEmit emit);

    // False once an error was found (see Error()); decoded bytes before it were emitted.
    bool Feed(std::span<const uint8_t> compressed);
    // The compressed input has ended; false when it ended inside a member.
    bool Finish();
    const std::string& Error() const noexcept { return m_error; }

private:
    enum class TStep { Done, NeedInput, Corrupt };
    enum class TPhase { Header, Blocks, Trailer };

    // A canonical Huffman code: a table of the first FastBits bits, and the counts and symbols
    // sorted by code for the longer codes.
    struct TCode {
        static constexpr int FastBits = 10;
        std::vector<uint16_t> Fast; // symbol << 4 | length; 0: a longer code
        uint16_t Count[16] = {};
        std::vector<uint16_t> Symbols;
        // Which codes with room left are taken, as zlib takes them: the fixed ones, any; a dynamic
        // block's literal/length and distance codes, only a lone code of one bit; its code of the
        // code lengths, none.
        enum class TRoomLeft { Allowed, LoneCode, Refused };
        bool Build(const uint8_t* lengths, int n, TRoomLeft roomLeft);
    };

    void Run();
    TStep Header();
    TStep Block();
    TStep Trailer();
    bool Fail(std::string message);
    // Hands on the decoded bytes before `upTo` and keeps the last 32 KiB as the window.
    void Flush(std::size_t upTo);

    TEmit m_emit;
    std::string m_error;
    std::vector<uint8_t> m_in; // compressed bytes not yet consumed, from m_bit / 8 on
    std::size_t m_bit = 0;     // the next bit in m_in
    std::size_t m_retryAt = 0; // decode again once m_in holds this many bytes
    std::vector<uint8_t> m_out;
    std::size_t m_outEnd = 0;     // decoded bytes in m_out, the window first
    std::size_t m_outEmitted = 0; // of them handed on
    TPhase m_phase = TPhase::Header;
    bool m_lastBlock = false;
    bool m_afterMember = false; // at least one member ended
    bool m_failed = false;
    uint32_t m_crc = 0;
    uint32_t m_size = 0; // of the member, modulo 2^32
    TCode m_fixedLengths, m_fixedDistances, m_lengths, m_distances;
};

// The CRC-32 of gzip (ISO 3309), continued from `crc`.
uint32_t Crc32(uint32_t crc, const uint8_t* data, std::size_t size) noexcept;
