/*
 * Declares the window of amino acid counts: the hand-off fills the input fields, and the display
 * is rebuilt from them at activation.
 */
#pragma once

#include "statistics_form.h"

class ListChartSource;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedBarSeries;
class TBarChart;
class TStringGrid;

class TfAACount : public TStatisticsForm {
    Q_OBJECT
    ORMIDEX_STATISTICS_WINDOW(TfAACount)

public:
    // Input fields, written by the hand-off with ResidueCount and ProteinName.
    double TotalMolWeight = 0.0;
    // Read from index 1 to 20, matching the grid's rows; index i belongs to row i.
    TCounts<20> AACounts;
    TAAMolWeights AAMolWeights;

    QLabel* stProtein;
    QLabel* Label1;
    QLabel* Label2;
    QLineEdit* edCount;
    QLineEdit* edMolWeight;
    TStringGrid* sgCounts;
    TBarChart* chCounts;
    QStackedBarSeries* chbarCounts;
    ListChartSource* lcsData;
    ListChartSource* lcsLabels;
    QPushButton* btClose;
};

extern TfAACount* fAACount;
