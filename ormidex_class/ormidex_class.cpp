/*
 * Shows amino acid counts in seven structure classes as a grid, bars and a pie. The constructor
 * writes the fixed texts once. FormActivate passes the protein name, residue count and class
 * counts to Rebuild, so these fields must be filled before activation.
 */
#include "ormidex_class.h"

#include "string_grid.h"

TfAAClass* fAAClass = nullptr;

namespace {

constexpr TClassFormDesign Design{
    .Caption = "Proteins: Amino acids by structure",
    .Window = QRect(249, 143, 1137, 413),
    .ProteinWidth = 1108,
    .Heading = "Amino acids by structure",
    .GridColumns = 4,
    .FixedColumns = 2,
    .Chart = QRect(408, 56, 400, 318),
    .Pie = QPoint(832, 56),
    .Close = QPoint(1038, 376),
};

constexpr const char* ShortNames[7] = {"aliph", "sulf", "arom", "neut", "acid", "bas", "cycl"};
constexpr const char* RowTitles[7] = {"Class I", "Class II", "Class III", "Class IV", "Class V", "Class VI", "Class VII"};
// Keeps the order of ShortNames and RowTitles: index 4 is "acid", "Class V" and "acidic".
constexpr const char* StructureNames[7] = {"aliphatic", "sulfur-containing", "aromatic", "neutral",
                                           "acidic",    "basic",             "cyclic"};

} // namespace

TfAAClass::TfAAClass(QWidget* parent) : TClassStatisticsForm(Design, ShortNames, ClassColors, parent)
{
    setObjectName(QStringLiteral("fAAClass"));
    sgCounts->SetLayout(Scale(), {84, 150, 76, 59}, 27);
    const char* const titles[] = {"Class", "Structure", "  Count", "  %"};
    for (int column = 0; column < 4; ++column)
        sgCounts->SetCell(column, 0, QLatin1String(titles[column]));
    // Row 0 holds the titles, so class n sits in row n and reads index n - 1: row 2 gets "Class
    // II" and "sulfur-containing".
    for (int row = 1; row <= 7; ++row) {
        sgCounts->SetCell(0, row, QLatin1String(RowTitles[row - 1]));
        sgCounts->SetCell(1, row, QLatin1String(StructureNames[row - 1]));
    }
}

void TfAAClass::FormActivate()
{
    Rebuild(ProteinName, ResidueCount, ClassCounts);
}
