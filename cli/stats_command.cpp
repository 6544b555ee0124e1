/*
 * Turns the parsed command line of the default command into TStatsOptions and starts the run, one
 * row per protein. The order of reading matters: statistics, then pH values, then columns all work
 * on the same Columns structure, and only afterwards is it checked whether options that belong to
 * one statistic have that statistic to act on. The input is settled after all options, and the
 * file column after the input.
 */
#include "commands.h"

#include "pk_sets.h"
#include "residue_scales.h"
#include "stats_run.h"

#include <cstdio>

#include <unistd.h>

namespace {

// The rows' own options: statistics, columns, pK set, pHs, GRAVY's scale, what to do with an
// invalid record.
TOptionResult ReadRowOptions(const TGiven& given, TStatsOptions& options)
{
    if (auto error = ReadWalkOptions(given, options))
        return error;
    if (given.Has("format"))
        if (auto error = ParseFormat(given.Last("format"), options.Format))
            return error;
    options.Header = !given.Has("no-header");
    options.Columns.Percent = given.Has("percent");
    // Runs even without the option, with number standing in as the default.
    if (auto error =
            ParseStatisticsOption(given.Has("statistics") ? given.Last("statistics") : "number", options.Columns))
        return error;
    std::vector<double> pHs;
    for (const std::string& text : given.All("ph")) {
        double pH = 7.0;
        if (auto error = ParsePH(text, pH))
            return error;
        pHs.push_back(pH);
    }
    // Needs the complete list, so it follows the loop over every --ph given.
    options.Columns.ChargePHs = ChargeColumnPHs(pHs);
    // Selected columns bring their statistics with them, so this has to come before the checks of
    // Properties and Peptide below.
    if (given.Has("columns"))
        if (auto error = ParseColumnsOption(given.Last("columns"), options.Columns))
            return error;
    if (given.Has("pk-set"))
        if (auto error = ParsePKSet(given.Last("pk-set"), options.Properties.PKSet))
            return error;
    if (given.Has("gravy-scale"))
        if (auto error = ParseScale(given.Last("gravy-scale"), options.Properties.GravyScale, "--gravy-scale"))
            return error;
    if (given.Has("gravy-scale-file")) {
        if (given.Has("gravy-scale"))
            return TOptionError{"--gravy-scale-file", given.Last("gravy-scale-file"),
                                "give --gravy-scale or --gravy-scale-file, not both"};
        if (auto error =
                ParseScaleFile(given.Last("gravy-scale-file"), options.Properties.GravyScale, "--gravy-scale-file"))
            return error;
    }
    // Called with or without --gravy-normalise, and only once the scale has been read from either
    // source.
    options.Properties.GravyScale = ChosenGravyScale(options.Properties.GravyScale, given.Has("gravy-normalise"));
    if (given.Has("sec-pka")) {
        double pK = 0.0;
        if (auto error = ParseNumber(given.Last("sec-pka"), pK, MinPH, MaxPH, "--sec-pka"))
            return error;
        // Relies on ReadWalkOptions having settled the residue set above.
        if (options.Walk.Residues != TResidueSet::Extended)
            return TOptionError{"--sec-pka", given.Last("sec-pka"),
                                "needs --residues extended (U is no residue otherwise)"};
        options.Properties.SecPK = pK;
    }
    // With --ph 7.4 alone the statistics are number, Properties is off and the option is refused
    // instead of being silently ignored. When --ph is repeated, the message shows the last value.
    if (!options.Columns.Properties)
        for (const char* key : {"pk-set", "ph", "gravy-scale", "gravy-scale-file", "gravy-normalise", "sec-pka"})
            if (given.Has(key))
                return TOptionError{"--" + std::string(key), given.Last(key),
                                    "needs the properties statistic (--statistics properties or all)"};
    if (given.Has("hmoment-window")) {
        if (auto error =
                ParseWholeNumber(given.Last("hmoment-window"), options.HMomentWindow, 1, 1000, "--hmoment-window"))
            return error;
        if (!options.Columns.Peptide)
            return TOptionError{"--hmoment-window", given.Last("hmoment-window"),
                                "needs the peptide statistic (--statistics peptide or all)"};
    }
    if (given.Has("on-invalid"))
        if (auto error = ParseOnInvalid(given.Last("on-invalid"), options.OnInvalid))
            return error;
    return std::nullopt;
}

} // namespace

int StatsCommand(const TGiven& given)
{
    TStatsOptions options;
    if (auto error = ReadCommandOptions(given, options))
        return UsageError(*error);
    if (auto error = ReadRowOptions(given, options))
        return UsageError(*error);
    if (!DefaultInput(options.Inputs))
        return ExitUsageOrFile;
    // Two inputs give a file column, unless --columns was used, which fixes the columns exactly.
    // DefaultInput has to run before: it turns an empty list into one input, which needs no such
    // column.
    options.Columns.FileColumn = options.Inputs.size() > 1 && options.Columns.Selected.empty();
    options.Progress = ::isatty(STDERR_FILENO) != 0;
    return RunStats(options, stderr);
}
