#include "residue_scales.h"

#include "amino_acids.h"
#include "pk_sets.h" // SameNameAnyCase

#include <cmath>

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

const TResidueScale* FindResidueScale(std::string_view name) noexcept
{
    for (const TResidueScale& scale : ResidueScales)
        if (SameNameAnyCase(scale.Name, name))
            return &scale;
    return nullptr;
}

std::string ResidueScaleNames()
{
    std::string names;
    for (const TResidueScale& scale : ResidueScales)
        names += (names.empty() ? "" : ", ") + std::string(scale.Name);
    return names;
}

std::vector<TCurvePoint> ScaleProfile(std::string_view residues, const TResidueScale& scale, int window, double edge)
{
    std::vector<TCurvePoint> profile;
    if (window < 1 || window % 2 == 0 || residues.size() < static_cast<std::size_t>(window) || !(edge >= 0.0) ||
        edge > 1.0)
        return profile;
    const auto w = static_cast<std::size_t>(window);
    const std::size_t half = w / 2;
    // Linear from `edge` at both ends to 1 at the centre.
    std::vector<double> weightOf(w);
    for (std::size_t j = 0; j < w; ++j) {
        const std::size_t fromEdge = j <= half ? j : w - 1 - j;
        weightOf[j] = half == 0 ? 1.0 : edge + (1.0 - edge) * static_cast<double>(fromEdge) / static_cast<double>(half);
    }
    const std::array<double, 256> values = ByteValues(scale);
    const auto* bytes = reinterpret_cast<const unsigned char*>(residues.data());
    const std::size_t windows = residues.size() - w + 1;
    profile.reserve(windows);
    for (std::size_t start = 0; start < windows; ++start) {
        double sum = 0.0, weightSum = 0.0;
        for (std::size_t j = 0; j < w; ++j) {
            const double v = values[bytes[start + j]];
            if (!std::isnan(v)) {
                sum += weightOf[j] * v;
                weightSum += weightOf[j];
            }
        }
        if (weightSum > 0.0)
            profile.push_back({static_cast<double>(start + half + 1), sum / weightSum});
    }
    return profile;
}
