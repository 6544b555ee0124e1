#include "statistics_windows.h"

#include "ormidex_main.h"

#include "ormidex_charge.h"
#include "ormidex_class.h"
#include "ormidex_count.h"
#include "ormidex_others.h"
#include "ormidex_polarity.h"
#include "ormidex_properties.h"
#include "ormidex_vol.h"

namespace {

// The row of a statistic shown by window class W with the global instance *Global. Several
// statistics may share one window: it is created once. A window that is deleted (with its
// owner) clears its global, so that nothing points at it afterwards.
template <typename W, W** Global>
constexpr TStatisticsWindow Row(TStatistic statistic)
{
    return {statistic, []() -> TStatisticsForm* { return *Global; },
            [](QWidget* owner) {
                if (*Global)
                    return;
                *Global = new W(owner);
                QObject::connect(*Global, &QObject::destroyed, [] { *Global = nullptr; });
            }};
}

} // namespace

constexpr std::array<TStatisticsWindow, StatisticNames.size()> StatisticsWindows{
    Row<TfAACount, &fAACount>(TStatistic::Number),
    Row<TfAAClass, &fAAClass>(TStatistic::Structure),
    Row<TfAAVol, &fAAVol>(TStatistic::Volume),
    Row<TfAAPolarity, &fAAPolarity>(TStatistic::Polarity),
    Row<TfAACharge, &fAACharge>(TStatistic::Charge),
    Row<TfAAOthers, &fAAOthers>(TStatistic::Hydropathy),
    Row<TfAAOthers, &fAAOthers>(TStatistic::Diet),
    Row<TfAAOthers, &fAAOthers>(TStatistic::Metabolism),
    Row<TfAAProperties, &fAAProperties>(TStatistic::Properties),
};

static_assert(
    [] {
        for (std::size_t i = 0; i < StatisticsWindows.size(); ++i)
            if (static_cast<std::size_t>(StatisticsWindows[i].Statistic) != i)
                return false;
        return true;
    }(),
    "one row per statistic, at the statistic's index");

TStatisticsForm* StatisticsWindow(TStatistic statistic)
{
    const auto index = static_cast<std::size_t>(statistic);
    return index < StatisticsWindows.size() ? StatisticsWindows[index].Window() : nullptr;
}

void CreateStatisticsWindows(TfOrmidex* mainWindow)
{
    for (const TStatisticsWindow& row : StatisticsWindows)
        row.Create(mainWindow);
}
