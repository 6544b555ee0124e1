#include "charts.h"

#include "colors.h"
#include "list_chart_source.h"

#include <QBarCategoryAxis>
#include <QBarSet>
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

const QColor Outline(Qt::black);

} // namespace

TBarChart::TBarChart(QWidget* parent)
    : QChartView(CreamChart(), parent), m_series(new QStackedBarSeries), m_axisX(new QBarCategoryAxis),
      m_axisY(new QValueAxis)
{
    setRenderHint(QPainter::Antialiasing);
    setFrameShape(QFrame::NoFrame);
    m_series->setBarWidth(0.7);
    chart()->addSeries(m_series);
    m_axisX->setGridLineVisible(false);
    m_axisX->setLabelsAngle(0);
    chart()->addAxis(m_axisX, Qt::AlignBottom);
    chart()->addAxis(m_axisY, Qt::AlignLeft);
    m_series->attachAxis(m_axisX);
    m_series->attachAxis(m_axisY);
    m_axisY->setVisible(false);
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

void TBarChart::Rebuild()
{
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
            set->setColor(PlatformColor(item.Color.value_or(m_seriesColor)));
            set->setBorderColor(Outline);
            m_series->append(set);
            low = std::min(low, item.Y);
            high = std::max(high, item.Y);
        }
    if (m_axisX->categories() != texts) {
        m_axisX->clear();
        m_axisX->append(texts);
    }
    if (m_valueMax)
        high = *m_valueMax;
    // An empty range cannot be drawn; all-zero bars then lie on the axis.
    m_axisY->setRange(low, high > low ? high : low + 1);
}

TPieChart::TPieChart(QWidget* parent) : QChartView(CreamChart(), parent), m_series(new QPieSeries)
{
    setRenderHint(QPainter::Antialiasing);
    setFrameShape(QFrame::NoFrame);
    m_series->setPieSize(0.9);
    chart()->addSeries(m_series);
}

void TPieChart::AddSlice(double value, const QString& text, uint32_t bbggrr)
{
    QPieSlice* slice = m_series->append(text, value);
    slice->setColor(PlatformColor(bbggrr));
    slice->setBorderColor(Outline);
    slice->setLabelVisible(false);
}

void TPieChart::Clear()
{
    m_series->clear();
}

int TPieChart::Count() const
{
    return m_series->count();
}
