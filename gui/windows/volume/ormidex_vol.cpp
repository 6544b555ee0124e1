/*
 * Sets up the window that shows amino acid counts in five volume classes as a grid, bars and a
 * pie. The constructor writes the texts that stay the same. TakeCounts only stores the new counts;
 * they reach the display when FormActivate passes them to Rebuild.
 */
#include "ormidex_vol.h"

#include "string_grid.h"

TfAAVol* fAAVol = nullptr;

namespace {

constexpr TClassFormDesign Design{.Caption = "Proteins: Amino acids by volume",
                                  .Window = QRect(251, 142, 1009, 413),
                                  .ProteinWidth = 962,
                                  .Heading = "Amino acids by volume",
                                  .GridColumns = 3,
                                  .FixedColumns = 1,
                                  .Chart = QRect(272, 56, 400, 318),
                                  .Pie = QPoint(704, 56),
                                  .Close = QPoint(910, 376)};

} // namespace

// The volume words name the rows and mark the bars alike.
TfAAVol::TfAAVol(QWidget* parent) : TClassStatisticsForm(Design, vocabulary_words::Volume, VolumeColors, parent)
{
    setObjectName(QStringLiteral("fAAVol"));
    sgCounts->SetLayout(Scale(), {94, 75, 58}, 27);
    const std::string_view titles[] = {StatisticName(TStatistic::Volume), "  Count", "  %"};
    // A single list, because Design has one fixed column; the counts and percentages follow in
    // columns 1 and 2.
    SetFixedTexts(titles, {vocabulary_words::Volume});
}

void TfAAVol::TakeCounts(const THandOff& handOff)
{
    VolumeCounts = handOff.Counters.VolumeCounts;
}

void TfAAVol::FormActivate()
{
    Rebuild(VolumeCounts);
}
