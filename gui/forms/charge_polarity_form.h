#pragma once

// The form of the Polarity and Charge windows: one classification (polarity or charge) in the
// first grid and bar chart, and its split into the four charge/polarity classes in the second
// grid, the second bar chart and the pie.

#include "class_form.h"

#include <QPoint>
#include <QRect>

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

// What the two windows set differently, in design pixels. The spans must outlive the form.
struct TChargePolarityDesign {
    TClassFormDesign Form;                        // stProtein, the heading, the first grid and chart, the pie and Close
    std::string_view Title;                       // of the first classification, over the first grid's column 0
    std::span<const std::string_view> ClassNames; // its rows and its axis labels alike
    std::span<const uint32_t> Colors;             // its bars
    QPoint Grid2;
    std::array<std::string_view, 2> Titles2;              // over columns 0 and 1 of the second grid
    std::array<std::array<std::string_view, 2>, 4> Rows2; // columns 0 and 1 of its rows 1 to 4
    std::span<const std::string_view> Labels2;            // under the bars of the second chart
    std::span<const uint32_t> Colors2;                    // its bars and the pie slices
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
