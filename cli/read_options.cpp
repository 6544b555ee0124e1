/*
 * Reads the options that several commands share, and settles two things they have in common: the
 * input when no file is named, and the way a usage error ends. The readers fill the caller's
 * structure in place and return either nothing or the first error.
 */
#include "commands.h"

#include "stats_run.h"

#include <cstdio>
#include <limits>

#include <unistd.h>

TOptionResult ReadCommandOptions(const TGiven& given, TCommandOptions& command)
{
    command.Inputs = given.All("files");
    command.Output = given.Last("output");
    command.DataFile = given.Last("data");
    command.Quiet = given.Has("quiet");
    // Left untouched when the option is absent, so the structure's own default stands.
    if (given.Has("threads"))
        if (auto error = ParseThreads(given.Last("threads"), command.Threads))
            return error;
    if (given.Has("max-records"))
        if (auto error = ParseCount(given.Last("max-records"), command.MaxRecords, 1,
                                    std::numeric_limits<int64_t>::max(), "--max-records"))
            return error;
    return std::nullopt;
}

// The rows and the profile pass their whole options here, while the report passes a separate
// TRowOptions and keeps only its Walk.
TOptionResult ReadWalkOptions(const TGiven& given, TRowOptions& row)
{
    TResidueSet residues = TResidueSet::Extended;
    if (given.Has("residues"))
        if (auto error = ParseResidueSet(given.Last("residues"), residues))
            return error;
    SetResidueSet(row, residues);
    row.Walk.Code3 = given.Has("three-letter");
    row.Walk.LowercaseCode1 = given.Has("lowercase");
    // The option is worded as a refusal, hence the negation: without it the codes are allowed.
    row.Walk.UppercaseCode3 = !given.Has("no-uppercase-codes");
    return std::nullopt;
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
        // The message is already printed, so the caller only has to return its exit status.
        return false;
    }
    inputs.push_back("-");
    return true;
}

int UsageError(const TOptionError& error)
{
    std::fprintf(stderr, "ormidex-stats: %s\nTry 'ormidex-stats --help'.\n", error.Message().c_str());
    return ExitUsageOrFile;
}
