/*
 * Builds the command line from the command and option tables and turns the parsed words into one
 * set of given values. The constructor registers the table's options on the root and the
 * subcommands and remembers each pairing in m_bound. Parse then walks m_bound, merges the values
 * by option key and checks them against the chosen command. It returns an exit status when help,
 * version or a usage error ends the run early, and otherwise leaves the results for Command() and
 * Given().
 */
#include "stats_parser.h"

#include "help_texts.h"
#include "report_run.h" // ShellQuoted
#include "stats_run.h"

#include <cstdio>
#include <iostream>

namespace {

std::string Joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

} // namespace

TCommandLine::TCommandLine() : m_root(std::string(CommandTable()[0].Help), "ormidex-stats")
{
    m_root.footer(RowsExamples);
    m_root.set_version_flag("-V,--version", "ormidex-stats " ORMIDEX_VERSION);
    // No subcommand is a valid choice, since the root itself runs the rows command.
    m_root.require_subcommand(0, 1);
    // The root's options are bound before the subcommands', and Parse relies on that order to put
    // their values first.
    AddOptions(m_root, CommandRows);
    for (const TCommandEntry& command : CommandTable().subspan(1)) {
        CLI::App* sub = m_root.add_subcommand(std::string(command.Name), std::string(command.Help));
        sub->fallthrough();
        sub->set_version_flag("-V,--version", "ormidex-stats " ORMIDEX_VERSION);
        AddOptions(*sub, command.Bit);
        m_subcommands.emplace_back(sub, command.Bit);
        if (command.Bit == CommandReport)
            sub->footer(ReportExamples);
        if (command.Bit == CommandFeatures)
            sub->footer(FeaturesExamples);
    }
    m_help = m_root.add_subcommand("help", "The help of ormidex-stats, or of one of its commands");
    m_help->set_version_flag("-V,--version", "ormidex-stats " ORMIDEX_VERSION);
    m_help->add_option("command", m_helpCommand, "report, profile or features")->type_name("COMMAND");
}

std::optional<int> TCommandLine::Parse(int argc, char** argv)
{
    // In CLI11 the help and version exceptions derive from ParseError, so they are caught first;
    // the last handler would report them as usage errors.
    try {
        m_root.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return m_root.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return m_root.exit(e);
    } catch (const CLI::ParseError& e) {
        return Usage(CommandName(), e.what());
    }
    if (m_help->parsed()) {
        for (const auto& [sub, bit] : m_subcommands)
            if (sub->get_name() == m_helpCommand) {
                std::cout << sub->help("ormidex-stats");
                return ExitOk;
            }
        if (!m_helpCommand.empty())
            return Usage("", "help: unknown command \"" + m_helpCommand + "\" (choose from report, profile, features)");
        // The root's own help: help() would show that of the subcommand parsed, "help".
        std::cout << m_root.get_formatter()->make_help(&m_root, "ormidex-stats", CLI::AppFormatMode::Normal);
        return ExitOk;
    }
    m_command = CommandRows;
    for (const auto& [sub, bit] : m_subcommands)
        if (sub->parsed())
            m_command = bit;
    // Each option once, the root's values (given first) before the subcommand's.
    for (const TBound& bound : m_bound) {
        if (bound.Option->count() == 0)
            continue;
        if (bound.App != &m_root && bound.Command != m_command)
            continue;
        // The root holds the options of the rows command, so one matched there may not belong to
        // the subcommand that runs. It is refused here rather than ignored.
        if (FindOption(bound.Entry->Key, m_command) == nullptr)
            return Usage(CommandName(), LongName(*bound.Entry) + ": not an option of 'ormidex-stats" +
                                            (m_command == CommandRows ? "" : " " + CommandName()) + "'");
        std::vector<std::string>& values = m_given.Values[std::string(bound.Entry->Key)];
        // A flag has no value to keep, so each occurrence adds an empty string: given twice, it
        // leaves two entries.
        if (bound.Entry->Kind == TValueKind::Flag)
            values.resize(values.size() + bound.Option->count());
        else
            for (const std::string& value : bound.Option->results())
                values.push_back(value);
    }
    // In "ormidex-stats a.fasta report" the file lands on the root, where the report command would
    // not look for it.
    if (!m_rootFiles.empty() && m_command != CommandRows)
        return Usage(CommandName(), "give the command's name before its files (" + m_rootFiles.front() +
                                        "); a file of that name is read as ./" + CommandName());
    // The "files" key stays in Values only when files were named; an empty list is erased again.
    std::vector<std::string>& files = m_given.Values["files"];
    files = m_command == CommandRows ? m_rootFiles : m_files[m_command];
    if (files.empty())
        m_given.Values.erase("files");
    // The program's plain name replaces argv[0], so the recorded line does not depend on the path
    // it was started by.
    m_given.CommandLine = "ormidex-stats";
    for (int i = 1; i < argc; ++i)
        m_given.CommandLine += " " + ShellQuoted(argv[i]);
    return std::nullopt;
}

// Usage("report", "x") prints "ormidex-stats report: x" and points to "ormidex-stats report
// --help". Returning the status lets Parse pass it straight on.
int TCommandLine::Usage(const std::string& command, const std::string& text) const
{
    const std::string name = command.empty() ? "ormidex-stats" : "ormidex-stats " + command;
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", name.c_str(), text.c_str(), name.c_str());
    return ExitUsageOrFile;
}

// Empty for the rows command, and also for "help", which is not in m_subcommands.
std::string TCommandLine::CommandName() const
{
    for (const auto& [sub, bit] : m_subcommands)
        if (sub->parsed())
            return sub->get_name();
    return {};
}

void TCommandLine::AddOptions(CLI::App& app, TCommandBit command)
{
    for (const TOptionEntry& entry : OptionTable()) {
        if ((entry.Commands & command) == 0)
            continue;
        std::string help(entry.Help);
        // A help text that ends in ": " is completed with the entry's current choices.
        if (entry.Choices && help.ends_with(": "))
            help += Joined(entry.Choices());
        if (entry.Key == "files") {
            // CLI11 keeps a reference to this vector and fills it during the parse. Inserting into
            // a std::map does not move its elements, so the references taken for earlier commands
            // stay valid.
            std::vector<std::string>& files = command == CommandRows ? m_rootFiles : m_files[command];
            app.add_option("files", files, help)->type_name(std::string(entry.TypeName));
            continue;
        }
        CLI::Option* option = nullptr;
        if (entry.Kind == TValueKind::Flag) {
            option = app.add_flag(std::string(entry.Names))->description(help);
        } else {
            // One value per occurrence, so in "--data FILE a.fasta" the last word remains an
            // input. Both policies accept a repeated option, which CLI11 would otherwise refuse.
            option = app.add_option(std::string(entry.Names))
                         ->description(help)
                         ->type_name(std::string(entry.TypeName))
                         ->expected(1)
                         ->allow_extra_args(false)
                         ->multi_option_policy(entry.Repeated ? CLI::MultiOptionPolicy::TakeAll
                                                              : CLI::MultiOptionPolicy::TakeLast);
        }
        m_bound.push_back({&entry, &app, option, command});
    }
}
