#pragma once

#include "protein.h"
#include "statistics_form.h"

#include <QString>

// One colour per structure class, 0x00BBGGRR; bars, labels and pie slices share it.
inline constexpr OneBased<uint32_t, 7> ClassColors =
    OneBasedFrom<uint32_t>({0x0080FF, 0x00FFFF, 0x00FF00, 0xFFFFFF, 0x0000FF, 0xFF0000, 0x008000});

class TfAAClass : public TClassStatisticsForm {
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
