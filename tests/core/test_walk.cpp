/*
 * Checks how sequences are decoded in one-letter and three-letter coding, and what a walk reports
 * when it stops. The tests go from the single code checks to whole walks, then to tables with
 * missing or duplicate entries. A walk returns an error value and fills a counter block; on a bad
 * code the block keeps the residues before it, so many tests look at both. Tables are either the
 * shipped one or built in the test, starting from the presets.
 */
#include "protein.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

// Holds the error beside the counters because a failed walk still leaves meaningful counts.
struct WalkRun {
    TWalkError error;
    TCounterBlock counters;
};

// Runs one walk without judging it, since many callers expect an error.
WalkRun Walk(const std::string& seq, TWalkOptions options, const TAminoAcids& table = ShippedTable(),
             TStatistic statistic = TStatistic::Number)
{
    WalkRun run;
    run.error = WalkProtein(seq, options, table, statistic, run.counters);
    return run;
}

// The flags are, in order: the sequence is in three-letter codes, lower-case one-letter codes are
// accepted, and all-capital three-letter codes are accepted. The second has no effect on
// three-letter input, and the third none on one-letter input.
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
    // Upper-casing gives B, which is a preset entry but not one of the twenty, so it is still
    // refused.
    EXPECT_FALSE(IsValidCode1('b', true));
    EXPECT_FALSE(IsValidCode1('\xE1', true)); // only ASCII letters are upper-cased
    // Takes in the six preset letters as well as symbols, a digit and a tab; the lower-case option
    // must not let these through.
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
    // A '-' in the last field means that nothing was found. The flag admits the code as stored and
    // its full upper-case form, so "ALA" passes while "ala" and "aLa" do not. Asx, Glx and Xxx do
    // decode here; refusing them is the walk's task.
    const Case cases[] = {
        {"Ala", false, 'A'}, {"Tyr", true, 'Y'}, {"ALA", true, 'A'},  {"ALA", false, '-'}, {"ala", true, '-'},
        {"aLa", true, '-'},  {"Asx", true, 'B'}, {"Glx", false, 'Z'}, {"Xxx", true, 'X'},  {"XXX", true, 'X'},
        {"---", true, '-'},  {"", true, '-'},    {"Al", true, '-'},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Code3ToCode1(c.code, table, c.upper), c.letter) << c.code << ' ' << c.upper;

    // The first entry in letter order wins; a '-' entry lets the search go on.
    TAminoAcids dup;
    WritePresetAminoAcids(dup);
    dup['C'] = {'C', "Dup", "", 0, 0, 0, 0, 0, 0, 0, 0, 0};
    dup['D'] = {'D', "Dup", "", 0, 0, 0, 0, 0, 0, 0, 0, 0};
    dup['E'] = {'E', "DUP", "", 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // J keeps the '-' it got from the presets as its one-letter code, so it matches "Kkk" first
    // yet cannot be the answer.
    dup['J'].Code3 = "Kkk";
    dup['K'] = {'K', "Kkk", "", 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Code3ToCode1("Dup", dup, true), 'C');
    EXPECT_EQ(Code3ToCode1("DUP", dup, true), 'C'); // C's upper-case form comes before E's exact code
    // Without the flag C's "Dup" no longer matches, and the search reaches E.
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
    // An empty sequence is valid in both codings and counts zero residues. The last case shows
    // that one-letter input does not need the third flag.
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
    // Lower-case input must land in the same slots as upper-case input, not just give the same
    // number of residues.
    EXPECT_EQ(Walk("acd", Code1Lower).counters.AACounts, Walk("ACD", Code1).counters.AACounts);
}

TEST(Walk, RefusedCodesAndTheirMessages)
{
    struct Case {
        std::string seq;
        TWalkOptions options;
        std::string text;
    };
    // Positions are byte positions counted from 1, and the code is quoted as typed: "ACb" reports
    // "b", not "B". A three-letter sequence whose length is no multiple of three fails as a whole,
    // without a position. The case with a NUL passes its length of 3, since the string would
    // otherwise end after the A. In "Alaxy\xC3\xA9zz" the second code is x, y and the first byte
    // of a two-byte character; the message adds the missing byte.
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
        {"A\xF0\x9F\x98\x80", Code1, "Invalid IUP/IUPAC code \"\xF0\x9F\x98\x80\" at position 2"},
        // A byte that starts no well-formed character is shown as U+FFFD; the text stays UTF-8.
        {"A\xC3", Code1, "Invalid IUP/IUPAC code \"\xEF\xBF\xBD\" at position 2"}, // cut short
        {"A\xC3G", Code1, "Invalid IUP/IUPAC code \"\xEF\xBF\xBD\" at position 2"},
        {"A\xA9", Code1, "Invalid IUP/IUPAC code \"\xEF\xBF\xBD\" at position 2"}, // a stray continuation
        {"\xFF"
         "A",
         Code1, "Invalid IUP/IUPAC code \"\xEF\xBF\xBD\" at position 1"},
        {"A\xC0\x80", Code1, "Invalid IUP/IUPAC code \"\xEF\xBF\xBD\" at position 2"},         // overlong
        {"A\xED\xA0\x80", Code1, "Invalid IUP/IUPAC code \"\xEF\xBF\xBD\" at position 2"},     // surrogate
        {"A\xF4\x90\x80\x80", Code1, "Invalid IUP/IUPAC code \"\xEF\xBF\xBD\" at position 2"}, // past U+10FFFF
        {"AlaGlyA", Code3Upper, "Invalid 3-letter code format"},
        {"AlaGl", Code3Exact, "Invalid 3-letter code format"},
        {"AlaGlyAsx", Code3Upper, "Invalid 3-letter code \"Asx\" at position 7"},
        {"ALA", Code3Exact, "Invalid 3-letter code \"ALA\" at position 1"},
        {"Alaala", Code3Upper, "Invalid 3-letter code \"ala\" at position 4"},
        {"---", Code3Upper, "Invalid 3-letter code \"---\" at position 1"},
        {"GlyGlx", Code3Upper, "Invalid 3-letter code \"Glx\" at position 4"},
        {"XxxAla", Code3Upper, "Invalid 3-letter code \"Xxx\" at position 1"},
        {"Ala\xC3\xA9x", Code3Upper, "Invalid 3-letter code \"\xC3\xA9x\" at position 4"},
        // A character that the three bytes cut is named whole; the position stays the code's.
        {"Alaxy\xC3\xA9zz", Code3Upper, "Invalid 3-letter code \"xy\xC3\xA9\" at position 4"},
        {"Alax\xF0\x9F\x98\x80y", Code3Upper, "Invalid 3-letter code \"x\xF0\x9F\x98\x80\" at position 4"},
        {"\xA9zzAla", Code3Upper, "Invalid 3-letter code \"\xEF\xBF\xBDzz\" at position 1"},
        {"Al\xFF", Code3Exact, "Invalid 3-letter code \"Al\xEF\xBF\xBD\" at position 1"},
        {"Gly\xC3x\xC3", Code3Exact, "Invalid 3-letter code \"\xEF\xBF\xBDx\xEF\xBF\xBD\" at position 4"},
        {"AC", {true, true, true}, "Invalid 3-letter code format"}, // lowercase has no effect here
    };
    for (const Case& c : cases) {
        const WalkRun run = Walk(c.seq, c.options);
        EXPECT_TRUE(run.error) << c.seq;
        // Comparing std::string objects takes in an embedded NUL, where a C string comparison
        // would stop at it.
        EXPECT_EQ(run.error.Text(), c.text) << c.seq;
    }
}

TEST(Walk, PositionsAndPartialTallies)
{
    // X is the fourth letter, so A, C and D are counted and the A after it is not.
    const WalkRun code1 = Walk("ACDXA", Code1);
    EXPECT_EQ(code1.error.Kind, TWalkError::TKind::Code1);
    EXPECT_EQ(code1.error.Position, 4);
    EXPECT_EQ(code1.counters.ResidueCount, 3) << "residues before the error stay tallied";

    const WalkRun code3 = Walk("AlaCysXyzAla", Code3Upper);
    EXPECT_EQ(code3.error.Kind, TWalkError::TKind::Code3);
    // Two whole codes of three bytes come first, so the bad one starts at byte 7.
    EXPECT_EQ(code3.error.Position, 7);
    EXPECT_EQ(code3.counters.ResidueCount, 2);

    // Four bytes are no multiple of three. The length is checked before any decoding, so even the
    // complete Ala is not counted.
    const WalkRun format = Walk("AlaC", Code3Upper);
    EXPECT_EQ(format.error.Kind, TWalkError::TKind::Format);
    EXPECT_EQ(format.counters.ResidueCount, 0) << "the walk does not run";
}

TEST(Walk, ShippedTableAcceptsTheTwentyInBothCodings)
{
    // Both strings name the same twenty amino acids, so the loop can expect the same counts from
    // either coding.
    const WalkRun code1 = Walk("ACDEFGHIKLMNPQRSTVWY", Code1);
    const WalkRun code3 = Walk("AlaCysAspGluPheGlyHisIleLysLeuMetAsnProGlnArgSerThrValTrpTyr", Code3Exact);
    for (const WalkRun* run : {&code1, &code3}) {
        EXPECT_FALSE(run->error) << run->error.Text();
        for (std::size_t i = 1; i <= 20; ++i) {
            EXPECT_EQ(run->counters.AACounts[i], 1) << i;
            // The lightest residue, glycine, weighs about 57, so this bound catches a weight left
            // at zero without repeating the table.
            EXPECT_GT(run->counters.AAMolWeights[i], 50.0) << i;
        }
    }
}

// A residue whose amino acid the data file did not give (a missing file, a reading stopped by a
// bad line, a file without that line) is refused, never counted with weight 0 and no classes.
TEST(Walk, AminoAcidWithoutDataIsRefused)
{
    // In this table the twenty standard letters have no data, as when no line of the file was
    // read.
    const TAminoAcids presets = PresetTable();
    const WalkRun none = Walk("ACD", Code1, presets);
    EXPECT_EQ(none.error.Kind, TWalkError::TKind::NoData);
    EXPECT_EQ(none.error.Text(), "No data read from aa.txt for amino acid \"A\" at position 1");
    EXPECT_EQ(none.counters.ResidueCount, 0);
    EXPECT_EQ(none.counters.TotalMolWeight, 0.0);
    // Without entries no 3-letter code decodes at all.
    EXPECT_EQ(Walk("Ala", Code3Upper, presets).error.Text(), "Invalid 3-letter code \"Ala\" at position 1");

    // Reading stopped at the line for D (column 30 holds an x): A and C are whole, D has its codes
    // and weight, E and later letters have nothing.
    std::string broken = ShippedText();
    // The search lands on the line break before D, so adding 30 reaches the thirtieth column of
    // that line, counted from 1.
    broken[broken.find("\nD ") + 30] = 'x';
    TAminoAcids stopped;
    WritePresetAminoAcids(stopped);
    // The reader fills the table it was given as it goes, so the entries read before the bad line
    // remain in it after the error.
    TAminoAcidReader reader(stopped);
    reader.Feed(broken);
    // An ASSERT, because the cases below hold just for a table whose reading stopped at this very
    // field.
    ASSERT_EQ(reader.Finish().Message, "\"x\" is an invalid integer");

    struct Case {
        std::string seq;
        TWalkOptions options;
        std::string text;
        int32_t counted;
    };
    // The first failing residue decides the message: "ACDEX" reports the missing E, "ACDXE" the
    // invalid X. D counts as present although its line broke off. In three-letter coding a missing
    // entry has no code to match, so Glu is reported as invalid and not as lacking data.
    const Case cases[] = {
        {"ACDCE", Code1, "No data read from aa.txt for amino acid \"E\" at position 5", 4},
        {"acdw", Code1Lower, "No data read from aa.txt for amino acid \"W\" at position 4", 3},
        {"ACDEX", Code1, "No data read from aa.txt for amino acid \"E\" at position 4", 3},
        {"ACDXE", Code1, "Invalid IUP/IUPAC code \"X\" at position 4", 3},
        {"AlaAspGlu", Code3Upper, "Invalid 3-letter code \"Glu\" at position 7", 2},
    };
    for (const Case& c : cases) {
        const WalkRun run = Walk(c.seq, c.options, stopped);
        EXPECT_EQ(run.error.Text(), c.text) << c.seq;
        EXPECT_EQ(run.counters.ResidueCount, c.counted) << c.seq;
    }

    // A 3-letter code that decodes to a letter whose own entry was never filled.
    TAminoAcids odd = PresetTable();
    // The entry for C now answers "Ala" with the letter A, but A's own entry is empty. The walk
    // has to check the entry of the decoded letter, not the one where the code was found.
    odd['C'].Code1 = 'A';
    odd['C'].Code3 = "Ala";
    const WalkRun decoded = Walk("Ala", Code3Exact, odd);
    EXPECT_EQ(decoded.error.Kind, TWalkError::TKind::NoData);
    EXPECT_EQ(decoded.error.Text(), "No data read from aa.txt for amino acid \"A\" at position 1");
}

namespace {

// Builds an entry with just the fields the next test looks at; the others keep their defaults.
TAminoAcid Entry(char letter, const char* code3, uint8_t volumeClass, double weight)
{
    TAminoAcid entry;
    entry.Code1 = letter;
    entry.Code3 = code3;
    entry.MolWeight = weight;
    entry.VolumeClass = volumeClass;
    return entry;
}

} // namespace

// Codes that repeat are decoded once per walk; a repeat must count as the same letter again.
TEST(Walk, RepeatedThreeLetterCodesCountAsTheirFirstDecoding)
{
    // The third code is the capital form of one already seen, and must reach alanine as well.
    const WalkRun upper = Walk("AlaAlaALAGlyGLY", Code3Upper, ShippedTable(), TStatistic::Hydropathy);
    EXPECT_FALSE(upper.error) << upper.error.Text();
    EXPECT_EQ(upper.counters.ResidueCount, 5);
    EXPECT_EQ(upper.counters.HydropathyCounts[1], 3); // alanine: hydrophobic
    EXPECT_EQ(upper.counters.HydropathyCounts[3], 2); // glycine: neutral
    const WalkRun upperNumber = Walk("AlaAlaALAGlyGLY", Code3Upper);
    EXPECT_EQ(upperNumber.counters.AACounts[1], 3);
    // Slot 6 is G, the sixth of the twenty letters.
    EXPECT_EQ(upperNumber.counters.AACounts[6], 2);
    // ExPASy average residue masses, as in the shipped file: 3 x 71.0788 + 2 x 57.0519
    EXPECT_NEAR(upperNumber.counters.TotalMolWeight, 327.3402, 1e-9);

    const WalkRun exact = Walk("AlaAlaALAGlyGLY", Code3Exact, ShippedTable(), TStatistic::Hydropathy);
    // Having decoded "Ala" twice must not make "ALA" acceptable: the third code, at byte 7, is
    // still refused.
    EXPECT_EQ(exact.error.Text(), "Invalid 3-letter code \"ALA\" at position 7");
    EXPECT_EQ(exact.counters.ResidueCount, 2);
    EXPECT_EQ(exact.counters.HydropathyCounts[1], 2);
    // The walk stopped before the first Gly.
    EXPECT_EQ(exact.counters.HydropathyCounts[3], 0);
    // Alternating codes show that a remembered decoding is not mixed up with the one before it.
    const WalkRun exactRepeats = Walk("GlyAlaGlyAlaGly", Code3Exact, ShippedTable(), TStatistic::Hydropathy);
    EXPECT_EQ(exactRepeats.counters.HydropathyCounts[1], 2);
    EXPECT_EQ(exactRepeats.counters.HydropathyCounts[3], 3);

    // Duplicate and mixed-case codes: C and D share "Dup", E has "DUP", K has "kKk", M has "KKK".
    TAminoAcids table = PresetTable();
    // Each letter has its own volume class and its own power of ten as weight, so both the class
    // counts and the total show which letter every code was decoded to.
    table['C'] = Entry('C', "Dup", 1, 1.0);
    table['D'] = Entry('D', "Dup", 2, 10000.0);
    table['E'] = Entry('E', "DUP", 3, 10.0);
    table['K'] = Entry('K', "kKk", 4, 100.0);
    table['M'] = Entry('M', "KKK", 5, 1000.0);
    // Eight codes: Dup, DUP, kKk and KKK, each twice and in changing order.
    const std::string seq = "DupDUPkKkKKKDupDUPKKKkKk";
    struct Case {
        TWalkOptions options;
        std::array<int32_t, 5> volumeCounts; // C, D, E, K, M in volume classes 1 to 5
        double weight;
    };
    // With capitals allowed, DUP joins C and KKK joins K: 4 x 1 + 4 x 100 = 404. With exact codes
    // C, E, K and M each get two: 2 + 20 + 200 + 2000 = 2222. D shares C's code and comes later in
    // letter order, so it gets none.
    const Case cases[] = {
        {Code3Upper, {4, 0, 0, 4, 0}, 404.0}, // DUP is C's code in upper case, KKK is K's
        {Code3Exact, {2, 0, 2, 2, 2}, 2222.0},
    };
    for (const Case& c : cases) {
        const WalkRun volume = Walk(seq, c.options, table, TStatistic::Volume);
        EXPECT_FALSE(volume.error) << volume.error.Text();
        EXPECT_EQ(volume.counters.ResidueCount, 8);
        EXPECT_DOUBLE_EQ(volume.counters.TotalMolWeight, c.weight);
        // The expected counts are indexed from 0 and the volume classes from 1.
        for (std::size_t k = 0; k < 5; ++k)
            EXPECT_EQ(volume.counters.VolumeCounts[k + 1], c.volumeCounts[k]) << k + 1;
        const WalkRun number = Walk(seq, c.options, table);
        // The per-letter counts must agree with the class counts, so a repeated code is tallied
        // alike under either statistic.
        EXPECT_EQ(number.counters.AACounts[StandardIndex('C')], c.volumeCounts[0]);
        EXPECT_EQ(number.counters.AACounts[StandardIndex('D')], c.volumeCounts[1]);
        EXPECT_EQ(number.counters.AACounts[StandardIndex('E')], c.volumeCounts[2]);
        EXPECT_EQ(number.counters.AACounts[StandardIndex('K')], c.volumeCounts[3]);
        EXPECT_EQ(number.counters.AACounts[StandardIndex('M')], c.volumeCounts[4]);
    }
}
