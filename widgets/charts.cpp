#include "charts.h"

#include "colors.h"
#include "list_chart_source.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGraphicsEllipseItem>
#include <QGraphicsSimpleTextItem>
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
    for (auto& lines : m_markItems)
        qDeleteAll(lines);
    m_markItems.clear();

    const QRectF plot = chart()->plotArea();
    const double slot = plot.width() / (m_lastMark + 2);
    const double room = std::max(1.0, slot - 4);

    // A mark may take two lines, split at blanks; a word wider than its slot sets a smaller font
    // for all marks, and only below the smallest readable size is a word cut.
    const auto widestWord = [this](const QFont& markFont) {
        const QFontMetricsF wordMetrics(markFont);
        double widest = 0;
        for (const QString& mark : std::as_const(m_marks))
            for (const QString& word : mark.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                widest = std::max(widest, wordMetrics.horizontalAdvance(word));
        return widest;
    };
    QFont font = m_axisX->labelsFont();
    const double widest = widestWord(font);
    const double size = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    if (widest > room && size > 0)
        font.setPixelSize(std::max(MinimumMarkPixels, static_cast<int>(std::floor(size * room / widest))));

    // A word that would still be cut makes the marks take turns on two rows instead: each then
    // has two slots of room beside the marks of its own row.
    const bool staggered = widestWord(font) > room && m_marks.size() > 1;
    const QFontMetricsF metrics(font);

    int lineCount = staggered ? 2 : 1;
    std::vector<QStringList> wrapped;
    for (const QString& mark : std::as_const(m_marks)) {
        QStringList lines;
        if (staggered) {
            lines << metrics.elidedText(mark, Qt::ElideRight, std::max(1.0, 2 * slot - 4));
            wrapped.push_back(lines);
            continue;
        }
        for (const QString& word : mark.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString joined = lines.isEmpty() ? word : lines.last() + QLatin1Char(' ') + word;
            if (!lines.isEmpty() && metrics.horizontalAdvance(joined) <= room)
                lines.last() = joined;
            else
                lines << word;
        }
        for (QString& line : lines)
            line = metrics.elidedText(line, Qt::ElideRight, room);
        lineCount = std::max(lineCount, static_cast<int>(lines.size()));
        wrapped.push_back(lines);
    }

    const double top = plot.bottom() + MarkGap;
    for (std::size_t k = 0; k < wrapped.size(); ++k) {
        const double center = plot.left() + (static_cast<double>(k) + 1.5) * slot;
        const int row = staggered ? static_cast<int>(k % 2) : 0;
        std::vector<QGraphicsSimpleTextItem*> items;
        for (int j = 0; j < wrapped[k].size(); ++j) {
            auto* item = new QGraphicsSimpleTextItem(wrapped[k][j], chart());
            item->setFont(font);
            item->setBrush(m_axisX->labelsBrush());
            item->setPos(center - metrics.horizontalAdvance(wrapped[k][j]) / 2,
                         top + (row + j) * metrics.lineSpacing());
            items.push_back(item);
        }
        m_markItems.push_back(std::move(items));
    }

    // Room below the axis for the longest mark, in the marks' own font, so that the room fits the
    // marks shown now whatever was shown before; the plot area's width does not depend on it. A
    // chart asked for more lines gets them in the axis font, which does not depend on its marks:
    // charts side by side then keep one baseline.
    double below = MarkGap + lineCount * metrics.lineSpacing();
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
