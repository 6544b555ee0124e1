/*
 * Exercises the controls and helpers the windows are built from: colours, chart sources, bar and
 * pie charts, the note popup, the grid, design scaling and number formats. Most tests build one
 * object and read its state back; where only the painted result tells, they grab an image and
 * sample its pixels. Charts follow their sources, so a test may fill a source after connecting it.
 * The number format is shared by the whole program, and its test ends by releasing the pin.
 */
#include "ui_support.h"

#include "charts.h"
#include "colors.h"
#include "design.h"
#include "list_chart_source.h"
#include "number_format.h"
#include "popup_notifier.h"
#include "string_grid.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QAction>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QPieSeries>
#include <QPieSlice>
#include <QStackedBarSeries>

TEST(Colors, PlatformValueIsBlueGreenRedFromTheHighByte)
{
    struct Case {
        uint32_t value;
        QColor color;
    };
    // Red is the low byte: 0x0080FF splits into blue 00, green 80 and red FF, which is the orange
    // (255, 128, 0).
    for (const Case& c :
         {Case{0x0080FF, QColor(255, 128, 0)}, Case{0xFF0000, QColor(0, 0, 255)}, Case{0x8000FF, QColor(255, 0, 128)},
          Case{clCream, QColor(255, 251, 240)}, Case{0xFF8080, QColor(128, 128, 255)}})
        EXPECT_EQ(PlatformColor(c.value), c.color) << std::hex << c.value;
}

TEST(ListChartSource, ItemsAndTextLines)
{
    ListChartSource source;
    int changes = 0;
    QObject::connect(&source, &ListChartSource::Changed, [&] { ++changes; });
    source.Add(1, 5, QString(), 0x0080FF);
    source.Add(2, 0.5, QStringLiteral("semi-ess."));
    EXPECT_EQ(changes, 2);
    // A line reads x|value|colour|label. An item without a colour writes "?", so it stays distinct
    // from black.
    EXPECT_EQ(source.DataPoints(), (QStringList{QStringLiteral("1|5|$0080FF|"), QStringLiteral("2|0.5|?|semi-ess.")}));

    ListChartSource copy;
    for (const QString& line : source.DataPoints())
        EXPECT_TRUE(copy.AddDataPoint(line)) << line.toStdString();
    EXPECT_EQ(copy.Items(), source.Items());

    struct Case {
        const char* line;
        bool ok;
    };
    // Only the first three bars separate fields, so a label may hold more of them, but the third
    // bar must be there even for an empty label. A colour is "?", $ with hex digits or a plain
    // decimal number; $1000000 is refused because it needs more than 24 bits.
    for (const Case& c : {Case{"3|3|?|a|b", true}, Case{"1|2|?", false}, Case{"x|2|?|a", false},
                          Case{"1|2|red|a", false}, Case{"1|2|$1000000|a", false}, Case{"1|2|255|a", true}}) {
        // A fresh source for each line shows that a refused line adds no item.
        ListChartSource lines;
        EXPECT_EQ(lines.AddDataPoint(QLatin1String(c.line)), c.ok) << c.line;
        EXPECT_EQ(lines.Count(), c.ok ? 1 : 0);
    }
    ListChartSource piped;
    piped.AddDataPoint(QStringLiteral("3|3|?|a|b"));
    EXPECT_EQ(piped.Item(0).Label, QStringLiteral("a|b"));

    source.Clear();
    EXPECT_EQ(source.Count(), 0);
    EXPECT_EQ(changes, 3);
}

TEST(ListChartSource, ChangesBetweenBeginAndEndAreTold)
{
    ListChartSource source;
    int changes = 0;
    QObject::connect(&source, &ListChartSource::Changed, [&] { ++changes; });
    source.BeginUpdate();
    // Updates nest: two begins need two ends, and the two additions in between are then told as
    // one change.
    source.BeginUpdate();
    source.Clear(); // empty already: no change
    source.Add(1, 2);
    source.Add(2, 3);
    source.EndUpdate();
    EXPECT_EQ(changes, 0) << "held until the outer end";
    source.EndUpdate();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(source.Count(), 2);

    source.BeginUpdate();
    source.EndUpdate();
    EXPECT_EQ(changes, 1) << "nothing changed, nothing told";
    // The surplus end must not push the nesting depth below zero, or the next begin and end would
    // no longer pair up. The Add after it is told at once.
    source.EndUpdate(); // one end too many changes nothing
    source.Add(3, 4);
    EXPECT_EQ(changes, 2);
}

TEST(BarChart, OneBarPerItemInItsColourWithLabelsOnlyUnderTheMarks)
{
    // The chart keeps using both sources after they are set, so they are declared before it and
    // destroyed after it.
    ListChartSource data, labels;
    TBarChart chart;
    chart.SetSource(&data);
    // Three marks limit the axis to x = 1 to 3, so the fourth label must not appear.
    chart.SetMarks(&labels, 3);
    chart.SetSeriesColor(clBlue);
    labels.Add(1, 1, QStringLiteral("hydrophobic"));
    labels.Add(2, 2, QStringLiteral("hydrophilic"));
    labels.Add(3, 3, QStringLiteral("neutral"));
    labels.Add(4, 4, QStringLiteral("outside"));
    data.Add(1, 7, QString(), 0x0080FF);
    data.Add(2, 0, QString(), 0x00FFFF);
    data.Add(3, 3); // no colour: the series' own

    const QStringList texts = chart.CategoryTexts();
    // The marks take x = 1 to 3, with one blank category on either side.
    ASSERT_EQ(texts.size(), 5); // x = 0 .. 4
    EXPECT_EQ(texts.mid(1, 3),
              (QStringList{QStringLiteral("hydrophobic"), QStringLiteral("hydrophilic"), QStringLiteral("neutral")}));
    // QBarCategoryAxis needs distinct category texts, so blank ones may differ in zero width
    // spaces. They count as empty once those are removed.
    EXPECT_TRUE(QString(texts[0]).remove(QChar(0x200B)).isEmpty());
    EXPECT_TRUE(QString(texts[4]).remove(QChar(0x200B)).isEmpty());

    // Each item has a bar set of its own, as a set carries one colour for its bars. Set 0 holds 7
    // at x = 1 and 0 at x = 2, so the stacked sets don't add to each other's bars.
    const QList<QBarSet*> sets = chart.Series()->barSets();
    ASSERT_EQ(sets.size(), 3);
    EXPECT_EQ(sets[0]->color(), QColor(255, 128, 0));
    EXPECT_EQ(sets[0]->at(1), 7.0);
    EXPECT_EQ(sets[0]->at(2), 0.0);
    EXPECT_EQ(sets[2]->color(), QColor(0, 0, 255));
    EXPECT_EQ(sets[2]->at(3), 3.0);
    EXPECT_DOUBLE_EQ(chart.Series()->barWidth(), 0.7);
    EXPECT_EQ(chart.ValueAxisMin(), 0.0);
    // With no maximum set, the axis ends at the largest value, here 7.
    EXPECT_EQ(chart.ValueAxisMax(), 7.0);
    EXPECT_FALSE(chart.chart()->legend()->isVisible());
    EXPECT_EQ(chart.chart()->backgroundBrush().color(), QColor(255, 251, 240));

    chart.SetValueMax(12);
    EXPECT_EQ(chart.ValueMax(), 12.0);
    EXPECT_EQ(chart.ValueAxisMax(), 12.0);

    // Clearing the series empties the connected source too, not just the drawn bars.
    chart.ClearSeries();
    EXPECT_EQ(data.Count(), 0);
    EXPECT_TRUE(chart.Series()->barSets().isEmpty());
    chart.SetValueMax(0); // all zero: still a drawable range
    EXPECT_EQ(chart.ValueMax(), 0.0);
    EXPECT_GT(chart.ValueAxisMax(), chart.ValueAxisMin());
    EXPECT_FALSE(chart.grab().isNull());
}

TEST(PieChart, SlicesInTheirColoursWithoutLabels)
{
    TPieChart pie;
    pie.AddSlice(60, QString(), 0x0000FF);
    pie.AddSlice(40, QString(), 0xFFFFFF);
    ASSERT_EQ(pie.Count(), 2);
    const QList<QPieSlice*> slices = pie.Series()->slices();
    EXPECT_EQ(slices[0]->color(), QColor(255, 0, 0));
    EXPECT_EQ(slices[1]->color(), QColor(255, 255, 255));
    EXPECT_FALSE(slices[0]->isLabelVisible());
    // The share is taken of the sum of the slices: 60 / (60 + 40) = 0.6.
    EXPECT_DOUBLE_EQ(slices[0]->percentage(), 0.6);
    EXPECT_FALSE(pie.chart()->legend()->isVisible());
    pie.Clear();
    EXPECT_EQ(pie.Count(), 0);
}

// The colour at (x, y) in the widget's own pixels, whatever the screen's pixel ratio.
QColor At(const QImage& image, double x, double y)
{
    // A grabbed image is in device pixels: at a ratio of 1.25, x = 100 is read from column 125.
    // The point must lie inside the image.
    const double ratio = image.devicePixelRatio();
    return QColor(image.pixel(static_cast<int>(std::lround(x * ratio)), static_cast<int>(std::lround(y * ratio))));
}

// Whether a dark pixel stands within one pixel of (x, y).
bool DarkNear(const QImage& image, double x, double y)
{
    // Only x varies, which suits a search for vertical lines. Pure red has a lightness of 127, so
    // the slice's own colour doesn't count as dark.
    for (int dx = -1; dx <= 1; ++dx)
        if (At(image, x + dx, y).lightness() < 100)
            return true;
    return false;
}

TEST(PieChart, AWholeCircleHasARimButNoSeam)
{
    TPieChart pie;
    pie.resize(300, 300);
    pie.AddSlice(100, QString(), 0x0000FF);
    pie.show();
    // The plot area is read below, so pending layout and resize events have to run first.
    QApplication::processEvents();
    EXPECT_FALSE(pie.HasSeam());
    const QImage whole = pie.grab().toImage();
    const QPointF center = pie.chart()->plotArea().center();
    // The circle's diameter is taken as 0.9 of the plot area's shorter side. If the pie's size
    // changes, this factor must follow, or the rim is looked for in the wrong place.
    const double radius = 0.45 * std::min(pie.chart()->plotArea().width(), pie.chart()->plotArea().height());
    const double x = center.x(), y = center.y();
    // The first slice starts at twelve o'clock: a seam would run straight up from the centre.
    EXPECT_FALSE(DarkNear(whole, x, y - radius / 2)) << "no line from the centre";
    EXPECT_EQ(At(whole, x, y - radius / 2), QColor(255, 0, 0));
    bool rim = false;
    // Looks at three o'clock, two pixels to either side, which allows for rounding and the pen's
    // width.
    for (int dx = -2; dx <= 2; ++dx)
        rim = rim || At(whole, x + radius + dx, y).lightness() < 100;
    EXPECT_TRUE(rim) << "the circle keeps its outline";

    pie.AddSlice(0.5, QString(), 0xFFFFFF);
    EXPECT_TRUE(pie.HasSeam()) << "two slices are outlined each";
    pie.Clear();
    // A lone slice fills the circle whatever its value, so 40 has no seam either.
    pie.AddSlice(40, QString(), 0xFFFFFF);
    EXPECT_FALSE(pie.HasSeam());
}

TEST(Charts, TheCreamBackgroundCoversTheWholeControl)
{
    ListChartSource data, labels;
    TBarChart bars;
    bars.SetSource(&data);
    bars.SetMarks(&labels, 1);
    TPieChart pie;
    for (QChartView* view : {static_cast<QChartView*>(&bars), static_cast<QChartView*>(&pie)}) {
        view->resize(200, 150);
        const QImage image = view->grab().toImage();
        // The last column is 199 and the last row 149. The fifth point checks the middle of the
        // top edge, where a margin would show.
        for (const QPoint corner : {QPoint(0, 0), QPoint(199, 0), QPoint(0, 149), QPoint(199, 149), QPoint(100, 2)})
            EXPECT_EQ(At(image, corner.x(), corner.y()), QColor(255, 251, 240))
                << view->metaObject()->className() << " at " << corner.x() << "," << corner.y();
    }
}

// The notes at their real width: no line cut off, whatever the font DPI the test runs with
// (CTest runs this at 96 and at 120).
TEST(PopupNotifier, HelpAndAboutShowAllTheirLines)
{
    TAppWindows app;
    TfOrmidex& w = app.Main();
    w.show();
    for (QAction* item : {w.mHelpHelp, w.mHelpAbout}) {
        SCOPED_TRACE(item->text().toStdString());
        item->trigger();
        // Lets the note be laid out before its label is measured.
        QApplication::processEvents();
        const QLabel* text = Child<QLabel>(w.pnHelp, "pnHelpText");
        ASSERT_NE(text, nullptr);
        // heightForWidth gives the height the wrapped text needs at this width; a lower label
        // would cut off lines.
        EXPECT_GE(text->height(), text->heightForWidth(text->width()));
        EXPECT_LE(text->geometry().bottom(), w.pnHelp->height()) << "the label lies inside the note";
        w.pnHelp->hide();
    }
}

TEST(StringGrid, CellsAreAddressedColumnFirstAndNeverEdited)
{
    TStringGrid grid(3, 4, 1, 1);
    grid.SetCell(2, 1, QStringLiteral("  42.86"));
    EXPECT_EQ(grid.Cell(2, 1), QStringLiteral("  42.86"));
    // Qt's item() takes the row first, so cell (2, 1) is item(1, 2).
    EXPECT_EQ(grid.item(1, 2)->text(), QStringLiteral("  42.86"));
    EXPECT_EQ(grid.Cell(9, 9), QString());
    grid.SetCell(9, 9, QStringLiteral("x")); // outside: ignored
    EXPECT_TRUE(grid.IsFixed(0, 2));
    EXPECT_TRUE(grid.IsFixed(2, 0));
    EXPECT_FALSE(grid.IsFixed(1, 1));
    EXPECT_EQ(grid.editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(grid.focusPolicy(), Qt::NoFocus);

    const TDesignScale scale(0.8);
    grid.SetLayout(scale, {84, 76, 60}, {27, 27, 27, 25});
    EXPECT_EQ(grid.columnWidth(0) + grid.columnWidth(1) + grid.columnWidth(2), scale(220));
    // The total is rounded, not each row: 106 * 0.8 = 84.8 gives 85, whereas 22 + 22 + 22 + 20
    // would give 86.
    EXPECT_EQ(grid.rowHeight(0) + grid.rowHeight(1) + grid.rowHeight(2) + grid.rowHeight(3), scale(106));
}

TEST(Design, ScalingKeepsTotalsAndTheGridFontIsFixedPitch)
{
    const TDesignScale scale(0.8);
    const std::vector<int> rows =
        scale.Runs({27, 27, 27, 27, 27, 27, 27, 27, 27, 27, 27, 27, 27, 27, 27, 27, 27, 27, 27, 27, 27});
    int total = 0;
    for (const int row : rows)
        total += row;
    // 567 * 0.8 = 453.6 gives 454, while 21 rows of 22 would take 462.
    EXPECT_EQ(total, scale(21 * 27)) << "rounding one row at a time would drift";
    EXPECT_EQ(scale.Rect(10, 96, 373, 220), QRect(8, 77, 298, 176));

    const QFontMetricsF metrics(GridFont(scale, 15));
    for (const char c : {' ', ',', '.', '1', 'W'})
        EXPECT_EQ(metrics.horizontalAdvance(QLatin1Char(c)), metrics.horizontalAdvance(QLatin1Char('0'))) << c;
    // Both texts have eight characters. Equal widths for blanks, separators and digits keep
    // numbers padded with blanks aligned on the right.
    EXPECT_EQ(metrics.horizontalAdvance(QStringLiteral("     317")),
              metrics.horizontalAdvance(QStringLiteral("   1,234")));
    EXPECT_LE(metrics.horizontalAdvance(QLatin1Char('0')), scale(15) * 0.56);
}

TEST(NumberFormat, PinnedSeparatorsWinOverTheLocale)
{
    // The thousands separator comes first, then the decimal one.
    PinNumberFormat(TNumberFormat{".", ","});
    EXPECT_EQ(NumberFormat().DecimalSeparator, ",");
    // Without a pin the system locale applies again, also for tests that run later in this
    // process.
    PinNumberFormat(std::nullopt);
    const QLocale system = QLocale::system();
    EXPECT_EQ(QString::fromStdString(NumberFormat().DecimalSeparator), system.decimalPoint());
    EXPECT_EQ(QString::fromStdString(NumberFormat().ThousandSeparator), system.groupSeparator());
}
