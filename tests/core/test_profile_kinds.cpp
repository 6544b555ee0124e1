// The profile's kinds (a scale's weighted mean, flexibility, hydrophobic moment, charge), its
// weight models and the normalised scales, in memory and streamed. Expected values: EMBOSS 6.6's
// hmoment and charge and Biopython 1.80's flexibility (Debian packages, each run once), and hand
// computations from the published tables, worked in the comments.

#include "properties.h"
#include "residue_scales.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr const char* Melittin = "GIGAVLKVLTTGLPALISWIKRKRQQ";

TProfileSettings Kind(TProfileKind kind, int window)
{
    TProfileSettings settings;
    settings.Kind = kind;
    settings.Window = window;
    return settings;
}

std::vector<double> Values(const std::vector<TCurvePoint>& points)
{
    std::vector<double> values;
    for (const TCurvePoint& p : points)
        values.push_back(p.Y);
    return values;
}

// Each value within half the last printed digit of the peer's.
void ExpectPrinted(const std::vector<double>& got, const std::vector<double>& printed, double digit, const char* what)
{
    ASSERT_EQ(got.size(), printed.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], printed[i], digit / 2 + 1e-12) << what << " window " << i + 1;
}

} // namespace

TEST(ProfileKinds, AgreeWithEmbossAndBiopython)
{
    // EMBOSS 6.6 `hmoment -window 11` on melittin, at -aangle 100 and at -aangle 160; it prints
    // each window at its first residue, we at its centre (the first plus 5).
    TProfileSettings helix = Kind(TProfileKind::HMoment, 11);
    const std::vector<TCurvePoint> alpha = ResidueProfile(Melittin, helix);
    ExpectPrinted(Values(alpha),
                  {0.415, 0.428, 0.380, 0.402, 0.420, 0.426, 0.391, 0.273, 0.302, 0.326, 0.398, 0.568, 0.480, 0.256,
                   0.342, 0.371},
                  0.001, "hmoment 100");
    EXPECT_EQ(alpha.front().X, 6.0);
    TProfileSettings strand = helix;
    strand.Angle = 160;
    ExpectPrinted(Values(ResidueProfile(Melittin, strand)),
                  {0.209, 0.181, 0.234, 0.243, 0.259, 0.259, 0.263, 0.139, 0.081, 0.145, 0.247, 0.043, 0.199, 0.115,
                   0.038, 0.151},
                  0.001, "hmoment 160");

    // EMBOSS 6.6 `charge -window 5` (pepstats' charges from Eamino.dat, the mean of each window).
    const std::vector<TCurvePoint> charge = ResidueProfile("MKDEHRKCYWDAEHKR", Kind(TProfileKind::Charge, 5));
    ExpectPrinted(Values(charge), {-0.1, 0.1, 0.1, 0.3, 0.5, 0.4, 0.0, -0.2, -0.4, -0.3, -0.1, 0.3}, 0.001, "charge");
    EXPECT_EQ(charge.front().X, 3.0);

    // Biopython 1.80's ProteinAnalysis("AAGGDDEEKKLLPPSS").flexibility() gives 7 windows: it takes
    // the sixth residue of each window as its centre and leaves the last window out. Where the
    // fifth and the sixth are the same residue (the windows from residues 1, 3, 5 and 7), its values
    // are the true ones; ours has all 8 windows, centred on the fifth.
    const std::vector<TCurvePoint> flexibility = ResidueProfile("AAGGDDEEKKLLPPSS", Kind(TProfileKind::Flexibility, 9));
    ASSERT_EQ(flexibility.size(), 8u);
    const double biopython[] = {1.0537500000000002, 1.0726785714285714, 1.0590357142857143, 1.0299047619047619};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(flexibility[2 * k].Y, biopython[k], 1e-12) << k;
        EXPECT_EQ(flexibility[2 * k].X, static_cast<double>(2 * k + 5));
    }
    // A window with a residue outside the 20 has no flexibility; neither has a window other than 9.
    EXPECT_EQ(ResidueProfile("AAGGXDDEEKK", Kind(TProfileKind::Flexibility, 9)).size(), 0u);
    EXPECT_TRUE(ResidueProfile("AAGGDDEEKKLL", Kind(TProfileKind::Flexibility, 7)).empty());
}

TEST(ProfileKinds, ChargeAtAPHAndTheWeightModelsByHand)
{
    // KDH at pH 7, Bjellqvist's pKs K 10, D 4.05, H 5.98 (termini left out):
    // 1/(1+10^-3) - 1/(1+10^-2.95) + 1/(1+10^1.02) = 0.999001 - 0.998879 + 0.087174 = 0.087296; / 3.
    TProfileSettings atPH = Kind(TProfileKind::Charge, 3);
    atPH.PH = 7.0;
    const std::vector<TCurvePoint> charge = ResidueProfile("KDH", atPH);
    ASSERT_EQ(charge.size(), 1u);
    EXPECT_NEAR(charge[0].Y, 0.0290986, 1e-7);

    // AIRDK on Kyte–Doolittle (A 1.8, I 4.5, R -4.5, D -3.5, K -3.9), window 5, edge 0.25.
    struct TCase {
        TEdgeModel Model;
        double Edge;
        bool Normalise;
        double Expected;
    } cases[] = {
        // exponential: 0.25^(d/2) = 0.25, 0.5, 1, 0.5, 0.25 (sum 2.5):
        // (0.45 + 2.25 - 4.5 - 1.75 - 0.975) / 2.5 = -4.525 / 2.5
        {TEdgeModel::Exponential, 0.25, false, -1.81},
        // linear: 0.25, 0.625, 1, 0.625, 0.25 (sum 2.75):
        // (0.45 + 2.8125 - 4.5 - 2.1875 - 0.975) / 2.75 = -4.4 / 2.75
        {TEdgeModel::Linear, 0.25, false, -1.6},
        // an edge of 0, exponential: the centre alone
        {TEdgeModel::Exponential, 0.0, false, -4.5},
        // normalised: (v + 4.5) / 9 (R lowest, I highest); the plain mean -5.6 / 5 = -1.12 gives 3.38 / 9
        {TEdgeModel::Linear, 1.0, true, 3.38 / 9},
        // normalised, exponential: (-1.81 + 4.5) / 9
        {TEdgeModel::Exponential, 0.25, true, 2.69 / 9},
    };
    for (const TCase& c : cases) {
        TProfileSettings settings;
        settings.Window = 5;
        settings.Edge = c.Edge;
        settings.Model = c.Model;
        settings.Normalise = c.Normalise;
        const std::vector<TCurvePoint> profile = ResidueProfile("AIRDK", settings);
        ASSERT_EQ(profile.size(), 1u);
        EXPECT_NEAR(profile[0].Y, c.Expected, 1e-12) << c.Edge << " " << c.Normalise;
    }

    // The normalised scale keeps a missing value missing, and GRAVY on it is the mapped GRAVY.
    const TResidueScale& normalised = NormalisedScale(KyteDoolittleScale);
    EXPECT_EQ(&normalised, &NormalisedScale(KyteDoolittleScale));
    EXPECT_DOUBLE_EQ(normalised.Values[0], 6.3 / 9); // A: (1.8 + 4.5) / 9
    TPropertyOptions options;
    options.GravyScale = &normalised;
    EXPECT_NEAR(ComputeProperties("AIRDK", ShippedTable(), options).Gravy, 3.38 / 9, 1e-12);
}

// Streamed in pieces of any size, the windows are those of the whole chain, for every kind.
TEST(ProfileKinds, StreamedInPiecesEqualsTheWholeChain)
{
    std::mt19937 random(35);
    std::string chain;
    for (int i = 0; i < 5000; ++i)
        chain += "ACDEFGHIKLMNPQRSTVWYXXU"[random() % 23];
    TProfileSettings scale;
    scale.Scale = FindResidueScale("HoppWoods");
    scale.Window = 7;
    scale.Edge = 0.3;
    scale.Model = TEdgeModel::Exponential;
    TProfileSettings charge = Kind(TProfileKind::Charge, 5);
    charge.PH = 6.5;
    for (const TProfileSettings& settings : {scale, Kind(TProfileKind::Flexibility, 9), Kind(TProfileKind::HMoment, 11),
                                             charge, Kind(TProfileKind::Charge, 41)}) {
        const TProfileWindows windows(settings);
        std::vector<TCurvePoint> whole;
        windows.Each(chain, [&](const TCurvePoint& p) {
            whole.push_back(p);
            return true;
        });
        ASSERT_FALSE(whole.empty());
        EXPECT_EQ(whole, ResidueProfile(chain, settings));
        for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{40}, std::size_t{4999}}) {
            TProfileStream stream(windows);
            std::vector<TCurvePoint> streamed;
            for (std::size_t at = 0; at < chain.size(); at += piece)
                stream.Feed(std::string_view(chain).substr(at, piece), [&](const TCurvePoint& p) {
                    streamed.push_back(p);
                    return true;
                });
            EXPECT_EQ(streamed, whole) << static_cast<int>(settings.Kind) << " " << piece;
        }
    }
}
