/*
 * Decodes rows written as tagged binary values into one set of vectors per column. Append walks
 * the bytes with a single offset and hands each value to ReadValue, which advances that offset,
 * settles the column's kind if it is still open and stores the value. Bytes that do not fit end in
 * Malformed, which throws with the column's name. ProbeColumnKinds runs the same path over two
 * sample rows to learn the kinds, which callers can then give to the tables they fill.
 */
#include "typed_rows.h"

#include "record_rows.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

// Kinds may be fewer than names: a column without one starts Unknown and takes its kind from its
// values, and kinds past the last name are ignored.
TTypedTable::TTypedTable(const std::vector<std::string>& names, const std::vector<TColumnKind>& kinds)
{
    m_columns.resize(names.size());
    m_kinds.resize(names.size(), TColumnKind::Unknown);
    for (std::size_t i = 0; i < names.size(); ++i) {
        m_columns[i].Name = names[i];
        if (i < kinds.size())
            m_kinds[i] = kinds[i];
        m_columns[i].Kind = m_kinds[i];
    }
}

void TTypedTable::Clear()
{
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        TTypedColumn& c = m_columns[i];
        // Goes back to the kind given, not the one settled by the rows, so an open column is open
        // again.
        c.Kind = m_kinds[i];
        c.MissingCount = 0;
        c.Integers.clear();
        c.Reals.clear();
        c.TextBytes.clear();
        c.TextEnds.clear();
        c.Missing.clear();
    }
    m_rows = 0;
}

namespace {

[[noreturn]] void Malformed(const TTypedColumn& column)
{
    throw std::runtime_error("malformed typed row at column \"" + column.Name + "\"");
}

template <class T>
T Read(std::string_view bytes, std::size_t& at, const TTypedColumn& column)
{
    T value;
    // Relies on `at` being no greater than the size, or the unsigned subtraction would wrap.
    if (bytes.size() - at < sizeof value)
        Malformed(column);
    // Values follow one another without padding, so they may be unaligned and are copied out
    // rather than read through a cast pointer.
    std::memcpy(&value, bytes.data() + at, sizeof value);
    at += sizeof value;
    return value;
}

// The kind a tag gives its column when the column has none yet.
TColumnKind KindOf(TValueTag tag) noexcept
{
    switch (tag) {
    case TValueTag::Text:
        return TColumnKind::Text;
    case TValueTag::Integer:
        return TColumnKind::Integer;
    case TValueTag::Real:
        return TColumnKind::Real;
    case TValueTag::False:
    case TValueTag::True:
        return TColumnKind::Boolean;
    case TValueTag::Empty:
        break;
    }
    return TColumnKind::Unknown;
}

// `row`: the rows before this value. The flags are kept from a column's first empty value on.
void PushEmpty(TTypedColumn& c, std::size_t row)
{
    // The rows before the first empty value get their zeros only now: a first empty value at row 3
    // gives 0, 0, 0 and then 1.
    if (c.MissingCount == 0)
        c.Missing.assign(row, 0);
    c.Missing.push_back(1);
    ++c.MissingCount;
    switch (c.Kind) {
    case TColumnKind::Text:
        // Repeating the end before it makes the text zero bytes long and keeps the ends in step
        // with the rows.
        c.TextEnds.push_back(c.TextBytes.size());
        break;
    case TColumnKind::Integer:
    case TColumnKind::Boolean:
        c.Integers.push_back(0);
        break;
    case TColumnKind::Real:
    case TColumnKind::Unknown:
        c.Reals.push_back(0.0);
        break;
    }
}

// A value is a tag byte and what the tag calls for: text has a 4-byte size and its bytes, so "ab"
// takes 7 bytes; numbers have 8 bytes; booleans and empty values are the tag alone.
void ReadValue(std::string_view bytes, std::size_t& at, TTypedColumn& c, std::size_t row)
{
    if (at >= bytes.size())
        Malformed(c);
    const auto tag = static_cast<TValueTag>(bytes[at++]);
    // An empty value gives Unknown again, so the column stays open.
    if (c.Kind == TColumnKind::Unknown)
        c.Kind = KindOf(tag);
    switch (tag) {
    case TValueTag::Empty:
        PushEmpty(c, row);
        return;
    case TValueTag::Text: {
        const auto size = Read<uint32_t>(bytes, at, c);
        if (c.Kind != TColumnKind::Text || bytes.size() - at < size)
            Malformed(c);
        c.TextBytes.append(bytes.substr(at, size));
        c.TextEnds.push_back(c.TextBytes.size());
        at += size;
        break;
    }
    case TValueTag::Integer: {
        const auto n = Read<int64_t>(bytes, at, c);
        // A real column takes whole numbers too, but an integer column refuses reals, so a kind
        // settled by a whole first value makes a later real throw.
        if (c.Kind == TColumnKind::Integer)
            c.Integers.push_back(n);
        else if (c.Kind == TColumnKind::Real)
            c.Reals.push_back(static_cast<double>(n));
        else
            Malformed(c);
        break;
    }
    case TValueTag::Real: {
        const auto x = Read<double>(bytes, at, c);
        if (c.Kind != TColumnKind::Real)
            Malformed(c);
        c.Reals.push_back(x);
        break;
    }
    case TValueTag::False:
    case TValueTag::True:
        if (c.Kind != TColumnKind::Boolean)
            Malformed(c);
        c.Integers.push_back(tag == TValueTag::True ? 1 : 0);
        break;
    default:
        Malformed(c);
    }
    // Empty values have returned above with their flag already pushed.
    if (c.MissingCount != 0)
        c.Missing.push_back(0);
}

} // namespace

// The limit counts the table's rows in all, not this call's: a table of 5 rows given 6 reads one
// more. The offset returned is where the next row starts, so a caller can go on from there.
std::size_t TTypedTable::Append(std::string_view bytes, std::size_t maxRows)
{
    std::size_t at = 0;
    bool sized = m_columns.empty();
    while (at < bytes.size() && (maxRows == 0 || m_rows < maxRows)) {
        for (TTypedColumn& c : m_columns)
            ReadValue(bytes, at, c, m_rows);
        ++m_rows;
        if (!sized && at > 0) {
            // Room for the rows the bytes hold, each as long as the first: the columns grown once
            // rather than doubled (and copied) a dozen times.
            sized = true;
            // Here `at` is the first row's length: on an empty table, 1000 bytes with a first row
            // of 40 give 1 + 960 / 40 + 1 = 26 rows.
            std::size_t rows = m_rows + (bytes.size() - at) / at + 1;
            if (maxRows != 0)
                rows = std::min(rows, maxRows);
            if (rows > m_reserved)
                Reserve(rows);
        }
    }
    return at;
}

void TTypedTable::Reserve(std::size_t rows)
{
    m_reserved = std::max(m_reserved, rows);
    for (TTypedColumn& c : m_columns) {
        switch (c.Kind) {
        case TColumnKind::Integer:
        case TColumnKind::Boolean:
            c.Integers.reserve(rows);
            break;
        case TColumnKind::Real:
            c.Reals.reserve(rows);
            break;
        case TColumnKind::Text:
            // Only the ends get room, as the number of rows does not tell how many bytes the texts
            // take.
            c.TextEnds.reserve(rows);
            break;
        case TColumnKind::Unknown:
            break;
        }
    }
}

std::vector<TColumnKind> ProbeColumnKinds(const TStatsOptions& options, const TAminoAcids& table,
                                          const TTableWriter& writer)
{
    // Every amino acid three times, so that every value has residues and neighbours to work on.
    std::string body;
    // Three rounds of the 20 letters make 60 residues.
    for (int round = 0; round < 3; ++round)
        for (const char letter : std::string_view("ACDEFGHIKLMNPQRSTVWY"))
            body += options.Walk.Code3 ? table[letter].Code3 : std::string(1, letter);
    body += '\n';
    TFastaRecord record;
    record.HasHeader = true;
    record.Header = "probe a protein";
    record.Body = body;

    TRecordRows rows(options, table, writer);
    TRowsOut out;
    rows.Take(record, out);
    TRow refused;
    refused.Id = "probe";
    refused.Description = "a refused protein";
    refused.Error = "refused";
    refused.Line = 1;
    refused.Column = 1;
    writer.AppendRow(refused, out.Text);

    // No kinds are given, so each column takes its kind from whichever of the two rows first has a
    // value for it.
    TTypedTable probe(writer.ColumnNames(), {});
    probe.Append(out.Text.View());
    std::vector<TColumnKind> kinds;
    for (const TTypedColumn& c : probe.Columns())
        kinds.push_back(c.Kind);
    return kinds;
}
