/*
 * Shows how a protein's residues spread over five volume classes. The constructor hands the
 * layout, class names and colours to the base class and writes the grid's titles once. Each
 * activation passes the current input fields to Rebuild, so they must be filled before then.
 */
#include "ormidex_vol.h"

#include "string_grid.h"

TfAAVol* fAAVol = nullptr;

namespace {

constexpr TClassFormDesign Design{
    .Caption = "Proteins: Amino acids by volume",
    .Window = QRect(251, 142, 1009, 413),
    .ProteinWidth = 962,
    .Heading = "Amino acids by volume",
    .GridColumns = 3,
    .FixedColumns = 1,
    .Chart = QRect(272, 56, 400, 318),
    .Pie = QPoint(704, 56),
    .Close = QPoint(910, 376),
};

// The grid's row titles and the chart's marks alike.
constexpr const char* VolumeNames[5] = {"very small", "small", "medium", "large", "very large"};

} // namespace

TfAAVol::TfAAVol(QWidget* parent) : TClassStatisticsForm(Design, VolumeNames, VolumeColors, parent)
{
    setObjectName(QStringLiteral("fAAVol"));
    sgCounts->SetLayout(Scale(), {94, 75, 58}, 27);
    const char* const titles[] = {"Volume", "  Count", "  %"};
    for (int column = 0; column < 3; ++column)
        sgCounts->SetCell(column, 0, QLatin1String(titles[column]));
    // Row 0 holds the titles, so row 1 takes VolumeNames[0] and row 5 takes VolumeNames[4].
    for (int row = 1; row <= 5; ++row)
        sgCounts->SetCell(0, row, QLatin1String(VolumeNames[row - 1]));
}

void TfAAVol::FormActivate()
{
    Rebuild(ProteinName, ResidueCount, VolumeCounts);
}
