#pragma once

// Residue scales (hydrophobicity and hydrophilicity), the profile of a chain on any of them with a
// weighted sliding window, and GRAVY on any of them.

#include "properties.h" // TCurvePoint

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct TResidueScale {
    std::string_view Name;
    std::string_view Citation;
    // A C D E F G H I K L M N P Q R S T V W Y (StandardIndex order).
    std::array<double, 20> Values;
};

// Each from its paper; the values are those of the paper's table, in the order above.
inline constexpr std::array<TResidueScale, 15> ResidueScales{{
    {"KyteDoolittle",
     "Kyte & Doolittle, J. Mol. Biol. 1982, 157:105",
     {1.8, 2.5, -3.5, -3.5, 2.8, -0.4, -3.2, 4.5, -3.9, 3.8, 1.9, -3.5, -1.6, -3.5, -4.5, -0.8, -0.7, 4.2, -0.9, -1.3}},
    {"HoppWoods",
     "Hopp & Woods, Proc. Natl. Acad. Sci. USA 1981, 78:3824 (hydrophilicity)",
     {-0.5, -1.0, 3.0, 3.0, -2.5, 0.0, -0.5, -1.8, 3.0, -1.8, -1.3, 0.2, 0.0, 0.2, 3.0, 0.3, -0.4, -1.5, -3.4, -2.3}},
    {"Eisenberg",
     "Eisenberg et al., J. Mol. Biol. 1984, 179:125 (normalised consensus)",
     {0.62, 0.29,  -0.90, -0.74, 1.19,  0.48,  -0.40, 1.38, -1.50, 1.06,
      0.64, -0.78, 0.12,  -0.85, -2.53, -0.18, -0.05, 1.08, 0.81,  0.26}},
    // Janin's free energies of transfer (kcal/mol) to one decimal, as ExPASy ProtScale lists them;
    // Biopython's `ja` is another rescaling of the same data and differs.
    {"Janin", "Janin, Nature 1979, 277:491", {0.3, 0.9,  -0.6, -0.7, 0.5,  0.3,  -0.1, 0.7, -1.8, 0.5,
                                              0.4, -0.5, -0.3, -0.7, -1.4, -0.1, -0.2, 0.6, 0.3,  -0.4}},
    // Transfer free energies in kcal/mol, hydrophobic residues positive, as the paper lists them.
    {"Engelman",
     "Engelman, Steitz & Goldman, Annu. Rev. Biophys. Biophys. Chem. 1986, 15:321 (GES)",
     {1.6, 2.0, -9.2, -8.2, 3.7, 1.0, -3.0, 3.1, -8.8, 2.8, 3.4, -4.8, -0.2, -4.1, -12.3, 0.6, 1.2, 2.6, 1.9, -0.7}},
    {"AbrahamLeo", "Abraham & Leo, Proteins 1987, 2:130", {0.44,  0.58,  -0.31, -0.34, 2.54,  0.0,  -0.01,
                                                           2.46,  -2.45, 2.46,  1.10,  -1.32, 1.29, -0.71,
                                                           -2.42, -0.84, -0.41, 1.73,  2.56,  1.63}},
    {"BlackMould", "Black & Mould, Anal. Biochem. 1991, 193:72", {0.616, 0.680, 0.028, 0.043, 1.000, 0.501, 0.165,
                                                                  0.943, 0.283, 0.943, 0.738, 0.236, 0.711, 0.251,
                                                                  0.000, 0.359, 0.450, 0.825, 0.878, 0.880}},
    {"BullBreese",
     "Bull & Breese, Arch. Biochem. Biophys. 1974, 161:665",
     {0.61,  0.36, 0.61,  0.51, -1.52, 0.81, 0.69, -1.45, 0.46,  -1.65,
      -0.66, 0.89, -0.17, 0.97, 0.69,  0.42, 0.29, -0.75, -1.20, -1.43}},
    {"Fauchere", "Fauchere & Pliska, Eur. J. Med. Chem. 1983, 18:369", {0.31,  1.54,  -0.77, -0.64, 1.79,  0.0,  0.13,
                                                                        1.80,  -0.99, 1.70,  1.23,  -0.60, 0.72, -0.22,
                                                                        -1.01, -0.04, 0.26,  1.22,  2.25,  0.96}},
    {"Guy", "Guy, Biophys. J. 1985, 47:61", {0.10,  -1.42, 0.78, 0.83, -2.12, 0.33, -0.50, -1.13, 1.40,  -1.18,
                                             -1.59, 0.48,  0.73, 0.95, 1.91,  0.52, 0.07,  -1.27, -0.51, -0.21}},
    {"Miyazawa", "Miyazawa & Jernigan, Macromolecules 1985, 18:534", {5.33, 7.93, 3.59, 3.65, 9.03, 4.48, 5.10,
                                                                      8.83, 2.95, 8.47, 8.95, 3.71, 3.87, 3.87,
                                                                      4.18, 4.09, 4.49, 7.63, 7.66, 5.89}},
    {"Roseman", "Roseman, J. Mol. Biol. 1988, 200:513", {0.39,  0.25,  -3.81, -2.91, 2.27,  0.0,  -0.64,
                                                         1.82,  -2.77, 1.82,  0.96,  -1.91, 0.99, -1.30,
                                                         -3.95, -1.24, -1.00, 1.30,  2.13,  1.47}},
    {"SweetEisenberg",
     "Sweet & Eisenberg, J. Mol. Biol. 1983, 171:479 (OMH)",
     {-0.40, 0.17,  -1.31, -1.22, 1.92,  -0.67, -0.64, 1.25, -0.67, 1.22,
      1.02,  -0.92, -0.49, -0.91, -0.59, -0.55, -0.28, 0.91, 0.50,  1.67}},
    {"Rose", "Rose et al., Science 1985, 229:834", {0.74, 0.91, 0.62, 0.62, 0.88, 0.72, 0.78, 0.88, 0.52, 0.85,
                                                    0.85, 0.63, 0.64, 0.62, 0.64, 0.66, 0.70, 0.86, 0.85, 0.76}},
    {"Parker",
     "Parker, Guo & Hodges, Biochemistry 1986, 25:5425 (hydrophilicity, HPLC)",
     {2.1, 1.4, 10.0, 7.8, -9.2, 5.7, 2.1, -8.0, 5.7, -9.2, -4.2, 7.0, 2.1, 6.0, 4.2, 6.5, 5.2, -3.7, -10.0, -1.9}},
}};

inline constexpr const TResidueScale& KyteDoolittleScale = ResidueScales[0];

// White and Wimley's whole-residue free energies of transfer from water (kcal/mol) to the
// interface of a POPC bilayer (Wimley & White, Nat. Struct. Biol. 1996, 3:842) and to n-octanol
// (Wimley, Creamer & White, Biochemistry 1996, 35:5109), Asp, Glu charged and His neutral, as
// Debian's EMBOSS data file Ewhite-wimley.dat lists them. Positive is unfavourable: hydrophobic
// residues are negative. EMBOSS's octanol plots minus a window's sum.
inline constexpr std::array<TResidueScale, 2> WhiteWimleyScales{{
    {"WhiteWimleyOctanol",
     "Wimley, Creamer & White, Biochemistry 1996, 35:5109 (water to octanol, kcal/mol)",
     {0.50,  -0.02, 3.65, 3.65, -1.71, 1.15, 0.11, -1.12, 2.80,  -1.25,
      -0.67, 0.85,  0.14, 0.77, 1.81,  0.46, 0.25, -0.46, -2.09, -0.71}},
    {"WhiteWimleyInterface",
     "Wimley & White, Nat. Struct. Biol. 1996, 3:842 (water to bilayer interface, kcal/mol)",
     {0.17,  -0.24, 1.23, 2.02, -1.13, 0.01, 0.17, -0.31, 0.99,  -0.56,
      -0.23, 0.42,  0.45, 0.58, 0.81,  0.13, 0.14, 0.07,  -0.85, -0.94}},
}};

// The scale of that name, matched without regard to case: one of the 15 above, White and Wimley's
// two, or an AAindex index by its accession (aaindex.h).
const TResidueScale* FindResidueScale(std::string_view name) noexcept;
// "KyteDoolittle, HoppWoods, …, or any AAindex accession (e.g. KYTJ820101)": for messages.
std::string ResidueScaleNames();

inline constexpr int MinScaleWindow = 3;
inline constexpr int MaxScaleWindow = 41;

// The scale's weighted mean over every run of `window` consecutive residues (X: the 1-based
// position of the run's centre, Y: the mean). The centre weighs 1 and the weights fall linearly
// to `edge` at both ends of the run (edge 1: a plain mean). A residue without a value on the scale
// weighs nothing and its weight leaves the divisor; a run without any valued residue gives no
// point. Empty when the window is not odd, below 1, or longer than the chain, or edge is outside
// 0..1. With more runs than `maxPoints` (0: no limit; at least 4 otherwise), the runs are cut into
// groups of neighbours and each group gives its lowest and its highest run, in position order, so
// every peak and trough stays in the picture; the first and the last run are always there.
// Every front end's profile comes from here: Kyte–Doolittle as a plain mean over the 20 codes
// alone takes an exact path in whole tenths, which gives the same means, and also takes even
// windows (centred between two residues).
std::vector<TCurvePoint> ResidueProfile(std::string_view residues, const TResidueScale& scale, int window = 9,
                                        double edge = 1.0, std::size_t maxPoints = 0);

// Kyte–Doolittle in whole tenths (each value of the paper has one decimal), in the scale's order,
// so sums over a chain stay exact.
inline constexpr std::array<int8_t, 20> KyteDoolittleTenths = [] {
    std::array<int8_t, 20> tenths{};
    for (std::size_t i = 0; i < tenths.size(); ++i) {
        const double scaled = KyteDoolittleScale.Values[i] * 10.0;
        tenths[i] = static_cast<int8_t>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
    }
    return tenths;
}();

// Stretches of the chain that may span a membrane, by the rule of Kyte and Doolittle (1982): a
// Kyte–Doolittle mean of at least 1.6 over a window of 19 residues. Each stretch is the residues
// (1-based, first and last) that the windows of a run of such centres cover; stretches that
// overlap or touch are one.
inline constexpr int HydrophobicWindow = 19;
inline constexpr double HydrophobicMean = 1.6;
struct TStretch {
    int First = 0;
    int Last = 0;
    friend bool operator==(const TStretch&, const TStretch&) = default;
};
std::vector<TStretch> HydrophobicStretches(std::string_view residues);

// ProtScale's normalisation (Gasteiger et al. 2005): the scale mapped linearly onto 0 to 1, its
// lowest value to 0 and its highest to 1; a residue without a value keeps none. The scale lives as
// long as the program, so options may point at it.
const TResidueScale& NormalisedScale(const TResidueScale& scale);
// The scale GRAVY is the mean of: the one chosen (nullptr: Kyte–Doolittle), or its normalisation
// above. Every front end's GRAVY choice comes through here.
const TResidueScale* ChosenGravyScale(const TResidueScale* chosen, bool normalise);

// How the weights of a window fall from 1 at its centre to the edge weight at both ends, as
// ExPASy ProtScale offers them: linearly, or by the same factor at each step (the weight at d
// places from the centre of a window of 2h + 1 is edge^(d/h); an edge of 0 leaves the centre alone).
enum class TEdgeModel { Linear, Exponential };

// What a profile computes over each window of residues.
enum class TProfileKind {
    Scale,       // the scale's weighted mean (residues without a value left out)
    Flexibility, // Vihinen et al. 1994: normalised B-values weighted for a window of 9
    HMoment,     // Eisenberg et al. 1984: the mean hydrophobic moment at an angle
    Charge,      // the mean side-chain charge (EMBOSS's `charge`), or at a pH
};
// "scale", "flexibility", "hmoment", "charge": the kinds' names, and finding one (any case).
inline constexpr std::array<std::string_view, 4> ProfileKindNames{"scale", "flexibility", "hmoment", "charge"};
// The kinds as the window and the page offer them, in the same order.
inline constexpr std::array<std::string_view, 4> ProfileKindTitles{"Scale (mean)", "Flexibility (Vihinen)",
                                                                   "Hydrophobic moment", "Charge"};
bool FindProfileKind(std::string_view name, TProfileKind& kind) noexcept;
// The window a kind takes when none is given: 9 (scale, flexibility), 11 (hmoment), 5 (charge).
int DefaultProfileWindow(TProfileKind kind) noexcept;

struct TPKSet;

struct TProfileSettings {
    TProfileKind Kind = TProfileKind::Scale;
    const TResidueScale* Scale = &KyteDoolittleScale; // Scale
    int Window = 9;                                   // odd; Flexibility: 9 only
    double Edge = 1.0;                                // Scale: 0..1
    TEdgeModel Model = TEdgeModel::Linear;            // Scale
    bool Normalise = false;                           // Scale: the scale mapped to 0..1
    double Angle = 100.0;                             // HMoment, degrees
    // Charge: NaN for pepstats' formal charges (K R O +1, H +1/2, D E -1, B Z -1/2), as EMBOSS's
    // `charge` takes them; else the side chains' charges at this pH with `PKSet`.
    double PH = std::nan("");
    const TPKSet* PKSet = nullptr; // nullptr: Bjellqvist
};

// The windows of a profile one at a time, for callers that take its points without holding them
// (a profile of a long protein written as it is computed) and for ResidueProfile.
class TProfileWindows {
public:
    explicit TProfileWindows(const TProfileSettings& settings);
    // Compatibility with the scale-only form: a weighted mean with the linear model.
    TProfileWindows(const TResidueScale& scale, int window, double edge);

    // False when the options give no point at all (a window that is not odd or out of range, an
    // edge outside 0..1, a flexibility window other than 9).
    bool Valid() const noexcept { return !m_weights.empty(); }
    std::size_t Window() const noexcept { return m_weights.size(); }

    // The window residues[start, start + Window()): X is the 1-based position of its centre plus
    // `offset`. False when it gives no point (no valued residue; for flexibility, any residue
    // outside the 20).
    bool At(std::string_view residues, std::size_t start, TCurvePoint& point, double offset = 0.0) const noexcept;
    // The points of every window of `residues`, X shifted by `offset`, after those in `points`.
    void AppendPoints(std::string_view residues, double offset, std::vector<TCurvePoint>& points) const;

    // Every point without thinning, in order, to `take` (false stops).
    template <typename TTake>
    void Each(std::string_view residues, TTake&& take) const
    {
        if (!Valid() || residues.size() < Window())
            return;
        TCurvePoint point;
        for (std::size_t start = 0, windows = residues.size() - Window() + 1; start < windows; ++start)
            if (At(residues, start, point) && !take(point))
                return;
    }

private:
    // The value of the window at `residues` (false: none), one kind's way.
    template <TProfileKind Kind>
    bool Window(const unsigned char* residues, double& y) const noexcept;
    template <TProfileKind Kind>
    void AppendOf(std::string_view residues, double offset, std::vector<TCurvePoint>& points) const;

    TProfileKind m_kind = TProfileKind::Scale;
    std::array<double, 256> m_values{}; // of each byte; NaN for those without one
    std::vector<double> m_weights;      // of each place of the window
    std::vector<double> m_cos, m_sin;   // HMoment: of each place
};

// A chain's windows as its residues come, piece by piece: only the last Window() - 1 residues are
// held between pieces, so a chain of any length takes the same memory; the points are those
// TProfileWindows::Each gives for the whole chain.
class TProfileStream {
public:
    explicit TProfileStream(const TProfileWindows& windows) : m_windows(windows) {}
    void Restart() noexcept
    {
        m_held.clear();
        m_before = 0;
    }
    // The next residues (upper-case one-letter codes); false when `take` stopped.
    template <typename TTake>
    bool Feed(std::string_view residues, TTake&& take)
    {
        const std::size_t w = m_windows.Window();
        if (!m_windows.Valid())
            return true;
        bool goOn = true;
        // A bounded number of points at a time, however long the piece.
        constexpr std::size_t most = std::size_t{16} << 10;
        for (std::size_t at = 0; goOn && at < residues.size(); at += most) {
            m_held.append(residues.substr(at, most));
            m_points.clear();
            m_windows.AppendPoints(m_held, static_cast<double>(m_before), m_points);
            for (std::size_t k = 0; goOn && k < m_points.size(); ++k)
                goOn = take(m_points[k]);
            // What the next window needs of these residues: the last w - 1.
            const std::size_t keep = std::min(m_held.size(), w - 1);
            m_before += m_held.size() - keep;
            m_held.erase(0, m_held.size() - keep);
        }
        return goOn;
    }

private:
    const TProfileWindows& m_windows;
    std::string m_held;
    std::size_t m_before = 0;          // residues dropped from the front of m_held so far
    std::vector<TCurvePoint> m_points; // of the last piece
};

// What a profile's values are, for its axis: "" for a scale (its own title says it),
// "Flexibility (normalised B)", "Hydrophobic moment at 100°", "Mean formal charge", "Mean charge at
// pH 7.4".
std::string ProfileValueTitle(const TProfileSettings& settings);

// The profile of `settings` (see ResidueProfile above for the points and `maxPoints`).
std::vector<TCurvePoint> ResidueProfile(std::string_view residues, const TProfileSettings& settings,
                                        std::size_t maxPoints = 0);
