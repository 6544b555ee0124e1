#include "residue_scales.h"

#include "aaindex.h"
#include "amino_acids.h"
#include "profile_paths.h"
#include "names.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>

namespace {

// The scale's value of each byte; NaN for bytes without one.
std::array<double, 256> ByteValues(const TResidueScale& scale) noexcept
{
    std::array<double, 256> values;
    values.fill(std::nan(""));
    for (char c = 'A'; c <= 'Z'; ++c)
        if (const uint8_t index = StandardIndex(c); index != 0)
            values[static_cast<unsigned char>(c)] = scale.Values[index - 1u];
    return values;
}

} // namespace

namespace {
// The scales found by name, besides AAindex's accessions.
constexpr std::array<std::span<const TResidueScale>, 2> NamedScales{ResidueScales, WhiteWimleyScales};
} // namespace

const TResidueScale* FindResidueScale(std::string_view name) noexcept
{
    for (const std::span<const TResidueScale> scales : NamedScales)
        if (const TResidueScale* scale = FindByName(scales, name, [](const TResidueScale& s) { return s.Name; }))
            return scale;
    if (const TAAindexEntry* entry = FindAAindexEntry(name))
        return &entry->Scale;
    return nullptr;
}

std::string ResidueScaleNames()
{
    std::string names;
    for (const std::span<const TResidueScale> scales : NamedScales)
        names += (names.empty() ? "" : ", ") + NameList(scales, [](const TResidueScale& scale) { return scale.Name; });
    return names + ", or any AAindex accession (e.g. KYTJ820101)";
}

TScaleRuns::TScaleRuns(const TResidueScale& scale, int window, double edge) : Values(ByteValues(scale))
{
    if (window < 1 || window % 2 == 0 || !(edge >= 0.0) || edge > 1.0)
        return;
    const auto w = static_cast<std::size_t>(window);
    const std::size_t half = w / 2;
    // Linear from `edge` at both ends to 1 at the centre.
    Weights.resize(w);
    for (std::size_t j = 0; j < w; ++j) {
        const std::size_t fromEdge = j <= half ? j : w - 1 - j;
        Weights[j] = half == 0 ? 1.0 : edge + (1.0 - edge) * static_cast<double>(fromEdge) / static_cast<double>(half);
    }
}

std::vector<TCurvePoint> ScaleProfile(std::string_view residues, const TResidueScale& scale, int window, double edge,
                                      std::size_t maxPoints)
{
    std::vector<TCurvePoint> profile;
    const TScaleRuns runs(scale, window, edge);
    if (runs.Weights.empty() || residues.size() < runs.Weights.size())
        return profile;
    const std::size_t windows = residues.size() - runs.Weights.size() + 1;
    // The run from `start`; false when none of its residues has a value.
    const auto run = [&](std::size_t start, TCurvePoint& point) { return runs.At(residues, start, point); };
    TCurvePoint point;
    if (maxPoints == 0 || windows <= maxPoints) {
        profile.reserve(windows);
        for (std::size_t start = 0; start < windows; ++start)
            if (run(start, point))
                profile.push_back(point);
        return profile;
    }
    // Groups of neighbouring runs, each giving its lowest and highest mean in position order; the
    // first and the last run too, so the profile spans the whole chain.
    const std::size_t groups = (std::max<std::size_t>(maxPoints, 4) - 2) / 2;
    profile.reserve(2 * groups + 2);
    const auto add = [&profile](const TCurvePoint& p) {
        if (profile.empty() || profile.back().X < p.X)
            profile.push_back(p);
    };
    std::size_t first = 0;
    while (first < windows && !run(first, point))
        ++first;
    if (first == windows)
        return profile;
    add(point);
    for (std::size_t k = 0; k < groups; ++k) {
        std::optional<TCurvePoint> low, high;
        for (std::size_t start = k * windows / groups; start < (k + 1) * windows / groups; ++start) {
            if (!run(start, point))
                continue;
            if (!low || point.Y < low->Y)
                low = point;
            if (!high || point.Y > high->Y)
                high = point;
        }
        if (low && high) {
            add(low->X <= high->X ? *low : *high);
            add(low->X <= high->X ? *high : *low);
        }
    }
    for (std::size_t start = windows; start-- > 0;)
        if (run(start, point)) {
            add(point);
            break;
        }
    return profile;
}

std::vector<TCurvePoint> ResidueProfile(std::string_view residues, const TResidueScale& scale, int window, double edge,
                                        std::size_t maxPoints)
{
    // The whole-tenths path weighs a byte without a value 0 yet keeps it in the divisor: it stands
    // in only for chains of the 20 codes. It also takes even windows, which the general path has
    // no centre for (a plain mean has one between two residues).
    const bool exact = scale.Values == KyteDoolittleScale.Values && edge == 1.0 && window >= 1 &&
                       std::all_of(residues.begin(), residues.end(),
                                   [](char c) { return c >= 'A' && c <= 'Z' && StandardIndex(c) != 0; });
    if (exact)
        return HydropathyProfile(residues, window, maxPoints);
    return ScaleProfile(residues, scale, window, edge, maxPoints);
}

std::vector<TStretch> HydrophobicStretches(std::string_view residues)
{
    std::vector<TStretch> stretches;
    const int half = HydrophobicWindow / 2;
    int runFirst = 0, runLast = 0; // centres of the run under way; 0: none
    const auto close = [&] {
        if (runFirst == 0) {
        } else if (!stretches.empty() && runFirst - half <= stretches.back().Last + 1) {
            stretches.back().Last = runLast + half; // windows that overlap make one stretch
        } else {
            stretches.push_back({runFirst - half, runLast + half});
        }
        runFirst = runLast = 0;
    };
    for (const TCurvePoint& point : ResidueProfile(residues, KyteDoolittleScale, HydrophobicWindow)) {
        const int centre = static_cast<int>(point.X);
        // A centre without a point (no valued residue) ends the run as a low mean does.
        if (point.Y >= HydrophobicMean && (runFirst == 0 || centre == runLast + 1)) {
            if (runFirst == 0)
                runFirst = centre;
            runLast = centre;
        } else {
            close();
            if (point.Y >= HydrophobicMean)
                runFirst = runLast = centre;
        }
    }
    close();
    return stretches;
}
