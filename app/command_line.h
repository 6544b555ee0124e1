#pragma once

// The program's command line, read without Qt so that --help, --version and mistakes are
// answered on the terminal before any display is needed.

#include <filesystem>
#include <string>
#include <vector>

enum class TCommand {
    Run,     // open the windows
    Help,    // print the help and end
    Version, // print the version and end
    Misuse,  // print Error and end with status 2
};

struct TCommandLine {
    TCommand Command = TCommand::Run;
    std::string File;             // the protein file to load at start; empty for none
    bool SelfCheck = false;       // the hidden start-up check of the tests
    std::vector<int> QtArguments; // positions in argv of Qt's own options and their values
    std::string Error;            // one line, when Command is Misuse
};

// Reads argv[1..argc-1]. Qt's own options (-platform, -style, ...) are kept for the
// application object; "--" ends the options.
TCommandLine ParseCommandLine(int argc, const char* const* argv);

// The text of --help; `dataDirectory` is the installed data folder, empty when unknown.
std::string HelpText(const std::filesystem::path& dataDirectory);

// The text of --version.
std::string VersionText();
