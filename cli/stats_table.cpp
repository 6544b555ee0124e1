/*
 * Turns records' counters and properties into TSV, CSV or JSON Lines text. The TTableWriter
 * constructor fixes the list of columns and prepares for each one its lead, the text that goes
 * before its value: a separator, or a JSON key with its punctuation. AppendRow then gives the
 * values in that same order to a TRowBuilder, which steps through the leads, so a column added in
 * one place needs its value at the matching place in the other. Text goes into a TTextBuffer by
 * reserving space with Room, writing, and calling Advance for the part used.
 */
#include "stats_table.h"

#include "amino_acids.h"
#include "number_text.h"
#include "properties.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// "glucogenic & ketogenic" -> "glucogenic_ketogenic"
std::string ColumnWord(std::string_view words)
{
    // A run of other characters only sets gap, and the underscore is written with the next letter
    // or digit. So " & " gives one underscore, and leading or trailing punctuation gives none.
    std::string name;
    bool gap = false;
    for (const char c : words) {
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum) {
            gap = !name.empty();
            continue;
        }
        if (gap)
            name += '_';
        gap = false;
        name += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return name;
}

// The 20 letters in StandardIndex order.
constexpr std::string_view StandardLetters = "ACDEFGHIKLMNPQRSTVWY";

// Bytes that make a TSV or CSV field quoted.
struct TQuoteTable {
    std::array<bool, 256> tsv{};
    std::array<bool, 256> csv{};

    constexpr TQuoteTable()
    {
        // Quotes and line ends need quoting in both formats; the tab and the comma only where they
        // separate fields.
        for (const unsigned char c : {'"', '\n', '\r'})
            tsv[c] = csv[c] = true;
        tsv['\t'] = true;
        csv[','] = true;
    }
};
constexpr TQuoteTable QuoteTable{};

bool NeedsQuotes(std::string_view text, const std::array<bool, 256>& special) noexcept
{
    // The cast matters: where char is signed, a byte of 0x80 or more would be a negative index.
    for (const char c : text)
        if (special[static_cast<unsigned char>(c)])
            return true;
    return false;
}

// The decimal texts of 0..999, for the counts that make up most of a row.
struct TSmallNumbers {
    // 42 is stored as '4', '2', an unused zero byte and the count 2.
    std::array<std::array<char, 4>, 1000> text{}; // digits, then their count in the last byte

    constexpr TSmallNumbers()
    {
        for (int n = 0; n < 1000; ++n) {
            std::array<char, 4>& t = text[static_cast<std::size_t>(n)];
            const int digits = n < 10 ? 1 : n < 100 ? 2 : 3;
            // Fills from the last digit backwards, as rest % 10 yields the lowest digit first.
            for (int d = digits - 1, rest = n; d >= 0; --d, rest /= 10)
                t[static_cast<std::size_t>(d)] = static_cast<char>('0' + rest % 10);
            t[3] = static_cast<char>(digits);
        }
    }
};
constexpr TSmallNumbers SmallNumbers{};

} // namespace

void TTextBuffer::Grow(std::size_t count)
{
    // At least doubling keeps the total copying proportional to the text. With 4,000 of 4,096
    // bytes used and 300 wanted, the new capacity is 8,192; a request beyond the double gets what
    // it needs.
    const std::size_t capacity = std::max({m_capacity * 2, m_size + count, std::size_t{4096}});
    auto data = std::make_unique_for_overwrite<char[]>(capacity);
    if (m_size > 0)
        std::memcpy(data.get(), m_data.get(), m_size);
    // The old block is freed here, so a pointer obtained from Room before this is no longer valid.
    m_data = std::move(data);
    m_capacity = capacity;
}

namespace {

// 19 digits and the minus sign.
constexpr std::size_t MostIntegerChars = 20; // "-9223372036854775808"

// Writes the number at `at`, which has room for MostIntegerChars; returns its end.
char* WriteInteger(char* at, int64_t value) noexcept
{
    if (value >= 0 && value < 1000) {
        const std::array<char, 4>& text = SmallNumbers.text[static_cast<std::size_t>(value)];
        // Copies all four bytes, a fixed size being cheap, but returns the end of the digits: 7
        // moves the end by one, and the next write covers the other three bytes. The caller must
        // therefore have room for four bytes even for one digit.
        std::memcpy(at, text.data(), 4);
        return at + text[3];
    }
    return std::to_chars(at, at + MostIntegerChars, value).ptr;
}

} // namespace

void AppendInteger(int64_t value, TTextBuffer& out)
{
    // Room only reserves; the text grows by what Advance is told, here the characters really
    // written.
    char* const at = out.Room(MostIntegerChars);
    out.Advance(static_cast<std::size_t>(WriteInteger(at, value) - at));
}

// Returns the error text, or nothing on success. The names are applied to a copy, so an unknown
// name leaves choice as it was.
std::optional<std::string> ParseStatistics(std::string_view list, TColumnChoice& choice)
{
    TColumnChoice chosen = choice;
    // Number counts only if this list names it, while the other statistics already chosen stay.
    // With Number set before, "volume,charge" turns it off and the two others on.
    chosen.Number = false;
    struct TName {
        std::string_view name;
        bool TColumnChoice::*flag;
    };
    static constexpr TName names[] = {
        {"number", &TColumnChoice::Number},
        {"structure", &TColumnChoice::Structure},
        {"volume", &TColumnChoice::Volume},
        {"polarity", &TColumnChoice::Polarity},
        {"charge", &TColumnChoice::Charge},
        {"hydropathy", &TColumnChoice::Hydropathy},
        {"diet", &TColumnChoice::Diet},
        {"metabolism", &TColumnChoice::Metabolism},
        {"properties", &TColumnChoice::Properties},
    };
    bool any = false;
    while (true) {
        const std::size_t comma = list.find(',');
        // Without a comma the count is npos and substr takes the rest. An empty name, as in
        // "volume,," or an empty list, matches nothing and is reported as unknown.
        const std::string_view name = list.substr(0, comma);
        if (name == "all") {
            for (const TName& n : names)
                chosen.*n.flag = true;
        } else {
            bool known = false;
            for (const TName& n : names)
                if (n.name == name)
                    known = chosen.*n.flag = true;
            if (!known)
                return "unknown statistic \"" + std::string(name) +
                       "\" (choose from number, structure, volume, polarity, charge, hydropathy, diet, "
                       "metabolism, properties, all)";
        }
        any = true;
        if (comma == std::string_view::npos)
            break;
        list.remove_prefix(comma + 1);
    }
    if (any)
        choice = chosen;
    return std::nullopt;
}

std::string ChargeColumnName(double pH)
{
    std::array<char, 64> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), pH);
    return "charge_ph" + std::string(text.data(), result.ec == std::errc{} ? result.ptr : text.data());
}

// Drops 7, which has its own charge_ph7 column, and repeats, so that no column name occurs twice.
// 7, 5, 5.5, 5 becomes 5, 5.5, in the order given.
std::vector<double> ChargeColumnPHs(const std::vector<double>& pHs)
{
    std::vector<double> kept;
    for (const double pH : pHs)
        if (pH != 7.0 && std::find(kept.begin(), kept.end(), pH) == kept.end())
            kept.push_back(pH + 0.0); // no "-0"
    return kept;
}

// Splits at the first blank: "P1 heat shock" gives "P1" and "heat shock". Without a blank the
// whole header is the id and the description is empty. Both results are views and last only as
// long as the header's text.
void SplitHeader(std::string_view header, std::string_view& id, std::string_view& description) noexcept
{
    const std::size_t blank = header.find(' ');
    id = header.substr(0, blank);
    description = blank == std::string_view::npos ? std::string_view{} : header.substr(blank + 1);
}

void AppendText(TFormat format, std::string_view text, TTextBuffer& out)
{
    if (format == TFormat::Jsonl) {
        // The replace handler turns invalid UTF-8 into the replacement character; the default
        // would throw on a header with such bytes. Valid non-ASCII text stays as it is, not
        // escaped.
        out.Append(nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        return;
    }
    if (!NeedsQuotes(text, format == TFormat::Tsv ? QuoteTable.tsv : QuoteTable.csv)) {
        out.Append(text);
        return;
    }
    // The worst case is a text of quotes alone, each doubled, plus the two around it. The three
    // characters a"b reserve 8 bytes and use 6: "a""b".
    char* const start = out.Room(2 * text.size() + 2);
    char* at = start;
    *at++ = '"';
    for (const char c : text) {
        if (c == '"')
            *at++ = '"';
        *at++ = c;
    }
    *at++ = '"';
    out.Advance(static_cast<std::size_t>(at - start));
}

void AppendFixed(double value, int decimals, TTextBuffer& out)
{
    // Any finite double fits in fixed notation with the few decimals used here.
    constexpr std::size_t most = 330;
    // The largest double has 309 digits before the point, so with sign and point 19 places remain
    // for decimals.
    char* const start = out.Room(most);
    const auto result = std::to_chars(start, start + most, value, std::chars_format::fixed, decimals);
    std::string_view text(start, result.ec == std::errc{} ? static_cast<std::size_t>(result.ptr - start) : 0);
    // A small negative value can round to zero and keep its sign: -0.001 with two decimals comes
    // out as "-0.00" and is shifted left to "0.00". A text with another digit, such as "-0.01", is
    // left alone.
    if (!text.empty() && text.front() == '-' && text.find_first_not_of("-0.") == std::string_view::npos) {
        std::memmove(start, start + 1, text.size() - 1);
        text.remove_suffix(1);
    }
    out.Advance(text.size());
}

// Writes the values of one row from left to right. m_column is the only link between a value and
// its column, so each column needs exactly one value, Empty() included; one left out would move
// the later values under the wrong names.
class TTableWriter::TRowBuilder {
public:
    TRowBuilder(const TTableWriter& writer, TTextBuffer& out) : m_writer(writer), m_out(out) {}

    // Writes the lead of the next column and returns the buffer for its value, so call it once per
    // value.
    TTextBuffer& Value()
    {
        const std::string& lead = m_writer.m_lead[m_column++];
        if (lead.size() == 1)
            m_out.Append(lead[0]);
        else
            m_out.Append(lead);
        return m_out;
    }
    // In JSON Lines the value is null; in the other formats nothing follows the separator.
    void Empty() { Value().Append(m_writer.m_empty); }
    void Text(std::string_view text) { AppendText(m_writer.m_format, text, Value()); }
    void Integer(int64_t n) { AppendInteger(n, Value()); }
    void Fixed(double value, int decimals)
    {
        // JSON has no word for infinity or NaN, so such a value becomes an empty one in all
        // formats.
        if (std::isfinite(value))
            AppendFixed(value, decimals, Value());
        else
            Empty();
    }
    // A position; 0 means none.
    void Place(int64_t n)
    {
        if (n > 0)
            Integer(n);
        else
            Empty();
    }

    // Counts, or their percentages of the residues; empty for a refused record, and percentages
    // also without residues.
    template <std::size_t N>
    void Counts(const TCounts<N>* counts, int32_t residues)
    {
        // The percentage case without residues is caught here, before a division by zero. The N
        // empty values keep the columns in step.
        if (counts == nullptr || (m_writer.m_choice.Percent && residues == 0)) {
            for (std::size_t i = 1; i <= N; ++i)
                Empty();
        } else if (m_writer.m_choice.Percent) {
            for (const int32_t n : *counts)
                Fixed(Percentage(n, residues), 2);
        } else if (m_writer.m_leadChar != '\0') {
            // The bulk of a TSV or CSV row, written in one go.
            char* const start = m_out.Room(N * (1 + MostIntegerChars));
            // Valid because in TSV and CSV the lead of every column after the first is this one
            // character, and the id always comes before the counts. For the 20 letters 420 bytes
            // are reserved, 21 each.
            char* at = start;
            for (const int32_t n : *counts) {
                *at++ = m_writer.m_leadChar;
                at = WriteInteger(at, n);
            }
            m_out.Advance(static_cast<std::size_t>(at - start));
            // Value() was not called here, so the column position is moved by hand.
            m_column += N;
        } else {
            // In JSON Lines each count has its own key, so each goes through Value().
            for (const int32_t n : *counts)
                Integer(n);
        }
    }

    // With the decimals every front end shows them with; all empty without residues, and the
    // formula, monoisotopic mass and atoms empty without a formula.
    void Properties(const TProteinProperties* p)
    {
        // 22 is the number of fixed property columns the constructor adds, 4 before the chosen pH
        // charges and 18 after them; two chosen pH values make 24. Adding a property means
        // changing this number too.
        const std::size_t columns = 22 + m_writer.m_choice.ChargePHs.size();
        if (p == nullptr || p->Empty()) {
            for (std::size_t i = 0; i < columns; ++i)
                Empty();
            return;
        }
        if (p->FormulaKnown) {
            Fixed(p->MonoisotopicMass, 2);
            Text(p->FormulaText());
        } else {
            Empty();
            Empty();
        }
        Fixed(p->IsoelectricPoint, 2);
        Fixed(p->ChargeAtPH7, 2);
        for (const double pH : m_writer.m_choice.ChargePHs)
            Fixed(NetCharge(p->Ionizable, pH), 2);
        Integer(p->ExtinctionCystines);
        Integer(p->ExtinctionReduced);
        Fixed(p->Abs01Cystines, 3);
        Fixed(p->Abs01Reduced, 3);
        Fixed(p->Gravy, 3);
        Fixed(p->AliphaticIndex, 2);
        Fixed(p->InstabilityIndex, 2);
        Value().Append(p->Unstable ? "true" : "false"); // a JSON boolean, the same word elsewhere
        Fixed(p->Aromaticity, 3);
        Integer(p->NegativeCount);
        Integer(p->PositiveCount);
        Text(p->HalfLifeMammalian);
        Text(p->HalfLifeYeast);
        Text(p->HalfLifeEColi);
        if (p->FormulaKnown)
            Integer(p->AtomCount);
        else
            Empty();
        Fixed(p->HelixFraction, 3);
        Fixed(p->TurnFraction, 3);
        Fixed(p->SheetFraction, 3);
    }

    void End() { m_out.Append(m_writer.m_rowEnd); }

private:
    const TTableWriter& m_writer;
    TTextBuffer& m_out;
    std::size_t m_column = 0;
};

// Settles the columns and their order once for the whole table. AppendRow repeats the same
// conditions in the same order, so the two must be changed together.
TTableWriter::TTableWriter(TFormat format, const TColumnChoice& choice) : m_format(format), m_choice(choice)
{
    // A JSON row ends by closing the object that the first column's lead opened.
    m_rowEnd = format == TFormat::Tsv ? "\n" : format == TFormat::Csv ? "\r\n" : "}\n";
    m_empty = format == TFormat::Jsonl ? "null" : "";
    m_leadChar = format == TFormat::Tsv ? '\t' : format == TFormat::Csv ? ',' : '\0';

    if (choice.FileColumn)
        AddColumn("file");
    for (const char* name : {"id", "description", "length", "mol_weight"})
        AddColumn(name);
    if (choice.Extended)
        AddColumn("stop");
    const std::string suffix = choice.Percent ? "_pct" : "";
    // The words are numbered from 1. In a percentage table, statistic "metabolism" with the words
    // "glucogenic & ketogenic" gives metabolism_glucogenic_ketogenic_pct.
    auto addClasses = [&](std::string_view statistic, const TVocabulary& words) {
        for (std::size_t i = 1; i <= words.Count(); ++i)
            AddColumn(std::string(statistic) + "_" + ColumnWord(words[i]) + suffix);
    };
    if (choice.Number)
        for (const char letter : StandardLetters)
            AddColumn(std::string(1, letter) + suffix);
    if (choice.Number && choice.Extended)
        for (const TExtendedResidue& r : ExtendedResidues)
            AddColumn(std::string(1, r.Code) + suffix);
    if (choice.Structure)
        addClasses("structure", StructureClassNames);
    if (choice.Volume)
        addClasses("volume", VolumeClassNames);
    if (choice.Polarity)
        addClasses("polarity", PolarityClassNames);
    if (choice.Charge)
        addClasses("charge", ChargeClassNames);
    // Either statistic brings in the combined classes, and asking for both still adds them once.
    if (choice.Polarity || choice.Charge)
        addClasses("charge_polarity", ChargePolarityClassNames);
    if (choice.Hydropathy)
        addClasses("hydropathy", HydropathyClassNames);
    if (choice.Diet)
        addClasses("diet", DietClassNames);
    if (choice.Metabolism)
        addClasses("metabolism", MetabolismClassNames);
    if (choice.Properties) {
        for (const char* name : {"monoisotopic_mass", "formula", "pi", "charge_ph7"})
            AddColumn(name);
        // The names stay distinct if the list has been through ChargeColumnPHs.
        for (const double pH : choice.ChargePHs)
            AddColumn(ChargeColumnName(pH));
        for (const char* name : {"extinction_cystines", "extinction_reduced", "abs01_cystines", "abs01_reduced",
                                 "gravy", "aliphatic_index", "instability_index", "unstable", "aromaticity",
                                 "negative_count", "positive_count", "half_life_mammalian", "half_life_yeast",
                                 "half_life_ecoli", "atoms", "helix_fraction", "turn_fraction", "sheet_fraction"})
            AddColumn(name);
    }
    // Always present and always last, so a table has the same columns whether or not a record was
    // refused.
    for (const char* name : {"error", "line", "column"})
        AddColumn(name);
}

void TTableWriter::AddColumn(std::string name)
{
    std::string lead;
    // The key is escaped once here instead of in each row. The first column gets {"id": and the
    // next ,"description": when there is no file column.
    if (m_format == TFormat::Jsonl) {
        TTextBuffer key;
        AppendText(m_format, name, key);
        lead = (m_names.empty() ? "{" : ",") + std::string(key.View()) + ":";
    } else if (!m_names.empty()) {
        // The first column keeps an empty lead, as nothing separates it from the start of the
        // line.
        lead = m_format == TFormat::Tsv ? "\t" : ",";
    }
    m_names.push_back(std::move(name));
    m_lead.push_back(std::move(lead));
}

void TTableWriter::AppendHeader(TTextBuffer& out) const
{
    // JSON Lines has no header line, since each object carries the names as keys.
    if (m_format == TFormat::Jsonl)
        return;
    for (std::size_t i = 0; i < m_names.size(); ++i) {
        out.Append(m_lead[i]);
        AppendText(m_format, m_names[i], out);
    }
    out.Append(m_rowEnd);
}

void TTableWriter::AppendRow(const TRow& row, TTextBuffer& out) const
{
    TRowBuilder b(*this, out);
    // Null counters mark a refused record: its length, weight, counts and properties stay empty,
    // and the error columns say why.
    const TCounterBlock* c = row.Counters;
    const int32_t residues = c ? c->ResidueCount : 0;

    if (m_choice.FileColumn)
        b.Text(row.File);
    b.Text(row.Id);
    b.Text(row.Description);
    if (c) {
        b.Integer(residues);
        b.Fixed(ProteinMolWeight(*c), 2);
    } else {
        b.Empty();
        b.Empty();
    }
    if (m_choice.Extended) {
        if (c)
            b.Value().Append(row.Stop ? "true" : "false");
        else
            b.Empty();
    }
    if (m_choice.Number)
        b.Counts(c ? &c->AACounts : nullptr, residues);
    if (m_choice.Number && m_choice.Extended) {
        // The same rule as in Counts, written out for the extended residues.
        if (c == nullptr || (m_choice.Percent && residues == 0)) {
            for (std::size_t i = 0; i < ExtendedResidues.size(); ++i)
                b.Empty();
        } else {
            for (const int32_t n : c->ExtendedCounts) {
                if (m_choice.Percent)
                    b.Fixed(Percentage(n, residues), 2);
                else
                    b.Integer(n);
            }
        }
    }
    if (m_choice.Structure)
        b.Counts(c ? &c->ClassCounts : nullptr, residues);
    if (m_choice.Volume)
        b.Counts(c ? &c->VolumeCounts : nullptr, residues);
    if (m_choice.Polarity)
        b.Counts(c ? &c->PolarityCounts : nullptr, residues);
    if (m_choice.Charge)
        b.Counts(c ? &c->ChargeCounts : nullptr, residues);
    if (m_choice.Polarity || m_choice.Charge)
        b.Counts(c ? &c->ChargePolarityCounts : nullptr, residues);
    if (m_choice.Hydropathy)
        b.Counts(c ? &c->HydropathyCounts : nullptr, residues);
    if (m_choice.Diet)
        b.Counts(c ? &c->DietCounts : nullptr, residues);
    if (m_choice.Metabolism)
        b.Counts(c ? &c->MetabolismCounts : nullptr, residues);
    // Properties are passed on only together with counters.
    if (m_choice.Properties)
        b.Properties(c ? row.Properties : nullptr);
    // Text would write an empty string as "" in JSON Lines; Empty makes a record without an error
    // show null.
    if (row.Error.empty())
        b.Empty();
    else
        b.Text(row.Error);
    b.Place(row.Line);
    b.Place(row.Column);
    b.End();
}
