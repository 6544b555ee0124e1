#include "charge_polarity_form.h"

#include "charts.h"
#include "colors.h"
#include "list_chart_source.h"
#include "string_grid.h"

#include <algorithm>

TChargePolarityForm::TChargePolarityForm(const TChargePolarityDesign& design, QWidget* parent)
    : TClassStatisticsForm(design.Form, design.ClassNames, design.Colors, parent), m_colors2(design.Colors2)
{
    sgCounts->SetCell(0, 0, QString::fromUtf8(design.Title));
    sgCounts->SetCell(1, 0, QStringLiteral("  Count"));
    sgCounts->SetCell(2, 0, QStringLiteral("  %"));
    for (std::size_t i = 0; i < design.ClassNames.size(); ++i)
        sgCounts->SetCell(0, static_cast<int>(i) + 1, QString::fromUtf8(design.ClassNames[i]));

    sgCounts2 = NewGrid(QStringLiteral("sgCounts2"), 4, 5, 2, design.Grid2.x(), design.Grid2.y());
    sgCounts2->SetCell(0, 0, QString::fromUtf8(design.Titles2[0]));
    sgCounts2->SetCell(1, 0, QString::fromUtf8(design.Titles2[1]));
    sgCounts2->SetCell(2, 0, QStringLiteral("  Count"));
    sgCounts2->SetCell(3, 0, QStringLiteral("  %"));
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t column = 0; column < 2; ++column)
            sgCounts2->SetCell(static_cast<int>(column), static_cast<int>(i) + 1,
                               QString::fromUtf8(design.Rows2[i][column]));

    // The label items carry the bar colours too, which the axis does not use.
    lcsData2 = NewSource(QStringLiteral("lcsData2"));
    lcsLabels2 = NewLabelSource(design.Labels2, design.Colors2);
    lcsLabels2->setObjectName(QStringLiteral("lcsLabels2"));
    const QRect& chart = design.Chart2;
    chCounts2 = NewBarChart(QStringLiteral("chCounts2"), QStringLiteral("chBarCounts2"), lcsData2, lcsLabels2, clBlue,
                            chart.x(), chart.y(), chart.width(), chart.height());
    chBarCounts2 = chCounts2->Series();

    // One scale for both bar charts needs one baseline too: the same room for their marks,
    // which take two lines where they wrap or take turns.
    chCounts->SetMarkLines(2);
    chCounts2->SetMarkLines(2);
}

void TChargePolarityForm::Rebuild(QString& ProteinName, int32_t ResidueCount, std::span<const int32_t> counts,
                                  std::span<const int32_t> chargePolarityCounts)
{
    chCounts2->ClearSeries();
    sgCounts2->ClearColumns(2, 3);
    ClearAndShowName(ProteinName);

    // The pie shows the charge/polarity classes, not those of the first classification.
    FillClassRows(sgCounts, 1, lcsData, nullptr, counts, Colors(), ResidueCount);

    // The charge/polarity classes split the first classification's classes, so its largest count
    // puts both bar charts on one scale. Classes from a data file whose columns disagree may break
    // that split; a bar above the scale would be cut off, so the axis then reaches that bar.
    const int32_t M = std::ranges::max(counts);
    chCounts2->SetValueMax(std::max(M, std::ranges::max(chargePolarityCounts)));

    FillClassRows(sgCounts2, 2, lcsData2, chPercents, chargePolarityCounts, m_colors2, ResidueCount);
}
