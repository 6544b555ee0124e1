/*
 * Shows how a protein's residues divide into polar and nonpolar and, in a second grid and chart,
 * how the polar ones divide further by charge. The window is described by the tables and Design,
 * from which the base form is built. TakeCounts keeps the counts of one protein, and FormActivate,
 * which has to follow it, hands them to Rebuild.
 */
#include "ormidex_polarity.h"

#include "string_grid.h"

TfAAPolarity* fAAPolarity = nullptr;

namespace {

// Class i at index i - 1; colours are 0x00BBGGRR.
constexpr uint32_t PolarityColors[] = {0x0000FF, 0xFFFFFF}; // red, white
// Position i in labels, colours and Rows2 means the same combined class; reorder the three
// together.
constexpr std::string_view ChargePolarityLabels[] = {"polar pos.", "polar neg.", "polar unch.", "nonpolar"};
constexpr uint32_t ChargePolarityColors[] = {0x0080FF, 0x8000FF, 0x8080FF, 0xFFFFFF}; // orange, rose, light red, white

constexpr std::string_view Polar = vocabulary_words::Polarity[0], Nonpolar = vocabulary_words::Polarity[1];

// A blank first cell in Rows2 repeats the class above it, so "polar" covers three rows. The parts
// stand 24 design pixels apart: 336 + 240 = 576, then 600; 600 + 384 = 984, then 1008.
const TChargePolarityDesign Design{
    .Form = {.Caption = "Proteins: Amino acids by polarity",
             .Window = QRect(45, 141, 1314, 413),
             .ProteinWidth = 1282,
             .Heading = "Amino acids by polarity",
             .GridColumns = 3,
             .FixedColumns = 1,
             .Chart = QRect(336, 56, 240, 318),
             .Pie = QPoint(1008, 56),
             .Close = QPoint(1214, 368)},
    .Title = StatisticName(TStatistic::Polarity),
    .ClassNames = vocabulary_words::Polarity,
    .Colors = PolarityColors,
    .Grid2 = QPoint(10, 200),
    .Titles2 = {StatisticName(TStatistic::Polarity), StatisticName(TStatistic::Charge)},
    .Rows2 = {{{Polar, "positive"}, {"", "negative"}, {"", "uncharged"}, {Nonpolar, "uncharged"}}},
    .Labels2 = ChargePolarityLabels,
    .Colors2 = ChargePolarityColors,
    .Chart2 = QRect(600, 56, 384, 318),
};

} // namespace

TfAAPolarity::TfAAPolarity(QWidget* parent) : TChargePolarityForm(Design, parent)
{
    setObjectName(QStringLiteral("fAAPolarity"));
    sgCounts->SetLayout(Scale(), {73, 74, 58}, 27);
    sgCounts2->SetLayout(Scale(), {73, 90, 77, 58}, 27);
}

void TfAAPolarity::TakeCounts(const THandOff& handOff)
{
    PolarityCounts = handOff.Counters.PolarityCounts;
    ChargePolarityCounts = handOff.Counters.ChargePolarityCounts;
}

void TfAAPolarity::FormActivate()
{
    Rebuild(PolarityCounts);
}
