#pragma once

// The number texts of the statistics grids. Leading blanks, chosen from the unrounded value,
// right-align the numbers of a column in a fixed-pitch font.

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct TNumberFormat {
    std::string ThousandSeparator = ","; // UTF-8; counts as one character
    std::string DecimalSeparator = ".";
};

// Every value a front end prints is rounded by this rule: to nearest, and a value that is a half
// in decimal (7/80 = 0.0875 to 3 places) to the even digit (0.088), though its nearest double lies a
// little off the half (0.08749999999999999). A value counts as a half when, scaled to its last place
// and below 1e9 there, its double lies within HalfTolerance (relative) of one: sums and quotients of
// counts and table values are off their exact value by far less, and a quotient of counts that is
// no half lies farther from one (k / n at 3 places by at least 1 / (2000 n), a percentage at 2
// places by 1 / (2 n): apart for every length up to 2^31). Larger values keep the binary value's
// rounding. Writes plain fixed digits with '.' as the decimal mark into [first, last), as
// std::to_chars(…, std::chars_format::fixed, decimals) writes them ("-0.00" included) but on a half;
// nullptr when they do not fit.
inline constexpr double HalfTolerance = 1e-14;
inline constexpr double HalfRuleBelow = 1e9;
char* WriteFixedDigits(char* first, char* last, double value, int decimals) noexcept;
// Whether `value` with `decimals` places lies on a half by the rule above.
bool OnDecimalHalf(double value, int decimals) noexcept;

// Rounded to `decimals` places, no exponent, integer digits grouped in threes.
std::string GroupedNumberText(double value, int decimals, const TNumberFormat& format);

// A class window's count column: 8 characters for every count below 1,000,000.
std::string CountText(int32_t count, const TNumberFormat& format);
// The Number window's count column, which has no step at 100,000.
std::string AACountText(int32_t count, const TNumberFormat& format);
// 11 characters for weights from 10 up to below 1,000,000.
std::string WeightText(double weight, const TNumberFormat& format);

// count / residueCount × 100, the division first; residueCount must not be 0.
double Percentage(int32_t count, int32_t residueCount) noexcept;
// Two decimals, no grouping: 6 characters up to 100.
std::string PercentText(double percentage, const TNumberFormat& format);

// A number as `GroupedNumberText` writes it in `format`, blanks around it allowed ("  1.018,43"),
// written plainly for other programs: no grouping, '.' as the decimal mark ("1018.43"). Nothing
// when the text is not such a number.
std::optional<std::string> PlainNumberText(std::string_view shown, const TNumberFormat& format);

// The shortest text that reads back as the same double, as std::to_chars writes it ("0" for -0 as
// for 0; no text for NaN), for rows of many numbers that repeat a few values (a row of descriptors
// holds the same k / n fractions again and again): each value's text is made once and then looked up
// by its bits. One per thread.
class TShortestNumberTexts {
public:
    // Room Write needs at `at`: the widest text, 24 bytes, and a whole entry's copy.
    static constexpr std::size_t Room = 32;

    TShortestNumberTexts();
    // Writes the text of `value` at `at` and returns its end.
    char* Write(char* at, double value) noexcept
    {
        // One branch, which nearly always goes the same way: zeros are looked up too.
        uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        TEntry& entry = m_entries[(bits * 0x9E3779B97F4A7C15u) >> (64 - EntryBits)];
        if (entry.Bits == bits) {
            std::memcpy(at, entry.Text, sizeof entry.Text);
            return at + entry.Size;
        }
        return Miss(at, value, bits, entry);
    }

private:
    static constexpr int EntryBits = 12;
    struct TEntry {
        uint64_t Bits;
        char Text[23];
        uint8_t Size;
    };
    char* Miss(char* at, double value, uint64_t bits, TEntry& entry) noexcept;
    std::unique_ptr<TEntry[]> m_entries;
};
