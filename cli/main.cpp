// ormidex-stats: the statistics of Ormidex for every protein of FASTA files, one row each.

#include "stats_parser.h"
#include "commands.h"
#include "safe_output.h"
#include "stats_run.h"

#include <cstdio>
#include <exception>
#include <optional>

namespace {

int Run(int argc, char** argv)
{
    // An interrupted run leaves no half-written output behind.
    RemoveOutputsOnSignals();
    TCommandLine commandLine;
    if (const std::optional<int> status = commandLine.Parse(argc, argv))
        return *status;
    const TGiven& given = commandLine.Given();

    if (commandLine.Command() == CommandReport)
        return ReportCommand(given, ORMIDEX_VERSION);
    if (commandLine.Command() == CommandFeatures)
        return FeaturesCommand(given, ORMIDEX_VERSION);

    if (commandLine.Command() == CommandProfile)
        return ProfileCommand(given);
    return StatsCommand(given);
}

} // namespace

int main(int argc, char** argv)
{
    // The runs end with their own messages; what still escapes them (memory or a thread refused
    // outside a run) ends here with one line, not an abort.
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ormidex-stats: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "ormidex-stats: an unknown error\n");
    }
    return ExitUsageOrFile;
}
