// The peer values of the peptide statistic against the peers that print them: EMBOSS 6.6 pepstats
// and hmoment (Debian's emboss package, run once on these sequences), Biopython 1.80's
// flexibility, and the published tables worked by hand.

#include "peptide_properties.h"
#include "properties.h"
#include "residue_descriptors.h"
#include "shipped_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

TPeptideProperties Peptide(const std::string& residues, const TPeptideOptions& options = {})
{
    return ComputePeptideProperties(residues, ComputeProperties(residues, ShippedTable()).MolWeight, options);
}

} // namespace

// pepstats -sequence FILE -auto: "Average Residue Weight", "Charge", the line on inclusion bodies
// ("Improbability ... = 0.824" for the first, "Probability ... = 0.946" for the second: pepstats
// labels the soluble side "Probability") and the table of property classes.
TEST(PeptideProperties, PepstatsValuesAndClasses)
{
    struct Case {
        std::string residues;
        double avgResidueWeight, charge, pepstatsNumber;
        bool aboveCVPrime; // CV above 1.71: inclusion bodies predicted
        std::array<int32_t, PeptideClassCount> classes;
    };
    const Case cases[] = {
        {"MNGPSNGPSGGSSPNAKLLEEVW", 101.241, -1.0, 0.824, true, {9, 16, 4, 1, 13, 10, 3, 1, 2}},
        {"MKKLLEEAAVVIIKRDEWYFFA", 122.738, 0.0, 0.946, false, {3, 6, 9, 4, 14, 8, 8, 4, 4}},
    };
    for (const Case& c : cases) {
        const TPeptideProperties p = Peptide(c.residues);
        EXPECT_NEAR(p.AvgResidueWeight, c.avgResidueWeight, 0.0005) << c.residues;
        EXPECT_EQ(p.FormalCharge, c.charge) << c.residues;
        EXPECT_EQ(p.SolubilityCV > 1.71, c.aboveCVPrime) << c.residues;
        EXPECT_NEAR(p.InclusionBodyProbability, c.aboveCVPrime ? c.pepstatsNumber : 1.0 - c.pepstatsNumber, 0.0005)
            << c.residues;
        for (std::size_t k = 0; k < PeptideClassCount; ++k)
            EXPECT_EQ(p.Classes[k], c.classes[k]) << c.residues << " " << PeptideClassNames[k];
    }
}

// pepstats -sequence FILE -auto, its "DayhoffStat" column: the mole percent over Dayhoff's
// frequency. The second protein's U and X are residues of the divisor (25) without a Dayhoff
// frequency of their own (pepstats prints 40 and 4000 for them from its data file's stand-ins).
TEST(PeptideProperties, DayhoffStatIsPepstats)
{
    struct Case {
        std::string residues;
        bool extended;
        std::array<double, 20> dayhoff; // A C D E F G H I K L M N P Q R S T V W Y
    };
    const Case cases[] = {
        {"MQIFVKTLTGKTITLEVEPSDTIENVKAKIQDKEGIPPDQQRLIFAGKQLEDGRTLSDYNIQKESTLHLVLRLRGG",
         false,
         {0.306, 0.000, 1.196, 1.316, 0.731, 0.940, 0.658, 2.047, 1.396, 1.600,
          0.774, 0.612, 0.759, 2.024, 1.074, 0.564, 1.510, 0.797, 0.000, 0.387}},
        {"ACDEFGHIKLMNPQRSTVWYAAKUX", true, {1.395, 1.379, 0.727, 0.667, 1.111, 0.476, 2.000, 0.889, 1.212, 0.541,
                                             2.353, 0.930, 0.769, 1.026, 0.816, 0.571, 0.656, 0.606, 3.077, 1.176}},
    };
    for (const Case& c : cases) {
        TPeptideOptions options;
        options.Extended = c.extended;
        TPropertyOptions propertyOptions;
        propertyOptions.Residues = c.extended ? TResidueSet::Extended : TResidueSet::Standard;
        const TPeptideProperties p = ComputePeptideProperties(
            c.residues, ComputeProperties(c.residues, ShippedTable(), propertyOptions).MolWeight, options);
        for (std::size_t i = 0; i < 20; ++i)
            EXPECT_NEAR(p.DayhoffStat[i], c.dayhoff[i], 0.0005) << c.residues << " " << i;
    }
    EXPECT_EQ(Peptide("").DayhoffStat, (std::array<double, 20>{}));
}

// The canonical variable by hand: N G P S = 3 + 4 + 3 + 4 of 23 residues; R K D E = 0, 1, 0, 2.
TEST(PeptideProperties, CanonicalVariableIsTheRevisedModels)
{
    const TPeptideProperties p = Peptide("MNGPSNGPSGGSSPNAKLLEEVW");
    EXPECT_NEAR(p.SolubilityCV, 15.43 * 14.0 / 23.0 - 29.56 * std::abs(-1.0 / 23.0 - 0.03), 1e-12);
}

// hmoment -window 11 (-aangle 100, and -aangle 160 for the strand): "Max uH".
TEST(PeptideProperties, HydrophobicMomentsAreEmbossHmoments)
{
    struct Case {
        std::string residues;
        double alpha, beta;
    };
    const Case cases[] = {
        {"GIGKFLHSAKKFGKAFVGEIMNS", 0.686, 0.274},
        {"MKTAYIAKQRQISFVKSHFSRQLEERLGLIEVQAPILSRVGDGTQDNLSGAEKAVQVKVKALPDAQFEVVHSLAKWKRQTLGQHDFSAGEGLYTHMKALRPDE"
         "DRLSPLHSVYVDQWDWERVMGDGERQFSTLKSTVEAIW",
         0.689, 0.630},
    };
    for (const Case& c : cases) {
        const TPeptideProperties p = Peptide(c.residues);
        EXPECT_NEAR(p.HMomentAlpha, c.alpha, 0.0005);
        EXPECT_NEAR(p.HMomentBeta, c.beta, 0.0005);
    }
    // One residue: its value's length over one residue, at any angle (consensus R -2.53).
    EXPECT_NEAR(LargestHydrophobicMoment("R", 11, 100.0), 2.53, 1e-12);
    // A window of 2 on "AR": |0.62 + (-2.53) e^(i 100°)| / 2, by hand.
    const double angle = 100.0 * 3.14159265358979323846 / 180.0;
    EXPECT_NEAR(LargestHydrophobicMoment("AR", 2, 100.0),
                std::hypot(0.62 - 2.53 * std::cos(angle), -2.53 * std::sin(angle)) / 2.0, 1e-12);
    EXPECT_EQ(LargestHydrophobicMoment("", 11, 100.0), 0.0);
    EXPECT_EQ(LargestHydrophobicMoment("AR", 0, 100.0), 0.0);
}

// Biopython's ProteinAnalysis.flexibility() centres each window on its sixth residue and drops
// the last window. On MKTW AAAAAAAA RLY every window has A at both its fifth and sixth place, so
// Biopython's six scores are the first six windows' and the first score of the reversed chain the
// seventh's (the weights are symmetric): (sum of its scores + that one) / 7.
TEST(PeptideProperties, FlexibilityIsVihinensMeanOverEveryWindow)
{
    const TPeptideProperties p = Peptide("MKTWAAAAAAAARLY");
    ASSERT_TRUE(p.FlexibilityDefined);
    EXPECT_NEAR(p.FlexibilityMean, 0.9813945578231292, 1e-12);
    // Nine residues: one window; eight: none.
    EXPECT_TRUE(Peptide("MKTWAAAAA").FlexibilityDefined);
    EXPECT_FALSE(Peptide("MKTWAAAA").FlexibilityDefined);
    // A window with X (extended set) is left out: only the 9 A's after it count, Vihinen's A 0.984.
    TPeptideOptions extended;
    extended.Extended = true;
    const TPeptideProperties x = Peptide("XAAAAAAAAA", extended);
    ASSERT_TRUE(x.FlexibilityDefined);
    EXPECT_NEAR(x.FlexibilityMean, 0.984, 1e-12);
}

// Boman's solubility values worked by hand: L 4.92, K -5.55; M 2.35, K -5.55, T -2.57, W 2.33,
// A 1.81, R -14.92, L 4.92, Y -0.14.
TEST(PeptideProperties, BomanIndexIsMinusTheMeanSolubility)
{
    EXPECT_NEAR(Peptide("LK").BomanIndex, -(4.92 - 5.55) / 2.0, 1e-12);
    EXPECT_NEAR(Peptide("MKTWAAAAAAAARLY").BomanIndex,
                -(2.35 - 5.55 - 2.57 + 2.33 + 8 * 1.81 - 14.92 + 4.92 - 0.14) / 15.0, 1e-12);
    // Extended codes have no value: left out of the sum and of the divisor.
    TPeptideOptions extended;
    extended.Extended = true;
    EXPECT_NEAR(Peptide("LKX", extended).BomanIndex, Peptide("LK").BomanIndex, 1e-15);
    EXPECT_EQ(Peptide("LKX", extended).ResidueCount, 3);
}

// The extended codes as Eamino.dat classes them: U tiny, small, non-polar; O polar, charged,
// basic, +1; B small, polar, charged, acidic, -1/2; Z polar, charged, acidic, -1/2; J aliphatic,
// non-polar; X none. With the standard set they are no residues.
TEST(PeptideProperties, ExtendedCodesAsEmbossClassesThem)
{
    TPeptideOptions extended;
    extended.Extended = true;
    const TPeptideProperties p = Peptide("UOBZJX", extended);
    EXPECT_EQ(p.ResidueCount, 6);
    EXPECT_EQ(p.FormalCharge, 1.0 - 0.5 - 0.5);
    const std::array<int32_t, PeptideClassCount> classes{1, 2, 1, 0, 2, 3, 3, 1, 2};
    EXPECT_EQ(p.Classes, classes);
    EXPECT_EQ(ComputePeptideProperties("UOBZJX", 0.0).ResidueCount, 0);
    EXPECT_EQ(ComputePeptideProperties("", 0.0).ResidueCount, 0);
}

// The descriptor tables (Kidera et al. 1985: A -1.56, C 0.12 on KF1; Cruciani et al. 2004: W on
// PP3 -0.47) averaged by hand.
TEST(ResidueDescriptors, MeansOverTheTwenty)
{
    const std::array<std::string_view, DescriptorCount>& names = DescriptorNames();
    EXPECT_EQ(names.front(), "kf1");
    EXPECT_EQ(names[10], "z1");
    EXPECT_EQ(names[15], "vhse1");
    EXPECT_EQ(names[46], "fasgai1");
    EXPECT_EQ(names.back(), "pp3");
    int64_t counted = 0;
    const TDescriptors ac = AverageDescriptors("AC", &counted);
    EXPECT_EQ(counted, 2);
    EXPECT_NEAR(ac[0], (-1.56 + 0.12) / 2.0, 1e-12);
    // Lower case counts; other bytes are left out of sum and divisor.
    EXPECT_EQ(AverageDescriptors("a*Xc\n"), ac);
    EXPECT_NEAR(AverageDescriptors("W")[DescriptorCount - 1], -0.47, 1e-12);
    EXPECT_EQ(AverageDescriptors("XBZ"), TDescriptors{});
    EXPECT_EQ(DescriptorValue(0, 'A'), -1.56);
    EXPECT_EQ(DescriptorValue(0, 'X'), 0.0);
    EXPECT_EQ(DescriptorValue(DescriptorCount, 'A'), 0.0);
}

// The moments of the statistic slide both angles over the chain in two runs side by side; the
// moment at one angle keeps running sums: both must give every window's largest, for every
// length around the window, the split of the runs and their blocks of 18 slides.
TEST(PeptideProperties, MomentsOfEveryLengthAndWindowAgree)
{
    const std::string letters = "ACDEFGHIKLMNPQRSTVWY";
    // Eisenberg's consensus scale as EMBOSS's Eaa_hydropathy.dat lists it, in that order.
    constexpr double Consensus[] = {0.62, 0.29,  -0.90, -0.74, 1.19,  0.48,  -0.40, 1.38, -1.50, 1.06,
                                    0.64, -0.78, 0.12,  -0.85, -2.53, -0.18, -0.05, 1.08, 0.81,  0.26};
    std::string chain;
    for (std::size_t i = 0; i < 90; ++i)
        chain += letters[(i * 7 + i * i) % letters.size()];
    for (std::size_t length = 1; length <= chain.size(); ++length)
        for (const int window : {1, 2, 5, 11, 12, 17, 18, 19, 30, 36, 200}) {
            const std::string residues = chain.substr(0, length);
            TPeptideOptions options;
            options.HMomentWindow = window;
            const TPeptideProperties p = ComputePeptideProperties(residues, 0.0, options);
            // Every window by its own sum, as the definition reads.
            const auto largest = [&](double degrees) {
                const std::size_t w = std::min<std::size_t>(length, static_cast<std::size_t>(window));
                const double turn = degrees * 3.14159265358979323846 / 180.0;
                double best = 0.0;
                for (std::size_t start = 0; start + w <= length; ++start) {
                    double x = 0.0, y = 0.0;
                    for (std::size_t k = 0; k < w; ++k) {
                        const double h = Consensus[letters.find(residues[start + k])];
                        x += h * std::cos(turn * static_cast<double>(k));
                        y += h * std::sin(turn * static_cast<double>(k));
                    }
                    best = std::max(best, std::hypot(x, y) / static_cast<double>(w));
                }
                return best;
            };
            EXPECT_NEAR(p.HMomentAlpha, largest(100.0), 1e-12) << length << " " << window;
            EXPECT_NEAR(p.HMomentBeta, largest(160.0), 1e-12) << length << " " << window;
            EXPECT_NEAR(LargestHydrophobicMoment(residues, window, 100.0), p.HMomentAlpha, 1e-12);
            EXPECT_NEAR(LargestHydrophobicMoment(residues, window, 160.0), p.HMomentBeta, 1e-12);
        }
}
