/*
 * Shows a protein's residue counts over five volume classes: TakeCounts keeps them in the form
 * without drawing, and FormActivate later hands them to Rebuild.
 */
#include "ormidex_vol.h"

#include "statistic_texts.h"
#include "string_grid.h"

TfAAVol* fAAVol = nullptr;

namespace {

// A constexpr reference, so that Design can take its heading from the same texts at compile time.
constexpr const statistic_texts::TClassTexts& Texts = statistic_texts::ClassTextsOf(TStatistic::Volume);

constexpr TClassFormDesign Design{.Window = QRect(251, 142, 1009, 413),
                                  .ProteinWidth = 962,
                                  .Heading = Texts.Heading,
                                  .GridColumns = 3,
                                  .FixedColumns = 1,
                                  .Chart = QRect(272, 56, 400, 318),
                                  .Pie = QPoint(704, 56),
                                  .Close = QPoint(910, 376)};

} // namespace

// The volume words name the rows and mark the bars alike.
TfAAVol::TfAAVol(QWidget* parent) : TClassStatisticsForm(Design, Texts.Labels, Texts.Colors, parent)
{
    setObjectName(QStringLiteral("fAAVol"));
    // One width for each of the three GridColumns; a new column needs both changed.
    sgCounts->SetLayout(Scale(), {94, 75, 58}, 27);
    SetFixedTexts(Texts.Titles, {Texts.Words});
}

void TfAAVol::TakeCounts(const THandOff& handOff)
{
    // Kept as a member because FormActivate gets no hand-off.
    VolumeCounts = handOff.Counters.VolumeCounts;
}

void TfAAVol::FormActivate()
{
    Rebuild(VolumeCounts);
}
