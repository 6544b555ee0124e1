// `ormidex-stats report`: its options, read into TReportOptions and run.

#include "commands.h"

#include "pk_sets.h"
#include "report_run.h"
#include "stats_run.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <limits>
#include <string>

#include <unistd.h>

int ReportMain(int argc, char** argv, const char* version)
{
    CLI::App app{
        "A proteome at a glance: one self-contained HTML report (charts and tables of length, composition, "
        "pI, weight, hydropathy, classes, identical sequences, outliers and refused records), with the "
        "same numbers as JSON and as MultiQC custom content.",
        "ormidex-stats report"};
    app.footer(R"(Examples:
  ormidex-stats report proteome.fa.gz -o report.html
  ormidex-stats report a.fa b.fa -o report.html --json summary.json --multiqc mqc/
      two inputs, one series each and all together; then: multiqc mqc/
  ormidex-stats report proteome.fa --background uniprot_sprot.fa -o report.html
      composition against a reference, as log2 ratios
  ormidex-stats report --residues extended --pk-set IPC_protein prodigal.faa -o report.html
      translated genes with a trailing * and selenocysteine (U); another pK set for pI and charge

Exit status: 0 when the report was written (refused records are part of it), 2 on a usage
error or an input or output that could not be read or written.)");
    TReportOptions options;
    options.Version = version;
    bool noUppercaseCodes = false;
    app.add_option("files", options.Inputs, "FASTA files, plain or gzip-compressed; - is standard input")
        ->type_name("FILE")
        ->required();
    app.add_option("-o,--output", options.Html, "The HTML report")->type_name("FILE")->required();
    app.add_option("--json", options.Json, "Also the summary as JSON")->type_name("FILE");
    app.add_option("--multiqc", options.MultiqcDir, "Also MultiQC custom-content files in this folder")
        ->type_name("DIR");
    app.add_option("--background", options.Background,
                   "A FASTA file whose composition the report compares with (log2 ratio per residue)")
        ->type_name("FASTA");
    std::string residues = "standard";
    app.add_option("--residues", residues,
                   "standard (the 20 amino acids) or extended (also U, O and the ambiguity codes B, Z, J, X; "
                   "a trailing * is a stop)")
        ->check(CLI::IsMember({"standard", "extended"}))
        ->type_name("SET")
        ->capture_default_str();
    std::string pkSet(BjellqvistPKSet.Name);
    app.add_option("--pk-set", pkSet, "pK set of the pI and the net charge: " + PKSetNames())
        ->check(CLI::Validator(
            [](std::string& name) -> std::string {
                if (const TPKSet* found = FindPKSet(name)) {
                    name = std::string(found->Name);
                    return {};
                }
                return "unknown pK set \"" + name + "\" (choose from " + PKSetNames() + ")";
            },
            "NAME"))
        ->capture_default_str();
    app.add_flag("--three-letter", options.Summary.Walk.Code3, "Residues in 3-letter codes (AlaGlyTyr)");
    app.add_flag("--lowercase", options.Summary.Walk.LowercaseCode1, "Allow lowercase 1-letter codes");
    app.add_flag("--no-uppercase-codes", noUppercaseCodes,
                 "Do not allow all-uppercase 3-letter codes (ALA); they are allowed by default");
    app.add_option("-j,--threads", options.Threads,
                   "Threads that count a large plain or BGZF file in parts; by default one per core, at most 8")
        ->type_name("N")
        ->check(CLI::Range(1u, 64u));
    app.add_option("--max-identical", options.MaxIdentical,
                   "Records the search for identical sequences compares at most (about 100 bytes each); then it "
                   "stops looking and the report says so")
        ->type_name("N")
        ->check(CLI::Range(int64_t{0}, int64_t{1} << 40))
        ->capture_default_str();
    app.add_option("--max-records", options.MaxRecords,
                   "Stop after N records of all inputs together (read on one thread); the report covers those")
        ->type_name("N")
        ->check(CLI::Range(int64_t{1}, std::numeric_limits<int64_t>::max()));
    app.add_option("--data", options.DataFile,
                   "The amino-acid table; by default aa.txt in the working directory, then the installed one")
        ->type_name("FILE");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "ormidex-stats report: %s\nTry 'ormidex-stats report --help'.\n", e.what());
        return ExitUsageOrFile;
    }
    options.Summary.Walk.UppercaseCode3 = !noUppercaseCodes;
    options.Summary.Walk.Residues = residues == "extended" ? TResidueSet::Extended : TResidueSet::Standard;
    options.Summary.PKSet = FindPKSet(pkSet);
    if (::isatty(STDERR_FILENO))
        options.ProgressTerminal = stderr;
    options.CommandLine = "ormidex-stats";
    for (int i = 0; i < argc; ++i)
        options.CommandLine += " " + ShellQuoted(argv[i]);
    return RunReport(options, stderr);
}
