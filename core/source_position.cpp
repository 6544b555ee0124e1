#include "source_position.h"

#include "utf8_text.h"

#include <algorithm>

namespace {

bool IsContinuation(unsigned char byte) noexcept
{
    return (byte & 0xC0) == 0x80;
}

} // namespace

std::optional<TSourceRange> SourceRange(std::string_view text, std::size_t position, std::size_t length)
{
    if (position == 0 || length == 0)
        return std::nullopt;
    const std::size_t first = position - 1, last = first + length - 1; // 0-based sequence bytes
    // The same rule as the preparation: a '>' as the very first character makes line 0 the header.
    bool inHeader = !text.empty() && text.front() == '>';
    std::size_t units = 0;     // UTF-16 units up to the end of the current character
    std::size_t charBegin = 0; // UTF-16 units before it
    std::size_t kept = 0;      // sequence bytes before the current byte
    TSourceRange range;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (!IsContinuation(byte)) {
            charBegin = units;
            units += byte >= 0xF0 ? 2 : 1; // beyond the basic plane: a surrogate pair
        }
        if (inHeader) {
            inHeader = c != '\n';
            continue;
        }
        if (c == '\n' || c == ' ')
            continue;
        if (kept == first)
            range.Begin = charBegin;
        if (kept == last) {
            range.End = units;
            return range;
        }
        ++kept;
    }
    return std::nullopt;
}

std::optional<TSourceRange> RefusedCodeRange(std::string_view text, std::string_view seq, const TWalkError& error,
                                             bool code3)
{
    const auto at = static_cast<std::size_t>(error.Position); // 1-based
    switch (error.Kind) {
    case TWalkError::TKind::Code1:
    case TWalkError::TKind::Code3:
    case TWalkError::TKind::NoData:
        if (error.Position <= 0 || at > seq.size())
            return std::nullopt;
        if (code3)
            return SourceRange(text, at, 3);
        return SourceRange(text, at, std::max<std::size_t>(1, Utf8CharLength(seq, at - 1)));
    case TWalkError::TKind::Format: {
        if (seq.empty())
            return std::nullopt;
        std::size_t lead = seq.size() - 1;
        while (lead > 0 && seq.size() - lead < 4 && IsContinuation(static_cast<unsigned char>(seq[lead])))
            --lead;
        return SourceRange(text, lead + 1, seq.size() - lead);
    }
    case TWalkError::TKind::None:
    case TWalkError::TKind::TooLong:
        break;
    }
    return std::nullopt;
}
