#pragma once

#include "protein.h"
#include "statistics_form.h"

#include <QString>

// One colour per volume class, from very small to very large, 0x00BBGGRR; bars, labels and pie
// slices share it.
inline constexpr OneBased<uint32_t, 5> VolumeColors =
    OneBasedFrom<uint32_t>({0x00FF00, 0x008000, 0x00FFFF, 0x0080FF, 0x0000FF});

class TfAAVol : public TClassStatisticsForm {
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
