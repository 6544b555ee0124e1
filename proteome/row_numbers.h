#pragma once

// The numbers of the rows: integers and fixed decimals, '.' as the mark and no grouping, rounded
// alike in every format. Inline, as they were beside the row writer: they make up most of a row.

#include "number_text.h"
#include "text_buffer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace RowNumbers {

// The decimal texts of 0..999, for the counts that make up most of a row.
struct TSmallNumbers {
    std::array<std::array<char, 4>, 1000> text{}; // digits, then their count in the last byte

    constexpr TSmallNumbers()
    {
        for (int n = 0; n < 1000; ++n) {
            std::array<char, 4>& t = text[static_cast<std::size_t>(n)];
            const int digits = n < 10 ? 1 : n < 100 ? 2 : 3;
            for (int d = digits - 1, rest = n; d >= 0; --d, rest /= 10)
                t[static_cast<std::size_t>(d)] = static_cast<char>('0' + rest % 10);
            t[3] = static_cast<char>(digits);
        }
    }
};
inline constexpr TSmallNumbers SmallNumbers{};

// The three decimals of 0..999 with their leading zeros ("007"), for the fractions of fixed texts.
struct TDecimals {
    std::array<std::array<char, 4>, 1000> text{};

    constexpr TDecimals()
    {
        for (int n = 0; n < 1000; ++n)
            for (int d = 2, rest = n; d >= 0; --d, rest /= 10)
                text[static_cast<std::size_t>(n)][static_cast<std::size_t>(d)] = static_cast<char>('0' + rest % 10);
    }
};
inline constexpr TDecimals ThreeDecimals{};

} // namespace RowNumbers

inline constexpr std::size_t MostIntegerChars = 20; // "-9223372036854775808"

// Writes the number at `at`, which has room for MostIntegerChars; returns its end.
inline char* WriteInteger(char* at, int64_t value) noexcept
{
    if (value >= 0 && value < 1000) {
        const std::array<char, 4>& text = RowNumbers::SmallNumbers.text[static_cast<std::size_t>(value)];
        std::memcpy(at, text.data(), 4);
        return at + text[3];
    }
    return std::to_chars(at, at + MostIntegerChars, value).ptr;
}

namespace RowNumbers {

// n units of the last of `Decimals` places, and a '-' before them when negative and not 0.
template <int Decimals>
inline char* WriteRounded(int64_t n, bool negative, char* at) noexcept
{
    constexpr int64_t unit = Decimals == 0 ? 1 : Decimals == 1 ? 10 : Decimals == 2 ? 100 : 1000;
    // No "-0.00". Written without a branch: the signs of descriptors and charges are anyone's guess.
    *at = '-';
    at += (n != 0) & negative;
    // Division by a constant: a multiplication, where the unit is known here. Most values have
    // fewer than four digits before the point.
    if (const int64_t units = n / unit; units < 1000) {
        const std::array<char, 4>& text = SmallNumbers.text[static_cast<std::size_t>(units)];
        std::memcpy(at, text.data(), 4);
        at += text[3];
    } else {
        at = WriteInteger(at, units);
    }
    if constexpr (Decimals > 0) {
        *at = '.';
        // The first `Decimals` digits of the table's three: 0.5 is 500 there, "5" here.
        const auto rest = static_cast<std::size_t>(n % unit) * static_cast<std::size_t>(1000 / unit);
        std::memcpy(at + 1, ThreeDecimals.text[rest].data(), 4);
        at += 1 + Decimals;
    }
    return at;
}

// `value` with `decimals` places as to_chars writes it (the exact binary value, rounded), from
// the scaled double: below 2^52 every half is a double, and rounding to nearest never carries a
// product past one, so the scaled value lies on the exact product's side of each half, or on the
// half itself; a half by OnDecimalHalf's rule goes to the even neighbour, as WriteFixedDigits
// rounds it. False for a binary half above that rule's range, for large values (infinities and
// NaN too) and for many places.
template <int Decimals>
inline bool WriteFixedQuicklyWith(double value, char*& at) noexcept
{
    constexpr int64_t unit = Decimals == 0 ? 1 : Decimals == 1 ? 10 : Decimals == 2 ? 100 : 1000;
    constexpr auto scale = static_cast<double>(unit);
    const double scaled = std::fabs(value) * scale;
    if (!(scaled < 1e15))
        return false;
    const double whole = std::floor(scaled);
    const double fraction = scaled - whole;
    // OnDecimalHalf, as WriteFixedDigits tells it: to the even neighbour.
    const bool decimalHalf =
        scaled < HalfRuleBelow && std::fabs(fraction - 0.5) <= HalfTolerance * std::max(1.0, whole);
    if (fraction == 0.5 && !decimalHalf)
        return false; // a binary half beyond the rule's range
    const auto units = static_cast<int64_t>(whole);
    const int64_t n = decimalHalf ? units + (units & 1) : units + (fraction > 0.5 ? 1 : 0);
    at = WriteRounded<Decimals>(n, std::signbit(value), at);
    return true;
}

inline bool WriteFixedQuickly(double value, int decimals, char*& at) noexcept
{
    switch (decimals) {
    case 0:
        return WriteFixedQuicklyWith<0>(value, at);
    case 1:
        return WriteFixedQuicklyWith<1>(value, at);
    case 2:
        return WriteFixedQuicklyWith<2>(value, at);
    case 3:
        return WriteFixedQuicklyWith<3>(value, at);
    default:
        return false;
    }
}

} // namespace RowNumbers

// Any finite double fits in fixed notation with the few decimals used here.
inline constexpr std::size_t MostFixedChars = 330;

// AppendFixed at `at`, which has room for MostFixedChars; returns the end.
inline char* WriteFixed(double value, int decimals, char* at) noexcept
{
    char* const start = at;
    if (RowNumbers::WriteFixedQuickly(value, decimals, at))
        return at;
    const char* const end = WriteFixedDigits(start, start + MostFixedChars, value, decimals);
    std::string_view text(start, end != nullptr ? static_cast<std::size_t>(end - start) : 0);
    if (!text.empty() && text.front() == '-' && text.find_first_not_of("-0.") == std::string_view::npos) {
        std::memmove(start, start + 1, text.size() - 1);
        text.remove_suffix(1);
    }
    return start + text.size();
}

// `decimals` places, '.' as the mark; "-0.00" is written "0.00".
inline void AppendFixed(double value, int decimals, TTextBuffer& out)
{
    char* const start = out.Room(MostFixedChars);
    out.Advance(static_cast<std::size_t>(WriteFixed(value, decimals, start) - start));
}

inline void AppendInteger(int64_t value, TTextBuffer& out)
{
    char* const at = out.Room(MostIntegerChars);
    out.Advance(static_cast<std::size_t>(WriteInteger(at, value) - at));
}

// The values, each after `lead`, as WriteFixed writes them; at `at`, which has room for
// values.size() × (1 + MostFixedChars). Returns the end.
char* WriteFixedRun(std::span<const double> values, int decimals, char lead, char* at) noexcept;
