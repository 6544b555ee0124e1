/*
 * Shows a protein's residue counts over seven structure classes: TakeCounts stores them from the
 * hand-off and FormActivate draws what is stored, so the counts must arrive first.
 */
#include "ormidex_class.h"

#include "statistic_texts.h"
#include "string_grid.h"

TfAAClass* fAAClass = nullptr;

namespace {

constexpr const statistic_texts::TClassTexts& Texts = statistic_texts::ClassTextsOf(TStatistic::Structure);

// In design units the chart ends at 408 + 400 = 808, which leaves 24 before the pie at 832.
constexpr TClassFormDesign Design{.Window = QRect(249, 143, 1137, 413),
                                  .ProteinWidth = 1108,
                                  .Heading = Texts.Heading,
                                  .GridColumns = 4,
                                  .FixedColumns = 2,
                                  .Chart = QRect(408, 56, 400, 318),
                                  .Pie = QPoint(832, 56),
                                  .Close = QPoint(1038, 376)};

} // namespace

TfAAClass::TfAAClass(QWidget* parent) : TClassStatisticsForm(Design, Texts.Labels, Texts.Colors, parent)
{
    setObjectName(QStringLiteral("fAAClass"));
    sgCounts->SetLayout(Scale(), {84, 150, 76, 59}, 27);
    // One list per fixed column: two here, matching FixedColumns.
    SetFixedTexts(Texts.Titles, {Texts.RowTitles, Texts.Words});
}

void TfAAClass::TakeCounts(const THandOff& handOff)
{
    ClassCounts = handOff.Counters.ClassCounts;
}

void TfAAClass::FormActivate()
{
    Rebuild(ClassCounts);
}
