#include "peptide_properties.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <numeric>
#include <vector>

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
// AVX adds a window's four sums in one instruction, where the processor has it.
#define ORMIDEX_MOMENTS_AVX 1
#include <immintrin.h>
#endif

namespace {

// Per byte: the residue's values, and which classes it is in.
struct TResidueFacts {
    bool Residue = false;      // counts as a residue with the standard set
    bool ExtendedOnly = false; // counts as a residue only with the extended set
    double Charge = 0.0;       // pepstats' formal charge
    uint16_t Classes = 0;      // bit i: TPeptideClass i
    bool HasValues = false;    // one of the 20: a consensus, Boman and flexibility value
    double Consensus = 0.0;
    double Boman = 0.0;
    double Flexibility = 0.0;
};

struct TLetterFacts {
    char Letter;
    std::string_view Classes; // T tiny, S small, A aliphatic, R aromatic, N non-polar, P polar,
                              // C charged, B basic, D acidic
    double Charge;
    double Consensus, Boman, Flexibility;
};

// Classes and charges: Debian's EMBOSS 6.6 data file Eamino.dat, which pepstats reads.
// Consensus hydrophobicity: Eisenberg, Schwarz, Komaromy & Wall, J. Mol. Biol. 1984, 179:125
// (EMBOSS's Eaa_hydropathy.dat has the same). Solubility values of the Boman index: Boman,
// J. Intern. Med. 2003, 254:197 (from Radzicka & Wolfenden's transfer free energies, kcal/mol).
// Normalised flexibilities for a window of 9: Vihinen, Torkkila & Riikonen, Proteins 1994, 19:141.
constexpr TLetterFacts Standard[] = {
    {'A', "TSAN", 0.0, 0.62, 1.81, 0.984},    {'C', "TSN", 0.0, 0.29, 1.28, 0.906},
    {'D', "SPCD", -1.0, -0.90, -8.72, 1.068}, {'E', "PCD", -1.0, -0.74, -6.81, 1.094},
    {'F', "RN", 0.0, 1.19, 2.98, 0.915},      {'G', "TSN", 0.0, 0.48, 0.94, 1.031},
    {'H', "RPCB", 0.5, -0.40, -4.66, 0.950},  {'I', "AN", 0.0, 1.38, 4.92, 0.927},
    {'K', "PCB", 1.0, -1.50, -5.55, 1.102},   {'L', "AN", 0.0, 1.06, 4.92, 0.935},
    {'M', "N", 0.0, 0.64, 2.35, 0.952},       {'N', "SP", 0.0, -0.78, -6.64, 1.048},
    {'P', "SN", 0.0, 0.12, 0.0, 1.049},       {'Q', "P", 0.0, -0.85, -5.54, 1.037},
    {'R', "PCB", 1.0, -2.53, -14.92, 1.008},  {'S', "TSP", 0.0, -0.18, -3.40, 1.046},
    {'T', "TSP", 0.0, -0.05, -2.57, 0.997},   {'V', "SAN", 0.0, 1.08, 4.04, 0.931},
    {'W', "RN", 0.0, 0.81, 2.33, 0.904},      {'Y', "RN", 0.0, 0.26, -0.14, 0.929},
};
constexpr TLetterFacts Extended[] = {
    {'U', "TSN", 0.0, 0, 0, 0},  {'O', "PCB", 1.0, 0, 0, 0}, {'B', "SPCD", -0.5, 0, 0, 0},
    {'Z', "PCD", -0.5, 0, 0, 0}, {'J', "AN", 0.0, 0, 0, 0},  {'X', "", 0.0, 0, 0, 0},
};

constexpr uint16_t ClassBits(std::string_view classes)
{
    constexpr std::string_view order = "TSARNPCBD"; // TPeptideClass order
    uint16_t bits = 0;
    for (const char c : classes)
        bits = static_cast<uint16_t>(bits | (1u << order.find(c)));
    return bits;
}

constexpr std::array<TResidueFacts, 256> Facts = [] {
    std::array<TResidueFacts, 256> facts{};
    for (const TLetterFacts& f : Standard)
        facts[static_cast<unsigned char>(f.Letter)] = {true, false,       f.Charge, ClassBits(f.Classes),
                                                       true, f.Consensus, f.Boman,  f.Flexibility};
    for (const TLetterFacts& f : Extended)
        facts[static_cast<unsigned char>(f.Letter)] = {false, true, f.Charge, ClassBits(f.Classes), false, 0, 0, 0};
    return facts;
}();

constexpr double CanonicalLambda1 = 15.43, CanonicalLambda2 = -29.56, CanonicalCVPrime = 1.71;

constexpr std::array<double, 20> InverseDayhoff = [] {
    std::array<double, 20> inverse{};
    for (std::size_t i = 0; i < inverse.size(); ++i)
        inverse[i] = 1.0 / DayhoffFrequencies[i];
    return inverse;
}();

constexpr std::array<double, 5> FlexibilityWeights{0.25, 0.4375, 0.625, 0.8125, 1.0};

// The sum of the weights residue j has in the windows of 9 over it, of `windows` in all.
constexpr double EdgeWeight(std::size_t j, std::size_t windows) noexcept
{
    double weight = 0.0;
    const std::size_t from = j + 1 > windows ? j + 1 - windows : 0, to = std::min<std::size_t>(j, 8);
    for (std::size_t k = from; k <= to; ++k)
        weight += FlexibilityWeights[std::min(k, 8 - k)];
    return weight;
}

// EdgeWeight of the first eight residues and the last eight, the same for 9 windows or more:
// summed once, as EdgeWeight sums them.
struct TEdgeWeights {
    std::array<double, 8> Head{}, Tail{};
};
constexpr TEdgeWeights EdgeWeights = [] {
    TEdgeWeights weights;
    constexpr std::size_t windows = FlexibilityWindow, size = windows + 8;
    for (std::size_t j = 0; j < 8; ++j) {
        weights.Head[j] = EdgeWeight(j, windows);
        weights.Tail[j] = EdgeWeight(size - 8 + j, windows);
    }
    return weights;
}();

} // namespace

namespace {

// e^(i k angle) for k = 0, 1, …: from a table of one period when the angle is a whole number of
// degrees (100° repeats after 18 residues, 160° after 9), else computed for each k.
class TTurns {
public:
    explicit TTurns(double angle)
    {
        const double radians = angle * std::numbers::pi / 180.0;
        if (angle == std::round(angle) && std::abs(angle) < 1e6) {
            const auto degrees = static_cast<int64_t>(std::abs(angle)) % 360;
            const std::size_t period =
                static_cast<std::size_t>(360 / std::gcd(degrees == 0 ? 360 : degrees, int64_t{360}));
            m_cos.resize(period);
            m_sin.resize(period);
            for (std::size_t k = 0; k < period; ++k) {
                m_cos[k] = std::cos(radians * static_cast<double>(k));
                m_sin[k] = std::sin(radians * static_cast<double>(k));
            }
        }
        m_radians = radians;
    }
    bool Periodic() const noexcept { return !m_cos.empty(); }
    std::size_t Period() const noexcept { return m_cos.size(); }
    double Cos(std::size_t k) const noexcept { return m_cos[k]; }
    double Sin(std::size_t k) const noexcept { return m_sin[k]; }
    double Radians() const noexcept { return m_radians; }

private:
    std::vector<double> m_cos, m_sin;
    double m_radians = 0.0;
};

// The largest mean moments at two angles in one pass. A window's vector sum, turned by the angle
// of its first residue, is the difference of two running sums of h_j e^(i j angle): the moments
// of every window cost two additions each. The running sums of the last `window` residues are
// kept in a ring.
std::array<double, 2> LargestMoments(std::string_view residues, int window, const std::array<const TTurns*, 2>& turns)
{
    std::array<double, 2> largest{};
    if (residues.empty() || window < 1)
        return largest;
    const std::size_t n = residues.size();
    const std::size_t w = std::min(n, static_cast<std::size_t>(window));
    struct TSum {
        double X[2] = {0.0, 0.0};
        double Y[2] = {0.0, 0.0};
    };
    // ring[m % (w + 1)] holds the running sum of the first m residues for the last w + 1 values
    // of m: the sum at j + 1 - w is always the slot after the one at j + 1.
    std::vector<TSum> ring(w + 1);
    TSum sum;
    std::array<double, 2> best{};
    std::array<std::size_t, 2> phase{};
    std::size_t at = 0; // the slot of the sum of the first j residues
    for (std::size_t j = 0; j < n; ++j) {
        const double h = Facts[static_cast<unsigned char>(residues[j])].Consensus;
        for (std::size_t a = 0; a < 2; ++a) {
            const TTurns& t = *turns[a];
            double c, s;
            if (t.Periodic()) {
                c = t.Cos(phase[a]);
                s = t.Sin(phase[a]);
                if (++phase[a] == t.Period())
                    phase[a] = 0;
            } else {
                c = std::cos(t.Radians() * static_cast<double>(j));
                s = std::sin(t.Radians() * static_cast<double>(j));
            }
            sum.X[a] += h * c;
            sum.Y[a] += h * s;
        }
        at = at == w ? 0 : at + 1;
        ring[at] = sum;
        if (j + 1 >= w) {
            const TSum& before = ring[at == w ? 0 : at + 1];
            for (std::size_t a = 0; a < 2; ++a) {
                const double dx = sum.X[a] - before.X[a], dy = sum.Y[a] - before.Y[a];
                best[a] = std::max(best[a], dx * dx + dy * dy);
            }
        }
    }
    for (std::size_t a = 0; a < 2; ++a)
        largest[a] = std::sqrt(best[a]) / static_cast<double>(w);
    return largest;
}

// The cosines and sines of 0°, 20°, … 340°, rounded to the nearest double: every k·100° and k·160°
// is one of them. From these rather than the library's cos and sin, so that every platform (the
// page's WebAssembly too) has the same moments to the last bit.
constexpr std::array<double, 18> Cos20{
    1.0,  0.9396926207859084,   0.766044443118978,   0.5,  0.17364817766693036, -0.17364817766693036,
    -0.5, -0.766044443118978,   -0.9396926207859084, -1.0, -0.9396926207859084, -0.766044443118978,
    -0.5, -0.17364817766693036, 0.17364817766693036, 0.5,  0.766044443118978,   0.9396926207859084};
constexpr std::array<double, 18> Sin20{0.0,
                                       0.3420201433256687,
                                       0.6427876096865394,
                                       0.8660254037844386,
                                       0.984807753012208,
                                       0.984807753012208,
                                       0.8660254037844386,
                                       0.6427876096865394,
                                       0.3420201433256687,
                                       0.0,
                                       -0.3420201433256687,
                                       -0.6427876096865394,
                                       -0.8660254037844386,
                                       -0.984807753012208,
                                       -0.984807753012208,
                                       -0.8660254037844386,
                                       -0.6427876096865394,
                                       -0.3420201433256687};

// LargestMoments at 100° and 160° with the default tables: both repeat after 18 residues, so each
// residue's four terms h cos, h sin at both angles come from one table by residue and phase, and
// the window's sums follow by adding the new residue's terms and taking off those of the residue
// that left it.
struct TMomentTerms {
    static constexpr std::size_t Period = 18;
    static constexpr std::size_t Letters = 27; // 'A'..'Z' and the rest
    std::array<std::array<std::array<double, 4>, Letters>, Period> Terms{};
    std::array<uint8_t, 256> Letter{};

    TMomentTerms()
    {
        Letter.fill(Letters - 1);
        for (std::size_t b = 'A'; b <= 'Z'; ++b)
            Letter[b] = static_cast<uint8_t>(b - 'A');
        for (std::size_t k = 0; k < Period; ++k) {
            const std::size_t helix = k * 100 % 360 / 20, strand = k * 160 % 360 / 20;
            for (std::size_t b = 'A'; b <= 'Z'; ++b) {
                const double h = Facts[b].Consensus;
                Terms[k][b - 'A'] = {h * Cos20[helix], h * Sin20[helix], h * Cos20[strand], h * Sin20[strand]};
            }
        }
    }
};
const TMomentTerms MomentTerms;

// The sums of the window of w residues that ends before `end`, its first residue at phase
// `phase`.
struct TWindowSums {
    double Sum[4] = {0.0, 0.0, 0.0, 0.0};
    std::size_t In = 0;  // the phase of the next residue to come in
    std::size_t Out = 0; // the phase of the next residue to leave
};

inline std::size_t NextPhase(std::size_t phase) noexcept
{
    return phase + 1 == TMomentTerms::Period ? 0 : phase + 1;
}

TWindowSums FirstWindow(const unsigned char* bytes, std::size_t from, std::size_t w)
{
    TWindowSums sums;
    sums.Out = from % TMomentTerms::Period;
    sums.In = sums.Out;
    for (std::size_t j = from; j < from + w; ++j) {
        const std::array<double, 4>& t = MomentTerms.Terms[sums.In][MomentTerms.Letter[bytes[j]]];
        for (std::size_t i = 0; i < 4; ++i)
            sums.Sum[i] += t[i];
        sums.In = NextPhase(sums.In);
    }
    return sums;
}

// One step: residue j comes in, j - w leaves; the window's squared moments to the best.
inline void Slide(TWindowSums& sums, const unsigned char* bytes, std::size_t j, std::size_t w, double& bestHelix,
                  double& bestStrand) noexcept
{
    const std::array<double, 4>& in = MomentTerms.Terms[sums.In][MomentTerms.Letter[bytes[j]]];
    const std::array<double, 4>& out = MomentTerms.Terms[sums.Out][MomentTerms.Letter[bytes[j - w]]];
    for (std::size_t i = 0; i < 4; ++i)
        sums.Sum[i] += in[i] - out[i];
    bestHelix = std::max(bestHelix, sums.Sum[0] * sums.Sum[0] + sums.Sum[1] * sums.Sum[1]);
    bestStrand = std::max(bestStrand, sums.Sum[2] * sums.Sum[2] + sums.Sum[3] * sums.Sum[3]);
    sums.In = NextPhase(sums.In);
    sums.Out = NextPhase(sums.Out);
}

#if defined(ORMIDEX_MOMENTS_AVX)
// The terms of MomentTerms twice over, phase 0 … 35, and each letter's offset in a phase's row: a
// run of up to 18 slides reads them at fixed steps from its two starting rows, with no phase to
// count and wrap, and the letters' offsets from one look-up. Most of a slide's instructions were
// that bookkeeping.
struct TMomentRows {
    static constexpr std::size_t Row = TMomentTerms::Letters * 4; // doubles per phase
    alignas(32) std::array<double, 2 * TMomentTerms::Period * Row> Terms{};
    std::array<uint16_t, 256> Offset{}; // a letter's first double in a row

    TMomentRows()
    {
        for (std::size_t k = 0; k < 2 * TMomentTerms::Period; ++k)
            for (std::size_t l = 0; l < TMomentTerms::Letters; ++l)
                for (std::size_t i = 0; i < 4; ++i)
                    Terms[k * Row + l * 4 + i] = MomentTerms.Terms[k % TMomentTerms::Period][l][i];
        for (std::size_t b = 0; b < 256; ++b)
            Offset[b] = static_cast<uint16_t>(MomentTerms.Letter[b] * 4);
    }
};
const TMomentRows MomentRows;

// The same slides as Slide with the four sums in one vector: the same additions in the same
// order (no fused multiply-add), so the same moments to the last bit.
struct TVectorSums {
    __m256d Sum;
    __m256d Best;      // the largest squared moments: helix in lanes 0 and 1, strand in 2 and 3
    const double* In;  // the row of the phase of the next residue to come in
    const double* Out; // and of the next to leave
};

// Slide `step` of a run of at most 18: residue j comes in, j - w leaves.
__attribute__((target("avx"))) inline void SlideVector(TVectorSums& sums, const unsigned char* bytes, std::size_t j,
                                                       std::size_t w, std::size_t step) noexcept
{
    const std::size_t row = step * TMomentRows::Row;
    const __m256d in = _mm256_loadu_pd(sums.In + row + MomentRows.Offset[bytes[j]]);
    const __m256d out = _mm256_loadu_pd(sums.Out + row + MomentRows.Offset[bytes[j - w]]);
    sums.Sum = _mm256_add_pd(sums.Sum, _mm256_sub_pd(in, out));
    const __m256d squares = _mm256_mul_pd(sums.Sum, sums.Sum);
    sums.Best = _mm256_max_pd(sums.Best, _mm256_hadd_pd(squares, squares));
}

// One slide of each run: the same sums, the four squared moments paired up in one addition
// and kept in `best` (helix of a and of b in lanes 0 and 1, strand in 2 and 3).
__attribute__((target("avx"))) inline void SlidePair(TVectorSums& a, TVectorSums& b, __m256d& best,
                                                     const unsigned char* bytes, std::size_t ja, std::size_t jb,
                                                     std::size_t w, std::size_t step) noexcept
{
    const std::size_t row = step * TMomentRows::Row;
    const __m256d inA = _mm256_loadu_pd(a.In + row + MomentRows.Offset[bytes[ja]]);
    const __m256d outA = _mm256_loadu_pd(a.Out + row + MomentRows.Offset[bytes[ja - w]]);
    const __m256d inB = _mm256_loadu_pd(b.In + row + MomentRows.Offset[bytes[jb]]);
    const __m256d outB = _mm256_loadu_pd(b.Out + row + MomentRows.Offset[bytes[jb - w]]);
    a.Sum = _mm256_add_pd(a.Sum, _mm256_sub_pd(inA, outA));
    b.Sum = _mm256_add_pd(b.Sum, _mm256_sub_pd(inB, outB));
    best = _mm256_max_pd(best, _mm256_hadd_pd(_mm256_mul_pd(a.Sum, a.Sum), _mm256_mul_pd(b.Sum, b.Sum)));
}

__attribute__((target("avx"))) inline TVectorSums Load(const TWindowSums& s, double helix, double strand) noexcept
{
    return TVectorSums{_mm256_loadu_pd(s.Sum), _mm256_setr_pd(helix, helix, strand, strand),
                       MomentRows.Terms.data() + s.In * TMomentRows::Row,
                       MomentRows.Terms.data() + s.Out * TMomentRows::Row};
}

__attribute__((target("avx"))) inline void Best(const TVectorSums& s, double& helix, double& strand) noexcept
{
    alignas(32) double lanes[4];
    _mm256_store_pd(lanes, s.Best);
    helix = lanes[0];
    strand = lanes[2];
}

// Slides k = 0 … half - 1 of run a (residue w + k in) and k = 0 … slidesB - 1 of run b (residue
// w + half + 1 + k in), in blocks of 18, after which each run's phases are back where they were.
__attribute__((target("avx"))) void SlideRuns(TWindowSums& a, double& helixA, double& strandA, TWindowSums* b,
                                              double& helixB, double& strandB, const unsigned char* bytes,
                                              std::size_t w, std::size_t half, std::size_t slidesB) noexcept
{
    constexpr std::size_t period = TMomentTerms::Period;
    TVectorSums va = Load(a, helixA, strandA);
    std::size_t k = 0;
    if (b != nullptr) {
        TVectorSums vb = Load(*b, helixB, strandB);
        __m256d best = _mm256_setr_pd(helixA, helixB, strandA, strandB);
        for (; k + period <= slidesB; k += period) {
#pragma GCC unroll 18
            for (std::size_t step = 0; step < period; ++step)
                SlidePair(va, vb, best, bytes, w + k + step, w + half + 1 + k + step, w, step);
        }
        for (std::size_t step = 0; k + step < slidesB; ++step)
            SlidePair(va, vb, best, bytes, w + k + step, w + half + 1 + k + step, w, step);
        alignas(32) double lanes[4];
        _mm256_store_pd(lanes, best);
        helixB = lanes[1];
        strandB = lanes[3];
        va.Best = _mm256_setr_pd(lanes[0], lanes[0], lanes[2], lanes[2]);
        // Run a goes on from slide slidesB, its phase rows moved on by slidesB.
        const std::size_t moved = (slidesB % period) * TMomentRows::Row;
        va.In += moved;
        va.Out += moved;
        if (va.In >= MomentRows.Terms.data() + period * TMomentRows::Row)
            va.In -= period * TMomentRows::Row;
        if (va.Out >= MomentRows.Terms.data() + period * TMomentRows::Row)
            va.Out -= period * TMomentRows::Row;
        k = slidesB;
    }
    for (; k + period <= half; k += period) {
#pragma GCC unroll 18
        for (std::size_t step = 0; step < period; ++step)
            SlideVector(va, bytes, w + k + step, w, step);
    }
    for (std::size_t step = 0; k + step < half; ++step)
        SlideVector(va, bytes, w + k + step, w, step);
    Best(va, helixA, strandA);
}

const bool MomentsAvx = __builtin_cpu_supports("avx");
#endif

std::array<double, 2> LargestHelixAndStrandMoments(std::string_view residues, int window)
{
    std::array<double, 2> largest{};
    if (residues.empty() || window < 1)
        return largest;
    const auto* bytes = reinterpret_cast<const unsigned char*>(residues.data());
    const std::size_t n = residues.size();
    const std::size_t w = std::min(n, static_cast<std::size_t>(window));
#if defined(ORMIDEX_MOMENTS_AVX)
    if (MomentsAvx) {
        const std::size_t slides = n - w, half = slides / 2;
        TWindowSums a = FirstWindow(bytes, 0, w);
        double helixA = a.Sum[0] * a.Sum[0] + a.Sum[1] * a.Sum[1];
        double strandA = a.Sum[2] * a.Sum[2] + a.Sum[3] * a.Sum[3];
        double helixB = 0.0, strandB = 0.0;
        if (half > 0) {
            TWindowSums b = FirstWindow(bytes, half + 1, w);
            helixB = b.Sum[0] * b.Sum[0] + b.Sum[1] * b.Sum[1];
            strandB = b.Sum[2] * b.Sum[2] + b.Sum[3] * b.Sum[3];
            SlideRuns(a, helixA, strandA, &b, helixB, strandB, bytes, w, half, slides - 1 - half);
        } else {
            SlideRuns(a, helixA, strandA, nullptr, helixB, strandB, bytes, w, slides, 0);
        }
        largest[0] = std::sqrt(std::max(helixA, helixB)) / static_cast<double>(w);
        largest[1] = std::sqrt(std::max(strandA, strandB)) / static_cast<double>(w);
        return largest;
    }
#endif
    // The windows in two runs slid side by side, so that neither waits on the other's additions:
    // those starting at 0 … half (the first computed whole, then slid) and those starting at
    // half + 1 … n - w.
    const std::size_t slides = n - w, half = slides / 2;
    TWindowSums a = FirstWindow(bytes, 0, w);
    double helixA = a.Sum[0] * a.Sum[0] + a.Sum[1] * a.Sum[1], strandA = a.Sum[2] * a.Sum[2] + a.Sum[3] * a.Sum[3];
    double helixB = 0.0, strandB = 0.0;
    if (half > 0) {
        TWindowSums b = FirstWindow(bytes, half + 1, w);
        helixB = b.Sum[0] * b.Sum[0] + b.Sum[1] * b.Sum[1];
        strandB = b.Sum[2] * b.Sum[2] + b.Sum[3] * b.Sum[3];
        const std::size_t slidesB = slides - 1 - half; // half or half - 1
        for (std::size_t k = 0; k < slidesB; ++k) {
            Slide(a, bytes, w + k, w, helixA, strandA);
            Slide(b, bytes, w + half + 1 + k, w, helixB, strandB);
        }
        for (std::size_t k = slidesB; k < half; ++k)
            Slide(a, bytes, w + k, w, helixA, strandA);
    } else {
        for (std::size_t j = w; j < n; ++j)
            Slide(a, bytes, j, w, helixA, strandA);
    }
    largest[0] = std::sqrt(std::max(helixA, helixB)) / static_cast<double>(w);
    largest[1] = std::sqrt(std::max(strandA, strandB)) / static_cast<double>(w);
    return largest;
}

} // namespace

double LargestHydrophobicMoment(std::string_view residues, int window, double angle)
{
    const TTurns turns(angle);
    return LargestMoments(residues, window, {&turns, &turns})[0];
}

TPeptideProperties ComputePeptideProperties(std::string_view residues, double molWeight, const TPeptideOptions& options,
                                            const TResidueCounts* counted)
{
    TPeptideProperties p;
    std::array<int64_t, 256> counts; // by byte; only 'A'..'Z' are read
    std::fill(counts.begin() + 'A', counts.begin() + 'Z' + 1, int64_t{0});
    if (counted) {
        constexpr std::string_view standard = "ACDEFGHIKLMNPQRSTVWY";
        for (std::size_t i = 0; i < standard.size(); ++i)
            counts[static_cast<unsigned char>(standard[i])] = counted->Standard[i + 1];
        for (std::size_t i = 0; i < ExtendedResidues.size(); ++i)
            counts[static_cast<unsigned char>(ExtendedResidues[i].Code)] = counted->Extended[i];
    } else {
        for (const char c : residues)
            if (c >= 'A' && c <= 'Z')
                ++counts[static_cast<unsigned char>(c)];
    }
    int64_t n = 0, valued = 0;
    double charge = 0.0, boman = 0.0;
    std::array<int64_t, PeptideClassCount> classes{};
    std::array<int64_t, 20> twenty{};
    for (std::size_t b = 'A'; b <= 'Z'; ++b) {
        const TResidueFacts& f = Facts[b];
        if (counts[b] == 0 || !(f.Residue || (f.ExtendedOnly && options.Extended)))
            continue;
        const int64_t k = counts[b];
        n += k;
        charge += static_cast<double>(k) * f.Charge;
        // Only the classes the letter is in, lowest bit first.
        for (unsigned bits = f.Classes; bits != 0; bits &= bits - 1)
            classes[static_cast<std::size_t>(std::countr_zero(bits))] += k;
        if (f.HasValues) {
            valued += k;
            boman += static_cast<double>(k) * f.Boman;
        }
    }
    if (n == 0 || n > INT32_MAX)
        return p;
    constexpr std::string_view letters = "ACDEFGHIKLMNPQRSTVWY";
    for (std::size_t i = 0; i < letters.size(); ++i)
        twenty[i] = counts[static_cast<unsigned char>(letters[i])];
    const auto count = [&](char letter) { return static_cast<double>(counts[static_cast<unsigned char>(letter)]); };
    const double length = static_cast<double>(n);

    p.ResidueCount = static_cast<int32_t>(n);
    p.AvgResidueWeight = molWeight / length;
    p.FormalCharge = charge;
    for (std::size_t c = 0; c < PeptideClassCount; ++c)
        p.Classes[c] = static_cast<int32_t>(classes[c]);

    p.SolubilityCV = CanonicalLambda1 * (count('N') + count('G') + count('P') + count('S')) / length +
                     CanonicalLambda2 * std::abs((count('R') + count('K') - count('D') - count('E')) / length - 0.03);
    const double off = p.SolubilityCV - CanonicalCVPrime;
    const double probability = 0.4934 + 0.276 * std::abs(off) - 0.0392 * off * off;
    p.InclusionBodyProbability = off > 0.0 ? probability : 1.0 - probability;

    if (valued > 0)
        p.BomanIndex = -boman / static_cast<double>(valued);

    const std::array<double, 2> moments = LargestHelixAndStrandMoments(residues, options.HMomentWindow);
    p.HMomentAlpha = moments[0];
    p.HMomentBeta = moments[1];

    p.FlexibilityDefined = residues.size() >= FlexibilityWindow;
    if (p.FlexibilityDefined && static_cast<std::size_t>(valued) == residues.size()) {
        // Every residue one of the 20: each residue weighs the sum of the weights it has in the
        // windows over it, 5.25 for all but the first and last eight.
        const std::size_t size = residues.size(), windows = size - FlexibilityWindow + 1;
        double total = 0.0;
        for (std::size_t i = 0; i < letters.size(); ++i)
            total += static_cast<double>(twenty[i]) * Facts[static_cast<unsigned char>(letters[i])].Flexibility;
        total *= 5.25;
        const auto edge = [&](std::size_t j) {
            // Of residue j in the windows that hold it: with 9 windows or more, the first eight
            // residues' and the last eight's are always the same.
            const double weight = windows >= FlexibilityWindow
                                      ? j < 8 ? EdgeWeights.Head[j] : EdgeWeights.Tail[j - (size - 8)]
                                      : EdgeWeight(j, windows);
            total -= (5.25 - weight) * Facts[static_cast<unsigned char>(residues[j])].Flexibility;
        };
        const std::size_t head = std::min<std::size_t>(8, size);
        for (std::size_t j = 0; j < head; ++j)
            edge(j);
        for (std::size_t j = std::max(head, size - 8); j < size; ++j)
            edge(j);
        p.FlexibilityMean = total / (5.25 * static_cast<double>(windows));
    } else if (p.FlexibilityDefined) {
        // Windows of 9, each with all its residues among the 20.
        double flexibility = 0.0;
        int64_t windows = 0;
        const std::size_t w = FlexibilityWindow;
        for (std::size_t start = 0; start + w <= residues.size(); ++start) {
            double score = 0.0;
            bool whole = true;
            for (std::size_t k = 0; k < w && whole; ++k) {
                const TResidueFacts& f = Facts[static_cast<unsigned char>(residues[start + k])];
                whole = f.HasValues;
                score += f.Flexibility * FlexibilityWeights[std::min(k, w - 1 - k)];
            }
            if (whole) {
                flexibility += score / 5.25;
                ++windows;
            }
        }
        p.FlexibilityDefined = windows > 0;
        if (windows > 0)
            p.FlexibilityMean = flexibility / static_cast<double>(windows);
    }
    // The mole fraction in percent over the frequency, with one division for all 20.
    const double percentPerResidue = 100.0 / length;
    for (std::size_t i = 0; i < twenty.size(); ++i)
        p.DayhoffStat[i] = static_cast<double>(twenty[i]) * percentPerResidue * InverseDayhoff[i];
    p.Descriptors = AverageDescriptors(twenty);
    return p;
}

double BomanIndex(const std::array<int64_t, 20>& counts) noexcept
{
    // As ComputePeptideProperties adds them: by letter, the absent ones left out.
    constexpr std::string_view letters = "ACDEFGHIKLMNPQRSTVWY";
    int64_t valued = 0;
    double boman = 0.0;
    for (std::size_t i = 0; i < letters.size(); ++i)
        if (counts[i] > 0) {
            valued += counts[i];
            boman += static_cast<double>(counts[i]) * Facts[static_cast<unsigned char>(letters[i])].Boman;
        }
    return valued > 0 ? -boman / static_cast<double>(valued) : 0.0;
}

std::array<double, 2> HelixAndStrandMoments(std::string_view residues, int window)
{
    return LargestHelixAndStrandMoments(residues, window);
}

double ConsensusHydrophobicity(char residue) noexcept
{
    return Facts[static_cast<unsigned char>(residue)].Consensus;
}

double NormalisedFlexibility(char residue) noexcept
{
    const TResidueFacts& f = Facts[static_cast<unsigned char>(residue)];
    return f.HasValues ? f.Flexibility : std::nan("");
}

double FormalResidueCharge(char residue) noexcept
{
    return Facts[static_cast<unsigned char>(residue)].Charge;
}
