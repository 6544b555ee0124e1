// Every statistics window shows the core's texts and colours (statistic_texts), which the web page
// shows too: a window that kept a copy of its own would drift from the page unseen.

#include "class_window_support.h"
#include "ormidex_properties.h"
#include "statistic_texts.h"

#include <QLabel>
#include <QLineEdit>

#include <array>

namespace {

namespace st = statistic_texts;

// The length is passed along because a string_view need not end in a null byte. Decoding as UTF-8
// lets texts with characters outside ASCII compare equal to the widgets' strings.
QString Core(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Keeps the order and the number of texts, so one comparison of lists catches a missing, extra or
// swapped entry.
QStringList Core(std::span<const std::string_view> texts)
{
    QStringList list;
    for (const std::string_view text : texts)
        list << Core(text);
    return list;
}

// A column's cells of rows first..last, without the blanks that lay them out.
QStringList Trimmed(const TStringGrid* grid, int column, int first, int last)
{
    // Row `last` is read too: 1 to n covers the n class rows below the title row 0.
    QStringList cells;
    for (int row = first; row <= last; ++row)
        cells << grid->Cell(column, row).trimmed();
    return cells;
}

QString Color(uint32_t bbggrr)
{
    // Pads to six hexadecimal digits and puts them in capitals: 0xff becomes "$0000FF".
    return QStringLiteral("$%1").arg(bbggrr, 6, 16, QLatin1Char('0')).toUpper();
}

// Chart source items "x|y|colour|label" for x = 1..N: y = x for labels, the counts for bars.
std::string Expected(std::span<const int32_t> y, std::span<const uint32_t> colors,
                     std::span<const std::string_view> labels = {})
{
    // `colors` and `labels` may each be empty; otherwise they need at least as many entries as
    // `y`, since the same index reads all three. Without colours the item holds "?", without
    // labels its last part stays empty. For y = 1, 2 with no colours and the labels a and b the
    // result is "1|1|?|a 2|2|?|b".
    QStringList items;
    for (std::size_t i = 0; i < y.size(); ++i)
        items << QStringLiteral("%1|%2|%3|%4")
                     .arg(i + 1)
                     .arg(y[i])
                     .arg(colors.empty() ? QStringLiteral("?") : Color(colors[i]))
                     .arg(labels.empty() ? QString() : Core(labels[i]));
    return items.join(QLatin1Char(' ')).toStdString();
}

// The y values of a label series, where y equals x: n = 3 gives 1, 2, 3.
std::vector<int32_t> OneToN(std::size_t n)
{
    std::vector<int32_t> x(n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = static_cast<int32_t>(i) + 1;
    return x;
}

// The heading, the grid's titles and class rows, and the count and % titles.
void ExpectGrid(const TClassStatisticsForm& w, std::string_view heading, std::span<const std::string_view> titles,
                std::span<const std::string_view> rowTitles, std::span<const std::string_view> words)
{
    // Adds the heading to each failure message below, since several windows go through this
    // function.
    SCOPED_TRACE(std::string(heading));
    const TStringGrid* grid = w.sgCounts;
    const int n = static_cast<int>(words.size());
    // The size checks are fatal because the cells are read by index afterwards. They leave only
    // this function; the calling test goes on.
    ASSERT_EQ(grid->rowCount(), n + 1);
    // One column for each title, then the count and the %: one title makes three columns, two make
    // four.
    ASSERT_EQ(grid->columnCount(), static_cast<int>(titles.size()) + 2);
    EXPECT_EQ(w.laClassification->text(), Core(heading));
    // Works for one or two titles; column 1 is read as a title only when there are two.
    EXPECT_EQ(Trimmed(grid, 0, 0, 0) + (titles.size() > 1 ? Trimmed(grid, 1, 0, 0) : QStringList()), Core(titles));
    // An empty `rowTitles` means the caller expects nothing of the first column beyond its title
    // and, with a single title, the words.
    if (!rowTitles.empty()) {
        EXPECT_EQ(Trimmed(grid, 0, 1, n), Core(rowTitles));
    }
    // The words stand in the last titled column: column 0 with one title, column 1 with two.
    EXPECT_EQ(Trimmed(grid, static_cast<int>(titles.size()) - 1, 1, n), Core(words));
    const int count = grid->columnCount() - 2;
    EXPECT_EQ(grid->Cell(count, 0).trimmed(), Core(st::CountTitle));
    EXPECT_EQ(grid->Cell(count + 1, 0).trimmed(), Core(st::PercentTitle));
}

} // namespace

TEST(WindowTexts, ClassWindowsShowTheCoresTextsAndColours)
{
    // Declared before the windows, so it exists when they are built and is destroyed after them.
    const PinnedFormat pinned;
    TfAAClass structure;
    TfAAVol volume;
    // Neither window is activated here, so the texts must already be in place after construction.
    for (const auto& [w, statistic] : {std::pair<TClassStatisticsForm*, TStatistic>{&structure, TStatistic::Structure},
                                       {&volume, TStatistic::Volume}}) {
        const st::TClassTexts& texts = st::ClassTextsOf(statistic);
        ExpectGrid(*w, texts.Heading, texts.Titles, texts.RowTitles, texts.Words);
        EXPECT_EQ(w->windowTitle(), Core(CaptionPrefix) + Core(texts.Heading));
        EXPECT_EQ(Items(w->lcsLabels), Expected(OneToN(texts.Labels.size()), texts.Colors, texts.Labels));
    }

    // One window shows the last three, each with its own texts and colours at its activation.
    TfAAOthers others;
    EXPECT_EQ(others.windowTitle(), Core(CaptionPrefix) + Core(st::ClassificationHeading));
    for (int k = 1; k <= 3; ++k) {
        // Relies on three consecutive enumerators starting at Hydropathy: k = 1 gives Hydropathy
        // itself, k = 3 the second one after it.
        const st::TClassTexts& texts =
            st::ClassTextsOf(static_cast<TStatistic>(static_cast<int>(TStatistic::Hydropathy) + k - 1));
        // The classification and the counts must be set before FormActivate, which fills the
        // window from them.
        others.Classification = k;
        others.ResidueCount = 6;
        // Three different counts, adding up to the 6 residues, so bars in the wrong order would
        // show.
        std::ranges::copy(std::array<int32_t, 3>{1, 2, 3}, others.ClassificationCounts.begin());
        others.FormActivate();
        ExpectGrid(others, texts.Heading, texts.Titles, {}, texts.Words);
        EXPECT_EQ(Items(others.lcsLabels), Expected(OneToN(3), {}, texts.Labels));
        // The counts 1, 2, 3 happen to equal OneToN(3), so it serves as the bar heights too.
        EXPECT_EQ(Items(others.lcsData), Expected(OneToN(3), texts.Colors));
    }
}

TEST(WindowTexts, PolarityAndChargeWindowsShowTheCoresTextsAndColours)
{
    const PinnedFormat pinned;
    TfAAPolarity polarity;
    TfAACharge charge;
    for (const auto& [w, statistic] : {std::pair<TChargePolarityForm*, TStatistic>{&polarity, TStatistic::Polarity},
                                       {&charge, TStatistic::Charge}}) {
        const st::TTwoGridTexts& texts = st::TwoGridTextsOf(statistic);
        // An array of one, as ExpectGrid takes a span: the words are then looked for in column 0.
        const std::string_view title[] = {texts.Title};
        ExpectGrid(*w, texts.Heading, title, {}, texts.Words);
        EXPECT_EQ(w->windowTitle(), Core(CaptionPrefix) + Core(texts.Heading));
        // The words of the grid are also the labels of the first chart.
        EXPECT_EQ(Items(w->lcsLabels), Expected(OneToN(texts.Words.size()), texts.Colors, texts.Words));
        EXPECT_EQ(Items(w->lcsLabels2), Expected(OneToN(4), texts.Colors2, texts.Labels2));
        const TStringGrid* grid = w->sgCounts2;
        for (int column = 0; column < 2; ++column) {
            QStringList rows;
            // The core keeps the second grid row by row; this gathers one column at a time to
            // compare with the grid's cells.
            for (const auto& row : texts.Rows2)
                rows << Core(row[static_cast<std::size_t>(column)]);
            EXPECT_EQ(Trimmed(grid, column, 0, 0), QStringList{Core(texts.Titles2[static_cast<std::size_t>(column)])});
            EXPECT_EQ(Trimmed(grid, column, 1, 4), rows);
        }
        EXPECT_EQ(grid->Cell(2, 0).trimmed(), Core(st::CountTitle));
        EXPECT_EQ(grid->Cell(3, 0).trimmed(), Core(st::PercentTitle));
    }
}

TEST(WindowTexts, NumberAndPropertiesWindowsShowTheCoresTexts)
{
    const PinnedFormat pinned;
    TfAACount number;
    EXPECT_EQ(number.windowTitle(), Core(CaptionPrefix) + Core(st::NumberHeading));
    EXPECT_EQ(QStringList({number.Label1->text(), number.Label2->text()}), Core(st::NumberFields));
    QStringList titles;
    // Runs over the grid's own column count, so a column too many fails the comparison as well.
    for (int column = 0; column < number.sgCounts->columnCount(); ++column)
        titles << number.sgCounts->Cell(column, 0).trimmed();
    EXPECT_EQ(titles, Core(st::NumberTitles));
    EXPECT_EQ(Trimmed(number.sgCounts, 1, 1, 20), Core(st::Code3s));
    EXPECT_EQ(Trimmed(number.sgCounts, 2, 1, 20), Core(st::AminoAcidNames));
    number.ResidueCount = 20;
    // The counts are indexed from 1, like the grid's rows; element 0 stays zero. Twenty ones match
    // the ResidueCount of 20.
    number.AACounts = {};
    for (int i = 1; i <= 20; ++i)
        number.AACounts[i] = 1;
    number.FormActivate();
    const std::vector<int32_t> ones(20, 1);
    EXPECT_EQ(Items(number.lcsData), Expected(ones, std::vector<uint32_t>(20, st::NumberBarColor)));

    TfAAProperties properties;
    const TStringGrid* grid = properties.sgProperties;
    // Fatal, because the loops below read one grid row for each property, at i + 1 to step over
    // the title row.
    ASSERT_EQ(grid->rowCount(), static_cast<int>(st::PropertyRows.size()) + 1);
    EXPECT_EQ(Trimmed(grid, 0, 0, 0) + Trimmed(grid, 1, 0, 0) + Trimmed(grid, 2, 0, 0), Core(st::PropertyTitles));
    for (std::size_t i = 0; i < st::PropertyRows.size(); ++i) {
        const st::TPropertyRow& row = st::PropertyRows[i];
        const QString name = grid->Cell(0, static_cast<int>(i) + 1).trimmed();
        // The charge row names the chosen pH.
        if (row.Column == "charge_ph7") {
            EXPECT_TRUE(name.startsWith(Core(st::ChargeRowName))) << name.toStdString();
        } else {
            EXPECT_EQ(name, Core(row.Name));
        }
    }
    properties.FormActivate(); // no protein: every unit, no value
    // The whole cell must equal the unit, so a value left beside it would fail.
    for (std::size_t i = 0; i < st::PropertyRows.size(); ++i)
        EXPECT_EQ(grid->Cell(2, static_cast<int>(i) + 1).trimmed(), Core(st::PropertyRows[i].Unit))
            << st::PropertyRows[i].Name;
}
