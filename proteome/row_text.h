#pragma once

// The texts of a row: the formats, a text as one field of them, a header's id and description.

#include "text_buffer.h"

#include <string_view>

// Typed: each value as a tag byte and its binary form (see TValueTag in stats_table.h), for front ends that want
// numbers as numbers; no header, no separators.
enum class TFormat { Tsv, Csv, Jsonl, Typed };

// A text as one field of the format. TSV and CSV: as AppendField's Escaped policy writes them (a
// tab, CR, LF, backslash or NUL of a TSV field as \t \r \n \\ \0, never quoted; CSV quoted as RFC
// 4180 asks, a NUL as U+FFFD). JSON: a string, NUL as \u0000 and bytes that are not UTF-8 as
// U+FFFD, which JSON cannot hold.
void AppendText(TFormat format, std::string_view text, TTextBuffer& out);
// The id is the header up to its first blank or tab, the description what follows that one.
void SplitHeader(std::string_view header, std::string_view& id, std::string_view& description) noexcept;
