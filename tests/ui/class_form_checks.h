#pragma once

// The checks of the Structure and Volume windows, which differ only in their tables: fixed
// texts, colours and labels, and what each activation must show.

#include "class_window_support.h"

#include <QLabel>
#include <QPieSeries>
#include <QStackedBarSeries>

#include <array>
#include <span>

struct TClassWindowDesign {
    const char* caption;
    const char* heading;
    int fixedColumns;
    std::vector<std::string> fixedTexts; // the fixed columns, rows 0 to N joined by '|'
    const char* titles;                  // the titles of the count and % columns
    const char* labels;                  // lcsLabels
    QStringList marks;                   // as drawn under the bars
};

template <std::size_t N>
struct TClassWindowCase {
    const char* what;
    const char* name;
    TNumberFormat format;
    int32_t residues;
    std::array<int32_t, N> counts;
    const char* numbers; // count cells of rows 1 to N, then their % cells
    const char* slices;
};

// N bar items, x = class, y = count, in the class colours.
template <std::size_t N>
std::string Bars(const std::array<int32_t, N>& counts, const std::array<const char*, N>& colors)
{
    QStringList bars;
    for (std::size_t i = 0; i < N; ++i)
        bars << QStringLiteral("%1|%2|%3|").arg(i + 1).arg(counts[i]).arg(QLatin1String(colors[i]));
    return bars.join(QLatin1Char(' ')).toStdString();
}

template <std::size_t N>
void ExpectDesign(TClassStatisticsForm& w, const TClassWindowDesign& d)
{
    EXPECT_EQ(w.windowTitle().toStdString(), d.caption);
    EXPECT_FALSE(w.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(w.stProtein->text(), QStringLiteral("Unknown protein"));
    EXPECT_TRUE(w.stProtein->font().bold());
    EXPECT_EQ(w.laClassification->text().toStdString(), d.heading);
    EXPECT_TRUE(w.laClassification->font().underline());
    EXPECT_EQ(w.chBarCounts->objectName(), QStringLiteral("chBarCounts"));
    EXPECT_EQ(w.chPercentsPies->objectName(), QStringLiteral("chPercentsPies"));
    EXPECT_EQ(w.btClose->text(), QStringLiteral("Close"));

    const int columns = d.fixedColumns + 2;
    ASSERT_EQ(w.sgCounts->columnCount(), columns);
    ASSERT_EQ(w.sgCounts->rowCount(), static_cast<int>(N) + 1);
    for (int column = 0; column < d.fixedColumns; ++column)
        EXPECT_EQ(Column(w.sgCounts, column), d.fixedTexts[static_cast<std::size_t>(column)]);
    EXPECT_EQ(Column(w.sgCounts, columns - 2, 0, 0) + Column(w.sgCounts, columns - 1, 0, 0), d.titles);
    for (int row = 0; row <= static_cast<int>(N); ++row)
        for (int column = 0; column < columns; ++column)
            EXPECT_EQ(w.sgCounts->IsFixed(column, row), row == 0 || column < d.fixedColumns) << column << "," << row;
    const QFontMetricsF grid(w.sgCounts->font()); // blanks pad the numbers: they must be as wide as digits
    EXPECT_EQ(grid.horizontalAdvance(QStringLiteral("       4")), grid.horizontalAdvance(QStringLiteral("  12,345")));

    EXPECT_EQ(Items(w.lcsLabels), d.labels);
    EXPECT_EQ(w.lcsData->Count(), 0);
    EXPECT_EQ(w.chCounts->CategoryTexts().size(), static_cast<int>(N) + 2) << "x from 0 to N + 1";
    w.show(); // laid out at its size, every mark must be readable whole
    QApplication::processEvents();
    EXPECT_EQ(w.chCounts->MarkTexts(), d.marks);
    w.close();
}

// Runs the cases one after the other on one window, activating it twice each time: every
// activation must show its own inputs only, and a second one the same.
template <typename W, std::size_t N>
void ExpectActivations(TCounts<N> W::*countsField, const std::array<const char*, N>& colors,
                       std::span<const TClassWindowCase<N>> cases)
{
    W w;
    const int countColumn = w.sgCounts->columnCount() - 2;
    for (const TClassWindowCase<N>& c : cases) {
        SCOPED_TRACE(c.what);
        const PinnedFormat pinned(c.format);
        w.ProteinName = QString::fromUtf8(c.name);
        w.ResidueCount = c.residues;
        std::copy(c.counts.begin(), c.counts.end(), (w.*countsField).begin());
        for (int activation = 1; activation <= 2; ++activation) {
            w.FormActivate();
            const QString shownName = *c.name ? QString::fromUtf8(c.name) : QStringLiteral("Unknown protein");
            EXPECT_EQ(w.ProteinName, shownName);
            EXPECT_EQ(w.stProtein->text(), shownName);
            EXPECT_EQ(Numbers(w.sgCounts, countColumn), c.numbers);
            EXPECT_EQ(Items(w.lcsData), Bars(c.counts, colors));
            EXPECT_EQ(Slices(w.chPercents), c.slices);
        }
    }
}

// Counts on ubiquitin opens `window` with what the main window counted; Close ends it.
template <typename W, std::size_t N>
void ExpectUbiquitin(const char* statistic, W*& window, TCounts<N> W::*countsField,
                     const std::array<int32_t, N>& counts, const std::array<const char*, N>& colors,
                     const char* numbers, const char* slices)
{
    const PinnedFormat pinned;
    TAppWindows app;
    OpenFromCounts(app.Main(), UbiquitinFasta, QLatin1String(statistic), [&](QWidget* modal) {
        ASSERT_EQ(modal, window);
        EXPECT_EQ(window->ResidueCount, 76);
        EXPECT_TRUE(std::equal(counts.begin(), counts.end(), (window->*countsField).begin()));
        EXPECT_EQ(window->stProtein->text(), QStringLiteral("ubiquitin"));
        EXPECT_EQ(Numbers(window->sgCounts, window->sgCounts->columnCount() - 2), numbers);
        EXPECT_EQ(Items(window->lcsData), Bars(counts, colors));
        EXPECT_EQ(Slices(window->chPercents), slices);
    });
}
