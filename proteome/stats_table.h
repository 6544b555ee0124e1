#pragma once

// The rows of ormidex-stats: one row per record in TSV, CSV (RFC 4180), JSON Lines or the typed
// format, with the columns of row_columns.h, the texts of row_text.h and the numbers of
// row_numbers.h (included here for the writer's users).

#include "protein.h"
#include "row_columns.h"
#include "row_numbers.h"
#include "row_text.h"
#include "text_buffer.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct TProteinProperties;
struct TPeptideProperties;

// A value of the Typed format: the tag, then a uint32 length and the bytes (Text), an int64_t
// (Integer), a double (Real, unrounded) or nothing (Empty, False, True), in native byte order.
enum class TValueTag : unsigned char { Empty, Text, Integer, Real, False, True };

// One record's values. Without counters the record was refused: every value stays empty.
struct TRow {
    std::string_view File;
    std::string_view Id;
    std::string_view Description;
    const TCounterBlock* Counters = nullptr;
    const TProteinProperties* Properties = nullptr; // only when asked for and counted
    const TPeptideProperties* Peptide = nullptr;    // the same
    bool Stop = false;                              // a trailing stop was dropped
    std::string_view Crc64;                         // with the identifier columns: the digests' hex texts
    std::string_view Md5;
    std::string_view Error;
    int64_t Line = 0;   // 0: none
    int64_t Column = 0; // 0: none
};

class TTableWriter {
public:
    TTableWriter(TFormat format, const TColumnChoice& choice);
    ~TTableWriter();

    const std::vector<std::string>& ColumnNames() const noexcept { return m_names; }
    // The header row (TSV and CSV; JSON Lines has none).
    void AppendHeader(TTextBuffer& out) const;
    void AppendRow(const TRow& row, TTextBuffer& out) const;

private:
    class TRowBuilder;

    // Every column of the choice's statistics, each value after its start in `starts` and with no
    // separator, key or row end: what a selection of columns is cut from.
    struct TBare {};
    TTableWriter(TFormat format, const TColumnChoice& choice, TBare);
    void AddColumn(std::string name);
    void AppendValues(const TRow& row, TTextBuffer& out, std::vector<std::size_t>* starts) const;
    void AppendSelected(const TRow& row, TTextBuffer& out) const;

    TFormat m_format;
    TColumnChoice m_choice;
    std::vector<std::string> m_names;
    std::vector<std::string> m_lead; // what goes before each value: separator, JSON key
    std::string_view m_rowEnd;
    std::string_view m_empty;
    char m_leadChar = '\0'; // the separator before every column but the first; none in JSON
    bool m_bare = false;
    // With a selection: the writer of every column, and where each selected one stands in it.
    std::unique_ptr<TTableWriter> m_all;
    std::vector<std::size_t> m_picked;
};
