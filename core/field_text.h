#pragma once

// One text as one field of a tab-separated or comma-separated table: the one writer of both, for
// the rows of every front end and the windows' clipboard and saved tables, each with its policy.

#include "text_buffer.h"

#include <string_view>

enum class TFieldFormat { Tsv, Csv };

// What a field does with the bytes its format cannot hold as they are.
enum class TFieldPolicy {
    // The windows' tables: a tab or line break inside a TSV field becomes a blank (the format has
    // no quoting); a CSV field holding a comma, a double quote, CR or LF is quoted (RFC 4180) and
    // its double quotes doubled. Every other byte stays.
    Blanked,
    // The rows: a TSV field has a tab, CR, LF, backslash or NUL written as a backslash and t, r,
    // n, a backslash or 0, and is never quoted; a CSV field is quoted as above, with a NUL (which
    // CSV readers take for the end of the text) as U+FFFD. In both, each byte that belongs to no
    // UTF-8 character becomes U+FFFD, so that every reader takes the file as UTF-8.
    Escaped,
};

void AppendField(TFieldFormat format, TFieldPolicy policy, std::string_view text, TTextBuffer& out);

// A JSON string of valid UTF-8 as nlohmann::json dumps it (no ASCII escapes), written in place and
// a piece at a time, so a huge header is not copied on its way into a row. Writes nothing and
// returns false when the text is not valid UTF-8: the caller then takes the replacing path.
bool AppendJsonString(std::string_view text, TTextBuffer& out);
