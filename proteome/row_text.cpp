#include "row_text.h"

#include "field_text.h"

#include <nlohmann/json.hpp>

#include <string>

void SplitHeader(std::string_view header, std::string_view& id, std::string_view& description) noexcept
{
    // A plain loop: find_first_of asks memchr of the two blanks for every byte of the id.
    std::size_t blank = 0;
    while (blank < header.size() && header[blank] != ' ' && header[blank] != '\t')
        ++blank;
    if (blank == header.size())
        blank = std::string_view::npos;
    id = header.substr(0, blank);
    description = blank == std::string_view::npos ? std::string_view{} : header.substr(blank + 1);
}

void AppendText(TFormat format, std::string_view text, TTextBuffer& out)
{
    if (format == TFormat::Jsonl) {
        if (!AppendJsonString(text,
                              out)) // the replacement of bytes that are no character, as every JSON text here has it
            out.Append(
                nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        return;
    }
    AppendField(format == TFormat::Tsv ? TFieldFormat::Tsv : TFieldFormat::Csv, TFieldPolicy::Escaped, text, out);
}
