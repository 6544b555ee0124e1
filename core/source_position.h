#pragma once

// Where a stretch of the prepared sequence stands in the protein field's text: the preparation
// drops the header line, the line breaks and the blanks, so a position in the sequence names no
// place the user can find in the field without this mapping back.

#include "protein.h"

#include <cstddef>
#include <optional>
#include <string_view>

// A stretch of the field's text in UTF-16 code units, the field's own cursor positions.
struct TSourceRange {
    std::size_t Begin = 0;
    std::size_t End = 0; // one past the last unit

    bool operator==(const TSourceRange&) const = default;
};

// `text` is the field's text as the preparation reads it (valid UTF-8, lines separated by '\n').
// The stretch of `length` sequence bytes from the 1-based byte `position` maps to the text's
// characters that hold those bytes, with the line breaks and blanks between them. Nothing when
// the stretch lies outside the sequence of this text.
std::optional<TSourceRange> SourceRange(std::string_view text, std::size_t position, std::size_t length);

// The refused code of a walk over `seq`, the sequence prepared from `text`, in 3-letter coding or
// not: the character of a 1-letter code, the three bytes of a 3-letter code, or the last character
// of a sequence whose length is no multiple of 3.
std::optional<TSourceRange> RefusedCodeRange(std::string_view text, std::string_view seq, const TWalkError& error,
                                             bool code3);
