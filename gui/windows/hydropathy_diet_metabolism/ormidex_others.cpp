#include "ormidex_others.h"

#include "charts.h"
#include "list_chart_source.h"
#include "string_grid.h"

#include <QLabel>

#include <algorithm>
#include <array>

TfAAOthers* fAAOthers = nullptr;

namespace {

// Classification k is the statistic Hydropathy + k - 1.
constexpr TStatistic Statistic(std::size_t k)
{
    return static_cast<TStatistic>(static_cast<int>(TStatistic::Hydropathy) + static_cast<int>(k));
}

// Indexed by Classification - 1, then class number - 1. The grid shows the class words but
// shortens the one that would not fit its column.
using TClassWords = std::array<std::string_view, 3>;
constexpr std::array<TClassWords, 3> ClassificationClassNames{
    vocabulary_words::Hydropathy,
    vocabulary_words::Diet,
    TClassWords{vocabulary_words::Metabolism[0], vocabulary_words::Metabolism[1], "gluco/keto"},
};
// The long diet names do not fit under their bars.
constexpr std::array<TClassWords, 3> AxisLabels{
    ClassificationClassNames[0],
    TClassWords{vocabulary_words::Diet[0], "semi-ess.", "non-ess."},
    ClassificationClassNames[2],
};
// 0x00BBGGRR.
constexpr std::array<std::array<uint32_t, 3>, 3> ClassificationColors{{
    {0xFF8080, 0xFF80FF, 0xFFFFFF}, // light blue, light magenta, white
    {0x0080FF, 0x00FFFF, 0xFFFFFF}, // orange, yellow, white
    {0xFF8000, 0xFF0080, 0xFF8080}, // azure, violet, light blue
}};

constexpr TClassFormDesign Design{.Caption = "Proteins: Amino acids classification",
                                  .Window = QRect(269, 122, 938, 413),
                                  .ProteinWidth = 884,
                                  .Heading = "Amino acids classification",
                                  .GridColumns = 3,
                                  .FixedColumns = 1,
                                  .Chart = QRect(312, 56, 296, 318),
                                  .Pie = QPoint(632, 56),
                                  .Close = QPoint(838, 376)};

// Letters A to Z only; the titles are plain ASCII.
QString LowerAscii(std::string_view text)
{
    QString lowered = QText(text);
    for (QChar& ch : lowered)
        if (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z'))
            ch = QChar(ch.unicode() + ('a' - 'A'));
    return lowered;
}

} // namespace

// No labels in the form: every activation writes those of its classification.
TfAAOthers::TfAAOthers(QWidget* parent) : TClassStatisticsForm(Design, {}, ClassificationColors[0], parent)
{
    setObjectName(QStringLiteral("fAAOthers"));
    sgCounts->SetLayout(Scale(), {137, 74, 58}, 27);
    sgCounts->SetCell(1, 0, QStringLiteral("  Count"));
    sgCounts->SetCell(2, 0, QStringLiteral("  %"));
    chCounts->SetMarks(lcsLabels, 3);
}

void TfAAOthers::TakeCounts(const THandOff& handOff)
{
    const TCounterBlock& c = handOff.Counters;
    Classification = static_cast<int32_t>(handOff.Statistic) - static_cast<int32_t>(TStatistic::Hydropathy) + 1;
    ClassificationCounts = handOff.Statistic == TStatistic::Hydropathy ? c.HydropathyCounts
                           : handOff.Statistic == TStatistic::Diet     ? c.DietCounts
                                                                       : c.MetabolismCounts;
}

void TfAAOthers::FormActivate()
{
    // Counts hands over 1 to 3 only; anything else must still not read past the tables.
    const auto k = static_cast<std::size_t>(std::clamp(Classification, 1, 3) - 1);
    const std::string_view title = StatisticName(Statistic(k));

    lcsLabels->Clear();
    laClassification->setText(QStringLiteral("Classification by ") + LowerAscii(title));
    FitCaptions({laClassification}, DesignFont(Scale(), 17, false, true)); // the longest heading must fit too
    sgCounts->SetCell(0, 0, QText(title));
    for (std::size_t i = 0; i < 3; ++i) {
        sgCounts->SetCell(0, static_cast<int>(i) + 1, QText(ClassificationClassNames[k][i]));
        lcsLabels->AddDataPoint(QStringLiteral("%1|%1|?|%2").arg(QString::number(i + 1), QText(AxisLabels[k][i])));
    }
    Rebuild(ClassificationCounts, ClassificationColors[k]);
}
