/*
 * Reads argv once from left to right into a TCommandLine and builds the texts that answer --help
 * and --version. Help, version and misuse return at once with a fresh result, so whatever was
 * gathered before them is dropped and the first such argument decides. Qt's options are kept as
 * positions, not copies, so the caller must hand on strings from the same argv. Nothing is printed
 * here; the caller acts on Command.
 */
#include "command_line.h"

#include "build_info.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// The options that Qt's application object and its X11 platform read, each also with two dashes:
// those followed by a value, those that may be written -name=value, and plain flags.
constexpr std::array<std::string_view, 15> QtOptionsWithValue{"platform",        "platformpluginpath",
                                                              "platformtheme",   "plugin",
                                                              "qwindowgeometry", "geometry",
                                                              "qwindowtitle",    "title",
                                                              "qwindowicon",     "session",
                                                              "display",         "name",
                                                              "visual",          "style",
                                                              "stylesheet"};
// "style" and "stylesheet" stand in both lists because they may be written either way;
// "qmljsdebugger" is accepted only with an equals sign.
constexpr std::array<std::string_view, 3> QtAssignedOptions{"style", "stylesheet", "qmljsdebugger"};
constexpr std::array<std::string_view, 6> QtFlags{"reverse", "testability", "widgetcount", "nograb", "dograb", "sync"};

template <std::size_t N>
bool Contains(const std::array<std::string_view, N>& words, std::string_view word)
{
    return std::find(words.begin(), words.end(), word) != words.end();
}

// Whether `arg` is one of Qt's options; `takesValue` tells whether the next argument is its value.
bool IsQtOption(std::string_view arg, bool& takesValue)
{
    // The caller passes only arguments that start with a dash and have more to follow, so the cut
    // stays in range: both "-platform" and "--platform" give "platform".
    const std::string_view name = arg.substr(arg.starts_with("--") ? 2 : 1);
    takesValue = Contains(QtOptionsWithValue, name);
    // "-style=fusion" gives the name "style=fusion", which is not in the first list, so takesValue
    // stays false and the next argument is left alone; only "style" is then looked up.
    const std::size_t equals = name.find('=');
    return takesValue || Contains(QtFlags, name) ||
           (equals != std::string_view::npos && Contains(QtAssignedOptions, name.substr(0, equals)));
}

// A command that ends the program at once, with nothing else read.
TCommandLine Answer(TCommand command, std::string error = {})
{
    TCommandLine line;
    line.Command = command;
    line.Error = std::move(error);
    return line;
}

} // namespace

TCommandLine ParseCommandLine(int argc, const char* const* argv)
{
    TCommandLine line;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Must be tested before the general dash case, which would refuse "--" as an unknown
        // option. Afterwards even "-x" is a file name.
        if (options && arg == "--") {
            options = false;
        } else if (options && (arg == "--help" || arg == "-h")) {
            return Answer(TCommand::Help);
        } else if (options && arg == "--version") {
            return Answer(TCommand::Version);
        } else if (options && arg == "--self-check") {
            // Unlike --help, this does not end the reading: a file and Qt options may still
            // follow.
            line.SelfCheck = true;
        } else if (options && arg.size() > 1 && arg.front() == '-') {
            bool takesValue = false;
            if (!IsQtOption(arg, takesValue))
                return Answer(TCommand::Misuse, "unknown option \"" + std::string(arg) + "\"");
            // For "-platform offscreen p.txt" positions 1 and 2 are kept and p.txt becomes the
            // file. Stepping over the value keeps it from being read as a file or option, even
            // when it starts with a dash. With no argument left, the option is kept alone.
            line.QtArguments.push_back(i);
            if (takesValue && i + 1 < argc)
                line.QtArguments.push_back(++i);
        } else if (arg.empty()) {
            // Refused because an empty File already means that no file was given.
            return Answer(TCommand::Misuse, "an empty file name");
        } else if (line.File.empty()) {
            line.File = arg;
        } else {
            return Answer(TCommand::Misuse, "one protein file only, not also \"" + std::string(arg) + "\"");
        }
    }
    return line;
}

std::string HelpText(const std::filesystem::path& dataDirectory)
{
    std::string text =
        "Usage: ormidex [OPTION]... [FILE]\n"
        "Amino-acid statistics of one protein: counts, weights and classes, in grids and charts.\n"
        "\n"
        "  FILE           a protein (raw residue codes or FASTA) loaded into the window at start\n"
        "  -h, --help     show this help and end\n"
        "      --version  show the version and end\n"
        "\n"
        "Qt's own options, such as -platform and -style, are passed on to Qt.\n"
        "The amino-acid table \"aa.txt\" is read from the working directory or else from\n";
    // The path is only shown, not checked for existence.
    text += dataDirectory.empty() ? std::string("the installed data folder") : (dataDirectory / "aa.txt").string();
    text += ".\n";
    return text;
}

std::string VersionText()
{
    return "ormidex " + std::string(OrmidexVersion) + "\n";
}
