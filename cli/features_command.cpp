// `ormidex-stats features`: its options, read into TFeatureRunOptions and run.

#include "commands.h"

#include "aaindex.h"
#include "feature_rows.h"
#include "pk_sets.h"
#include "stats_run.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace {

// "a,b,c" into its names; an empty name is kept, so that it is refused by name.
std::vector<std::string> Names(std::string_view list)
{
    std::vector<std::string> names;
    // "a,,b" gives "a", "" and "b", and an empty list gives one empty name: the part after the
    // last comma is always added.
    for (std::size_t from = 0;;) {
        const std::size_t comma = list.find(',', from);
        names.emplace_back(list.substr(from, comma == std::string_view::npos ? list.npos : comma - from));
        if (comma == std::string_view::npos)
            return names;
        from = comma + 1;
    }
}

// The size is compared first, since the subtraction would wrap around for a text shorter than the
// ending. Case counts: ".CSV" does not match ".csv".
bool EndsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Returns the first refused option, or nullopt when all are accepted. It reads `stats.Output` to
// settle the format but does not set it, so the common options must have been read before.
TOptionResult ReadFeatureOptions(const TGiven& given, TFeatureRunOptions& options, std::string& format)
{
    TStatsOptions& stats = options.Stats;
    TFeatureOptions& f = options.Features;
    if (!given.Has("set"))
        return TOptionError{"--set", "", "is required: the descriptor sets, e.g. aac,dpc,ctd"};
    // The parser returns only the text of what is wrong, so the option's name and value are added
    // here.
    if (const auto error = ParseFeatureSets(given.Last("set"), f, options.PropertiesSet))
        return TOptionError{"--set", given.Last("set"), *error};
    if (given.Has("on-invalid"))
        if (auto error = ParseOnInvalid(given.Last("on-invalid"), stats.OnInvalid))
            return error;
    if (given.Has("pk-set"))
        if (auto error = ParsePKSet(given.Last("pk-set"), stats.Properties.PKSet))
            return error;
    // The three whole numbers share one check and differ in their limits: a gap may be 0, while
    // lag and lambda start at 1.
    for (const auto& [key, value, high] : {std::tuple{"lag", &f.Lag, MaxFeatureLag},
                                           {"lambda", &f.Lambda, MaxFeatureLag},
                                           {"gap", &f.Gap, MaxFeatureGap}})
        if (given.Has(key))
            if (auto error = ParseWholeNumber(given.Last(key), *value, key == std::string_view("gap") ? 0 : 1, high,
                                              "--" + std::string(key)))
                return error;
    if (given.Has("weight")) {
        double weight = 0.0;
        if (auto error = ParseNumber(given.Last("weight"), weight, 0.0, 1.0, "--weight"))
            return error;
        f.Weight = weight;
    }
    // Every --properties counts, not just the last, and the order given is kept: "A,B" followed by
    // "C" adds A, B and C. A repeated accession is added again.
    for (const std::string& list : given.All("properties"))
        for (const std::string& accession : Names(list)) {
            if (!FindAAindexEntry(accession))
                return TOptionError{"--properties", accession, "unknown AAindex accession \"" + accession + "\""};
            f.Properties.push_back(accession);
        }
    // Giving --distance replaces the preset choice, so both are switched off first: "grantham"
    // alone leaves `SchneiderWrede` false.
    if (given.Has("distance")) {
        f.SchneiderWrede = f.Grantham = false;
        for (const std::string& name : Names(given.Last("distance"))) {
            if (name == "sw")
                f.SchneiderWrede = true;
            else if (name == "grantham")
                f.Grantham = true;
            else
                return TOptionError{"--distance", name, "unknown distance \"" + name + "\" (choose from sw, grantham)"};
        }
    }
    const std::string dtype = given.Has("dtype") ? given.Last("dtype") : "float64";
    if (dtype != "float32" && dtype != "float64")
        return TOptionError{"--dtype", dtype, "unknown type \"" + dtype + "\" (choose from float32, float64)"};
    options.Float32 = dtype == "float32";
    // An empty text stands for "not given" and is settled from the output's name further down.
    format = given.Last("format");
    if (!format.empty() && format != "tsv" && format != "csv" && format != "npy")
        return TOptionError{"--format", format, "unknown format \"" + format + "\" (choose from tsv, csv, npy)"};
    const bool sparse = given.Has("sparse");
    if (sparse && !EndsWith(stats.Output, ".npz"))
        return TOptionError{"--sparse", "", "writes a SciPy .npz: give -o FILE.npz"};
    // Without --format the output's ending decides: "out.csv" gives csv, "out.npy" and "out.npz"
    // give npy, and anything else, including no output name, gives tsv.
    if (format.empty())
        format = EndsWith(stats.Output, ".csv")                                     ? "csv"
                 : EndsWith(stats.Output, ".npy") || EndsWith(stats.Output, ".npz") ? "npy"
                                                                                    : "tsv";
    // Npz is not a name the user can give to --format: it is npy with --sparse or an output ending
    // in ".npz". So "--format npy -o out.npz" writes Npz, while "--format csv" stays Csv whatever
    // the ending.
    options.Format = format == "csv" ? TFeatureFormat::Csv
                     : format == "npy"
                         ? (sparse || EndsWith(stats.Output, ".npz") ? TFeatureFormat::Npz : TFeatureFormat::Npy)
                         : TFeatureFormat::Tsv;
    stats.Header = !given.Has("no-header");
    return std::nullopt;
}

} // namespace

// The three readers run in a fixed order, each only if the one before refused nothing, so the
// first refusal is the one reported. The feature options come last because they depend on the
// output name in `stats`.
int FeaturesCommand(const TGiven& given, const char* /*version*/)
{
    TFeatureRunOptions options;
    TStatsOptions& stats = options.Stats;
    std::string format;
    TOptionResult error = ReadCommandOptions(given, stats);
    if (!error)
        error = ReadWalkOptions(given, stats);
    if (!error)
        error = ReadFeatureOptions(given, options, format);
    if (error) {
        std::fprintf(stderr, "ormidex-stats features: %s\nTry 'ormidex-stats features --help'.\n",
                     error->Message().c_str());
        return ExitUsageOrFile;
    }
    // Waiting on a terminal would look like a hang, so standard input is taken by default only
    // when it is redirected.
    if (stats.Inputs.empty()) {
        if (::isatty(STDIN_FILENO)) {
            std::fprintf(stderr,
                         "ormidex-stats features: no input: give FASTA files, or - for standard input\n"
                         "Try 'ormidex-stats features --help'.\n");
            return ExitUsageOrFile;
        }
        stats.Inputs.push_back("-");
    }
    // The file column is asked for only when there are several inputs to tell apart.
    options.FileColumn = stats.Inputs.size() > 1;
    stats.Progress = ::isatty(STDERR_FILENO) != 0;
    return RunFeatures(options, stderr);
}
