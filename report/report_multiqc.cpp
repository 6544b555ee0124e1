/*
 * Turns the summaries of the report's inputs into three JSON documents for MultiQC and returns
 * them as pairs of file name and text, writing nothing to disk itself. Each document starts from a
 * common section header, gains its plot settings and data, and is then serialised. The two line
 * graphs share one helper, which is handed a getter for the histogram to plot. Sample names are
 * derived in one place, so an input has the same key in all three documents.
 */
#include "report.h"
#include "report_parts.h"

#include <nlohmann/json.hpp>

#include <cmath>

using json = nlohmann::ordered_json;

namespace {

// MultiQC names samples after these; a path's folders and FASTA suffixes say nothing.
std::string SampleName(const std::string& path)
{
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so a bare file name is
    // kept whole.
    std::string name = path == "-" ? "stdin" : path.substr(path.find_last_of('/') + 1);
    // The order matters: .gz comes off first so that the suffix under it can match.
    // "runs/x.faa.gz" becomes "x.faa" and then "x". A name that is nothing but a suffix stays as
    // it is.
    for (const char* suffix : {".gz", ".fasta", ".fa", ".faa", ".fas", ".pep"})
        if (name.size() > std::string_view(suffix).size() && name.ends_with(suffix))
            name.resize(name.size() - std::string_view(suffix).size());
    // A path that ends in a slash leaves no name, so the whole path stands in for it.
    return name.empty() ? path : name;
}

json LineSeries(const TReportInput& input, const THistogram& (*get)(const TProteomeSummary&))
{
    json data = json::object();
    for (const TReportSeries& s : input.Series) {
        // The getter may hand back storage that it reuses, so h has to be read out before the next
        // call.
        const THistogram& h = get(*s.Summary);
        json points = json::object();
        for (std::size_t i = 0; i < h.Bins.size(); ++i) {
            const double centre = h.Low + h.Width() * (static_cast<double>(i) + 0.5);
            // Rounding to three decimals keeps binary noise out of the key: the bin from 3.0 to
            // 3.1 is stored under "3.05". The ordered JSON type keeps the bins in ascending order.
            points[nlohmann::json(std::round(centre * 1000.0) / 1000.0).dump()] = h.Bins[i];
        }
        data[SampleName(s.Name)] = points;
    }
    return data;
}

json Section(std::string_view id, std::string_view name, std::string_view description)
{
    return {{"id", id},
            {"parent_id", "ormidex"},
            {"parent_name", "Ormidex"},
            {"parent_description", "Proteome summary by ormidex-stats report: lengths, composition, pI and more."},
            {"section_name", name},
            {"description", description}};
}

} // namespace

std::vector<std::pair<std::string, std::string>> ReportMultiqc(const TReportInput& input)
{
    std::vector<std::pair<std::string, std::string>> files;

    // General statistics: one row per input.
    json general = Section("ormidex_general", "General statistics", "");
    // General statistics join MultiQC's own table at the top of its page, so the grouping under a
    // parent section is dropped.
    general.erase("parent_id");
    general.erase("parent_name");
    general.erase("parent_description");
    general["plot_type"] = "generalstats";
    json headers = json::object();
    const auto header = [&headers](const char* key, const char* title, const char* description, const char* format,
                                   const char* scale) {
        headers[key] = {{"title", title}, {"description", description}, {"format", format}, {"scale", scale}};
    };
    header("ormidex_proteins", "Proteins", "Ormidex: proteins counted", "{:,.0f}", "Blues");
    header("ormidex_refused", "Refused", "Ormidex: records refused (invalid codes)", "{:,.0f}", "Reds");
    header("ormidex_mean_length", "Mean length", "Ormidex: mean protein length (residues)", "{:,.1f}", "Greens");
    header("ormidex_n50", "Length N50", "Ormidex: N50 of protein length (residues)", "{:,.0f}", "Greens");
    header("ormidex_median_pi", "Median pI", "Ormidex: median isoelectric point", "{:,.2f}", "PuOr");
    header("ormidex_identical", "Identical", "Ormidex: records whose sequence occurs more than once", "{:,.0f}",
           "Oranges");
    json data = json::object();
    for (const TReportSeries& s : input.Series) {
        const TProteomeSummary& p = *s.Summary;
        data[SampleName(s.Name)] = {
            {"ormidex_proteins", p.Counted()},
            {"ormidex_refused", p.Refused()},
            {"ormidex_mean_length", std::round(p.MeanLength() * 10.0) / 10.0},
            {"ormidex_n50", p.N50()},
            {"ormidex_median_pi", std::round(p.IsoelectricPoint().Quantile(0.5) * 100.0) / 100.0},
            {"ormidex_identical", p.Identical().Records}};
    }
    // This copies the headers, so each column must be declared before this point, under the same
    // key as in the data rows.
    general["pconfig"] = headers;
    general["data"] = data;
    files.emplace_back("ormidex_general_mqc.json", general.dump(1));

    json length = Section("ormidex_length", "Protein length", "Proteins by length (bins of 20 residues).");
    length["plot_type"] = "linegraph";
    length["pconfig"] = {{"id", "ormidex_length_plot"},
                         {"title", "Ormidex: protein length"},
                         {"xlab", "length (residues)"},
                         {"ylab", "proteins"}};
    length["data"] = LineSeries(input, [](const TProteomeSummary& s) -> const THistogram& {
        // The getter must return a reference, so the computed histogram needs storage that
        // outlives the call. The next call on the same thread overwrites it.
        static thread_local THistogram h;
        h = s.LengthHistogram(LengthChartHigh, LengthChartBins);
        return h;
    });
    files.emplace_back("ormidex_length_mqc.json", length.dump(1));

    json pi = Section("ormidex_pi", "Isoelectric point", "Proteins by isoelectric point (bins of 0.1 pH unit).");
    pi["plot_type"] = "linegraph";
    pi["pconfig"] = {{"id", "ormidex_pi_plot"},
                     {"title", "Ormidex: isoelectric point"},
                     {"xlab", "pI (pH units)"},
                     {"ylab", "proteins"}};
    pi["data"] = LineSeries(input, [](const TProteomeSummary& s) -> const THistogram& { return s.IsoelectricPoint(); });
    files.emplace_back("ormidex_pi_mqc.json", pi.dump(1));
    return files;
}
