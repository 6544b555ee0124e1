#pragma once

// What the six statistics windows share: a modal dialog with a close box only, laid out in
// design pixels, that rebuilds its content from its input fields whenever it becomes active.

#include "design.h"

#include <QDialog>

#include <cstdint>
#include <span>

class ListChartSource;
class QLabel;
class QPushButton;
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
