// The core for the browser page: one protein counted as the window counts it, and a proteome read
// in pieces into the rows that ormidex-stats writes, with the same writer.

#include "amino_acids.h"
#include "fasta_reader.h"
#include "number_text.h"
#include "properties.h"
#include "protein.h"
#include "record_rows.h"
#include "record_walk.h"
#include "source_position.h"
#include "stats_run.h"
#include "stats_table.h"

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <optional>
#include <string>
#include <vector>

using emscripten::val;

extern const char* const OrmidexAaText;

namespace {

TAminoAcids& Table()
{
    static TAminoAcids table;
    return table;
}
bool TableLoaded = false;

// The English number texts of the windows: "," between thousands, "." before decimals.
const TNumberFormat& English()
{
    static const TNumberFormat format;
    return format;
}

val Doubles(const std::vector<TCurvePoint>& points)
{
    std::vector<double> flat;
    flat.reserve(points.size() * 2);
    for (const TCurvePoint& point : points) {
        flat.push_back(point.X);
        flat.push_back(point.Y);
    }
    // A copy that stays valid when the memory grows.
    return val::global("Float64Array").new_(val(emscripten::typed_memory_view(flat.size(), flat.data())));
}

template <std::size_t N>
val Counts(const TCounts<N>& counts)
{
    val list = val::array();
    for (std::size_t i = 1; i <= N; ++i)
        list.call<void>("push", counts[i]);
    return list;
}

// Reads the amino-acid table from the text of "aa.txt" built in; the failure's message, or "".
std::string LoadTable()
{
    const std::string_view text = OrmidexAaText;
    TAminoAcids table;
    WritePresetAminoAcids(table);
    TAminoAcidReader reader(table);
    reader.Feed(text);
    const TLoadResult result = reader.Finish();
    if (!result.Ok)
        return result.Message;
    Table() = table;
    TableLoaded = true;
    return {};
}

std::string Grouped(double value, int decimals)
{
    return GroupedNumberText(value, decimals, English());
}

// Every column of ormidex-stats --statistics all for one counted protein, as it writes them in TSV.
val RowValues(const TCounterBlock& counters, const TProteinProperties& properties, std::string_view name)
{
    TColumnChoice choice;
    ParseStatistics("all", choice);
    const TTableWriter writer(TFormat::Tsv, choice);
    TRow row;
    SplitHeader(name, row.Id, row.Description);
    row.Counters = &counters;
    row.Properties = &properties;
    TTextBuffer text;
    writer.AppendRow(row, text);
    std::string_view line = text.View();
    if (!line.empty() && line.back() == '\n')
        line.remove_suffix(1);
    val values = val::object();
    std::size_t from = 0;
    for (const std::string& column : writer.ColumnNames()) {
        const std::size_t tab = std::min(line.find('\t', from), line.size());
        values.set(column, std::string(line.substr(from, tab - from)));
        from = tab + 1;
    }
    return values;
}

// The protein field's text counted as "Counts" does, under every statistic at once, with the
// Properties of the same residues.
val CountProtein(const std::string& text, bool code3, bool lowercase, bool uppercase3)
{
    val result = val::object();
    if (!TableLoaded) {
        result.set("message", std::string("The amino-acid table is not loaded"));
        return result;
    }
    if (text.empty()) {
        result.set("message", std::string("Please, enter your protein data!"));
        return result;
    }
    const TPreparedProtein prepared = PrepareProtein(text);
    const TWalkOptions options{code3, lowercase, uppercase3};
    TCounterBlock counters;
    const TWalkError error = WalkProtein(prepared.ProteinSeq, options, Table(), TStatistic::Number, counters);
    if (error) {
        result.set("message", error.Text() + "!");
        if (const std::optional<TSourceRange> range = RefusedCodeRange(text, prepared.ProteinSeq, error, code3)) {
            result.set("begin", static_cast<double>(range->Begin));
            result.set("end", static_cast<double>(range->End));
        }
        return result;
    }
    TallyClassesFromLetters(Table(), counters);
    const std::string residues = DecodeResidues(prepared.ProteinSeq, options, Table());
    const TProteinProperties properties = ComputeProperties(residues, Table());

    result.set("ok", true);
    result.set("name", prepared.ProteinName);
    result.set("residueCount", counters.ResidueCount);
    result.set("molWeight", ProteinMolWeight(counters));
    result.set("aa", Counts(counters.AACounts));
    val weights = val::array();
    for (std::size_t i = 1; i <= 20; ++i)
        weights.call<void>("push", counters.AAMolWeights[i]);
    result.set("aaWeights", weights);
    result.set("structure", Counts(counters.ClassCounts));
    result.set("volume", Counts(counters.VolumeCounts));
    result.set("polarity", Counts(counters.PolarityCounts));
    result.set("chargePolarity", Counts(counters.ChargePolarityCounts));
    result.set("charge", Counts(counters.ChargeCounts));
    result.set("hydropathy", Counts(counters.HydropathyCounts));
    result.set("diet", Counts(counters.DietCounts));
    result.set("metabolism", Counts(counters.MetabolismCounts));
    result.set("values", RowValues(counters, properties, prepared.ProteinName));
    result.set("titration", Doubles(TitrationCurve(properties.Ionizable)));
    result.set("profile", Doubles(HydropathyProfile(residues, 9, 2000)));
    return result;
}

// One input file read in pieces into rows of one format; refused records get their rows (with
// the message, line and column) in their places, as ormidex-stats --on-invalid report writes them.
class TWebRows {
public:
    // format: "tsv", "csv", "jsonl" or "typed"; columns: "" for the statistics in `statistics`,
    // else a list of column names.
    TWebRows(const std::string& format, const std::string& statistics, const std::string& columns, bool code3,
             bool lowercase, bool uppercase3, const std::string& file)
        : m_file(file)
    {
        m_options.Format = format == "csv"     ? TFormat::Csv
                           : format == "jsonl" ? TFormat::Jsonl
                           : format == "typed" ? TFormat::Typed
                                               : TFormat::Tsv;
        m_options.Walk = TWalkOptions{code3, lowercase, uppercase3};
        if (auto problem = ParseStatistics(statistics.empty() ? "number" : statistics, m_options.Columns))
            m_problem = *problem;
        if (!columns.empty())
            if (auto problem = ParseColumns(columns, m_options.Columns))
                m_problem = *problem;
        m_writer = std::make_unique<TTableWriter>(m_options.Format, m_options.Columns);
        m_rows = std::make_unique<TRecordRows>(m_options, Table(), *m_writer);
        m_rows->SetFile(m_file);
    }

    std::string Problem() const { return m_problem; }
    val Columns() const
    {
        val names = val::array();
        for (const std::string& name : m_writer->ColumnNames())
            names.call<void>("push", name);
        return names;
    }
    val Header()
    {
        m_emitted.Clear();
        if (m_options.Format == TFormat::Tsv || m_options.Format == TFormat::Csv)
            m_writer->AppendHeader(m_emitted);
        return View();
    }

    // The rows that the bytes complete; a view of memory that the next call reuses.
    val Feed(const val& bytes)
    {
        m_emitted.Clear();
        try {
            const auto count = bytes["length"].as<std::size_t>();
            if (count > 0) {
                const std::span<char> space = m_reader.Space(count);
                val(emscripten::typed_memory_view(count, reinterpret_cast<unsigned char*>(space.data())))
                    .call<void>("set", bytes);
                m_reader.Commit(count);
            }
            Drain();
        } catch (const std::exception& e) {
            m_problem = e.what();
        }
        return View();
    }

    val Finish()
    {
        m_emitted.Clear();
        m_reader.Finish();
        Drain();
        return View();
    }

    double Records() const { return static_cast<double>(m_records); }
    double Invalid() const { return static_cast<double>(m_invalid); }
    bool HeaderlessRefused() const { return m_headerlessRefused; }

private:
    val View() const
    {
        const std::string_view text = m_emitted.View();
        return val(emscripten::typed_memory_view(text.size(), reinterpret_cast<const unsigned char*>(text.data())));
    }

    void Drain()
    {
        TFastaRecord record;
        while (m_reader.Next(record)) {
            m_rows->Take(record, m_out);
            if (m_out.Text.Size() >= FlushAt) {
                Emit();
                m_out.Clear();
            }
        }
        Emit();
        m_out.Clear();
    }

    // The counted rows with the refused ones in their places; line numbers run over the whole input.
    void Emit()
    {
        const std::string_view text = m_out.Text.View();
        std::size_t from = 0;
        for (const TRefusedRecord& refused : m_out.Refused) {
            m_emitted.Append(text.substr(from, refused.At - from));
            from = refused.At;
            ++m_invalid;
            TRow row;
            row.File = m_file;
            row.Id = refused.Id;
            row.Description = refused.Description;
            row.Error = refused.Message;
            row.Line = refused.Line;
            row.Column = refused.Column;
            m_writer->AppendRow(row, m_emitted);
        }
        m_emitted.Append(text.substr(from));
        m_records += m_out.Records;
        m_headerlessRefused = m_headerlessRefused || m_out.HeaderlessRefused;
    }

    static constexpr std::size_t FlushAt = std::size_t{1} << 20;

    std::string m_file;
    std::string m_problem;
    TStatsOptions m_options;
    std::unique_ptr<TTableWriter> m_writer;
    std::unique_ptr<TRecordRows> m_rows;
    TFastaReader m_reader{std::size_t{256} << 10};
    TRowsOut m_out;
    TTextBuffer m_emitted;
    int64_t m_records = 0;
    int64_t m_invalid = 0;
    bool m_headerlessRefused = false;
};

} // namespace

EMSCRIPTEN_BINDINGS(ormidex)
{
    emscripten::function("loadTable", &LoadTable);
    emscripten::function("countProtein", &CountProtein);
    emscripten::function("grouped", &Grouped);
    emscripten::class_<TWebRows>("Rows")
        .constructor<std::string, std::string, std::string, bool, bool, bool, std::string>()
        .function("problem", &TWebRows::Problem)
        .function("columns", &TWebRows::Columns)
        .function("header", &TWebRows::Header)
        .function("feed", &TWebRows::Feed)
        .function("finish", &TWebRows::Finish)
        .function("records", &TWebRows::Records)
        .function("invalid", &TWebRows::Invalid)
        .function("headerlessRefused", &TWebRows::HeaderlessRefused);
}
