#pragma once

// The form of a window of one classification with N classes: the protein's name, an underlined
// heading, a grid of N class rows under a title row, a bar chart of the counts marked with the
// class labels, and a pie of the shares, all in the class colours.

#include "statistics_form.h"

#include <QPoint>
#include <QRect>

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

class QPieSeries;
class QStackedBarSeries;

// For each class i = 1..N: the count and percentage texts into columns countColumn and
// countColumn + 1 of row i (a count of 0 leaves both empty, which saved tables read as 0), a bar item x = i, y = count in the
// class colour, and, when there are residues, a pie slice for a share of at least 0.5 %.
void FillClassRows(TStringGrid* grid, int countColumn, ListChartSource* data, TPieChart* pie,
                   std::span<const int32_t> counts, std::span<const uint32_t> colors, int32_t residueCount);

// The title over a grid's Count or % column, set off from the column before it.
QString CountPercentTitle(std::string_view title);

// Where a one-classification window puts its controls, in design pixels, and its heading (the
// caption's end too).
struct TClassFormDesign {
    QRect Window; // screen position and client size
    int ProteinWidth;
    std::string_view Heading;
    int GridColumns; // the count and % columns are the last two
    int FixedColumns;
    QRect Chart;
    QPoint Pie; // 300 × 300
    QPoint Close;
};

class TClassStatisticsForm : public TStatisticsForm {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TClassStatisticsForm)

public:
    QLabel* stProtein;
    QLabel* laClassification;
    TStringGrid* sgCounts;
    TBarChart* chCounts;
    QStackedBarSeries* chBarCounts;
    ListChartSource* lcsData;
    ListChartSource* lcsLabels;
    TPieChart* chPercents;
    QPieSeries* chPercentsPies;
    QPushButton* btClose;

protected:
    // One label and one colour per class; the colours must outlive the form. The window sets the
    // grid's column widths.
    TClassStatisticsForm(const TClassFormDesign& design, std::span<const std::string_view> labels,
                         std::span<const uint32_t> colors, QWidget* parent);

    // The fixed texts of sgCounts: the titles of row 0 before Count and %, which follow them,
    // and the class rows of the first columns, one list per column.
    void SetFixedTexts(std::span<const std::string_view> titles,
                       std::initializer_list<std::span<const std::string_view>> rowTitles);

    // Empties the bar and pie data and the count cells, then shows the name.
    void ClearAndShowName();
    const std::span<const uint32_t>& Colors() const { return m_colors; }

    // The whole activation: charts and count cells emptied, the name shown, the rows refilled.
    void Rebuild(std::span<const int32_t> counts);
    // The same in other colours, for a window whose classification changes between showings.
    void Rebuild(std::span<const int32_t> counts, std::span<const uint32_t> colors);

private:
    std::span<const uint32_t> m_colors;
};
