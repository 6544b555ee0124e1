/*
 * Checks what a walk over a sequence adds up for each statistic: residues, weights and class
 * counts. Most tests run the whole walk through Count and look into the returned counter block;
 * one calls the tally routines directly. The residue count and total weight are kept whichever
 * statistic is chosen, while the arrays belong to particular statistics. Hand-made tables supply
 * class numbers that the shipped data would not exercise.
 */
#include "protein.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Walks with default options and hands back the counters. The error check is an EXPECT because
// gtest's ASSERT macros need a function that returns void; after an error the partial counts are
// still returned.
TCounterBlock Count(const std::string& seq, TStatistic statistic, const TAminoAcids& table = ShippedTable())
{
    TCounterBlock counters;
    const TWalkError error = WalkProtein(seq, TWalkOptions{}, table, statistic, counters);
    EXPECT_FALSE(error) << error.Text();
    return counters;
}

// The twenty letters once each, then 21 repeats, 41 in all, so that the classes fill unevenly and
// a swapped or lost count shows.
const std::string EveryAminoAcid = "ACDEFGHIKLMNPQRSTVWYWWYYKKAAAAGGGPPPEEEDD";
const std::string Ubiquitin = "MQIFVKTLTGKTITLEVEPSDTIENVKAKIQDKEGIPPDQQRLIFAGKQLEDGRTLSDYNIQKESTLHLVLRLRGG";

} // namespace

TEST(Tallies, NumberCountsAndWeighsPerAminoAcid)
{
    // Average residue masses (ExPASy ProtParam), as the shipped file holds them: A 71.0788, C 103.1388.
    const TCounterBlock aac = Count("AAC", TStatistic::Number);
    EXPECT_EQ(aac.ResidueCount, 3);
    // Slots follow the alphabetical order of the twenty letters and start at 1, so A is 1 and C is
    // 2.
    EXPECT_EQ(aac.AACounts[1], 2);
    EXPECT_EQ(aac.AACounts[2], 1);
    EXPECT_EQ(aac.AACounts.Sum(), 3);
    // The weight is summed per amino acid: 2 x 71.0788 = 142.1576 for A, and with C's 103.1388 the
    // total is 245.2964.
    EXPECT_DOUBLE_EQ(aac.AAMolWeights[1], 142.1576);
    EXPECT_DOUBLE_EQ(aac.AAMolWeights[2], 103.1388);
    EXPECT_DOUBLE_EQ(aac.TotalMolWeight, 245.2964);
}

TEST(Tallies, ProteinMolWeightAddsOneWater)
{
    const TCounterBlock ubiquitin = Count(Ubiquitin, TStatistic::Number);
    EXPECT_EQ(ubiquitin.ResidueCount, 76);
    EXPECT_NEAR(ProteinMolWeight(ubiquitin), 8564.84, 0.005);
    EXPECT_NEAR(ubiquitin.TotalMolWeight, 8564.84 - WaterMolWeight, 0.005) << "the counter stays a plain sum";
    // An empty chain weighs nothing; it must not come out as the weight of one water.
    EXPECT_EQ(ProteinMolWeight(Count("", TStatistic::Number)), 0.0);
}

TEST(Tallies, EachClassArraySumsToTheResidueCount)
{
    const int32_t n = static_cast<int32_t>(EveryAminoAcid.size());
    struct Case {
        TStatistic statistic;
        // Lambdas without captures convert to this pointer type, so each case can pick its own
        // array even where the array types differ.
        int32_t (*sum)(const TCounterBlock&);
    };
    // ChargePolarityCounts is listed twice because the polarity and the charge statistic each fill
    // it.
    const Case cases[] = {
        {TStatistic::Number, [](const TCounterBlock& c) { return c.AACounts.Sum(); }},
        {TStatistic::Structure, [](const TCounterBlock& c) { return c.ClassCounts.Sum(); }},
        {TStatistic::Volume, [](const TCounterBlock& c) { return c.VolumeCounts.Sum(); }},
        {TStatistic::Polarity, [](const TCounterBlock& c) { return c.PolarityCounts.Sum(); }},
        {TStatistic::Polarity, [](const TCounterBlock& c) { return c.ChargePolarityCounts.Sum(); }},
        {TStatistic::Charge, [](const TCounterBlock& c) { return c.ChargeCounts.Sum(); }},
        {TStatistic::Charge, [](const TCounterBlock& c) { return c.ChargePolarityCounts.Sum(); }},
        {TStatistic::Hydropathy, [](const TCounterBlock& c) { return c.HydropathyCounts.Sum(); }},
        {TStatistic::Diet, [](const TCounterBlock& c) { return c.DietCounts.Sum(); }},
        {TStatistic::Metabolism, [](const TCounterBlock& c) { return c.MetabolismCounts.Sum(); }},
    };
    for (const Case& c : cases) {
        const TCounterBlock counters = Count(EveryAminoAcid, c.statistic);
        // Each letter falls in exactly one class of the chosen kind, so the class sum must reach
        // this same number.
        EXPECT_EQ(counters.ResidueCount, n);
        EXPECT_EQ(c.sum(counters), n) << static_cast<int>(c.statistic);
    }
}

TEST(Tallies, OnlyTheChosenStatisticIsFilled)
{
    const TCounterBlock volume = Count("ACDKW", TStatistic::Volume);
    // Starts as an empty block and takes over just the fields a volume walk may fill; comparing
    // the other arrays with it shows that they were left at their initial state.
    TCounterBlock expected;
    expected.ResidueCount = volume.ResidueCount;
    expected.TotalMolWeight = volume.TotalMolWeight;
    expected.VolumeCounts = volume.VolumeCounts;
    EXPECT_EQ(volume.VolumeCounts.Sum(), 5);
    EXPECT_EQ(volume.AACounts, expected.AACounts);
    EXPECT_EQ(volume.AAMolWeights, expected.AAMolWeights);
    EXPECT_EQ(volume.ClassCounts, expected.ClassCounts);
    EXPECT_EQ(volume.ChargePolarityCounts, expected.ChargePolarityCounts);
    EXPECT_EQ(volume.MetabolismCounts, expected.MetabolismCounts);
    // A (very small), C D (small), K (large), W (very large)
    EXPECT_EQ(volume.VolumeCounts[1], 1);
    EXPECT_EQ(volume.VolumeCounts[2], 2);
    EXPECT_EQ(volume.VolumeCounts[4], 1);
    EXPECT_EQ(volume.VolumeCounts[5], 1);

    // Zero is tried on a copy that holds real counts, so the zeros below come from the call.
    TCounterBlock zeroed = volume;
    zeroed.Zero();
    EXPECT_EQ(zeroed.ResidueCount, 0);
    EXPECT_EQ(zeroed.TotalMolWeight, 0.0);
    EXPECT_EQ(zeroed.VolumeCounts.Sum(), 0);
}

TEST(Tallies, PropertiesCountOnlyResiduesAndWeight)
{
    const TCounterBlock properties = Count("ACDKW", TStatistic::Properties);
    const TCounterBlock number = Count("ACDKW", TStatistic::Number);
    EXPECT_EQ(properties.ResidueCount, 5);
    // The weight must agree with the one the Number statistic gives, although no per-letter
    // weights are kept here.
    EXPECT_DOUBLE_EQ(properties.TotalMolWeight, number.TotalMolWeight);
    const int32_t classSums = properties.AACounts.Sum() + properties.ClassCounts.Sum() + properties.VolumeCounts.Sum() +
                              properties.ChargePolarityCounts.Sum() + properties.PolarityCounts.Sum() +
                              properties.ChargeCounts.Sum() + properties.HydropathyCounts.Sum() +
                              properties.DietCounts.Sum() + properties.MetabolismCounts.Sum();
    EXPECT_EQ(classSums, 0);
    EXPECT_EQ(properties.AAMolWeights, TCounterBlock{}.AAMolWeights);
}

TEST(Tallies, ClassNumbersOutsideTheRangeAreLeftOut)
{
    // The presets cover the non-standard letters, so A, C, D and E are set up by hand. Code1 is
    // enough for the walk to accept a letter; weights may stay at their default.
    TAminoAcids table;
    WritePresetAminoAcids(table);
    table['A'].Code1 = 'A';
    // The structure classes 9, 0 and 8 for A, C and D lie just outside the valid 1 to 7, while E's
    // 7 is the last valid one.
    table['A'].StructClass = 9;
    table['A'].VolumeClass = 5;
    table['C'].Code1 = 'C';
    table['C'].StructClass = 0;
    table['D'].Code1 = 'D';
    table['D'].StructClass = 8;
    table['E'].Code1 = 'E';
    table['E'].StructClass = 7;
    table['E'].HydropathyClass = 200;

    const TCounterBlock structure = Count("ACDEE", TStatistic::Structure, table);
    // A class out of range costs the residue its class count but not its place in the total: of
    // ACDEE all five are counted, and just the two E reach class 7.
    EXPECT_EQ(structure.ResidueCount, 5);
    EXPECT_EQ(structure.ClassCounts.Sum(), 2);
    EXPECT_EQ(structure.ClassCounts[7], 2);

    const TCounterBlock hydropathy = Count("ACDEE", TStatistic::Hydropathy, table);
    // E's class 200 is out of range and the other letters were given no hydropathy class, so the
    // whole array stays zero.
    EXPECT_EQ(hydropathy.HydropathyCounts.Sum(), 0);
    EXPECT_EQ(Count("AAAA", TStatistic::Volume, table).VolumeCounts[5], 4);
}

TEST(Tallies, RoutinesAddOneResidueByDefault)
{
    const TAminoAcids& table = ShippedTable();
    TCounterBlock c;
    // No amount is passed, so each call must add one. The letters are chosen to land in different
    // slots of the arrays.
    TallyNumber('W', table, c.AACounts, c.AAMolWeights);
    TallyStructure('W', table, c.ClassCounts);
    TallyVolume('W', table, c.VolumeCounts);
    TallyPolarity('K', table, c.PolarityCounts, c.ChargePolarityCounts);
    TallyCharge('K', table, c.ChargeCounts, c.ChargePolarityCounts);
    TallyHydropathy('G', table, c.HydropathyCounts);
    TallyDiet('G', table, c.DietCounts);
    TallyMetabolism('K', table, c.MetabolismCounts);
    // W is the nineteenth of the twenty letters in alphabetical order.
    EXPECT_EQ(c.AACounts[19], 1);
    EXPECT_DOUBLE_EQ(c.AAMolWeights[19], 186.2132); // tryptophan's average residue mass (ExPASy)
    EXPECT_EQ(c.ClassCounts[3], 1);                 // aromatic
    EXPECT_EQ(c.VolumeCounts[5], 1);                // very large
    EXPECT_EQ(c.PolarityCounts[1], 1);              // polar
    EXPECT_EQ(c.ChargeCounts[1], 1);                // positively charged
    EXPECT_EQ(c.ChargePolarityCounts[1], 2);        // once each from polarity and charge
    EXPECT_EQ(c.HydropathyCounts[3], 1);            // neutral
    EXPECT_EQ(c.DietCounts[2], 1);                  // semi-essential
    EXPECT_EQ(c.MetabolismCounts[2], 1);            // ketogenic
    EXPECT_EQ(c.ResidueCount, 0) << "the routines touch only their own counters";
}
