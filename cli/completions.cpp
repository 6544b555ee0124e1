// Writes the bash or zsh completion of ormidex-stats from the option table that its command line
// is built from; run at build time (`ormidex-stats-completions bash|zsh > FILE`).

#include "option_table.h"

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Cuts at each comma and returns views into `names`, so that text must outlive the result.
// "-o,--output" gives "-o" and "--output"; an empty text gives one empty part.
std::vector<std::string_view> Split(std::string_view names)
{
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t comma = names.find(',');
        parts.push_back(names.substr(0, comma));
        if (comma == std::string_view::npos)
            return parts;
        names.remove_prefix(comma + 1);
    }
}

// A leading dash is what marks a table entry as an option; the writers below pass over entries
// without one or with no name.
bool IsOption(const TOptionEntry& entry)
{
    return !entry.Names.empty() && entry.Names.front() == '-';
}

// Single blanks between words and none at the ends, because compgen -W and zsh's "(a b c)" both
// split on blanks; a choice holding a blank would be offered as two.
std::string Words(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

// The names of every option that `bit` takes, blank-separated, with -h, --help, -V and --version.
std::string OptionWords(unsigned bit)
{
    std::string text = "-h --help -V --version";
    for (const TOptionEntry& entry : OptionTable())
        if (IsOption(entry) && (entry.Commands & bit) != 0)
            for (const std::string_view name : Split(entry.Names))
                text += " " + std::string(name);
    return text;
}

// Writes one shell function that works in three steps: find the command word, complete the value
// of the option just before the cursor, and otherwise offer option names or files. Each value arm
// returns, so the last step is reached only when the previous word takes no value.
void Bash(std::ostream& out)
{
    out << "# bash completion of ormidex-stats; generated from its option table.\n"
           "_ormidex_stats()\n{\n"
           "    local cur prev command i\n"
           "    COMPREPLY=()\n"
           "    cur=\"${COMP_WORDS[COMP_CWORD]}\"\n"
           "    prev=\"${COMP_WORDS[COMP_CWORD-1]}\"\n"
           "    command=\n"
           "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
           "        case \"${COMP_WORDS[i]}\" in report|profile|features|help) command=\"${COMP_WORDS[i]}\"; break ;; "
           "esac\n"
           "    done\n"
           "    case \"$prev\" in\n";
    for (const TOptionEntry& entry : OptionTable()) {
        // No arm is written for a flag: the word after it is not its value, so the script must go
        // on to offer names and files.
        if (!IsOption(entry) || entry.Kind == TValueKind::Flag)
            continue;
        std::string names(entry.Names);
        // Commas become the alternation of a shell case pattern: "-o,--output" is written as
        // "-o|--output)".
        for (char& c : names)
            if (c == ',')
                c = '|';
        out << "        " << names << ")\n";
        // A choice list wins over the kind of value. It is asked for here, so the script holds the
        // choices as they stood when it was generated. The last arm returns with COMPREPLY still
        // empty, so free values get no suggestions.
        if (entry.Choices)
            out << "            COMPREPLY=($(compgen -W \"" << Words(entry.Choices())
                << "\" -- \"$cur\")); return ;;\n";
        else if (entry.Kind == TValueKind::File)
            out << "            COMPREPLY=($(compgen -f -- \"$cur\")); compopt -o filenames 2>/dev/null; return ;;\n";
        else if (entry.Kind == TValueKind::Directory)
            out << "            COMPREPLY=($(compgen -d -- \"$cur\")); compopt -o filenames 2>/dev/null; return ;;\n";
        else
            out << "            return ;;\n";
    }
    // One word list is written for each command, with the * arm for the plain rows. A word
    // starting with a dash is completed from that list; any other gets files, and also the command
    // names while no command has been typed.
    out << "    esac\n"
           "    case \"$command\" in\n"
           "        help) COMPREPLY=($(compgen -W \"report profile features\" -- \"$cur\")); return ;;\n"
           "        report) words=\""
        << OptionWords(CommandReport)
        << "\" ;;\n"
           "        profile) words=\""
        << OptionWords(CommandProfile)
        << "\" ;;\n"
           "        features) words=\""
        << OptionWords(CommandFeatures)
        << "\" ;;\n"
           "        *) words=\""
        << OptionWords(CommandRows)
        << "\" ;;\n"
           "    esac\n"
           "    if [[ \"$cur\" == -* ]]; then\n"
           "        COMPREPLY=($(compgen -W \"$words\" -- \"$cur\"))\n"
           "    else\n"
           "        COMPREPLY=($(compgen -f -- \"$cur\"))\n"
           "        [[ -z \"$command\" ]] && COMPREPLY+=($(compgen -W \"report profile features help\" -- \"$cur\"))\n"
           "        compopt -o filenames 2>/dev/null\n"
           "    fi\n"
           "}\n"
           "complete -F _ormidex_stats ormidex-stats\n";
}

// One zsh _arguments argument of an option: its names, help and value.
std::string ZshArgument(const TOptionEntry& entry)
{
    // Keeps the help up to the first "(", ";" or ":" and then drops trailing blanks: "Rows to
    // write (default 5)" becomes "Rows to write".
    std::string help(entry.Help);
    if (const std::size_t cut = help.find_first_of("(;:"); cut != std::string::npos)
        help.resize(cut);
    while (!help.empty() && help.back() == ' ')
        help.pop_back();
    // A closing bracket would end the description early and a single quote would end the shell
    // word, so these characters turn into blanks.
    std::string clean;
    for (const char c : help)
        clean += c == '[' || c == ']' || c == '\'' || c == '\\' ? ' ' : c;
    std::string value;
    if (entry.Kind != TValueKind::Flag) {
        // The value is described as ":message:action". The action is a fixed list, a file or
        // directory completer, or a single blank, with which _arguments shows the message but
        // offers no matches.
        value = ":" + std::string(entry.TypeName) + ":";
        if (entry.Choices)
            value += "(" + Words(entry.Choices()) + ")";
        else if (entry.Kind == TValueKind::File)
            value += "_files";
        else if (entry.Kind == TValueKind::Directory)
            value += "_files -/";
        else
            value += " ";
    }
    const std::vector<std::string_view> names = Split(entry.Names);
    const std::string repeat = entry.Repeated ? "*" : "";
    std::string out;
    if (names.size() == 1) {
        out = "'" + repeat + std::string(names[0]) + "[" + clean + "]" + value + "'";
    } else {
        // Several names give '(-o --output)'{-o,--output}'[help]...'. The braces stay outside the
        // quotes so that zsh expands them into one specification per name, and the group in front
        // stops it offering one name once another was typed.
        std::string group = "(";
        for (const std::string_view name : names)
            group += (group.size() > 1 ? " " : "") + std::string(name);
        group += ")";
        out = "'" + group + "'{";
        for (std::size_t i = 0; i < names.size(); ++i)
            out += (i ? "," : "") + std::string(names[i]);
        out += "}'[" + clean + "]" + value + "'";
    }
    return out;
}

void Zsh(std::ostream& out)
{
    out << "#compdef ormidex-stats\n"
           "# zsh completion of ormidex-stats; generated from its option table.\n\n";
    // Writes the function of one command. Every line but the last ends in a backslash, so the file
    // argument has to come after the options to close the _arguments call.
    const auto arguments = [&](unsigned bit, const char* function) {
        out << function << "() {\n  _arguments -s \\\n"
            << "    '(- *)'{-h,--help}'[Show the help]' \\\n"
            << "    '(- *)'{-V,--version}'[Show the version]' \\\n";
        for (const TOptionEntry& entry : OptionTable())
            if (IsOption(entry) && (entry.Commands & bit) != 0)
                out << "    " << ZshArgument(entry) << " \\\n";
        out << "    '*:FASTA file:_files'\n}\n\n";
    };
    arguments(CommandReport, "_ormidex_stats_report");
    arguments(CommandProfile, "_ormidex_stats_profile");
    arguments(CommandFeatures, "_ormidex_stats_features");
    // The search starts at 2 because zsh counts words from 1 and the first is the program; the
    // bash script starts at 1 for the same reason, counting from 0. The first command word found
    // hands over to its own function.
    out << "_ormidex_stats() {\n"
           "  local i\n"
           "  for ((i = 2; i < CURRENT; i++)); do\n"
           "    case $words[i] in\n"
           "      report) _ormidex_stats_report; return ;;\n"
           "      profile) _ormidex_stats_profile; return ;;\n"
           "      features) _ormidex_stats_features; return ;;\n"
           "      help) _values command report profile features; return ;;\n"
           "    esac\n"
           "  done\n"
           "  _arguments -s \\\n"
           "    '(- *)'{-h,--help}'[Show the help]' \\\n"
           "    '(- *)'{-V,--version}'[Show the version]' \\\n";
    // Reached in the script when no command word precedes the cursor, so these are the options of
    // the plain rows.
    for (const TOptionEntry& entry : OptionTable())
        if (IsOption(entry) && (entry.Commands & CommandRows) != 0)
            out << "    " << ZshArgument(entry) << " \\\n";
    out << "    '1:command or FASTA file:{_alternative \"commands:command:(report profile help)\" \"files:FASTA "
           "file:_files\"}' \\\n"
           "    '*:FASTA file:_files'\n"
           "}\n\n"
           "_ormidex_stats \"$@\"\n";
}

} // namespace

int main(int argc, char** argv)
{
    // Any other number of arguments leaves an empty name, which matches neither shell and ends in
    // the usage message.
    const std::string_view shell = argc == 2 ? argv[1] : "";
    // The script is built in memory first; standard output stays empty on a usage error.
    std::ostringstream text;
    if (shell == "bash")
        Bash(text);
    else if (shell == "zsh")
        Zsh(text);
    else {
        std::fprintf(stderr, "usage: ormidex-stats-completions bash|zsh\n");
        return 2;
    }
    std::cout << text.str();
    return std::cout.good() ? 0 : 1;
}
