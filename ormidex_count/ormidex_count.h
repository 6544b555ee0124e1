#pragma once

#include "protein.h"
#include "statistics_form.h"

#include <QString>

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
};

extern TfAACount* fAACount;
