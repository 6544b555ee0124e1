// ormidex-stats: the statistics of Ormidex for every protein of FASTA files, one row each.

#include "report_run.h"
#include "stats_run.h"

#include <CLI/CLI.hpp>

#include <cstdio>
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

Exit status: 0 when every record was counted, 1 when a record had an invalid code,
2 on a usage error or an input or output that could not be read or written.)";

} // namespace

int main(int argc, char** argv)
{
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
    app.add_option("-o,--output", options.Output, "Write the rows to FILE instead of standard output")
        ->type_name("FILE");
    app.add_option("-s,--statistics", statistics,
                   "Comma-separated: number (the 20 counts), structure, volume, polarity, charge, "
                   "hydropathy, diet, metabolism, properties (pI, charge, extinction, GRAVY, indices), "
                   "or all")
        ->type_name("LIST")
        ->capture_default_str();
    app.add_flag("-p,--percent", options.Columns.Percent, "Percentages of the residues instead of counts");
    std::string format = "tsv";
    app.add_option("-f,--format", format,
                   "tsv (a tab, CR, LF, backslash or NUL in a text written \\t \\r \\n \\\\ \\0), csv (RFC 4180) "
                   "or jsonl")
        ->check(CLI::IsMember({"tsv", "csv", "jsonl"}))
        ->type_name("FORMAT")
        ->capture_default_str();
    std::string columns;
    app.add_option("-c,--columns", columns,
                   "Only these columns, in this order, comma-separated (e.g. id,length,pi); they bring "
                   "their statistics with them, and -s is then not needed")
        ->type_name("LIST");
    bool noHeader = false;
    app.add_flag("--no-header", noHeader, "No header row (TSV and CSV)");
    app.add_flag("-q,--quiet", options.Quiet, "No summary line and no progress on standard error; errors still show");
    app.add_flag("--three-letter", options.Walk.Code3, "Residues in 3-letter codes (AlaGlyTyr)");
    app.add_flag("--lowercase", options.Walk.LowercaseCode1, "Allow lowercase 1-letter codes");
    app.add_flag("--no-uppercase-codes", noUppercaseCodes,
                 "Do not allow all-uppercase 3-letter codes (ALA); they are allowed by default");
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
    app.add_option("--data", options.DataFile,
                   "The amino-acid table; by default aa.txt in the working directory, then the installed one")
        ->type_name("FILE");

    try {
        app.parse(argc, argv);
        if (const auto error = ParseStatistics(statistics, options.Columns))
            throw CLI::ValidationError("--statistics", *error);
        if (!columns.empty())
            if (const auto error = ParseColumns(columns, options.Columns))
                throw CLI::ValidationError("--columns", *error);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "ormidex-stats: %s\nTry 'ormidex-stats --help'.\n", e.what());
        return ExitUsageOrFile;
    }

    options.Format = format == "csv" ? TFormat::Csv : format == "jsonl" ? TFormat::Jsonl : TFormat::Tsv;
    options.OnInvalid = onInvalid == "skip"   ? TOnInvalid::Skip
                        : onInvalid == "fail" ? TOnInvalid::Fail
                                              : TOnInvalid::Report;
    options.Walk.UppercaseCode3 = !noUppercaseCodes;
    options.Header = !noHeader;
    if (options.Inputs.empty()) {
        if (::isatty(STDIN_FILENO)) {
            std::fprintf(stderr,
                         "ormidex-stats: no input: give FASTA files, or - for standard input\n"
                         "Try 'ormidex-stats --help'.\n");
            return ExitUsageOrFile;
        }
        options.Inputs.push_back("-");
    }
    options.Columns.FileColumn = options.Inputs.size() > 1 && options.Columns.Selected.empty();
    options.Progress = ::isatty(STDERR_FILENO) != 0;
    return RunStats(options, stderr);
}
