#pragma once

#include "charge_polarity_form.h"

class TfAACharge : public TChargePolarityForm {
    Q_OBJECT
    ORMIDEX_STATISTICS_WINDOW(TfAACharge)

public:
    // Input field, written by the hand-off with ResidueCount, ProteinName and ChargePolarityCounts.
    TCounts<3> ChargeCounts;
};

extern TfAACharge* fAACharge;
