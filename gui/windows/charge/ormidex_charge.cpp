/*
 * Binds the charge classes to a form layout shared with the polarity window. The constructor
 * passes the coordinates and texts to the base, a hand-off copies two sets of counters into
 * members, and activation gives the three charge counts to Rebuild.
 */
#include "ormidex_charge.h"

#include "string_grid.h"

TfAACharge* fAACharge = nullptr;

namespace {

constexpr const statistic_texts::TTwoGridTexts& Texts = statistic_texts::TwoGridTextsOf(TStatistic::Charge);

const TChargePolarityDesign Design{
    .Form = {.Window = QRect(32, 142, 1370, 413),
             .ProteinWidth = 1338,
             .Heading = Texts.Heading,
             .GridColumns = 3,
             .FixedColumns = 1,
             .Chart = QRect(336, 56, 304, 318),
             .Pie = QPoint(1064, 56),
             .Close = QPoint(1270, 368)},
    .Texts = Texts,
    .Grid2 = QPoint(8, 224),
    .Chart2 = QRect(664, 56, 376, 318),
};

} // namespace

TfAACharge::TfAACharge(QWidget* parent) : TChargePolarityForm(Design, parent)
{
    setObjectName(QStringLiteral("fAACharge"));
    // The four row heights add up to 106 design pixels, the last row being 2 lower than the rest.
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
