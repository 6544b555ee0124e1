#pragma once

// The statistics windows in one table, indexed by the statistic: the program creates them from
// it, Counts hands off through it, and the tools and tests find the windows in it.

#include "protein.h"

#include <array>

class QWidget;
class TfOrmidex;
class TStatisticsForm;

struct TStatisticsWindow {
    TStatistic Statistic;
    // The window's global instance; nullptr before it is created and after it is gone.
    TStatisticsForm* (*Window)();
    // Creates the window, owned by `owner`, and sets its global, unless it exists already.
    void (*Create)(QWidget* owner);
};

// In the order of the main window's list, which is also the order the windows are created in.
extern const std::array<TStatisticsWindow, StatisticNames.size()> StatisticsWindows;

// The window that shows `statistic`; nullptr before CreateStatisticsWindows.
TStatisticsForm* StatisticsWindow(TStatistic statistic);

// Creates the statistics windows in their order, hidden, owned by the main window, and sets
// their globals. The main window must exist first: it has read "aa.txt" by then.
void CreateStatisticsWindows(TfOrmidex* mainWindow);
