/*
 * Turns one record's values into one row of text or tagged bytes and appends it to the caller's
 * buffer. The constructor fixes the column names and, for each, the lead written before its value;
 * a row builder made for each row then walks these columns with a cursor. AppendValues decides the
 * order of the values, which has to be the order of the names, so a column without a value still
 * gets an empty one. With a selection of columns, a second, bare writer produces the full row
 * without separators, and the chosen columns are cut from it by their recorded starts.
 */
#include "stats_table.h"

#include "amino_acids.h"
#include "peptide_properties.h"
#include "properties.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {
// The columns Peptide writes, needed to fill them when there are no values: four before the
// classes, the classes, four after them (Boman index, two moments, flexibility), then the two
// runs. A value added to Peptide must be added here too, or the empty rows fall out of step with
// the header.
constexpr std::size_t PeptideColumnCount = 4 + PeptideClassCount + 4 + DayhoffFrequencies.size() + DescriptorCount;
} // namespace

// Writes one row from left to right. Each value moves m_column on by one, whichever path writes
// it, because Value looks up the next lead there; a skipped or doubled step would put the wrong
// separator or JSON key before the values that follow.
class TTableWriter::TRowBuilder {
public:
    TRowBuilder(const TTableWriter& writer, TTextBuffer& out, std::vector<std::size_t>* starts)
        : m_writer(writer), m_out(out), m_starts(starts)
    {
    }

    // From here on, the numbers of a TSV or CSV row go straight in, when they can.
    void Direct() noexcept { m_direct = m_writer.m_leadChar != '\0' && m_starts == nullptr && m_column > 0; }

    // Writes the lead of the next column, moves the cursor and returns the buffer for the value
    // itself. Call it once per column.
    TTextBuffer& Value()
    {
        const std::string& lead = m_writer.m_lead[m_column++];
        if (lead.size() == 1)
            m_out.Append(lead[0]);
        else
            m_out.Append(lead);
        // The start is taken after the lead, so it points at the value. In the bare writer, the
        // one that is given starts, leads are empty, and a value ends where the next one starts.
        if (m_starts)
            m_starts->push_back(m_out.Size());
        return m_out;
    }
    void Empty()
    {
        // In TSV and CSV an empty value is just its separator.
        if (m_direct) {
            m_out.Append(m_writer.m_leadChar);
            ++m_column;
        } else if (m_typed)
            Tag(TValueTag::Empty);
        else
            Value().Append(m_writer.m_empty);
    }
    void Text(std::string_view text)
    {
        if (m_typed) {
            Tag(TValueTag::Text);
            // The length field has 32 bits, so a longer text is cut to UINT32_MAX bytes; the
            // length and the bytes that follow must agree for a reader to find the next tag.
            const auto size = static_cast<uint32_t>(std::min<std::size_t>(text.size(), UINT32_MAX));
            Raw(size);
            m_out.Append(text.substr(0, size));
        } else {
            // Value() runs before AppendText is entered, so the lead is in the buffer ahead of the
            // text.
            AppendText(m_writer.m_format, text, Value());
        }
    }
    void Integer(int64_t n)
    {
        if (m_direct) {
            // Room is asked for the longest possible number and its lead, but Advance counts only
            // what was written: a tab and "42" advance the buffer by 3.
            char* const at = m_out.Room(1 + MostIntegerChars);
            *at = m_writer.m_leadChar;
            m_out.Advance(static_cast<std::size_t>(WriteInteger(at + 1, n) - at));
            ++m_column;
        } else if (m_typed) {
            Tag(TValueTag::Integer);
            Raw(n);
        } else {
            AppendInteger(n, Value());
        }
    }
    void Fixed(double value, int decimals)
    {
        if (m_direct) {
            char* const at = m_out.Room(1 + MostFixedChars);
            *at = m_writer.m_leadChar;
            // An infinite or NaN value leaves the lead alone, which gives the same empty column as
            // Empty.
            char* const end = std::isfinite(value) ? WriteFixed(value, decimals, at + 1) : at + 1;
            m_out.Advance(static_cast<std::size_t>(end - at));
            ++m_column;
        } else if (!std::isfinite(value)) {
            // JSON has no NaN or infinity, so such a value becomes null there, and the Empty tag
            // in the Typed format.
            Empty();
        } else if (m_typed) {
            Tag(TValueTag::Real);
            Raw(value);
        } else {
            AppendFixed(value, decimals, Value());
        }
    }
    // A JSON boolean, the same word in the other text formats.
    void Boolean(bool value)
    {
        if (m_typed)
            Tag(value ? TValueTag::True : TValueTag::False);
        else
            Value().Append(value ? "true" : "false");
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
        // Both cases still write N columns. The check for no residues also keeps Percentage from a
        // zero divisor.
        if (counts == nullptr || (m_writer.m_choice.Percent && residues == 0)) {
            for (std::size_t i = 1; i <= N; ++i)
                Empty();
        } else if (m_writer.m_choice.Percent) {
            for (const int32_t n : *counts)
                Fixed(Percentage(n, residues), 2);
        } else if (m_writer.m_leadChar != '\0') {
            // The bulk of a TSV or CSV row, written in one go.
            char* const start = m_out.Room(N * (1 + MostIntegerChars));
            // No check of m_starts is needed here: starts are passed to the bare writer alone, and
            // its m_leadChar is '\0'. Nor is the first column at risk, as the id and description
            // always come before any counts.
            char* at = start;
            for (const int32_t n : *counts) {
                *at++ = m_writer.m_leadChar;
                at = WriteInteger(at, n);
            }
            m_out.Advance(static_cast<std::size_t>(at - start));
            m_column += N;
        } else if (m_typed && m_starts == nullptr) {
            // The same for the Typed format: each count's tag and value.
            constexpr std::size_t size = 1 + sizeof(int64_t);
            // A count takes 9 bytes, one of tag and eight of value, so 20 counts take 180. The
            // value lands right after a one-byte tag, hence unaligned, which is why it is copied
            // with memcpy.
            char* at = m_out.Room(N * size);
            for (const int32_t n : *counts) {
                const int64_t value = n;
                *at = static_cast<char>(TValueTag::Integer);
                std::memcpy(at + 1, &value, sizeof value);
                at += size;
            }
            m_out.Advance(N * size);
            m_column += N;
        } else {
            for (const int32_t n : *counts)
                Integer(n);
        }
    }

    // With the decimals every front end shows them with; all empty without residues, and the
    // formula, monoisotopic mass and atoms empty without a formula.
    void Properties(const TProteinProperties* p)
    {
        // The 22 are the values below apart from the charges at the chosen pHs, which add one
        // column each: two pHs make 24. Keep the number in step with the calls that follow.
        const std::size_t columns = 22 + m_writer.m_choice.ChargePHs.size();
        if (p == nullptr || p->Empty()) {
            for (std::size_t i = 0; i < columns; ++i)
                Empty();
            return;
        }
        if (p->FormulaKnown) {
            Fixed(p->MonoisotopicMass, 2);
            std::array<char, TProteinProperties::MostFormulaChars> formula;
            // The formula is built in a local array without a terminator being relied on; its
            // length comes from the returned end, and Text copies it before the array goes out of
            // scope.
            const char* const end = p->WriteFormulaText(formula.data());
            Text({formula.data(), static_cast<std::size_t>(end - formula.data())});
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
        // The index and the verdict drawn from it stand or fall together, so both columns are left
        // empty.
        if (p->InstabilityDefined()) {
            Fixed(p->InstabilityIndex, 2);
            Boolean(p->Unstable);
        } else {
            Empty();
            Empty();
        }
        Fixed(p->Aromaticity, 3);
        Integer(p->NegativeCount);
        Integer(p->PositiveCount);
        Text(p->HalfLifeMammalian);
        Text(p->HalfLifeYeast);
        Text(p->HalfLifeEColi);
        // FormulaKnown is asked again because the atom count stands apart from the mass and
        // formula in the column order.
        if (p->FormulaKnown)
            Integer(p->AtomCount);
        else
            Empty();
        Fixed(p->HelixFraction, 3);
        Fixed(p->TurnFraction, 3);
        Fixed(p->SheetFraction, 3);
    }

    // pepstats' values, the Boman index, the hydrophobic moments, the flexibility and the
    // descriptors; all empty without residues, the flexibility without a window of 9.
    void Peptide(const TPeptideProperties* p)
    {
        // Stopping here for zero residues also protects the class percentages below from dividing
        // by zero.
        if (p == nullptr || p->ResidueCount == 0) {
            for (std::size_t i = 0; i < PeptideColumnCount; ++i)
                Empty();
            return;
        }
        Fixed(p->AvgResidueWeight, 3);
        Fixed(p->FormalCharge, 1);
        Fixed(p->SolubilityCV, 3);
        Fixed(p->InclusionBodyProbability, 3);
        for (const int32_t n : p->Classes) {
            if (m_writer.m_choice.Percent)
                Fixed(Percentage(n, p->ResidueCount), 2);
            else
                Integer(n);
        }
        Fixed(p->BomanIndex, 3);
        Fixed(p->HMomentAlpha, 3);
        Fixed(p->HMomentBeta, 3);
        if (p->FlexibilityDefined)
            Fixed(p->FlexibilityMean, 3);
        else
            Empty();
        FixedRun(p->DayhoffStat, 3);
        FixedRun(p->Descriptors, 3);
    }

    // Finite values of a row side by side, those of a TSV or CSV row written in one go, as the
    // counts are.
    template <std::size_t N>
    void FixedRun(const std::array<double, N>& values, int decimals)
    {
        // This path does not test for NaN or infinity as Fixed does, hence the demand for finite
        // values. As it bypasses Value, it moves the cursor by N itself.
        if (m_writer.m_leadChar != '\0' && m_starts == nullptr) {
            char* const start = m_out.Room(N * (1 + MostFixedChars));
            m_out.Advance(
                static_cast<std::size_t>(WriteFixedRun(values, decimals, m_writer.m_leadChar, start) - start));
            m_column += N;
        } else {
            for (const double d : values)
                Fixed(d, decimals);
        }
    }

private:
    // Stands in for Value in the Typed format: the leads are empty there, so the cursor moves
    // without looking one up.
    void Tag(TValueTag tag)
    {
        ++m_column;
        // A selection of columns is cut from these starts, in this format as in the others.
        if (m_starts)
            m_starts->push_back(m_out.Size());
        m_out.Append(static_cast<char>(tag));
    }
    template <class T>
    void Raw(T value)
    {
        // Tags and texts leave the buffer at odd offsets, so the value is copied bytewise instead
        // of stored through a typed pointer.
        std::memcpy(m_out.Room(sizeof value), &value, sizeof value);
        m_out.Advance(sizeof value);
    }

    // Must stay declared before m_typed, whose initializer reads it; members are initialized in
    // the order of declaration.
    const TTableWriter& m_writer;
    TTextBuffer& m_out;
    std::vector<std::size_t>* m_starts;
    const bool m_typed = m_writer.m_format == TFormat::Typed;
    std::size_t m_column = 0;
    // The numbers of a TSV or CSV row that no selection cuts, after its first column: each after
    // its one-byte lead, written straight into the row (Value's lead and starts are for the rest).
    bool m_direct = false;
};

// Clearing Selected sends the delegated constructor down its full-column path, so it does not
// build yet another inner writer. The file column is forced on so that file, id and description
// stand at places 0, 1 and 2, which AppendSelected relies on.
TTableWriter::TTableWriter(TFormat format, const TColumnChoice& choice, TBare)
    : TTableWriter(format, [&] {
          TColumnChoice all = choice;
          all.FileColumn = true;
          all.Selected.clear();
          return all;
      }())
{
    m_rowEnd = "";
    // Without a lead character the builder leaves its direct and bulk paths and records a start
    // for every value.
    m_leadChar = '\0';
    for (std::string& lead : m_lead)
        lead.clear();
}

TTableWriter::~TTableWriter() = default;

TTableWriter::TTableWriter(TFormat format, const TColumnChoice& choice) : m_format(format), m_choice(choice)
{
    m_rowEnd = format == TFormat::Tsv ? "\n" : format == TFormat::Csv ? "\r\n" : format == TFormat::Jsonl ? "}\n" : "";
    m_empty = format == TFormat::Jsonl ? "null" : "";
    m_leadChar = format == TFormat::Tsv ? '\t' : format == TFormat::Csv ? ',' : '\0';

    if (!choice.Selected.empty()) {
        // The constructor called is private, so std::make_unique could not reach it.
        m_all.reset(new TTableWriter(format, choice, TBare{}));
        for (const std::string& name : choice.Selected) {
            const auto at = std::find(m_all->m_names.begin(), m_all->m_names.end(), name);
            if (at == m_all->m_names.end())
                continue; // ParseColumns lets no such name through
            m_picked.push_back(static_cast<std::size_t>(at - m_all->m_names.begin()));
            // Leads are made anew in the order of the selection: a column that comes first here
            // gets no separator, or the opening brace in JSON, wherever it stands in the full row.
            AddColumn(name);
        }
        return;
    }

    // ColumnNamesOf has to give the names in the order in which AppendValues writes the values;
    // nothing checks this at run time.
    for (std::string& name : ColumnNamesOf(choice))
        AddColumn(std::move(name));
}

void TTableWriter::AddColumn(std::string name)
{
    std::string lead;
    if (m_format == TFormat::Typed) {
        // no separators, no keys
    } else if (m_format == TFormat::Jsonl) {
        TTextBuffer key;
        AppendText(m_format, name, key);
        // An empty m_names marks the first column, so the name may be pushed only after the lead
        // is made. The JSON leads carry the object's punctuation: the first opens it with a brace,
        // later ones begin with a comma.
        lead = (m_names.empty() ? "{" : ",") + std::string(key.View()) + ":";
    } else if (!m_names.empty()) {
        lead = m_format == TFormat::Tsv ? "\t" : ",";
    }
    m_names.push_back(std::move(name));
    m_lead.push_back(std::move(lead));
}

void TTableWriter::AppendHeader(TTextBuffer& out) const
{
    if (m_format == TFormat::Jsonl || m_format == TFormat::Typed)
        return;
    for (std::size_t i = 0; i < m_names.size(); ++i) {
        // The leads of TSV and CSV are bare separators, so they serve the header as well as the
        // rows.
        out.Append(m_lead[i]);
        AppendText(m_format, m_names[i], out);
    }
    out.Append(m_rowEnd);
}

void TTableWriter::AppendRow(const TRow& row, TTextBuffer& out) const
{
    if (m_all) {
        AppendSelected(row, out);
        return;
    }
    AppendValues(row, out, nullptr);
    out.Append(m_rowEnd);
}

void TTableWriter::AppendSelected(const TRow& row, TTextBuffer& out) const
{
    // Rows are made on several threads at once.
    thread_local TTextBuffer values;
    thread_local std::vector<std::size_t> starts;
    // The buffers outlive the call, so the previous row of this thread must be cleared out first.
    values.Clear();
    starts.clear();
    // The texts (file, id, description: the first columns of every row) go straight to `out`,
    // so that a huge header is not held a second time in the values.
    const bool direct = m_format != TFormat::Typed;
    // Copies views and pointers, not the texts, so blanking the three fields leaves the caller's
    // row as it was.
    TRow numbers = row;
    if (direct)
        numbers.File = numbers.Id = numbers.Description = {};
    m_all->AppendValues(numbers, values, &starts);
    // One more start, the end of the last value, lets the last column be cut like the others: with
    // "120" and "13500.25" the starts are 0, 3 and 11, and the second value is the 8 bytes from 3.
    starts.push_back(values.Size());
    const std::string_view text = values.View();
    const std::array<std::string_view, 3> texts{row.File, row.Id, row.Description};
    for (std::size_t i = 0; i < m_picked.size(); ++i) {
        out.Append(m_lead[i]);
        const std::size_t k = m_picked[i];
        // In the Typed format the texts need their tag and length, so there they are cut from the
        // values like the rest.
        if (direct && k < texts.size())
            AppendText(m_format, texts[k], out);
        else
            out.Append(text.substr(starts[k], starts[k + 1] - starts[k]));
    }
    out.Append(m_rowEnd);
}

// Writes every column the choice asks for, for counted and refused records alike; each branch must
// write as many columns without counters as with them. A change of order here needs the same
// change in ColumnNamesOf.
void TTableWriter::AppendValues(const TRow& row, TTextBuffer& out, std::vector<std::size_t>* starts) const
{
    TRowBuilder b(*this, out, starts);
    const TCounterBlock* c = row.Counters;
    const int32_t residues = c ? c->ResidueCount : 0;

    if (m_choice.FileColumn)
        b.Text(row.File);
    b.Text(row.Id);
    b.Text(row.Description);
    // Only now, with the id and description written, does each TSV or CSV column have a one-byte
    // lead.
    b.Direct();
    if (c) {
        b.Integer(residues);
        b.Fixed(ProteinMolWeight(*c), 2);
    } else {
        b.Empty();
        b.Empty();
    }
    if (m_choice.Number)
        b.Counts(c ? &c->AACounts : nullptr, residues);
    if (m_choice.Number && m_choice.Extended) {
        if (c == nullptr || (m_choice.Percent && residues == 0)) {
            // The empty columns are counted by ExtendedResidues and the filled ones by
            // ExtendedCounts, so the two must have the same length.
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
    if (m_choice.Extended) {
        if (c)
            b.Boolean(row.Stop);
        else
            b.Empty();
    }
    if (m_choice.Structure)
        b.Counts(c ? &c->ClassCounts : nullptr, residues);
    if (m_choice.Volume)
        b.Counts(c ? &c->VolumeCounts : nullptr, residues);
    if (m_choice.Polarity)
        b.Counts(c ? &c->PolarityCounts : nullptr, residues);
    if (m_choice.Charge)
        b.Counts(c ? &c->ChargeCounts : nullptr, residues);
    // Either choice brings in the combined counts, and both together still write them once.
    if (m_choice.Polarity || m_choice.Charge)
        b.Counts(c ? &c->ChargePolarityCounts : nullptr, residues);
    if (m_choice.Hydropathy)
        b.Counts(c ? &c->HydropathyCounts : nullptr, residues);
    if (m_choice.Diet)
        b.Counts(c ? &c->DietCounts : nullptr, residues);
    if (m_choice.Metabolism)
        b.Counts(c ? &c->MetabolismCounts : nullptr, residues);
    // Counters decide: a record without them gets empty columns even if Properties is set.
    if (m_choice.Properties)
        b.Properties(c ? row.Properties : nullptr);
    if (m_choice.Peptide)
        b.Peptide(c ? row.Peptide : nullptr);
    for (const auto& [asked, hex] : {std::pair{m_choice.Crc64, row.Crc64}, std::pair{m_choice.Md5, row.Md5}})
        if (asked) {
            if (c)
                b.Text(hex);
            else
                b.Empty();
        }
    // An absent error goes through Empty, so JSON shows null and not an empty string. The error
    // and its place do not depend on the counters, as a refused record needs them most.
    if (row.Error.empty())
        b.Empty();
    else
        b.Text(row.Error);
    b.Place(row.Line);
    b.Place(row.Column);
}
