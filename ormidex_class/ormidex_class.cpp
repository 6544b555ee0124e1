#include "ormidex_class.h"

TfAAClass* fAAClass = nullptr;

TfAAClass::TfAAClass(QWidget* parent) : TStatisticsForm(QStringLiteral("Proteins: Amino acids by structure"), 249, 143, 1137, 413, parent)
{
    setObjectName(QStringLiteral("fAAClass"));
}

void TfAAClass::FormActivate() {}
