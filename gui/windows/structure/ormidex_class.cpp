/*
 * Sets up the window that shows amino acid counts in seven structure classes as a grid, bars and a
 * pie. The constructor hands the constant design, short bar marks and class colours to the shared
 * form, then writes the grid's fixed texts. TakeCounts stores the counts and FormActivate rebuilds
 * from that copy, so a hand-off has to come before the activation that should show it.
 */
#include "ormidex_class.h"

#include "string_grid.h"

TfAAClass* fAAClass = nullptr;

namespace {

constexpr TClassFormDesign Design{.Caption = "Proteins: Amino acids by structure",
                                  .Window = QRect(249, 143, 1137, 413),
                                  .ProteinWidth = 1108,
                                  .Heading = "Amino acids by structure",
                                  .GridColumns = 4,
                                  .FixedColumns = 2,
                                  .Chart = QRect(408, 56, 400, 318),
                                  .Pie = QPoint(832, 56),
                                  .Close = QPoint(1038, 376)};

// The structure words are too long for the marks under the bars.
constexpr std::string_view ShortNames[7] = {"aliph", "sulf", "arom", "neut", "acid", "bas", "cycl"};
constexpr std::string_view RowTitles[7] = {"Class I", "Class II", "Class III", "Class IV",
                                           "Class V", "Class VI", "Class VII"};

} // namespace

TfAAClass::TfAAClass(QWidget* parent) : TClassStatisticsForm(Design, ShortNames, ClassColors, parent)
{
    setObjectName(QStringLiteral("fAAClass"));
    sgCounts->SetLayout(Scale(), {84, 150, 76, 59}, 27);
    const std::string_view titles[] = {"Class", StatisticName(TStatistic::Structure), "  Count", "  %"};
    // One list for each of the two fixed columns in Design; the four titles match its GridColumns.
    SetFixedTexts(titles, {RowTitles, vocabulary_words::Structure});
}

void TfAAClass::TakeCounts(const THandOff& handOff)
{
    ClassCounts = handOff.Counters.ClassCounts;
}

void TfAAClass::FormActivate()
{
    Rebuild(ClassCounts);
}
