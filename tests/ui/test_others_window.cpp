/*
 * Checks the window that one form uses for three classifications: hydropathy, diet requirement and
 * metabolism. The Classifications table holds the expected texts and colours; SetInputs fills the
 * form's public fields, FormActivate rebuilds the display from them, and ExpectShows compares
 * texts, bars and slices with the table row. The number cells are compared separately by the
 * tests. The last test reaches the shared fAAOthers through the Counts button instead, to check
 * that the main window hands over the right values.
 */
#include "class_window_support.h"

#include <QLabel>

#include <array>

namespace {

// The same colour is given twice because bars and slices are read back in opposite byte orders:
// $0080FF has blue 00, green 80 and red FF, which is #ff8000. Change both together.
struct Classification {
    int32_t k;
    const char* statistic; // its name in the main window's list
    const char* heading;
    const char* names;                 // column 0 of sgCounts, the title first
    const char* labels;                // lcsLabels
    QStringList marks;                 // under x = 1..3
    std::array<const char*, 3> bars;   // colours of lcsData's items, 0x00BBGGRR
    std::array<const char*, 3> slices; // the same as RGB
};

// Ordered by k, so entry k - 1 belongs to classification k. The tests pick rows by index and
// depend on this order.
const Classification Classifications[] = {
    {1,
     "Hydropathy",
     "Classification by hydropathy",
     "Hydropathy|hydrophobic|hydrophilic|neutral",
     "1|1|?|hydrophobic 2|2|?|hydrophilic 3|3|?|neutral",
     {"hydrophobic", "hydrophilic", "neutral"},
     {"$FF8080", "$FF80FF", "$FFFFFF"},
     {"#8080ff", "#ff80ff", "#ffffff"}},
    {2,
     "Diet-requirement",
     "Classification by diet-requirement",
     "Diet-requirement|essential|semi-essential|non-essential",
     "1|1|?|essential 2|2|?|semi-ess. 3|3|?|non-ess.",
     {"essential", "semi-ess.", "non-ess."},
     {"$0080FF", "$00FFFF", "$FFFFFF"},
     {"#ff8000", "#ffff00", "#ffffff"}},
    {3,
     "Metabolism",
     "Classification by metabolism",
     "Metabolism|glucogenic|ketogenic|gluco/keto",
     "1|1|?|glucogenic 2|2|?|ketogenic 3|3|?|gluco/keto",
     {"glucogenic", "ketogenic", "gluco/keto"},
     {"$FF8000", "$FF0080", "$FF8080"},
     {"#0080ff", "#8000ff", "#8080ff"}},
};

// Sets only what the window reads on activation. ResidueCount is given separately and is the base
// of the percentages, so it need not be the sum of the three counts: 1 of 250 is 0.40 %. The first
// count goes to class 1.
void SetInputs(TfAAOthers& w, int32_t k, int32_t residues, std::array<int32_t, 3> counts)
{
    w.Classification = k;
    w.ResidueCount = residues;
    std::copy(counts.begin(), counts.end(), w.ClassificationCounts.begin());
}

// Everything the window shows for a classification; `shares` are the pie's slices by class,
// empty where a class has none.
void ExpectShows(const TfAAOthers& w, const Classification& c, const std::array<int32_t, 3>& counts,
                 const std::array<const char*, 3>& shares)
{
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Proteins: Amino acids classification"));
    EXPECT_EQ(w.laClassification->text(), QLatin1String(c.heading));
    EXPECT_EQ(Column(w.sgCounts, 0), c.names);
    EXPECT_EQ(Column(w.sgCounts, 1, 0, 0) + Column(w.sgCounts, 2, 0, 0), "  Count  %");
    EXPECT_EQ(Items(w.lcsLabels), c.labels);
    // One slot is left free on each side of the three bars, so the class names are entries 1 to 3
    // of five.
    EXPECT_EQ(w.chCounts->CategoryTexts().size(), 5) << "x from 0 to 4";
    EXPECT_EQ(w.chCounts->CategoryTexts().mid(1, 3), c.marks);
    QStringList bars, slices;
    for (std::size_t i = 0; i < 3; ++i) {
        // A class without residues still has its bar item, with height 0, so that the others keep
        // their x positions.
        bars << QStringLiteral("%1|%2|%3|").arg(i + 1).arg(counts[i]).arg(QLatin1String(c.bars[i]));
        // Looks at the first character of the share: an empty string means that no slice is
        // expected for this class.
        if (*shares[i])
            slices << QStringLiteral("%1 %2").arg(QLatin1String(shares[i]), QLatin1String(c.slices[i]));
    }
    EXPECT_EQ(Items(w.lcsData), bars.join(QLatin1Char(' ')).toStdString());
    EXPECT_EQ(Slices(w.chPercents), slices.join(QLatin1Char('|')).toStdString());
}

} // namespace

TEST(OthersWindow, EachClassificationRelabelsTheWindow)
{
    // Fixes the decimal and grouping separators while the test runs, so that the expected strings
    // do not depend on the system's settings.
    const PinnedFormat pinned;
    for (const Classification& c : Classifications) {
        SCOPED_TRACE(c.statistic);
        TfAAOthers w;
        SetInputs(w, c.k, 10, {5, 3, 2});
        w.FormActivate();
        ExpectShows(w, c, {5, 3, 2}, {"50.00", "30.00", "20.00"});
        // The three counts come first, then the three percentages: 5 of 10 gives 50.00.
        EXPECT_EQ(Numbers(w.sgCounts, 1), "       5|       3|       2| 50.00| 30.00| 20.00");
    }
}

// All steps use the same window, so items left from an earlier activation would show. Repeating
// the first step reveals sources that are added to and not cleared; the later ones go to classes
// with a zero where a number stood before.
TEST(OthersWindow, EveryActivationRebuildsForTheClassificationGiven)
{
    const PinnedFormat pinned;
    TfAAOthers w;
    // Hydropathy, shown twice, then metabolism and diet, with a class of no residues each.
    struct Step {
        const Classification& c;
        int32_t residues;
        std::array<int32_t, 3> counts;
        const char* numbers; // columns 1 and 2 of rows 1..3
        std::array<const char*, 3> shares;
    };
    // A count of 0 leaves both of its cells blank. For the slices the limit lies at half a
    // percent: 1 of 200 is 0.50 % and gets one, 1 of 250 is 0.40 % and does not.
    const Step steps[] = {
        {Classifications[0],
         76,
         {25, 30, 21},
         "      25|      30|      21| 32.89| 39.47| 27.63",
         {"32.89", "39.47", "27.63"}},
        {Classifications[0],
         76,
         {25, 30, 21},
         "      25|      30|      21| 32.89| 39.47| 27.63",
         {"32.89", "39.47", "27.63"}},
        {Classifications[2], 76, {43, 0, 33}, "      43||      33| 56.58|| 43.42", {"56.58", "", "43.42"}},
        {Classifications[1], 200, {1, 0, 199}, "       1||     199|  0.50|| 99.50", {"0.50", "", "99.50"}},
        // 0.4 % is drawn as a bar but has no slice.
        {Classifications[0], 250, {1, 249, 0}, "       1|     249||  0.40| 99.60|", {"", "99.60", ""}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.c.statistic + std::string(" ") + step.numbers);
        SetInputs(w, step.c.k, step.residues, step.counts);
        w.FormActivate();
        ExpectShows(w, step.c, step.counts, step.shares);
        EXPECT_EQ(Numbers(w.sgCounts, 1), step.numbers);
        EXPECT_EQ(w.lcsLabels->Count(), 3);
    }
}

// With no residues there is nothing to divide by, so the cells stay blank and the pie is empty,
// while the three bar items remain at height 0. No number is formatted, hence no pinned format.
TEST(OthersWindow, ProteinWithoutResiduesAndWithoutName)
{
    TfAAOthers w;
    SetInputs(w, 2, 0, {0, 0, 0});
    w.FormActivate();
    ExpectShows(w, Classifications[1], {0, 0, 0}, {"", "", ""});
    // Six blank cells, three counts and three percentages, joined by five bars.
    EXPECT_EQ(Numbers(w.sgCounts, 1), "|||||");
    EXPECT_EQ(w.chPercents->Count(), 0);
    EXPECT_EQ(w.stProtein->text(), QStringLiteral("Unknown protein"));
    // The substitute name is also written back to the field, not just shown.
    EXPECT_EQ(w.ProteinName, QStringLiteral("Unknown protein"));
}

// Only the number of items and the start of the heading are checked, which leaves open which of
// the known classifications stands in for a value outside the range.
TEST(OthersWindow, ClassificationOutsideOneToThreeReadsNoTableOutOfRange)
{
    // Counts never hands these over; the window must still stay within its tables.
    for (const int32_t k : {0, 4, -1}) {
        TfAAOthers w;
        SetInputs(w, k, 3, {1, 1, 1});
        w.FormActivate();
        EXPECT_EQ(w.lcsLabels->Count(), 3) << k;
        EXPECT_EQ(w.lcsData->Count(), 3) << k;
        EXPECT_TRUE(w.laClassification->text().startsWith(QStringLiteral("Classification by "))) << k;
    }
}

TEST(OthersWindow, CountsOpensItForEachClassificationOfUbiquitin)
{
    // One row for each classification, in the order of the table above. Each row adds up to the
    // protein's 76 residues, as in 25 + 30 + 21.
    const std::array<int32_t, 3> ubiquitin[] = {{25, 30, 21}, {38, 20, 18}, {43, 16, 17}};
    const char* const numbers[] = {
        "      25|      30|      21| 32.89| 39.47| 27.63",
        "      38|      20|      18| 50.00| 26.32| 23.68",
        "      43|      16|      17| 56.58| 21.05| 22.37",
    };
    const std::array<const char*, 3> shares[] = {
        {"32.89", "39.47", "27.63"}, {"50.00", "26.32", "23.68"}, {"56.58", "21.05", "22.37"}};
    const PinnedFormat pinned;
    TAppWindows app;
    for (std::size_t k = 0; k < 3; ++k) {
        const Classification& c = Classifications[k];
        SCOPED_TRACE(c.statistic);
        // The checks run inside the handler, while the window is open. An ASSERT there leaves only
        // the lambda.
        OpenFromCounts(app.Main(), UbiquitinFasta, QLatin1String(c.statistic), [&](QWidget* modal) {
            ASSERT_EQ(modal, fAAOthers);
            // The chart has to be laid out and painted before MarkTexts can report what was really
            // drawn.
            QApplication::processEvents();
            EXPECT_EQ(fAAOthers->stProtein->text(), QStringLiteral("ubiquitin"));
            ExpectShows(*fAAOthers, c, ubiquitin[k], shares[k]);
            EXPECT_EQ(fAAOthers->chCounts->MarkTexts().join(QLatin1Char('|')).toStdString(),
                      c.marks.join(QLatin1Char('|')).toStdString())
                << "drawn whole under their bars";
            EXPECT_EQ(Numbers(fAAOthers->sgCounts, 1), numbers[k]);
        });
    }
}
