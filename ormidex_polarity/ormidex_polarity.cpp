/*
 * Gives the polarity window its caption and object name; the global pointer starts null.
 */
#include "ormidex_polarity.h"

TfAAPolarity* fAAPolarity = nullptr;

TfAAPolarity::TfAAPolarity(QWidget* parent) : TStatisticsForm(QStringLiteral("Proteins: Amino acids by polarity"), 45, 141, 1314, 413, parent)
{
    setObjectName(QStringLiteral("fAAPolarity"));
}

void TfAAPolarity::FormActivate() {}
