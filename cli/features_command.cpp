// `ormidex-stats features`: its options, read into TFeatureRunOptions and run.

#include "commands.h"

#include "aaindex.h"
#include "feature_rows.h"
#include "pk_sets.h"
#include "stats_run.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>

#include <unistd.h>

int FeaturesMain(int argc, char** argv, const char* /*version*/)
{
    CLI::App app{
        "The sequence descriptors of protein machine learning, one row per protein and one column per "
        "descriptor: compositions, CTD, conjoint triads, autocorrelation, sequence order and pseudo amino "
        "acid composition (names and conventions of protr, Xiao et al. 2015).",
        "ormidex-stats features"};
    app.footer(R"(Sets (--set, comma-separated, columns in the order given):
  aac (20), dpc (400), cksaap (400 per gap 0..K), tpc (8000), ctd (147), ctriad (343),
  moreau_broto, moran, geary (properties x lags), socn (2 x lag), qso (2 x (20 + lag)),
  paac (20 + lambda), apaac (20 + 2 lambda), properties (the numeric columns of
  --statistics properties)

Extended codes (U O B Z J X, with --residues extended) keep their place but are left out:
compositions count the standard residues, pairs and lag terms only standard ones. Where a
protein is too short for a set, its values are empty and the warning column says why.

Examples:
  ormidex-stats features proteome.fa --set aac,dpc,ctd -o features.tsv
  ormidex-stats features proteome.fa.gz --set aac,ctd,ctriad,paac -o features.npy
      a float64 matrix, with features.columns.txt and features.ids.txt beside it
  ormidex-stats features proteome.fa --set tpc --sparse -o tpc.npz
      SciPy CSR: scipy.sparse.load_npz("tpc.npz")
  ormidex-stats features proteome.fa --set moran --properties KYTJ820101,HOPT810101 --lag 10

Exit status: 0 when every record was counted, 1 when a record had an invalid code,
2 on a usage error or an input or output that could not be read or written.)");
    TFeatureRunOptions options;
    TStatsOptions& stats = options.Stats;
    std::string sets;
    app.add_option("files", stats.Inputs, "FASTA files, plain, gzip or BGZF; - is standard input")->type_name("FILE");
    app.add_option("--set", sets, "The descriptor sets, e.g. aac,dpc,ctd")->type_name("LIST")->required();
    app.add_option("-o,--output", stats.Output,
                   "The output file (needed for npy); TSV and CSV by default on "
                   "standard output")
        ->type_name("FILE");
    std::string format;
    app.add_option("--format", format,
                   "tsv, csv or npy; by default from the output's extension (.csv, .npy, .npz), "
                   "else tsv")
        ->check(CLI::IsMember({"tsv", "csv", "npy"}))
        ->type_name("FORMAT");
    std::string dtype = "float64";
    app.add_option("--dtype", dtype, "The values of npy and npz: float32 or float64")
        ->check(CLI::IsMember({"float32", "float64"}))
        ->capture_default_str();
    bool sparse = false;
    app.add_flag("--sparse", sparse, "SciPy's CSR .npz instead of .npy (for tpc and cksaap, mostly zeros)");
    TFeatureOptions& f = options.Features;
    app.add_option("--lag", f.Lag, "Lags 1..N of moreau_broto, moran and geary; the maxlag of socn and qso")
        ->check(CLI::Range(1, MaxFeatureLag))
        ->capture_default_str();
    app.add_option("--lambda", f.Lambda, "The lambda of paac and apaac")
        ->check(CLI::Range(1, MaxFeatureLag))
        ->capture_default_str();
    double weight = 0.0;
    CLI::Option* weightOption = app.add_option("--weight", weight,
                                               "The weight of the sequence-order terms; by default 0.1 (qso), 0.05 "
                                               "(paac), 0.5 (apaac)")
                                    ->check(CLI::Range(0.0, 1.0))
                                    ->type_name("W");
    app.add_option("--gap", f.Gap, "cksaap: the gaps 0..K")->check(CLI::Range(0, MaxFeatureGap))->capture_default_str();
    std::vector<std::string> properties;
    app.add_option("--properties", properties,
                   "AAindex accessions of moreau_broto, moran and geary; by default CIDH920105, BHAR880101, "
                   "CHAM820101, CHAM820102, CHOC760101, BIGC670101, CHAM810101, DAYM780201")
        ->delimiter(',')
        ->type_name("ACC,...");
    std::vector<std::string> distances;
    app.add_option("--distance", distances,
                   "The distances of socn and qso: sw (Schneider-Wrede), grantham; both "
                   "by default")
        ->delimiter(',')
        ->check(CLI::IsMember({"sw", "grantham"}))
        ->type_name("NAME,...");
    std::string residues = "standard";
    app.add_option("--residues", residues,
                   "standard (the 20 amino acids) or extended (also U, O, B, Z, J, X, left out of the sets; a "
                   "trailing * is a stop)")
        ->check(CLI::IsMember({"standard", "extended"}))
        ->capture_default_str();
    app.add_flag("--three-letter", stats.Walk.Code3, "Residues in 3-letter codes (AlaGlyTyr)");
    app.add_flag("--lowercase", stats.Walk.LowercaseCode1, "Allow lowercase 1-letter codes");
    std::string onInvalid = "report";
    app.add_option("--on-invalid", onInvalid,
                   "A record with an invalid code: report (a row of empty values, the message as its warning), "
                   "skip, or fail (stop)")
        ->check(CLI::IsMember({"report", "skip", "fail"}))
        ->capture_default_str();
    app.add_flag(
        "--no-header", [&](std::int64_t) { stats.Header = false; }, "No header row in TSV and CSV");
    app.add_flag("-q,--quiet", stats.Quiet, "No summary line on standard error; errors still show");
    app.add_option("-j,--threads", stats.Threads,
                   "Threads that count a large plain or BGZF file in parts; by default one per core, at most 8")
        ->check(CLI::Range(1u, 64u));
    std::string pkSet(BjellqvistPKSet.Name);
    app.add_option("--pk-set", pkSet, "pK set of the pI and the net charge (properties): " + PKSetNames())
        ->capture_default_str();
    app.add_option("--data", stats.DataFile,
                   "The amino-acid table; by default aa.txt in the working directory, then the installed one")
        ->type_name("FILE");
    try {
        app.parse(argc, argv);
        if (const auto error = ParseFeatureSets(sets, f, options.PropertiesSet))
            throw CLI::ValidationError("--set", *error);
        if (!FindPKSet(pkSet))
            throw CLI::ValidationError("--pk-set",
                                       "unknown pK set \"" + pkSet + "\" (choose from " + PKSetNames() + ")");
        for (const std::string& accession : properties)
            if (!FindAaindex(accession))
                throw CLI::ValidationError("--properties", "unknown AAindex accession \"" + accession + "\"");
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "ormidex-stats features: %s\nTry 'ormidex-stats features --help'.\n", e.what());
        return ExitUsageOrFile;
    }
    if (weightOption->count() > 0)
        f.Weight = weight;
    f.Properties = properties;
    if (!distances.empty()) {
        f.SchneiderWrede = std::find(distances.begin(), distances.end(), "sw") != distances.end();
        f.Grantham = std::find(distances.begin(), distances.end(), "grantham") != distances.end();
    }
    stats.Walk.Residues = residues == "extended" ? TResidueSet::Extended : TResidueSet::Standard;
    stats.Properties.Residues = stats.Walk.Residues;
    stats.Properties.PKSet = FindPKSet(pkSet);
    stats.OnInvalid = onInvalid == "skip"   ? TOnInvalid::Skip
                      : onInvalid == "fail" ? TOnInvalid::Fail
                                            : TOnInvalid::Report;
    const auto endsWith = [&](std::string_view end) {
        return stats.Output.size() >= end.size() &&
               stats.Output.compare(stats.Output.size() - end.size(), end.size(), end) == 0;
    };
    if (format.empty())
        format = endsWith(".csv") ? "csv" : endsWith(".npy") || endsWith(".npz") ? "npy" : "tsv";
    if (sparse && !endsWith(".npz")) {
        std::fprintf(stderr, "ormidex-stats features: --sparse writes a SciPy .npz: give -o FILE.npz\n");
        return ExitUsageOrFile;
    }
    if (sparse)
        format = "npy";
    options.Format = format == "csv"   ? TFeatureFormat::Csv
                     : format == "npy" ? (sparse || endsWith(".npz") ? TFeatureFormat::Npz : TFeatureFormat::Npy)
                                       : TFeatureFormat::Tsv;
    options.Float32 = dtype == "float32";
    if (stats.Inputs.empty()) {
        if (::isatty(STDIN_FILENO)) {
            std::fprintf(stderr, "ormidex-stats features: no input: give FASTA files, or - for standard input\n");
            return ExitUsageOrFile;
        }
        stats.Inputs.push_back("-");
    }
    stats.Progress = ::isatty(STDERR_FILENO) != 0;
    return RunFeatures(options, stderr);
}
