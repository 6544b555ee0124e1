/*
 * Checks the amino-acid table, the one-letter lookups and the class-name vocabularies. A new table
 * holds blank entries, and the preset step must leave it equal, letter by letter, to the table
 * from the test support. The lookups share one convention: numbers start at 1, and 0 means not
 * found.
 */
#include "amino_acids.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>

TEST(AminoAcidTable, StartsEmptyAndPresetsFillOnlyCodesAndNames)
{
    TAminoAcids table;
    EXPECT_EQ(table['A'], TAminoAcid{});
    EXPECT_EQ(table['A'].Code1, '\0');

    WritePresetAminoAcids(table);
    const TAminoAcids expected = PresetTable();
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        EXPECT_EQ(table[letter], expected[letter]) << letter;
}

TEST(AminoAcidTable, StandardIndexFollowsTheStandardOrder)
{
    const std::string order = "ACDEFGHIKLMNPQRSTVWY";
    // With i from 0, 'A' must give 1 and 'Y' 20, which leaves 0 free for other bytes.
    for (std::size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(StandardIndex(order[i]), i + 1) << order[i];
    for (const char other : std::string("BJOUXZ"))
        EXPECT_EQ(StandardIndex(other), 0) << other;
    // The length 5 keeps the final zero byte in the string. '@' and '[' are the neighbours of 'A'
    // and 'Z' in ASCII.
    for (const char outside : std::string("a@[-\0", 5))
        EXPECT_EQ(StandardIndex(outside), 0);
}

TEST(AminoAcidTable, ValidCode1SetHoldsExactlyTheTwentyStandardLetters)
{
    const std::string standard = "ACDEFGHIKLMNPQRSTVWY";
    // An int counter can reach 256 and end the loop. The cast then covers bytes from 128 up, which
    // are negative where char is signed.
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        const bool member = standard.find(c) != std::string::npos;
        EXPECT_EQ(ValidCode1Set.Contains(c), member) << b;
    }
}

TEST(AminoAcidTable, VocabulariesGiveClassNumbersByPosition)
{
    // A number has meaning only within its vocabulary: "neutral" is 3 here and 4 among the
    // structure classes.
    EXPECT_EQ(HydropathyClassNames.ClassOf("neutral"), 3);
    EXPECT_EQ(StructureClassNames.ClassOf("neutral"), 4);
    EXPECT_EQ(PolarityClassNames.ClassOf("nonpolar"), 2);
    EXPECT_EQ(ChargePolarityClassNames.ClassOf("nonpolar"), 4);
    EXPECT_EQ(ChargeClassNames.ClassOf("negatively charged"), 2);
    EXPECT_EQ(MetabolismClassNames.ClassOf("glucogenic & ketogenic"), 3);
    // Names match exactly, so a capital or a leading blank gives 0.
    EXPECT_EQ(VolumeClassNames.ClassOf("Small"), 0);
    EXPECT_EQ(VolumeClassNames.ClassOf(" small"), 0);

    EXPECT_EQ(StructureClassNames.Count(), 7u);
    EXPECT_EQ(VolumeClassNames.Count(), 5u);
    EXPECT_EQ(ChargePolarityClassNames.Count(), 4u);
    EXPECT_EQ(ChargeClassNames.Count(), 3u);
    EXPECT_EQ(PolarityClassNames.Count(), 2u);
    EXPECT_EQ(HydropathyClassNames.Count(), 3u);
    EXPECT_EQ(DietClassNames.Count(), 3u);
    EXPECT_EQ(MetabolismClassNames.Count(), 3u);
    // The index is the same 1-based class number, so 5 is the last of the five volume names.
    EXPECT_EQ(StructureClassNames[2], "sulfur-containing");
    EXPECT_EQ(VolumeClassNames[5], "very large");
    EXPECT_EQ(DietClassNames[2], "semi-essential");
}
