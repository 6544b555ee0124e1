/*
 * Builds the content of three MultiQC files, a general statistics table and two line plots, and
 * returns them as pairs of file name and JSON text. MultiqcSampleNames turns the input paths into
 * distinct names, which serve as the data keys. The table and LineSeries call it separately with
 * the same arguments, so a sample has the same name in the three files.
 */
#include "report.h"
#include "report_parts.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using json = nlohmann::ordered_json;

namespace {

// MultiQC names samples after these; FASTA and compression suffixes say nothing.
std::string BaseSampleName(const std::string& path)
{
    // Without a slash find_last_of returns npos, and npos + 1 wraps to 0, so the whole path is
    // kept.
    std::string name = path.substr(path.find_last_of('/') + 1);
    // Suffixes come off one at a time until none fits: x.fasta.gz loses .gz, then .fasta, and
    // leaves x. A name that is nothing but a suffix, such as .fa, stays, since the size test is
    // strict.
    for (bool cut = true; cut;) {
        cut = false;
        for (const char* suffix : {".gz", ".bgz", ".xz", ".zst", ".bz2", ".fasta", ".fa", ".faa", ".fas", ".pep"})
            if (name.size() > std::string_view(suffix).size() && name.ends_with(suffix)) {
                name.resize(name.size() - std::string_view(suffix).size());
                cut = true;
                break;
            }
    }
    return name.empty() ? path : name;
}

// The last `depth` folders of `path` before its base name, as MultiQC's -d joins them.
std::string FolderSampleName(const std::string& path, std::size_t depth)
{
    std::vector<std::string> folders;
    std::size_t from = 0;
    for (std::size_t slash; (slash = path.find('/', from)) != std::string::npos; from = slash + 1) {
        const std::string folder = path.substr(from, slash - from);
        if (!folder.empty() && folder != "." && folder != "..")
            folders.push_back(folder);
    }
    std::string name;
    // The test before subtracting keeps the unsigned difference from wrapping. With depth 2,
    // runs/a/b/x.fa gives a | b | x. A depth beyond the first folder gives the same name again,
    // which is how MultiqcSampleNames sees that no folder is left.
    for (std::size_t k = folders.size() > depth ? folders.size() - depth : 0; k < folders.size(); ++k)
        name += folders[k] + " | ";
    return name + BaseSampleName(path);
}

// MultiQC writes names into HTML unescaped and keeps only a path's base name.
std::string CleanSampleName(std::string name)
{
    // Characters are replaced one for one. The cast matters for UTF-8: bytes from 0x80 up would be
    // negative in a signed char and count as control characters.
    for (char& c : name)
        if (c == '<' || c == '>' || c == '&' || c == '"' || c == '\'' || c == '`' || c == '/' || c == '\\' ||
            static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '_';
    return name.empty() ? "_" : name;
}

json LineSeries(const TReportInput& input, const THistogram& (*get)(const TProteomeSummary&))
{
    json data = json::object();
    const std::vector<std::string> names = MultiqcSampleNames(input.Series, input.Samples);
    for (std::size_t k = 0; k < input.Series.size(); ++k) {
        const TReportSeries& s = input.Series[k];
        const THistogram& h = get(*s.Summary);
        json points = json::object();
        for (std::size_t i = 0; i < h.Bins.size(); ++i) {
            // The key is the bin's centre as text, rounded to three decimals: with bins of 20 from
            // 0, the first is 10.0. Centres that round alike would overwrite each other, so bins
            // must be wider than 0.001.
            const double centre = h.Low + h.Width() * (static_cast<double>(i) + 0.5);
            points[nlohmann::json(std::round(centre * 1000.0) / 1000.0).dump()] = h.Bins[i];
        }
        data[names[k]] = points;
    }
    return data;
}

json Section(const TReportInput& input, std::string_view id, std::string_view name, std::string_view description)
{
    return {{"id", id},
            {"parent_id", "ormidex"},
            {"parent_name", "Ormidex"},
            {"parent_description", "Proteome summary by " + input.Program + " " + input.Version +
                                       " report: lengths, composition, pI and more. Please cite: " + ReportCitation +
                                       ", version " + input.Version + "."},
            {"section_name", name},
            {"description", description}};
}

} // namespace

// Returns one distinct name per series, in the order of the series. Given names win, others come
// from the path. Cleaning comes before numbering because it can make two names equal: a&b and a/b
// both turn into a_b.
std::vector<std::string> MultiqcSampleNames(const std::vector<TReportSeries>& series,
                                            const std::vector<std::string>& given)
{
    // given may be shorter than series or hold empty entries; both mean that the name is derived.
    const auto givenAt = [&given](std::size_t k) { return k < given.size() ? given[k] : std::string(); };
    std::vector<std::string> names;
    for (std::size_t k = 0; k < series.size(); ++k)
        names.push_back(!givenAt(k).empty() ? givenAt(k) : BaseSampleName(series[k].Name));
    const auto count = [&names](const std::string& name) { return std::count(names.begin(), names.end(), name); };
    // Derived names that meet another take as many of their last folders as tell them apart.
    std::vector<std::size_t> meeting;
    for (std::size_t k = 0; k < series.size(); ++k)
        if (givenAt(k).empty() && count(names[k]) > 1)
            meeting.push_back(k);
    // Starts as a copy of names, so that names outside meeting still take part in the test for
    // duplicates.
    std::vector<std::string> folders = names;
    // run1/a/x.fa and run2/a/x.fa are both a | x at depth 1 and part at depth 2 as run1 | a | x
    // and run2 | a | x. Two equal paths can't part; the loop then ends once no path has a further
    // folder.
    for (std::size_t depth = 1; !meeting.empty(); ++depth) {
        bool deeper = false; // some path still has a folder left
        for (const std::size_t k : meeting) {
            folders[k] = FolderSampleName(series[k].Name, depth);
            deeper = deeper || FolderSampleName(series[k].Name, depth + 1) != folders[k];
        }
        const bool apart = std::all_of(meeting.begin(), meeting.end(), [&](std::size_t k) {
            return std::count(folders.begin(), folders.end(), folders[k]) == 1;
        });
        if (apart || !deeper)
            break;
    }
    names = std::move(folders);
    for (std::string& name : names)
        name = CleanSampleName(name);
    // Whatever still meets an earlier name gets a number.
    for (std::size_t k = 0; k < names.size(); ++k)
        if (std::count(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(k), names[k]) > 0)
            for (int n = 2;; ++n)
                if (const std::string numbered = names[k] + " #" + std::to_string(n); count(numbered) == 0) {
                    // count looks at later names too: if a sample is already called x #2, the
                    // second x becomes x #3. The first x keeps its name.
                    names[k] = numbered;
                    break;
                }
    return names;
}

std::vector<std::pair<std::string, std::string>> ReportMultiqc(const TReportInput& input)
{
    std::vector<std::pair<std::string, std::string>> files;

    // General statistics: one row per input.
    json general = Section(input, "ormidex_general", "General statistics", "");
    // generalstats columns go into MultiQC's own table, so this one has no parent section.
    general.erase("parent_id");
    general.erase("parent_name");
    general.erase("parent_description");
    general["plot_type"] = "generalstats";
    json headers = json::object();
    // A key here must also be a key of the rows in data, since that ties the column to its values.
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
    const std::vector<std::string> names = MultiqcSampleNames(input.Series, input.Samples);
    for (std::size_t k = 0; k < input.Series.size(); ++k) {
        const TProteomeSummary& p = *input.Series[k].Summary;
        data[names[k]] = {{"ormidex_proteins", p.Counted()},
                          {"ormidex_refused", p.Refused()},
                          {"ormidex_mean_length", std::round(p.MeanLength() * 10.0) / 10.0},
                          {"ormidex_n50", p.N50()},
                          {"ormidex_median_pi", std::round(p.IsoelectricPoint().Quantile(0.5) * 100.0) / 100.0},
                          {"ormidex_identical", p.Identical().Records}};
    }
    general["pconfig"] = headers;
    general["data"] = data;
    files.emplace_back("ormidex_general_mqc.json", general.dump(1));

    // The bin widths in the two plot descriptions are fixed text. The 20 is LengthChartHigh /
    // LengthChartBins, 2000 / 100, and has to be changed with them.
    json length = Section(input, "ormidex_length", "Protein length", "Proteins by length (bins of 20 residues).");
    length["plot_type"] = "linegraph";
    length["pconfig"] = {{"id", "ormidex_length_plot"},
                         {"title", "Ormidex: protein length"},
                         {"xlab", "length (residues)"},
                         {"ylab", "proteins"}};
    // LineSeries wants a reference, so the histogram made here needs a place that outlives the
    // call. The next call overwrites it, which works because LineSeries finishes one input before
    // it asks for the next.
    length["data"] = LineSeries(input, [](const TProteomeSummary& s) -> const THistogram& {
        static thread_local THistogram h;
        h = s.LengthHistogram(LengthChartHigh, LengthChartBins);
        return h;
    });
    files.emplace_back("ormidex_length_mqc.json", length.dump(1));

    json pi = Section(input, "ormidex_pi", "Isoelectric point", "Proteins by isoelectric point (bins of 0.1 pH unit).");
    pi["plot_type"] = "linegraph";
    pi["pconfig"] = {{"id", "ormidex_pi_plot"},
                     {"title", "Ormidex: isoelectric point"},
                     {"xlab", "pI (pH units)"},
                     {"ylab", "proteins"}};
    pi["data"] = LineSeries(input, [](const TProteomeSummary& s) -> const THistogram& { return s.IsoelectricPoint(); });
    files.emplace_back("ormidex_pi_mqc.json", pi.dump(1));
    return files;
}
