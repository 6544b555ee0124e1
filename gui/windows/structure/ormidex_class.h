#pragma once

#include "class_form.h"

// The structure classes' texts and colours are the core's (statistic_texts): bars, labels and
// pie slices share a class's colour.
class TfAAClass : public TClassStatisticsForm {
    Q_OBJECT
    ORMIDEX_STATISTICS_WINDOW(TfAAClass)

public:
    // Input field, written by the hand-off with ResidueCount and ProteinName.
    TCounts<7> ClassCounts;
};

extern TfAAClass* fAAClass;
