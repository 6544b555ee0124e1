#pragma once

#include "protein.h"
#include "statistics_form.h"

#include <QString>

// Hydropathy, diet requirement or metabolism, three classes each: the window relabels itself at
// every activation for the classification it is given.
class TfAAOthers : public TClassStatisticsForm {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfAAOthers)

public:
    explicit TfAAOthers(QWidget* parent = nullptr);

    void FormActivate() override;

    // Input fields, written by the Counts command before the window is shown.
    int32_t Classification = 1; // 1 Hydropathy, 2 Diet-requirement, 3 Metabolism
    int32_t ResidueCount = 0;
    QString ProteinName;
    TCounts<3> ClassificationCounts;
};

extern TfAAOthers* fAAOthers;
