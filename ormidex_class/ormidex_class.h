#pragma once

#include "protein.h"
#include "statistics_form.h"

#include <QString>

class TfAAClass : public TStatisticsForm {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfAAClass)

public:
    explicit TfAAClass(QWidget* parent = nullptr);

    void FormActivate() override;

    // Input fields, written by the Counts command before the window is shown.
    int32_t ResidueCount = 0;
    QString ProteinName;
    TCounts<7> ClassCounts;
};

extern TfAAClass* fAAClass;
