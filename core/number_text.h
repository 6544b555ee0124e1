#pragma once

// The number texts of the statistics grids. Leading blanks, chosen from the unrounded value,
// right-align the numbers of a column in a fixed-pitch font.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct TNumberFormat {
    std::string ThousandSeparator = ","; // UTF-8; counts as one character
    std::string DecimalSeparator = ".";
};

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
