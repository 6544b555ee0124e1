/*
 * Turns the parsed command line of a profile run into TProfileOptions and starts the run. The
 * shared options are read first, then the profile's own, and the input is settled last, so a wrong
 * option is reported before a missing file. Each reader returns an empty result on success and
 * otherwise the first error, which ends the command as a usage error.
 */
#include "commands.h"

#include "residue_scales.h"
#include "stats_run.h"

#include <cstdio>

#include <unistd.h>

namespace {

// Stops at the first error and may leave options half filled, so the caller must not use them
// after a failure.
TOptionResult ReadProfileOptions(const TGiven& given, TProfileOptions& options)
{
    if (auto error = ReadWalkOptions(given, options))
        return error;
    if (given.Has("format"))
        if (auto error = ParseFormat(given.Last("format"), options.Format))
            return error;
    options.Header = !given.Has("no-header");
    TProfileSettings& settings = options.Settings;
    // The kind has to be known before the checks and the default window below, which both depend
    // on it.
    if (given.Has("kind"))
        if (auto error = ParseProfileKind(given.Last("kind"), settings.Kind))
            return error;
    // Each option belongs to one kind: given to another, it would be silently ignored.
    const auto onlyFor = [&](const char* key, TProfileKind kind, const char* kindName) -> TOptionResult {
        // With --kind charge --angle 160 the kind is not HMoment, so the error names --angle, 160
        // and "needs --kind hmoment". A kind left at its default is held to the same rule.
        if (given.Has(key) && settings.Kind != kind)
            return TOptionError{"--" + std::string(key), given.Last(key), "needs --kind " + std::string(kindName)};
        return std::nullopt;
    };
    for (const char* key : {"scale", "scale-file", "edge", "edge-model", "normalise"})
        if (auto error = onlyFor(key, TProfileKind::Scale, "scale"))
            return error;
    if (auto error = onlyFor("angle", TProfileKind::HMoment, "hmoment"))
        return error;
    for (const char* key : {"ph", "pk-set"})
        if (auto error = onlyFor(key, TProfileKind::Charge, "charge"))
            return error;
    // Without a pH the charge kind uses formal charges, on which a pK set would have no effect.
    if (given.Has("pk-set") && !given.Has("ph"))
        return TOptionError{"--pk-set", given.Last("pk-set"), "needs --ph"};
    if (given.Has("scale") && given.Has("scale-file"))
        return TOptionError{"--scale-file", given.Last("scale-file"), "give --scale or --scale-file, not both"};
    if (given.Has("scale"))
        if (auto error = ParseScale(given.Last("scale"), settings.Scale))
            return error;
    if (given.Has("scale-file"))
        if (auto error = ParseScaleFile(given.Last("scale-file"), settings.Scale))
            return error;
    // Set from the kind first, so that --window replaces it only when given.
    settings.Window = DefaultProfileWindow(settings.Kind);
    if (given.Has("window"))
        if (auto error = ParseWindow(given.Last("window"), settings.Window))
            return error;
    if (given.Has("edge"))
        if (auto error = ParseEdge(given.Last("edge"), settings.Edge))
            return error;
    if (given.Has("edge-model"))
        if (auto error = ParseEdgeModel(given.Last("edge-model"), settings.Model))
            return error;
    settings.Normalise = given.Has("normalise");
    if (given.Has("angle"))
        if (auto error = ParseNumber(given.Last("angle"), settings.Angle, 0.0, 360.0, "--angle"))
            return error;
    if (given.Has("ph"))
        if (auto error = ParsePH(given.Last("ph"), settings.PH))
            return error;
    if (given.Has("pk-set"))
        if (auto error = ParsePKSet(given.Last("pk-set"), settings.PKSet))
            return error;
    // Comes last because it judges the settings as a whole, after each value has been read.
    if (auto error = CheckProfileSettings(settings))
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
