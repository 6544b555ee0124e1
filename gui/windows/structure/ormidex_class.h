#pragma once

#include "class_form.h"

// One colour per structure class, 0x00BBGGRR; bars, labels and pie slices share it.
inline constexpr OneBased<uint32_t, 7> ClassColors =
    OneBasedFrom<uint32_t>({0x0080FF, 0x00FFFF, 0x00FF00, 0xFFFFFF, 0x0000FF, 0xFF0000, 0x008000});

class TfAAClass : public TClassStatisticsForm {
    Q_OBJECT
    ORMIDEX_STATISTICS_WINDOW(TfAAClass)

public:
    // Input field, written by the hand-off with ResidueCount and ProteinName.
    TCounts<7> ClassCounts;
};

extern TfAAClass* fAAClass;
