#pragma once

#include "protein.h"
#include "statistics_form.h"

#include <QString>

// One colour per structure class, 0x00BBGGRR; bars, labels and pie slices share it.
inline constexpr OneBased<uint32_t, 7> ClassColors = [] {
    constexpr uint32_t colors[] = {0x0080FF, 0x00FFFF, 0x00FF00, 0xFFFFFF, 0x0000FF, 0xFF0000, 0x008000};
    OneBased<uint32_t, 7> table;
    for (std::size_t i = 1; i <= 7; ++i)
        table[i] = colors[i - 1];
    return table;
}();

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
