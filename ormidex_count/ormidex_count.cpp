/*
 * Sets up the window for amino acids by number, with its caption and object name.
 */
#include "ormidex_count.h"

TfAACount* fAACount = nullptr;

TfAACount::TfAACount(QWidget* parent) : TStatisticsForm(QStringLiteral("Proteins: Amino acids by number"), 3, 12, 1515, 759, parent)
{
    setObjectName(QStringLiteral("fAACount"));
}

void TfAACount::FormActivate() {}
