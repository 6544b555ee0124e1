#include "commands.h"

#include "residue_scales.h"
#include "stats_run.h"

#include <cstdio>

#include <unistd.h>

namespace {

TOptionResult ReadProfileOptions(const TGiven& given, TProfileOptions& options)
{
    if (auto error = ReadWalkOptions(given, options))
        return error;
    if (given.Has("format"))
        if (auto error = ParseFormat(given.Last("format"), options.Format))
            return error;
    options.Header = !given.Has("no-header");
    options.Scale = &KyteDoolittleScale;
    if (given.Has("scale"))
        if (auto error = ParseScale(given.Last("scale"), options.Scale))
            return error;
    if (given.Has("window"))
        if (auto error = ParseWindow(given.Last("window"), options.Window))
            return error;
    if (given.Has("edge"))
        if (auto error = ParseEdge(given.Last("edge"), options.Edge))
            return error;
    return std::nullopt;
}

} // namespace

int ProfileCommand(const TGiven& given)
{
    TProfileOptions options;
    if (auto error = ReadCommandOptions(given, options))
        return UsageError(*error);
    if (auto error = ReadProfileOptions(given, options))
        return UsageError(*error);
    if (!DefaultInput(options.Inputs))
        return ExitUsageOrFile;
    options.Progress = ::isatty(STDERR_FILENO) != 0;
    return RunProfile(options, stderr);
}
