#pragma once

#include "charge_polarity_form.h"

class TfAAPolarity : public TChargePolarityForm {
    Q_OBJECT
    ORMIDEX_STATISTICS_WINDOW(TfAAPolarity)

public:
    // Input field, written by the hand-off with ResidueCount, ProteinName and ChargePolarityCounts.
    TCounts<2> PolarityCounts;
};

extern TfAAPolarity* fAAPolarity;
