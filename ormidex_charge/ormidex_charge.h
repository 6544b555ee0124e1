#pragma once

#include "charge_polarity_form.h"
#include "protein.h"

#include <QString>

class TfAACharge : public TChargePolarityForm {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfAACharge)

public:
    explicit TfAACharge(QWidget* parent = nullptr);

    void FormActivate() override;

    // Input fields, written by the Counts command before the window is shown.
    int32_t ResidueCount = 0;
    QString ProteinName;
    TCounts<3> ChargeCounts;
    TCounts<4> ChargePolarityCounts;
};

extern TfAACharge* fAACharge;
