#pragma once

// The rows of ormidex-stats: which columns, their names, and one row per record in TSV, CSV
// (RFC 4180) or JSON Lines. Numbers have '.' as the decimal mark and no grouping, and are
// rounded alike in every format.

#include "protein.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TProteinProperties;
struct TPeptideProperties;

// Typed: each value as a tag byte and its binary form (see TValueTag), for front ends that want
// numbers as numbers; no header, no separators.
enum class TFormat { Tsv, Csv, Jsonl, Typed };

// A value of the Typed format: the tag, then a uint32 length and the bytes (Text), an int64_t
// (Integer), a double (Real, unrounded) or nothing (Empty, False, True), in native byte order.
enum class TValueTag : unsigned char { Empty, Text, Integer, Real, False, True };

// Output text, appended to in place without the checks and zero-filling of std::string.
class TTextBuffer {
public:
    // At least `count` writable bytes at the end; Advance then takes what was written.
    char* Room(std::size_t count)
    {
        if (m_capacity - m_size < count)
            Grow(count);
        return m_data.get() + m_size;
    }
    void Advance(std::size_t count) noexcept { m_size += count; }
    void Append(std::string_view text)
    {
        if (text.empty())
            return; // memcpy of nothing from or to a null pointer is still undefined
        std::memcpy(Room(text.size()), text.data(), text.size());
        m_size += text.size();
    }
    void Append(char c)
    {
        *Room(1) = c;
        ++m_size;
    }

    std::string_view View() const noexcept { return {m_data.get(), m_size}; }
    std::size_t Size() const noexcept { return m_size; }
    void Clear() noexcept { m_size = 0; }
    // Drops what follows the first `size` bytes.
    void Truncate(std::size_t size) noexcept { m_size = std::min(m_size, size); }

private:
    void Grow(std::size_t count);

    std::unique_ptr<char[]> m_data;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

// The statistics asked for, in the order their columns appear.
struct TColumnChoice {
    bool Number = true;
    bool Structure = false;
    bool Volume = false;
    bool Polarity = false;
    bool Charge = false;
    bool Hydropathy = false;
    bool Diet = false;
    bool Metabolism = false;
    bool Properties = false;
    bool Peptide = false;    // the peer values of TPeptideProperties and the mean residue descriptors
    bool Percent = false;    // percentages of the residues instead of counts
    bool FileColumn = false; // a first column naming the input file
    // Only these columns, in this order (names as the header writes them); empty: every column of
    // the statistics above.
    std::vector<std::string> Selected;
    bool Extended = false; // the extended residue set: a stop column, and U O B Z J X counts
    // Identifier columns, only where asked for by name: UniProt's CRC64 of the residues, and the
    // MD5 of the sequence as it stands (as seqkit fx2tab -s -I gives it).
    bool Crc64 = false;
    bool Md5 = false;
    // With the properties: a column of the net charge at each of these pHs (0..14, each once, 7
    // left out: charge_ph7 is always there).
    std::vector<double> ChargePHs;

    bool AnyClass() const noexcept
    {
        return Structure || Volume || Polarity || Charge || Hydropathy || Diet || Metabolism;
    }
};

// Sets the statistics from a comma-separated list of names ("number", …, "properties", "peptide",
// "all");
// the message names the first unknown one.
std::optional<std::string> ParseStatistics(std::string_view list, TColumnChoice& choice);

// Chooses the columns from a comma-separated list of column names (as the header writes them,
// with Percent already set) and turns on the statistics they need; the message names the first
// unknown column and lists the known ones.
std::optional<std::string> ParseColumns(std::string_view list, TColumnChoice& choice);
// "charge_ph7.4": the column of the net charge at a pH, the pH written as briefly as it reads back.
std::string ChargeColumnName(double pH);
// The pHs as ChargePHs holds them: repeats and 7 dropped, the order kept.
std::vector<double> ChargeColumnPHs(const std::vector<double>& pHs);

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

// The id is the header up to its first blank or tab, the description what follows that one.
void SplitHeader(std::string_view header, std::string_view& id, std::string_view& description) noexcept;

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

// A text as one field of the format. TSV: a tab, CR, LF, backslash or NUL written as a backslash
// and t, r, n, a backslash or 0; never quoted. CSV: quoted as RFC 4180 asks, a NUL written as U+FFFD. JSON: a string,
// NUL as \u0000 and bytes that are not UTF-8 as U+FFFD, which JSON cannot hold.
void AppendText(TFormat format, std::string_view text, TTextBuffer& out);
// `decimals` places, '.' as the mark; "-0.00" is written "0.00".
void AppendFixed(double value, int decimals, TTextBuffer& out);
void AppendInteger(int64_t value, TTextBuffer& out);
