// `ormidex-stats report`: its options, read into TReportOptions and run.

#include "commands.h"

#include "pk_sets.h"
#include "report_run.h"
#include "stats_run.h"

#include <cstdio>
#include <string>

#include <unistd.h>

// Reads the options into local structures and copies them over only when all are valid. Each step
// runs only while there is no error, so the first one is kept and printed once, with the command's
// name in the message.
int ReportCommand(const TGiven& given, const char* version)
{
    TReportOptions options;
    options.Version = version;
    TCommandOptions command;
    TRowOptions row;
    TOptionResult error = ReadCommandOptions(given, command);
    if (!error)
        error = ReadWalkOptions(given, row);
    if (!error && given.Has("pk-set"))
        error = ParsePKSet(given.Last("pk-set"), options.Summary.PKSet);
    // Zero is within the range here, unlike for --max-records; the upper bound is 2^40, or
    // 1,099,511,627,776.
    if (!error && given.Has("max-identical"))
        error = ParseCount(given.Last("max-identical"), options.MaxIdentical, 0, int64_t{1} << 40, "--max-identical");
    // The report does not fall back to standard input as the other commands do through
    // DefaultInput: it has to be asked for with a dash.
    if (!error && command.Inputs.empty())
        error = TOptionError{"", "", "files is required: the FASTA files, or - for standard input"};
    if (!error && command.Output.empty())
        error = TOptionError{"", "", "--output is required: the HTML report's file, or - for standard output"};
    if (error) {
        std::fprintf(stderr, "ormidex-stats report: %s\nTry 'ormidex-stats report --help'.\n",
                     error->Message().c_str());
        return ExitUsageOrFile;
    }
    options.Inputs = command.Inputs;
    options.Html = command.Output;
    options.Json = given.Last("json");
    options.MultiqcDir = given.Last("multiqc");
    options.Background = given.Last("background");
    options.SampleNames = given.All("sample-name");
    options.Summary.Walk = row.Walk;
    options.Threads = command.Threads;
    options.DataFile = command.DataFile;
    options.Quiet = command.Quiet;
    options.MaxRecords = command.MaxRecords;
    // Set only for a terminal, so progress does not end up in a redirected log.
    if (::isatty(STDERR_FILENO))
        options.ProgressTerminal = stderr;
    options.CommandLine = given.CommandLine;
    return RunReport(options, stderr);
}
