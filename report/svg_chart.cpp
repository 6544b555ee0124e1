/*
 * Draws the report's charts as SVG text. A drawing function calls Setup first, which sets the
 * thread-local Width, Height and Top; TFrame, the axis helpers and Legend read those, so a helper
 * called before Setup would use the sizes of the previous chart on that thread. The function then
 * works out its scale, appends the pieces to one string and closes the svg element. Later pieces
 * are painted over earlier ones, so the order of the appends matters.
 */
#include "svg_chart.h"

#include "number_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace {

// The chart being drawn: its size and the room its legend takes at the top.
thread_local double Width = 720, Height = 320, Top = 16;
constexpr double Left = 70, Right = 16, Bottom = 58;
constexpr int LegendColumns = 3;

// Legend rows are added to both Top and Height, so the plot area keeps its height. Four series
// need ceil(4 / 3) = 2 rows: Top becomes 16 + 36 = 52 and Height grows by 36. One series has no
// legend.
void Setup(const TAxes& axes, std::size_t seriesCount)
{
    Width = axes.Width;
    const double legendRows = seriesCount > 1 ? std::ceil(static_cast<double>(seriesCount) / LegendColumns) : 0;
    Top = 16 + 18 * legendRows;
    Height = axes.Height + 18 * legendRows;
}

constexpr double D(std::size_t n) noexcept
{
    return static_cast<double>(n);
}

std::string Num(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", v);
    return text;
}

// Round tick steps: 1, 2 or 5 times a power of ten, about `wanted` ticks over [low, high].
double TickStep(double low, double high, int wanted)
{
    // The floor keeps log10 away from 0 when high equals low. For 0 to 2000 and 8 wanted, raw is
    // 250 and power 100; 100 and 200 are too small, so the step is 500. Rounding up makes the
    // ticks fewer rather than denser.
    const double span = std::max(high - low, 1e-12);
    const double raw = span / wanted;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 5.0, 10.0})
        if (raw <= m * power)
            return m * power;
    return 10.0 * power;
}

std::string TickLabel(double v, double step)
{
    if (std::fabs(v) < step * 1e-6)
        v = 0.0;
    // Just enough decimals for the step: 0.5 gives 1, 0.05 gives 2. The 1e-9 keeps a logarithm
    // that comes out slightly high from adding one.
    const int decimals = step >= 1.0 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
    if (decimals == 0 && std::fabs(v) >= 1000)
        return FormatCount(std::llround(v));
    return FormatNumber(v, decimals);
}

// Maps data to chart units. SVG counts y downwards, so y0 lands on Height - Bottom and y1 on Top.
// x1 must differ from x0 and y1 from y0, as both differences are divisors.
struct TFrame {
    double x0, x1, y0, y1; // data range
    double X(double v) const { return Left + (v - x0) / (x1 - x0) * (Width - Left - Right); }
    double Y(double v) const { return Height - Bottom - (v - y0) / (y1 - y0) * (Height - Top - Bottom); }
};

// A default argument is evaluated at the call, so Height is the value Setup has just set;
// SvgStacked passes a height of its own.
std::string Open(const TAxes& axes, double height = Height)
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + Num(Width) + " " + Num(height) +
           "\" role=\"img\" aria-label=\"" + EscapeHtml(axes.Title) + "\"><title>" + EscapeHtml(axes.Title) +
           "</title>";
}

std::string AxisTitles(const TAxes& axes, double height = Height)
{
    return "<text class=\"axis-title\" x=\"" + Num(Left + (Width - Left - Right) / 2) + "\" y=\"" + Num(height - 8) +
           "\" text-anchor=\"middle\">" + EscapeHtml(axes.XTitle) + "</text>" +
           "<text class=\"axis-title\" transform=\"translate(16 " + Num(Top + (height - Top - Bottom) / 2) +
           ") rotate(-90)\" text-anchor=\"middle\">" + EscapeHtml(axes.YTitle) + "</text>";
}

// Horizontal grid lines and y labels; the x axis line.
std::string YAxis(const TFrame& f)
{
    std::string s;
    const double step = TickStep(f.y0, f.y1, 5);
    // Starts at the first multiple of step inside the range. The slack keeps the last tick when
    // the sum lands slightly above y1. With a range of 0 to 108 the ticks are 0, 50 and 100.
    for (double v = std::ceil(f.y0 / step) * step; v <= f.y1 + step * 1e-9; v += step) {
        s += "<line class=\"grid\" x1=\"" + Num(Left) + "\" x2=\"" + Num(Width - Right) + "\" y1=\"" + Num(f.Y(v)) +
             "\" y2=\"" + Num(f.Y(v)) + "\"/>";
        s += "<text class=\"tick\" x=\"" + Num(Left - 6) + "\" y=\"" + Num(f.Y(v) + 4) + "\" text-anchor=\"end\">" +
             TickLabel(v, step) + "</text>";
    }
    s += "<line class=\"axis\" x1=\"" + Num(Left) + "\" x2=\"" + Num(Width - Right) + "\" y1=\"" +
         Num(Height - Bottom) + "\" y2=\"" + Num(Height - Bottom) + "\"/>";
    return s;
}

std::string XTicks(const TFrame& f)
{
    std::string s;
    const double step = TickStep(f.x0, f.x1, 8);
    for (double v = std::ceil(f.x0 / step) * step; v <= f.x1 + step * 1e-9; v += step) {
        s += "<line class=\"axis\" x1=\"" + Num(f.X(v)) + "\" x2=\"" + Num(f.X(v)) + "\" y1=\"" + Num(Height - Bottom) +
             "\" y2=\"" + Num(Height - Bottom + 5) + "\"/>";
        s += "<text class=\"tick\" x=\"" + Num(f.X(v)) + "\" y=\"" + Num(Height - Bottom + 19) +
             "\" text-anchor=\"middle\">" + TickLabel(v, step) + "</text>";
    }
    return s;
}

std::string Legend(const std::vector<TChartSeries>& series)
{
    // Matches Setup, which reserves rows from two series on.
    if (series.size() < 2)
        return {};
    std::string s = "<g class=\"legend\">";
    const double column = (Width - Left - Right) / LegendColumns;
    // About 7 units per character, less 5 characters for the line sample: a column of 211 units
    // gives 30 - 5 = 25. The subtraction is unsigned, so a column must be at least 35 units wide.
    const auto limit = static_cast<std::size_t>(column / 7.0) - 5; // characters that fit
    for (std::size_t k = 0; k < series.size(); ++k) {
        const TChartSeries& one = series[k];
        const double x = Left + column * D(k % LegendColumns);
        const double y = 12 + 18 * D(k / LegendColumns);
        s += "<line x1=\"" + Num(x) + "\" x2=\"" + Num(x + 22) + "\" y1=\"" + Num(y) + "\" y2=\"" + Num(y) +
             "\" stroke=\"" + one.Colour + "\" stroke-width=\"3\"" + (one.Dashed ? " stroke-dasharray=\"5 3\"" : "") +
             "/>";
        std::string name = one.Name;
        if (name.size() > limit)
            name = "…" + name.substr(name.size() - limit);
        s += "<text class=\"tick\" x=\"" + Num(x + 28) + "\" y=\"" + Num(y + 4) + "\">" + EscapeHtml(name) + "</text>";
    }
    return s + "</g>";
}

} // namespace

std::string FormatCount(long long n)
{
    return FormatNumber(static_cast<double>(n), 0);
}

std::string FormatNumber(double value, int decimals)
{
    if (!std::isfinite(value))
        return "–";
    // The sign is put back by hand, as a true minus sign, and left out when the rounded digits are
    // all zero: -0.04 with one decimal gives 0.0.
    const std::string out = GroupedNumberText(std::fabs(value), decimals, TNumberFormat{});
    const bool zero = out.find_first_not_of("0.,") == std::string::npos;
    return value < 0 && !zero ? "−" + out : out;
}

// The bins start at low and are width wide; showLow and showHigh pick the part to draw. The series
// must have the same number of bins as the first one, whose size sets the limits.
std::string SvgHistogram(const TAxes& axes, const std::vector<TChartSeries>& series, double low, double width,
                         double showLow, double showHigh)
{
    Setup(axes, series.size());
    double top = 0;
    std::size_t first = 0, last = 0; // the bins shown: [first, last)
    if (!series.empty()) {
        const std::size_t bins = series.front().Values.size();
        // Rounds outwards to whole bins. The 1e-9 absorbs division errors: 0.3 / 0.1 comes out
        // just under 3, and floor alone would give 2. Clamping happens before the cast, because a
        // double of -1 or below has no defined conversion to size_t.
        first = static_cast<std::size_t>(std::clamp(std::floor((showLow - low) / width + 1e-9), 0.0, double(bins)));
        last = static_cast<std::size_t>(std::clamp(std::ceil((showHigh - low) / width - 1e-9), 0.0, double(bins)));
        for (const TChartSeries& one : series)
            for (std::size_t i = first; i < last && i < one.Values.size(); ++i)
                top = std::max(top, one.Values[i]);
    }
    // The axis ends on bin edges, not on showLow and showHigh. The 8 percent leave room above the
    // highest bar; with nothing in the bins shown, y runs from 0 to 1 so that Y does not divide by
    // 0.
    const TFrame f{low + width * D(first), low + width * D(last), 0.0, top > 0 ? top * 1.08 : 1.0};
    std::string s = Open(axes) + YAxis(f) + XTicks(f);
    if (series.size() == 1) {
        const TChartSeries& one = series.front();
        s += "<g fill=\"" + one.Colour + "\">";
        for (std::size_t i = first; i < last; ++i) {
            if (one.Values[i] <= 0)
                continue;
            const double x = f.X(low + width * D(i));
            const double w = f.X(low + width * D(i + 1)) - x;
            s += "<rect x=\"" + Num(x) + "\" y=\"" + Num(f.Y(one.Values[i])) + "\" width=\"" +
                 Num(std::max(w - 0.6, 0.6)) + "\" height=\"" + Num(f.Y(0) - f.Y(one.Values[i])) + "\"/>";
        }
        s += "</g>";
    } else {
        for (const TChartSeries& one : series) {
            std::string points;
            // Two points per bin, its left and right edge at the same height, draw steps: values 3
            // and 5 give (0,3) (1,3) (1,5) (2,5).
            for (std::size_t i = first; i < last; ++i) {
                const double y = f.Y(one.Values[i]);
                points += Num(f.X(low + width * D(i))) + "," + Num(y) + " " + Num(f.X(low + width * D(i + 1))) + "," +
                          Num(y) + " ";
            }
            s += "<polyline fill=\"none\" stroke=\"" + one.Colour + "\" stroke-width=\"2\"" +
                 (one.Dashed ? " stroke-dasharray=\"5 3\"" : "") + " points=\"" + points + "\"/>";
        }
    }
    return s + Legend(series) + AxisTitles(axes) + "</svg>";
}

std::string SvgBars(const TAxes& axes, const std::vector<std::string>& categories,
                    const std::vector<TChartSeries>& series, bool signedValues)
{
    Setup(axes, series.size());
    double top = 0, bottom = 0;
    for (const TChartSeries& one : series)
        for (const double v : one.Values) {
            top = std::max(top, v);
            bottom = std::min(bottom, v);
        }
    if (!signedValues)
        bottom = 0;
    if (top <= bottom)
        top = bottom + 1;
    // Values from -1 to 3 give a pad of 0.32 and an axis from -1.32 to 3.32. Unsigned charts get
    // no pad below, so the bars stand on the axis.
    const double pad = (top - bottom) * 0.08;
    const TFrame f{0.0, static_cast<double>(categories.size()), signedValues ? bottom - pad : 0.0, top + pad};
    std::string s = Open(axes) + YAxis(f);
    // YAxis draws its line at the lower edge, so the zero line needs one of its own when it lies
    // higher.
    if (signedValues && f.y0 < 0)
        s += "<line class=\"axis\" x1=\"" + Num(Left) + "\" x2=\"" + Num(Width - Right) + "\" y1=\"" + Num(f.Y(0)) +
             "\" y2=\"" + Num(f.Y(0)) + "\"/>";
    const double slot = f.X(1) - f.X(0);
    // The series share 80 percent of a slot: 30 units and two series give 12 each, with 3 free on
    // either side.
    const double barWidth = slot * 0.8 / static_cast<double>(std::max<std::size_t>(series.size(), 1));
    for (std::size_t k = 0; k < series.size(); ++k) {
        s += "<g fill=\"" + series[k].Colour + "\">";
        for (std::size_t i = 0; i < categories.size() && i < series[k].Values.size(); ++i) {
            const double v = series[k].Values[i];
            const double x = f.X(static_cast<double>(i)) + slot * 0.1 + barWidth * D(k);
            // A rect can't have a negative height, so y is the upper end: the value when positive,
            // the zero line when negative.
            const double y = f.Y(std::max(v, 0.0));
            s += "<rect x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" width=\"" + Num(std::max(barWidth - 0.5, 0.5)) +
                 "\" height=\"" + Num(std::fabs(f.Y(0) - f.Y(v))) + "\"/>";
        }
        s += "</g>";
    }
    for (std::size_t i = 0; i < categories.size(); ++i)
        s += "<text class=\"tick\" x=\"" + Num(f.X(D(i) + 0.5)) + "\" y=\"" + Num(Height - Bottom + 17) +
             "\" text-anchor=\"middle\">" + EscapeHtml(categories[i]) + "</text>";
    return s + Legend(series) + AxisTitles(axes) + "</svg>";
}

// cells[y][x] holds counts, with row 0 at yLow, the lower edge. The y labels come from the caller,
// so their text can differ from the linear position, for example masses on a log axis.
std::string SvgHeatMap(const TAxes& axes, const std::vector<std::vector<long long>>& cells, double xLow, double xStep,
                       double yLow, double yStep, const std::vector<TTick>& yTicks)
{
    Setup(axes, 1);
    // Viridis (van der Walt and Smith 2015), eight steps: sequential, even in lightness, readable
    // without colour vision.
    static constexpr std::string_view Ramp[] = {"#440154", "#46327e", "#365c8d", "#277f8e",
                                                "#1fa187", "#4ac16d", "#a0da39", "#fde725"};
    const std::size_t rows = cells.size();
    const std::size_t columns = rows > 0 ? cells.front().size() : 0;
    long long top = 0;
    for (const auto& row : cells)
        for (const long long n : row)
            top = std::max(top, n);
    const TFrame f{xLow, xLow + xStep * D(columns), yLow, yLow + yStep * D(rows)};
    std::string s = Open(axes) + XTicks(f);
    s += "<rect x=\"" + Num(Left) + "\" y=\"" + Num(Top) + "\" width=\"" + Num(Width - Left - Right) + "\" height=\"" +
         Num(Height - Top - Bottom) + "\" fill=\"#f4f4f4\"/>";
    // With a top of 1 the logarithm would be 0 and the level a division by 0, hence at least 2.
    const double logTop = std::log(static_cast<double>(std::max(top, 2LL)));
    for (std::size_t y = 0; y < rows; ++y)
        for (std::size_t x = 0; x < columns; ++x) {
            const long long n = cells[y][x];
            if (n <= 0)
                continue;
            const double level = std::log(static_cast<double>(n)) / logTop; // 0 for one protein
            // Picks one of 8 colours on a log scale: with a top of 100, n = 10 has level 0.5,
            // which gives 3.9995 and so colour 3. The clamp maps the top count to 7, the last
            // index.
            const auto k = static_cast<std::size_t>(std::clamp(level * 7.999, 0.0, 7.0));
            // The upper edge of the cell is at y + 1, since Y turns the axis round.
            const double x0 = f.X(xLow + xStep * D(x)), y0 = f.Y(yLow + yStep * D(y + 1));
            s += "<rect x=\"" + Num(x0) + "\" y=\"" + Num(y0) + "\" width=\"" + Num(f.X(xLow + xStep * D(x + 1)) - x0) +
                 "\" height=\"" + Num(f.Y(yLow + yStep * D(y)) - y0) + "\" fill=\"" + std::string(Ramp[k]) + "\"/>";
        }
    for (const TTick& t : yTicks) {
        if (t.Value < f.y0 || t.Value > f.y1)
            continue;
        s += "<line class=\"axis\" x1=\"" + Num(Left - 5) + "\" x2=\"" + Num(Left) + "\" y1=\"" + Num(f.Y(t.Value)) +
             "\" y2=\"" + Num(f.Y(t.Value)) + "\"/>";
        s += "<text class=\"tick\" x=\"" + Num(Left - 8) + "\" y=\"" + Num(f.Y(t.Value) + 4) +
             "\" text-anchor=\"end\">" + EscapeHtml(t.Label) + "</text>";
    }
    s += "<line class=\"axis\" x1=\"" + Num(Left) + "\" x2=\"" + Num(Width - Right) + "\" y1=\"" +
         Num(Height - Bottom) + "\" y2=\"" + Num(Height - Bottom) + "\"/>";
    // The colour key: proteins per cell.
    const double keyX = Width - Right - 8 * 18 - 6;
    // Painted after the cells, because the key lies over the upper right corner of the plot.
    s += "<rect x=\"" + Num(keyX - 4) + "\" y=\"" + Num(Top + 2) + "\" width=\"" + Num(8 * 18 + 8) +
         "\" height=\"36\" fill=\"#ffffff\" fill-opacity=\"0.85\"/>";
    for (std::size_t k = 0; k < 8; ++k)
        s += "<rect x=\"" + Num(keyX + 18.0 * D(k)) + "\" y=\"" + Num(Top + 6) +
             "\" width=\"18\" height=\"10\" fill=\"" + std::string(Ramp[k]) + "\"/>";
    s += "<text class=\"tick\" x=\"" + Num(keyX) + "\" y=\"" + Num(Top + 30) + "\">1</text>";
    s += "<text class=\"tick\" x=\"" + Num(keyX + 8 * 18) + "\" y=\"" + Num(Top + 30) + "\" text-anchor=\"end\">" +
         FormatCount(top) + " proteins</text>";
    return s + AxisTitles(axes) + "</svg>";
}

// Scales each row to its own total, so the bars show shares, not sizes. The height follows from
// the number of rows and parts; neither TFrame nor axes.Height plays a part.
std::string SvgStacked(const TAxes& axes, const std::vector<std::string>& partNames, const std::vector<TStackRow>& rows)
{
    Setup(axes, 1);
    const double rowHeight = 26, labelWidth = 150;
    const double legendRows = std::ceil(static_cast<double>(partNames.size()) / 3.0);
    const double height = Top + rowHeight * D(rows.size()) + 36 + 18 * legendRows;
    std::string s = Open(axes, height);
    const double x0 = labelWidth, x1 = Width - Right;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        double total = 0;
        for (const double p : rows[r].Parts)
            total += p;
        const double y = Top + rowHeight * D(r);
        std::string name = rows[r].Name;
        if (name.size() > 22)
            name = "…" + name.substr(name.size() - 21);
        s += "<text class=\"tick\" x=\"" + Num(x0 - 8) + "\" y=\"" + Num(y + 15) + "\" text-anchor=\"end\">" +
             EscapeHtml(name) + "</text>";
        double at = x0;
        for (std::size_t k = 0; k < rows[r].Parts.size(); ++k) {
            // A row that sums to 0 gets no bars instead of a division by 0. k runs on over skipped
            // parts, so the colours still match the legend.
            const double w = total > 0 ? rows[r].Parts[k] / total * (x1 - x0) : 0;
            if (w <= 0)
                continue;
            const bool dark = k == 0 || k == 2 || k == 5 || k == 7;
            s += "<rect x=\"" + Num(at) + "\" y=\"" + Num(y) + "\" width=\"" + Num(w) + "\" height=\"" +
                 Num(rowHeight - 6) + "\" fill=\"" + std::string(OkabeIto[k % 8]) + "\"/>";
            if (w > 34)
                s += "<text class=\"inbar\" x=\"" + Num(at + w / 2) + "\" y=\"" + Num(y + 14) +
                     "\" text-anchor=\"middle\" fill=\"" + (dark ? "#ffffff" : "#000000") + "\">" +
                     FormatNumber(100.0 * rows[r].Parts[k] / total, 1) + " %</text>";
            at += w;
        }
    }
    // The x axis in percent, then the legend.
    const double axisY = Top + rowHeight * D(rows.size());
    for (int p = 0; p <= 100; p += 25) {
        const double x = x0 + (x1 - x0) * p / 100.0;
        s += "<text class=\"tick\" x=\"" + Num(x) + "\" y=\"" + Num(axisY + 10) + "\" text-anchor=\"middle\">" +
             std::to_string(p) + "</text>";
    }
    s += "<text class=\"axis-title\" x=\"" + Num((x0 + x1) / 2) + "\" y=\"" + Num(axisY + 26) +
         "\" text-anchor=\"middle\">" + EscapeHtml(axes.XTitle) + "</text>";
    // partNames must follow the order of Parts, as k picks the colour in both. Part 4 goes to row
    // 1, column 1, counted from 0.
    for (std::size_t k = 0; k < partNames.size(); ++k) {
        const double x = 16 + (Width - 32) / 3.0 * D(k % 3);
        const std::size_t row = k / 3; // three names a row
        const double y = axisY + 36 + 18 * static_cast<double>(row);
        s += "<rect x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" width=\"12\" height=\"12\" fill=\"" +
             std::string(OkabeIto[k % 8]) + "\"/><text class=\"tick\" x=\"" + Num(x + 17) + "\" y=\"" + Num(y + 10) +
             "\">" + EscapeHtml(partNames[k]) + "</text>";
    }
    return s + "</svg>";
}
