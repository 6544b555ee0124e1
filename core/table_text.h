#pragma once

// A table of texts as it leaves the program: tab-separated text, CSV and an HTML table for the
// clipboard and for files, and a default file name for what is saved. Texts are UTF-8.

#include <string>
#include <string_view>
#include <vector>

// Rows of cells, the title row first. Rows may differ in length.
using TTextTable = std::vector<std::vector<std::string>>;

// The cell without the blanks that pad it for the grid's monospaced columns, so that a
// spreadsheet reads a number; the rest (digit grouping, decimal mark) stays as shown.
std::string_view TrimmedCell(std::string_view cell);

// One line per row ending in "\n", cells trimmed and joined by tabs. Tabs and line breaks
// inside a cell become blanks: the format has no quoting (AppendField's Blanked policy).
std::string TableTsv(const TTextTable& table);

// RFC 4180: cells trimmed, joined by commas, rows ending in CR LF; a cell holding a comma, a
// double quote, CR or LF is quoted and its double quotes doubled.
std::string TableCsv(const TTextTable& table);

// A <table> with the first row as <th> cells, cells trimmed and escaped as EscapeHtml does.
std::string TableHtml(const TTextTable& table);

// Text for HTML content and quoted attributes: &, <, >, " and ' as references, control bytes
// but the tab as blanks (they have no place in a page), bytes of no UTF-8 character as U+FFFD.
// Every page and table of ours escapes with it.
void AppendHtmlEscaped(std::string& out, std::string_view text);
std::string EscapeHtml(std::string_view text);

// "<protein> - <statistic>[ - <part>].<extension>", made safe as a file name on common file
// systems: no path separators, control or reserved characters, no leading dots or blanks, no
// trailing dots or blanks, the protein's part cut to at most MaxNameBytes on a character
// boundary. An empty protein name becomes "protein".
std::string DefaultFileName(std::string_view proteinName, std::string_view statistic, std::string_view part,
                            std::string_view extension);

inline constexpr std::size_t MaxNameBytes = 80;
