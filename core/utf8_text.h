#pragma once

// Bytes of unknown origin (a data file, a protein text) shown in a message as valid UTF-8.

#include <cstddef>
#include <string>
#include <string_view>

// The length of the well-formed UTF-8 character that starts at `at` (< text.size()), or 0 when
// none starts there: a stray continuation byte, an overlong form, a surrogate, a code point past
// U+10FFFF, or a character cut short by the end of the text.
constexpr std::size_t Utf8CharLength(std::string_view text, std::size_t at) noexcept
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char secondLow = 0x80, secondHigh = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        secondLow = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong form
        secondHigh = lead == 0xED ? 0x9F : 0xBF; // no surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        secondLow = lead == 0xF0 ? 0x90 : 0x80;
        secondHigh = lead == 0xF4 ? 0x8F : 0xBF; // nothing past U+10FFFF
    } else {
        return 0;
    }
    if (text.size() - at < length || byte(1) < secondLow || byte(1) > secondHigh)
        return 0;
    for (std::size_t k = 2; k < length; ++k)
        if ((byte(k) & 0xC0) != 0x80)
            return 0;
    return length;
}

inline constexpr std::string_view ReplacementCharacter = "\xEF\xBF\xBD"; // U+FFFD

// The bytes from `first` up to `last` (both clamped to the text) as a message shows them: a
// character that starts before `last` stays whole even where it runs on past `last`, and each
// byte that belongs to no well-formed character becomes U+FFFD.
inline std::string ShownBytes(std::string_view text, std::size_t first, std::size_t last)
{
    std::string shown;
    if (last > text.size())
        last = text.size();
    for (std::size_t at = first; at < last;) {
        const std::size_t length = Utf8CharLength(text, at);
        if (length == 0) {
            shown += ReplacementCharacter;
            ++at;
        } else {
            shown += text.substr(at, length);
            at += length;
        }
    }
    return shown;
}
