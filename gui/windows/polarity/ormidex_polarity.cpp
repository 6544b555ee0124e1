/*
 * Binds the two polarity classes to the form layout shared with the charge window. The base
 * constructor gets the coordinates and texts, a hand-off copies two sets of counters into members,
 * and activation gives the polarity counts to Rebuild.
 */
#include "ormidex_polarity.h"

#include "string_grid.h"

TfAAPolarity* fAAPolarity = nullptr;

namespace {

constexpr const statistic_texts::TTwoGridTexts& Texts = statistic_texts::TwoGridTextsOf(TStatistic::Polarity);

// Texts is a constant expression, so its heading can be read here whenever this object is
// initialised.
const TChargePolarityDesign Design{
    .Form = {.Window = QRect(45, 141, 1314, 413),
             .ProteinWidth = 1282,
             .Heading = Texts.Heading,
             .GridColumns = 3,
             .FixedColumns = 1,
             .Chart = QRect(336, 56, 240, 318),
             .Pie = QPoint(1008, 56),
             .Close = QPoint(1214, 368)},
    .Texts = Texts,
    .Grid2 = QPoint(10, 200),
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
