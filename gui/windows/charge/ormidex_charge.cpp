/*
 * Shows how a protein's residues divide by charge and, in a second grid and chart, by charge and
 * polarity together. The tables and Design hold what is particular to this window, and the base
 * form is built from them. TakeCounts has to run before FormActivate: it keeps both sets of counts
 * as members, and Rebuild draws from what was kept.
 */
#include "ormidex_charge.h"

#include "string_grid.h"

TfAACharge* fAACharge = nullptr;

namespace {

// Class i at index i - 1; colours are 0x00BBGGRR. The grid's and marks' short class names.
constexpr std::string_view ChargeNames[] = {"positive", "negative", "uncharged"};
constexpr uint32_t ChargeColors[] = {0x0080FF, 0x8000FF, 0xFF0000}; // orange, rose, blue
// Label i, colour i and row i of Rows2 describe the same combined class, so a new order has to be
// made in the three together.
constexpr std::string_view ChargePolarityLabels[] = {"positive", "negative", "unch. polar", "unch. nonp."};
constexpr uint32_t ChargePolarityColors[] = {0x0080FF, 0x8000FF, 0xFF8000, 0xFF0080}; // orange, rose, azure, violet

constexpr std::string_view Polar = vocabulary_words::Polarity[0], Nonpolar = vocabulary_words::Polarity[1];

// Charts and pie stand 24 design pixels apart: 336 + 304 = 640, then 664; 664 + 376 = 1040, then
// 1064. The blank in Rows2 continues the "uncharged" above it.
const TChargePolarityDesign Design{
    .Form = {.Caption = "Proteins: Amino acids by charge",
             .Window = QRect(32, 142, 1370, 413),
             .ProteinWidth = 1338,
             .Heading = "Amino acids by charge",
             .GridColumns = 3,
             .FixedColumns = 1,
             .Chart = QRect(336, 56, 304, 318),
             .Pie = QPoint(1064, 56),
             .Close = QPoint(1270, 368)},
    .Title = StatisticName(TStatistic::Charge),
    .ClassNames = ChargeNames,
    .Colors = ChargeColors,
    .Grid2 = QPoint(8, 224),
    .Titles2 = {StatisticName(TStatistic::Charge), StatisticName(TStatistic::Polarity)},
    .Rows2 = {{{ChargeNames[0], Polar}, {ChargeNames[1], Polar}, {ChargeNames[2], Polar}, {"", Nonpolar}}},
    .Labels2 = ChargePolarityLabels,
    .Colors2 = ChargePolarityColors,
    .Chart2 = QRect(664, 56, 376, 318),
};

} // namespace

TfAACharge::TfAACharge(QWidget* parent) : TChargePolarityForm(Design, parent)
{
    setObjectName(QStringLiteral("fAACharge"));
    sgCounts->SetLayout(Scale(), {84, 76, 60}, {27, 27, 27, 25});
    sgCounts2->SetLayout(Scale(), {90, 73, 75, 59}, 27);
}

void TfAACharge::TakeCounts(const THandOff& handOff)
{
    ChargeCounts = handOff.Counters.ChargeCounts;
    ChargePolarityCounts = handOff.Counters.ChargePolarityCounts;
}

void TfAACharge::FormActivate()
{
    Rebuild(ChargeCounts);
}
