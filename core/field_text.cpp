#include "field_text.h"

#include "utf8_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace {

// Bytes that a TSV field escapes, and bytes that make a CSV field quoted or changed: controls
// (below 0x20) and at most two printable ones each.
struct TSpecialBytes {
    std::array<bool, 256> table{};
    char printable[2];

    constexpr TSpecialBytes(std::initializer_list<char> controls, char first, char second) : printable{first, second}
    {
        for (const char c : controls)
            table[static_cast<unsigned char>(c)] = true;
        table[static_cast<unsigned char>(first)] = table[static_cast<unsigned char>(second)] = true;
    }
};
constexpr TSpecialBytes TsvSpecial({'\t', '\n', '\r', '\0'}, '\\', '\\');
constexpr TSpecialBytes CsvSpecial({'\n', '\r', '\0'}, '"', ',');
// Every control, a quote and a backslash.
constexpr TSpecialBytes JsonSpecial({'\0',   '\x01', '\x02', '\x03', '\x04', '\x05', '\x06', '\x07',
                                     '\x08', '\x09', '\x0A', '\x0B', '\x0C', '\x0D', '\x0E', '\x0F',
                                     '\x10', '\x11', '\x12', '\x13', '\x14', '\x15', '\x16', '\x17',
                                     '\x18', '\x19', '\x1A', '\x1B', '\x1C', '\x1D', '\x1E', '\x1F'},
                                    '"', '\\');

// Eight bytes at a time: a word is looked at byte by byte only when it may hold a special byte,
// one below 0x20 or equal to a printable one (the bit tests never miss one).
bool HasAny(std::string_view text, const TSpecialBytes& special) noexcept
{
    constexpr uint64_t ones = 0x0101010101010101;
    constexpr uint64_t highs = 0x8080808080808080;
    const auto below = [](uint64_t word, uint64_t n) { return (word - ones * n) & ~word & highs; };
    const uint64_t first = ones * static_cast<unsigned char>(special.printable[0]);
    const uint64_t second = ones * static_cast<unsigned char>(special.printable[1]);
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        uint64_t word;
        std::memcpy(&word, text.data() + at, 8);
        if ((below(word, 0x20) | below(word ^ first, 1) | below(word ^ second, 1)) == 0)
            continue;
        for (std::size_t i = at; i < at + 8; ++i)
            if (special.table[static_cast<unsigned char>(text[i])])
                return true;
    }
    for (; at < text.size(); ++at)
        if (special.table[static_cast<unsigned char>(text[at])])
            return true;
    return false;
}

bool IsUtf8(std::string_view text) noexcept
{
    // Headers are ASCII nearly always: eight bytes at a time while no high bit is set.
    std::size_t ascii = 0;
    for (; ascii + 8 <= text.size(); ascii += 8) {
        uint64_t word;
        std::memcpy(&word, text.data() + ascii, 8);
        if ((word & 0x8080808080808080) != 0)
            break;
    }
    for (std::size_t at = ascii; at < text.size();) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++at;
            continue;
        }
        const std::size_t length = Utf8CharLength(text, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

// The text-dump convention of PostgreSQL and csvtk: a field never holds a raw tab, line end,
// backslash or NUL, so cut, awk and read split it as they are.
void AppendTsvEscaped(std::string_view text, TTextBuffer& out)
{
    char* const start = out.Room(2 * text.size());
    char* at = start;
    for (const char c : text) {
        const char escape = c == '\t'   ? 't'
                            : c == '\n' ? 'n'
                            : c == '\r' ? 'r'
                            : c == '\\' ? '\\'
                            : c == '\0' ? '0'
                                        : '\0';
        if (escape != '\0') {
            *at++ = '\\';
            *at++ = escape;
        } else {
            *at++ = c;
        }
    }
    out.Advance(static_cast<std::size_t>(at - start));
}

void AppendTsvBlanked(std::string_view text, TTextBuffer& out)
{
    char* const at = out.Room(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        at[i] = c == '\t' || c == '\n' || c == '\r' ? ' ' : c;
    }
    out.Advance(text.size());
}

// RFC 4180: quoted when it holds a quote, comma or line end, quotes doubled; a NUL as U+FFFD
// when asked.
void AppendCsvQuoted(std::string_view text, bool replaceNul, TTextBuffer& out)
{
    const bool quoted = text.find_first_of(std::string_view("\",\n\r", 4)) != std::string_view::npos;
    char* const start = out.Room(3 * text.size() + 2);
    char* at = start;
    if (quoted)
        *at++ = '"';
    for (const char c : text) {
        if (c == '\0' && replaceNul) {
            at = std::copy(ReplacementCharacter.begin(), ReplacementCharacter.end(), at);
            continue;
        }
        if (c == '"')
            *at++ = '"';
        *at++ = c;
    }
    if (quoted)
        *at++ = '"';
    out.Advance(static_cast<std::size_t>(at - start));
}

} // namespace

void AppendField(TFieldFormat format, TFieldPolicy policy, std::string_view text, TTextBuffer& out)
{
    const bool escaped = policy == TFieldPolicy::Escaped;
    if (escaped && !IsUtf8(text)) {
        AppendField(format, policy, ShownBytes(text, 0, text.size()), out);
        return;
    }
    const bool tsv = format == TFieldFormat::Tsv;
    if (!HasAny(text, tsv ? TsvSpecial : CsvSpecial))
        out.Append(text);
    else if (tsv && escaped)
        AppendTsvEscaped(text, out);
    else if (tsv)
        AppendTsvBlanked(text, out);
    else
        AppendCsvQuoted(text, escaped, out);
}

bool AppendJsonString(std::string_view text, TTextBuffer& out)
{
    if (!IsUtf8(text))
        return false;
    out.Append('"');
    if (!HasAny(text, JsonSpecial)) {
        out.Append(text);
        out.Append('"');
        return true;
    }
    constexpr std::size_t piece = std::size_t{64} << 10;
    static constexpr std::string_view hex = "0123456789abcdef";
    for (std::size_t from = 0; from < text.size(); from += piece) {
        const std::string_view part = text.substr(from, piece);
        char* const start = out.Room(6 * part.size());
        char* at = start;
        for (const char c : part) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte >= 0x20 && c != '"' && c != '\\') {
                *at++ = c;
                continue;
            }
            *at++ = '\\';
            const char shortForm = c == '"'    ? '"'
                                   : c == '\\' ? '\\'
                                   : c == '\b' ? 'b'
                                   : c == '\f' ? 'f'
                                   : c == '\n' ? 'n'
                                   : c == '\r' ? 'r'
                                   : c == '\t' ? 't'
                                               : '\0';
            if (shortForm != '\0') {
                *at++ = shortForm;
            } else {
                at = std::copy_n("u00", 3, at);
                *at++ = hex[byte >> 4];
                *at++ = hex[byte & 0xF];
            }
        }
        out.Advance(static_cast<std::size_t>(at - start));
    }
    out.Append('"');
    return true;
}
