#include "titration.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace {

// 10^x as std::pow gives it, remembered per thread: a proteome asks for the same few powers (the
// pK sets' at pH 7) over and over, and std::pow costs as much as the rest of a protein's charge.
double PowerOfTen(double x) noexcept
{
    struct TSlot {
        double X = std::numeric_limits<double>::quiet_NaN(); // matches no x
        double Value = 0.0;
    };
    static thread_local std::array<TSlot, 256> cache;
    const uint64_t bits = std::bit_cast<uint64_t>(x);
    TSlot& slot = cache[((bits * 0x9e3779b97f4a7c15ULL) >> 56) & 255];
    if (std::bit_cast<uint64_t>(slot.X) != bits) {
        slot.X = x;
        slot.Value = std::pow(10.0, x);
    }
    return slot.Value;
}

// Fraction of a group carrying its charge: positive groups below their pK, negative above.
double Protonated(double pH, double pK)
{
    return 1.0 / (1.0 + PowerOfTen(pH - pK));
}

double Deprotonated(double pH, double pK)
{
    return 1.0 / (1.0 + PowerOfTen(pK - pH));
}

} // namespace

double NetCharge(const TIonizableGroups& groups, double pH)
{
    const auto n = [](int64_t count) { return static_cast<double>(count); };
    const TPKSet& pk = *groups.PKs;
    double positive =
        n(groups.K) * Protonated(pH, pk.K) + n(groups.R) * Protonated(pH, pk.R) + n(groups.H) * Protonated(pH, pk.H);
    double negative = n(groups.D) * Deprotonated(pH, pk.D) + n(groups.E) * Deprotonated(pH, pk.E) +
                      n(groups.C) * Deprotonated(pH, pk.C) + n(groups.Y) * Deprotonated(pH, pk.Y);
    if (groups.U > 0)
        negative += n(groups.U) * Deprotonated(pH, groups.UPK);
    if (groups.HasTermini) {
        positive += Protonated(pH, groups.NTermPK);
        negative += Deprotonated(pH, groups.CTermPK);
    }
    return positive - negative;
}

TIonizableGroups IonizableWithPKSet(TIonizableGroups groups, const TPKSet& set) noexcept
{
    groups.PKs = &set;
    if (groups.HasTermini) {
        groups.NTermPK = set.TerminalResidue ? BjellqvistNTermPK(groups.First) : set.NTerm;
        groups.CTermPK = set.TerminalResidue ? BjellqvistCTermPK(groups.Last) : set.CTerm;
    }
    return groups;
}

namespace {

// NetCharge at many pH values of one protein with one power of ten per pH: 10^(pH - pK) is
// 10^pH · 10^-pK, and the groups' 10^-pK are worked out once. The bisection below asks it 28
// times per protein whether the charge is positive, which made the pI the costliest value of a
// proteome's rows.
class TChargeAtPH {
public:
    explicit TChargeAtPH(const TIonizableGroups& groups)
    {
        const TPKSet& pk = *groups.PKs;
        const auto n = [](int64_t count) { return static_cast<double>(count); };
        Add(m_positive, m_positiveCount, n(groups.K), pk.K);
        Add(m_positive, m_positiveCount, n(groups.R), pk.R);
        Add(m_positive, m_positiveCount, n(groups.H), pk.H);
        Add(m_negative, m_negativeCount, n(groups.D), pk.D);
        Add(m_negative, m_negativeCount, n(groups.E), pk.E);
        Add(m_negative, m_negativeCount, n(groups.C), pk.C);
        Add(m_negative, m_negativeCount, n(groups.Y), pk.Y);
        Add(m_positive, m_positiveCount, 1.0, groups.NTermPK);
        Add(m_negative, m_negativeCount, 1.0, groups.CTermPK);
        Add(m_negative, m_negativeCount, n(groups.U), groups.UPK);
    }

    double operator()(double pH) const noexcept
    {
        const double tenToPH = std::pow(10.0, pH);
        double positive = 0.0, negative = 0.0;
        for (std::size_t i = 0; i < m_positiveCount; ++i)
            positive += m_positive[i].Count / (1.0 + tenToPH * m_positive[i].TenToMinusPK);
        for (std::size_t i = 0; i < m_negativeCount; ++i)
            negative += m_negative[i].Count / (1.0 + 1.0 / (tenToPH * m_negative[i].TenToMinusPK));
        return positive - negative;
    }

    // The charge at a pH given as t = 10^pH, the sum of the groups' charges (the scale of its
    // rounding error) and how fast the charge falls with ln t. One division per group and
    // every group slot taken (an empty one adds 0), so that the divisions overlap.
    struct TValue {
        double Charge = 0.0;
        double Total = 0.0;
        double Fall = 0.0;
        // Whether operator() has the same sign here, and all beyond on the same side: this
        // and operator() differ by at most about 1e-14 of the total; nearer 0 than 1e-10 of
        // it, only operator() can tell.
        bool Sure() const noexcept { return std::abs(Charge) > 1e-10 * Total; }
    };
    TValue At(double tenToPH) const noexcept
    {
        double positive = 0.0, negative = 0.0, positiveFall = 0.0, negativeFall = 0.0;
        for (std::size_t i = 0; i < m_positive.size(); ++i) {
            const double x = tenToPH * m_positive[i].TenToMinusPK;
            const double q = 1.0 / (1.0 + x);
            positive += m_positive[i].Count * q;
            positiveFall += m_positive[i].Count * (x * q) * q;
        }
        // The sixth slot only for a charged selenocysteine with all five others.
        const std::size_t negatives = m_negativeCount > 5 ? 6 : 5;
        for (std::size_t i = 0; i < negatives; ++i) {
            const double x = tenToPH * m_negative[i].TenToMinusPK;
            const double q = 1.0 / (1.0 + x);
            negative += m_negative[i].Count * (x * q);
            negativeFall += m_negative[i].Count * (x * q) * q;
        }
        return {positive - negative, positive + negative, positiveFall + negativeFall};
    }

    // Whether operator() is above 0 at `pH`, given 10^pH to within a few units in the last place.
    bool Positive(double pH, double tenToPH) const noexcept
    {
        const TValue value = At(tenToPH);
        if (value.Sure()) [[likely]]
            return value.Charge > 0.0;
        return (*this)(pH) > 0.0;
    }

private:
    struct TGroup {
        double Count = 0.0;
        double TenToMinusPK = 0.0;
    };
    template <std::size_t N>
    static void Add(std::array<TGroup, N>& groups, std::size_t& count, double n, double pK)
    {
        if (n > 0.0)
            groups[count++] = {n, PowerOfTen(-pK)};
    }

    std::array<TGroup, 5> m_positive{}; // K, R, H, N-terminus
    std::array<TGroup, 6> m_negative{}; // D, E, C, Y, C-terminus, U (when it is charged)
    std::size_t m_positiveCount = 0;
    std::size_t m_negativeCount = 0;
};

// The bisection below over pH 0..14 halves the bracket 28 times: every low, middle and high of
// it is a multiple of 14 / 2^28, exact in a double.
constexpr int BisectionSteps = [] {
    int steps = 0;
    for (double width = 14.0; width > IsoelectricBracket; width /= 2.0)
        ++steps;
    return steps;
}();
static_assert(BisectionSteps < 52);

// The bisection's result without its steps, when the sure points settle each of them: the charge
// is surely positive up to t = 10^pH = positiveUpTo and surely negative from negativeFrom. Then
// the bisection is a binary search for a zero between the two: its last low is the largest
// multiple of the last width below the zero, and the bits of that multiple are its steps (1: the
// middle was positive). Each step's middle is checked to lie a margin below log10(positiveUpTo)
// (1) or above log10(negativeFrom) (0), where 10^middle, as the bisection multiplies it out to
// some units in the last place, leaves no doubt; else nothing, and the bisection goes step by
// step. The same result to the bit, without a chain of 28 dependent multiplications and
// branches.
std::optional<double> SettledBisection(double positiveUpTo, double negativeFrom) noexcept
{
    constexpr double margin = 1e-12; // in pH: 10^middle is off by far less than 1e-14 of itself
    constexpr double width = 14.0 / static_cast<double>(int64_t{1} << BisectionSteps);
    constexpr int64_t last = (int64_t{1} << BisectionSteps) - 1;
    const double below = positiveUpTo > 0.0 ? std::log10(positiveUpTo) - margin : -HUGE_VAL;
    const double above = negativeFrom < HUGE_VAL ? std::log10(negativeFrom) + margin : HUGE_VAL;
    if (!(below < above))
        return std::nullopt;
    // The last low, in widths: the largest multiple below the zero, 0 and `last` at the ends.
    const double zero = below / width;
    const int64_t low = !(zero > 0.0)                       ? 0
                        : zero >= static_cast<double>(last) ? last
                                                            : static_cast<int64_t>(std::ceil(zero)) - 1;
    // Without a branch on the steps, which are as good as random.
    unsigned settled = 1;
    for (int step = 0; step < BisectionSteps; ++step) {
        const int rest = BisectionSteps - step; // widths still to halve after this step's low
        const int64_t middle = ((low >> rest) * 2 + 1) << (rest - 1);
        const double pH = static_cast<double>(middle) * width;
        const auto positive = static_cast<unsigned>((low >> (rest - 1)) & 1);
        settled &= (static_cast<unsigned>(pH < below) & positive) | (static_cast<unsigned>(pH > above) & ~positive);
    }
    if (settled == 0)
        return std::nullopt;
    return (static_cast<double>(low) * width + static_cast<double>(low + 1) * width) / 2.0;
}

} // namespace

double FindIsoelectricPoint(const TIonizableGroups& groups)
{
    if (!groups.HasTermini)
        return 0.0;
    const TChargeAtPH charge(groups);

    // The result is the bisection's below, step for step, but most of its steps are foretold.
    // The charge falls as t = 10^pH rises, so where it is surely positive it is so at every
    // lower t, and where surely negative at every higher one. Newton's steps from pH 7 on ln t,
    // kept inside what is known, find such points close on both sides of the zero; the
    // bisection asks the charge itself only between them. The steps multiply t by e^x, exactly
    // far off and by the series near the zero: no power is needed there, and any t serves.
    double positiveUpTo = 0.0;                                     // surely positive for t <= this
    double negativeFrom = std::numeric_limits<double>::infinity(); // surely negative for t >= this
    const auto learn = [&](double t) {
        const TChargeAtPH::TValue value = charge.At(t);
        if (value.Sure()) {
            if (value.Charge > 0.0)
                positiveUpTo = std::max(positiveUpTo, t);
            else
                negativeFrom = std::min(negativeFrom, t);
        }
        return value;
    };
    constexpr double tLowest = 1.0, tHighest = 1e14; // pH 0 and 14
    double t = 1e7;
    for (int newton = 0; newton < 12 && !(negativeFrom <= positiveUpTo * (1.0 + 1e-9)); ++newton) {
        const TChargeAtPH::TValue value = learn(t);
        // The step and, within `unsure` of the zero, where only the charge itself tells its
        // sign, both in ln t.
        const double x = value.Charge / value.Fall;
        const double unsure = 1e-10 * value.Total / value.Fall;
        if (!value.Sure()) {
            learn(t * (1.0 - 2.0 * unsure - 1e-12));
            learn(t * (1.0 + 2.0 * unsure + 1e-12));
            break;
        }
        const double low = std::max(positiveUpTo, tLowest), high = std::min(negativeFrom, tHighest);
        if (low >= high) // the zero lies outside pH 0..14
            break;
        double next = t * (std::abs(x) < 0.1 ? 1.0 + x * (1.0 + x * (0.5 + x / 6.0)) : std::exp(x));
        if (!(next > low && next < high)) {
            next = next >= high && negativeFrom > tHighest ? tHighest
                   : next <= low && positiveUpTo < tLowest ? tLowest
                                                           : std::sqrt(low * high);
        } else if (std::abs(x) < 1e-3) {
            // Newton's steps near the zero come from one side, off by about x^2: a look on
            // either side a little further off finds the other side.
            const double off = 2.0 * unsure + 3.0 * x * x + 1e-12;
            learn(next * (1.0 - off));
            learn(next * (1.0 + off));
        }
        t = next;
    }

    if (const std::optional<double> settled = SettledBisection(positiveUpTo, negativeFrom))
        return *settled;

    // 10^middle follows from 10^low and the half width, 14 / 2^(step + 1), whose powers are
    // the same for every protein.
    static const std::array<double, 32> halfWidthPowers = [] {
        std::array<double, 32> powers{};
        double halfWidth = 14.0;
        for (double& power : powers)
            power = std::pow(10.0, halfWidth /= 2.0);
        return powers;
    }();
    double low = 0.0, high = 14.0;
    double tenToLow = 1.0;
    double expectedHalf = 7.0;
    for (std::size_t step = 0; high - low > IsoelectricBracket; ++step, expectedHalf /= 2.0) {
        const double middle = (low + high) / 2.0;
        const double halfWidth = middle - low;
        const double tenToMiddle =
            tenToLow * (step < halfWidthPowers.size() && halfWidth == expectedHalf ? halfWidthPowers[step]
                                                                                   : std::pow(10.0, halfWidth));
        // tenToMiddle is off by some units in the last place: far less than a sure sign's margin.
        const bool positive = tenToMiddle <= positiveUpTo   ? true
                              : tenToMiddle >= negativeFrom ? false
                                                            : charge.Positive(middle, tenToMiddle);
        if (positive) {
            tenToLow = tenToMiddle;
            low = middle;
        } else {
            high = middle;
        }
    }
    return (low + high) / 2.0;
}

std::vector<TCurvePoint> TitrationCurve(const TIonizableGroups& groups)
{
    std::vector<TCurvePoint> curve;
    if (!groups.HasTermini)
        return curve;
    curve.reserve(TitrationSteps + 1);
    for (int i = 0; i <= TitrationSteps; ++i) {
        const double pH = i * 0.05; // from the step number, so the last point is 14 exactly
        curve.push_back({pH, NetCharge(groups, pH)});
    }
    return curve;
}
