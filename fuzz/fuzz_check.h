/*
 * Provides a check that prints the failed condition with its place and aborts, and a UTF-8
 * validator for use in such checks. The check does not depend on NDEBUG, as assert does. The
 * validator gathers each character's payload bits and then judges the resulting number.
 */
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

// A broken invariant is a finding: say which one and abort, so libFuzzer keeps the input.
#define FUZZ_REQUIRE(condition)                                                                                        \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #condition);                     \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (false)

// Well-formed UTF-8, checked by decoding each code point: no overlong form, no surrogate, nothing
// past U+10FFFF, no sequence cut short.
inline bool IsUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The count of continuation bytes the lead announces; -1 for a stray continuation byte or
        // a lead from 0xF8 up.
        const int more = lead < 0x80             ? 0
                         : (lead & 0xE0) == 0xC0 ? 1
                         : (lead & 0xF0) == 0xE0 ? 2
                         : (lead & 0xF8) == 0xF0 ? 3
                                                 : -1;
        // The remainder includes the lead, so a 3-byte character (more = 2) with 2 bytes left is
        // refused before any read past the end.
        if (more < 0 || text.size() - i <= static_cast<std::size_t>(more))
            return false;
        // The shift leaves the lead's payload: 0x1F, 0x0F or 0x07. E2 82 AC starts as 0x2, grows
        // to 0x82 and ends as 0x20AC.
        uint32_t codePoint = more == 0 ? lead : lead & (0x3Fu >> more);
        for (int k = 1; k <= more; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (next & 0x3Fu);
        }
        // Indexed by the continuation count: C0 80 decodes to 0, below 0x80, and is refused as
        // overlong.
        constexpr uint32_t smallest[] = {0, 0x80, 0x800, 0x10000};
        if (codePoint < smallest[more] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return false;
        i += static_cast<std::size_t>(more) + 1;
    }
    return true;
}
