/*
 * Computes one protein's physico-chemical values from the count of each residue code, the two end
 * residues and an integer sum of dipeptide weights. Every entry point brings its input to a
 * TPairFacts and ends in the last ComputeProperties overload, which does the arithmetic. Plain
 * text is counted into pairs first; text whose residues a walk has counted needs only its pair
 * weights summed. The tables share one index: 0 for no residue, then the 20, then U O B Z J X.
 */
#include "properties.h"

#include "dipeptide_weights.h"
#include "half_lives.h"
#include "pair_tables.h"
#include "record_walk.h"
#include "residue_scales.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

namespace {

constexpr std::size_t Codes = TResiduePairs::Codes;

constexpr std::size_t Standard = TResiduePairs::Standard;

constexpr std::string_view CodeLetters = "-ACDEFGHIKLMNPQRSTVWYUOBZJX";
// Checks the length only: the order of the letters must also match the codes, since
// ResidueElements and the weight sums are indexed by the same positions.
static_assert(CodeLetters.size() == Codes);

// The cast keeps bytes above 127 from becoming negative indices where char is signed.
constexpr std::size_t Code(char letter) noexcept
{
    return TPairTables::ResidueCodes[static_cast<unsigned char>(letter)];
}

// Code 0 and any code out of range give '-', so a chain end without a residue still has a letter.
constexpr char LetterOf(std::size_t code) noexcept
{
    return code < Codes ? CodeLetters[code] : '-';
}

// Residue formulas (the chain's residues, without the terminal water).
struct TElements {
    // Counts per residue are small enough for int8_t; multiplied by an int64_t residue count they
    // widen, so the sums over a chain do not wrap at 8 bits.
    int8_t C = 0, H = 0, N = 0, O = 0, S = 0, Se = 0;
};
// The rows follow CodeLetters. The last four codes have no row and are zero-filled, so they add
// nothing to a formula; ComputeProperties discards the formula when one of them occurs.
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

// Kyte–Doolittle hydropathy in tenths by code, so GRAVY's sum stays exact; the codes after the
// 20 have none.
constexpr std::array<int8_t, Codes> HydropathyTenths = [] {
    // Entry 0 stays 0. The scale's own table starts at A, one place earlier than the codes, hence
    // c - 1.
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

} // namespace

std::string TProteinProperties::FormulaText() const
{
    // The text is built on the stack and copied once. When there is no formula the returned end
    // equals the start, which makes an empty string.
    std::array<char, MostFormulaChars> text{};
    return {text.data(), WriteFormulaText(text.data())};
}

// Writes no terminating zero; the text ends at the returned pointer.
char* TProteinProperties::WriteFormulaText(char* at) const noexcept
{
    if (Empty() || !FormulaKnown)
        return at;
    // Hill order (C, H, then the others alphabetically); an element the protein lacks is left out,
    // a count of 1 is written, as ProtParam writes it.
    for (const auto& [symbol, count] : {std::pair<std::string_view, int64_t>{"C", Formula.C},
                                        {"H", Formula.H},
                                        {"N", Formula.N},
                                        {"O", Formula.O},
                                        {"S", Formula.S},
                                        {"Se", Formula.Se}})
        if (count != 0) {
            at = std::copy(symbol.begin(), symbol.end(), at);
            // Twenty characters hold any int64_t, sign included, so to_chars cannot run out of
            // room here and its error code needs no test.
            at = std::to_chars(at, at + 20, count).ptr;
        }
    return at;
}

TProteinProperties ComputeProperties(std::string_view residues, const TAminoAcids& table,
                                     const TPropertyOptions& options)
{
    return ComputeProperties(CountResiduePairs(residues, options.Residues), table, options);
}

TProteinProperties ComputeProperties(const TResiduePairs& pairs, const TAminoAcids& table,
                                     const TPropertyOptions& options)
{
    return ComputeProperties(PairFactsOf(pairs, options.Residues), table, options);
}

// Counts come from `counted`, but pair weights and end residues come from the text, because counts
// carry no order. Both must therefore describe the same chain.
TProteinProperties ComputeCountedProperties(std::string_view residues, const TResidueCounts& counted,
                                            const TAminoAcids& table, const TPropertyOptions& options)
{
    // Extended counts start at 0 and stay so with the standard set, whatever `counted` holds for
    // them.
    TPairFacts facts;
    for (std::size_t c = 1; c < Standard; ++c)
        facts.Residues[c] = counted.Standard[c];
    if (options.Residues == TResidueSet::Extended)
        for (std::size_t c = Standard; c < Codes; ++c)
            facts.Residues[c] = counted.Extended[c - Standard];
    // The weights of the pairs of the 20: an extended code stands as "no residue", which no pair
    // of the sum has.
    std::size_t previous = 0;
    // `previous` starts at 0, no residue, so the first letter completes no pair.
    facts.InstabilityThousandths = PairWeightsThousandths(
        reinterpret_cast<const unsigned char*>(residues.data()), residues.size(),
        [](unsigned char b) { return std::size_t{TPairTables::ResidueCodes[b]}; }, previous);
    // The end codes decide the half-life and, for a pK set that depends on them, the terminal pKs.
    facts.FirstCode = FirstResidueCode(residues, options.Residues);
    facts.LastCode = LastResidueCode(residues, options.Residues);
    return ComputeProperties(facts, table, options);
}

TProteinProperties ComputeWalkedProperties(std::string_view body, const TWalkOptions& walk,
                                           const TCounterBlock& counters, const TAminoAcids& table,
                                           const TPropertyOptions& options, std::string& residues)
{
    // Fills `residues` with the letters that `counters` has already counted, so both arguments
    // must belong to the same record.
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
    // One buffer per thread: its capacity is reused from record to record, and calls on different
    // threads do not share it.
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
    // ResidueCount is an int32_t, so a longer chain gives the empty result too. FormulaKnown is
    // still true in that result, which is why WriteFormulaText tests Empty() as well.
    if (n == 0 || n > std::numeric_limits<int32_t>::max())
        return p;
    // ExtendedIndex counts from 1, with 0 for none. J, the fifth extended letter, is read from
    // counts[21 - 1 + 5], which is code 25, its place in CodeLetters.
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
    // With the standard set `codes` equals Standard, so this loop does not run.
    for (std::size_t c = Standard; c < codes; ++c) {
        if (counts[c] == 0)
            continue;
        const TExtendedResidue& r = ExtendedResidues[c - Standard];
        residueWeights += static_cast<double>(counts[c]) * r.AverageMass;
        // Only an ambiguous code that occurs clears the flag; U and O leave the formula known.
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
    // Added before the mass and the atom count, which read the finished formula. A lone G, residue
    // C2H3NO, becomes C2H5NO2.
    p.Formula.H += 2; // the water of the termini
    p.Formula.O += 1;
    if (p.FormulaKnown) {
        p.MonoisotopicMass = static_cast<double>(p.Formula.C) * MassC + static_cast<double>(p.Formula.H) * MassH +
                             static_cast<double>(p.Formula.N) * MassN + static_cast<double>(p.Formula.O) * MassO +
                             static_cast<double>(p.Formula.S) * MassS + static_cast<double>(p.Formula.Se) * MassSe;
        p.AtomCount = p.Formula.C + p.Formula.H + p.Formula.N + p.Formula.O + p.Formula.S + p.Formula.Se;
    } else {
        // Drops the partial sum, which lacks the atoms of the ambiguous residues. The monoisotopic
        // mass and atom count keep their 0.
        p.Formula = {};
    }

    const TPKSet& pks = options.PKSet ? *options.PKSet : BjellqvistPKSet;
    // A reference into the result: what is set here stays in p.Ionizable for later charge
    // calculations.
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
    // The counts and end letters go in first, then the set's pKs; the isoelectric point and the
    // charge below need both.
    g = IonizableWithPKSet(g, pks);
    p.IsoelectricPoint = FindIsoelectricPoint(g);
    p.ChargeAtPH7 = NetCharge(g, 7.0);

    p.ExtinctionReduced = ExtinctionW * count('W') + ExtinctionY * count('Y');
    // Integer division pairs the cysteines and leaves an odd one out: 5 give 2 cystines, adding
    // 250.
    p.ExtinctionCystines = p.ExtinctionReduced + ExtinctionCystine * (count('C') / 2);
    if (p.MolWeight > 0.0) { // a table with odd weights must not divide by 0
        p.Abs01Cystines = static_cast<double>(p.ExtinctionCystines) / p.MolWeight;
        p.Abs01Reduced = static_cast<double>(p.ExtinctionReduced) / p.MolWeight;
    }

    // The mean over the residues that have a value on the scale: the 20.
    int64_t scaled = 0;
    // Differs from n when extended residues occur. For A and X, n is 2 but the divisor is 1, so
    // GRAVY is 1.8, not 0.9. With none of the 20, GRAVY stays 0.
    for (std::size_t c = 1; c < Standard; ++c)
        scaled += counts[c];
    if (scaled > 0) {
        const TResidueScale* scale = options.GravyScale;
        // Compared by address, so a copy of the Kyte–Doolittle scale takes the general path and
        // sums in floating point.
        if (scale == nullptr || scale == &KyteDoolittleScale) {
            // The sum is in tenths, hence the 10. A and R give 18 - 45 = -27, and -27 / (10 * 2)
            // is -1.35.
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
    // Strictly above: a weight sum of 12 over 3 residues is 12000 / (100 * 3) = 40, which is not
    // unstable.
    p.Unstable = p.InstabilityIndex > UnstableAbove;

    p.Aromaticity = static_cast<double>(count('F') + count('W') + count('Y')) / residueCount;
    // Neither sum can exceed n, which was checked against the int32_t limit above, so the casts
    // lose nothing.
    p.NegativeCount = static_cast<int32_t>(count('D') + count('E'));
    p.PositiveCount = static_cast<int32_t>(count('R') + count('K'));

    const THalfLife& halfLife = HalfLifeOf(firstCode);
    p.HalfLifeMammalian = halfLife.Mammalian;
    p.HalfLifeYeast = halfLife.Yeast;
    p.HalfLifeEColi = halfLife.EColi;

    // Adds the counts of the given letters and divides by all residues, extended ones included.
    const auto fraction = [&](std::string_view letters) {
        int64_t k = 0;
        for (const char letter : letters)
            k += count(letter);
        return static_cast<double>(k) / residueCount;
    };
    p.HelixFraction = fraction("VIYFWL");
    p.TurnFraction = fraction("NPGS");
    // L is in both the helix and the sheet list, so the three fractions need not add up to 1: a
    // chain of L alone has 1 for both.
    p.SheetFraction = fraction("EMAL");
    return p;
}
