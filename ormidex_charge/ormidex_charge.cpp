/*
 * Sets up the window for amino acids by charge, with its caption and object name.
 */
#include "ormidex_charge.h"

TfAACharge* fAACharge = nullptr;

TfAACharge::TfAACharge(QWidget* parent) : TStatisticsForm(QStringLiteral("Proteins: Amino acids by charge"), 32, 142, 1370, 413, parent)
{
    setObjectName(QStringLiteral("fAACharge"));
}

void TfAACharge::FormActivate() {}
