#pragma once

// The command line of ormidex-stats, built with CLI11 from the option table.

#include "commands.h"
#include "option_table.h"

#include <CLI/CLI.hpp>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The command line built from the option table: the rows on the root, `profile` and `report` as
// subcommands. An option given before the subcommand's name lands on the root, one given after it
// on the subcommand (or, when the subcommand lacks it, on the root): both count for the command run.
class TCommandLine {
public:
    TCommandLine();

    // Nothing when the command is to run; else the exit status after help, version or a usage error.
    std::optional<int> Parse(int argc, char** argv);

    TCommandBit Command() const noexcept { return m_command; }
    const TGiven& Given() const noexcept { return m_given; }

    // "ormidex-stats: TEXT" and how to get help; the usage error's status.
    int Usage(const std::string& command, const std::string& text) const;
    std::string CommandName() const;

private:
    struct TBound {
        const TOptionEntry* Entry;
        CLI::App* App;
        CLI::Option* Option;
        TCommandBit Command;
    };

    void AddOptions(CLI::App& app, TCommandBit command);

    CLI::App m_root;
    CLI::App* m_help = nullptr;
    std::string m_helpCommand;
    std::vector<std::pair<CLI::App*, TCommandBit>> m_subcommands;
    std::vector<TBound> m_bound;
    std::vector<std::string> m_rootFiles;
    std::map<TCommandBit, std::vector<std::string>> m_files;
    TCommandBit m_command = CommandRows;
    TGiven m_given;
};
