#pragma once

// What the six statistics windows share: a modal dialog with a close box only, laid out in
// design pixels, that rebuilds its content from its input fields whenever it becomes active.

#include "design.h"

#include <QDialog>
#include <QPoint>
#include <QRect>

#include <cstdint>
#include <span>

class ListChartSource;
class QLabel;
class QPieSeries;
class QPushButton;
class QStackedBarSeries;
class TBarChart;
class TPieChart;
class TStringGrid;

class TStatisticsForm : public QDialog {
    Q_OBJECT

public:
    // Runs when the window is shown and whenever it becomes active again: rebuilds everything.
    virtual void FormActivate() = 0;

protected:
    // Caption, screen position and client size in design pixels.
    TStatisticsForm(const QString& caption, int left, int top, int width, int height, QWidget* parent);

    const TDesignScale& Scale() const { return m_scale; }

    QLabel* NewStaticText(const QString& name, int left, int top, int width);
    QLabel* NewLabel(const QString& name, const QString& text, int left, int top, bool underline);
    QPushButton* NewCloseButton(int left, int top);
    TStringGrid* NewGrid(const QString& name, int columns, int rows, int fixedColumns, int left, int top);
    ListChartSource* NewSource(const QString& name);
    // The label source of a bar chart: items x = y = 1..N with these labels and, if given, colours.
    ListChartSource* NewLabelSource(std::span<const char* const> labels, std::span<const uint32_t> colors = {});
    // A bar chart drawn from `source`, marked from `labels` under x = 1..N, x range 0..N + 1.
    TBarChart* NewBarChart(const QString& name, const QString& seriesName, ListChartSource* source,
                           ListChartSource* labels, uint32_t seriesColor, int left, int top, int width, int height);
    TPieChart* NewPieChart(const QString& name, const QString& seriesName, int left, int top, int size);

    // An empty name becomes "Unknown protein" (the field keeps it), then it is shown.
    void ShowProteinName(QLabel* stProtein, QString& ProteinName) const;

    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void btCloseClick();

    TDesignScale m_scale;
};

// For each class i = 1..N: the count and percentage texts into columns countColumn and
// countColumn + 1 of row i (a count of 0 leaves both empty), a bar item x = i, y = count in the
// class colour, and, when there are residues, a pie slice for a share of at least 0.5 %.
void FillClassRows(TStringGrid* grid, int countColumn, ListChartSource* data, TPieChart* pie,
                   std::span<const int32_t> counts, std::span<const uint32_t> colors, int32_t residueCount);

// Where a one-classification window puts its controls, in design pixels.
struct TClassFormDesign {
    const char* Caption;
    QRect Window; // screen position and client size
    int ProteinWidth;
    const char* Heading;
    int GridColumns;  // the count and % columns are the last two
    int FixedColumns;
    QRect Chart;
    QPoint Pie; // 300 × 300
    QPoint Close;
};

// A window of one classification with N classes: the protein's name, an underlined heading, a
// grid of N class rows under a title row, a bar chart of the counts marked with the class
// labels, and a pie of the shares, all in the class colours.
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
    // grid's column widths and fixed texts.
    TClassStatisticsForm(const TClassFormDesign& design, std::span<const char* const> labels,
                         std::span<const uint32_t> colors, QWidget* parent);

    // Empties the bar and pie data and the count cells, then shows the name.
    void ClearAndShowName(QString& ProteinName);
    const std::span<const uint32_t>& Colors() const { return m_colors; }

    // The whole activation: charts and count cells emptied, the name shown, the rows refilled.
    void Rebuild(QString& ProteinName, int32_t ResidueCount, std::span<const int32_t> counts);
    // The same in other colours, for a window whose classification changes between showings.
    void Rebuild(QString& ProteinName, int32_t ResidueCount, std::span<const int32_t> counts,
                 std::span<const uint32_t> colors);

private:
    std::span<const uint32_t> m_colors;
};
