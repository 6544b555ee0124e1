#pragma once

// The form of the Polarity and Charge windows: one classification (polarity or charge) in the
// first grid and bar chart, and its split into the four charge/polarity classes in the second
// grid, the second bar chart and the pie.

#include "class_form.h"
#include "statistic_texts.h"

#include <QPoint>
#include <QRect>

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

// What the two windows set differently, in design pixels, and their texts and colours: the
// first classification's title, words (its rows and axis labels alike) and bar colours, and the
// second grid's titles, rows, bar labels and colours (its bars' and the pie's).
struct TChargePolarityDesign {
    TClassFormDesign Form; // stProtein, the heading, the first grid and chart, the pie and Close
    const statistic_texts::TTwoGridTexts& Texts;
    QPoint Grid2;
    QRect Chart2;
};

class TChargePolarityForm : public TClassStatisticsForm {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TChargePolarityForm)

public:
    // Input field of both windows, written by the hand-off.
    TCounts<4> ChargePolarityCounts;

    TStringGrid* sgCounts2;
    TBarChart* chCounts2;
    QStackedBarSeries* chBarCounts2;
    ListChartSource* lcsData2;
    ListChartSource* lcsLabels2;

protected:
    // The grids' column widths and row heights are left to the window.
    TChargePolarityForm(const TChargePolarityDesign& design, QWidget* parent);

    // The whole activation, from the counts of the first classification and the input fields.
    void Rebuild(std::span<const int32_t> counts);

private:
    std::span<const uint32_t> m_colors2;
};
