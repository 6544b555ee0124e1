/*
 * Builds and refills the window of one classification, keeping a grid of class rows, a bar chart
 * of the counts and a pie of the shares in step through one loop. The constructor makes the
 * controls, SetFixedTexts writes the titles, and Rebuild empties the old data before FillClassRows
 * puts in the new. Rows, bars, labels and colours go by class index, class k standing in row k +
 * 1. The count and percentage columns are found as the last two of the grid, so the number of
 * title columns before them may vary.
 */
#include "class_form.h"

#include "charts.h"
#include "colors.h"
#include "list_chart_source.h"
#include "number_format.h"
#include "number_text.h"
#include "statistic_texts.h"
#include "string_grid.h"

#include <QLabel>
#include <QPieSeries>
#include <QStackedBarSeries>

#include <algorithm>

QString CountPercentTitle(std::string_view title)
{
    return QStringLiteral("  ") + QText(title);
}

// Only writes and never clears, so the caller empties the cells and charts first. With counts 30,
// 0 and 10 of 40 residues, row 1 gets 30 and 75 %, row 2 stays empty, and row 3 gets 10 and 25 %.
// There must be at least as many colours as counts.
void FillClassRows(TStringGrid* grid, int countColumn, ListChartSource* data, TPieChart* pie,
                   std::span<const int32_t> counts, std::span<const uint32_t> colors, int32_t residueCount)
{
    const TNumberFormat format = NumberFormat();
    // An empty count is 0, and so is its share of a protein that has residues.
    grid->SetEmptyIsZero(countColumn, true);
    // Without residues a share has no value, so its empty cell must not be saved as 0.
    grid->SetEmptyIsZero(countColumn + 1, residueCount > 0);
    for (std::size_t k = 0; k < counts.size(); ++k) {
        const int row = static_cast<int>(k) + 1;
        const int32_t n = counts[k];
        const double p = residueCount > 0 ? Percentage(n, residueCount) : 0.0; // no residues, no share
        if (n != 0) {
            grid->SetCell(countColumn, row, QString::fromStdString(CountText(n, format)));
            if (residueCount > 0)
                grid->SetCell(countColumn + 1, row, QString::fromStdString(PercentText(p, format)));
        }
        // A count of 0 adds its item too, which keeps the bars in line with the class labels.
        data->Add(row, n, QString(), colors[k]);
        // A caller that has no pie for these classes passes null. One residue of 250 is 0.4 % and
        // gets no slice, so the slices may add up to less than 100.
        if (pie && residueCount > 0 && p >= 0.5)
            pie->AddSlice(p, QString(), colors[k]);
    }
}

TClassStatisticsForm::TClassStatisticsForm(const TClassFormDesign& design, std::span<const std::string_view> labels,
                                           std::span<const uint32_t> colors, QWidget* parent)
    : TStatisticsForm(QText(CaptionPrefix) + QText(design.Heading), design.Window.x(), design.Window.y(),
                      design.Window.width(), design.Window.height(), parent),
      m_colors(colors)
{
    stProtein = NewStaticText(QStringLiteral("stProtein"), 10, 16, design.ProteinWidth);
    // The heading's box ends a little before the bar chart beside it.
    laClassification =
        NewLabel(QStringLiteral("laClassification"), QText(design.Heading), 10, 56, design.Chart.x() - 10 - 8, true);
    sgCounts = NewGrid(QStringLiteral("sgCounts"), design.GridColumns, static_cast<int>(colors.size()) + 1,
                       design.FixedColumns, 10, 96);

    lcsData = NewSource(QStringLiteral("lcsData"));
    lcsLabels = NewLabelSource(QStringLiteral("lcsLabels"), labels, colors);
    const QRect& chart = design.Chart;
    chCounts = NewBarChart(QStringLiteral("chCounts"), QStringLiteral("chBarCounts"), lcsData, lcsLabels, clBlue,
                           chart.x(), chart.y(), chart.width(), chart.height());
    chBarCounts = chCounts->Series();
    chPercents = NewPieChart(QStringLiteral("chPercents"), QStringLiteral("chPercentsPies"), design.Pie.x(),
                             design.Pie.y(), 300);
    chPercentsPies = chPercents->Series();

    btClose = NewCloseButton(design.Close.x(), design.Close.y());
}

void TClassStatisticsForm::SetFixedTexts(std::span<const std::string_view> titles,
                                         std::initializer_list<std::span<const std::string_view>> rowTitles)
{
    for (std::size_t column = 0; column < titles.size(); ++column)
        sgCounts->SetCell(static_cast<int>(column), 0, QText(titles[column]));
    // In a grid of four columns this is 2: titles fill columns 0 and 1, Count column 2 and %
    // column 3.
    const int countColumn = sgCounts->columnCount() - 2;
    sgCounts->SetCell(countColumn, 0, CountPercentTitle(statistic_texts::CountTitle));
    sgCounts->SetCell(countColumn + 1, 0, CountPercentTitle(statistic_texts::PercentTitle));
    int column = 0;
    for (const std::span<const std::string_view> rows : rowTitles) {
        for (std::size_t i = 0; i < rows.size(); ++i)
            sgCounts->SetCell(column, static_cast<int>(i) + 1, QText(rows[i]));
        ++column;
    }
}

void TClassStatisticsForm::ClearAndShowName()
{
    const int countColumn = sgCounts->columnCount() - 2;
    chCounts->ClearSeries();
    chPercents->Clear();
    // FillClassRows skips the cells of a class with count 0, so the text of the last showing would
    // stay there without this.
    sgCounts->ClearColumns(countColumn, countColumn + 1);
    ShowProteinName(stProtein);
}

void TClassStatisticsForm::Rebuild(std::span<const int32_t> counts)
{
    Rebuild(counts, m_colors);
}

void TClassStatisticsForm::Rebuild(std::span<const int32_t> counts, std::span<const uint32_t> colors)
{
    ClearAndShowName();
    const int countColumn = sgCounts->columnCount() - 2;
    // Counts beyond the last colour are dropped, since the loop reads one colour per count: five
    // counts with three colours fill three rows.
    FillClassRows(sgCounts, countColumn, lcsData, chPercents, counts.first(std::min(counts.size(), colors.size())),
                  colors, ResidueCount);
}
