/*
 * Draws four histograms and a pI-against-weight gel for the proteins the proxy shows, and handles
 * hovering, clicking, dragging and zooming on them. Refresh turns the model's table into the
 * cached row lists, bins and ranges, and the painting, hit tests and tooltips read those caches,
 * so Refresh has to run after the shown rows change. The gel's current view always goes with a
 * full extent: zooming and panning alter the view, ResetGel copies the extent back. Plot
 * rectangles are worked out afresh from the widget's size and font wherever needed, so painting
 * and mouse handling agree. Rows are passed around as source rows of the model.
 */
#include "proteome_charts.h"

#include "proteome_model.h"

#include <QHelpEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

constexpr int BinCount = 40;
// The index into this array is the chart number used throughout. Titles follows the same order,
// and the code relies on 0 being the length, 1 the pI and 2 the weight, so a reordering has to
// change those tests too.
constexpr int Columns[4] = {TProteomeModel::Length, TProteomeModel::Pi, TProteomeModel::MolWeight,
                            TProteomeModel::Gravy};
const char* const Titles[4] = {"Length", "pI", "Mol. weight (kDa)", "GRAVY"};
// The density grid has this many cells along both axes, whatever the gel's size in pixels.
constexpr int GelCells = 120; // density grid across the gel
// Above this many spots in view, PaintGelRows shades cells instead of drawing circles.
constexpr std::size_t PointsUpTo = 2000;

// Weights below 1 count as 1, so a weight of zero gives 0 rather than minus infinity.
double LogWeight(double weight)
{
    return std::log10(std::max(weight, 1.0));
}

// Steps of 1, 2 or 5 times a power of ten, about `most` of them over the range.
double NiceStep(double span, int most)
{
    // Written as a negation so that NaN is caught along with zero and negative spans. The step
    // returned is positive, and callers divide by it.
    if (!(span > 0) || most < 1)
        return 1;
    // A span of 37 with most = 4 gives raw 9.25 and power 1; 1, 2 and 5 are too small, so the step
    // is 10.
    const double raw = span / most;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= raw)
            return m * power;
    // Reached only if rounding leaves even ten times the power just below raw.
    return 10 * power;
}

std::vector<double> LinearTicks(double lo, double hi, int most)
{
    std::vector<double> ticks;
    const double step = NiceStep(hi - lo, most);
    // From 4.1 to 11.9 with a step of 2, the first tick is ceil(2.05) * 2 = 6, then 8 and 10. The
    // small tolerances keep a tick that rounding puts just outside either end, and a value that is
    // almost zero becomes exactly 0, so it is not labelled as a tiny or negative number.
    for (double t = std::ceil(lo / step - 1e-9) * step; t <= hi + step * 1e-9; t += step)
        ticks.push_back(std::abs(t) < step * 1e-9 ? 0.0 : t);
    return ticks;
}

// Weights (Da) at 1, 2 and 5 times a power of ten within 10^lo..10^hi; every power only, when
// the span is wide, and finer steps when it is narrow.
std::vector<double> LogTicks(double lo, double hi)
{
    std::vector<double> ticks;
    const double span = hi - lo;
    // For lo = 3.7 and hi = 5.5 the span is 1.8, so 1, 2 and 5 are used and the ticks are 10000,
    // 20000, 50000, 100000 and 200000 Da.
    const std::vector<double> multiples = span > 3     ? std::vector<double>{1}
                                          : span > 1.2 ? std::vector<double>{1, 2, 5}
                                                       : std::vector<double>{1, 1.5, 2, 3, 4, 5, 6, 7, 8, 9};
    // Rounding the ends outwards takes in the powers that are only partly in range; the test below
    // drops the weights outside it.
    for (int power = static_cast<int>(std::floor(lo)); power <= static_cast<int>(std::ceil(hi)); ++power)
        for (const double m : multiples) {
            const double w = m * std::pow(10.0, power);
            if (LogWeight(w) >= lo - 1e-9 && LogWeight(w) <= hi + 1e-9)
                ticks.push_back(w);
        }
    // For 4.63 to 4.68, about 42660 to 47860 Da, no multiple fits, and plain steps of 2000 give
    // 44000 and 46000.
    if (ticks.size() < 2 && span <= 0.7) // narrower still: plain steps of the weight
        for (const double t : LinearTicks(std::pow(10.0, lo), std::pow(10.0, hi), 4))
            ticks.push_back(t);
    // The plain steps may repeat a weight found above, and unique removes only neighbours, so the
    // sort has to come first.
    std::sort(ticks.begin(), ticks.end());
    ticks.erase(std::unique(ticks.begin(), ticks.end()), ticks.end());
    return ticks;
}

// Places enough to tell ticks `step` apart.
int DecimalsFor(double step)
{
    // A step of 0.5 needs 1 place and 0.05 needs 2. The 1e-9 stops rounding from giving an exact
    // power such as 0.1 one place too many.
    return step >= 1 ? 0 : std::min(6, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
}

// From 1 kDa up, whole values get no decimals and others one: 45000 gives 45 and 1500 gives 1.5.
// Below that the places follow the size of the value, so 50 Da still reads 0.05.
QString Kilodaltons(double weight)
{
    const double kda = weight / 1000;
    return QLocale().toString(kda, 'f', kda >= 1 || kda == 0 ? (kda == std::round(kda) ? 0 : 1) : DecimalsFor(kda / 2));
}

} // namespace

// The proxy is kept as a plain pointer and read on every repaint, so it must stay alive as long as
// the widget can paint.
TProteomeCharts::TProteomeCharts(TProteomeProxy* proxy, QWidget* parent) : QWidget(parent), m_proxy(proxy)
{
    setObjectName(QStringLiteral("chProteome"));
    setMinimumSize(600, 260);
    // Move events now arrive with no button held, so mouseMoveEvent has to check that a drag is
    // under way.
    setMouseTracking(true);
    setAccessibleName(QStringLiteral("Histograms and virtual 2-D gel of the shown proteins"));
    connect(proxy, &TProteomeProxy::ShownChanged, this, &TProteomeCharts::Refresh);
}

double TProteomeCharts::Value(int chart, int sourceRow) const
{
    return m_proxy->Proteome()->Number(static_cast<std::size_t>(sourceRow), Columns[chart]);
}

void TProteomeCharts::Refresh()
{
    const TProteomeModel* model = m_proxy->Proteome();
    const TProteomeTable& table = model->Table();
    // A protein without residues has a length but no pI, weight or GRAVY to show.
    const auto withResidues = [&](const std::vector<int>& rows) {
        std::vector<int> kept;
        kept.reserve(rows.size());
        for (const int row : rows)
            if (table.Length[static_cast<std::size_t>(row)] > 0)
                kept.push_back(row);
        return kept;
    };
    // The row numbers 0 to Rows() - 1, standing for the unfiltered file.
    std::vector<int> all(table.Rows());
    std::iota(all.begin(), all.end(), 0);
    m_withResidues = withResidues(m_proxy->ShownRows());
    m_allWithResidues = withResidues(all);
    // The length histogram counts every row, even those of length 0; the other three use only rows
    // with residues.
    for (int chart = 0; chart < 4; ++chart) {
        // The bins are the whole file's, so that the shown rows stand against it.
        const std::vector<int>& everyRow = chart == 0 ? all : m_allWithResidues;
        TRange& range = m_ranges[chart];
        // With no rows the range stays at its default, and fill then has nothing to divide by it.
        range = {};
        if (!everyRow.empty()) {
            double lo = Value(chart, everyRow.front()), hi = lo;
            for (const int row : everyRow) {
                const double v = Value(chart, row);
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
            // When all values are equal the range is widened to 1, which avoids a division by zero
            // and puts them all in the first bin.
            if (hi <= lo)
                hi = lo + 1;
            range = {lo, hi};
        }
        const auto fill = [&](std::vector<int>& bins, const std::vector<int>& rows) {
            bins.assign(BinCount, 0);
            for (const int row : rows) {
                // For lengths 100 to 500 a bin is 10 wide, so 345 falls in bin 24. The highest
                // value computes to bin 40, one past the end, and the clamp puts it in 39.
                const int bin =
                    std::clamp(static_cast<int>((Value(chart, row) - range.Lo) / (range.Hi - range.Lo) * BinCount), 0,
                               BinCount - 1);
                ++bins[static_cast<std::size_t>(bin)];
            }
        };
        fill(m_allBins[chart], everyRow);
        fill(m_bins[chart], chart == 0 ? m_proxy->ShownRows() : m_withResidues);
    }
    // The gel: pI 0..14 would waste room; the file's own spread, a little wider. A view zoomed
    // into the same file stays where it is.
    const TRange x{m_ranges[1].Lo - 0.2, m_ranges[1].Hi + 0.2};
    // The margin is in log10 units: 0.05 is a factor of about 1.12 in weight at either end.
    const TRange y{LogWeight(m_ranges[2].Lo) - 0.05, LogWeight(m_ranges[2].Hi) + 0.05};
    // Compared before the old extent is overwritten. The extent comes from all rows, not the shown
    // ones, so a mere change of filter leaves it equal and keeps the zoom.
    const bool same = x.Lo == m_fullX.Lo && x.Hi == m_fullX.Hi && y.Lo == m_fullY.Lo && y.Hi == m_fullY.Hi;
    m_fullX = x;
    m_fullY = y;
    if (!same)
        ResetGel();
    update();
}

void TProteomeCharts::ResetGel()
{
    m_gelX = m_fullX;
    m_gelY = m_fullY;
    update();
}

// Exact comparison of doubles works after ResetGel because it copies the extent unchanged.
bool TProteomeCharts::GelZoomed() const
{
    return m_gelX.Lo != m_fullX.Lo || m_gelX.Hi != m_fullX.Hi || m_gelY.Lo != m_fullY.Lo || m_gelY.Hi != m_fullY.Hi;
}

// A factor above 1 zooms in, below 1 out. The values under the point stay under it, unless the
// limits of the extent push the view aside.
void TProteomeCharts::ZoomGel(QPointF at, double factor)
{
    const QRectF r = GelRect();
    if (!(factor > 0) || r.isEmpty())
        return;
    const double fx = std::clamp((at.x() - r.left()) / r.width(), 0.0, 1.0);
    // Measured from the bottom, since weights rise upwards while pixel rows count downwards.
    const double fy = std::clamp((r.bottom() - at.y()) / r.height(), 0.0, 1.0);
    const auto zoom = [factor](TRange& view, const TRange& full, double f) {
        // For a view of 4 to 12, f = 0.25 and factor 2, the centre is 6 and the span 4, giving 5
        // to 9, where 6 is again a quarter of the way along.
        const double centre = view.Lo + f * (view.Hi - view.Lo);
        // No wider than the file, no closer than a thousandth of it.
        const double span = std::clamp((view.Hi - view.Lo) / factor, (full.Hi - full.Lo) / 1000, full.Hi - full.Lo);
        view.Lo = centre - f * span;
        view.Hi = view.Lo + span;
        // A view that sticks out is moved back inside with its span kept, rather than cut off.
        if (view.Lo < full.Lo)
            view = {full.Lo, full.Lo + span};
        if (view.Hi > full.Hi)
            view = {full.Hi - span, full.Hi};
    };
    zoom(m_gelX, m_fullX, fx);
    zoom(m_gelY, m_fullY, fy);
    update();
}

// Shifts the view by a distance in pixels, stopping at the edges of the extent without changing
// the span.
void TProteomeCharts::PanGel(QPointF pixels)
{
    const QRectF r = GelRect();
    if (r.isEmpty())
        return;
    const auto pan = [](TRange& view, const TRange& full, double by) {
        const double span = view.Hi - view.Lo;
        view.Lo = std::clamp(view.Lo + by, full.Lo, full.Hi - span);
        view.Hi = view.Lo + span;
    };
    // Dragging right brings lower pI values into view, hence the minus; the weight axis is already
    // reversed against the pixels, so its sign stays positive.
    pan(m_gelX, m_fullX, -pixels.x() / r.width() * (m_gelX.Hi - m_gelX.Lo));
    pan(m_gelY, m_fullY, pixels.y() / r.height() * (m_gelY.Hi - m_gelY.Lo));
    update();
}

// A negative row means no selection. The row is kept even while the filter hides it; the painting
// checks whether it is shown.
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

// The charts form a two by two grid in the left 55% of the width. In a widget of 1000 by 400,
// chart 3 gets the cell at (275, 200), 275 by 200, before the margin of 8 comes off.
QRectF TProteomeCharts::HistogramRect(int chart) const
{
    const double w = width() * 0.55, h = height() / 2.0;
    return QRectF((chart % 2) * w / 2, (chart / 2) * h, w / 2, h).adjusted(8, 8, -8, -8);
}

QRectF TProteomeCharts::HistogramPlot(int chart) const
{
    // Room for the title above, the tick labels below and the counts on the left.
    const QFontMetrics metrics(font());
    // A fixed sample count sets the room, so the plots do not shift sideways when the counts
    // change.
    const double left = metrics.horizontalAdvance(QLocale().toString(88888)) + 6;
    return HistogramRect(chart).adjusted(
        left, metrics.height() + 4, -metrics.horizontalAdvance(QStringLiteral("00")) / 2.0, -(metrics.height() + 6));
}

QRectF TProteomeCharts::GelRect() const
{
    const QFontMetrics metrics(font());
    // Room for the turned axis title, the weight labels and the gaps between them. PaintGel places
    // the title by the same widths, so the two must change together.
    const double left = metrics.height() + metrics.horizontalAdvance(QStringLiteral("0000")) + 10;
    return QRectF(width() * 0.55, 0, width() * 0.45, height())
        .adjusted(left, metrics.height() + 12, -12, -(2 * metrics.height() + 10));
}

// The result may lie outside the gel when the view is zoomed, so callers test it against the
// rectangle.
QPointF TProteomeCharts::GelPoint(int sourceRow) const
{
    const QRectF r = GelRect();
    const double x = (Value(1, sourceRow) - m_gelX.Lo) / (m_gelX.Hi - m_gelX.Lo);
    const double y = (LogWeight(Value(2, sourceRow)) - m_gelY.Lo) / (m_gelY.Hi - m_gelY.Lo);
    return {r.left() + x * r.width(), r.bottom() - y * r.height()};
}

// The inverse of GelPoint, giving the pI and the weight in Da, not its logarithm.
QPointF TProteomeCharts::GelValueAt(QPointF at) const
{
    const QRectF r = GelRect();
    const double pi = m_gelX.Lo + (at.x() - r.left()) / r.width() * (m_gelX.Hi - m_gelX.Lo);
    const double logWeight = m_gelY.Lo + (r.bottom() - at.y()) / r.height() * (m_gelY.Hi - m_gelY.Lo);
    return {pi, std::pow(10.0, logWeight)};
}

// Returns the nearest shown spot less than 6 pixels away, or -1. Squared distances are compared: a
// spot 3 and 4 pixels off gives 25, under the limit of 36. Of two equally near spots the earlier
// row wins.
int TProteomeCharts::RowAt(QPoint at) const
{
    if (!GelRect().adjusted(-4, -4, 4, 4).contains(at))
        return -1;
    int best = -1;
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

// The plot's right edge counts as inside and would compute to bin 40; the clamp makes it the last
// bin.
std::optional<int> TProteomeCharts::BinAt(int chart, QPointF at) const
{
    const QRectF plot = HistogramPlot(chart);
    if (!plot.contains(at))
        return std::nullopt;
    return std::clamp(static_cast<int>((at.x() - plot.left()) / plot.width() * BinCount), 0, BinCount - 1);
}

QString TProteomeCharts::ToolTipAt(QPoint at) const
{
    const QLocale locale;
    // A gel spot is tried first, and the histograms only when none is near.
    if (const int row = RowAt(at); row >= 0) {
        const TProteomeTable& t = m_proxy->Proteome()->Table();
        const auto r = static_cast<std::size_t>(row);
        // The id is a view with no promise of a terminating zero, so its size is passed along.
        const std::string_view id = t.Id(r);
        return QStringLiteral("%1\npI %2\n%3 kDa (%4 Da)")
            .arg(QString::fromUtf8(id.data(), static_cast<qsizetype>(id.size())), locale.toString(t.Pi[r], 'f', 2),
                 locale.toString(t.MolWeight[r] / 1000, 'f', 2), locale.toString(t.MolWeight[r], 'f', 2));
    }
    for (int chart = 0; chart < 4; ++chart) {
        const std::optional<int> bin = BinAt(chart, at);
        if (!bin)
            continue;
        const TRange range = m_ranges[chart];
        // Must match the binning in Refresh. With weights from 10000 to 90000 Da a bin is 2000
        // wide, so bin 5 reads 20 to 22 kDa.
        const double width = (range.Hi - range.Lo) / BinCount;
        const double lo = range.Lo + *bin * width, hi = lo + width;
        const double scale = chart == 2 ? 1000 : 1; // weights in kDa
        const int decimals = chart == 0 ? 0 : DecimalsFor(width / scale);
        const int shown = m_bins[chart][static_cast<std::size_t>(*bin)];
        const int all = m_allBins[chart][static_cast<std::size_t>(*bin)];
        QString text = QStringLiteral("%1 %2 to %3: %4 %5")
                           .arg(QLatin1String(Titles[chart]), locale.toString(lo / scale, 'f', decimals),
                                locale.toString(hi / scale, 'f', decimals), locale.toString(shown),
                                shown == 1 ? QStringLiteral("protein") : QStringLiteral("proteins"));
        if (all != shown)
            text += QStringLiteral(" shown, of %1 in the file").arg(locale.toString(all));
        return text;
    }
    return {};
}

// Uses the same tick helpers and limits as PaintGel, so the labels match the painted ones only
// while both are changed together.
QStringList TProteomeCharts::GelTickLabels(Qt::Orientation orientation) const
{
    QStringList labels;
    if (orientation == Qt::Horizontal) {
        const std::vector<double> ticks = LinearTicks(m_gelX.Lo, m_gelX.Hi, 7);
        // The spacing of the first two ticks sets the places; a single tick gets none.
        const int decimals = ticks.size() > 1 ? DecimalsFor(ticks[1] - ticks[0]) : 0;
        for (const double t : ticks)
            labels.push_back(QLocale().toString(t, 'f', decimals));
    } else {
        for (const double w : LogTicks(m_gelY.Lo, m_gelY.Hi))
            labels.push_back(Kilodaltons(w));
    }
    return labels;
}

bool TProteomeCharts::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = ToolTipAt(help->pos());
        if (text.isEmpty()) {
            // Takes away a tip left over from the previous spot or bar.
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), text, this);
        }
        return true;
    }
    return QWidget::event(event);
}

void TProteomeCharts::mousePressEvent(QMouseEvent* event)
{
    const QPointF at = event->position();
    // A drag starts only inside the gel. From here on, m_dragFrom holding a value is the sign that
    // one is in progress, and Shift at the moment of pressing decides between drawing a box and
    // panning.
    if (event->button() == Qt::LeftButton && GelRect().contains(at)) {
        m_dragFrom = at;
        m_dragAt = at;
        m_boxing = event->modifiers() & Qt::ShiftModifier;
        m_dragged = false;
    }
    QWidget::mousePressEvent(event);
}

void TProteomeCharts::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragFrom && (event->buttons() & Qt::LeftButton)) {
        const QPointF at = event->position();
        // Smaller movements still count as a click. Once set, the flag stays until the next press,
        // so returning to the start does not turn a drag into a click.
        if ((at - *m_dragFrom).manhattanLength() >= 4)
            m_dragged = true;
        if (m_dragged && !m_boxing) {
            // Only the step since the last move event is passed, because PanGel shifts the view as
            // it already stands.
            PanGel(at - m_dragAt);
            setCursor(Qt::ClosedHandCursor);
        }
        // Also the moving corner of the box that PaintGel draws, hence the repaint even when
        // nothing was panned.
        m_dragAt = at;
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void TProteomeCharts::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_dragFrom) {
        // Copied first, as the reset empties the optional while the box still needs the starting
        // point.
        const QPointF from = *m_dragFrom;
        m_dragFrom.reset();
        unsetCursor();
        if (!m_dragged) {
            const int row = RowAt(event->position().toPoint());
            if (row >= 0)
                emit RowClicked(row);
        } else if (m_boxing) {
            const QRectF r = GelRect();
            // The release may come outside the gel, since the widget keeps receiving the mouse
            // while the button is down.
            const QPointF to(std::clamp(event->position().x(), r.left(), r.right()),
                             std::clamp(event->position().y(), r.top(), r.bottom()));
            // The corners come in any order and the weight falls as y grows, so each pair is
            // sorted. The signal carries lowest and highest pI, then lowest and highest weight in
            // Da.
            const QPointF a = GelValueAt(from), b = GelValueAt(to);
            emit GelBoxChosen(std::min(a.x(), b.x()), std::max(a.x(), b.x()), std::min(a.y(), b.y()),
                              std::max(a.y(), b.y()));
        }
        m_boxing = false;
        update();
    }
    QWidget::mouseReleaseEvent(event);
}

void TProteomeCharts::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double-click on a spot leaves the zoom alone. Qt's base handler passes the event on to
    // mousePressEvent, so the second press can begin a drag as well.
    if (GelRect().contains(event->position()) && RowAt(event->position().toPoint()) < 0)
        ResetGel();
    QWidget::mouseDoubleClickEvent(event);
}

// Outside the gel the base class ignores the event, which lets a parent scroll. Inside, turning
// the other way gives a factor below 1 and zooms out.
void TProteomeCharts::wheelEvent(QWheelEvent* event)
{
    if (!GelRect().contains(event->position())) {
        QWidget::wheelEvent(event);
        return;
    }
    // One notch of a wheel (120) zooms by a quarter.
    ZoomGel(event->position(), std::pow(1.25, event->angleDelta().y() / 120.0));
    event->accept();
}

void TProteomeCharts::PaintHistogram(QPainter& painter, int chart) const
{
    const QFontMetrics metrics(font());
    const QColor bar(70, 110, 180);
    const QColor whole(205, 205, 205);
    const QColor mark(210, 40, 40);
    const QRectF frame = HistogramRect(chart);
    const QRectF plot = HistogramPlot(chart);
    const QColor text = palette().text().color();
    painter.setPen(text);
    painter.drawText(QPointF(plot.left(), frame.top() + metrics.ascent()), QLatin1String(Titles[chart]));
    const std::vector<int>& bins = m_bins[chart];
    const std::vector<int>& allBins = m_allBins[chart];
    // The bins are empty until the first Refresh, and max_element must not be dereferenced on an
    // empty range.
    const int most = allBins.empty() ? 0 : *std::max_element(allBins.begin(), allBins.end());
    painter.setPen(palette().mid().color());
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    painter.drawLine(plot.bottomLeft(), plot.topLeft());
    // Without any counted row only the title and axes are drawn, and the divisions by most below
    // are never reached.
    if (most == 0)
        return;
    // Counts up the side: the highest bar of the file sets the scale.
    const std::vector<double> counts = LinearTicks(0, most, 3);
    for (const double c : counts) {
        const double y = plot.bottom() - plot.height() * c / most;
        painter.setPen(palette().mid().color());
        painter.drawLine(QPointF(plot.left() - 3, y), QPointF(plot.left(), y));
        painter.setPen(text);
        const QString label = QLocale().toString(static_cast<qlonglong>(std::llround(c)));
        painter.drawText(QPointF(plot.left() - 5 - metrics.horizontalAdvance(label), y + metrics.ascent() / 2.5),
                         label);
    }
    const double w = plot.width() / BinCount;
    for (int i = 0; i < BinCount; ++i) {
        const double hAll = plot.height() * allBins[static_cast<std::size_t>(i)] / most;
        const double h = plot.height() * bins[static_cast<std::size_t>(i)] / most;
        // Carries only the left edge and the width. Bars keep a gap of one pixel but never get
        // thinner than one pixel.
        const QRectF column(plot.left() + i * w, 0, std::max(1.0, w - 1), 0);
        painter.fillRect(QRectF(column.left(), plot.bottom() - hAll, column.width(), hAll), whole);
        // Painted over the grey bar, so the grey left visible above it is the part the filter
        // hides.
        painter.fillRect(QRectF(column.left(), plot.bottom() - h, column.width(), h), bar);
    }
    // Ticks along the values, weights in kDa.
    const TRange range = m_ranges[chart];
    const double scale = chart == 2 ? 1000 : 1;
    // Weight ticks are chosen in kDa so that the labels are round, then scaled back to Da to find
    // their place.
    const std::vector<double> ticks = LinearTicks(range.Lo / scale, range.Hi / scale, 4);
    const int decimals = ticks.size() > 1 ? DecimalsFor(ticks[1] - ticks[0]) : 0;
    for (const double t : ticks) {
        const double x = plot.left() + (t * scale - range.Lo) / (range.Hi - range.Lo) * plot.width();
        painter.setPen(palette().mid().color());
        painter.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + 3));
        painter.setPen(text);
        const QString label = QLocale().toString(t, 'f', decimals);
        painter.drawText(QPointF(x - metrics.horizontalAdvance(label) / 2.0, plot.bottom() + 4 + metrics.ascent()),
                         label);
    }
    // The mark appears only while the filter shows the row, and a protein of length 0 is marked in
    // the length histogram alone.
    if (m_selected >= 0 && m_proxy->ShownRowOf(m_selected) >= 0 &&
        (chart == 0 || m_proxy->Proteome()->Table().Length[static_cast<std::size_t>(m_selected)] > 0)) {
        const double v = Value(chart, m_selected);
        const double x = plot.left() + (v - range.Lo) / (range.Hi - range.Lo) * plot.width();
        painter.setPen(QPen(mark, 2));
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    }
}

void TProteomeCharts::PaintGelRows(QPainter& painter, const std::vector<int>& rows, const QColor& color) const
{
    const QRectF gel = GelRect();
    // Points where few are in view (a zoomed gel too), a density where many crowd.
    std::size_t inView = 0;
    // Counting stops as soon as the limit is passed, since only the choice of drawing matters.
    for (const int row : rows)
        if (gel.contains(GelPoint(row)) && ++inView > PointsUpTo)
            break;
    if (inView <= PointsUpTo) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        for (const int row : rows) {
            const QPointF p = GelPoint(row);
            // Spots centred just outside still show their rim; PaintGel clips with the same margin
            // of 3.
            if (gel.adjusted(-3, -3, 3, 3).contains(p))
                painter.drawEllipse(p, 2.5, 2.5);
        }
        return;
    }
    std::vector<int> cells(GelCells * GelCells, 0);
    for (const int row : rows) {
        const QPointF p = GelPoint(row);
        if (!gel.contains(p))
            continue;
        const int cx = std::clamp(static_cast<int>((p.x() - gel.left()) / gel.width() * GelCells), 0, GelCells - 1);
        const int cy = std::clamp(static_cast<int>((p.y() - gel.top()) / gel.height() * GelCells), 0, GelCells - 1);
        ++cells[static_cast<std::size_t>(cy * GelCells + cx)];
    }
    // More than 2000 points are in view here, so most is at least 1 and the logarithm below is not
    // zero.
    const int most = *std::max_element(cells.begin(), cells.end());
    const double cw = gel.width() / GelCells, ch = gel.height() / GelCells;
    for (int cy = 0; cy < GelCells; ++cy)
        for (int cx = 0; cx < GelCells; ++cx) {
            const int n = cells[static_cast<std::size_t>(cy * GelCells + cx)];
            if (n == 0)
                continue;
            // Logarithmic shade: a lone spot stays visible next to a crowd of thousands.
            const double t = std::log1p(n) / std::log1p(most);
            QColor c = color;
            c.setAlphaF(static_cast<float>(0.25 + 0.75 * t));
            // The extra half pixel makes neighbouring cells overlap, so no thin seams show between
            // them.
            painter.fillRect(QRectF(gel.left() + cx * cw, gel.top() + cy * ch, cw + 0.5, ch + 0.5), c);
        }
}

// Draws from back to front: titles, grid lines, frame, spots, the ring of the selected protein,
// and last the box being dragged.
void TProteomeCharts::PaintGel(QPainter& painter) const
{
    const QFontMetrics metrics(font());
    const QColor text = palette().text().color();
    const QRectF gel = GelRect();
    painter.setPen(text);
    QString title = QStringLiteral("Virtual 2-D gel");
    if (GelZoomed())
        title += QStringLiteral(" (zoomed; double-click to see all)");
    painter.drawText(QPointF(gel.left(), gel.top() - 6), title);
    painter.drawText(QPointF(gel.center().x() - metrics.horizontalAdvance(QStringLiteral("pI")) / 2.0,
                             gel.bottom() + 2 * metrics.height() + 6),
                     QStringLiteral("pI"));
    // The shift and rotation for the upright title must be undone before anything else is drawn in
    // widget coordinates.
    painter.save();
    painter.translate(gel.left() - metrics.horizontalAdvance(QStringLiteral("0000")) - 10, gel.center().y());
    painter.rotate(-90);
    const QString weight = QStringLiteral("Mol. weight (kDa)");
    painter.drawText(QPointF(-metrics.horizontalAdvance(weight) / 2.0, 0), weight);
    painter.restore();

    // Ticks: pI steps across, weights at 1, 2 and 5 times a power of ten up the log axis.
    const std::vector<double> piTicks = LinearTicks(m_gelX.Lo, m_gelX.Hi, 7);
    const int piDecimals = piTicks.size() > 1 ? DecimalsFor(piTicks[1] - piTicks[0]) : 0;
    for (const double t : piTicks) {
        const double x = gel.left() + (t - m_gelX.Lo) / (m_gelX.Hi - m_gelX.Lo) * gel.width();
        painter.setPen(QColor(235, 235, 235));
        painter.drawLine(QPointF(x, gel.top()), QPointF(x, gel.bottom()));
        painter.setPen(palette().mid().color());
        painter.drawLine(QPointF(x, gel.bottom()), QPointF(x, gel.bottom() + 3));
        painter.setPen(text);
        const QString label = QLocale().toString(t, 'f', piDecimals);
        painter.drawText(QPointF(x - metrics.horizontalAdvance(label) / 2.0, gel.bottom() + 4 + metrics.ascent()),
                         label);
    }
    for (const double w : LogTicks(m_gelY.Lo, m_gelY.Hi)) {
        // The ticks are weights in Da, so they go through LogWeight to land on the axis as the
        // spots do.
        const double y = gel.bottom() - (LogWeight(w) - m_gelY.Lo) / (m_gelY.Hi - m_gelY.Lo) * gel.height();
        painter.setPen(QColor(235, 235, 235));
        painter.drawLine(QPointF(gel.left(), y), QPointF(gel.right(), y));
        painter.setPen(palette().mid().color());
        painter.drawLine(QPointF(gel.left() - 3, y), QPointF(gel.left(), y));
        painter.setPen(text);
        const QString label = Kilodaltons(w);
        painter.drawText(QPointF(gel.left() - 5 - metrics.horizontalAdvance(label), y + metrics.ascent() / 2.5), label);
    }
    painter.setPen(palette().mid().color());
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(gel);

    // The clip holds for the spots and the ring; the matching restore lifts it again.
    painter.save();
    painter.setClipRect(gel.adjusted(-3, -3, 3, 3));
    // The whole file in grey behind the shown rows, unless they are the whole file.
    if (m_withResidues.size() < m_allWithResidues.size())
        PaintGelRows(painter, m_allWithResidues, QColor(190, 190, 190));
    PaintGelRows(painter, m_withResidues, QColor(70, 110, 180));
    if (m_selected >= 0 && m_proxy->ShownRowOf(m_selected) >= 0 &&
        m_proxy->Proteome()->Table().Length[static_cast<std::size_t>(m_selected)] > 0) {
        painter.setPen(QPen(QColor(210, 40, 40), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(GelPoint(m_selected), 6, 6);
    }
    painter.restore();
    // The box is drawn only once the drag has passed the click threshold. It is normalised because
    // it can be pulled in any direction, and cut to the gel because the pointer may leave it.
    if (m_dragFrom && m_boxing && m_dragged) {
        painter.setPen(QPen(QColor(210, 40, 40), 1, Qt::DashLine));
        painter.setBrush(QColor(210, 40, 40, 30));
        painter.drawRect(QRectF(*m_dragFrom, m_dragAt).normalized().intersected(gel));
    }
}

// Repaints everything from the cached state, so a change of that state only needs a call to
// update().
void TProteomeCharts::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    painter.setRenderHint(QPainter::Antialiasing);
    for (int chart = 0; chart < 4; ++chart)
        PaintHistogram(painter, chart);
    PaintGel(painter);
}
