/*
 * Turns counts, weights and percentages into padded, grouped text, and reads such text back as
 * plain digits. WriteFixedDigits is the base of the writing side: it rounds and writes the digits,
 * GroupedNumberText puts the format's separators into them, and the column functions prepend
 * blanks counted from the value itself. PlainNumberText goes the other way with the same
 * TNumberFormat. TShortestNumberTexts stands apart from this rounding: it keeps a table of texts
 * made by std::to_chars, whose set-up and slow path are here.
 */
#include "number_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

namespace {

// The size of this table also sets the limit of the half rule: with more than 9 decimals Scaled
// refuses.
constexpr std::array<double, 10> PowersOfTen{1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};

// |value| · 10^decimals split into its whole part and the rest, where the rule for halves holds.
bool Scaled(double value, int decimals, double& whole, double& fraction) noexcept
{
    if (decimals < 0 || decimals >= static_cast<int>(PowersOfTen.size()))
        return false;
    const double scaled = std::fabs(value) * PowersOfTen[static_cast<std::size_t>(decimals)];
    if (!(scaled < HalfRuleBelow)) // infinities and NaN too
        return false;
    whole = std::floor(scaled);
    fraction = scaled - whole;
    return true;
}

bool NearHalf(double whole, double fraction) noexcept
{
    // The tolerance grows with the number, as a double's spacing does: 87.5 may be off by 87e-14.
    // The max keeps it at 1e-14 when the whole part is 0.
    return std::fabs(fraction - 0.5) <= HalfTolerance * std::max(1.0, whole);
}

// Plain fixed-point digits with '.' as the decimal mark ("-1234.57", "inf", "nan").
std::string_view FixedDigits(double value, int decimals, std::array<char, 400>& buffer)
{
    char* const end = WriteFixedDigits(buffer.data(), buffer.data() + buffer.size(), value, decimals);
    if (end == nullptr)
        return "?"; // cannot happen: the buffer holds the widest double
    // The view points into the caller's buffer, so it must not outlive it.
    return {buffer.data(), static_cast<std::size_t>(end - buffer.data())};
}

bool IsDigit(char c) noexcept
{
    return c >= '0' && c <= '9';
}

std::string Blanks(int count, const std::string& text)
{
    return std::string(static_cast<std::size_t>(count), ' ') + text;
}

} // namespace

bool OnDecimalHalf(double value, int decimals) noexcept
{
    double whole = 0.0, fraction = 0.0;
    return Scaled(value, decimals, whole, fraction) && NearHalf(whole, fraction);
}

char* WriteFixedDigits(char* first, char* last, double value, int decimals) noexcept
{
    double whole = 0.0, fraction = 0.0;
    // Scaled comes first: when it refuses, whole and fraction are not set and to_chars takes the
    // value, infinities and NaN included.
    if (!Scaled(value, decimals, whole, fraction) || !NearHalf(whole, fraction)) {
        const auto [end, error] = std::to_chars(first, last, value, std::chars_format::fixed, decimals);
        return error == std::errc{} ? end : nullptr;
    }
    // A half: to the even neighbour.
    const auto n = static_cast<int64_t>(whole) + (static_cast<int64_t>(whole) % 2);
    // n counts units of the last place: 0.0875 to 3 places has whole 87, so n is 88; n / 1000
    // gives "0" and n % 1000 the decimals.
    const auto unit = static_cast<int64_t>(PowersOfTen[static_cast<std::size_t>(decimals)]);
    std::array<char, 32> digits{};
    const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), n / unit);
    const std::size_t size = (std::signbit(value) ? 1 : 0) + static_cast<std::size_t>(end - digits.data()) +
                             (decimals > 0 ? 1 + static_cast<std::size_t>(decimals) : 0);
    if (error != std::errc{} || static_cast<std::size_t>(last - first) < size)
        return nullptr;
    char* at = first;
    // The sign comes from the value, not from n, which may be 0: -0.5 to 0 places gives "-0", as
    // to_chars would sign it.
    if (std::signbit(value))
        *at++ = '-';
    for (const char* d = digits.data(); d != end; ++d)
        *at++ = *d;
    if (decimals > 0) {
        *at++ = '.';
        int64_t rest = n % unit;
        // Filled from the last place backwards, so that leading zeros appear: 88 with 3 decimals
        // becomes "088".
        for (int place = decimals - 1; place >= 0; --place) {
            at[place] = static_cast<char>('0' + rest % 10);
            rest /= 10;
        }
        at += decimals;
    }
    return at;
}

std::string GroupedNumberText(double value, int decimals, const TNumberFormat& format)
{
    std::array<char, 400> buffer{};
    const std::string_view digits = FixedDigits(value, decimals, buffer);

    std::size_t intStart = 0;
    while (intStart < digits.size() && !IsDigit(digits[intStart]))
        ++intStart; // the sign
    std::size_t intEnd = intStart;
    while (intEnd < digits.size() && IsDigit(digits[intEnd]))
        ++intEnd;
    if (intEnd == intStart)
        return std::string(digits); // inf, nan

    std::string text(digits.substr(0, intStart));
    const std::size_t intLength = intEnd - intStart;
    for (std::size_t i = 0; i < intLength; ++i) {
        // A separator goes where a multiple of three digits is left: 1234567 gets one before its 2
        // and its 5.
        if (i > 0 && (intLength - i) % 3 == 0)
            text += format.ThousandSeparator;
        text += digits[intStart + i];
    }
    if (intEnd < digits.size()) { // ".dd"
        text += format.DecimalSeparator;
        text += digits.substr(intEnd + 1);
    }
    return text;
}

std::string CountText(int32_t count, const TNumberFormat& format)
{
    // Each lost digit adds a blank; the step at 1000 adds two because the separator goes as well.
    // 1,234 gets 3 blanks and 999 gets 5, both 8 characters.
    const int blanks = 1 + (count < 100000) + (count < 10000) + 2 * (count < 1000) + (count < 100) + (count < 10);
    return Blanks(blanks, GroupedNumberText(count, 0, format));
}

std::string AACountText(int32_t count, const TNumberFormat& format)
{
    const int blanks = 1 + 2 * (count < 10000) + 2 * (count < 1000) + (count < 100) + (count < 10);
    return Blanks(blanks, GroupedNumberText(count, 0, format));
}

std::string WeightText(double weight, const TNumberFormat& format)
{
    // The same scheme with two decimals: 1234.56 gets 3 blanks before "1,234.56", and 18.02 gets 6
    // before "18.02".
    const int blanks = 1 + (weight < 100000) + (weight < 10000) + 2 * (weight < 1000) + (weight < 100);
    return Blanks(blanks, GroupedNumberText(weight, 2, format));
}

double Percentage(int32_t count, int32_t residueCount) noexcept
{
    // The cast makes this a floating-point division; between integers it would drop the fraction.
    return static_cast<double>(count) / residueCount * 100;
}

std::string PercentText(double percentage, const TNumberFormat& format)
{
    // No grouping: the separator would only ever matter above 1000 percent.
    const TNumberFormat ungrouped{std::string(), format.DecimalSeparator};
    const int blanks = (percentage < 100) + (percentage < 10);
    return Blanks(blanks, GroupedNumberText(percentage, 2, ungrouped));
}

std::optional<std::string> PlainNumberText(std::string_view shown, const TNumberFormat& format)
{
    while (!shown.empty() && shown.front() == ' ')
        shown.remove_prefix(1);
    while (!shown.empty() && shown.back() == ' ')
        shown.remove_suffix(1);
    std::string plain;
    if (!shown.empty() && shown.front() == '-') {
        plain += '-';
        shown.remove_prefix(1);
    }
    // Integer digits, a separator only between two digits; then the decimal mark and digits.
    bool digitBefore = false, decimals = false, digitAfterMark = false;
    while (!shown.empty()) {
        if (IsDigit(shown.front())) {
            plain += shown.front();
            shown.remove_prefix(1);
            digitBefore = true;
            // Stays false until a digit follows the decimal mark, which lets the final check turn
            // down a text such as "12.".
            digitAfterMark = decimals;
        } else if (!decimals && digitBefore && !format.DecimalSeparator.empty() &&
                   shown.starts_with(format.DecimalSeparator)) {
            plain += '.';
            shown.remove_prefix(format.DecimalSeparator.size());
            decimals = true;
        } else if (!decimals && digitBefore && !format.ThousandSeparator.empty() &&
                   shown.starts_with(format.ThousandSeparator) && shown.size() > format.ThousandSeparator.size() &&
                   IsDigit(shown[format.ThousandSeparator.size()])) {
            // Only the separator is dropped; the condition has seen a digit behind it, so a
            // doubled or trailing separator fails.
            shown.remove_prefix(format.ThousandSeparator.size());
        } else {
            return std::nullopt;
        }
    }
    if (!digitBefore || (decimals && !digitAfterMark))
        return std::nullopt;
    return plain;
}

namespace {

// The bits of a NaN, which Write never looks up: an entry not yet filled.
constexpr uint64_t NoValue = 0x7FF8DEADBEEF0001u;

} // namespace

TShortestNumberTexts::TShortestNumberTexts() : m_entries(std::make_unique<TEntry[]>(std::size_t{1} << EntryBits))
{
    // make_unique zeroes the entries, and all-zero bits are those of 0.0: without this loop Write
    // would find an empty text for zero.
    for (std::size_t i = 0; i < (std::size_t{1} << EntryBits); ++i)
        m_entries[i].Bits = NoValue;
}

// Writes the text at `at` first, then copies it into the entry, replacing the value that shared
// the slot. A collision thus costs a new conversion, not a wrong text.
char* TShortestNumberTexts::Miss(char* at, double value, uint64_t bits, TEntry& entry) noexcept
{
    if (std::isnan(value))
        return at;
    // The comparison also holds for -0 and so drops its sign, while the entry keeps the bits of
    // -0, so that the next lookup matches.
    const std::to_chars_result result = std::to_chars(at, at + 24, value == 0.0 ? 0.0 : value);
    const auto size = static_cast<std::size_t>(result.ptr - at);
    // A text of the full 24 bytes, such as "-1.7976931348623157e+308", does not fit the 23 of an
    // entry; it is converted each time and the entry stays as it was.
    if (size <= sizeof entry.Text) {
        entry.Bits = bits;
        entry.Size = static_cast<uint8_t>(size);
        std::memcpy(entry.Text, at, size);
    }
    return result.ptr;
}
