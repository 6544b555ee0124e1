// The core for the browser page: one protein counted as the window counts it, and a proteome read
// in pieces (gzip or plain) into the rows that ormidex-stats writes, with the same writer, and into
// the summary of the proteome report, written by the report's own writers.

#include "amino_acids.h"
#include "fasta_reader.h"
#include "gunzip.h"
#include "number_text.h"
#include "pk_sets.h"
#include "peptide_properties.h"
#include "properties.h"
#include "protein.h"
#include "proteome_summary.h"
#include "record_rows.h"
#include "record_walk.h"
#include "report.h"
#include "residue_scales.h"
#include "row_options.h"
#include "source_position.h"
#include "stats_run.h"
#include "stats_table.h"

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <optional>
#include <string>
#include <vector>

using emscripten::val;

extern const char* const OrmidexAaText;
extern const char* const OrmidexWebVersion;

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

// The choices that the page passes as an object: coding, the window's two settings, the residue
// set, and the Properties' pK set, pH, scale and window, read as the command line reads them: an
// unknown name or a number out of range is the Problem, with the command line's message.
struct TWebOptions {
    TWalkOptions Walk;
    TPropertyOptions Properties;
    double PH = 7.0;
    const TResidueScale* Scale = &KyteDoolittleScale;
    int Window = 9;
    std::string Problem;
};

TWebOptions ReadOptions(const val& from)
{
    TWebOptions options;
    const auto flag = [&](const char* name, bool fallback) {
        const val v = from[name];
        return v.isUndefined() ? fallback : v.as<bool>();
    };
    const auto text = [&](const char* name) -> std::optional<std::string> {
        const val v = from[name];
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        return v.isString() ? v.as<std::string>() : std::string();
    };
    const auto refuse = [&](TOptionResult error) {
        if (error && options.Problem.empty())
            options.Problem = error->Message();
    };
    options.Walk.Code3 = flag("code3", false);
    options.Walk.LowercaseCode1 = flag("lowercase", false);
    options.Walk.UppercaseCode3 = flag("uppercase3", true);
    if (const auto residues = text("residues"))
        refuse(ParseResidueSet(*residues, options.Walk.Residues, "residues"));
    options.Properties.Residues = options.Walk.Residues;
    if (const auto pkSet = text("pkSet"))
        refuse(ParsePKSet(*pkSet, options.Properties.PKSet, "pkSet"));
    if (const auto scale = text("scale"))
        refuse(ParseScale(*scale, options.Scale, "scale"));
    if (const val ph = from["ph"]; !ph.isUndefined() && !ph.isNull()) {
        const double pH = ph.isNumber() ? ph.as<double>() : std::nan("");
        refuse(CheckPH(pH, "ph"));
        if (!CheckPH(pH))
            options.PH = pH + 0.0;
    }
    if (const val window = from["window"]; !window.isUndefined() && !window.isNull()) {
        const double n = window.isNumber() ? window.as<double>() : 0.0;
        // Whole numbers only; anything else is as far out of range as 0.
        const int64_t whole = std::isfinite(n) && n == std::floor(n) && std::abs(n) < 1e9 ? static_cast<int64_t>(n) : 0;
        refuse(CheckWindow(whole, "window"));
        if (!CheckWindow(whole))
            options.Window = static_cast<int>(whole);
    }
    return options;
}

// Every column of ormidex-stats --statistics all (with --residues, --pk-set and --ph as chosen) for
// one counted protein, as it writes them in TSV.
val RowValues(const TCounterBlock& counters, const TProteinProperties& properties, const TPeptideProperties& peptide,
              std::string_view name, bool stop, const TWebOptions& options)
{
    TColumnChoice choice;
    ParseStatistics("all", choice);
    choice.Extended = options.Walk.Residues == TResidueSet::Extended;
    choice.ChargePHs = ChargeColumnPHs({options.PH});
    const TTableWriter writer(TFormat::Tsv, choice);
    TRow row;
    SplitHeader(name, row.Id, row.Description);
    row.Counters = &counters;
    row.Properties = &properties;
    row.Peptide = &peptide;
    row.Stop = stop;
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
val CountProtein(const std::string& text, const val& choices)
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
    const TWebOptions options = ReadOptions(choices);
    if (!options.Problem.empty()) {
        result.set("message", options.Problem);
        return result;
    }
    const TPreparedProtein prepared = PrepareProtein(text);
    // In the extended set a '*' that ends the chain is a stop, not a residue.
    std::string_view seq = prepared.ProteinSeq;
    const std::size_t stopAt = TrailingStopAt(seq, options.Walk.Residues);
    const bool stop = stopAt != std::string_view::npos;
    if (stop)
        seq = seq.substr(0, stopAt);
    TCounterBlock counters;
    const TWalkError error = WalkProtein(seq, options.Walk, Table(), TStatistic::Number, counters);
    if (error) {
        result.set("message", error.Text() + "!");
        if (const std::optional<TSourceRange> range =
                RefusedCodeRange(text, prepared.ProteinSeq, error, options.Walk.Code3)) {
            result.set("begin", static_cast<double>(range->Begin));
            result.set("end", static_cast<double>(range->End));
        }
        return result;
    }
    TallyClassesFromLetters(Table(), counters);
    const std::string residues = DecodeResidues(seq, options.Walk, Table());
    const TProteinProperties properties = ComputeProperties(residues, Table(), options.Properties);

    result.set("ok", true);
    result.set("name", prepared.ProteinName);
    result.set("residueCount", counters.ResidueCount);
    result.set("molWeight", ProteinMolWeight(counters));
    result.set("aa", Counts(counters.AACounts));
    val weights = val::array();
    for (std::size_t i = 1; i <= 20; ++i)
        weights.call<void>("push", counters.AAMolWeights[i]);
    result.set("aaWeights", weights);
    val extended = val::array();
    for (const int32_t n : counters.ExtendedCounts)
        extended.call<void>("push", n);
    result.set("extended", extended);
    result.set("structure", Counts(counters.ClassCounts));
    result.set("volume", Counts(counters.VolumeCounts));
    result.set("polarity", Counts(counters.PolarityCounts));
    result.set("chargePolarity", Counts(counters.ChargePolarityCounts));
    result.set("charge", Counts(counters.ChargeCounts));
    result.set("hydropathy", Counts(counters.HydropathyCounts));
    result.set("diet", Counts(counters.DietCounts));
    result.set("metabolism", Counts(counters.MetabolismCounts));
    TPeptideOptions peptideOptions;
    peptideOptions.Extended = options.Walk.Residues == TResidueSet::Extended;
    const TPeptideProperties peptide = ComputePeptideProperties(residues, properties.MolWeight, peptideOptions);
    result.set("values", RowValues(counters, properties, peptide, prepared.ProteinName, stop, options));
    result.set("chargeKey", ChargeColumnName(options.PH));
    result.set("ph", options.PH);
    result.set("chargeAtPH", properties.Empty() ? 0.0 : NetCharge(properties.Ionizable, options.PH));
    result.set("titration", Doubles(TitrationCurve(properties.Ionizable)));
    result.set("profile", Doubles(ResidueProfile(residues, *options.Scale, options.Window, 1.0, ProfileMaxPoints)));
    result.set("scale", std::string(options.Scale->Name));
    result.set("window", options.Window);
    return result;
}

val Names(auto list)
{
    val names = val::array();
    for (const auto& item : list)
        names.call<void>("push", std::string(item.Name));
    return names;
}

// One input file read in pieces, gzip or plain, into rows of one format and, when asked, into the
// proteome report's summary; refused records get their rows (with the message, line and column)
// in their places, as ormidex-stats --on-invalid report writes them.
class TWebRows {
public:
    // choices: {format: "tsv", "csv", "jsonl" or "typed"; statistics; columns: a list of column
    // names or ""; file; gzip; summary; and the options that ReadOptions reads}.
    explicit TWebRows(const val& choices) : m_web(ReadOptions(choices))
    {
        const std::string format = choices["format"].as<std::string>();
        m_file = choices["file"].as<std::string>();
        m_options.Format = format == "csv"     ? TFormat::Csv
                           : format == "jsonl" ? TFormat::Jsonl
                           : format == "typed" ? TFormat::Typed
                                               : TFormat::Tsv;
        m_options.Walk = m_web.Walk;
        m_options.Properties = m_web.Properties;
        m_problem = m_web.Problem;
        const std::string statistics = choices["statistics"].isString() ? choices["statistics"].as<std::string>() : "";
        if (auto problem = ParseStatistics(statistics.empty() ? "number" : statistics, m_options.Columns))
            m_problem = *problem;
        m_options.Columns.Extended = m_web.Walk.Residues == TResidueSet::Extended;
        const std::string columns = choices["columns"].isString() ? choices["columns"].as<std::string>() : "";
        if (!columns.empty())
            if (auto problem = ParseColumns(columns, m_options.Columns))
                m_problem = *problem;
        m_writer = std::make_unique<TTableWriter>(m_options.Format, m_options.Columns);
        m_rows = std::make_unique<TRecordRows>(m_options, Table(), *m_writer);
        m_rows->SetFile(m_file);
        if (choices["summary"].isTrue()) {
            m_summaryOptions.Walk = m_web.Walk;
            m_counter = std::make_unique<TProteomeCounter>(m_summaryOptions, Table());
            m_counter->Start(m_file);
        }
        if (choices["gzip"].isTrue())
            m_gunzip = std::make_unique<TGunzip>([this](std::string_view bytes) { Take(bytes); });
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
            if (m_gunzip) {
                m_compressed.resize(count);
                val(emscripten::typed_memory_view(count, m_compressed.data())).call<void>("set", bytes);
                if (!m_gunzip->Feed(m_compressed))
                    m_problem = m_gunzip->Error();
            } else if (count > 0) {
                const std::span<char> space = m_reader.Space(count);
                val(emscripten::typed_memory_view(count, reinterpret_cast<unsigned char*>(space.data())))
                    .call<void>("set", bytes);
                m_reader.Commit(count);
                Drain();
            }
        } catch (const std::exception& e) {
            m_problem = e.what();
        }
        return View();
    }

    val Finish()
    {
        m_emitted.Clear();
        try {
            if (m_gunzip && !m_gunzip->Finish())
                m_problem = m_gunzip->Error();
            m_reader.Finish();
            Drain();
        } catch (const std::exception& e) {
            m_problem = e.what();
        }
        return View();
    }

    double Records() const { return static_cast<double>(m_records); }
    double Invalid() const { return static_cast<double>(m_invalid); }
    bool HeaderlessRefused() const { return m_headerlessRefused; }

    // The proteome report of what was read, as ormidex-stats report writes it: {html, json}.
    val Report(double inputBytes, const std::string& date, const std::string& commandLine) const
    {
        val result = val::object();
        if (!m_counter)
            return result;
        TReportInput input;
        TReportSeries series;
        series.Name = m_file;
        series.Summary = &m_summary;
        series.InputBytes = static_cast<uint64_t>(inputBytes);
        input.Series.push_back(series);
        input.All = &m_summary;
        input.Table = &Table();
        input.Options = m_summaryOptions;
        input.Program = "Ormidex web page";
        input.Version = OrmidexWebVersion;
        input.CommandLine = commandLine;
        input.Date = date;
        result.set("html", ReportHtml(input));
        result.set("json", ReportJson(input));
        return result;
    }

private:
    val View() const
    {
        const std::string_view text = m_emitted.View();
        return val(emscripten::typed_memory_view(text.size(), reinterpret_cast<const unsigned char*>(text.data())));
    }

    // Decoded bytes of a gzip file.
    void Take(std::string_view bytes)
    {
        const std::span<char> space = m_reader.Space(bytes.size());
        std::copy(bytes.begin(), bytes.end(), space.begin());
        m_reader.Commit(bytes.size());
        Drain();
    }

    void Drain()
    {
        TFastaRecord record;
        while (m_reader.Next(record)) {
            m_rows->Take(record, m_out);
            if (m_counter)
                m_counter->Take(record, m_summary);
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

    TWebOptions m_web;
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
    std::unique_ptr<TGunzip> m_gunzip;
    std::vector<uint8_t> m_compressed;
    TSummaryOptions m_summaryOptions;
    std::unique_ptr<TProteomeCounter> m_counter;
    TProteomeSummary m_summary;
};

} // namespace

EMSCRIPTEN_BINDINGS(ormidex)
{
    emscripten::function("loadTable", &LoadTable);
    emscripten::function("countProtein", &CountProtein);
    emscripten::function("grouped", &Grouped);
    emscripten::function(
        "pkSets", +[] { return Names(PKSets); });
    emscripten::function(
        "scales", +[] { return Names(ResidueScales); });
    emscripten::class_<TWebRows>("Rows")
        .constructor<val>()
        .function("problem", &TWebRows::Problem)
        .function("columns", &TWebRows::Columns)
        .function("header", &TWebRows::Header)
        .function("feed", &TWebRows::Feed)
        .function("finish", &TWebRows::Finish)
        .function("records", &TWebRows::Records)
        .function("invalid", &TWebRows::Invalid)
        .function("headerlessRefused", &TWebRows::HeaderlessRefused)
        .function("report", &TWebRows::Report);
}
