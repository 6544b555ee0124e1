#include "ormidex_vol.h"

TfAAVol* fAAVol = nullptr;

TfAAVol::TfAAVol(QWidget* parent) : TStatisticsForm(QStringLiteral("Proteins: Amino acids by volume"), 251, 142, 1009, 413, parent)
{
    setObjectName(QStringLiteral("fAAVol"));
}

void TfAAVol::FormActivate() {}
