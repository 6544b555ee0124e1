#include "charts.h"

#include "colors.h"
#include "list_chart_source.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGraphicsEllipseItem>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QLineSeries>
#include <QLocale>
#include <QPieSeries>
#include <QPieSlice>
#include <QStackedBarSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

QChart* CreamChart()
{
    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundBrush(PlatformColor(clCream));
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(4, 4, 4, 4));
    return chart;
}

// The view behind the chart in the chart's colour too: the chart's background leaves a band
// round its edges, which would show the window colour.
void DressView(QChartView* view)
{
    view->setRenderHint(QPainter::Antialiasing);
    view->setFrameShape(QFrame::NoFrame);
    view->setBackgroundBrush(PlatformColor(clCream));
}

const QColor Outline(Qt::black);
constexpr double PieSize = 0.9;

// Pixels between the axis line and the marks, and the smallest font the marks are set in.
constexpr double MarkGap = 6;
constexpr int MinimumMarkPixels = 8;

double WidestWord(const QStringList& marks, const QFont& font)
{
    const QFontMetricsF metrics(font);
    double widest = 0;
    for (const QString& mark : marks)
        for (const QString& word : mark.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            widest = std::max(widest, metrics.horizontalAdvance(word));
    return widest;
}

// A word wider than its slot sets a smaller font for all marks; only below the smallest readable
// size is a word cut.
QFont FittedMarkFont(const QStringList& marks, QFont font, double room)
{
    const double widest = WidestWord(marks, font);
    const double size = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    if (widest > room && size > 0)
        font.setPixelSize(std::max(MinimumMarkPixels, static_cast<int>(std::floor(size * room / widest))));
    return font;
}

// A mark's words joined into lines as long as they fit `room`; a line still too wide is elided.
QStringList WrapMark(const QString& mark, const QFontMetricsF& metrics, double room)
{
    QStringList lines;
    for (const QString& word : mark.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString joined = lines.isEmpty() ? word : lines.last() + QLatin1Char(' ') + word;
        if (!lines.isEmpty() && metrics.horizontalAdvance(joined) <= room)
            lines.last() = joined;
        else
            lines << word;
    }
    for (QString& line : lines)
        line = metrics.elidedText(line, Qt::ElideRight, room);
    return lines;
}

} // namespace

// The marks' texts as they are drawn: their font, their lines, and whether they take turns on two rows.
struct TMarkLayout {
    QFont Font;
    bool Staggered = false;
    int LineCount = 1;
    std::vector<QStringList> Lines; // per mark
};

namespace {

// A mark may take two lines, split at blanks, in a font small enough for its widest word. A word
// that would still be cut makes the marks take turns on two rows instead: each then has two slots
// of room beside the marks of its own row.
TMarkLayout LayOutMarkTexts(const QStringList& marks, const QFont& axisFont, double slot)
{
    const double room = std::max(1.0, slot - 4);
    TMarkLayout layout;
    layout.Font = FittedMarkFont(marks, axisFont, room);
    layout.Staggered = WidestWord(marks, layout.Font) > room && marks.size() > 1;
    layout.LineCount = layout.Staggered ? 2 : 1;
    const QFontMetricsF metrics(layout.Font);
    for (const QString& mark : marks) {
        if (layout.Staggered) {
            layout.Lines.push_back({metrics.elidedText(mark, Qt::ElideRight, std::max(1.0, 2 * slot - 4))});
            continue;
        }
        layout.Lines.push_back(WrapMark(mark, metrics, room));
        layout.LineCount = std::max(layout.LineCount, static_cast<int>(layout.Lines.back().size()));
    }
    return layout;
}

} // namespace

TBarChart::TBarChart(QWidget* parent)
    : QChartView(CreamChart(), parent), m_series(new QStackedBarSeries), m_axisX(new QBarCategoryAxis),
      m_axisY(new QValueAxis)
{
    DressView(this);
    m_series->setBarWidth(0.7);
    chart()->addSeries(m_series);
    m_axisX->setGridLineVisible(false);
    // The chart library cuts a label to a fraction of its slot; the marks are drawn by LayoutMarks.
    m_axisX->setLabelsVisible(false);
    chart()->addAxis(m_axisX, Qt::AlignBottom);
    chart()->addAxis(m_axisY, Qt::AlignLeft);
    m_series->attachAxis(m_axisX);
    m_series->attachAxis(m_axisY);
    m_axisY->setVisible(false);
    connect(chart(), &QChart::plotAreaChanged, this, &TBarChart::LayoutMarks);
    Rebuild();
}

void TBarChart::SetSource(ListChartSource* source)
{
    if (m_data)
        disconnect(m_data, nullptr, this, nullptr);
    m_data = source;
    if (m_data)
        connect(m_data, &ListChartSource::Changed, this, &TBarChart::Rebuild);
    Rebuild();
}

void TBarChart::ClearSeries()
{
    if (m_data)
        m_data->Clear();
}

void TBarChart::SetMarks(ListChartSource* labels, int lastMark)
{
    if (m_labels)
        disconnect(m_labels, nullptr, this, nullptr);
    m_labels = labels;
    m_lastMark = lastMark;
    if (m_labels)
        connect(m_labels, &ListChartSource::Changed, this, &TBarChart::Rebuild);
    Rebuild();
}

void TBarChart::SetSeriesColor(uint32_t bbggrr)
{
    m_seriesColor = bbggrr;
    Rebuild();
}

void TBarChart::SetValueMax(double max)
{
    m_valueMax = max;
    Rebuild();
}

void TBarChart::SetMarkLines(int lines)
{
    m_minimumMarkLines = std::max(1, lines);
    LayoutMarks();
}

QStringList TBarChart::CategoryTexts() const
{
    return m_axisX->categories();
}

double TBarChart::ValueAxisMin() const
{
    return m_axisY->min();
}

double TBarChart::ValueAxisMax() const
{
    return m_axisY->max();
}

void TBarChart::EndUpdate()
{
    if (m_updating > 0 && --m_updating == 0 && m_stale)
        BuildNow();
}

void TBarChart::Rebuild()
{
    if (m_updating > 0)
        m_stale = true;
    else
        BuildNow();
}

void TBarChart::BuildNow()
{
    m_stale = false;
    ++m_builds;
    const int categories = m_lastMark + 2; // x = 0 .. lastMark + 1

    // Category names must differ: the slots without a mark get distinct invisible texts.
    QStringList texts;
    for (int x = 0; x < categories; ++x)
        texts << QString(x + 1, QChar(0x200B));
    if (m_labels)
        for (const TChartItem& item : m_labels->Items()) {
            const int x = static_cast<int>(std::lround(item.X));
            if (x >= 1 && x <= m_lastMark && x == item.X && !item.Label.isEmpty() && !texts.contains(item.Label))
                texts[x] = item.Label;
        }

    m_series->clear();
    double low = 0, high = 0;
    if (m_data)
        for (const TChartItem& item : m_data->Items()) {
            const long x = std::lround(item.X);
            if (x < 0 || x >= categories || !std::isfinite(item.Y))
                continue;
            QList<qreal> values(categories, 0.0);
            values[static_cast<int>(x)] = item.Y;
            auto* set = new QBarSet(QString());
            set->append(values);
            m_series->append(set); // the chart's theme dresses a new set: colour it afterwards
            set->setColor(PlatformColor(item.Color.value_or(m_seriesColor)));
            set->setPen(QPen(Outline, 1));
            low = std::min(low, item.Y);
            high = std::max(high, item.Y);
        }
    if (m_axisX->categories() != texts) {
        m_axisX->clear();
        m_axisX->append(texts);
    }
    QStringList marks;
    for (int x = 1; x <= m_lastMark; ++x)
        marks << (texts[x].startsWith(QChar(0x200B)) ? QString() : texts[x]);
    if (marks != m_marks) {
        m_marks = marks;
        LayoutMarks();
    }
    if (m_valueMax)
        high = *m_valueMax;
    // An empty range cannot be drawn; all-zero bars then lie on the axis.
    m_axisY->setRange(low, high > low ? high : low + 1);
}

QStringList TBarChart::MarkTexts() const
{
    QStringList texts;
    for (const auto& lines : m_markItems) {
        QStringList parts;
        for (const QGraphicsSimpleTextItem* line : lines)
            parts << line->text();
        texts << parts.join(QLatin1Char(' '));
    }
    return texts;
}

void TBarChart::LayoutMarks()
{
    ClearMarkItems();
    const QRectF plot = chart()->plotArea();
    const double slot = plot.width() / (m_lastMark + 2);
    const TMarkLayout layout = LayOutMarkTexts(m_marks, m_axisX->labelsFont(), slot);
    PlaceMarkItems(layout, plot, slot);
    ReserveMarkRoom(layout);
}

void TBarChart::ClearMarkItems()
{
    for (auto& lines : m_markItems)
        qDeleteAll(lines);
    m_markItems.clear();
}

void TBarChart::PlaceMarkItems(const TMarkLayout& layout, const QRectF& plot, double slot)
{
    const QFontMetricsF metrics(layout.Font);
    const double top = plot.bottom() + MarkGap;
    for (std::size_t k = 0; k < layout.Lines.size(); ++k) {
        const double center = plot.left() + (static_cast<double>(k) + 1.5) * slot;
        const int row = layout.Staggered ? static_cast<int>(k % 2) : 0;
        std::vector<QGraphicsSimpleTextItem*> items;
        for (int j = 0; j < layout.Lines[k].size(); ++j) {
            const QString& line = layout.Lines[k][j];
            auto* item = new QGraphicsSimpleTextItem(line, chart());
            item->setFont(layout.Font);
            item->setBrush(m_axisX->labelsBrush());
            item->setPos(center - metrics.horizontalAdvance(line) / 2, top + (row + j) * metrics.lineSpacing());
            items.push_back(item);
        }
        m_markItems.push_back(std::move(items));
    }
}

void TBarChart::ReserveMarkRoom(const TMarkLayout& layout)
{
    // Room below the axis for the longest mark, in the marks' own font, so that the room fits the
    // marks shown now whatever was shown before; the plot area's width does not depend on it. A
    // chart asked for more lines gets them in the axis font, which does not depend on its marks:
    // charts side by side then keep one baseline.
    double below = MarkGap + layout.LineCount * QFontMetricsF(layout.Font).lineSpacing();
    if (m_minimumMarkLines > 1)
        below = std::max(below, MarkGap + m_minimumMarkLines * QFontMetricsF(m_axisX->labelsFont()).lineSpacing());
    QMargins margins = chart()->margins();
    if (margins.bottom() != static_cast<int>(std::ceil(below))) {
        margins.setBottom(static_cast<int>(std::ceil(below)));
        chart()->setMargins(margins);
    }
}

TPieChart::TPieChart(QWidget* parent)
    : QChartView(CreamChart(), parent), m_series(new QPieSeries), m_rim(new QGraphicsEllipseItem(chart()))
{
    DressView(this);
    m_series->setPieSize(PieSize);
    chart()->addSeries(m_series);
    m_rim->setPen(QPen(Outline, 1));
    m_rim->setBrush(Qt::NoBrush);
    m_rim->setZValue(1000); // over the slice
    m_rim->hide();
    connect(chart(), &QChart::plotAreaChanged, this, &TPieChart::PlaceRim);
}

void TPieChart::AddSlice(double value, const QString& text, uint32_t bbggrr)
{
    QPieSlice* slice = m_series->append(text, value);
    slice->setColor(PlatformColor(bbggrr));
    slice->setLabelVisible(false);
    DrawBorders();
}

void TPieChart::Clear()
{
    m_series->clear();
    DrawBorders();
}

bool TPieChart::HasSeam() const
{
    const QList<QPieSlice*> slices = m_series->slices();
    return slices.size() != 1 || slices.front()->borderColor() != slices.front()->color();
}

void TPieChart::DrawBorders()
{
    // A slice's outline runs from the centre round its arc and back: a whole circle's outline
    // would draw a seam from the centre to the rim. A single slice is outlined by the rim alone.
    const QList<QPieSlice*> slices = m_series->slices();
    for (QPieSlice* slice : slices)
        slice->setBorderColor(slices.size() == 1 ? slice->color() : Outline);
    m_rim->setVisible(slices.size() == 1);
    PlaceRim();
}

void TPieChart::PlaceRim()
{
    // Where the pie is drawn: centred in the plot area, its diameter the pie size of the shorter side.
    const QRectF plot = chart()->plotArea();
    const double radius = PieSize * std::min(plot.width(), plot.height()) / 2;
    m_rim->setRect(QRectF(plot.center().x() - radius, plot.center().y() - radius, 2 * radius, 2 * radius));
}

int TPieChart::Count() const
{
    return m_series->count();
}

namespace {

// Decimals that tell the marks of an axis apart: none for steps of 1 and more.
QString LabelFormat(const QValueAxis* axis)
{
    const double step = (axis->max() - axis->min()) / std::max(1, axis->tickCount() - 1);
    const int decimals = step > 0 ? std::clamp(-static_cast<int>(std::floor(std::log10(step) + 1e-9)), 0, 6) : 0;
    return QStringLiteral("%.%1f").arg(decimals);
}

QPen LinePen(const QColor& color, double width, Qt::PenStyle style = Qt::SolidLine)
{
    QPen pen(color, width, style);
    pen.setCosmetic(true);
    return pen;
}

} // namespace

TLineChart::TLineChart(QWidget* parent)
    : QChartView(CreamChart(), parent), m_series(new QLineSeries), m_zeroLine(new QLineSeries),
      m_markLine(new QLineSeries), m_pointMark(new QLineSeries), m_axisX(new QValueAxis), m_axisY(new QValueAxis),
      m_markText(new QGraphicsSimpleTextItem(chart())), m_noteText(new QGraphicsSimpleTextItem(chart())),
      m_pointText(new QGraphicsSimpleTextItem(chart()))
{
    DressView(this);
    chart()->setLocalizeNumbers(true);
    chart()->setLocale(QLocale::system());
    chart()->addAxis(m_axisX, Qt::AlignBottom);
    chart()->addAxis(m_axisY, Qt::AlignLeft);
    // The guides first, so that the curve is drawn over them, and the dot over the curve.
    for (QLineSeries* series : {m_zeroLine, m_markLine, m_series, m_pointMark}) {
        chart()->addSeries(series);
        series->attachAxis(m_axisX);
        series->attachAxis(m_axisY);
    }
    // The chart's theme dresses a series when it is added: the pens are set afterwards.
    m_zeroLine->setPen(LinePen(Qt::gray, 1, Qt::DashLine));
    m_markLine->setPen(LinePen(QColor(0, 128, 0), 1.5, Qt::DashLine));
    const QColor pointColor(0, 0, 160);
    m_pointMark->setPen(LinePen(pointColor, 1));
    m_pointMark->setColor(pointColor);
    m_pointMark->setPointsVisible(true);
    m_pointMark->setMarkerSize(7);
    SetSeriesColor(clRed);
    for (QValueAxis* axis : {m_axisX, m_axisY}) {
        axis->setGridLineVisible(false);
        axis->setMinorGridLineVisible(false);
        axis->setLinePenColor(Outline);
        axis->setLabelsColor(Outline);
        axis->setTitleBrush(Outline);
    }
    m_markText->setBrush(QColor(0, 128, 0));
    m_markText->setZValue(10);
    m_noteText->setBrush(Outline);
    m_noteText->setVisible(false);
    m_pointText->setBrush(pointColor);
    m_pointText->setZValue(10);
    connect(chart(), &QChart::plotAreaChanged, this, &TLineChart::LayoutMark);
    UpdateRanges();
}

void TLineChart::SetSeriesColor(uint32_t bbggrr)
{
    m_series->setPen(LinePen(PlatformColor(bbggrr), 2));
}

void TLineChart::SetAxisTitles(const QString& x, const QString& y)
{
    m_axisX->setTitleText(x);
    m_axisY->setTitleText(y);
}

void TLineChart::SetAxisFonts(const QFont& titles, const QFont& labels)
{
    for (QValueAxis* axis : {m_axisX, m_axisY}) {
        axis->setTitleFont(titles);
        axis->setLabelsFont(labels);
    }
    m_markText->setFont(labels);
    m_pointText->setFont(labels);
    m_noteText->setFont(titles);
    LayoutMark();
    LayoutNote();
}

void TLineChart::SetXRange(double min, double max, int ticks)
{
    m_xRange = {min, max};
    m_xTicks = ticks > 0 ? std::max(2, ticks) : 0;
    m_xExact = false;
    UpdateRanges();
}

void TLineChart::SetXRangeExact(double min, double max)
{
    m_xRange = {min, max};
    m_xTicks = 0;
    m_xExact = true;
    UpdateRanges();
}

void TLineChart::SetBands(const QList<QPointF>& bands)
{
    m_bands = bands;
    LayoutBands();
}

void TLineChart::LayoutBands()
{
    qDeleteAll(m_bandItems);
    m_bandItems.clear();
    if (!m_noteText->text().isEmpty())
        return;
    const QRectF plot = chart()->plotArea();
    for (const QPointF& band : std::as_const(m_bands)) {
        const double left = chart()->mapToPosition(QPointF(band.x(), m_axisY->min()), m_series).x();
        const double right = chart()->mapToPosition(QPointF(band.y(), m_axisY->min()), m_series).x();
        const QRectF box = QRectF(QPointF(std::max(plot.left(), left), plot.top()),
                                  QPointF(std::min(plot.right(), right), plot.bottom()));
        if (box.width() <= 0)
            continue;
        auto* item = new QGraphicsRectItem(box, chart());
        item->setPen(Qt::NoPen);
        item->setBrush(QColor(230, 150, 40, 60));
        item->setZValue(1); // over the plot's background, under the mark's text; the curve shows through
        m_bandItems.push_back(item);
    }
}

void TLineChart::SetPoints(const QList<QPointF>& points)
{
    // A line needs two points; a single value would otherwise not show at all.
    m_series->setPointsVisible(points.size() == 1);
    m_series->setMarkerSize(7);
    m_series->replace(points);
    UpdateRanges();
}

void TLineChart::SetMark(double x, const QString& text)
{
    m_markX = x;
    m_markText->setText(text);
    UpdateRanges();
}

void TLineChart::SetPointMark(QPointF at, const QString& text)
{
    m_pointText->setText(text);
    if (text.isEmpty())
        m_pointMark->clear();
    else
        m_pointMark->replace({at});
    LayoutMark();
}

void TLineChart::Clear()
{
    m_series->clear();
    m_markText->setText(QString());
    m_pointText->setText(QString());
    m_pointMark->clear();
    UpdateRanges();
}

QString TLineChart::MarkText() const
{
    return m_markText->text();
}

QString TLineChart::PointMarkText() const
{
    return m_pointText->text();
}

void TLineChart::SetNote(const QString& text)
{
    m_noteText->setText(text);
    const bool plot = text.isEmpty();
    for (QValueAxis* axis : {m_axisX, m_axisY})
        axis->setVisible(plot);
    for (QLineSeries* series : {m_zeroLine, m_markLine, m_series, m_pointMark})
        series->setVisible(plot);
    m_markText->setVisible(plot && !m_markText->text().isEmpty());
    m_noteText->setVisible(!plot);
    LayoutNote();
}

QString TLineChart::Note() const
{
    return m_noteText->text();
}

void TLineChart::LayoutNote()
{
    // In the middle of the chart, where the plot would be.
    const QRectF box = m_noteText->boundingRect();
    const QRectF area = chart()->rect();
    m_noteText->setPos(area.center().x() - box.width() / 2, area.center().y() - box.height() / 2);
}

void TLineChart::UpdateRanges()
{
    const QList<QPointF> points = m_series->points();
    double low = 0, high = 0;
    double left = m_xRange ? m_xRange->first : 0, right = m_xRange ? m_xRange->second : 1;
    if (!m_xRange && !points.isEmpty()) {
        left = right = points.front().x();
    }
    for (const QPointF& p : points) {
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
            continue;
        low = std::min(low, p.y());
        high = std::max(high, p.y());
        if (!m_xRange) {
            left = std::min(left, p.x());
            right = std::max(right, p.x());
        }
    }
    // An empty range cannot be drawn.
    if (high - low < 1e-9)
        high = low + 1;
    // A lone dot at the plot's edge would be cut in half.
    if (points.size() == 1) {
        const double room = 0.1 * (high - low);
        high += high > 0 ? room : 0;
        low -= low < 0 ? room : 0;
    }
    m_axisY->setTickCount(5);
    m_axisY->setRange(low, high);
    m_axisY->applyNiceNumbers();
    if (right - left < 1e-9)
        right = left + 1;
    m_axisX->setRange(left, right);
    m_axisX->setTickType(m_xExact ? QValueAxis::TicksDynamic : QValueAxis::TicksFixed);
    if (m_xExact) {
        // Marks at round steps from 0, the range's ends where they are.
        const double raw = (right - left) / 5;
        const double power = std::pow(10.0, std::floor(std::log10(std::max(raw, 1e-9))));
        double step = power;
        for (const double m : {1.0, 2.0, 5.0, 10.0})
            if (m * power >= raw) {
                step = m * power;
                break;
            }
        m_axisX->setTickAnchor(0);
        m_axisX->setTickInterval(std::max(step, 1.0));
    } else if (m_xTicks > 0) {
        m_axisX->setTickCount(m_xTicks);
    } else {
        m_axisX->setTickCount(5);
        m_axisX->applyNiceNumbers();
    }
    m_axisX->setLabelFormat(m_xExact ? QStringLiteral("%.0f") : LabelFormat(m_axisX));
    m_axisY->setLabelFormat(LabelFormat(m_axisY));

    if (points.isEmpty())
        m_zeroLine->clear();
    else
        m_zeroLine->replace({QPointF(m_axisX->min(), 0), QPointF(m_axisX->max(), 0)});
    if (m_markText->text().isEmpty())
        m_markLine->clear();
    else
        m_markLine->replace({QPointF(m_markX, m_axisY->min()), QPointF(m_markX, m_axisY->max())});
    LayoutMark();
}

void TLineChart::LayoutMark()
{
    LayoutNote();
    LayoutBands();
    LayoutPointMark();
    m_markText->setVisible(!m_markText->text().isEmpty() && m_noteText->text().isEmpty());
    if (m_markText->text().isEmpty())
        return;
    // Beside the line's top, on the side where there is room for the text.
    const QRectF plot = chart()->plotArea();
    const QPointF top = chart()->mapToPosition(QPointF(m_markX, m_axisY->max()), m_markLine);
    const QRectF box = m_markText->boundingRect();
    double x = top.x() + 4;
    if (x + box.width() > plot.right())
        x = top.x() - 4 - box.width();
    m_markText->setPos(std::max(plot.left(), x), plot.top() + 2);
}

void TLineChart::LayoutPointMark()
{
    m_pointText->setVisible(!m_pointText->text().isEmpty() && m_noteText->text().isEmpty());
    if (m_pointText->text().isEmpty() || m_pointMark->points().isEmpty())
        return;
    // Beside the dot, above it, turned to the side and the height where the plot has room.
    const QRectF plot = chart()->plotArea();
    const QPointF dot = chart()->mapToPosition(m_pointMark->points().front(), m_pointMark);
    const QRectF box = m_pointText->boundingRect();
    double x = dot.x() + 8;
    if (x + box.width() > plot.right())
        x = dot.x() - 8 - box.width();
    double y = dot.y() - 6 - box.height();
    if (y < plot.top())
        y = dot.y() + 6;
    m_pointText->setPos(std::max(plot.left(), x), std::min(y, plot.bottom() - box.height()));
}
