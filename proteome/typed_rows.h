#pragma once

// Rows of the Typed format read back into columns, numbers as numbers: for front ends that hand
// whole columns on (the Python module) rather than text.

#include "amino_acids.h"
#include "stats_run.h"
#include "stats_table.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class TColumnKind { Unknown, Text, Integer, Real, Boolean };

struct TTypedColumn {
    std::string Name;
    TColumnKind Kind = TColumnKind::Unknown;
    std::vector<int64_t> Integers; // Integer, and Boolean as 0 or 1
    std::vector<double> Reals;
    std::string TextBytes; // Text: every value's bytes one after the other
    std::vector<std::size_t> TextEnds;
    // 1 where the row's value is empty; no flags at all while no value is (MissingCount 0).
    std::vector<uint8_t> Missing;
    std::size_t MissingCount = 0;

    bool IsMissing(std::size_t row) const noexcept { return MissingCount != 0 && Missing[row] != 0; }
};

class TTypedTable {
public:
    TTypedTable(const std::vector<std::string>& names, const std::vector<TColumnKind>& kinds);

    // Reads up to `maxRows` whole rows (0: no limit) from the front of `bytes` and returns the
    // bytes it read. Throws std::runtime_error on bytes that are no rows of these columns.
    std::size_t Append(std::string_view bytes, std::size_t maxRows = 0);
    std::size_t Rows() const noexcept { return m_rows; }
    std::vector<TTypedColumn>& Columns() noexcept { return m_columns; }
    // No rows, the same columns and the kinds given (room kept, for a table filled again).
    void Clear();
    // Room for `rows` rows in all, for a caller that appends a large text in steps.
    void Reserve(std::size_t rows);

private:
    std::vector<TTypedColumn> m_columns;
    std::vector<TColumnKind> m_kinds; // as given, which the rows may have settled since
    std::size_t m_rows = 0;
    std::size_t m_reserved = 0; // rows the columns have room for
};

// The kind of each of the writer's columns, found by writing a counted and a refused record of
// these options; Unknown for a column left empty in both.
std::vector<TColumnKind> ProbeColumnKinds(const TStatsOptions& options, const TAminoAcids& table,
                                          const TTableWriter& writer);
