#pragma once

// The commands of ormidex-stats as the command line gives them their options: every value as the
// user typed it, read by the one reader of names and numbers (row_options.h).

#include "option_table.h"
#include "row_options.h"

#include <map>
#include <string>
#include <vector>

// What the command line held, by option key, in the order given (a flag: one empty text each time).
struct TGiven {
    std::map<std::string, std::vector<std::string>, std::less<>> Values;
    std::string CommandLine; // "ormidex-stats ...", each word as the shell reads it back

    bool Has(std::string_view key) const { return Values.find(key) != Values.end(); }
    // The last value; an empty text when not given.
    std::string Last(std::string_view key) const
    {
        const auto found = Values.find(key);
        return found == Values.end() || found->second.empty() ? std::string() : found->second.back();
    }
    const std::vector<std::string>& All(std::string_view key) const
    {
        static const std::vector<std::string> none;
        const auto found = Values.find(key);
        return found == Values.end() ? none : found->second;
    }
};

// The options' values into the options of a command; the first that is refused.
TOptionResult ReadCommandOptions(const TGiven& given, TCommandOptions& command);
TOptionResult ReadWalkOptions(const TGiven& given, TRowOptions& row);
// No input files: standard input, unless it is a terminal (then a message, and false).
bool DefaultInput(std::vector<std::string>& inputs);
// "ormidex-stats: MESSAGE" and how to get help; the usage error's status.
int UsageError(const TOptionError& error);

// The rows, `ormidex-stats [FILES]`, and `ormidex-stats profile`: refused options give an error
// before any input is read.
int StatsCommand(const TGiven& given);
int ProfileCommand(const TGiven& given);

// `ormidex-stats report`: refused options give an error before any input is read.
int ReportCommand(const TGiven& given, const char* version);

// `ormidex-stats features`: the same, for the descriptor sets.
int FeaturesCommand(const TGiven& given, const char* version);
