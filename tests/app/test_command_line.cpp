/*
 * Checks how the program's arguments are sorted into a command, a file and the arguments left for
 * Qt. Rows of arguments with their expected results go through Parse to ParseCommandLine, and one
 * parameterized test compares the outcome field by field. Separate tests cover the self-check flag
 * and the help text.
 */
#include "command_line.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

TCommandLine Parse(std::vector<const char*> arguments)
{
    // The program's name takes index 0, as in argv, so the expected QtArguments count from 1:
    // "-platform offscreen p.fasta" gives {1, 2}.
    arguments.insert(arguments.begin(), "ormidex");
    return ParseCommandLine(static_cast<int>(arguments.size()), arguments.data());
}

struct TCase {
    std::vector<const char*> Arguments;
    TCommand Command;
    std::string File;
    std::vector<int> QtArguments;
    std::string ErrorPart; // a part of the message, for Misuse
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in TCase's namespace. The
// quotes keep an empty argument visible.
void PrintTo(const TCase& c, std::ostream* out)
{
    *out << "ormidex";
    for (const char* argument : c.Arguments)
        *out << " \"" << argument << '"';
}

class CommandLine : public ::testing::TestWithParam<TCase> {};

TEST_P(CommandLine, Reads)
{
    const TCase& c = GetParam();
    const TCommandLine line = Parse(c.Arguments);
    EXPECT_EQ(line.Command, c.Command);
    // Compared for every command: "a.fasta b.fasta" is Misuse and must leave File empty, although
    // a first file was given.
    EXPECT_EQ(line.File, c.File);
    EXPECT_EQ(line.QtArguments, c.QtArguments);
    if (c.Command == TCommand::Misuse) {
        EXPECT_NE(line.Error.find(c.ErrorPart), std::string::npos) << line.Error;
        EXPECT_EQ(line.Error.find('\n'), std::string::npos) << "one line";
    }
    // No row passes --self-check, so the flag must stay off whatever the command.
    EXPECT_FALSE(line.SelfCheck);
}

// A request for help does not excuse an unknown option before it: "-x --help" is Misuse, while
// "p.fasta --version" is Version and drops the file.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLine,
    ::testing::Values(TCase{{}, TCommand::Run, "", {}, ""}, TCase{{"p.fasta"}, TCommand::Run, "p.fasta", {}, ""},
                      TCase{{"-"}, TCommand::Run, "-", {}, ""}, TCase{{"--help"}, TCommand::Help, "", {}, ""},
                      TCase{{"-h"}, TCommand::Help, "", {}, ""},
                      TCase{{"p.fasta", "--version"}, TCommand::Version, "", {}, ""},
                      TCase{{"--bogus"}, TCommand::Misuse, "", {}, "\"--bogus\""},
                      TCase{{"-x", "--help"}, TCommand::Misuse, "", {}, "\"-x\""},
                      TCase{{"a.fasta", "b.fasta"}, TCommand::Misuse, "", {}, "\"b.fasta\""},
                      TCase{{""}, TCommand::Misuse, "", {}, "empty"},
                      // After "--" everything is a file, even what looks like an option of ours or of Qt's.
                      TCase{{"--", "--help"}, TCommand::Run, "--help", {}, ""},
                      TCase{{"--", "-style"}, TCommand::Run, "-style", {}, ""},
                      // Qt's own options and their values go to Qt, with one dash or two.
                      TCase{{"-platform", "offscreen", "p.fasta"}, TCommand::Run, "p.fasta", {1, 2}, ""},
                      TCase{{"p.fasta", "--style", "Fusion"}, TCommand::Run, "p.fasta", {2, 3}, ""},
                      TCase{{"-style=Fusion", "-reverse"}, TCommand::Run, "", {1, 2}, ""},
                      TCase{{"-qmljsdebugger=port:1234"}, TCommand::Run, "", {1}, ""},
                      TCase{{"-platform"}, TCommand::Run, "", {1}, ""},
                      // Qt reads no "=" form of these, so neither do we.
                      TCase{{"-platform=offscreen"}, TCommand::Misuse, "", {}, "-platform=offscreen"},
                      TCase{{"-qmljsdebugger"}, TCommand::Misuse, "", {}, "-qmljsdebugger"}));

TEST(CommandLine, SelfCheckIsAnOptionOfItsOwn)
{
    const TCommandLine line = Parse({"--self-check", "p.fasta"});
    EXPECT_EQ(line.Command, TCommand::Run);
    EXPECT_TRUE(line.SelfCheck);
    EXPECT_EQ(line.File, "p.fasta");
    EXPECT_EQ(Parse({"--", "--self-check"}).File, "--self-check");
}

TEST(CommandLine, HelpNamesTheInstalledTable)
{
    const std::string help = HelpText("/opt/ormidex/share/ormidex");
    // rfind limited to position 0 can match only at the start, so this tests a prefix.
    EXPECT_EQ(help.rfind("Usage: ormidex [OPTION]... [FILE]\n", 0), 0u) << help;
    EXPECT_NE(help.find("/opt/ormidex/share/ormidex/aa.txt"), std::string::npos) << help;
    EXPECT_EQ(help.find("self-check"), std::string::npos) << "the tests' own option stays out of sight";
}

} // namespace
