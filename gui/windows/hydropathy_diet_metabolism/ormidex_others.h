#pragma once

#include "class_form.h"

// Hydropathy, diet requirement or metabolism, three classes each: the window relabels itself at
// every activation for the classification it is given.
class TfAAOthers : public TClassStatisticsForm {
    Q_OBJECT
    ORMIDEX_STATISTICS_WINDOW(TfAAOthers)

public:
    // Input fields, written by the hand-off with ResidueCount and ProteinName.
    int32_t Classification = 1; // 1 Hydropathy, 2 Diet-requirement, 3 Metabolism
    TCounts<3> ClassificationCounts;
};

extern TfAAOthers* fAAOthers;
