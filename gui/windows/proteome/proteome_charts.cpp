/*
 * Draws four histograms and a pI against weight plot from the rows the proxy currently shows.
 * Refresh does the counting: it splits off the rows with residues, fills the bins and fixes the
 * value ranges, and painting and hit testing then work from those stored results. GelPoint is the
 * one mapping from a protein to its place on the gel, shared by the drawing and by RowAt, so a
 * click finds the same spot that was painted. Row numbers here are model rows, not positions in
 * the sorted or filtered table.
 */
#include "proteome_charts.h"

#include "proteome_model.h"

#include <QLocale>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr int BinCount = 40;
// The position in this array is the chart number used throughout, so the order matters: Refresh
// treats chart 0 apart from the others, and the gel takes its axes from charts 1 and 2. Titles
// follows the same order.
constexpr int Columns[4] = {TProteomeModel::Length, TProteomeModel::Pi, TProteomeModel::MolWeight,
                            TProteomeModel::Gravy};
const char* const Titles[4] = {"Length", "pI", "Mol. weight", "GRAVY"};
constexpr int GelCells = 120; // density grid across the gel

} // namespace

TProteomeCharts::TProteomeCharts(TProteomeProxy* proxy, QWidget* parent) : QWidget(parent), m_proxy(proxy)
{
    setObjectName(QStringLiteral("chProteome"));
    setMinimumSize(600, 260);
    setAccessibleName(QStringLiteral("Histograms and virtual 2-D gel of the shown proteins"));
    connect(proxy, &TProteomeProxy::ShownChanged, this, &TProteomeCharts::Refresh);
}

double TProteomeCharts::Value(int chart, int sourceRow) const
{
    return m_proxy->Proteome()->Number(static_cast<std::size_t>(sourceRow), Columns[chart]);
}

// Two passes over the rows per chart: the first finds the range, the second counts, because a
// bin's width is known only once both ends are.
void TProteomeCharts::Refresh()
{
    // A protein without residues has a length but no pI, weight or GRAVY to show.
    m_withResidues.clear();
    for (const int row : m_proxy->ShownRows())
        if (m_proxy->Proteome()->Table().Length[static_cast<std::size_t>(row)] > 0)
            m_withResidues.push_back(row);
    for (int chart = 0; chart < 4; ++chart) {
        const std::vector<int>& rows = chart == 0 ? m_proxy->ShownRows() : m_withResidues;
        std::vector<int>& bins = m_bins[chart];
        // With no rows the bins stay at 40 zeros and the range at 0 to 1, so painting skips the
        // bars and the gel's divisors remain above zero.
        bins.assign(BinCount, 0);
        TRange& range = m_ranges[chart];
        range = {};
        if (rows.empty())
            continue;
        double lo = Value(chart, rows.front()), hi = lo;
        for (const int row : rows) {
            const double v = Value(chart, row);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        // When the values are all equal the range is widened by 1 to avoid dividing by zero; the
        // rows then land in bin 0.
        if (hi <= lo)
            hi = lo + 1;
        range = {lo, hi};
        for (const int row : rows) {
            // With lengths from 100 to 500, a length of 300 gives 0.5 * 40 = bin 20. The maximum
            // itself gives 40, one past the end, and the clamp puts it in bin 39.
            const int bin =
                std::clamp(static_cast<int>((Value(chart, row) - lo) / (hi - lo) * BinCount), 0, BinCount - 1);
            ++bins[static_cast<std::size_t>(bin)];
        }
    }
    // The gel: pI 0..14 would waste room; the shown rows' own spread, a little wider.
    m_gelX = {m_ranges[1].Lo - 0.2, m_ranges[1].Hi + 0.2};
    // The floor of 1 keeps the logarithm defined for a zero weight, which is what the reset range
    // of an empty selection holds.
    const auto logWeight = [](double w) { return std::log10(std::max(w, 1.0)); };
    // Weights from 10000 to 100000 give an axis from 3.95 to 5.05. The margins also keep the axis
    // at least 0.1 high when the weights are equal.
    m_gelY = {logWeight(m_ranges[2].Lo) - 0.05, logWeight(m_ranges[2].Hi) + 0.05};
    update();
}

// Only a repaint is needed, as the mark's place is worked out while painting and the bins don't
// depend on the selection.
void TProteomeCharts::SetSelected(int sourceRow)
{
    m_selected = sourceRow;
    update();
}

void TProteomeCharts::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    update();
}

// Two columns by two rows over the left 55 % of the widget: chart 2 goes to column 0, row 1, and
// chart 3 to column 1, row 1.
QRectF TProteomeCharts::HistogramRect(int chart) const
{
    const double w = width() * 0.55, h = height() / 2.0;
    return QRectF((chart % 2) * w / 2, (chart / 2) * h, w / 2, h).adjusted(8, 8, -8, -8);
}

// The inset leaves room for the rotated axis title on the left, the heading above and the pI
// labels below.
QRectF TProteomeCharts::GelRect() const
{
    return QRectF(width() * 0.55, 0, width() * 0.45, height()).adjusted(48, 24, -12, -28);
}

// On a pI axis from 3.8 to 10.2, a pI of 7 lies at 3.2 / 6.4 = 0.5, the middle. Height is
// subtracted from the bottom because widget y grows downwards while heavier proteins belong higher
// up.
QPointF TProteomeCharts::GelPoint(int sourceRow) const
{
    const QRectF r = GelRect();
    const double x = (Value(1, sourceRow) - m_gelX.Lo) / (m_gelX.Hi - m_gelX.Lo);
    const double y = (std::log10(std::max(Value(2, sourceRow), 1.0)) - m_gelY.Lo) / (m_gelY.Hi - m_gelY.Lo);
    return {r.left() + x * r.width(), r.bottom() - y * r.height()};
}

int TProteomeCharts::RowAt(QPoint at) const
{
    if (!GelRect().adjusted(-4, -4, 4, 4).contains(at))
        return -1;
    int best = -1;
    // Distances are compared squared, so a point must lie less than 6 pixels away. The strict
    // comparison below lets the earlier row win a tie.
    double bestDistance = 6.0 * 6.0;
    for (const int row : m_withResidues) {
        const QPointF p = GelPoint(row) - QPointF(at);
        const double d = p.x() * p.x() + p.y() * p.y();
        if (d < bestDistance) {
            bestDistance = d;
            best = row;
        }
    }
    return best;
}

void TProteomeCharts::mousePressEvent(QMouseEvent* event)
{
    const int row = RowAt(event->position().toPoint());
    if (row >= 0)
        emit RowClicked(row);
    QWidget::mousePressEvent(event);
}

void TProteomeCharts::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics metrics(font());
    const QColor bar(70, 110, 180);
    const QColor mark(210, 40, 40);
    for (int chart = 0; chart < 4; ++chart) {
        const QRectF frame = HistogramRect(chart);
        const QRectF plot = frame.adjusted(0, metrics.height() + 2, 0, -(metrics.height() + 2));
        painter.setPen(palette().text().color());
        painter.drawText(frame.topLeft() + QPointF(0, metrics.ascent()), QLatin1String(Titles[chart]));
        const std::vector<int>& bins = m_bins[chart];
        // The bins are still empty vectors if painting happens before the first Refresh, and
        // max_element must not be dereferenced then.
        const int most = bins.empty() ? 0 : *std::max_element(bins.begin(), bins.end());
        if (most > 0) {
            const double w = plot.width() / BinCount;
            for (int i = 0; i < BinCount; ++i) {
                const double h = plot.height() * bins[static_cast<std::size_t>(i)] / most;
                // One pixel is left as a gap between bars, but a bar never gets narrower than one
                // pixel in a small window.
                painter.fillRect(QRectF(plot.left() + i * w, plot.bottom() - h, std::max(1.0, w - 1), h), bar);
            }
            const int decimals = chart == 0 ? 0 : chart == 2 ? 0 : 2;
            const QString lo = QLocale().toString(m_ranges[chart].Lo, 'f', decimals);
            const QString hi = QLocale().toString(m_ranges[chart].Hi, 'f', decimals);
            painter.drawText(QPointF(plot.left(), frame.bottom()), lo);
            painter.drawText(QPointF(plot.right() - metrics.horizontalAdvance(hi), frame.bottom()), hi);
            // A selected protein that the filter hides is not marked, since the ranges cover only
            // shown rows and its line could fall outside the plot.
            if (m_selected >= 0 && m_proxy->ShownRowOf(m_selected) >= 0) {
                const double v = Value(chart, m_selected);
                const double x =
                    plot.left() + (v - m_ranges[chart].Lo) / (m_ranges[chart].Hi - m_ranges[chart].Lo) * plot.width();
                painter.setPen(QPen(mark, 2));
                painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
            }
        }
        painter.setPen(palette().mid().color());
        painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    }

    // The gel: single points where few, a density of grey where many share a cell.
    const QRectF gel = GelRect();
    painter.setPen(palette().text().color());
    painter.drawText(QPointF(gel.left(), gel.top() - 6), QStringLiteral("Virtual 2-D gel"));
    painter.drawText(QPointF(gel.center().x() - metrics.horizontalAdvance(QStringLiteral("pI")) / 2.0,
                             gel.bottom() + metrics.height() + 4),
                     QStringLiteral("pI"));
    // The title is drawn in a rotated coordinate system around the middle of the left side;
    // restore must come before the frame, which uses widget coordinates.
    painter.save();
    painter.translate(gel.left() - 30, gel.center().y());
    painter.rotate(-90);
    painter.drawText(QPointF(-metrics.horizontalAdvance(QStringLiteral("log10 Mw")) / 2.0, 0),
                     QStringLiteral("log10 Mw"));
    painter.restore();
    painter.setPen(palette().mid().color());
    painter.drawRect(gel);
    const std::vector<int>& rows = m_withResidues;
    if (!rows.empty()) {
        painter.setPen(palette().text().color());
        painter.drawText(QPointF(gel.left(), gel.bottom() + metrics.height() + 4),
                         QLocale().toString(m_gelX.Lo, 'f', 1));
        const QString hi = QLocale().toString(m_gelX.Hi, 'f', 1);
        painter.drawText(QPointF(gel.right() - metrics.horizontalAdvance(hi), gel.bottom() + metrics.height() + 4), hi);
    }
    if (rows.size() <= 2000) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(bar);
        for (const int row : rows)
            painter.drawEllipse(GelPoint(row), 2.5, 2.5);
    } else {
        // Cells are stored row by row, 120 to a row, so the cell at cx 5, cy 2 has index 245.
        std::vector<int> cells(GelCells * GelCells, 0);
        for (const int row : rows) {
            const QPointF p = GelPoint(row);
            const int cx = std::clamp(static_cast<int>((p.x() - gel.left()) / gel.width() * GelCells), 0, GelCells - 1);
            const int cy = std::clamp(static_cast<int>((p.y() - gel.top()) / gel.height() * GelCells), 0, GelCells - 1);
            ++cells[static_cast<std::size_t>(cy * GelCells + cx)];
        }
        // This branch has more than 2000 rows, so the fullest cell holds at least one and the
        // logarithm divided by below is not zero.
        const int most = *std::max_element(cells.begin(), cells.end());
        const double cw = gel.width() / GelCells, ch = gel.height() / GelCells;
        for (int cy = 0; cy < GelCells; ++cy)
            for (int cx = 0; cx < GelCells; ++cx) {
                const int n = cells[static_cast<std::size_t>(cy * GelCells + cx)];
                if (n == 0)
                    continue;
                // Logarithmic shade: a lone spot stays visible next to a crowd of thousands.
                const double t = std::log1p(n) / std::log1p(most);
                QColor c = bar;
                // With 1000 proteins in the fullest cell, a cell with one gets t of about 0.10 and
                // an opacity of about 0.33; the fullest gets 1.
                c.setAlphaF(static_cast<float>(0.25 + 0.75 * t));
                // The extra half pixel makes neighbouring cells overlap, so antialiasing leaves no
                // thin seams between them.
                painter.fillRect(QRectF(gel.left() + cx * cw, gel.top() + cy * ch, cw + 0.5, ch + 0.5), c);
            }
    }
    if (m_selected >= 0 && m_proxy->ShownRowOf(m_selected) >= 0) {
        painter.setPen(QPen(mark, 2));
        // Without this the brush left from the points would fill the ring and cover the spot it
        // marks.
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(GelPoint(m_selected), 6, 6);
    }
}
