/*
 * Tests two windows through their common base, TChargePolarityForm. Each has two grids, two bar
 * charts and a pie: the first grid and chart show the window's own classification, the others the
 * four combined charge and polarity classes. The Windows table supplies a way to create each form
 * and to fill its differently named count fields, so one test body can run over both. After the
 * fields are set, FormActivate rebuilds everything, and the tests read grids, sources and charts
 * back as text. One test leaves activation to the window events, and the last opens the window
 * from the main window.
 */
#include "class_window_support.h"

#include <QBarSet>
#include <QLabel>
#include <QStackedBarSeries>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>
#include <vector>

// The Polarity and Charge windows share one form: what it does is tested here for both; the
// Polarity window's own texts and its opening from Counts follow, the Charge window's are in
// its own file.

namespace {

// One window of the shared form, with the charge/polarity counts set and the first
// classification's counts derived from them as the amino-acid table does.
struct FormWindow {
    const char* name;
    std::function<std::unique_ptr<TChargePolarityForm>()> create;
    // The counts arrive for the classes polar positive, polar negative, polar uncharged and
    // nonpolar, in this order. The form must come from the same entry, because the function casts
    // it down to that entry's class.
    std::function<void(TChargePolarityForm&, int32_t, const std::array<int32_t, 4>&)> set;
    std::array<const char*, 4> sliceColors; // of the charge/polarity classes, as RGB
};

// Polarity has to stay at index 0, since a test below uses Windows[0] with a TfAAPolarity.
const FormWindow Windows[] = {
    {"Polarity",
     [] { return std::make_unique<TfAAPolarity>(); },
     [](TChargePolarityForm& form, int32_t residues, const std::array<int32_t, 4>& cp) {
         auto& w = static_cast<TfAAPolarity&>(form);
         w.ResidueCount = residues;
         // The first three classes are the polar ones: 12, 11 and 19 make 42 polar residues,
         // against 34 nonpolar.
         w.PolarityCounts[1] = cp[0] + cp[1] + cp[2];
         w.PolarityCounts[2] = cp[3];
         for (std::size_t i = 1; i <= 4; ++i)
             w.ChargePolarityCounts[i] = cp[i - 1];
     },
     {"#ff8000", "#ff0080", "#ff8080", "#ffffff"}},
    {"Charge",
     [] { return std::make_unique<TfAACharge>(); },
     [](TChargePolarityForm& form, int32_t residues, const std::array<int32_t, 4>& cp) {
         auto& w = static_cast<TfAACharge&>(form);
         w.ResidueCount = residues;
         w.ChargeCounts[1] = cp[0];
         w.ChargeCounts[2] = cp[1];
         // Uncharged covers both the polar and the nonpolar class: 19 and 34 make 53.
         w.ChargeCounts[3] = cp[2] + cp[3];
         for (std::size_t i = 1; i <= 4; ++i)
             w.ChargePolarityCounts[i] = cp[i - 1];
     },
     {"#ff8000", "#ff0080", "#0080ff", "#8000ff"}},
};

} // namespace

TEST(PolarityAndChargeWindows, ChargePolarityGridBarsAndPie)
{
    struct Case {
        const char* what;
        TNumberFormat format;
        int32_t residues;
        std::array<int32_t, 4> cp;
        const char* counts;                              // column 2 of rows 1..4
        const char* percents;                            // column 3 of rows 1..4
        // Only classes that get a slice are listed, so the class number, counted from 1, is needed
        // to find its colour.
        std::vector<std::pair<int, const char*>> slices; // class and share of each slice
    };
    // The padding of a percentage follows its unrounded value: 9996 of 100000 is 9.996 %, which
    // gets the two blanks of a number below 10 and then rounds to 10.00. Likewise 4 of 100000
    // shows as 0.00 and not as a blank, since the count is not 0. The expected slice shares keep a
    // decimal point even with German separators.
    const Case cases[] = {
        {"ubiquitin",
         {",", "."},
         76,
         {12, 11, 19, 34},
         "      12|      11|      19|      34",
         " 15.79| 14.47| 25.00| 44.74",
         {{1, "15.79"}, {2, "14.47"}, {3, "25.00"}, {4, "44.74"}}},
        {"0.4 % has cells and a bar but no slice; 0 has nothing",
         {",", "."},
         250,
         {1, 0, 100, 149},
         "       1||     100|     149",
         "  0.40|| 40.00| 59.60",
         {{3, "40.00"}, {4, "59.60"}}},
        {"exactly 0.5 % gets a slice",
         {",", "."},
         200,
         {1, 0, 99, 100},
         "       1||      99|     100",
         "  0.50|| 49.50| 50.00",
         {{1, "0.50"}, {3, "49.50"}, {4, "50.00"}}},
        {"blanks chosen before rounding; grouping",
         {",", "."},
         100000,
         {9996, 0, 4, 90000},
         "   9,996||       4|  90,000",
         "  10.00||  0.00| 90.00",
         {{1, "10.00"}, {4, "90.00"}}},
        {"German separators; a count over a million; 100 % without a blank",
         {".", ","},
         1234567,
         {0, 0, 1234567, 0},
         "|| 1.234.567|",
         "||100,00|",
         {{3, "100.00"}}},
        {"no residues", {",", "."}, 0, {0, 0, 0, 0}, "|||", "|||", {}},
    };
    for (const FormWindow& window : Windows)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(window.name) + ": " + c.what);
            const PinnedFormat pinned(c.format);
            // A new form for each case, so nothing can carry over; reuse of a form has a test of
            // its own.
            const auto form = window.create();
            window.set(*form, c.residues, c.cp);
            form->FormActivate();

            EXPECT_EQ(Column(form->sgCounts2, 2, 1), c.counts);
            EXPECT_EQ(Column(form->sgCounts2, 3, 1), c.percents);
            QStringList bars, expectedBars;
            for (const QString& line : form->lcsData2->DataPoints())
                bars << line.section(QLatin1Char('|'), 0, 1);
            for (int i = 0; i < 4; ++i)
                expectedBars << QStringLiteral("%1|%2").arg(i + 1).arg(c.cp[i]);
            EXPECT_EQ(bars.join(QLatin1Char(' ')).toStdString(), expectedBars.join(QLatin1Char(' ')).toStdString());
            QStringList slices;
            for (const auto& [k, share] : c.slices)
                slices << QStringLiteral("%1 %2").arg(QLatin1String(share), QLatin1String(window.sliceColors[k - 1]));
            EXPECT_EQ(Slices(form->chPercents), slices.join(QLatin1Char('|')).toStdString());
        }
}

// The second chart's upper limit is the largest count in either classification, so bars of both
// charts can be compared by height. The two forms are reused from case to case, with the limit
// going down as well as up, so an old maximum that was kept would show.
TEST(PolarityAndChargeWindows, SecondBarChartTakesTheFirstChartsScale)
{
    struct Case {
        const char* window;
        // Two counts for Polarity and three for Charge; they are copied into the form's array,
        // which must have room for all of them.
        std::vector<int32_t> first;
        std::array<int32_t, 4> cp;
        double max;
    };
    const Case cases[] = {
        {"Polarity", {5, 5}, {2, 2, 1, 5}, 5},
        {"Polarity", {9, 3}, {3, 3, 3, 3}, 9},
        {"Polarity", {3, 9}, {1, 1, 1, 9}, 9},
        {"Polarity", {0, 0}, {0, 0, 0, 0}, 0},
        {"Charge", {1, 5, 5}, {1, 5, 2, 3}, 5},
        {"Charge", {7, 7, 2}, {7, 7, 1, 1}, 7},
        {"Charge", {0, 0, 0}, {0, 0, 0, 0}, 0},
        // Classes from a data file whose columns disagree: no bar may be cut off.
        {"Polarity", {1, 1}, {0, 0, 0, 7}, 7},
        {"Charge", {2, 2, 2}, {0, 0, 0, 9}, 9},
    };
    TfAAPolarity polarity;
    TfAACharge charge;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.window) + " " + std::to_string(c.first[0]) + "," + std::to_string(c.first[1]));
        TChargePolarityForm* form = &polarity;
        if (c.window == std::string("Polarity")) {
            std::copy(c.first.begin(), c.first.end(), polarity.PolarityCounts.begin());
            std::copy(c.cp.begin(), c.cp.end(), polarity.ChargePolarityCounts.begin());
            polarity.ResidueCount = polarity.PolarityCounts.Sum();
        } else {
            form = &charge;
            std::copy(c.first.begin(), c.first.end(), charge.ChargeCounts.begin());
            std::copy(c.cp.begin(), c.cp.end(), charge.ChargePolarityCounts.begin());
            charge.ResidueCount = charge.ChargeCounts.Sum();
        }
        form->FormActivate();
        ASSERT_TRUE(form->chCounts2->ValueMax().has_value());
        EXPECT_EQ(*form->chCounts2->ValueMax(), c.max);
        // With only zeros the stored limit is 0, but the axis still needs some height.
        EXPECT_EQ(form->chCounts2->ValueAxisMax(), c.max > 0 ? c.max : 1) << "an empty range is drawn as 0..1";
        EXPECT_FALSE(form->chCounts->ValueMax().has_value()) << "the first chart takes its range from its data";
        // The first chart scales itself to its own data, so the axes agree only when the overall
        // maximum lies there. With 1, 1 against a class of 7 it does not, and the comparison is
        // left out.
        if (c.max == *std::ranges::max_element(c.first)) {
            EXPECT_EQ(form->chCounts->ValueAxisMax(), form->chCounts2->ValueAxisMax()) << "one scale for both";
        }
    }
}

TEST(PolarityAndChargeWindows, ActivationRebuildsFromTheFieldsAlone)
{
    const PinnedFormat pinned;
    for (const FormWindow& window : Windows) {
        SCOPED_TRACE(window.name);
        const auto form = window.create();
        window.set(*form, 76, {12, 11, 19, 34});
        form->FormActivate();
        const std::string first = ShownCounts(*form);
        // The title row is not a class, which leaves 2 for Polarity and 3 for Charge.
        const int firstClasses = form->sgCounts->rowCount() - 1;
        form->FormActivate();
        EXPECT_EQ(ShownCounts(*form), first);
        EXPECT_EQ(form->lcsData->Count(), firstClasses);
        EXPECT_EQ(form->lcsData2->Count(), 4);
        // Four slices, because each of these shares is above half a percent.
        EXPECT_EQ(form->chPercents->Count(), 4);
        EXPECT_EQ(form->lcsLabels->Count(), firstClasses);
        EXPECT_EQ(form->lcsLabels2->Count(), 4);

        // A later protein without residues leaves nothing of the earlier one.
        window.set(*form, 0, {0, 0, 0, 0});
        form->FormActivate();
        // Two columns of N cells are joined by 2N - 1 bars: 3 for Polarity, 5 for Charge.
        EXPECT_EQ(Numbers(form->sgCounts, 1), std::string(2 * firstClasses - 1, '|')) << "all number cells empty";
        EXPECT_EQ(Numbers(form->sgCounts2, 2), "|||||||");
        for (const TChartItem& item : form->lcsData->Items())
            EXPECT_EQ(item.Y, 0);
        EXPECT_EQ(form->lcsData->Count(), firstClasses);
        // Unlike the bar sources, which keep their items at height 0, the pie drops its slices
        // altogether.
        EXPECT_EQ(form->chPercents->Count(), 0);
        EXPECT_EQ(*form->chCounts2->ValueMax(), 0);
    }
}

TEST(PolarityAndChargeWindows, EmptyProteinNameBecomesUnknownProtein)
{
    for (const FormWindow& window : Windows) {
        SCOPED_TRACE(window.name);
        const auto form = window.create();
        // A reference to the form's own field, so the last check sees what FormActivate wrote into
        // it.
        QString& name = form->ProteinName;
        name = QStringLiteral("sp|P0CG47 ubiquitin");
        form->FormActivate();
        EXPECT_EQ(form->stProtein->text(), QStringLiteral("sp|P0CG47 ubiquitin"));
        name.clear();
        form->FormActivate();
        EXPECT_EQ(form->stProtein->text(), QStringLiteral("Unknown protein"));
        EXPECT_EQ(name, QStringLiteral("Unknown protein")) << "the field keeps the name shown";
    }
}

// The Polarity window has the most charts and sources: showing it, and every activation after,
// builds each chart once, however many items its sources receive.
TEST(PolarityAndChargeWindows, OneActivationBuildsEachChartOnce)
{
    const PinnedFormat pinned;
    TfAAPolarity w;
    Windows[0].set(w, 76, {12, 11, 19, 34});
    w.ProteinName = QStringLiteral("P1");
    // Constructing the form may already have built the charts, so the checks count from here on.
    const int before1 = w.chCounts->Builds(), before2 = w.chCounts2->Builds();
    int told = 0;
    // Counts the notifications from both sources together. The sources receive two and four items,
    // so one notification for each item would give far more than two.
    for (ListChartSource* source : {w.lcsData, w.lcsData2})
        QObject::connect(source, &ListChartSource::Changed, [&told] { ++told; });

    // FormActivate is not called directly in this test: showing the window, and later the event,
    // has to lead to it.
    w.show();
    QApplication::processEvents();
    EXPECT_EQ(w.chCounts->Builds() - before1, 1);
    EXPECT_EQ(w.chCounts2->Builds() - before2, 1);
    EXPECT_EQ(told, 2) << "each source told its chart once";
    EXPECT_EQ(Items(w.lcsData2), "1|12|$0080FF| 2|11|$8000FF| 3|19|$8080FF| 4|34|$FFFFFF|");

    // Sent straight to the window, because it is probably active already and the window system
    // would then not send another activation.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&w, &activate);
    // Still measured from the start of the test, so 2 means one further build.
    EXPECT_EQ(w.chCounts->Builds() - before1, 2) << "a new activation rebuilds";
    EXPECT_EQ(w.chCounts2->Builds() - before2, 2);
    EXPECT_EQ(told, 4);
    EXPECT_EQ(w.lcsData2->Count(), 4);
    w.close();
}

TEST(PolarityAndChargeWindows, FormTextsLabelsAndColours)
{
    // Distinct counts 1, 2, 3 in the first classification and 4..7 in the charge/polarity classes
    // show which bar gets which colour.
    struct Case {
        const char* window;
        const char* caption;
        const char* heading;
        const char* gridTitles;    // column 0 of sgCounts, then row 0 of columns 1 and 2
        // A name that covers several rows stands only in the first of them: polar is followed by
        // two blanks in the Polarity window, and uncharged by one in the Charge window.
        const char* grid2Titles;   // columns 0 and 1 of sgCounts2, then row 0 of columns 2 and 3
        const char* bars;          // lcsData
        const char* bars2;         // lcsData2
        const char* labels;        // lcsLabels
        const char* labels2;       // lcsLabels2
        QStringList marks, marks2; // under x = 1..N
        QColor firstBar;           // drawn, as RGB
    };
    const Case cases[] = {
        {"Polarity",
         "Proteins: Amino acids by polarity",
         "Amino acids by polarity",
         "Polarity|polar|nonpolar  Count  %",
         "Polarity|polar|||nonpolar Charge|positive|negative|uncharged|uncharged  Count  %",
         "1|1|$0000FF| 2|2|$FFFFFF|",
         "1|4|$0080FF| 2|5|$8000FF| 3|6|$8080FF| 4|7|$FFFFFF|",
         "1|1|$0000FF|polar 2|2|$FFFFFF|nonpolar",
         "1|1|$0080FF|polar pos. 2|2|$8000FF|polar neg. 3|3|$8080FF|polar unch. 4|4|$FFFFFF|nonpolar",
         {"polar", "nonpolar"},
         {"polar pos.", "polar neg.", "polar unch.", "nonpolar"},
         QColor(255, 0, 0)},
        {"Charge",
         "Proteins: Amino acids by charge",
         "Amino acids by charge",
         "Charge|positive|negative|uncharged  Count  %",
         "Charge|positive|negative|uncharged| Polarity|polar|polar|polar|nonpolar  Count  %",
         "1|1|$0080FF| 2|2|$8000FF| 3|3|$FF0000|",
         "1|4|$0080FF| 2|5|$8000FF| 3|6|$FF8000| 4|7|$FF0080|",
         "1|1|$0080FF|positive 2|2|$8000FF|negative 3|3|$FF0000|uncharged",
         "1|1|$0080FF|positive 2|2|$8000FF|negative 3|3|$FF8000|unch. polar 4|4|$FF0080|unch. nonp.",
         {"positive", "negative", "uncharged"},
         {"positive", "negative", "unch. polar", "unch. nonp."},
         QColor(255, 128, 0)},
    };
    const PinnedFormat pinned;
    TfAAPolarity polarity;
    TfAACharge charge;
    polarity.PolarityCounts[1] = 1;
    polarity.PolarityCounts[2] = 2;
    for (std::size_t i = 1; i <= 3; ++i)
        charge.ChargeCounts[i] = static_cast<int32_t>(i);
    for (std::size_t i = 1; i <= 4; ++i)
        polarity.ChargePolarityCounts[i] = charge.ChargePolarityCounts[i] = static_cast<int32_t>(i + 3);
    // 22 is the sum of the combined classes 4 to 7. The first classification does not add up to
    // it, which does not matter as no percentage is checked here.
    polarity.ResidueCount = charge.ResidueCount = 22;

    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        // Both branches need the cast, as the conditional operator finds no common type for two
        // sibling classes by itself.
        TChargePolarityForm& w = c.window == std::string("Polarity") ? static_cast<TChargePolarityForm&>(polarity)
                                                                     : static_cast<TChargePolarityForm&>(charge);
        w.FormActivate();
        EXPECT_EQ(w.windowTitle(), QLatin1String(c.caption));
        EXPECT_EQ(w.laClassification->text(), QLatin1String(c.heading));
        EXPECT_EQ(Column(w.sgCounts, 0) + Column(w.sgCounts, 1, 0, 0) + Column(w.sgCounts, 2, 0, 0), c.gridTitles);
        EXPECT_EQ(Column(w.sgCounts2, 0) + " " + Column(w.sgCounts2, 1) + Column(w.sgCounts2, 2, 0, 0) +
                      Column(w.sgCounts2, 3, 0, 0),
                  c.grid2Titles);
        EXPECT_EQ(Items(w.lcsData), c.bars);
        EXPECT_EQ(Items(w.lcsData2), c.bars2);
        EXPECT_EQ(Items(w.lcsLabels), c.labels);
        EXPECT_EQ(Items(w.lcsLabels2), c.labels2);
        const QStringList under = w.chCounts->CategoryTexts(), under2 = w.chCounts2->CategoryTexts();
        // An empty slot at either end brings the number of entries to N + 2, so the names begin at
        // index 1.
        EXPECT_EQ(under.size(), c.marks.size() + 2) << "x from 0 to N + 1";
        EXPECT_EQ(under.mid(1, c.marks.size()), c.marks);
        EXPECT_EQ(under2.size(), 6);
        EXPECT_EQ(under2.mid(1, 4), c.marks2);
        ASSERT_FALSE(w.chBarCounts->barSets().isEmpty());
        EXPECT_EQ(w.chBarCounts->barSets().at(0)->color(), c.firstBar);

        // Drawn whole under their bars, however narrow the slots.
        w.show();
        QApplication::processEvents();
        EXPECT_EQ(w.chCounts->MarkTexts().join(QLatin1Char('|')).toStdString(),
                  c.marks.join(QLatin1Char('|')).toStdString());
        EXPECT_EQ(w.chCounts2->MarkTexts().join(QLatin1Char('|')).toStdString(),
                  c.marks2.join(QLatin1Char('|')).toStdString());
        // One scale: the same value range must also stand on the same baseline and height.
        const QRectF plot = w.chCounts->chart()->plotArea(), plot2 = w.chCounts2->chart()->plotArea();
        // A plot area is measured inside its own chart widget. Adding the widget's y puts both
        // baselines into the coordinates of the form, where they can be compared.
        EXPECT_EQ(w.chCounts->y() + plot.bottom(), w.chCounts2->y() + plot2.bottom());
        EXPECT_EQ(plot.height(), plot2.height());
        w.close();
    }
}

TEST(PolarityWindow, CountsOpensItForUbiquitin)
{
    const PinnedFormat pinned;
    TAppWindows app;
    OpenFromCounts(app.Main(), UbiquitinFasta, QStringLiteral("Polarity"), [](QWidget* modal) {
        ASSERT_EQ(modal, fAAPolarity);
        EXPECT_EQ(fAAPolarity->stProtein->text(), QStringLiteral("ubiquitin"));
        // Polar is 12 + 11 + 19 = 42 of 76, or 55.26 %. The last line is the second chart's limit:
        // it is 42, from the first classification, although the highest bar of the second chart is
        // 34.
        EXPECT_EQ(ShownCounts(*fAAPolarity),
                  "      42|      34| 55.26| 44.74\n"
                  "      12|      11|      19|      34| 15.79| 14.47| 25.00| 44.74\n"
                  "1|42|$0000FF| 2|34|$FFFFFF|\n"
                  "1|12|$0080FF| 2|11|$8000FF| 3|19|$8080FF| 4|34|$FFFFFF|\n"
                  "15.79 #ff8000|14.47 #ff0080|25.00 #ff8080|44.74 #ffffff\n"
                  "max 42");
    });
}
