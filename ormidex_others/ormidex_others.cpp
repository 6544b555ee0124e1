#include "ormidex_others.h"

TfAAOthers* fAAOthers = nullptr;

TfAAOthers::TfAAOthers(QWidget* parent) : TStatisticsForm(QStringLiteral("Proteins: Amino acids classification"), 269, 122, 938, 413, parent)
{
    setObjectName(QStringLiteral("fAAOthers"));
}

void TfAAOthers::FormActivate() {}
