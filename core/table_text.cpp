#include "table_text.h"

#include "field_text.h"
#include "utf8_text.h"

#include <algorithm>

namespace {

// Only the space is padding; a tab or line break at a cell's edge survives trimming.
bool IsBlank(char c)
{
    return c == ' ';
}

// The rows, each cell trimmed and written as a field of `format`, joined by `separator`, each row
// ended by `end`.
std::string Joined(const TTextTable& table, std::string_view separator, std::string_view end, TFieldFormat format)
{
    TTextBuffer out;
    for (const auto& row : table) {
        for (std::size_t k = 0; k < row.size(); ++k) {
            if (k > 0)
                out.Append(separator);
            AppendField(format, TFieldPolicy::Blanked, TrimmedCell(row[k]), out);
        }
        out.Append(end);
    }
    return std::string(out.View());
}

// A name's piece as a file name allows it: control characters and runs of white space become one
// blank, separators and characters other systems reserve become '_'.
std::string Cleaned(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        // Unsigned, because a UTF-8 byte from 0x80 up is negative in a signed char and would pass
        // as a control character.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == ' ') {
            // No blank is written at the start or after another, so "a", tab, line break, "b"
            // gives "a b"; one trailing blank can remain.
            if (!out.empty() && out.back() != ' ')
                out += ' ';
        } else if (std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos) {
            out += '_';
        } else {
            out += c;
        }
    }
    return out;
}

void StripEnds(std::string& text)
{
    const auto loose = [](char c) { return c == ' ' || c == '.'; };
    const auto first = std::find_if_not(text.begin(), text.end(), loose);
    text.erase(text.begin(), first);
    while (!text.empty() && loose(text.back()))
        text.pop_back();
}

} // namespace

// The result points into the argument's bytes and must not outlive them.
std::string_view TrimmedCell(std::string_view cell)
{
    while (!cell.empty() && IsBlank(cell.front()))
        cell.remove_prefix(1);
    while (!cell.empty() && IsBlank(cell.back()))
        cell.remove_suffix(1);
    return cell;
}

std::string TableTsv(const TTextTable& table)
{
    return Joined(table, "\t", "\n", TFieldFormat::Tsv);
}

std::string TableCsv(const TTextTable& table)
{
    return Joined(table, ",", "\r\n", TFieldFormat::Csv);
}

std::string TableHtml(const TTextTable& table)
{
    std::string out = "<table>\n";
    for (std::size_t r = 0; r < table.size(); ++r) {
        const std::string_view tag = r == 0 ? "th" : "td";
        out += "<tr>";
        for (const std::string& raw : table[r]) {
            out.append("<").append(tag).append(">");
            AppendHtmlEscaped(out, TrimmedCell(raw));
            out.append("</").append(tag).append(">");
        }
        out += "</tr>\n";
    }
    out += "</table>\n";
    return out;
}

void AppendHtmlEscaped(std::string& out, std::string_view text)
{
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (static_cast<unsigned char>(c) >= 0x80) {
            // A page is UTF-8: each byte of no character (a Latin-1 header, an id cut inside a
            // character) is shown as U+FFFD, as the JSON writes it.
            const std::size_t length = Utf8CharLength(text, at);
            if (length == 0) {
                out += ReplacementCharacter;
            } else {
                out += text.substr(at, length);
                at += length - 1;
            }
            continue;
        }
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += static_cast<unsigned char>(c) < 0x20 && c != '\t' ? ' ' : c;
        }
    }
}

std::string EscapeHtml(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    AppendHtmlEscaped(out, text);
    return out;
}

std::string DefaultFileName(std::string_view proteinName, std::string_view statistic, std::string_view part,
                            std::string_view extension)
{
    std::string name = Cleaned(proteinName);
    StripEnds(name);
    if (name.size() > MaxNameBytes) {
        // The size is above the limit, so name[cut] exists and is the first byte dropped. If a
        // 3-byte character fills bytes 79 to 81, byte 80 is a continuation byte and the cut moves
        // back to 79.
        std::size_t cut = MaxNameBytes;
        // Not inside a UTF-8 sequence: back up over continuation bytes.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
        // The cut can expose a blank or dot at the new end.
        StripEnds(name);
    }
    if (name.empty())
        name = "protein";
    name += " - " + Cleaned(statistic);
    if (!part.empty())
        name += " - " + Cleaned(part);
    // Removes a blank or dot left by the last piece before the extension's own dot follows.
    StripEnds(name);
    return name + "." + std::string(extension);
}
