#pragma once

// What the libc++ of emscripten 3.1.6 lacks of C++20 and the core uses: std::from_chars and
// std::to_chars for double, std::make_unique_for_overwrite and std::bit_cast. The core's callers check a
// number's form before they parse it, so strtod on a bounded copy gives the same value, and
// printf's "%.*f" is the conversion that to_chars with a precision is defined by. In the module
// the locale is always "C", so '.' is the decimal mark.

#include <cerrno>
#include <cmath>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>
#include <type_traits>

namespace std {
// clang's builtin is what std::bit_cast is made of in later libc++.
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept
{
    return __builtin_bit_cast(To, from);
}

inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general)
{
    const string copy(first, last);
    char* end = nullptr;
    errno = 0;
    const double parsed = strtod(copy.c_str(), &end);
    if (end == copy.c_str())
        return {first, errc::invalid_argument};
    const char* stop = first + (end - copy.c_str());
    if (errno == ERANGE)
        return {stop, errc::result_out_of_range};
    value = parsed;
    return {stop, errc{}};
}

inline to_chars_result to_chars(char* first, char* last, double value, chars_format format, int precision)
{
    const char* pattern = format == chars_format::scientific ? "%.*e"
                          : format == chars_format::general  ? "%.*g"
                                                             : "%.*f";
    const int length = snprintf(nullptr, 0, pattern, precision, value);
    if (length < 0 || length >= last - first + 1) {
        // snprintf writes the closing NUL too: print into a copy when it would not fit.
        if (length < 0 || length > last - first)
            return {last, errc::value_too_large};
        string copy(static_cast<size_t>(length) + 1, '\0');
        snprintf(copy.data(), copy.size(), pattern, precision, value);
        memcpy(first, copy.data(), static_cast<size_t>(length));
        return {first + length, errc{}};
    }
    snprintf(first, static_cast<size_t>(last - first), pattern, precision, value);
    return {first + length, errc{}};
}

// The shortest text that reads back as the same double, as to_chars without a format gives it.
inline to_chars_result to_chars(char* first, char* last, double value)
{
    for (int precision = 1; precision <= 17; ++precision) {
        char text[32];
        snprintf(text, sizeof text, "%.*g", precision, value);
        if (precision == 17 || strtod(text, nullptr) == value) {
            // %g writes 400 as 4e+02 where to_chars writes the shorter of the fixed and the
            // scientific forms, the fixed one on a tie.
            if (strchr(text, 'e') != nullptr && fabs(value) < 1e17) {
                char fixed[48];
                for (int decimals = 0; decimals <= 17; ++decimals) {
                    snprintf(fixed, sizeof fixed, "%.*f", decimals, value);
                    if (strtod(fixed, nullptr) == value)
                        break;
                }
                if (strlen(fixed) <= strlen(text))
                    memcpy(text, fixed, strlen(fixed) + 1);
            }
            const size_t length = strlen(text);
            if (length > static_cast<size_t>(last - first))
                return {last, errc::value_too_large};
            memcpy(first, text, length);
            return {first + length, errc{}};
        }
    }
    return {last, errc::value_too_large};
}

template <class T>
requires is_unbounded_array_v<T> unique_ptr<T> make_unique_for_overwrite(size_t n)
{
    return unique_ptr<T>(new remove_extent_t<T>[n]);
}
} // namespace std
