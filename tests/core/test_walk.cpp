#include "protein.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct WalkRun {
    TWalkError error;
    TCounterBlock counters;
};

WalkRun Walk(const std::string& seq, TWalkOptions options, const TAminoAcids& table = ShippedTable(),
             TStatistic statistic = TStatistic::Number)
{
    WalkRun run;
    run.error = WalkProtein(seq, options, table, statistic, run.counters);
    return run;
}

constexpr TWalkOptions Code1{false, false, true};
constexpr TWalkOptions Code1Lower{false, true, true};
constexpr TWalkOptions Code3Upper{true, false, true};
constexpr TWalkOptions Code3Exact{true, false, false};

} // namespace

TEST(ResidueCodes, IsValidCode1)
{
    EXPECT_TRUE(IsValidCode1('A', false));
    EXPECT_FALSE(IsValidCode1('a', false));
    EXPECT_TRUE(IsValidCode1('a', true));
    EXPECT_FALSE(IsValidCode1('b', true));
    EXPECT_FALSE(IsValidCode1('\xE1', true)); // only ASCII letters are upper-cased
    for (const char refused : std::string("BJOUXZ*1\t->"))
        EXPECT_FALSE(IsValidCode1(refused, true)) << refused;
}

TEST(ResidueCodes, Code3ToCode1)
{
    const TAminoAcids& table = ShippedTable();
    struct Case {
        const char* code;
        bool upper;
        char letter;
    };
    const Case cases[] = {
        {"Ala", false, 'A'}, {"Tyr", true, 'Y'},  {"ALA", true, 'A'}, {"ALA", false, '-'},
        {"ala", true, '-'},  {"aLa", true, '-'},  {"Asx", true, 'B'}, {"Glx", false, 'Z'},
        {"Xxx", true, 'X'},  {"XXX", true, 'X'},  {"---", true, '-'}, {"", true, '-'},
        {"Al", true, '-'},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Code3ToCode1(c.code, table, c.upper), c.letter) << c.code << ' ' << c.upper;

    // The first entry in letter order wins; a '-' entry lets the search go on.
    TAminoAcids dup;
    WritePresetAminoAcids(dup);
    dup['C'] = {'C', "Dup", "", 0, 0, 0, 0, 0, 0, 0, 0, 0};
    dup['D'] = {'D', "Dup", "", 0, 0, 0, 0, 0, 0, 0, 0, 0};
    dup['E'] = {'E', "DUP", "", 0, 0, 0, 0, 0, 0, 0, 0, 0};
    dup['J'].Code3 = "Kkk";
    dup['K'] = {'K', "Kkk", "", 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Code3ToCode1("Dup", dup, true), 'C');
    EXPECT_EQ(Code3ToCode1("DUP", dup, true), 'C'); // C's upper-case form comes before E's exact code
    EXPECT_EQ(Code3ToCode1("DUP", dup, false), 'E');
    EXPECT_EQ(Code3ToCode1("Kkk", dup, true), 'K');
}

TEST(Walk, AcceptedSequences)
{
    struct Case {
        std::string seq;
        TWalkOptions options;
        int32_t residues;
    };
    const Case cases[] = {
        {"ACDEFGHIKLMNPQRSTVWY", Code1, 20},
        {"acd", Code1Lower, 3},
        {"aCdY", Code1Lower, 4},
        {"", Code1, 0},
        {"", Code3Upper, 0},
        {"AlaGlyTyr", Code3Exact, 3},
        {"ALAGlyTYR", Code3Upper, 3},
        {"acd", {false, true, false}, 3},
    };
    for (const Case& c : cases) {
        const WalkRun run = Walk(c.seq, c.options);
        EXPECT_FALSE(run.error) << c.seq << ": " << run.error.Text();
        EXPECT_EQ(run.counters.ResidueCount, c.residues) << c.seq;
    }
    EXPECT_EQ(Walk("acd", Code1Lower).counters.AACounts, Walk("ACD", Code1).counters.AACounts);
}

TEST(Walk, RefusedCodesAndTheirMessages)
{
    struct Case {
        std::string seq;
        TWalkOptions options;
        std::string text;
    };
    const Case cases[] = {
        {"aC", Code1, "Invalid IUP/IUPAC code \"a\" at position 1"},
        {"ACB", Code1Lower, "Invalid IUP/IUPAC code \"B\" at position 3"},
        {"ACb", Code1Lower, "Invalid IUP/IUPAC code \"b\" at position 3"},
        {"X", Code1, "Invalid IUP/IUPAC code \"X\" at position 1"},
        {"AZ", Code1Lower, "Invalid IUP/IUPAC code \"Z\" at position 2"},
        {"AAJ", Code1, "Invalid IUP/IUPAC code \"J\" at position 3"},
        {"O", Code1, "Invalid IUP/IUPAC code \"O\" at position 1"},
        {"U", Code1, "Invalid IUP/IUPAC code \"U\" at position 1"},
        {"A*", Code1, "Invalid IUP/IUPAC code \"*\" at position 2"},
        {"A1", Code1, "Invalid IUP/IUPAC code \"1\" at position 2"},
        {"A\tC", Code1, "Invalid IUP/IUPAC code \"\t\" at position 2"},
        {"-", Code1, "Invalid IUP/IUPAC code \"-\" at position 1"},
        {">P1AC", Code1, "Invalid IUP/IUPAC code \">\" at position 1"},
        {std::string("A\0C", 3), Code1, std::string("Invalid IUP/IUPAC code \"") + '\0' + "\" at position 2"},
        // A non-ASCII character is named whole, at its first byte; later positions count bytes.
        {"A\xC3\xA9", Code1, "Invalid IUP/IUPAC code \"\xC3\xA9\" at position 2"},
        {"AC\xE2\x82\xAC", Code1, "Invalid IUP/IUPAC code \"\xE2\x82\xAC\" at position 3"},
        {"A\xC3", Code1, "Invalid IUP/IUPAC code \"\xC3\" at position 2"},   // cut short
        {"A\xC3G", Code1, "Invalid IUP/IUPAC code \"\xC3\" at position 2"},  // not UTF-8
        {"A\xA9", Code1, "Invalid IUP/IUPAC code \"\xA9\" at position 2"},
        {"AlaGlyA", Code3Upper, "Invalid 3-letter code format"},
        {"AlaGl", Code3Exact, "Invalid 3-letter code format"},
        {"AlaGlyAsx", Code3Upper, "Invalid 3-letter code \"Asx\" at position 7"},
        {"ALA", Code3Exact, "Invalid 3-letter code \"ALA\" at position 1"},
        {"Alaala", Code3Upper, "Invalid 3-letter code \"ala\" at position 4"},
        {"---", Code3Upper, "Invalid 3-letter code \"---\" at position 1"},
        {"GlyGlx", Code3Upper, "Invalid 3-letter code \"Glx\" at position 4"},
        {"XxxAla", Code3Upper, "Invalid 3-letter code \"Xxx\" at position 1"},
        {"Ala\xC3\xA9x", Code3Upper, "Invalid 3-letter code \"\xC3\xA9x\" at position 4"},
        {"AC", {true, true, true}, "Invalid 3-letter code format"}, // lowercase has no effect here
    };
    for (const Case& c : cases) {
        const WalkRun run = Walk(c.seq, c.options);
        EXPECT_TRUE(run.error) << c.seq;
        EXPECT_EQ(run.error.Text(), c.text) << c.seq;
    }
}

TEST(Walk, PositionsAndPartialTallies)
{
    const WalkRun code1 = Walk("ACDXA", Code1);
    EXPECT_EQ(code1.error.Kind, TWalkError::TKind::Code1);
    EXPECT_EQ(code1.error.Position, 4);
    EXPECT_EQ(code1.counters.ResidueCount, 3) << "residues before the error stay tallied";

    const WalkRun code3 = Walk("AlaCysXyzAla", Code3Upper);
    EXPECT_EQ(code3.error.Kind, TWalkError::TKind::Code3);
    EXPECT_EQ(code3.error.Position, 7);
    EXPECT_EQ(code3.counters.ResidueCount, 2);

    const WalkRun format = Walk("AlaC", Code3Upper);
    EXPECT_EQ(format.error.Kind, TWalkError::TKind::Format);
    EXPECT_EQ(format.counters.ResidueCount, 0) << "the walk does not run";
}

TEST(Walk, ThreeLetterTableWithoutEntriesRefusesEverything)
{
    TAminoAcids presets;
    WritePresetAminoAcids(presets);
    EXPECT_EQ(Walk("Ala", Code3Upper, presets).error.Text(), "Invalid 3-letter code \"Ala\" at position 1");
    // 1-letter codes do not need the table to be accepted.
    EXPECT_FALSE(Walk("ACD", Code1, presets).error);
}
