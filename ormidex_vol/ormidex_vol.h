#pragma once

#include "protein.h"
#include "statistics_form.h"

#include <QString>

class TfAAVol : public TStatisticsForm {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfAAVol)

public:
    explicit TfAAVol(QWidget* parent = nullptr);

    void FormActivate() override;

    // Input fields, written by the Counts command before the window is shown.
    int32_t ResidueCount = 0;
    QString ProteinName;
    TCounts<5> VolumeCounts;
};

extern TfAAVol* fAAVol;
