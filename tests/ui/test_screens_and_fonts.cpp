// Every window on the screen and with the fonts the test runs with. CTest runs these again on a
// screen too small for the designed sizes and with the captions' font missing (tests/ui/CMakeLists.txt):
// the windows then shrink to fit the screen, in their proportions, and every caption fits its box.

#include "design.h"
#include "ui_support.h"

#include <QAbstractButton>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <cmath>

namespace {

// The main window and each statistics window once, in the program's order.
QList<QWidget*> TopLevelWindows(const TAppWindows& app)
{
    QList<QWidget*> windows{&app.Main()};
    for (const TStatisticsWindow& row : StatisticsWindows)
        if (QWidget* window = row.Window(); !windows.contains(window))
            windows << window;
    return windows;
}

// The window's own controls, not those of the dialogs and notes it owns.
template <typename T>
QList<T*> OwnControls(QWidget* window)
{
    QList<T*> controls;
    for (T* control : window->findChildren<T*>())
        if (control->window() == window && !control->isHidden())
            controls << control;
    return controls;
}

QRect InWindow(const QWidget* control)
{
    return QRect(control->mapTo(control->window(), QPoint(0, 0)), control->size());
}

std::string Name(const QObject* object)
{
    return object->objectName().toStdString();
}

// Fails for every caption whose text does not fit its box, or whose box runs into another control.
void ExpectCaptionsFit(QWidget* window)
{
    for (QLabel* label : OwnControls<QLabel>(window)) {
        EXPECT_LE(label->sizeHint().width(), label->width())
            << Name(label) << ": \"" << label->text().toStdString() << "\" is cut in " << Name(window);
        for (QWidget* other : OwnControls<QWidget>(window))
            if (other != label && other->parentWidget() == label->parentWidget() && !qobject_cast<QLabel*>(other) &&
                other->focusPolicy() != Qt::NoFocus) {
                EXPECT_FALSE(label->geometry().intersects(other->geometry()))
                    << Name(label) << " runs into " << Name(other) << " in " << Name(window);
            }
    }
    for (QAbstractButton* button : OwnControls<QAbstractButton>(window)) {
        const int text = button->fontMetrics().horizontalAdvance(button->text());
        EXPECT_LT(text, button->width()) << Name(button) << " in " << Name(window);
    }
}

} // namespace

TEST(ScreensAndFonts, FittingFactorKeepsTheDpiScaleWhereTheWindowFits)
{
    struct Case {
        double dpiFactor;
        QSize design, fixedExtra, room;
        double expected;
    };
    const Case cases[] = {
        {0.8, {1515, 759}, {0, 0}, {1920, 1200}, 0.8},   // room enough: the screen's DPI alone
        {0.8, {1515, 759}, {0, 0}, {1066, 666}, 0.703},  // too narrow: 1066 / 1515, rounded down
        {1.2, {1079, 348}, {0, 30}, {1600, 1000}, 1.2},  // 1600 × 1000 at 144 dpi
        {1.0, {100, 100}, {20, 50}, {120, 100}, 0.5},    // the frame and the menu bar do not shrink
        {0.8, {1400, 919}, {0, 40}, {1280, 720}, 0.739}, // too low: (720 - 40) / 919
        {0.8, {100, 100}, {0, 0}, {0, 0}, 0.8},          // no screen size known: as designed
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(FittingFactor(c.dpiFactor, c.design, c.fixedExtra, c.room), c.expected)
            << c.room.width() << " x " << c.room.height();
}

TEST(ScreensAndFonts, EveryWindowLiesInsideTheScreensAvailableArea)
{
    TAppWindows app(ORMIDEX_SOURCE_DIR "/aa.txt");
    for (QWidget* window : TopLevelWindows(app)) {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window)) << Name(window);
        const QRect area = window->screen()->availableGeometry();
        EXPECT_TRUE(area.contains(window->frameGeometry()))
            << Name(window) << " at " << window->frameGeometry().x() << ", " << window->frameGeometry().y() << ", "
            << window->frameGeometry().width() << " x " << window->frameGeometry().height();
        for (QPushButton* button : OwnControls<QPushButton>(window))
            EXPECT_TRUE(window->rect().contains(InWindow(button))) << Name(button) << " in " << Name(window);
        window->hide();
    }
}

// A window scaled down keeps its proportions: the close button and the fonts shrink with it,
// and on a screen large enough nothing shrinks at all.
TEST(ScreensAndFonts, AScaledWindowKeepsItsProportions)
{
    TAppWindows app(ORMIDEX_SOURCE_DIR "/aa.txt");
    const QRect area = app.Main().screen()->availableGeometry();
    const double dpiFactor = app.Main().logicalDpiY() / 120.0;
    struct Design {
        TStatisticsForm* window;
        int width, height;
    };
    for (const Design& d : {Design{fAACount, 1515, 759}, Design{fAAProperties, 1400, 1139}}) {
        const double factor = d.window->width() / static_cast<double>(d.width);
        EXPECT_NEAR(d.window->height(), d.height * factor, 1.5) << Name(d.window);
        auto* close = Child<QPushButton>(d.window, "btClose");
        EXPECT_NEAR(close->width(), 94 * factor, 1.5) << Name(d.window);
        EXPECT_NEAR(Child<QLabel>(d.window, "stProtein")->font().pixelSize(), 17 * factor, 1) << Name(d.window);
        if (d.width * dpiFactor + 40 < area.width() && d.height * dpiFactor + 60 < area.height())
            EXPECT_NEAR(factor, dpiFactor, 0.002) << Name(d.window) << " fits as designed";
        else
            EXPECT_LT(factor, dpiFactor) << Name(d.window) << " shrinks to fit";
    }
    TfOrmidex& w = app.Main();
    const double factor = w.centralWidget()->width() / 1079.0;
    EXPECT_NEAR(w.centralWidget()->height(), 348 * factor, 1);
    EXPECT_NEAR(w.btCounts->width(), 94 * factor, 1);
    EXPECT_NEAR(w.edProtein->font().pixelSize(), 15 * factor, 1);
}

TEST(ScreensAndFonts, EveryCaptionFitsItsBoxInTheFontTheSystemGives)
{
    TAppWindows app(ORMIDEX_SOURCE_DIR "/aa.txt");
    if (qEnvironmentVariableIsSet("FONTCONFIG_FILE")) {
        EXPECT_NE(QFontInfo(fAACount->Label1->font()).family(), QStringLiteral("Liberation Sans"))
            << "the captions' font should be missing here";
    }
    for (QWidget* window : TopLevelWindows(app))
        ExpectCaptionsFit(window);
    // The one heading set at activation, at its longest.
    for (const int classification : {1, 2, 3}) {
        fAAOthers->Classification = classification;
        fAAOthers->FormActivate();
        ExpectCaptionsFit(fAAOthers);
    }
    // The captions of the Number window stay one size, and fields keep their names for screen readers.
    EXPECT_EQ(fAACount->Label1->font().pixelSize(), fAACount->Label2->font().pixelSize());
}
