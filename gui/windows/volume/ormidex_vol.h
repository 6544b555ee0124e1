#pragma once

#include "class_form.h"

// The volume classes' texts and colours are the core's (statistic_texts): bars, labels and pie
// slices share a class's colour.
class TfAAVol : public TClassStatisticsForm {
    Q_OBJECT
    ORMIDEX_STATISTICS_WINDOW(TfAAVol)

public:
    // Input field, written by the hand-off with ResidueCount and ProteinName.
    TCounts<5> VolumeCounts;
};

extern TfAAVol* fAAVol;
