#include "properties.h"

#include "dipeptide_weights.h"
#include "pair_tables.h"
#include "record_walk.h"
#include "residue_scales.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

namespace {

constexpr std::size_t Codes = TResiduePairs::Codes;

constexpr std::size_t Standard = TResiduePairs::Standard;

constexpr std::string_view CodeLetters = "-ACDEFGHIKLMNPQRSTVWYUOBZJX";
static_assert(CodeLetters.size() == Codes);

constexpr std::size_t Code(char letter) noexcept
{
    return TPairTables::ResidueCodes[static_cast<unsigned char>(letter)];
}

const TPairTables::TCodeOf& CodesOf(TResidueSet set) noexcept
{
    return set == TResidueSet::Extended ? TPairTables::ExtendedResidueCodes : TPairTables::ResidueCodes;
}

constexpr char LetterOf(std::size_t code) noexcept
{
    return code < Codes ? CodeLetters[code] : '-';
}

// Residue formulas (the chain's residues, without the terminal water).
struct TElements {
    int8_t C = 0, H = 0, N = 0, O = 0, S = 0, Se = 0;
};
constexpr std::array<TElements, Codes> ResidueElements{{
    {0, 0, 0, 0, 0},    {3, 5, 1, 1, 0}, // A
    {3, 5, 1, 1, 1},                     // C
    {4, 5, 1, 3, 0},                     // D
    {5, 7, 1, 3, 0},                     // E
    {9, 9, 1, 1, 0},                     // F
    {2, 3, 1, 1, 0},                     // G
    {6, 7, 3, 1, 0},                     // H
    {6, 11, 1, 1, 0},                    // I
    {6, 12, 2, 1, 0},                    // K
    {6, 11, 1, 1, 0},                    // L
    {5, 9, 1, 1, 1},                     // M
    {4, 6, 2, 2, 0},                     // N
    {5, 7, 1, 1, 0},                     // P
    {5, 8, 2, 2, 0},                     // Q
    {6, 12, 4, 1, 0},                    // R
    {3, 5, 1, 2, 0},                     // S
    {4, 7, 1, 2, 0},                     // T
    {5, 9, 1, 1, 0},                     // V
    {11, 10, 2, 1, 0},                   // W
    {9, 9, 1, 2, 0},                     // Y
    {3, 5, 1, 1, 0, 1},                  // U
    {12, 19, 3, 2, 0},                   // O
}};                                      // B Z J X: none

// Monoisotopic element masses.
constexpr double MassC = 12.0;
constexpr double MassH = 1.00782503207;
constexpr double MassN = 14.0030740048;
constexpr double MassO = 15.99491461956;
constexpr double MassS = 31.97207100;
constexpr double MassSe = 79.9165218; // 80Se

// Estimated half-life by the N-terminal residue (the N-end rule), as ExPASy ProtParam gives it:
// mammalian reticulocytes in vitro (Gonda et al., J. Biol. Chem. 1989, 264:16700), yeast in vivo
// (Bachmair, Finley & Varshavsky, Science 1986, 234:179), E. coli in vivo (Tobias et al., Science
// 1991, 254:1374). ">" is "more than"; "?" unknown (no E. coli value for Pro). In code order.
struct THalfLife {
    std::string_view Mammalian, Yeast, EColi;
};
constexpr std::array<THalfLife, Standard> HalfLives{{
    {"?", "?", "?"},              // no residue, or not one of the 20
    {"4.4 h", ">20 h", ">10 h"},  // A
    {"1.2 h", ">20 h", ">10 h"},  // C
    {"1.1 h", "3 min", ">10 h"},  // D
    {"1 h", "30 min", ">10 h"},   // E
    {"1.1 h", "3 min", "2 min"},  // F
    {"30 h", ">20 h", ">10 h"},   // G
    {"3.5 h", "10 min", ">10 h"}, // H
    {"20 h", "30 min", ">10 h"},  // I
    {"1.3 h", "3 min", "2 min"},  // K
    {"5.5 h", "3 min", "2 min"},  // L
    {"30 h", ">20 h", ">10 h"},   // M
    {"1.4 h", "3 min", ">10 h"},  // N
    {">20 h", ">20 h", "?"},      // P
    {"0.8 h", "10 min", ">10 h"}, // Q
    {"1 h", "2 min", "2 min"},    // R
    {"1.9 h", ">20 h", ">10 h"},  // S
    {"7.2 h", ">20 h", ">10 h"},  // T
    {"100 h", ">20 h", ">10 h"},  // V
    {"2.8 h", "3 min", "2 min"},  // W
    {"2.8 h", "10 min", "2 min"}, // Y
}};

// Kyte–Doolittle hydropathy in tenths by code, so GRAVY's sum stays exact; the codes after the
// 20 have none.
constexpr std::array<int8_t, Codes> HydropathyTenths = [] {
    std::array<int8_t, Codes> tenths{};
    for (std::size_t c = 1; c < Standard; ++c)
        tenths[c] = KyteDoolittleTenths[c - 1];
    return tenths;
}();

// Pace et al. (Protein Sci. 1995, 4:2411) molar absorption at 280 nm.
constexpr int64_t ExtinctionW = 5500;
constexpr int64_t ExtinctionY = 1490;
constexpr int64_t ExtinctionCystine = 125;

constexpr double UnstableAbove = 40.0;

// Codes of the first and last residue of the string; 0 when it has none.
std::size_t FirstCode(std::string_view residues, const TPairTables::TCodeOf& codeOf) noexcept
{
    for (const char c : residues)
        if (const std::size_t code = codeOf[static_cast<unsigned char>(c)]; code != 0)
            return code;
    return 0;
}

std::size_t LastCode(std::string_view residues, const TPairTables::TCodeOf& codeOf) noexcept
{
    for (auto it = residues.rbegin(); it != residues.rend(); ++it)
        if (const std::size_t code = codeOf[static_cast<unsigned char>(*it)]; code != 0)
            return code;
    return 0;
}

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

std::string TProteinProperties::FormulaText() const
{
    if (Empty() || !FormulaKnown)
        return {};
    // Hill order (C, H, then the others alphabetically); an element the protein lacks is left out,
    // a count of 1 is written, as ProtParam writes it.
    std::string text;
    for (const auto& [symbol, count] : {std::pair<std::string_view, int64_t>{"C", Formula.C},
                                        {"H", Formula.H},
                                        {"N", Formula.N},
                                        {"O", Formula.O},
                                        {"S", Formula.S},
                                        {"Se", Formula.Se}})
        if (count != 0)
            text += std::string(symbol) + std::to_string(count);
    return text;
}

TResiduePairs CountResiduePairs(std::string_view residues, TResidueSet set)
{
    TResiduePairs pairs;
    // Counts are 32-bit, as the walk's are; the walk refuses longer sequences.
    if (residues.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
        return pairs;
    const TPairTables::TCodeOf& codeOf = CodesOf(set);
    // One table: a protein's residues are too few for the four tables of a whole file to pay
    // for their clearing and merging.
    const auto* bytes = reinterpret_cast<const unsigned char*>(residues.data());
    std::size_t previous = 0;
    for (std::size_t i = 0; i < residues.size(); ++i) {
        const std::size_t code = codeOf[bytes[i]];
        ++pairs.Counts[previous * TResiduePairs::Stride + code];
        previous = code;
    }
    pairs.FirstCode = FirstCode(residues, codeOf);
    pairs.LastCode = LastCode(residues, codeOf);
    return pairs;
}

TProteinProperties ComputeProperties(std::string_view residues, const TAminoAcids& table,
                                     const TPropertyOptions& options)
{
    return ComputeProperties(CountResiduePairs(residues, options.Residues), table, options);
}

TPairFacts PairFactsOf(const TResiduePairs& pairs, TResidueSet set) noexcept
{
    TPairFacts facts;
    const std::size_t codes = set == TResidueSet::Extended ? Codes : Standard;
    // The residues of each code: the column sums of the pair table, a row at a time.
    std::array<uint32_t, TResiduePairs::Stride> columns{};
    for (std::size_t previous = 0; previous < Codes; ++previous)
        for (std::size_t c = 0; c < TResiduePairs::Stride; ++c)
            columns[c] += pairs.Counts[previous * TResiduePairs::Stride + c];
    for (std::size_t c = 1; c < codes; ++c)
        facts.Residues[c] = columns[c];
    for (std::size_t k = 0; k < pairs.Counts.size(); ++k)
        facts.InstabilityThousandths += int64_t{pairs.Counts[k]} * DiwvThousandths[k];
    facts.FirstCode = pairs.FirstCode;
    facts.LastCode = pairs.LastCode;
    return facts;
}

TProteinProperties ComputeProperties(const TResiduePairs& pairs, const TAminoAcids& table,
                                     const TPropertyOptions& options)
{
    return ComputeProperties(PairFactsOf(pairs, options.Residues), table, options);
}

TProteinProperties ComputeCountedProperties(std::string_view residues, const TResidueCounts& counted,
                                            const TAminoAcids& table, const TPropertyOptions& options)
{
    TPairFacts facts;
    for (std::size_t c = 1; c < Standard; ++c)
        facts.Residues[c] = counted.Standard[c];
    if (options.Residues == TResidueSet::Extended)
        for (std::size_t c = Standard; c < Codes; ++c)
            facts.Residues[c] = counted.Extended[c - Standard];
    // The weights of the pairs of the 20: an extended code stands as "no residue", which no pair
    // of the sum has.
    std::size_t previous = 0;
    facts.InstabilityThousandths = PairWeightsThousandths(
        reinterpret_cast<const unsigned char*>(residues.data()), residues.size(),
        [](unsigned char b) { return std::size_t{TPairTables::ResidueCodes[b]}; }, previous);
    const TPairTables::TCodeOf& codeOf = CodesOf(options.Residues);
    facts.FirstCode = FirstCode(residues, codeOf);
    facts.LastCode = LastCode(residues, codeOf);
    return ComputeProperties(facts, table, options);
}

namespace {

// For the residues of a 1-letter body the walk accepted: what each byte becomes and whether it
// stays (blanks and line ends do not).
struct TByteMap {
    std::array<char, 256> Upper{};
    std::array<uint8_t, 256> Kept{};
};
constexpr TByteMap ByteMap = [] {
    TByteMap m;
    for (std::size_t b = 0; b < 256; ++b) {
        const auto c = static_cast<char>(b);
        m.Upper[b] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        m.Kept[b] = c == ' ' || c == '\n' || c == '\r' ? 0 : 1;
    }
    return m;
}();

// The residues of an accepted 1-letter body: its bytes but the blanks and line ends, upper-cased.
void AcceptedResidues1(std::string_view body, std::size_t count, bool lowercase, std::string& residues)
{
    residues.resize(body.size());
    char* out = residues.data();
    if (!lowercase) {
        // Upper-case codes in lines: the lines' bytes as they are, but for the line ends. Should
        // the count come out other than the walk's, blanks or CRs were among them.
        std::size_t n = 0;
        for (std::size_t from = 0; from < body.size();) {
            const void* found = std::memchr(body.data() + from, '\n', body.size() - from);
            const std::size_t to =
                found ? static_cast<std::size_t>(static_cast<const char*>(found) - body.data()) : body.size();
            std::memcpy(out + n, body.data() + from, to - from);
            n += to - from;
            from = to + 1;
        }
        if (n == count) {
            residues.resize(n);
            return;
        }
    }
    std::size_t n = 0;
    for (const char c : body) {
        const auto b = static_cast<unsigned char>(c);
        out[n] = ByteMap.Upper[b];
        n += ByteMap.Kept[b];
    }
    residues.resize(n);
}

} // namespace

void WalkedResidues(std::string_view body, const TWalkOptions& walk, const TCounterBlock& counters,
                    const TAminoAcids& table, std::string& residues)
{
    if (walk.Code3)
        residues = DecodeResidues(PrepareRecordSequence(body), walk, table);
    else
        AcceptedResidues1(body, static_cast<std::size_t>(std::max(counters.ResidueCount, 0)), walk.LowercaseCode1,
                          residues);
}

TProteinProperties ComputeWalkedProperties(std::string_view body, const TWalkOptions& walk,
                                           const TCounterBlock& counters, const TAminoAcids& table,
                                           const TPropertyOptions& options, std::string& residues)
{
    WalkedResidues(body, walk, counters, table, residues);
    TResidueCounts counted;
    for (std::size_t i = 1; i < counted.Standard.size(); ++i)
        counted.Standard[i] = counters.AACounts[i];
    for (std::size_t i = 0; i < counted.Extended.size(); ++i)
        counted.Extended[i] = counters.ExtendedCounts[i];
    return ComputeCountedProperties(residues, counted, table, options);
}

TProteinProperties ComputeWalkedProperties(std::string_view body, const TWalkOptions& walk,
                                           const TCounterBlock& counters, const TAminoAcids& table,
                                           const TPropertyOptions& options)
{
    static thread_local std::string residues;
    return ComputeWalkedProperties(body, walk, counters, table, options, residues);
}

TProteinProperties ComputeProperties(const TPairFacts& facts, const TAminoAcids& table, const TPropertyOptions& options)
{
    const std::array<int64_t, Codes>& counts = facts.Residues;
    const std::size_t firstCode = facts.FirstCode, lastCode = facts.LastCode;
    TProteinProperties p;
    const bool extended = options.Residues == TResidueSet::Extended;
    const std::size_t codes = extended ? Codes : Standard;
    int64_t n = 0;
    for (std::size_t c = 1; c < codes; ++c)
        n += counts[c];
    if (n == 0 || n > std::numeric_limits<int32_t>::max())
        return p;
    const auto count = [&counts](char letter) -> int64_t {
        if (const std::size_t standard = Code(letter); standard != 0)
            return counts[standard];
        const std::size_t extra = ExtendedIndex(letter);
        return extra != 0 ? counts[Standard - 1 + extra] : 0;
    };

    p.ResidueCount = static_cast<int32_t>(n);
    const double residueCount = static_cast<double>(n);

    double residueWeights = 0.0; // in letter order, as the walk sums them
    int64_t hydropathyTenths = 0;
    for (std::size_t c = 1; c < Standard; ++c) {
        residueWeights += static_cast<double>(counts[c]) * table[CodeLetters[c]].MolWeight;
        hydropathyTenths += counts[c] * HydropathyTenths[c];
    }
    for (std::size_t c = Standard; c < codes; ++c) {
        if (counts[c] == 0)
            continue;
        const TExtendedResidue& r = ExtendedResidues[c - Standard];
        residueWeights += static_cast<double>(counts[c]) * r.AverageMass;
        if (r.Ambiguous)
            p.FormulaKnown = false;
    }
    for (std::size_t c = 1; c < codes; ++c) {
        const TElements& e = ResidueElements[c];
        p.Formula.C += counts[c] * e.C;
        p.Formula.H += counts[c] * e.H;
        p.Formula.N += counts[c] * e.N;
        p.Formula.O += counts[c] * e.O;
        p.Formula.S += counts[c] * e.S;
        p.Formula.Se += counts[c] * e.Se;
    }
    p.MolWeight = residueWeights + WaterMolWeight;
    p.Formula.H += 2; // the water of the termini
    p.Formula.O += 1;
    if (p.FormulaKnown) {
        p.MonoisotopicMass = static_cast<double>(p.Formula.C) * MassC + static_cast<double>(p.Formula.H) * MassH +
                             static_cast<double>(p.Formula.N) * MassN + static_cast<double>(p.Formula.O) * MassO +
                             static_cast<double>(p.Formula.S) * MassS + static_cast<double>(p.Formula.Se) * MassSe;
        p.AtomCount = p.Formula.C + p.Formula.H + p.Formula.N + p.Formula.O + p.Formula.S + p.Formula.Se;
    } else {
        p.Formula = {};
    }

    const TPKSet& pks = options.PKSet ? *options.PKSet : BjellqvistPKSet;
    TIonizableGroups& g = p.Ionizable;
    g.K = count('K'), g.R = count('R'), g.H = count('H');
    g.D = count('D'), g.E = count('E'), g.C = count('C'), g.Y = count('Y');
    if (extended && std::isfinite(options.SecPK)) {
        g.U = count('U');
        g.UPK = options.SecPK;
    }
    g.HasTermini = true;
    g.First = LetterOf(firstCode);
    g.Last = LetterOf(lastCode);
    g = IonizableWithPKSet(g, pks);
    p.IsoelectricPoint = FindIsoelectricPoint(g);
    p.ChargeAtPH7 = NetCharge(g, 7.0);

    p.ExtinctionReduced = ExtinctionW * count('W') + ExtinctionY * count('Y');
    p.ExtinctionCystines = p.ExtinctionReduced + ExtinctionCystine * (count('C') / 2);
    if (p.MolWeight > 0.0) { // a table with odd weights must not divide by 0
        p.Abs01Cystines = static_cast<double>(p.ExtinctionCystines) / p.MolWeight;
        p.Abs01Reduced = static_cast<double>(p.ExtinctionReduced) / p.MolWeight;
    }

    // The mean over the residues that have a value on the scale: the 20.
    int64_t scaled = 0;
    for (std::size_t c = 1; c < Standard; ++c)
        scaled += counts[c];
    if (scaled > 0) {
        const TResidueScale* scale = options.GravyScale;
        if (scale == nullptr || scale == &KyteDoolittleScale) {
            p.Gravy = static_cast<double>(hydropathyTenths) / (10.0 * static_cast<double>(scaled));
        } else {
            // A residue the scale has no value for (NaN, as AAindex's NA) is left out of both.
            double sum = 0.0;
            int64_t valued = 0;
            for (std::size_t c = 1; c < Standard; ++c) {
                if (std::isnan(scale->Values[c - 1]))
                    continue;
                sum += static_cast<double>(counts[c]) * scale->Values[c - 1];
                valued += counts[c];
            }
            p.Gravy = valued > 0 ? sum / static_cast<double>(valued) : std::numeric_limits<double>::quiet_NaN();
        }
    }
    const auto molePercent = [&](char letter) { return 100.0 * static_cast<double>(count(letter)) / residueCount; };
    // J is I or L, which weigh alike.
    p.AliphaticIndex =
        molePercent('A') + 2.9 * molePercent('V') + 3.9 * (molePercent('I') + molePercent('L') + molePercent('J'));

    // 10 / n times the sum of the weights: the exact quotient, rounded once.
    p.InstabilityIndex = static_cast<double>(facts.InstabilityThousandths) / (100.0 * residueCount);
    p.Unstable = p.InstabilityIndex > UnstableAbove;

    p.Aromaticity = static_cast<double>(count('F') + count('W') + count('Y')) / residueCount;
    p.NegativeCount = static_cast<int32_t>(count('D') + count('E'));
    p.PositiveCount = static_cast<int32_t>(count('R') + count('K'));

    const THalfLife& halfLife = HalfLives[firstCode < Standard ? firstCode : 0];
    p.HalfLifeMammalian = halfLife.Mammalian;
    p.HalfLifeYeast = halfLife.Yeast;
    p.HalfLifeEColi = halfLife.EColi;

    const auto fraction = [&](std::string_view letters) {
        int64_t k = 0;
        for (const char letter : letters)
            k += count(letter);
        return static_cast<double>(k) / residueCount;
    };
    p.HelixFraction = fraction("VIYFWL");
    p.TurnFraction = fraction("NPGS");
    p.SheetFraction = fraction("EMAL");
    return p;
}
