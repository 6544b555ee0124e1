/*
 * Declares a statistics window that receives its data through public fields: the protein's name,
 * residue count and total weight, with counts and weights by amino acid.
 */
#pragma once

#include "protein.h"
#include "statistics_form.h"

#include <QString>

// Forward declarations are enough here because the class holds only pointers to these types; code
// that uses their members needs the full headers.
class ListChartSource;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedBarSeries;
class TBarChart;
class TStringGrid;

class TfAACount : public TStatisticsForm {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfAACount)

public:
    explicit TfAACount(QWidget* parent = nullptr);

    void FormActivate() override;

    // Input fields, written by the Counts command before the window is shown.
    int32_t ResidueCount = 0;
    double TotalMolWeight = 0.0;
    QString ProteinName;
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
