#include "profile_paths.h"
#include "properties.h"
#include "protein.h"
#include "record_walk.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <tuple>

namespace {

// A value as the window shows it, rounded to its decimals.
double Shown(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

struct Protein {
    const char* name;
    const char* seq;
    int32_t residues;
    double molWeight;
    double monoisotopic;
    const char* formula;
    double pI;
    bool pIInBiopythonRange; // Biopython searches pH 4.05..12 only
    double chargeAtPH7;
    int64_t extinctionCystines, extinctionReduced;
    double abs01Cystines, abs01Reduced;
    double gravy;
    double aliphatic;
    double instability;
    bool unstable;
    double aromaticity;
    int32_t negative, positive;
};

// Expected figures, computed once with independent tools:
// - Biopython 1.80 (Debian python3-biopython 1.80+dfsg-4+b1), ProteinAnalysis: isoelectric_point,
//   charge_at_pH(7.0), molar_extinction_coefficient, gravy, instability_index, aromaticity; and
//   Bio.SeqUtils.molecular_weight(seq, "protein", monoisotopic=True). pI outside Biopython's search
//   range: IsoelectricPoint(seq).pi(7.0, 0.0, 14.0) of the same version.
// - EMBOSS 6.6.0 pepstats (Debian emboss 6.6.0+dfsg-12) gives the same extinction coefficients
//   and Abs 0.1 %.
// - By hand (a few lines of Python): the average weight from ExPASy ProtParam's average residue
//   masses plus one water, the formula from the residue formulas plus H2O, the aliphatic index
//   from Ikai's formula over the composition, the D+E and R+K counts.
// Ubiquitin's figures are also the published ones of ExPASy ProtParam's method.
// Sequences: UniProt and RefSeq entries as shipped in Biopython's test data (Debian
// python-biopython-doc 1.80), except ubiquitin.
const Protein Proteins[] = {
    // Human ubiquitin: N-terminal Met, C-terminal Gly, no cysteine.
    {"ubiquitin", "MQIFVKTLTGKTITLEVEPSDTIENVKAKIQDKEGIPPDQQRLIFAGKQLEDGRTLSDYNIQKESTLHLVLRLRGG",
     76,          8564.84,
     8559.62,     "C378H629N105O118S1",
     6.56,        true,
     -0.40,       1490,
     1490,        0.174,
     0.174,       -0.489,
     100.00,      36.06,
     false,       0.039,
     11,          11},
    // P00193 ferredoxin: four cystine pairs, C-terminal Asp, pI below 4 (3.70916).
    {"ferredoxin",
     "AYVINDSCIACGACKPECPVNIQQGSIYAIDADSCIDCGSCASVCPVGAPNPED",
     54,
     5452.12,
     5448.32,
     "C225H354N60O81S8",
     3.71,
     false,
     -6.27,
     3480,
     2980,
     0.638,
     0.547,
     0.265,
     77.78,
     95.18,
     true,
     0.037,
     7,
     1},
    // P00981 dendrotoxin-K precursor: N-terminal Ser, three cystine pairs.
    {"dendrotoxin-K",
     "SGHLLLLLGLLTLWAELTPVSGAAKYCKLPLRIGPCKRKIPSFYYKWKAKQCLPFDYSGCGGNANRFKTIEECRRTCVG",
     79,
     8851.54,
     8845.64,
     "C403H639N109O103S6",
     9.57,
     true,
     8.49,
     17335,
     16960,
     1.958,
     1.916,
     -0.072,
     87.72,
     55.96,
     true,
     0.114,
     4,
     13},
    // P99998 cytochrome c (chimpanzee): N-terminal Met, C-terminal Glu, one cysteine pair.
    {"cytochrome c",
     "MGDVEKGKKIFIMKCSQCHTVEKGGKHKTGPNLHGLFGRKTGQAPGYSYTAANKNKGIIWGEDTLMEYLENPKKYIPGTKMIFVGIKKKEERADLIAYLKKATNE",
     105,
     11748.72,
     11741.13,
     "C526H845N143O149S6",
     9.59,
     true,
     8.75,
     13075,
     12950,
     1.113,
     1.102,
     -0.706,
     66.00,
     11.38,
     false,
     0.086,
     11,
     20},
    // NP_051092 chloroplast ribosomal protein L36 (Arabidopsis): pI above 11.
    {"ribosomal L36",
     "MKIRASVRKICEKCRLIRRRGRIIVICSNPRHKQRQG",
     37,
     4460.47,
     4457.55,
     "C187H341N73O45S4",
     11.91,
     true,
     11.56,
     125,
     0,
     0.028,
     0.000,
     -0.727,
     92.16,
     51.90,
     true,
     0.000,
     1,
     13},
    // NP_051107 chloroplast ribosomal protein L32 (Arabidopsis): pI above 12 (12.04992).
    {"ribosomal L32",
     "MAVPKKRTSISKKRIRKKIWKRKGYWTSLKAFSLGKSLSTGNSKSFFVQQNK",
     52,
     6061.24,
     6057.46,
     "C276H458N82O69S1",
     12.05,
     false,
     15.49,
     12490,
     12490,
     2.061,
     2.061,
     -0.885,
     60.00,
     26.64,
     false,
     0.115,
     0,
     16},
    // NP_051077 cytochrome b6/f subunit VI (Arabidopsis) without its initiator Met: N-terminal
    // Pro, no sulfur.
    {"PetL mature",
     "PTITSYFGFLLAALTITSVLFIGLSKIRLI",
     30,
     3270.00,
     3267.93,
     "C159H258N34O39",
     10.01,
     true,
     1.96,
     1490,
     1490,
     0.456,
     0.456,
     1.473,
     159.33,
     6.84,
     false,
     0.133,
     0,
     2},
    // All one residue.
    {"Cys8", "CCCCCCCC", 8,     843.13, 842.08, "C24H42N8O9S8", 5.48,  true,  -0.32, 500,
     0,      0.593,      0.000, 2.500,  0.00,   8.75,           false, 0.000, 0,     0},
    // One residue: no dipeptide.
    {"Trp", "W",    1,      204.23, 204.09, "C11H12N2O2", 5.53,  true,  -0.24, 5500,
     5500,  26.931, 26.931, -0.900, 0.00,   0.00,         false, 1.000, 0,     0},
};

} // namespace

TEST(Properties, RealProteinsAgreeWithIndependentTools)
{
    for (const Protein& e : Proteins) {
        SCOPED_TRACE(e.name);
        const TProteinProperties p = ComputeProperties(e.seq, ShippedTable());
        ASSERT_FALSE(p.Empty());
        EXPECT_EQ(p.ResidueCount, e.residues);
        EXPECT_EQ(Shown(p.MolWeight, 2), e.molWeight);
        EXPECT_EQ(Shown(p.MonoisotopicMass, 2), e.monoisotopic);
        EXPECT_EQ(p.FormulaText(), e.formula);
        EXPECT_NEAR(p.IsoelectricPoint, e.pI, 0.01);
        if (!e.pIInBiopythonRange) {
            EXPECT_NEAR(NetCharge(p.Ionizable, p.IsoelectricPoint), 0.0, 0.001);
        }
        EXPECT_EQ(Shown(p.ChargeAtPH7, 2), e.chargeAtPH7);
        EXPECT_EQ(p.ExtinctionCystines, e.extinctionCystines);
        EXPECT_EQ(p.ExtinctionReduced, e.extinctionReduced);
        EXPECT_EQ(Shown(p.Abs01Cystines, 3), e.abs01Cystines);
        EXPECT_EQ(Shown(p.Abs01Reduced, 3), e.abs01Reduced);
        EXPECT_EQ(Shown(p.Gravy, 3), e.gravy);
        EXPECT_EQ(Shown(p.AliphaticIndex, 2), e.aliphatic);
        EXPECT_EQ(Shown(p.InstabilityIndex, 2), e.instability);
        EXPECT_EQ(p.Unstable, e.unstable);
        EXPECT_EQ(Shown(p.Aromaticity, 3), e.aromaticity);
        EXPECT_EQ(p.NegativeCount, e.negative);
        EXPECT_EQ(p.PositiveCount, e.positive);
    }
}

TEST(Properties, NoResiduesGiveNoFigures)
{
    const TProteinProperties p = ComputeProperties("", ShippedTable());
    EXPECT_TRUE(p.Empty());
    EXPECT_EQ(p.MolWeight, 0.0);
    EXPECT_EQ(p.Formula, TFormula{});
    EXPECT_EQ(p.FormulaText(), "");
    EXPECT_EQ(p.IsoelectricPoint, 0.0);
    EXPECT_EQ(p.Gravy, 0.0);
    EXPECT_EQ(p.InstabilityIndex, 0.0);
    EXPECT_EQ(p.Abs01Cystines, 0.0);
    EXPECT_FALSE(std::isnan(p.Aromaticity));
    EXPECT_FALSE(p.Ionizable.HasTermini);
    EXPECT_EQ(NetCharge(p.Ionizable, 7.0), 0.0);
    EXPECT_TRUE(TitrationCurve(p.Ionizable).empty());
    EXPECT_TRUE(HydropathyProfile("").empty());
}

TEST(Properties, AverageWeightIsTheNumberStatisticsWeight)
{
    const std::string& ubiquitin = Proteins[0].seq;
    TCounterBlock counters;
    ASSERT_FALSE(WalkProtein(ubiquitin, TWalkOptions{}, ShippedTable(), TStatistic::Number, counters));
    EXPECT_EQ(ComputeProperties(ubiquitin, ShippedTable()).MolWeight, ProteinMolWeight(counters));
}

TEST(Properties, LongProteinsKeepTheirProductsIn64Bits)
{
    const TProteinProperties p = ComputeProperties(std::string(400'000, 'W'), ShippedTable());
    EXPECT_EQ(p.ExtinctionReduced, int64_t{2'200'000'000});
    EXPECT_EQ(p.Formula.C, int64_t{4'400'000});
    EXPECT_EQ(Shown(p.Aromaticity, 3), 1.000);
    // (10 / n) * (n - 1) * DIWV(W, W) = 10 * (n - 1) / n
    EXPECT_EQ(Shown(p.InstabilityIndex, 2), 10.00);
}

TEST(Properties, IsoelectricPointOutsideTheSearchRangeSticksToItsEnd)
{
    // Far more arginines than the termini can balance: the charge stays positive up to pH 14.
    const TProteinProperties arg = ComputeProperties(std::string(1000, 'R'), ShippedTable());
    EXPECT_GT(NetCharge(arg.Ionizable, 14.0), 0.0);
    EXPECT_NEAR(arg.IsoelectricPoint, 14.0, 0.0001);
    const TProteinProperties asp = ComputeProperties(std::string(100'000, 'D'), ShippedTable());
    EXPECT_LT(NetCharge(asp.Ionizable, 0.0), 0.0);
    EXPECT_NEAR(asp.IsoelectricPoint, 0.0, 0.0001);
}

namespace {

// Henderson–Hasselbalch net charge, each group's fraction from 10^pH and its 10^-pK, the groups
// with a count taken in the order K R H N-terminus, D E C Y C-terminus.
double NetChargeAsBisected(const TIonizableGroups& g, double pH)
{
    const TPKSet& pk = *g.PKs;
    const double t = std::pow(10.0, pH);
    double positive = 0.0, negative = 0.0;
    for (const auto& [n, pK] : {std::pair{g.K, pk.K}, {g.R, pk.R}, {g.H, pk.H}, {int64_t{1}, g.NTermPK}})
        if (n > 0)
            positive += static_cast<double>(n) / (1.0 + t * std::pow(10.0, -pK));
    for (const auto& [n, pK] : {std::pair{g.D, pk.D}, {g.E, pk.E}, {g.C, pk.C}, {g.Y, pk.Y}, {int64_t{1}, g.CTermPK}})
        if (n > 0)
            negative += static_cast<double>(n) / (1.0 + 1.0 / (t * std::pow(10.0, -pK)));
    return positive - negative;
}

} // namespace

// The pI is a bisection of the charge over pH 0..14 to IsoelectricBracket: the search that finds it must give
// the very bits of the plain bisection, down to the sign of a charge within rounding of 0.
TEST(Properties, IsoelectricPointIsThePlainBisectionsToTheBit)
{
    const auto bisection = [](const TIonizableGroups& g) {
        double low = 0.0, high = 14.0;
        while (high - low > IsoelectricBracket) {
            const double middle = (low + high) / 2.0;
            if (NetChargeAsBisected(g, middle) > 0.0)
                low = middle;
            else
                high = middle;
        }
        return (low + high) / 2.0;
    };
    std::mt19937_64 random(20240601);
    const std::string_view letters = "ACDEFGHIKLMNPQRSTVWY";
    int checked = 0;
    for (const TPKSet& set : PKSets)
        for (int round = 0; round < 3000; ++round) {
            // Counts from none to a thousand-fold, groups missing, and no side chains at all.
            const int64_t scale = std::array<int64_t, 5>{1, 3, 30, 1000, 200000}[round % 5];
            const auto count = [&] { return random() % 4 == 0 ? int64_t{0} : int64_t(random() % (scale + 1)); };
            TIonizableGroups g;
            g.K = count(), g.R = count(), g.H = count(), g.D = count(), g.E = count(), g.C = count(), g.Y = count();
            if (round % 7 == 0)
                g.K = g.R = g.H = 0;
            if (round % 11 == 0)
                g.D = g.E = g.C = g.Y = 0;
            g.HasTermini = true;
            g.First = letters[random() % letters.size()];
            g.Last = letters[random() % letters.size()];
            g = IonizableWithPKSet(g, set);
            const double expected = bisection(g), found = FindIsoelectricPoint(g);
            ASSERT_EQ(std::memcmp(&expected, &found, sizeof found), 0)
                << set.Name << " K" << g.K << " R" << g.R << " H" << g.H << " D" << g.D << " E" << g.E << " C" << g.C
                << " Y" << g.Y << ": " << expected << " " << found;
            ++checked;
        }
    EXPECT_EQ(checked, 3000 * static_cast<int>(PKSets.size()));
}

// The properties of residues counted already are those of the residues alone, in either set,
// for a chain of any length.
TEST(Properties, CountedResiduesGiveTheSameProperties)
{
    std::mt19937_64 random(7);
    for (const TResidueSet set : {TResidueSet::Standard, TResidueSet::Extended}) {
        const std::string_view letters =
            set == TResidueSet::Extended ? "ACDEFGHIKLMNPQRSTVWYUOBZJX" : "ACDEFGHIKLMNPQRSTVWY";
        for (const std::size_t length : {1, 2, 3, 17, 400, 5000, 70000}) {
            std::string residues(length, 'A');
            for (char& c : residues)
                c = letters[random() % (random() % 3 == 0 ? 3 : letters.size())]; // with runs of few letters
            TResidueCounts counted;
            for (const char c : residues)
                if (const uint8_t i = StandardIndex(c); i != 0)
                    ++counted.Standard[i];
                else
                    ++counted.Extended[ExtendedIndex(c) - 1u];
            TPropertyOptions options;
            options.Residues = set;
            options.PKSet = FindPKSet("IPC_protein");
            const TProteinProperties a = ComputeProperties(residues, ShippedTable(), options);
            const TProteinProperties b = ComputeCountedProperties(residues, counted, ShippedTable(), options);
            for (const auto& [name, x, y] : {std::tuple{"weight", a.MolWeight, b.MolWeight},
                                             {"mono", a.MonoisotopicMass, b.MonoisotopicMass},
                                             {"pI", a.IsoelectricPoint, b.IsoelectricPoint},
                                             {"charge", a.ChargeAtPH7, b.ChargeAtPH7},
                                             {"gravy", a.Gravy, b.Gravy},
                                             {"instability", a.InstabilityIndex, b.InstabilityIndex},
                                             {"aliphatic", a.AliphaticIndex, b.AliphaticIndex},
                                             {"aromaticity", a.Aromaticity, b.Aromaticity}})
                EXPECT_EQ(std::memcmp(&x, &y, sizeof x), 0) << name << " " << length << " " << x << " " << y;
            EXPECT_EQ(a.ResidueCount, b.ResidueCount);
            EXPECT_EQ(a.Formula, b.Formula);
            EXPECT_EQ(a.HalfLifeMammalian, b.HalfLifeMammalian);
        }
    }
}

// A record's body as the walk accepted it, lines, blanks, CRs and lowercase codes and all, gives
// the properties of its decoded residues.
TEST(Properties, WalkedBodiesGiveTheirDecodedResiduesProperties)
{
    struct TCase {
        const char* body;
        bool code3, lowercase;
        TResidueSet set;
    };
    for (const TCase& c : std::initializer_list<TCase>{
             {"MKVLAAGIVALLLAAGCSS\nKDEWYRHHPPQNT\n", false, false, TResidueSet::Standard},
             {"MKVLA AGIV\r\nALLLAA\rGCSS\n\nKDEW", false, false, TResidueSet::Standard},
             {"mkvlaAGIVallL\nwyRHhp", false, true, TResidueSet::Standard},
             {"MKUVLOB\nZJXAC\n", false, false, TResidueSet::Extended},
             {"uMKvl ox\r\nBZjx", false, true, TResidueSet::Extended},
             {"MetLysVal\nAlaGLYTrp\r\nSecXaa", true, false, TResidueSet::Extended},
         }) {
        TWalkOptions walk;
        walk.Code3 = c.code3;
        walk.LowercaseCode1 = c.lowercase;
        walk.Residues = c.set;
        TRecordWalker walker(walk, ShippedTable());
        TCounterBlock counters;
        ASSERT_FALSE(walker.Walk(c.body, counters).Error) << c.body;
        TPropertyOptions options;
        options.Residues = c.set;
        const std::string decoded = DecodeResidues(PrepareRecordSequence(c.body), walk, ShippedTable());
        const TProteinProperties expected = ComputeProperties(decoded, ShippedTable(), options);
        std::string residues = "left from another record";
        const TProteinProperties walked =
            ComputeWalkedProperties(c.body, walk, counters, ShippedTable(), options, residues);
        EXPECT_EQ(residues, decoded);
        EXPECT_EQ(walked.ResidueCount, expected.ResidueCount) << c.body;
        EXPECT_EQ(walked.MolWeight, expected.MolWeight) << c.body;
        EXPECT_EQ(walked.IsoelectricPoint, expected.IsoelectricPoint) << c.body;
        EXPECT_EQ(walked.InstabilityIndex, expected.InstabilityIndex) << c.body;
        EXPECT_EQ(walked.Gravy, expected.Gravy) << c.body;
        EXPECT_EQ(walked.HalfLifeMammalian, expected.HalfLifeMammalian) << c.body;
    }
}

// Selenocysteine's charge, off by default (as EMBOSS); with a pK its selenol counts as a negative
// group by Henderson–Hasselbalch: -1 / (1 + 10^(pK - pH)) each, -1/2 at its pK.
TEST(Properties, SelenocysteineChargesOnlyWithItsPK)
{
    TPropertyOptions options;
    options.Residues = TResidueSet::Extended;
    const TProteinProperties plain = ComputeProperties("MKUUDE", ShippedTable(), options);
    options.SecPK = 5.2;
    const TProteinProperties charged = ComputeProperties("MKUUDE", ShippedTable(), options);
    EXPECT_EQ(plain.Ionizable.U, 0);
    EXPECT_EQ(charged.Ionizable.U, 2);
    for (const double pH : {3.0, 5.2, 7.0, 9.0})
        EXPECT_NEAR(NetCharge(charged.Ionizable, pH) - NetCharge(plain.Ionizable, pH),
                    -2.0 / (1.0 + std::pow(10.0, 5.2 - pH)), 1e-12)
            << pH;
    EXPECT_NEAR(NetCharge(charged.Ionizable, 5.2) - NetCharge(plain.Ionizable, 5.2), -1.0, 1e-12);
    // Two more acid groups: a lower pI, the charge still 0 there, and the curve follows.
    EXPECT_LT(charged.IsoelectricPoint, plain.IsoelectricPoint - 0.1);
    EXPECT_NEAR(NetCharge(charged.Ionizable, charged.IsoelectricPoint), 0.0, 1e-5);
    EXPECT_NEAR(TitrationCurve(charged.Ionizable)[140].Y, NetCharge(charged.Ionizable, 7.0), 1e-12);
    // The standard set has no U to charge.
    TPropertyOptions standard;
    standard.SecPK = 5.2;
    EXPECT_EQ(ComputeProperties("MKDE", ShippedTable(), standard).Ionizable.U, 0);
}

TEST(Properties, TitrationCurve)
{
    const TProteinProperties p = ComputeProperties(Proteins[0].seq, ShippedTable());
    const std::vector<TCurvePoint> curve = TitrationCurve(p.Ionizable);
    ASSERT_EQ(curve.size(), 281u);
    for (std::size_t i = 0; i < curve.size(); ++i) {
        EXPECT_EQ(curve[i].X, static_cast<double>(i) * 0.05);
        if (i > 0) {
            EXPECT_LT(curve[i].Y, curve[i - 1].Y) << i;
        }
    }
    EXPECT_EQ(curve.back().X, 14.0);
    EXPECT_EQ(curve[140].Y, p.ChargeAtPH7);
    // Biopython 1.80 ProteinAnalysis.charge_at_pH for ubiquitin at pH 0, 3, 11, 14.
    EXPECT_EQ(Shown(curve[0].Y, 2), 13.00);
    EXPECT_EQ(Shown(curve[60].Y, 2), 12.16);
    EXPECT_EQ(Shown(curve[220].Y, 2), -8.64);
    EXPECT_EQ(Shown(curve[280].Y, 2), -12.96);
}

TEST(Properties, HydropathyProfile)
{
    // Biopython 1.80 ProteinAnalysis.protein_scale(kd, window) (equal weights, edge 1.0).
    const std::vector<TCurvePoint> ubiquitin = HydropathyProfile(Proteins[0].seq);
    ASSERT_EQ(ubiquitin.size(), 68u);
    EXPECT_EQ(ubiquitin.front().X, 5.0);
    EXPECT_EQ(ubiquitin.back().X, 72.0);
    const double expected[][2] = {{0, 0.933},  {1, 0.678},  {2, 0.633}, {33, -1.956},
                                  {64, 1.133}, {66, 0.756}, {67, 0.289}};
    for (const auto& [at, y] : expected)
        EXPECT_EQ(Shown(ubiquitin[static_cast<std::size_t>(at)].Y, 3), y) << at;

    const std::vector<TCurvePoint> petl = HydropathyProfile("PTITSYFGFLLAALTITSVLFIGLSKIRLI", 5);
    ASSERT_EQ(petl.size(), 26u);
    EXPECT_EQ(petl.front().X, 3.0);
    EXPECT_EQ(Shown(petl[2].Y, 3), 0.900);
    EXPECT_EQ(Shown(petl.back().Y, 3), 0.880);

    // An even window is centred between two residues.
    EXPECT_EQ(HydropathyProfile("AAAA", 2).front().X, 1.5);
    // Fewer residues than the window, or no window: no profile; exactly the window: one point.
    EXPECT_TRUE(HydropathyProfile("ACDEFGHI", 9).empty());
    EXPECT_TRUE(HydropathyProfile("ACDEFGHI", 0).empty());
    EXPECT_TRUE(HydropathyProfile("ACDEFGHI", -3).empty());
    ASSERT_EQ(HydropathyProfile("ACDEFGHIK", 9).size(), 1u);
}

TEST(Properties, LongProfilesKeepEveryPeakAndTrough)
{
    // Glycine (-0.4) with one run of nine isoleucines (4.5) and one of nine arginines (-4.5).
    std::string seq(100'000, 'G');
    seq.replace(31'234, 9, "IIIIIIIII");
    seq.replace(77'777, 9, "RRRRRRRRR");
    const std::vector<TCurvePoint> full = HydropathyProfile(seq, 9, 0);
    ASSERT_EQ(full.size(), seq.size() - 8);
    const std::vector<TCurvePoint> reduced = HydropathyProfile(seq, 9, 100);
    ASSERT_LE(reduced.size(), 100u);
    ASSERT_GE(reduced.size(), 50u);
    for (std::size_t i = 0; i < reduced.size(); ++i) {
        const TCurvePoint& p = reduced[i];
        ASSERT_EQ(p, full[static_cast<std::size_t>(p.X) - 5]) << "a point of the full profile";
        if (i > 0) {
            EXPECT_LT(reduced[i - 1].X, p.X);
        }
    }
    const auto has = [&reduced](double x, double y) {
        return std::find(reduced.begin(), reduced.end(), TCurvePoint{x, y}) != reduced.end();
    };
    EXPECT_TRUE(has(31'239.0, 4.5)); // centred on the isoleucines (positions 31235..31243)
    EXPECT_TRUE(has(77'782.0, -4.5));
    EXPECT_EQ(reduced.front().X, 5.0);
    EXPECT_EQ(reduced.back().X, static_cast<double>(seq.size() - 4));
    // The smallest limit still spans the chain; within the limit, every run.
    const std::vector<TCurvePoint> tiny = HydropathyProfile(seq, 9, 1);
    ASSERT_EQ(tiny.size(), 4u);
    EXPECT_EQ(tiny.back().X, reduced.back().X);
    EXPECT_EQ(HydropathyProfile(seq, 9, full.size()), full);
}

TEST(Properties, LongProfilesKeepTheFirstLowestAndHighestRunOfEachGroup)
{
    // The thinning rule applied to the full profile: each group of neighbouring runs gives its
    // first lowest and first highest run, in position order, after the first run; then the last.
    const auto thinned = [](const std::vector<TCurvePoint>& full, std::size_t maxPoints) {
        const std::size_t runs = full.size();
        const std::size_t groups = (std::max<std::size_t>(maxPoints, 4) - 2) / 2;
        std::vector<TCurvePoint> out{full.front()};
        const auto add = [&out](const TCurvePoint& p) {
            if (out.back().X < p.X)
                out.push_back(p);
        };
        for (std::size_t k = 0; k < groups; ++k) {
            std::size_t low = k * runs / groups, high = low;
            for (std::size_t i = low; i < (k + 1) * runs / groups; ++i) {
                if (full[i].Y < full[low].Y)
                    low = i;
                if (full[i].Y > full[high].Y)
                    high = i;
            }
            add(full[std::min(low, high)]);
            add(full[std::max(low, high)]);
        }
        add(full.back());
        return out;
    };
    // Few distinct values, so that groups hold many equal lowest and highest runs; bytes that
    // weigh 0 (lowercase, X, a blank) among them; windows on both sides of 16-bit sums.
    std::mt19937 random(7);
    const std::string_view letters = "GGAIRRx X";
    std::string seq(60'000, 'G');
    for (char& c : seq)
        c = letters[random() % letters.size()];
    for (const int window : {1, 2, 9, 21, 727, 728, 729, 1500})
        for (const std::size_t maxPoints : {4u, 100u, 999u, 10'000u}) {
            const std::vector<TCurvePoint> full = HydropathyProfile(seq, window, 0);
            EXPECT_EQ(HydropathyProfile(seq, window, maxPoints), thinned(full, maxPoints))
                << "window " << window << ", at most " << maxPoints << " points";
        }
}

TEST(Properties, WalkCountsThePairsOfItsResidues)
{
    const std::string ubiquitin = Proteins[0].seq;
    std::string code3;
    for (const char letter : ubiquitin)
        code3 += ShippedTable()[letter].Code3;
    std::string lower = ubiquitin;
    for (char& c : lower)
        c = static_cast<char>(c - 'A' + 'a');
    struct Case {
        std::string seq;
        TWalkOptions options;
    };
    const Case cases[] = {
        {ubiquitin, {false, false, true}}, {lower, {false, true, true}}, {code3, {true, false, true}}};
    const TProteinProperties expected = ComputeProperties(ubiquitin, ShippedTable());
    for (const Case& c : cases) {
        TCounterBlock plain, paired;
        TResiduePairs pairs;
        ASSERT_FALSE(WalkProtein(c.seq, c.options, ShippedTable(), TStatistic::Structure, plain));
        ASSERT_FALSE(WalkProtein(c.seq, c.options, ShippedTable(), TStatistic::Structure, paired, pairs));
        EXPECT_EQ(paired.ResidueCount, plain.ResidueCount);
        EXPECT_EQ(paired.ClassCounts, plain.ClassCounts);
        EXPECT_NEAR(paired.TotalMolWeight, plain.TotalMolWeight, 1e-9);
        const TProteinProperties p = ComputeProperties(pairs, ShippedTable());
        EXPECT_EQ(p.ResidueCount, expected.ResidueCount);
        EXPECT_EQ(p.InstabilityIndex, expected.InstabilityIndex);
        EXPECT_EQ(p.IsoelectricPoint, expected.IsoelectricPoint);
        EXPECT_EQ(p.Formula, expected.Formula);
    }

    // Longer than the blocks the 3-letter walk decodes at a time: no pair is lost at their seams.
    std::string longResidues, longCode3;
    for (int i = 0; i < 60; ++i) {
        longResidues += ubiquitin;
        longCode3 += code3;
    }
    {
        TCounterBlock counters;
        TResiduePairs pairs;
        ASSERT_FALSE(WalkProtein(longCode3, {true, false, true}, ShippedTable(), TStatistic::Number, counters, pairs));
        EXPECT_EQ(pairs.Counts, CountResiduePairs(longResidues).Counts);
    }

    // Refusals: the same error as the plain walk, and the pairs of the residues accepted before it.
    TAminoAcids noTrp = ShippedTable();
    noTrp['W'] = TAminoAcid{};
    struct Refused {
        std::string seq;
        TWalkOptions options;
        const TAminoAcids& table;
        std::string accepted;
    };
    const Refused refused[] = {
        {"MKWXC", {false, false, true}, ShippedTable(), "MKW"},
        {"MKwC", {false, false, true}, ShippedTable(), "MK"},
        {"MKACW", {false, true, true}, noTrp, "MKAC"},
        {"MetLysAsxCys", {true, false, true}, ShippedTable(), "MK"},
        {"MetLysTrp", {true, false, true}, noTrp, "MK"},
        {"MetLy", {true, false, true}, ShippedTable(), ""},
        {longCode3 + "Asx", {true, false, true}, ShippedTable(), longResidues},
    };
    for (const Refused& r : refused) {
        TCounterBlock plain, paired;
        TResiduePairs pairs;
        const TWalkError expectedError = WalkProtein(r.seq, r.options, r.table, TStatistic::Number, plain);
        const TWalkError error = WalkProtein(r.seq, r.options, r.table, TStatistic::Number, paired, pairs);
        ASSERT_TRUE(expectedError) << r.seq;
        EXPECT_EQ(error.Kind, expectedError.Kind) << r.seq;
        EXPECT_EQ(error.Position, expectedError.Position) << r.seq;
        EXPECT_EQ(error.Code, expectedError.Code) << r.seq;
        EXPECT_EQ(paired.AACounts, plain.AACounts) << r.seq;
        const TResiduePairs prefix = CountResiduePairs(r.accepted);
        EXPECT_EQ(pairs.Counts, prefix.Counts) << r.seq;
        EXPECT_EQ(pairs.FirstCode, prefix.FirstCode) << r.seq;
        EXPECT_EQ(pairs.LastCode, prefix.LastCode) << r.seq;
    }

    // A new walk starts afresh.
    TCounterBlock counters;
    TResiduePairs pairs = CountResiduePairs("MKW");
    ASSERT_FALSE(WalkProtein("", TWalkOptions{}, ShippedTable(), TStatistic::Number, counters, pairs));
    EXPECT_TRUE(ComputeProperties(pairs, ShippedTable()).Empty());
}

TEST(Properties, DecodeResiduesGivesTheAcceptedResidues)
{
    struct Case {
        std::string seq;
        TWalkOptions options;
        std::string residues;
    };
    const Case cases[] = {
        {"ACDW", {false, false, true}, "ACDW"},
        {"acdW", {false, true, true}, "ACDW"},
        {"ACxD", {false, false, true}, "AC"}, // stops at the refused code, as the walk does
        {"AlaGLYTrp", {true, false, true}, "AGW"},
        {"AlaGLYTrp", {true, false, false}, "A"},
        {"AlaGl", {true, false, true}, ""}, // no whole codes: the walk does not run
        {"", {true, false, true}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeResidues(c.seq, c.options, ShippedTable()), c.residues) << c.seq;

    // Bytes that are not residues count nowhere.
    EXPECT_EQ(ComputeProperties("AC-d*W", ShippedTable()).ResidueCount, 3);
}
