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
#include "aaindex.h"
#include "residue_scales.h"
#include "scale_file.h"
#include "row_options.h"
#include "source_position.h"
#include "stats_input.h"
#include "stats_run.h"
#include "stats_table.h"
#include "typed_rows.h"
#include "statistic_texts.h"

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <memory>
#include <span>
#include <optional>
#include <string>
#include <vector>

using emscripten::val;

// Declared outside the unnamed namespace and with extern: a const object would otherwise be
// private to this source, and the names would not link to their definitions.
extern const char* const OrmidexAaText;
extern const char* const OrmidexWebVersion;

namespace {

// Made on the first call and kept for the life of the module. LoadTable assigns into this one
// object, so its address stays the same.
TAminoAcids& Table()
{
    static TAminoAcids table;
    return table;
}
// Set once LoadTable has succeeded. CountProtein looks at it, but TWebRows does not, so the page
// has to load the table before it makes a Rows.
bool TableLoaded = false;

// The English number texts of the windows: "," between thousands, "." before decimals.
const TNumberFormat& English()
{
    static const TNumberFormat format;
    return format;
}

val Doubles(const std::vector<TCurvePoint>& points)
{
    // X and Y alternate: the points (1, 2) and (3, 4) become 1, 2, 3, 4. The view below points
    // into this vector, which is gone on return; the Float64Array constructor copies the numbers
    // before that.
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
    // TCounts is read from 1 to N while the array of the page starts at 0, so counts[1] is its
    // element 0.
    val list = val::array();
    for (std::size_t i = 1; i <= N; ++i)
        list.call<void>("push", counts[i]);
    return list;
}

// Reads the amino-acid table from the text of "aa.txt" built in; the failure's message, or "".
std::string LoadTable()
{
    const std::string_view text = OrmidexAaText;
    // Filled aside and copied over at the end, so that a failed load leaves the shared table and
    // TableLoaded as they were.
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
// set, and the Properties' pK set, pH, GRAVY scale, scale and window, read as the command line
// reads them: an unknown name or a number out of range is the Problem, with the command line's
// message.
struct TWebOptions {
    TWalkOptions Walk;
    TPropertyOptions Properties;
    double PH = 7.0;
    const TResidueScale* Scale = &KyteDoolittleScale;
    // GRAVY's scale as chosen, and whether it is mapped onto 0 to 1 (Properties.GravyScale is the
    // scale used).
    const TResidueScale* GravyScale = &KyteDoolittleScale;
    bool GravyNormalise = false;
    int Window = 9;
    TProfileSettings Profile; // its scale and window those above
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
    if (const auto scale = text("gravyScale"))
        refuse(ParseScale(*scale, options.GravyScale, "gravyScale"));
    // A scale of one's own, {name, text}, as the page read the file: the core's reader and messages.
    const auto scaleFile = [&](const char* key, const TResidueScale*& scale) {
        const val file = from[key];
        if (file.isUndefined() || file.isNull())
            return;
        const val name = file["name"], content = file["text"];
        refuse(ParseScaleFileText(content.isString() ? content.as<std::string>() : std::string(),
                                  name.isString() ? name.as<std::string>() : std::string("scale"), scale, key));
    };
    scaleFile("scaleFile", options.Scale);
    scaleFile("gravyScaleFile", options.GravyScale);
    options.GravyNormalise = flag("gravyNormalise", false);
    options.Properties.GravyScale = ChosenGravyScale(options.GravyScale, options.GravyNormalise);
    if (const val pK = from["secPka"]; !pK.isUndefined() && !pK.isNull()) {
        const double x = pK.isNumber() ? pK.as<double>() : std::nan("");
        refuse(CheckPH(x, "secPka"));
        if (options.Walk.Residues != TResidueSet::Extended)
            refuse(TOptionError{"secPka", {}, "needs residues extended (U is no residue otherwise)"});
        if (!CheckPH(x))
            options.Properties.SecPK = x + 0.0;
    }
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
    // The profile's kind and its own settings, as ormidex-stats profile takes them.
    TProfileSettings& profile = options.Profile;
    if (const auto kind = text("profileKind"))
        refuse(ParseProfileKind(*kind, profile.Kind, "profileKind"));
    if (from["window"].isUndefined() || from["window"].isNull())
        options.Window = DefaultProfileWindow(profile.Kind);
    const auto number = [&](const char* name, double& value, auto check) {
        if (const val v = from[name]; !v.isUndefined() && !v.isNull()) {
            const double x = v.isNumber() ? v.as<double>() : std::nan("");
            refuse(check(x, name));
            if (!check(x, name))
                value = x + 0.0;
        }
    };
    number("edge", profile.Edge, [](double x, const char* name) { return CheckEdge(x, name); });
    number("angle", profile.Angle, [](double x, const char* name) { return CheckAngle(x, name); });
    number("profilePH", profile.PH, [](double x, const char* name) { return CheckPH(x, name); });
    if (const auto model = text("edgeModel"))
        refuse(ParseEdgeModel(*model, profile.Model, "edgeModel"));
    profile.Normalise = flag("normalise", false);
    profile.Scale = options.Scale;
    profile.Window = options.Window;
    profile.PKSet = options.Properties.PKSet;
    refuse(CheckProfileSettings(profile, "window"));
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
    // The classes' counts by statistic, as the page shows them.
    val byStatistic = val::array();
    for (const val& counts :
         {val::null(), Counts(counters.ClassCounts), Counts(counters.VolumeCounts), Counts(counters.PolarityCounts),
          Counts(counters.ChargeCounts), Counts(counters.HydropathyCounts), Counts(counters.DietCounts),
          Counts(counters.MetabolismCounts), val::null()})
        byStatistic.call<void>("push", counts);
    result.set("classCounts", byStatistic);
    result.set("residues", std::string(options.Walk.Residues == TResidueSet::Extended ? "extended" : "standard"));
    result.set("pkSet", std::string(options.Properties.PKSet->Name));
    TPeptideOptions peptideOptions;
    peptideOptions.Extended = options.Walk.Residues == TResidueSet::Extended;
    const TPeptideProperties peptide = ComputePeptideProperties(residues, properties.MolWeight, peptideOptions);
    result.set("values", RowValues(counters, properties, peptide, prepared.ProteinName, stop, options));
    result.set("chargeKey", ChargeColumnName(options.PH));
    result.set("ph", options.PH);
    result.set("chargeAtPH", properties.Empty() ? 0.0 : NetCharge(properties.Ionizable, options.PH));
    result.set("titration", Doubles(TitrationCurve(properties.Ionizable)));
    result.set("profile", Doubles(ResidueProfile(residues, options.Profile, ProfileMaxPoints)));
    result.set("profileKind", std::string(ProfileKindNames[static_cast<std::size_t>(options.Profile.Kind)]));
    result.set("profileTitle", ProfileValueTitle(options.Profile));
    result.set("scale", std::string(options.Scale->Name));
    result.set("window", options.Window);
    result.set("gravyName", statistic_texts::GravyRowName(options.GravyScale));
    result.set("gravyUnit", std::string(options.GravyNormalise ? statistic_texts::NormalisedUnit : ""));
    return result;
}

// With `auto` as its parameter this is a template, so the pK sets and the residue scales share it.
// The order of the list is kept.
val Names(auto list)
{
    val names = val::array();
    for (const auto& item : list)
        names.call<void>("push", std::string(item.Name));
    return names;
}

val Texts(auto list)
{
    val texts = val::array();
    for (const auto& text : list)
        texts.call<void>("push", std::string(text));
    return texts;
}

val Colors(std::span<const uint32_t> colors)
{
    val list = val::array();
    for (const uint32_t color : colors)
        list.call<void>("push", color);
    return list;
}

// The ormidex-stats columns of one classification's classes, in class order: the block of
// columns that begins with the prefix, as the row writer names them.
val ClassKeys(std::string_view prefix, std::size_t count)
{
    TColumnChoice choice;
    ParseStatistics("all", choice);
    const std::vector<std::string> names = TTableWriter(TFormat::Tsv, choice).ColumnNames();
    val keys = val::array();
    const std::string lead = std::string(prefix) + "_";
    const auto first =
        std::find_if(names.begin(), names.end(), [&](const std::string& name) { return name.starts_with(lead); });
    for (auto at = first; at != names.end() && static_cast<std::size_t>(at - first) < count; ++at)
        keys.call<void>("push", *at);
    return keys;
}

std::string_view ColumnPrefix(TStatistic statistic)
{
    switch (statistic) {
    case TStatistic::Structure:
        return "structure";
    case TStatistic::Volume:
        return "volume";
    case TStatistic::Polarity:
        return "polarity";
    case TStatistic::Charge:
        return "charge";
    case TStatistic::Hydropathy:
        return "hydropathy";
    case TStatistic::Diet:
        return "diet";
    case TStatistic::Metabolism:
        return "metabolism";
    default:
        return "";
    }
}

// What the windows show for each statistic, from the core's one home of these texts, so that
// the page never types them a second time.
val StatisticTexts()
{
    namespace st = statistic_texts;
    val all = val::object();
    all.set("statistics", Texts(StatisticNames));
    all.set("count", std::string(st::CountTitle));
    all.set("percent", std::string(st::PercentTitle));

    val number = val::object();
    number.set("heading", std::string(st::NumberHeading));
    number.set("titles", Texts(st::NumberTitles));
    number.set("code3", Texts(st::Code3s));
    number.set("names", Texts(st::AminoAcidNames));
    number.set("color", st::NumberBarColor);
    val extended = val::array();
    for (const TExtendedResidue& r : ExtendedResidues) {
        val residue = val::array();
        residue.call<void>("push", std::string(1, r.Code));
        residue.call<void>("push", std::string(r.ThreeLetter));
        residue.call<void>("push", std::string(r.Name));
        extended.call<void>("push", residue);
    }
    number.set("extended", extended);
    all.set("number", number);

    val classes = val::object();
    for (const st::TClassTexts& t : st::ClassStatistics) {
        val view = val::object();
        view.set("heading", std::string(t.Heading));
        view.set("titles", Texts(t.Titles));
        view.set("rowTitles", Texts(t.RowTitles));
        view.set("words", Texts(t.Words));
        view.set("labels", Texts(t.Labels));
        view.set("colors", Colors(t.Colors));
        view.set("keys", ClassKeys(ColumnPrefix(t.Statistic), t.Vocabulary->Count()));
        classes.set(static_cast<int>(t.Statistic), view);
    }
    all.set("classes", classes);

    val twoGrids = val::object();
    for (const st::TTwoGridTexts& t : st::TwoGridStatistics) {
        val view = val::object();
        view.set("heading", std::string(t.Heading));
        view.set("title", std::string(t.Title));
        view.set("words", Texts(t.Words));
        view.set("colors", Colors(t.Colors));
        view.set("keys", ClassKeys(ColumnPrefix(t.Statistic), t.Vocabulary->Count()));
        view.set("titles2", Texts(t.Titles2));
        val rows2 = val::array();
        for (const auto& row : t.Rows2)
            rows2.call<void>("push", Texts(row));
        view.set("rows2", rows2);
        view.set("labels2", Texts(t.Labels2));
        view.set("colors2", Colors(t.Colors2));
        view.set("keys2", ClassKeys("charge_polarity", ChargePolarityClassNames.Count()));
        view.set("heading2", std::string(st::ChargePolarityHeading));
        twoGrids.set(static_cast<int>(t.Statistic), view);
    }
    all.set("twoGrids", twoGrids);

    val properties = val::object();
    val rows = val::array();
    std::vector<st::TPropertyRow> shown(st::PropertyRows.begin(), st::PropertyRows.end());
    shown.insert(shown.end(), st::PeptideRows.begin(), st::PeptideRows.end());
    for (const st::TPropertyRow& r : shown) {
        val row = val::object();
        row.set("name", std::string(r.Name));
        row.set("unit", std::string(r.Unit));
        row.set("key", std::string(r.Column));
        row.set("decimals", r.Decimals);
        rows.call<void>("push", row);
    }
    properties.set("rows", rows);
    properties.set("titles", Texts(st::PropertyTitles));
    properties.set("chargeName", std::string(st::ChargeRowName));
    properties.set("instabilityKey", std::string(st::InstabilityColumn));
    properties.set("stable", std::string(st::Stable));
    properties.set("unstable", std::string(st::Unstable));
    properties.set("undefined", std::string(st::Undefined));
    properties.set("scaleTitles", Texts(st::ScaleTitles));
    // The peer values below them: pepstats' classes, the DayhoffStat of the 20, the descriptors.
    val peptideClasses = val::array();
    for (std::size_t i = 0; i < st::PeptideClassTexts.size(); ++i) {
        val row = val::object();
        row.set("name", std::string(st::PeptideClassTexts[i].Name));
        row.set("residues", std::string(st::PeptideClassTexts[i].Residues));
        row.set("key", std::string(PeptideClassNames[i]));
        peptideClasses.call<void>("push", row);
    }
    properties.set("peerHeading", std::string(st::PeerValuesHeading));
    properties.set("classesHeading", std::string(st::PeptideClassesHeading));
    properties.set("classTitles", Texts(st::PeptideClassTitles));
    properties.set("classes", peptideClasses);
    properties.set("dayhoffHeading", std::string(st::DayhoffHeading));
    properties.set("dayhoffTitles", Texts(st::DayhoffTitles));
    val dayhoffKeys = val::array();
    for (const char letter : DayhoffLetters)
        dayhoffKeys.call<void>("push", std::string(st::DayhoffColumn) + letter);
    properties.set("dayhoffKeys", dayhoffKeys);
    properties.set("code3s", Texts(st::Code3s));
    properties.set("aminoAcidNames", Texts(st::AminoAcidNames));
    val families = val::array();
    for (const st::TDescriptorFamily& f : st::DescriptorFamilies) {
        val family = val::object();
        family.set("name", std::string(f.Name));
        family.set("prefix", std::string(f.Prefix));
        family.set("count", f.Count);
        families.call<void>("push", family);
    }
    properties.set("descriptorsHeading", std::string(st::DescriptorsHeading));
    properties.set("familyTitle", std::string(st::DescriptorFamilyTitle));
    properties.set("descriptorDecimals", st::DescriptorDecimals);
    properties.set("families", families);
    all.set("properties", properties);
    return all;
}

// The report of a summary as ormidex-stats report writes it: {html, json}.
val ReportOf(const TProteomeSummary& summary, const TSummaryOptions& options, const std::string& file,
             double inputBytes, const std::string& date, const std::string& commandLine)
{
    TReportInput input;
    TReportSeries series;
    series.Name = file;
    series.Summary = &summary;
    series.InputBytes = static_cast<uint64_t>(inputBytes);
    input.Series.push_back(series);
    input.All = &summary;
    input.Table = &Table();
    input.Options = options;
    input.Program = "Ormidex web page";
    input.Version = OrmidexWebVersion;
    input.CommandLine = commandLine;
    input.Date = date;
    val result = val::object();
    result.set("html", ReportHtml(input));
    result.set("json", ReportJson(input));
    return result;
}

// The summaries of a file's parts, read on several workers, merged in the file's order as
// ormidex-stats merges the summaries of its parts; then the report of the whole.
class TWebReport {
public:
    // choices: {file, and the options that ReadOptions reads}.
    explicit TWebReport(const val& choices) : m_file(choices["file"].as<std::string>())
    {
        m_options.Walk = ReadOptions(choices).Walk;
    }
    // A part's TWebRows.summaryBytes(); `lineShift`: the line ends of the parts before it. The
    // message of bytes that are no summary, or "".
    std::string Merge(const val& bytes, double lineShift)
    {
        const auto count = bytes["length"].as<std::size_t>();
        std::string copy(count, '\0');
        val(emscripten::typed_memory_view(count, reinterpret_cast<unsigned char*>(copy.data())))
            .call<void>("set", bytes);
        try {
            m_summary.Merge(TProteomeSummary::FromSerialized(copy), static_cast<int64_t>(lineShift));
        } catch (const std::exception& e) {
            return e.what();
        }
        return {};
    }
    val Report(double inputBytes, const std::string& date, const std::string& commandLine) const
    {
        return ReportOf(m_summary, m_options, m_file, inputBytes, date, commandLine);
    }

private:
    std::string m_file;
    TSummaryOptions m_options;
    TProteomeSummary m_summary;
};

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
        // A reader of the summary alone makes no rows.
        m_makeRows = !choices["rows"].isFalse();
        // A part after the first: the file's start was looked at for binary data already.
        if (choices["part"].isTrue())
            m_fed = m_decoded = BinaryProbe;
        // A part of a BGZF file, given from a block before its own: see Window.
        if (choices["begin"].isNumber()) {
            m_windowed = true;
            m_begin = static_cast<uint64_t>(choices["begin"].as<double>());
            m_end = choices["end"].isNumber() ? static_cast<int64_t>(choices["end"].as<double>()) : -1;
            m_inside = m_begin == 0; // the first part: from the file's first byte, headerless text too
        }
        if (choices["pick"].isNumber())
            m_pick = static_cast<int64_t>(choices["pick"].as<double>());
    }

    // The FASTA text of the record asked for by its row (from 0), once it was read; else null.
    val Picked() const { return m_pickDone ? val(m_picked) : val::null(); }

    std::string Problem() const { return m_problem; }

    // The Typed rows of the last feed or finish (read from the module's own copy: a view of it
    // in JavaScript would be detached if the memory grew meanwhile), read into columns by the one reader of the
    // format: {count, columns: {name: column}}, a number column a Float64Array (NaN where
    // empty), a text column {bytes: Uint8Array, ends: Uint32Array, ascii}, its values' UTF-8
    // one after another. Copies, which the page's worker hands on without copying again.
    val Batch()
    {
        if (!m_typed) {
            m_typed =
                std::make_unique<TTypedTable>(m_writer->ColumnNames(), ProbeColumnKinds(m_options, Table(), *m_writer));
        }
        m_typed->Clear();
        m_typed->Append(m_emitted.View());
        val columns = val::object();
        const val float64 = val::global("Float64Array"), uint8 = val::global("Uint8Array"),
                  uint32 = val::global("Uint32Array");
        for (TTypedColumn& c : m_typed->Columns()) {
            if (c.Kind == TColumnKind::Text) {
                static_assert(sizeof(std::size_t) == sizeof(uint32_t), "wasm32 offsets");
                val text = val::object();
                text.set("bytes",
                         uint8.new_(val(emscripten::typed_memory_view(
                             c.TextBytes.size(), reinterpret_cast<const unsigned char*>(c.TextBytes.data())))));
                text.set("ends", uint32.new_(val(emscripten::typed_memory_view(
                                     c.TextEnds.size(), reinterpret_cast<const uint32_t*>(c.TextEnds.data())))));
                text.set("ascii", std::none_of(c.TextBytes.begin(), c.TextBytes.end(),
                                               [](char b) { return static_cast<unsigned char>(b) >= 0x80; }));
                columns.set(c.Name, text);
                continue;
            }
            std::vector<double>& numbers = m_batchNumbers;
            numbers.resize(m_typed->Rows());
            for (std::size_t i = 0; i < numbers.size(); ++i) {
                const bool real = c.Kind == TColumnKind::Real || c.Kind == TColumnKind::Unknown;
                numbers[i] = c.IsMissing(i) ? std::nan("") : real ? c.Reals[i] : static_cast<double>(c.Integers[i]);
            }
            columns.set(c.Name, float64.new_(val(emscripten::typed_memory_view(numbers.size(), numbers.data()))));
        }
        val batch = val::object();
        batch.set("count", static_cast<double>(m_typed->Rows()));
        batch.set("columns", columns);
        return batch;
    }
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
            if (m_fed == 0 && count > 0) {
                std::string head(std::min<std::size_t>(count, 8), '\0');
                val(emscripten::typed_memory_view(head.size(), reinterpret_cast<unsigned char*>(head.data())))
                    .call<void>("set", bytes.call<val>("subarray", 0, static_cast<int>(head.size())));
                if (const std::string_view format = UnreadFormat(head); !format.empty())
                    m_problem = std::string(format) + "-compressed data is not read; decompress it first";
            }
            m_fed += count;
            if (!m_problem.empty())
                return View();
            if (m_gunzip) {
                m_compressed.resize(count);
                val(emscripten::typed_memory_view(count, m_compressed.data())).call<void>("set", bytes);
                if (!m_gunzip->Feed(m_compressed))
                    m_problem = m_gunzip->Error();
            } else if (count > 0) {
                const std::span<char> space = m_reader.Space(count);
                val(emscripten::typed_memory_view(count, reinterpret_cast<unsigned char*>(space.data())))
                    .call<void>("set", bytes);
                if (!Binary(std::string_view(space.data(), count))) {
                    m_reader.Commit(count);
                    Drain();
                }
            }
        } catch (const std::exception& e) {
            m_problem = e.what();
        }
        return View();
    }

    val Finish()
    {
        m_emitted.Clear();
        if (!m_problem.empty())
            return View();
        try {
            if (m_gunzip && !m_stopped && !m_gunzip->Finish())
                m_problem = m_gunzip->Error();
            m_reader.Finish();
            Drain();
        } catch (const std::exception& e) {
            m_problem = e.what();
        }
        return View();
    }

    // Passed as doubles, the number type of JavaScript, which are exact up to 2^53.
    double Records() const { return static_cast<double>(m_records); }
    double Invalid() const { return static_cast<double>(m_invalid); }
    bool HeaderlessRefused() const { return m_headerlessRefused; }

    // The proteome report of what was read, as ormidex-stats report writes it: {html, json}.
    val Report(double inputBytes, const std::string& date, const std::string& commandLine) const
    {
        if (!m_counter)
            return val::object();
        return ReportOf(m_summary, m_summaryOptions, m_file, inputBytes, date, commandLine);
    }

    // The summary of what was read, as bytes for merging elsewhere (TWebReport).
    val SummaryBytes() const
    {
        const std::string bytes = m_summary.Serialized();
        return val::global("Uint8Array")
            .new_(
                val(emscripten::typed_memory_view(bytes.size(), reinterpret_cast<const unsigned char*>(bytes.data()))));
    }
    double LineEnds() const { return static_cast<double>(m_out.LineEnds); }
    // The part's window ended: the worker reads no further.
    bool Stopped() const { return m_stopped; }

private:
    // Makes no copy: the page sees the bytes of m_emitted as a Uint8Array, which also becomes
    // invalid when the memory grows.
    val View() const
    {
        const std::string_view text = m_emitted.View();
        return val(emscripten::typed_memory_view(text.size(), reinterpret_cast<const unsigned char*>(text.data())));
    }

    // Compressed formats that ormidex-stats recognises and does not read.
    static std::string_view UnreadFormat(std::string_view head) noexcept
    {
        for (const auto& [magic, name] : {std::pair<std::string_view, std::string_view>{"BZh", "bzip2"},
                                          {"\xFD"
                                           "7zXZ",
                                           "xz"},
                                          {"\x28\xB5\x2F\xFD", "zstd"},
                                          {"PK\x03\x04", "zip"}})
            if (head.starts_with(magic))
                return name;
        return {};
    }

    // The decoded bytes of this part's records: from the first record start ('>' at a line's
    // start) at or after m_begin, up to the first one at or after m_end (if any), where reading
    // stops; what comes before is the previous part's, only looked at for its last byte. A part
    // so begins and ends where its neighbours end and begin, whatever blocks it was given.
    std::string_view Window(std::string_view bytes)
    {
        const uint64_t at = m_seen;
        m_seen += bytes.size();
        std::size_t from = 0, to = bytes.size();
        const auto recordStartFrom = [&](uint64_t least) -> std::size_t {
            for (std::size_t i = least > at ? static_cast<std::size_t>(least - at) : 0; i < bytes.size(); ++i) {
                const char before = i > 0 ? bytes[i - 1] : m_lastByte;
                if (bytes[i] == '>' && (at + i == 0 || before == '\n' || before == '\r'))
                    return i;
            }
            return bytes.size();
        };
        if (!m_inside) {
            from = recordStartFrom(m_begin);
            m_inside = from < bytes.size();
            // A record that covers the whole window is the next part's first: this part has none.
            if (m_inside && m_end >= 0 && at + from >= static_cast<uint64_t>(m_end)) {
                m_stopped = true;
                return {};
            }
        }
        if (m_inside && m_end >= 0) {
            to = recordStartFrom(static_cast<uint64_t>(m_end));
            m_stopped = to < bytes.size();
        }
        if (!bytes.empty())
            m_lastByte = bytes.back();
        return m_inside ? bytes.substr(from, to - from) : std::string_view();
    }

    // NUL bytes near the start: binary data, refused as ormidex-stats refuses it.
    bool Binary(std::string_view bytes)
    {
        if (m_decoded < BinaryProbe &&
            std::memchr(bytes.data(), '\0', std::min<uint64_t>(bytes.size(), BinaryProbe - m_decoded)) != nullptr) {
            m_problem = "binary data (NUL bytes), not a FASTA file";
            return true;
        }
        m_decoded += bytes.size();
        return false;
    }

    // Decoded bytes of a gzip file.
    void Take(std::string_view bytes)
    {
        if (!m_problem.empty() || m_stopped || Binary(bytes))
            return;
        if (m_windowed)
            bytes = Window(bytes);
        const std::span<char> space = m_reader.Space(bytes.size());
        std::copy(bytes.begin(), bytes.end(), space.begin());
        m_reader.Commit(bytes.size());
        Drain();
    }

    void Drain()
    {
        TFastaRecord record;
        while (m_reader.Next(record)) {
            if (m_pick >= 0 && !m_pickDone)
                Pick(record);
            if (m_makeRows)
                m_rows->Take(record, m_out);
            if (m_picking && m_records + m_out.Records > m_pick) {
                m_picking = false;
                m_pickDone = true;
            }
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

    // Keeps the text of the record whose row is the one asked for; rows are counted as the rows
    // are made, so blank lines before the first header make none.
    void Pick(const TFastaRecord& record)
    {
        if (!record.Continued) {
            m_picking = m_records + m_out.Records == m_pick;
            if (m_picking) {
                m_picked.clear();
                if (record.HasHeader)
                    m_picked.append(">").append(record.Header).append("\n");
            }
        }
        if (m_picking)
            m_picked.append(record.Body);
    }

    // The counted rows with the refused ones in their places; line numbers run over the whole input.
    void Emit()
    {
        const std::string_view text = m_out.Text.View();
        // `At` is the place in the text where a refused record's row belongs, and these places
        // must not fall. With 300 bytes and two records refused at 100, bytes 0 to 99 are copied,
        // then both rows, then the rest.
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
        // Once true it stays true, though m_out is cleared after each batch.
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
    uint64_t m_fed = 0;
    uint64_t m_decoded = 0;
    bool m_makeRows = true;
    bool m_windowed = false;
    bool m_inside = false;  // the window's first record started
    bool m_stopped = false; // the window's end was met: nothing more is read
    uint64_t m_begin = 0;
    int64_t m_end = -1;
    uint64_t m_seen = 0; // decoded bytes looked at by Window
    char m_lastByte = '\n';
    std::unique_ptr<TTypedTable> m_typed;
    std::vector<double> m_batchNumbers;
    int64_t m_pick = -1;
    bool m_picking = false;
    bool m_pickDone = false;
    std::string m_picked;
};

} // namespace

EMSCRIPTEN_BINDINGS(ormidex)
{
    emscripten::function("loadTable", &LoadTable);
    emscripten::function("countProtein", &CountProtein);
    emscripten::function("grouped", &Grouped);
    emscripten::function("texts", &StatisticTexts);
    emscripten::function(
        "pkSets", +[] { return Names(PKSets); });
    emscripten::function(
        "scales", +[] { return Names(ResidueScales); });
    // The AAindex indices after the named scales, [accession, "accession description"] each.
    emscripten::function(
        "aaindexScales", +[] {
            val list = val::array();
            for (const TAAindexEntry& entry : AAindexEntries()) {
                val pair = val::array();
                pair.call<void>("push", std::string(entry.Scale.Name));
                pair.call<void>("push", std::string(entry.Scale.Name) + " " + std::string(entry.Description));
                list.call<void>("push", pair);
            }
            return list;
        });
    // What is wrong with a scale file's text ("" when nothing), before the page offers its scale.
    emscripten::function(
        "scaleFileProblem",
        +[](const std::string& name, const std::string& text) { return ParseScaleText(text, name).Message; });
    emscripten::function(
        "profileKinds", +[] { return Texts(ProfileKindNames); });
    emscripten::function(
        "profileKindTitles", +[] { return Texts(ProfileKindTitles); });
    emscripten::function(
        "profileWindows", +[] {
            val windows = val::array();
            for (std::size_t k = 0; k < ProfileKindNames.size(); ++k)
                windows.call<void>("push", DefaultProfileWindow(static_cast<TProfileKind>(k)));
            return windows;
        });
    emscripten::class_<TWebReport>("Report")
        .constructor<val>()
        .function("merge", &TWebReport::Merge)
        .function("report", &TWebReport::Report);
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
        .function("report", &TWebRows::Report)
        .function("picked", &TWebRows::Picked)
        .function("summaryBytes", &TWebRows::SummaryBytes)
        .function("lineEnds", &TWebRows::LineEnds)
        .function("stopped", &TWebRows::Stopped)
        .function("batch", &TWebRows::Batch);
}
