#include "class_window_support.h"

#include <QLabel>

// The Charge window's form is shared with the Polarity window and tested with it; here the
// whole road from the main window.

TEST(ChargeWindow, CountsOpensItForUbiquitin)
{
    const PinnedFormat pinned;
    TAppWindows app;
    OpenFromCounts(app.Main(), UbiquitinFasta, QStringLiteral("Charge"), [](QWidget* modal) {
        ASSERT_EQ(modal, fAACharge);
        EXPECT_EQ(fAACharge->stProtein->text(), QStringLiteral("ubiquitin"));
        // The pie shows the four charge/polarity classes, not the three charge classes.
        EXPECT_EQ(ShownCounts(*fAACharge),
                  "      12|      11|      53| 15.79| 14.47| 69.74\n"
                  "      12|      11|      19|      34| 15.79| 14.47| 25.00| 44.74\n"
                  "1|12|$0080FF| 2|11|$8000FF| 3|53|$FF0000|\n"
                  "1|12|$0080FF| 2|11|$8000FF| 3|19|$FF8000| 4|34|$FF0080|\n"
                  "15.79 #ff8000|14.47 #ff0080|25.00 #0080ff|44.74 #8000ff\n"
                  "max 53");
    });
}
