/*
 * Turns finished summaries into one JSON text that ends in a newline. ReportJson writes the run's
 * settings, calls Summary for the inputs one by one and again for input.All, and adds the
 * background comparison when there is one. Summary leaves the repeated shapes to Histogram and
 * Named and takes its distributions and classes from the shared report tables. The json type is
 * ordered_json, which keeps insertion order, so the order of the assignments is the order of the
 * keys.
 */
#include "report.h"
#include "report_parts.h"

#include <nlohmann/json.hpp>

using json = nlohmann::ordered_json;

namespace {

// The bin edges are not written out: bin i starts at low + i * bin_width, so a reader needs both
// to place the entries of counts.
json Histogram(const THistogram& h)
{
    json j;
    j["count"] = h.Count;
    j["mean"] = h.Mean();
    j["min"] = h.Min;
    j["max"] = h.Max;
    j["median"] = h.Quantile(0.5);
    j["low"] = h.Low;
    j["high"] = h.High;
    j["bin_width"] = h.Width();
    j["below"] = h.Below;
    j["above"] = h.Above;
    j["counts"] = h.Bins;
    return j;
}

json Named(const TTopRecords& top)
{
    // Starting from json::array() makes an empty list come out as [] and not as null.
    json list = json::array();
    for (const TNamedRecord& r : top.Records())
        list.push_back({{"file", r.File}, {"id", r.Id}, {"value", r.Value}});
    return list;
}

json Summary(const TProteomeSummary& s, const TAminoAcids& table)
{
    json j;
    json refusedKinds = json::object();
    for (const auto& [kind, n] : s.RefusedByKind())
        refusedKinds[kind] = n;
    j["records"] = {{"read", s.Records()},
                    {"counted", s.Counted()},
                    {"refused", s.Refused()},
                    {"refused_by_message", refusedKinds}};
    j["residues"] = s.Residues();
    json composition = json::object();
    // Index i has to mean the same residue in SummaryResidueLetters and in Composition().
    // std::string(1, c) makes the letter a one-character key.
    for (std::size_t i = 0; i < SummaryResidueCount; ++i)
        composition[std::string(1, SummaryResidueLetters[i])] = s.Composition()[i];
    j["composition"] = composition;

    json quantiles = json::object();
    for (const double q : LengthQuantiles)
        quantiles[QuantileName(q)] = s.LengthQuantile(q);
    // quantiles_exact turns false as soon as the longest protein reaches LengthExact. The
    // histogram uses the same range and bins as the MultiQC length plot.
    j["length"] = {{"min", s.MinLength()},
                   {"max", s.MaxLength()},
                   {"mean", s.MeanLength()},
                   {"n50", s.N50()},
                   {"quantiles", quantiles},
                   {"quantiles_exact", s.MaxLength() < static_cast<int32_t>(TProteomeSummary::LengthExact)},
                   {"histogram", Histogram(s.LengthHistogram(LengthChartHigh, LengthChartBins))}};

    json distributions;
    // Get is a pointer to a member function, so (s.*d.Get)() fetches this entry's histogram; a new
    // entry in Distributions() shows up here without a change.
    for (const TDistribution& d : Distributions())
        distributions[d.Key] = Histogram((s.*d.Get)());
    j["distributions"] = distributions;

    const THistogram2D& gel = s.VirtualGel();
    // The outer index is y and the inner one x: cells[y][x] is gel.At(x, y).
    json rows = json::array();
    for (std::size_t y = 0; y < gel.YBins; ++y) {
        json row = json::array();
        for (std::size_t x = 0; x < gel.XBins; ++x)
            row.push_back(gel.At(x, y));
        rows.push_back(row);
    }
    j["virtual_2d_gel"] = {{"x", "isoelectric point"},
                           {"x_low", gel.XLow},
                           {"x_high", gel.XHigh},
                           {"x_bins", gel.XBins},
                           {"y", "log10 molecular weight (Da)"},
                           {"y_low", gel.YLow},
                           {"y_high", gel.YHigh},
                           {"y_bins", gel.YBins},
                           {"cells", rows}};

    json classes;
    for (const TClassRow& row : ClassRows(s, table)) {
        json counts = json::object();
        for (const auto& [name, n] : row.Counts)
            counts[name] = n;
        classes[row.Key] = counts;
    }
    j["classes"] = classes;

    const TIdenticalSequences identical = s.Identical();
    json groups = json::array();
    for (const TIdenticalGroup& g : identical.Largest)
        groups.push_back({{"records", g.Records}, {"length", g.Length}, {"ids", g.Ids}});
    j["identical_sequences"] = {{"groups", identical.Groups}, {"records", identical.Records}, {"largest", groups}};
    if (identical.Stopped) // only then, so that a complete search writes what it always wrote
        j["identical_sequences"]["records_compared"] = identical.Compared;
    j["flags"] = {
        {"not_starting_with_m", s.NotStartingWithM()}, {"with_stop", s.WithStop()}, {"lowercase", s.Lowercase()}};
    j["outliers"] = {{"longest", Named(s.Longest())},
                     {"shortest", Named(s.Shortest())},
                     {"lowest_pi", Named(s.LowestPI())},
                     {"highest_pi", Named(s.HighestPI())},
                     {"highest_gravy", Named(s.HighestGravy())},
                     {"highest_instability", Named(s.HighestInstability())}};
    json refused = json::array();
    for (const TRefusal& r : s.FirstRefused())
        refused.push_back(
            {{"file", r.File}, {"line", r.Line}, {"column", r.Column}, {"id", r.Id}, {"message", r.Message}});
    j["refused_records"] = refused;
    return j;
}

} // namespace

std::string ReportJson(const TReportInput& input)
{
    json j;
    j["format_version"] = ReportFormatVersion;
    j["program"] = {{"name", input.Program}, {"version", input.Version}};
    j["command_line"] = input.CommandLine;
    j["date"] = input.Date;
    // What the masses and classes were read from: the same table gives the same numbers.
    json table = {{"source", input.TableFile.empty() ? "built in" : "file"}};
    // An unset file or hash leaves its key out instead of writing an empty string, so readers have
    // to test for the key.
    if (!input.TableFile.empty())
        table["file"] = input.TableFile;
    if (!input.TableSha256.empty())
        table["sha256"] = input.TableSha256;
    j["amino_acid_table"] = table;
    // Without a chosen PKSet the name of the Bjellqvist set is written, so pk_set holds a name
    // either way.
    j["options"] = {{"three_letter", input.Options.Walk.Code3},
                    {"lowercase", input.Options.Walk.LowercaseCode1},
                    {"uppercase_three_letter", input.Options.Walk.UppercaseCode3},
                    {"residues", input.Options.Walk.Residues == TResidueSet::Extended ? "extended" : "standard"},
                    {"pk_set", input.Options.PKSet ? input.Options.PKSet->Name : BjellqvistPKSet.Name}};
    json series = json::array();
    // The caller must set Summary, Table and All, which are dereferenced from here on; Background
    // may be absent.
    for (const TReportSeries& s : input.Series) {
        json one = {{"name", s.Name}, {"bytes", s.InputBytes}};
        one["summary"] = Summary(*s.Summary, *input.Table);
        series.push_back(one);
    }
    j["inputs"] = series;
    j["all"] = Summary(*input.All, *input.Table);
    if (input.Background) {
        json background = {{"name", input.BackgroundName}};
        json composition = json::object();
        json ratios = json::object();
        // Log2Ratio gives nothing when a residue is missing on either side. That is written as
        // null, which keeps the letter in the object and stays apart from a ratio of 0, meaning
        // equal shares.
        for (std::size_t i = 0; i < SummaryResidueCount; ++i) {
            const std::string letter(1, SummaryResidueLetters[i]);
            composition[letter] = input.Background->Composition()[i];
            const auto ratio = Log2Ratio(*input.All, *input.Background, i);
            ratios[letter] = ratio ? json(*ratio) : json(nullptr);
        }
        background["composition"] = composition;
        background["log2_ratio"] = ratios;
        j["background"] = background;
    }
    // One space of indent, and non-ASCII text stays as UTF-8. With the replace handler, bytes that
    // are not valid UTF-8, say in a file name or record id, become U+FFFD; the default handler
    // would throw and no report would be returned.
    return j.dump(1, ' ', false, json::error_handler_t::replace) + "\n";
}
