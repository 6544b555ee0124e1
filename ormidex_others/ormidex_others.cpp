#include "ormidex_others.h"

#include "charts.h"
#include "list_chart_source.h"
#include "string_grid.h"

#include <QLabel>

#include <algorithm>
#include <array>

TfAAOthers* fAAOthers = nullptr;

namespace {

// Indexed by Classification - 1, then class number - 1.
constexpr std::array<const char*, 3> ClassificationTitles{"Hydropathy", "Diet-requirement", "Metabolism"};
constexpr std::array<std::array<const char*, 3>, 3> ClassificationClassNames{{
    {"hydrophobic", "hydrophilic", "neutral"},
    {"essential", "semi-essential", "non-essential"},
    {"glucogenic", "ketogenic", "gluco/keto"},
}};
// The long diet names do not fit under their bars.
constexpr std::array<std::array<const char*, 3>, 3> AxisLabels{{
    {"hydrophobic", "hydrophilic", "neutral"},
    {"essential", "semi-ess.", "non-ess."},
    {"glucogenic", "ketogenic", "gluco/keto"},
}};
// 0x00BBGGRR.
constexpr std::array<std::array<uint32_t, 3>, 3> ClassificationColors{{
    {0xFF8080, 0xFF80FF, 0xFFFFFF}, // light blue, light magenta, white
    {0x0080FF, 0x00FFFF, 0xFFFFFF}, // orange, yellow, white
    {0xFF8000, 0xFF0080, 0xFF8080}, // azure, violet, light blue
}};

constexpr TClassFormDesign Design{
    .Caption = "Proteins: Amino acids classification",
    .Window = QRect(269, 122, 938, 413),
    .ProteinWidth = 884,
    .Heading = "Amino acids classification",
    .GridColumns = 3,
    .FixedColumns = 1,
    .Chart = QRect(312, 56, 296, 318),
    .Pie = QPoint(632, 56),
    .Close = QPoint(838, 376),
};

// Letters A to Z only; the titles are plain ASCII.
QString LowerAscii(const char* text)
{
    QString lowered = QString::fromLatin1(text);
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

void TfAAOthers::FormActivate()
{
    // Counts hands over 1 to 3 only; anything else must still not read past the tables.
    const auto k = static_cast<std::size_t>(std::clamp(Classification, 1, 3) - 1);

    lcsLabels->Clear();
    laClassification->setText(QStringLiteral("Classification by ") + LowerAscii(ClassificationTitles[k]));
    laClassification->adjustSize();
    sgCounts->SetCell(0, 0, QString::fromLatin1(ClassificationTitles[k]));
    for (std::size_t i = 0; i < 3; ++i) {
        sgCounts->SetCell(0, static_cast<int>(i) + 1, QString::fromLatin1(ClassificationClassNames[k][i]));
        lcsLabels->AddDataPoint(
            QStringLiteral("%1|%1|?|%2").arg(QString::number(i + 1), QLatin1String(AxisLabels[k][i])));
    }
    Rebuild(ProteinName, ResidueCount, ClassificationCounts, ClassificationColors[k]);
}
