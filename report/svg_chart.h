#pragma once

// Small SVG charts for the report: axes with titles, ticks at round numbers, no script.

#include "table_text.h" // EscapeHtml

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Okabe and Ito (2008): eight colours that readers with any common colour-vision deficiency tell apart.
inline constexpr std::string_view OkabeIto[] = {"#0072B2", "#E69F00", "#009E73", "#CC79A7",
                                                "#56B4E9", "#D55E00", "#F0E442", "#000000"};

// "12,345" / "0.50": plain numbers for the reader, grouped as the windows group them, with a
// true minus sign.
std::string FormatCount(long long n);
std::string FormatNumber(double value, int decimals);

struct TChartSeries {
    std::string Name;
    std::string Colour;
    std::vector<double> Values; // one per bin or category
    bool Dashed = false;
};

struct TAxes {
    std::string Title; // the chart's accessible name
    std::string XTitle;
    std::string YTitle;
    // The drawing's own units; a narrower chart shows its text larger when scaled to the page.
    double Width = 720;
    double Height = 320;
};

// Counts in equal bins from `low` by `width`; one series as bars, several as step lines. Only the
// bins within [showLow, showHigh) are drawn.
std::string SvgHistogram(const TAxes& axes, const std::vector<TChartSeries>& series, double low, double width,
                         double showLow, double showHigh);

// Grouped bars over named categories.
std::string SvgBars(const TAxes& axes, const std::vector<std::string>& categories,
                    const std::vector<TChartSeries>& series, bool signedValues = false);

// A heat map of counts: cells[y][x], x from xLow by xStep, y from yLow by yStep; y ticks given as
// (value, label) pairs. Colours on a log scale from a colour-blind-safe sequential ramp.
struct TTick {
    double Value;
    std::string Label;
};
std::string SvgHeatMap(const TAxes& axes, const std::vector<std::vector<long long>>& cells, double xLow, double xStep,
                       double yLow, double yStep, const std::vector<TTick>& yTicks);

// Each row one 100 % bar of its parts; the parts' colours in order.
struct TStackRow {
    std::string Name;
    std::vector<double> Parts;
};
std::string SvgStacked(const TAxes& axes, const std::vector<std::string>& partNames,
                       const std::vector<TStackRow>& rows);
