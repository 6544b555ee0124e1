// The windows' texts in the core: every class has its word, label and colour, and the texts
// stay those of the core's vocabularies where the windows show the class words themselves.

#include "peptide_properties.h"
#include "residue_descriptors.h"
#include "residue_scales.h"
#include "statistic_texts.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace st = statistic_texts;

TEST(StatisticTexts, EveryClassHasItsWordLabelAndColour)
{
    for (const st::TClassTexts& t : st::ClassStatistics) {
        const std::size_t n = t.Vocabulary->Count();
        EXPECT_EQ(t.Words.size(), n) << t.Heading;
        EXPECT_EQ(t.Labels.size(), n) << t.Heading;
        EXPECT_EQ(t.Colors.size(), n) << t.Heading;
        EXPECT_TRUE(t.RowTitles.empty() || t.RowTitles.size() == n) << t.Heading;
        EXPECT_EQ(t.Titles.size(), t.RowTitles.empty() ? 1u : 2u) << t.Heading;
    }
    for (const st::TTwoGridTexts& t : st::TwoGridStatistics) {
        EXPECT_EQ(t.Words.size(), t.Vocabulary->Count()) << t.Heading;
        EXPECT_EQ(t.Colors.size(), t.Vocabulary->Count()) << t.Heading;
        EXPECT_EQ(t.Labels2.size(), ChargePolarityClassNames.Count()) << t.Heading;
        EXPECT_EQ(t.Colors2.size(), ChargePolarityClassNames.Count()) << t.Heading;
    }
    // The Structure and Volume grids show the vocabularies' own words.
    EXPECT_EQ(st::ClassStatistics[0].Words[1], "sulfur-containing");
    EXPECT_EQ(st::ClassStatistics[1].Words[0], "very small");
}

TEST(StatisticTexts, ThePropertiesRowsNameDistinctColumns)
{
    std::set<std::string> columns;
    for (const st::TPropertyRow& row : st::PropertyRows) {
        EXPECT_TRUE(columns.insert(std::string(row.Column)).second) << row.Column;
        EXPECT_GE(row.Decimals, -1);
    }
    EXPECT_EQ(st::PropertyRows.size(), 23u); // the window's grid: 23 rows below its title row
    EXPECT_EQ(st::ScaleTitles.size(), ResidueScales.size());
}

// A grid's classification column is titled with the statistic's name in the main window's list,
// and every statistic finds its own texts.
TEST(StatisticTexts, GridTitlesAreTheStatisticsNames)
{
    const auto name = [](TStatistic s) { return StatisticNames[static_cast<std::size_t>(s)]; };
    for (const st::TClassTexts& t : st::ClassStatistics) {
        EXPECT_EQ(&st::ClassTextsOf(t.Statistic), &t);
        EXPECT_EQ(t.Titles.back(), name(t.Statistic)) << t.Heading;
    }
    for (const st::TTwoGridTexts& t : st::TwoGridStatistics) {
        EXPECT_EQ(&st::TwoGridTextsOf(t.Statistic), &t);
        EXPECT_EQ(t.Title, name(t.Statistic));
        EXPECT_EQ(t.Titles2[0], name(t.Statistic));
        EXPECT_EQ(t.Titles2[1], name(t.Statistic == TStatistic::Charge ? TStatistic::Polarity : TStatistic::Charge));
    }
    EXPECT_EQ(st::CountTitle, st::NumberTitles[3]);
    EXPECT_EQ(st::PercentTitle, st::NumberTitles[5]);
}

// The peer values' grids name the peptide statistic's columns: the families' columns in the
// descriptors' order, one class text per class, and rows of columns that no other row names.
TEST(StatisticTexts, ThePeerValuesNameThePeptideColumns)
{
    std::vector<std::string> names;
    for (const st::TDescriptorFamily& family : st::DescriptorFamilies)
        for (int k = 1; k <= family.Count; ++k)
            names.push_back(std::string(family.Prefix) + std::to_string(k));
    const auto& descriptors = DescriptorNames();
    EXPECT_EQ(names, std::vector<std::string>(descriptors.begin(), descriptors.end()));
    EXPECT_EQ(st::PeptideClassTexts.size(), PeptideClassNames.size());
    std::set<std::string> columns;
    for (const st::TPropertyRow& row : st::PropertyRows)
        columns.insert(std::string(row.Column));
    for (const st::TPropertyRow& row : st::PeptideRows)
        EXPECT_TRUE(columns.insert(std::string(row.Column)).second) << row.Column;
}
