// ormidex-stats: the statistics of Ormidex for every protein of FASTA files, one row each.

#include "commands.h"
#include "pk_sets.h"
#include "residue_scales.h"
#include "safe_output.h"
#include "stats_run.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <limits>
#include <string_view>

#include <unistd.h>

namespace {

constexpr const char* Examples = R"(Examples:
  ormidex-stats proteome.fa.gz > counts.tsv
      the 20 residue counts and the molecular weight of every protein
  ormidex-stats --statistics all --percent --format csv -o stats.csv proteome.fa
      every statistic, classes as percentages of the residues, in a CSV file
  zcat part*.fa.gz | ormidex-stats --statistics structure,charge -
      two statistics of standard input
  ormidex-stats --three-letter --format jsonl peptides.fa
      3-letter codes (AlaGlyTyr), one JSON object per protein
  ormidex-stats --columns id,length,pi --no-header --quiet proteome.fa | sort -t$'\t' -k3,3n
      three columns, no header, nothing on standard error but errors
  ormidex-stats report proteome.fa.gz -o report.html
      the proteome at a glance (see 'ormidex-stats report --help')
  ormidex-stats -s properties --pk-set IPC_protein --ph 7.4 --ph 5.5 proteome.fa
      pI and net charges with another pK set, with the charge at pH 7.4 and 5.5
  ormidex-stats profile --scale HoppWoods --window 7 --edge 0.5 protein.fa
      a hydrophilicity profile, one row per window

Exit status: 0 when every record was counted, 1 when a record had an invalid code,
2 on a usage error or an input or output that could not be read or written.)";

// A name of `names` in any case, as the list writes it; the message lists them all.
template <typename TFind>
CLI::Validator NameOf(const char* what, TFind find, std::string (*names)())
{
    return CLI::Validator(
        [=](std::string& name) -> std::string {
            if (const auto* found = find(name)) {
                name = std::string(found->Name);
                return {};
            }
            return "unknown " + std::string(what) + " \"" + name + "\" (choose from " + names() + ")";
        },
        "NAME");
}

// The options of `ormidex-stats profile`.
// Its options but those it shares with the main command.
CLI::App* AddProfile(CLI::App& app, TProfileOptions& options, std::string& scale)
{
    CLI::App* profile =
        app.add_subcommand("profile",
                           "A residue scale's profile of every protein: the scale's mean over each window of residues, "
                           "one row per window (id, position of the window's centre, value)");
    profile->add_option("files", options.Inputs, "FASTA files, plain or gzip-compressed; - is standard input")
        ->type_name("FILE");
    profile->add_option("--scale", scale, "The residue scale: " + ResidueScaleNames())
        ->check(NameOf("scale", FindResidueScale, ResidueScaleNames))
        ->capture_default_str();
    profile->add_option("--window", options.Window, "Residues in each window: odd, 3 to 41")
        ->check(
            CLI::Range(MinScaleWindow, MaxScaleWindow) &
            CLI::Validator([](std::string& n) { return std::stoi(n) % 2 == 1 ? "" : "the window must be odd"; }, ""))
        ->type_name("N")
        ->capture_default_str();
    profile
        ->add_option("--edge", options.Edge,
                     "Weight of the window's end residues, rising linearly to 1 at its centre: 0 to 1")
        ->check(CLI::Range(0.0, 1.0))
        ->type_name("W")
        ->capture_default_str();
    return profile;
}

TFormat FormatNamed(const std::string& name)
{
    return name == "csv" ? TFormat::Csv : name == "jsonl" ? TFormat::Jsonl : TFormat::Tsv;
}

// No input files: standard input, unless it is a terminal.
bool DefaultInput(std::vector<std::string>& inputs)
{
    if (!inputs.empty())
        return true;
    if (::isatty(STDIN_FILENO)) {
        std::fprintf(stderr,
                     "ormidex-stats: no input: give FASTA files, or - for standard input\n"
                     "Try 'ormidex-stats --help'.\n");
        return false;
    }
    inputs.push_back("-");
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // An interrupted run leaves no half-written output behind.
    RemoveOutputsOnSignals();
    // A file named "report" is still read as ./report.
    if (argc > 1 && std::string_view(argv[1]) == "report")
        return ReportMain(argc - 1, argv + 1, ORMIDEX_VERSION);
    CLI::App app{
        "Amino-acid statistics of every protein of FASTA files, one row per protein: id, "
        "description, length, molecular weight and the columns of the statistics asked for, "
        "computed as the Ormidex window computes them.",
        "ormidex-stats"};
    app.footer(Examples);
    app.set_version_flag("-V,--version", "ormidex-stats " ORMIDEX_VERSION);

    TStatsOptions options;
    std::string statistics = "number";
    bool noUppercaseCodes = false;
    app.add_option("files", options.Inputs, "FASTA files, plain or gzip-compressed; - is standard input")
        ->type_name("FILE");
    std::string format = "tsv";
    bool noHeader = false;
    std::string residues = "standard";
    // Options that the profile takes too, before or after its name.
    const auto addShared = [&](CLI::App& to) {
        to.add_option("-o,--output", options.Output, "Write the rows to FILE instead of standard output")
            ->type_name("FILE");
        to.add_option("-f,--format", format,
                      "tsv (a tab, CR, LF, backslash or NUL in a text written \\t \\r \\n \\\\ \\0), csv "
                      "(RFC 4180) or jsonl")
            ->check(CLI::IsMember({"tsv", "csv", "jsonl"}))
            ->type_name("FORMAT")
            ->capture_default_str();
        to.add_flag("--no-header", noHeader, "No header row (TSV and CSV)");
        to.add_flag("--three-letter", options.Walk.Code3, "Residues in 3-letter codes (AlaGlyTyr)");
        to.add_flag("--lowercase", options.Walk.LowercaseCode1, "Allow lowercase 1-letter codes");
        to.add_flag("--no-uppercase-codes", noUppercaseCodes,
                    "Do not allow all-uppercase 3-letter codes (ALA); they are allowed by default");
        to.add_option("--residues", residues,
                      "standard (the 20 amino acids) or extended (also U, O and the ambiguity codes B, Z, J, X; "
                      "a trailing * is a stop)")
            ->check(CLI::IsMember({"standard", "extended"}))
            ->type_name("SET")
            ->capture_default_str();
        to.add_option("--max-records", options.MaxRecords,
                      "Stop after N records of all inputs together (read on one thread)")
            ->type_name("N")
            ->check(CLI::Range(int64_t{1}, std::numeric_limits<int64_t>::max()));
        to.add_option("--data", options.DataFile,
                      "The amino-acid table; by default aa.txt in the working directory, then the installed one")
            ->type_name("FILE");
    };
    addShared(app);
    app.add_option("-s,--statistics", statistics,
                   "Comma-separated: number (the 20 counts), structure, volume, polarity, charge, "
                   "hydropathy, diet, metabolism, properties (pI, charge, extinction, GRAVY, indices), "
                   "or all")
        ->type_name("LIST")
        ->capture_default_str();
    app.add_flag("-p,--percent", options.Columns.Percent, "Percentages of the residues instead of counts");
    std::string columns;
    app.add_option("-c,--columns", columns,
                   "Only these columns, in this order, comma-separated (e.g. id,length,pi); they bring "
                   "their statistics with them, and -s is then not needed")
        ->type_name("LIST");
    app.add_flag("-q,--quiet", options.Quiet, "No summary line and no progress on standard error; errors still show");
    std::string onInvalid = "report";
    app.add_option("--on-invalid", onInvalid,
                   "A record with an invalid code: report (a row with the message), skip, or fail (stop)")
        ->check(CLI::IsMember({"report", "skip", "fail"}))
        ->type_name("WHAT")
        ->capture_default_str();
    app.add_option("-j,--threads", options.Threads,
                   "Threads that count a large plain or BGZF file in parts; by default one per core, at most 8")
        ->type_name("N")
        ->check(CLI::Range(1u, 64u));
    std::string pkSet(BjellqvistPKSet.Name);
    CLI::Option* pkSetOption =
        app.add_option("--pk-set", pkSet, "pK set of the pI and the net charges (properties): " + PKSetNames())
            ->check(NameOf("pK set", FindPKSet, PKSetNames))
            ->capture_default_str();
    std::vector<double> pHs;
    CLI::Option* pHOption = app.add_option("--ph", pHs,
                                           "Add a column of the net charge at pH X, 0 to 14 (properties), e.g. "
                                           "charge_ph7.4; may be given more than once")
                                ->check(CLI::Range(0.0, 14.0))
                                ->type_name("X")
                                ->allow_extra_args(false);
    std::string gravyScale(KyteDoolittleScale.Name);
    CLI::Option* gravyOption =
        app.add_option("--gravy-scale", gravyScale, "Residue scale of GRAVY (properties): " + ResidueScaleNames())
            ->check(NameOf("scale", FindResidueScale, ResidueScaleNames))
            ->capture_default_str();

    TProfileOptions profileOptions;
    std::string profileScale(KyteDoolittleScale.Name);
    addShared(*AddProfile(app, profileOptions, profileScale));
    app.require_subcommand(0, 1);

    try {
        app.parse(argc, argv);
        if (const auto error = ParseStatistics(statistics, options.Columns))
            throw CLI::ValidationError("--statistics", *error);
        options.Columns.Extended = residues == "extended";
        options.Columns.ChargePHs = ChargeColumnPHs(pHs);
        if (!columns.empty())
            if (const auto error = ParseColumns(columns, options.Columns))
                throw CLI::ValidationError("--columns", *error);
        if (!options.Columns.Properties)
            for (const CLI::Option* option : {pkSetOption, pHOption, gravyOption})
                if (option->count() > 0)
                    throw CLI::ValidationError(option->get_name(),
                                               "needs the properties statistic (--statistics properties or all)");
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "ormidex-stats: %s\nTry 'ormidex-stats --help'.\n", e.what());
        return ExitUsageOrFile;
    }

    options.Walk.UppercaseCode3 = !noUppercaseCodes;
    options.Walk.Residues = residues == "extended" ? TResidueSet::Extended : TResidueSet::Standard;
    options.Properties.Residues = options.Walk.Residues;
    options.Columns.Extended = options.Walk.Residues == TResidueSet::Extended;
    if (app.got_subcommand("profile")) {
        profileOptions.Format = FormatNamed(format);
        profileOptions.Output = options.Output;
        profileOptions.Walk = options.Walk;
        profileOptions.DataFile = options.DataFile;
        profileOptions.Header = !noHeader;
        profileOptions.MaxRecords = options.MaxRecords;
        profileOptions.Progress = ::isatty(STDERR_FILENO) != 0;
        profileOptions.Scale = FindResidueScale(profileScale);
        if (!DefaultInput(profileOptions.Inputs))
            return ExitUsageOrFile;
        return RunProfile(profileOptions, stderr);
    }

    options.Format = FormatNamed(format);
    options.Properties.PKSet = FindPKSet(pkSet);
    options.Properties.GravyScale = FindResidueScale(gravyScale);
    options.OnInvalid = onInvalid == "skip"   ? TOnInvalid::Skip
                        : onInvalid == "fail" ? TOnInvalid::Fail
                                              : TOnInvalid::Report;
    options.Header = !noHeader;
    if (!DefaultInput(options.Inputs))
        return ExitUsageOrFile;
    options.Columns.FileColumn = options.Inputs.size() > 1 && options.Columns.Selected.empty();
    options.Progress = ::isatty(STDERR_FILENO) != 0;
    return RunStats(options, stderr);
}
