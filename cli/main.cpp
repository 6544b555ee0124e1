// ormidex-stats: the statistics of Ormidex for every protein of FASTA files, one row each.

#include "commands.h"
#include "safe_output.h"
#include "option_table.h"
#include "pk_sets.h"
#include "report_run.h"
#include "residue_scales.h"
#include "row_options.h"
#include "stats_run.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <limits>
#include <iostream>
#include <string_view>

#include <unistd.h>

namespace {

constexpr const char* Examples = R"(Examples:
  ormidex-stats proteome.fa.gz > counts.tsv
      the 20 residue counts and the molecular weight of every protein
  ormidex-stats --statistics all --percent --format csv -o stats.csv.gz proteome.fa
      every statistic, classes as percentages of the residues, in a gzip-compressed CSV file
  zcat part*.fa.gz | ormidex-stats --statistics structure,charge -
      two statistics of standard input
  ormidex-stats --three-letter --format jsonl peptides.fa
      3-letter codes (AlaGlyTyr), one JSON object per protein
  ormidex-stats --columns id,length,pi --no-header --quiet proteome.fa | sort -t$'\t' -k3,3n
      three columns, no header, nothing on standard error but errors
  ormidex-stats -q report proteome.fa.gz -o report.html
      the proteome at a glance (see 'ormidex-stats help report')
  ormidex-stats -s properties --pk-set IPC_protein --ph 7.4 --ph 5.5 proteome.fa
      pI and net charges with another pK set, with the charge at pH 7.4 and 5.5
  ormidex-stats features proteome.fa --set aac,dpc,ctd,paac -o features.npy
      descriptors for machine learning (see 'ormidex-stats features --help')
  ormidex-stats profile --scale hw --window 7 --edge 0.5 protein.fa
      a hydrophilicity profile (Hopp & Woods), one row per window
  ormidex-stats profile --kind hmoment --angle 160 peptides.fa
      the hydrophobic moment of each window of 11 residues for a beta strand

-j, -o, -q, --data, --residues, --three-letter, --lowercase and --format go before or after
the command's name alike. A file named like a command is read as ./report.

Exit status: 0 when every record was counted or the refused ones were skipped
(--on-invalid skip), 1 when a refused record got an error row (--on-invalid report) or
stopped the run (--on-invalid fail), 2 on a usage error or an input or output that could not
be read or written.)";

constexpr const char* ReportExamples = R"(Examples:
  ormidex-stats report proteome.fa.gz -o report.html
  ormidex-stats report a.fa b.fa -o report.html --json summary.json --multiqc mqc/
      two inputs, one series each and all together; then: multiqc mqc/
  ormidex-stats report proteome.fa --background uniprot_sprot.fa -o report.html
      composition against a reference, as log2 ratios
  ormidex-stats report --residues standard --pk-set IPC_protein proteome.fa -o report.html
      only the 20 amino acids (U, X or a final * refused); another pK set for pI and charge

Exit status: 0 when the report was written (refused records are part of it), 2 on a usage
error or an input or output that could not be read or written.)";

constexpr const char* FeaturesExamples = R"(Sets (--set, comma-separated, columns in the order given):
  aac (20), dpc (400), cksaap (400 per gap 0..K), tpc (8000), ctd (147), ctriad (343),
  moreau_broto, moran, geary (properties x lags), socn (2 x lag), qso (2 x (20 + lag)),
  paac (20 + lambda), apaac (20 + 2 lambda), descriptors (the residue descriptor families),
  properties (the numeric columns of --statistics properties)

Extended codes (U O B Z J X) keep their place but are left out: compositions count the
standard residues, pairs and lag terms only standard ones. Where a protein is too short for a
set, its values are empty and the warning column says why.

Examples:
  ormidex-stats features proteome.fa --set aac,dpc,ctd -o features.tsv
  ormidex-stats features proteome.fa.gz --set aac,ctd,ctriad,paac -o features.npy
      a float64 matrix, with features.columns.txt and features.ids.txt beside it
  ormidex-stats features proteome.fa --set tpc --sparse -o tpc.npz
      SciPy CSR: scipy.sparse.load_npz("tpc.npz")
  ormidex-stats features proteome.fa --set moran --properties KYTJ820101,HOPT810101 --lag 10

Exit status: 0 when every record was counted or the refused ones were skipped
(--on-invalid skip), 1 when a refused record got a row of empty values and its message, or
stopped the run (--on-invalid fail), 2 on a usage error or an input or output that could not
be read or written.)";

std::string Joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

// The command line built from the option table: the rows on the root, `profile` and `report` as
// subcommands. An option given before the subcommand's name lands on the root, one given after it
// on the subcommand (or, when the subcommand lacks it, on the root): both count for the command run.
class TCommandLine {
public:
    TCommandLine() : m_root(std::string(CommandTable()[0].Help), "ormidex-stats")
    {
        m_root.footer(Examples);
        m_root.set_version_flag("-V,--version", "ormidex-stats " ORMIDEX_VERSION);
        m_root.require_subcommand(0, 1);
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

    // 0 to run, or the exit status after help, version or a usage error.
    std::optional<int> Parse(int argc, char** argv)
    {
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
                return Usage("",
                             "help: unknown command \"" + m_helpCommand + "\" (choose from report, profile, features)");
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
            if (FindOption(bound.Entry->Key, m_command) == nullptr)
                return Usage(CommandName(), LongName(*bound.Entry) + ": not an option of 'ormidex-stats" +
                                                (m_command == CommandRows ? "" : " " + CommandName()) + "'");
            std::vector<std::string>& values = m_given.Values[std::string(bound.Entry->Key)];
            if (bound.Entry->Kind == TValueKind::Flag)
                values.resize(values.size() + bound.Option->count());
            else
                for (const std::string& value : bound.Option->results())
                    values.push_back(value);
        }
        if (!m_rootFiles.empty() && m_command != CommandRows)
            return Usage(CommandName(), "give the command's name before its files (" + m_rootFiles.front() +
                                            "); a file of that name is read as ./" + CommandName());
        std::vector<std::string>& files = m_given.Values["files"];
        files = m_command == CommandRows ? m_rootFiles : m_files[m_command];
        if (files.empty())
            m_given.Values.erase("files");
        m_given.CommandLine = "ormidex-stats";
        for (int i = 1; i < argc; ++i)
            m_given.CommandLine += " " + ShellQuoted(argv[i]);
        return std::nullopt;
    }

    TCommandBit Command() const noexcept { return m_command; }
    const TGiven& Given() const noexcept { return m_given; }

    // "ormidex-stats: TEXT" and how to get help; the usage error's status.
    int Usage(const std::string& command, const std::string& text) const
    {
        const std::string name = command.empty() ? "ormidex-stats" : "ormidex-stats " + command;
        std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", name.c_str(), text.c_str(), name.c_str());
        return ExitUsageOrFile;
    }
    std::string CommandName() const
    {
        for (const auto& [sub, bit] : m_subcommands)
            if (sub->parsed())
                return sub->get_name();
        return {};
    }

private:
    struct TBound {
        const TOptionEntry* Entry;
        CLI::App* App;
        CLI::Option* Option;
        TCommandBit Command;
    };

    void AddOptions(CLI::App& app, TCommandBit command)
    {
        for (const TOptionEntry& entry : OptionTable()) {
            if ((entry.Commands & command) == 0)
                continue;
            std::string help(entry.Help);
            if (entry.Choices && help.ends_with(": "))
                help += Joined(entry.Choices());
            if (entry.Key == "files") {
                std::vector<std::string>& files = command == CommandRows ? m_rootFiles : m_files[command];
                app.add_option("files", files, help)->type_name(std::string(entry.TypeName));
                continue;
            }
            CLI::Option* option = nullptr;
            if (entry.Kind == TValueKind::Flag) {
                option = app.add_flag(std::string(entry.Names))->description(help);
            } else {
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

// No input files: standard input, unless it is a terminal.
bool DefaultInput(std::vector<std::string>& inputs)
{
    if (!inputs.empty())
        return true;
    if (::isatty(STDIN_FILENO)) {
        std::fprintf(stderr,
                     "ormidex-stats: no input: give FASTA files, or - for standard input\n"
                     "Try 'ormidex-stats --help'.\n");
        return false;
    }
    inputs.push_back("-");
    return true;
}

// The rows' own options: statistics, columns, pK set, pHs, GRAVY's scale, what to do with an
// invalid record.
TOptionResult ReadRowOptions(const TGiven& given, TStatsOptions& options)
{
    if (auto error = ReadWalkOptions(given, options))
        return error;
    if (given.Has("format"))
        if (auto error = ParseFormat(given.Last("format"), options.Format))
            return error;
    options.Header = !given.Has("no-header");
    options.Columns.Percent = given.Has("percent");
    if (auto error =
            ParseStatisticsOption(given.Has("statistics") ? given.Last("statistics") : "number", options.Columns))
        return error;
    std::vector<double> pHs;
    for (const std::string& text : given.All("ph")) {
        double pH = 7.0;
        if (auto error = ParsePH(text, pH))
            return error;
        pHs.push_back(pH);
    }
    options.Columns.ChargePHs = ChargeColumnPHs(pHs);
    if (given.Has("columns"))
        if (auto error = ParseColumnsOption(given.Last("columns"), options.Columns))
            return error;
    if (given.Has("pk-set"))
        if (auto error = ParsePKSet(given.Last("pk-set"), options.Properties.PKSet))
            return error;
    if (given.Has("gravy-scale"))
        if (auto error = ParseScale(given.Last("gravy-scale"), options.Properties.GravyScale, "--gravy-scale"))
            return error;
    if (given.Has("gravy-normalise"))
        options.Properties.GravyScale =
            &NormalisedScale(options.Properties.GravyScale ? *options.Properties.GravyScale : KyteDoolittleScale);
    if (given.Has("sec-pka")) {
        double pK = 0.0;
        if (auto error = ParseNumber(given.Last("sec-pka"), pK, MinPH, MaxPH, "--sec-pka"))
            return error;
        if (options.Walk.Residues != TResidueSet::Extended)
            return TOptionError{"--sec-pka", given.Last("sec-pka"),
                                "needs --residues extended (U is no residue otherwise)"};
        options.Properties.SecPK = pK;
    }
    if (!options.Columns.Properties)
        for (const char* key : {"pk-set", "ph", "gravy-scale", "gravy-normalise", "sec-pka"})
            if (given.Has(key))
                return TOptionError{"--" + std::string(key), given.Last(key),
                                    "needs the properties statistic (--statistics properties or all)"};
    if (given.Has("hmoment-window")) {
        if (auto error =
                ParseWholeNumber(given.Last("hmoment-window"), options.HMomentWindow, 1, 1000, "--hmoment-window"))
            return error;
        if (!options.Columns.Peptide)
            return TOptionError{"--hmoment-window", given.Last("hmoment-window"),
                                "needs the peptide statistic (--statistics peptide or all)"};
    }
    if (given.Has("on-invalid"))
        if (auto error = ParseOnInvalid(given.Last("on-invalid"), options.OnInvalid))
            return error;
    return std::nullopt;
}

TOptionResult ReadProfileOptions(const TGiven& given, TProfileOptions& options)
{
    if (auto error = ReadWalkOptions(given, options))
        return error;
    if (given.Has("format"))
        if (auto error = ParseFormat(given.Last("format"), options.Format))
            return error;
    options.Header = !given.Has("no-header");
    TProfileSettings& settings = options.Settings;
    if (given.Has("kind"))
        if (auto error = ParseProfileKind(given.Last("kind"), settings.Kind))
            return error;
    // Each option belongs to one kind: given to another, it would be silently ignored.
    const auto onlyFor = [&](const char* key, TProfileKind kind, const char* kindName) -> TOptionResult {
        if (given.Has(key) && settings.Kind != kind)
            return TOptionError{"--" + std::string(key), given.Last(key), "needs --kind " + std::string(kindName)};
        return std::nullopt;
    };
    for (const char* key : {"scale", "edge", "edge-model", "normalise"})
        if (auto error = onlyFor(key, TProfileKind::Scale, "scale"))
            return error;
    if (auto error = onlyFor("angle", TProfileKind::HMoment, "hmoment"))
        return error;
    for (const char* key : {"ph", "pk-set"})
        if (auto error = onlyFor(key, TProfileKind::Charge, "charge"))
            return error;
    if (given.Has("pk-set") && !given.Has("ph"))
        return TOptionError{"--pk-set", given.Last("pk-set"), "needs --ph"};
    if (given.Has("scale"))
        if (auto error = ParseScale(given.Last("scale"), settings.Scale))
            return error;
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
    if (auto error = CheckProfileSettings(settings))
        return error;
    return std::nullopt;
}

int UsageError(const TOptionError& error)
{
    std::fprintf(stderr, "ormidex-stats: %s\nTry 'ormidex-stats --help'.\n", error.Message().c_str());
    return ExitUsageOrFile;
}

} // namespace

TOptionResult ReadCommandOptions(const TGiven& given, TCommandOptions& command)
{
    command.Inputs = given.All("files");
    command.Output = given.Last("output");
    command.DataFile = given.Last("data");
    command.Quiet = given.Has("quiet");
    if (given.Has("threads"))
        if (auto error = ParseThreads(given.Last("threads"), command.Threads))
            return error;
    if (given.Has("max-records"))
        if (auto error = ParseCount(given.Last("max-records"), command.MaxRecords, 1,
                                    std::numeric_limits<int64_t>::max(), "--max-records"))
            return error;
    return std::nullopt;
}

TOptionResult ReadWalkOptions(const TGiven& given, TRowOptions& row)
{
    TResidueSet residues = TResidueSet::Extended;
    if (given.Has("residues"))
        if (auto error = ParseResidueSet(given.Last("residues"), residues))
            return error;
    SetResidueSet(row, residues);
    row.Walk.Code3 = given.Has("three-letter");
    row.Walk.LowercaseCode1 = given.Has("lowercase");
    row.Walk.UppercaseCode3 = !given.Has("no-uppercase-codes");
    return std::nullopt;
}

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

    if (commandLine.Command() == CommandProfile) {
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

    TStatsOptions options;
    if (auto error = ReadCommandOptions(given, options))
        return UsageError(*error);
    if (auto error = ReadRowOptions(given, options))
        return UsageError(*error);
    if (!DefaultInput(options.Inputs))
        return ExitUsageOrFile;
    options.Columns.FileColumn = options.Inputs.size() > 1 && options.Columns.Selected.empty();
    options.Progress = ::isatty(STDERR_FILENO) != 0;
    return RunStats(options, stderr);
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
