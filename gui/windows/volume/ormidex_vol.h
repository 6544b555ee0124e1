#pragma once

#include "class_form.h"

// One colour per volume class, from very small to very large, 0x00BBGGRR; bars, labels and pie
// slices share it.
inline constexpr OneBased<uint32_t, 5> VolumeColors =
    OneBasedFrom<uint32_t>({0x00FF00, 0x008000, 0x00FFFF, 0x0080FF, 0x0000FF});

class TfAAVol : public TClassStatisticsForm {
    Q_OBJECT
    ORMIDEX_STATISTICS_WINDOW(TfAAVol)

public:
    // Input field, written by the hand-off with ResidueCount and ProteinName.
    TCounts<5> VolumeCounts;
};

extern TfAAVol* fAAVol;
