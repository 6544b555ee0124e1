#include "charge_polarity_form.h"

#include "charts.h"
#include "colors.h"
#include "list_chart_source.h"
#include "string_grid.h"

#include <algorithm>

TChargePolarityForm::TChargePolarityForm(const TChargePolarityDesign& design, QWidget* parent)
    : TClassStatisticsForm(design.Form, design.Texts.Words, design.Texts.Colors, parent),
      m_colors2(design.Texts.Colors2)
{
    const statistic_texts::TTwoGridTexts& texts = design.Texts;
    SetFixedTexts(std::span(&texts.Title, 1), {texts.Words});

    sgCounts2 = NewGrid(QStringLiteral("sgCounts2"), 4, 5, 2, design.Grid2.x(), design.Grid2.y());
    for (int column = 0; column < 2; ++column)
        sgCounts2->SetCell(column, 0, QText(texts.Titles2[static_cast<std::size_t>(column)]));
    sgCounts2->SetCell(2, 0, CountPercentTitle(statistic_texts::CountTitle));
    sgCounts2->SetCell(3, 0, CountPercentTitle(statistic_texts::PercentTitle));
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t column = 0; column < 2; ++column)
            sgCounts2->SetCell(static_cast<int>(column), static_cast<int>(i) + 1, QText(texts.Rows2[i][column]));

    // The label items carry the bar colours too, which the axis does not use.
    lcsData2 = NewSource(QStringLiteral("lcsData2"));
    lcsLabels2 = NewLabelSource(QStringLiteral("lcsLabels2"), texts.Labels2, texts.Colors2);
    const QRect& chart = design.Chart2;
    chCounts2 = NewBarChart(QStringLiteral("chCounts2"), QStringLiteral("chBarCounts2"), lcsData2, lcsLabels2, clBlue,
                            chart.x(), chart.y(), chart.width(), chart.height());
    chBarCounts2 = chCounts2->Series();

    // One scale for both bar charts needs one baseline too: the same room for their marks,
    // which take two lines where they wrap or take turns.
    chCounts->SetMarkLines(2);
    chCounts2->SetMarkLines(2);
}

void TChargePolarityForm::Rebuild(std::span<const int32_t> counts)
{
    chCounts2->ClearSeries();
    sgCounts2->ClearColumns(2, 3);
    ClearAndShowName();

    // The pie shows the charge/polarity classes, not those of the first classification.
    FillClassRows(sgCounts, 1, lcsData, nullptr, counts, Colors(), ResidueCount);

    // The charge/polarity classes split the first classification's classes, so its largest count
    // puts both bar charts on one scale. Classes from a data file whose columns disagree may break
    // that split; a bar above the scale would be cut off, so the axis then reaches that bar.
    const int32_t M = std::ranges::max(counts);
    chCounts2->SetValueMax(std::max(M, std::ranges::max(ChargePolarityCounts)));

    FillClassRows(sgCounts2, 2, lcsData2, chPercents, ChargePolarityCounts, m_colors2, ResidueCount);
}
