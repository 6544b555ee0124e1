/*
 * Shows one of three classifications in a single window that is relabelled each time. TakeCounts
 * turns the hand-off's statistic into a number and picks the matching counters; FormActivate then
 * writes that classification's texts before Rebuild gets the counts and colours. TakeCounts has to
 * come first, as activation reads only the stored fields.
 */
#include "ormidex_others.h"

#include "charts.h"
#include "list_chart_source.h"
#include "statistic_texts.h"
#include "string_grid.h"

#include <QLabel>

#include <algorithm>
#include <array>

TfAAOthers* fAAOthers = nullptr;

namespace {

namespace st = statistic_texts;

// The texts of classification k + 1, the statistic Hydropathy + k.
constexpr const st::TClassTexts& Texts(std::size_t k)
{
    // Works only while the three statistics are consecutive enumerators in the order of
    // Classification.
    return st::ClassTextsOf(static_cast<TStatistic>(static_cast<int>(TStatistic::Hydropathy) + static_cast<int>(k)));
}

constexpr TClassFormDesign Design{.Window = QRect(269, 122, 938, 413),
                                  .ProteinWidth = 884,
                                  .Heading = st::ClassificationHeading,
                                  .GridColumns = 3,
                                  .FixedColumns = 1,
                                  .Chart = QRect(312, 56, 296, 318),
                                  .Pie = QPoint(632, 56),
                                  .Close = QPoint(838, 376)};

} // namespace

// No labels in the form: every activation writes those of its classification.
TfAAOthers::TfAAOthers(QWidget* parent) : TClassStatisticsForm(Design, {}, Texts(0).Colors, parent)
{
    setObjectName(QStringLiteral("fAAOthers"));
    sgCounts->SetLayout(Scale(), {137, 74, 58}, 27);
    SetFixedTexts({}, {});
    chCounts->SetMarks(lcsLabels, 3);
}

void TfAAOthers::TakeCounts(const THandOff& handOff)
{
    const TCounterBlock& c = handOff.Counters;
    // Hydropathy gives 0 + 1 = 1 and the enumerator after it 2.
    Classification = static_cast<int32_t>(handOff.Statistic) - static_cast<int32_t>(TStatistic::Hydropathy) + 1;
    ClassificationCounts = handOff.Statistic == TStatistic::Hydropathy ? c.HydropathyCounts
                           : handOff.Statistic == TStatistic::Diet     ? c.DietCounts
                                                                       : c.MetabolismCounts;
}

void TfAAOthers::FormActivate()
{
    // Counts hands over 1 to 3 only; anything else must still not read past the tables.
    const auto k = static_cast<std::size_t>(std::clamp(Classification, 1, 3) - 1);
    const st::TClassTexts& texts = Texts(k);

    // The loop below appends, so without this each activation would add three more labels.
    lcsLabels->Clear();
    laClassification->setText(QText(texts.Heading));
    FitCaptions({laClassification}, DesignFont(Scale(), 17, false, true)); // the longest heading must fit too
    sgCounts->SetCell(0, 0, QText(texts.Titles[0]));
    for (std::size_t i = 0; i < 3; ++i) {
        sgCounts->SetCell(0, static_cast<int>(i) + 1, QText(texts.Words[i]));
        // Both arguments are filled in by one call, so a percent sign inside a label is not taken
        // for a placeholder.
        lcsLabels->AddDataPoint(QStringLiteral("%1|%1|?|%2").arg(QString::number(i + 1), QText(texts.Labels[i])));
    }
    Rebuild(ClassificationCounts, texts.Colors);
}
