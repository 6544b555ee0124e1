#pragma once

#include "charge_polarity_form.h"
#include "protein.h"

#include <QString>

class TfAAPolarity : public TChargePolarityForm {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfAAPolarity)

public:
    explicit TfAAPolarity(QWidget* parent = nullptr);

    void FormActivate() override;

    // Input fields, written by the Counts command before the window is shown.
    int32_t ResidueCount = 0;
    QString ProteinName;
    TCounts<2> PolarityCounts;
    TCounts<4> ChargePolarityCounts;
};

extern TfAAPolarity* fAAPolarity;
