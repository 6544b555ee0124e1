#pragma once

// What the three forms of the report share: the distributions and their titles, the class tables,
// the quantiles shown and the background ratios.

#include "amino_acids.h"
#include "proteome_summary.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

inline constexpr std::array<double, 7> LengthQuantiles{0.05, 0.10, 0.25, 0.50, 0.75, 0.90, 0.95};
inline constexpr double LengthChartHigh = 2000.0;
inline constexpr std::size_t LengthChartBins = 100;

// "0.5" → "q50".
std::string QuantileName(double q);

struct TDistribution {
    std::string_view Key;   // JSON key
    std::string_view Title; // chart title
    std::string_view Axis;  // x-axis title with its unit
    const THistogram& (TProteomeSummary::*Get)() const noexcept;
    int Decimals;
    // A tighter chart range than the bins cover, where the tails hold almost nothing.
    double ShowLow;
    double ShowHigh;
};
const std::vector<TDistribution>& Distributions();

struct TClassRow {
    std::string_view Key;   // JSON key: "structure", ...
    std::string_view Title; // "Structure", ...
    std::vector<std::pair<std::string, int64_t>> Counts;
};
std::vector<TClassRow> ClassRows(const TProteomeSummary& summary, const TAminoAcids& table);

// log2 of the residue's share in `summary` over its share in `background`; nothing when either is 0.
std::optional<double> Log2Ratio(const TProteomeSummary& summary, const TProteomeSummary& background,
                                std::size_t residue);
