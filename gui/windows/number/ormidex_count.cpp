#include "ormidex_count.h"

#include "charts.h"
#include "colors.h"
#include "list_chart_source.h"
#include "number_format.h"
#include "number_text.h"
#include "statistic_texts.h"
#include "string_grid.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QStackedBarSeries>
#include <QStyle>

#include <algorithm>
#include <cmath>

TfAACount* fAACount = nullptr;

namespace {

namespace st = statistic_texts;

// The three columns that change with the protein. They have to stay adjacent, since FormActivate
// clears them as one range.
constexpr int CountColumn = 3, WeightColumn = 4, PercentColumn = 5;

// Click focus keeps the field out of the tab order but still lets the user select and copy the
// number with the mouse.
QLineEdit* NewReadOnlyEdit(QWidget* parent, const TDesignScale& scale, const char* name, int left, int top, int width)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setReadOnly(true);
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edit->setFocusPolicy(Qt::ClickFocus);
    edit->setFont(DesignFont(scale, 17));
    PlaceAt(edit, scale, left, top, width, 31);
    return edit;
}

// A long number is set smaller rather than cut: the edits are only as wide as usual proteins need.
void SetFittedText(QLineEdit* edit, const QString& text, QFont font)
{
    // The font comes in by value at its full size, so a short number after a long one is large
    // again. It has to be sized in pixels, as pixelSize() gives -1 for a font set in points. With
    // a frame of 1, a field 72 wide has 72 - 2 - 6 = 64 left; a text 80 wide at 17 px is then set
    // at floor(17 * 64 / 80) = 13 px.
    const int frame = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
    const double room = edit->width() - 2 * frame - 6; // the edit keeps 2 px on each side of the text
    const double wide = QFontMetricsF(font).horizontalAdvance(text);
    // The test of room avoids a negative size in a very narrow field, and the lower bound of 1 is
    // there because Qt does not accept a pixel size of 0.
    if (wide > room && room > 0)
        font.setPixelSize(std::max(1, static_cast<int>(std::floor(font.pixelSize() * room / wide))));
    edit->setFont(font);
    edit->setText(text);
}

} // namespace

TfAACount::TfAACount(QWidget* parent)
    : TStatisticsForm(QText(CaptionPrefix) + QText(st::NumberHeading), 3, 12, 1515, 759, parent)
{
    setObjectName(QStringLiteral("fAACount"));

    stProtein = NewStaticText(QStringLiteral("stProtein"), 8, 16, 1496);
    // Each caption's box ends a little before its field; both captions keep one size.
    Label1 = NewLabel(QStringLiteral("Label1"), QText(st::NumberFields[0]), 8, 60, 98, false);
    Label2 = NewLabel(QStringLiteral("Label2"), QText(st::NumberFields[1]), 224, 60, 135, false);
    FitCaptions({Label1, Label2}, DesignFont(Scale(), 17));
    edCount = NewReadOnlyEdit(this, Scale(), "edCount", 110, 56, 72);
    edMolWeight = NewReadOnlyEdit(this, Scale(), "edMolWeight", 363, 56, 110);
    // Screen readers name the fields by their captions.
    edCount->setAccessibleName(Label1->text());
    edMolWeight->setAccessibleName(Label2->text());
    Label1->setBuddy(edCount);
    Label2->setBuddy(edMolWeight);

    sgCounts = NewGrid(QStringLiteral("sgCounts"), 6, 21, 3, 8, 107);
    sgCounts->SetLayout(Scale(), {67, 66, 114, 74, 98, 58}, 27);
    // The blanks set each title off in its column.
    constexpr std::array<std::pair<std::string_view, std::string_view>, 6> padding{
        {{" ", ""}, {" ", " "}, {"    ", ""}, {"  ", ""}, {"", ""}, {"  ", ""}}};
    static_assert(padding.size() == st::NumberTitles.size());
    for (std::size_t column = 0; column < padding.size(); ++column)
        sgCounts->SetCell(static_cast<int>(column), 0,
                          QText(padding[column].first) + QText(st::NumberTitles[column]) +
                              QText(padding[column].second));
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        if (const int row = StandardIndex(letter); row != 0) {
            sgCounts->SetCell(0, row, QStringLiteral("   ") + QLatin1Char(letter));
            sgCounts->SetCell(1, row, QStringLiteral("  ") + QText(st::Code3s[row - 1]));
            sgCounts->SetCell(2, row, QText(st::AminoAcidNames[row - 1]));
        }

    lcsData = NewSource(QStringLiteral("lcsData"));
    lcsLabels = NewLabelSource(QStringLiteral("lcsLabels"), st::Code3s);
    chCounts = NewBarChart(QStringLiteral("chCounts"), QStringLiteral("chbarCounts"), lcsData, lcsLabels, clRed, 512,
                           105, 1000, 595);
    chbarCounts = chCounts->Series();

    btClose = NewCloseButton(1418, 720);
}

void TfAACount::TakeCounts(const THandOff& handOff)
{
    TotalMolWeight = ProteinMolWeight(handOff.Counters); // with the water of the two termini
    AACounts = handOff.Counters.AACounts;
    AAMolWeights = handOff.Counters.AAMolWeights;
}

void TfAACount::FormActivate()
{
    chCounts->ClearSeries();
    sgCounts->ClearColumns(CountColumn, PercentColumn);
    ShowProteinName(stProtein);

    const TNumberFormat format = NumberFormat();
    const QFont font = DesignFont(Scale(), 17);
    SetFittedText(edCount, QText(GroupedNumberText(ResidueCount, 0, format)), font);
    SetFittedText(edMolWeight, QText(GroupedNumberText(TotalMolWeight, 2, format)), font);

    // An empty count is 0, as are its weight and its share of a protein that has residues.
    sgCounts->SetEmptyIsZero(CountColumn, true);
    sgCounts->SetEmptyIsZero(WeightColumn, true);
    sgCounts->SetEmptyIsZero(PercentColumn, ResidueCount > 0);
    for (int i = 1; i <= 20; ++i) {
        const int32_t n = AACounts[i];
        if (n != 0) {
            sgCounts->SetCell(CountColumn, i, QText(AACountText(n, format)));
            sgCounts->SetCell(WeightColumn, i, QText(WeightText(AAMolWeights[i], format)));
            // Only a count handed over without its residue total could meet a 0 here.
            if (ResidueCount > 0)
                sgCounts->SetCell(PercentColumn, i, QText(PercentText(Percentage(n, ResidueCount), format)));
        }
        lcsData->Add(i, n, QString(), st::NumberBarColor);
    }
}
