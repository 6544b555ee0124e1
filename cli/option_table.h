#pragma once

// Every option of ormidex-stats, once: its names, its value, its help and the commands that take
// it. The command line is built from this table, and so are the shell completions, so the two
// cannot disagree. No CLI11 here: the completions' generator links the table alone.

#include <span>
#include <string>
#include <string_view>
#include <vector>

// The commands, as bits of a mask.
enum TCommandBit : unsigned {
    CommandRows = 1,     // ormidex-stats FILE...
    CommandProfile = 2,  // ormidex-stats profile
    CommandReport = 4,   // ormidex-stats report
    CommandFeatures = 8, // ormidex-stats features
};

struct TCommandEntry {
    TCommandBit Bit;
    std::string_view Name; // empty for the rows
    std::string_view Help;
};

enum class TValueKind {
    Flag, // no value
    Word, // one of Choices
    Number,
    Text, // a list or another text
    File,
    Directory,
};

struct TOptionEntry {
    std::string_view Key;   // the option's own name, as the commands read it ("output")
    std::string_view Names; // "-o,--output"
    TValueKind Kind;
    std::string_view TypeName; // "FILE"
    std::string_view Help;     // ending in ": ", the Choices follow it
    // The commands that take it (a TCommandBit mask), given before or after the command's name.
    unsigned Commands;
    bool Repeated = false; // may be given more than once, each value kept (--ph)
    // The names of a Word's values, for the help and the completions.
    std::vector<std::string> (*Choices)() = nullptr;
};

std::span<const TCommandEntry> CommandTable();
std::span<const TOptionEntry> OptionTable();
// The entry of an option by its key and command; nullptr when that command does not take it.
const TOptionEntry* FindOption(std::string_view key, TCommandBit command);
// The long name ("--output") of an entry, for messages.
std::string LongName(const TOptionEntry& entry);
