#include "residue_scales.h"

#include "aaindex.h"
#include "amino_acids.h"
#include "profile_paths.h"
#include "names.h"
#include "peptide_properties.h"
#include "pk_sets.h" // SameNameAnyCase, BjellqvistPKSet

#include <algorithm>
#include <cmath>
#include <deque>
#include <mutex>
#include <numbers>
#include <optional>
#include <span>
#include <utility>

namespace {

// The scale's value of each byte; NaN for bytes without one.
std::array<double, 256> ByteValues(const TResidueScale& scale) noexcept
{
    std::array<double, 256> values;
    // NaN marks a missing value because 0.0 is a real one on several scales. Only uppercase
    // letters are filled in, so a lowercase residue counts as having no value.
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

const TResidueScale& NormalisedScale(const TResidueScale& scale)
{
    // One normalised copy of each scale asked for, kept for the program's life: at most one per
    // named scale and AAindex index, or per scale of a file.
    static std::mutex guard;
    static std::deque<std::pair<const TResidueScale*, TResidueScale>> made;
    const std::lock_guard lock(guard);
    for (const auto& [source, normalised] : made)
        if (source == &scale)
            return normalised;
    double low = INFINITY, high = -INFINITY;
    for (const double v : scale.Values)
        if (!std::isnan(v)) {
            low = std::min(low, v);
            high = std::max(high, v);
        }
    TResidueScale normalised = scale;
    for (double& v : normalised.Values)
        if (!std::isnan(v))
            v = high > low ? (v - low) / (high - low) : 0.0;
    return made.emplace_back(&scale, normalised).second;
}

const TResidueScale* ChosenGravyScale(const TResidueScale* chosen, bool normalise)
{
    return normalise ? &NormalisedScale(chosen ? *chosen : KyteDoolittleScale) : chosen;
}

bool FindProfileKind(std::string_view name, TProfileKind& kind) noexcept
{
    const std::string_view* found = FindByName(ProfileKindNames, name, [](std::string_view n) { return n; });
    if (found == nullptr)
        return false;
    kind = static_cast<TProfileKind>(found - ProfileKindNames.data());
    return true;
}

std::string ProfileValueTitle(const TProfileSettings& settings)
{
    // To two decimals at most, with '.' whatever the locale: 100, 7.4, 7.45.
    const auto number = [](double x) {
        const long long hundredths = std::llround(std::abs(x) * 100.0);
        std::string text = (x < 0 && hundredths != 0 ? "-" : "") + std::to_string(hundredths / 100);
        if (const long long rest = hundredths % 100; rest != 0)
            text += "." + std::string(rest < 10 ? "0" : "") + std::to_string(rest % 10 == 0 ? rest / 10 : rest);
        return text;
    };
    switch (settings.Kind) {
    case TProfileKind::Scale:
        return {};
    case TProfileKind::Flexibility:
        return "Flexibility (normalised B)";
    case TProfileKind::HMoment:
        return "Hydrophobic moment at " + number(settings.Angle) + "°";
    case TProfileKind::Charge:
        return std::isnan(settings.PH) ? "Mean formal charge" : "Mean charge at pH " + number(settings.PH);
    }
    return {};
}

int DefaultProfileWindow(TProfileKind kind) noexcept
{
    switch (kind) {
    case TProfileKind::HMoment:
        return 11; // as the hydrophobic moments of the peptide statistic
    case TProfileKind::Charge:
        return 5; // EMBOSS charge's default
    case TProfileKind::Scale:
    case TProfileKind::Flexibility:
        break;
    }
    return 9;
}

namespace {

// The side chain's charge at `ph` (Henderson–Hasselbalch): K R H positive, D E C Y negative;
// pyrrolysine as lysine, B and Z half of D and E, as pepstats counts them; U and the rest none.
double SideChainCharge(char residue, double ph, const TPKSet& set) noexcept
{
    const auto positive = [ph](double pk) { return 1.0 / (1.0 + std::pow(10.0, ph - pk)); };
    const auto negative = [ph](double pk) { return -1.0 / (1.0 + std::pow(10.0, pk - ph)); };
    switch (residue) {
    case 'K':
    case 'O':
        return positive(set.K);
    case 'R':
        return positive(set.R);
    case 'H':
        return positive(set.H);
    case 'D':
        return negative(set.D);
    case 'B':
        return 0.5 * negative(set.D);
    case 'E':
        return negative(set.E);
    case 'Z':
        return 0.5 * negative(set.E);
    case 'C':
        return negative(set.C);
    case 'Y':
        return negative(set.Y);
    default:
        return 0.0;
    }
}

} // namespace

TProfileWindows::TProfileWindows(const TResidueScale& scale, int window, double edge)
    : TProfileWindows(TProfileSettings{TProfileKind::Scale, &scale, window, edge})
{
}

TProfileWindows::TProfileWindows(const TProfileSettings& settings) : m_kind(settings.Kind)
{
    const int window = settings.Window;
    if (window < 1 || window % 2 == 0)
        return;
    const auto w = static_cast<std::size_t>(window);
    const std::size_t half = w / 2;
    m_values.fill(std::nan(""));
    switch (settings.Kind) {
    case TProfileKind::Scale: {
        const double edge = settings.Edge;
        if (!(edge >= 0.0) || edge > 1.0)
            return;
        const TResidueScale& scale = settings.Normalise ? NormalisedScale(*settings.Scale) : *settings.Scale;
        m_values = ByteValues(scale);
        m_weights.resize(w);
        for (std::size_t j = 0; j < w; ++j) {
            const std::size_t fromEdge = j <= half ? j : w - 1 - j;
            if (half == 0)
                m_weights[j] = 1.0;
            else if (settings.Model == TEdgeModel::Linear) // from `edge` at both ends to 1 at the centre
                m_weights[j] = edge + (1.0 - edge) * static_cast<double>(fromEdge) / static_cast<double>(half);
            else
                m_weights[j] = std::pow(edge, static_cast<double>(half - fromEdge) / static_cast<double>(half));
        }
        return;
    }
    case TProfileKind::Flexibility: {
        if (w != FlexibilityWindow)
            return;
        // Vihinen et al. 1994's weights for a window of 9, as Biopython's flexibility() has them:
        // 0.25 at the ends rising by 0.1875 to 1 at the centre; they sum to 5.25.
        constexpr std::array<double, 5> rising{0.25, 0.4375, 0.625, 0.8125, 1.0};
        for (char c = 'A'; c <= 'Z'; ++c)
            m_values[static_cast<unsigned char>(c)] = NormalisedFlexibility(c);
        m_weights.resize(w);
        for (std::size_t j = 0; j < w; ++j)
            m_weights[j] = rising[std::min(j, w - 1 - j)];
        return;
    }
    case TProfileKind::HMoment: {
        if (!std::isfinite(settings.Angle))
            return;
        m_values.fill(0.0);
        for (char c = 'A'; c <= 'Z'; ++c)
            m_values[static_cast<unsigned char>(c)] = ConsensusHydrophobicity(c);
        const double radians = settings.Angle * std::numbers::pi / 180.0;
        m_weights.assign(w, 1.0);
        m_cos.resize(w);
        m_sin.resize(w);
        for (std::size_t j = 0; j < w; ++j) {
            m_cos[j] = std::cos(radians * static_cast<double>(j));
            m_sin[j] = std::sin(radians * static_cast<double>(j));
        }
        return;
    }
    case TProfileKind::Charge: {
        m_values.fill(0.0);
        const bool atPH = !std::isnan(settings.PH);
        if (atPH && !(settings.PH >= 0.0 && settings.PH <= 14.0))
            return;
        const TPKSet& set = settings.PKSet ? *settings.PKSet : BjellqvistPKSet;
        for (char c = 'A'; c <= 'Z'; ++c)
            m_values[static_cast<unsigned char>(c)] =
                atPH ? SideChainCharge(c, settings.PH, set) : FormalResidueCharge(c);
        m_weights.assign(w, 1.0);
        return;
    }
    }
}

template <TProfileKind Kind>
bool TProfileWindows::Window(const unsigned char* residues, double& y) const noexcept
{
    const std::size_t w = m_weights.size();
    const auto value = [&](std::size_t j) { return m_values[residues[j]]; };
    if constexpr (Kind == TProfileKind::Scale) {
        double sum = 0.0, weightSum = 0.0;
        for (std::size_t j = 0; j < w; ++j)
            if (const double v = value(j); !std::isnan(v)) {
                sum += m_weights[j] * v;
                weightSum += m_weights[j];
            }
        if (weightSum <= 0.0)
            return false;
        y = sum / weightSum;
    } else if constexpr (Kind == TProfileKind::Flexibility) {
        double sum = 0.0;
        for (std::size_t j = 0; j < w; ++j) {
            const double v = value(j);
            if (std::isnan(v))
                return false; // as the mean flexibility leaves such a window out
            sum += m_weights[j] * v;
        }
        y = sum / 5.25;
    } else if constexpr (Kind == TProfileKind::HMoment) {
        // ⟨μH⟩ of Eisenberg et al. 1984: the length of Σ h_j e^(i j δ), divided by the window.
        double x = 0.0, z = 0.0;
        for (std::size_t j = 0; j < w; ++j) {
            const double h = value(j);
            x += h * m_cos[j];
            z += h * m_sin[j];
        }
        y = std::sqrt(x * x + z * z) / static_cast<double>(w);
    } else {
        double sum = 0.0;
        for (std::size_t j = 0; j < w; ++j)
            sum += value(j);
        y = sum / static_cast<double>(w);
    }
    return true;
}

template <TProfileKind Kind>
void TProfileWindows::AppendOf(std::string_view residues, double offset, std::vector<TCurvePoint>& points) const
{
    const std::size_t w = m_weights.size();
    const auto* bytes = reinterpret_cast<const unsigned char*>(residues.data());
    // X of the first window: its 1-based centre (of an odd window).
    const std::size_t centre = w / 2 + 1;
    const double first = static_cast<double>(centre) + offset;
    double y = 0.0;
    for (std::size_t start = 0; start + w <= residues.size(); ++start)
        if (Window<Kind>(bytes + start, y))
            points.push_back({first + static_cast<double>(start), y});
}

bool TProfileWindows::At(std::string_view residues, std::size_t start, TCurvePoint& point, double offset) const noexcept
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(residues.data()) + start;
    double y = 0.0;
    bool valued = false;
    switch (m_kind) {
    case TProfileKind::Scale:
        valued = Window<TProfileKind::Scale>(bytes, y);
        break;
    case TProfileKind::Flexibility:
        valued = Window<TProfileKind::Flexibility>(bytes, y);
        break;
    case TProfileKind::HMoment:
        valued = Window<TProfileKind::HMoment>(bytes, y);
        break;
    case TProfileKind::Charge:
        valued = Window<TProfileKind::Charge>(bytes, y);
        break;
    }
    const std::size_t centre = start + m_weights.size() / 2 + 1; // 1-based, of an odd window
    if (valued)
        point = {static_cast<double>(centre) + offset, y};
    return valued;
}

void TProfileWindows::AppendPoints(std::string_view residues, double offset, std::vector<TCurvePoint>& points) const
{
    if (!Valid())
        return;
    switch (m_kind) {
    case TProfileKind::Scale:
        return AppendOf<TProfileKind::Scale>(residues, offset, points);
    case TProfileKind::Flexibility:
        return AppendOf<TProfileKind::Flexibility>(residues, offset, points);
    case TProfileKind::HMoment:
        return AppendOf<TProfileKind::HMoment>(residues, offset, points);
    case TProfileKind::Charge:
        return AppendOf<TProfileKind::Charge>(residues, offset, points);
    }
}

namespace {

// Every point of `windows` runs, or with more than `maxPoints` the thinned profile (see
// ResidueProfile); `run(start, point)` gives the run at `start`, false for none.
template <typename TRun>
std::vector<TCurvePoint> ProfileOfRuns(std::size_t windows, std::size_t maxPoints, TRun&& run)
{
    std::vector<TCurvePoint> profile;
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

std::vector<TCurvePoint> GeneralProfile(std::string_view residues, const TProfileSettings& settings,
                                        std::size_t maxPoints)
{
    const TProfileWindows windows(settings);
    if (!windows.Valid() || residues.size() < windows.Window())
        return {};
    return ProfileOfRuns(residues.size() - windows.Window() + 1, maxPoints,
                         [&](std::size_t start, TCurvePoint& point) { return windows.At(residues, start, point); });
}

} // namespace

std::vector<TCurvePoint> ScaleProfile(std::string_view residues, const TResidueScale& scale, int window, double edge,
                                      std::size_t maxPoints)
{
    return GeneralProfile(residues, TProfileSettings{TProfileKind::Scale, &scale, window, edge, TEdgeModel::Linear},
                          maxPoints);
}

std::vector<TCurvePoint> ResidueProfile(std::string_view residues, const TProfileSettings& settings,
                                        std::size_t maxPoints)
{
    // The whole-tenths path weighs a byte without a value 0 yet keeps it in the divisor: it stands
    // in only for chains of the 20 codes. It also takes even windows, which the general path has
    // no centre for (a plain mean has one between two residues).
    const bool exact = settings.Kind == TProfileKind::Scale && !settings.Normalise &&
                       settings.Scale->Values == KyteDoolittleScale.Values && settings.Edge == 1.0 &&
                       settings.Window >= 1 && std::all_of(residues.begin(), residues.end(), [](char c) {
                           return c >= 'A' && c <= 'Z' && StandardIndex(c) != 0;
                       });
    if (exact)
        return HydropathyProfile(residues, settings.Window, maxPoints);
    return GeneralProfile(residues, settings, maxPoints);
}

std::vector<TCurvePoint> ResidueProfile(std::string_view residues, const TResidueScale& scale, int window, double edge,
                                        std::size_t maxPoints)
{
    return ResidueProfile(residues, TProfileSettings{TProfileKind::Scale, &scale, window, edge, TEdgeModel::Linear},
                          maxPoints);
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
