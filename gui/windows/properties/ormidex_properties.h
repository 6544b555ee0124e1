#pragma once

#include "properties.h"
#include "statistics_form.h"

#include <vector>

class QLabel;
class QLineSeries;
class QPushButton;
class TLineChart;
class TStringGrid;

class TfAAProperties : public TStatisticsForm {
    Q_OBJECT
    ORMIDEX_STATISTICS_WINDOW(TfAAProperties)

public:
    // Input fields, written by the hand-off with ResidueCount and ProteinName: the properties and
    // the two curves, computed from the sequence once per hand-off. The window keeps no sequence.
    TProteinProperties Properties;
    std::vector<TCurvePoint> TitrationPoints; // net charge against pH 0..14
    std::vector<TCurvePoint> ProfilePoints;   // Kyte–Doolittle, window 9, thinned

    QLabel* stProtein;
    TStringGrid* sgProperties;
    TLineChart* chTitration;
    QLineSeries* chlineTitration;
    TLineChart* chProfile;
    QLineSeries* chlineProfile;
    QPushButton* btClose;

private:
    void FitFormulaRow();
};

extern TfAAProperties* fAAProperties;
