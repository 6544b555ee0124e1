// The ML descriptor sets against their papers' definitions: small proteins computed by hand (the
// arithmetic in the comments), invariants the definitions imply, and the published tables'
// values as literals.

#include "aaindex.h"
#include "protein_features.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

struct TComputed {
    std::vector<std::string> Names;
    std::vector<double> Values;
    std::string Warning;

    double At(const std::string& name) const
    {
        const auto at = std::find(Names.begin(), Names.end(), name);
        EXPECT_NE(at, Names.end()) << name;
        return at == Names.end() ? NAN : Values[static_cast<std::size_t>(at - Names.begin())];
    }
    // The values of the columns whose names begin with `prefix`.
    std::vector<double> Block(const std::string& prefix) const
    {
        std::vector<double> block;
        for (std::size_t i = 0; i < Names.size(); ++i)
            if (Names[i].rfind(prefix, 0) == 0)
                block.push_back(Values[i]);
        return block;
    }
};

TComputed Compute(const std::string& protein, TFeatureOptions options)
{
    TFeaturePlan plan;
    const auto error = TFeaturePlan::Make(options, plan);
    EXPECT_FALSE(error) << *error;
    std::vector<uint8_t> residues;
    for (const char c : protein)
        residues.push_back(FeatureResidueIndex(c));
    TComputed computed;
    computed.Names = plan.ColumnNames();
    computed.Values.assign(plan.Columns(), -1.0);
    TFeaturizer featurizer(plan);
    featurizer.Compute(residues, computed.Values.data(), computed.Warning);
    return computed;
}

TFeatureOptions Sets(std::vector<TFeatureSet> sets)
{
    TFeatureOptions options;
    options.Sets = std::move(sets);
    return options;
}

double Sum(const std::vector<double>& values)
{
    return std::accumulate(values.begin(), values.end(), 0.0);
}

// Population standardisation over the 20 amino acids, as protr does it.
std::vector<double> Standardised(const std::vector<double>& values)
{
    const double mean = Sum(values) / 20.0;
    double squares = 0.0;
    for (const double v : values)
        squares += (v - mean) * (v - mean);
    const double sd = std::sqrt(squares / 20.0);
    std::vector<double> z;
    for (const double v : values)
        z.push_back((v - mean) / sd);
    return z;
}

// Chou 2001's three properties as published (pseaac_properties.tsv), A C D … Y.
const std::vector<double> Hydrophobicity = {0.62, 0.29,  -0.9, -0.74, 1.19,  0.48,  -0.4,  1.38, -1.5, 1.06,
                                            0.64, -0.78, 0.12, -0.85, -2.53, -0.18, -0.05, 1.08, 0.81, 0.26};
const std::vector<double> Hydrophilicity = {-0.5, -1,  3, 3,   -2.5, 0,   -0.5, -1.8, 3,    -1.8,
                                            -1.3, 0.2, 0, 0.2, 3,    0.3, -0.4, -1.5, -3.4, -2.3};
const std::vector<double> SideChainMass = {15, 47, 59, 73, 91,  1,  82, 57, 73,  57,
                                           75, 58, 42, 72, 101, 31, 45, 43, 130, 107};

std::string RandomProtein(std::size_t length, unsigned seed)
{
    std::mt19937 random(seed);
    std::string protein;
    for (std::size_t i = 0; i < length; ++i)
        protein += AAindexResidues[random() % 20];
    return protein;
}

TEST(FeatureColumns, NamesCountsAndOrderAsDocumented)
{
    TFeatureOptions all =
        Sets({TFeatureSet::Aac, TFeatureSet::Dpc, TFeatureSet::Cksaap, TFeatureSet::Tpc, TFeatureSet::Ctd,
              TFeatureSet::Ctriad, TFeatureSet::MoreauBroto, TFeatureSet::Moran, TFeatureSet::Geary, TFeatureSet::Socn,
              TFeatureSet::Qso, TFeatureSet::Paac, TFeatureSet::Apaac});
    TFeaturePlan plan;
    ASSERT_FALSE(TFeaturePlan::Make(all, plan));
    const std::vector<std::string>& names = plan.ColumnNames();
    // 20 + 400 + 6 x 400 + 8000 + 147 + 343 + 3 x (8 properties x 30 lags) + 2 x 30 + 2 x (20 + 30)
    // + (20 + 30) + (20 + 2 x 30)
    EXPECT_EQ(names.size(), 20u + 400 + 2400 + 8000 + 147 + 343 + 720 + 60 + 100 + 50 + 80);
    struct TCase {
        std::size_t Index;
        const char* Name;
    };
    for (const TCase& c : std::initializer_list<TCase>{{0, "aac_A"},
                                                       {19, "aac_Y"},
                                                       {20, "dpc_AA"},
                                                       {21, "dpc_AC"},
                                                       {40, "dpc_CA"},
                                                       {419, "dpc_YY"},
                                                       {420, "cksaap0_AA"},
                                                       {820, "cksaap1_AA"},
                                                       {2819, "cksaap5_YY"},
                                                       {2820, "tpc_AAA"},
                                                       {2822, "tpc_AAD"},
                                                       {10819, "tpc_YYY"},
                                                       {10820, "ctd_c_hydrophobicity_1"},
                                                       {10841, "ctd_t_hydrophobicity_12"},
                                                       {10862, "ctd_d_hydrophobicity_1_0"},
                                                       {10866, "ctd_d_hydrophobicity_1_100"},
                                                       {10966, "ctd_d_solvent_accessibility_3_100"},
                                                       {10967, "ctriad_111"},
                                                       {10968, "ctriad_112"},
                                                       {11309, "ctriad_777"},
                                                       {11310, "moreau_broto_CIDH920105_1"},
                                                       {11339, "moreau_broto_CIDH920105_30"},
                                                       {11340, "moreau_broto_BHAR880101_1"},
                                                       {11550, "moran_CIDH920105_1"},
                                                       {11790, "geary_CIDH920105_1"},
                                                       {12030, "socn_sw_1"},
                                                       {12060, "socn_gr_1"},
                                                       {12090, "qso_sw_A"},
                                                       {12110, "qso_gr_A"},
                                                       {12130, "qso_sw_1"},
                                                       {12160, "qso_gr_1"},
                                                       {12190, "paac_A"},
                                                       {12210, "paac_lambda1"},
                                                       {12240, "apaac_A"},
                                                       {12260, "apaac_hydrophobicity_1"},
                                                       {12261, "apaac_hydrophilicity_1"},
                                                       {12319, "apaac_hydrophilicity_30"}})
        EXPECT_EQ(names.at(c.Index), c.Name) << c.Index;
}

TEST(FeatureColumns, OptionsOutOfRangeAreRefused)
{
    struct TCase {
        TFeatureOptions Options;
        const char* Message;
    };
    TFeatureOptions lag = Sets({TFeatureSet::Moran});
    lag.Lag = 31;
    TFeatureOptions gap = Sets({TFeatureSet::Cksaap});
    gap.Gap = 6;
    TFeatureOptions unknown = Sets({TFeatureSet::Moran});
    unknown.Properties = {"NOPE000000"};
    TFeatureOptions incomplete = Sets({TFeatureSet::Geary});
    incomplete.Properties = {"AVBF000101"}; // AAindex gives no value for P
    TFeatureOptions twice = Sets({TFeatureSet::Aac, TFeatureSet::Aac});
    TFeatureOptions weight = Sets({TFeatureSet::Paac});
    weight.Weight = 0.0;
    for (const TCase& c :
         std::initializer_list<TCase>{{lag, "the lag must be 1 to 30"},
                                      {gap, "the gap must be 0 to 5"},
                                      {unknown, "unknown AAindex accession \"NOPE000000\""},
                                      {incomplete, "AAindex AVBF000101 lacks a value for some amino acid"},
                                      {twice, "the set aac is given twice"},
                                      {weight, "the weight must be more than 0 and at most 1"}}) {
        TFeaturePlan plan;
        const auto error = TFeaturePlan::Make(c.Options, plan);
        ASSERT_TRUE(error);
        EXPECT_EQ(*error, c.Message);
    }
}

TEST(Aaindex, LookupByAccessionGivesThePublishedValues)
{
    // Kyte & Doolittle 1982 hydropathy, AAindex KYTJ820101, in the order A C D … Y.
    const TAAindexEntry* kd = FindAAindexEntry("kytj820101");
    ASSERT_NE(kd, nullptr);
    EXPECT_EQ(kd->Scale.Name, "KYTJ820101");
    const double expected[20] = {1.8, 2.5,  -3.5, -3.5, 2.8,  -0.4, -3.2, 4.5, -3.9, 3.8,
                                 1.9, -3.5, -1.6, -3.5, -4.5, -0.8, -0.7, 4.2, -0.9, -1.3};
    for (int r = 0; r < 20; ++r)
        EXPECT_DOUBLE_EQ(kd->Scale.Values[static_cast<std::size_t>(r)], expected[r]) << r;
    const TAAindexEntry* gapped = FindAAindexEntry("AVBF000101");
    ASSERT_NE(gapped, nullptr);
    EXPECT_TRUE(std::isnan(gapped->Scale.Values[12])); // P
    EXPECT_FALSE(AAindexComplete(*gapped));
    EXPECT_EQ(AAindexEntries().size(), 566u);
    EXPECT_EQ(FindAAindexEntry("KYTJ82010"), nullptr);
}

TEST(Descriptors, MeansOfThePublishedValuesOverTheStandardResidues)
{
    // Kidera et al. 1985, KF1 and KF2 of A (-1.56, -1.67), C (0.12, -0.89) and G (1.46, -1.96):
    // AACG's means are (-1.56 - 1.56 + 0.12 + 1.46) / 4 = -0.385 and (-1.67 * 2 - 0.89 - 1.96) / 4
    // = -1.5475; the X is left out of sum and divisor.
    const TComputed row = Compute("AAXCG", Sets({TFeatureSet::Descriptors}));
    ASSERT_EQ(row.Names.size(), 66u);
    EXPECT_EQ(row.Names[0], "kf1");
    EXPECT_EQ(row.Names[1], "kf2");
    EXPECT_EQ(row.Names.back(), "pp3");
    EXPECT_NEAR(row.Values[0], -0.385, 1e-12);
    EXPECT_NEAR(row.Values[1], -1.5475, 1e-12);
    EXPECT_TRUE(row.Warning.empty()) << row.Warning;
    // No standard residue: empty values and why.
    const TComputed none = Compute("XXB", Sets({TFeatureSet::Descriptors}));
    EXPECT_TRUE(std::isnan(none.Values[0]));
    EXPECT_NE(none.Warning.find("descriptors: no standard residue"), std::string::npos) << none.Warning;
}

TEST(Compositions, HandComputedFractions)
{
    const TComputed c = Compute("AACD", Sets({TFeatureSet::Aac, TFeatureSet::Dpc, TFeatureSet::Tpc}));
    EXPECT_TRUE(c.Warning.empty()) << c.Warning;
    EXPECT_DOUBLE_EQ(c.At("aac_A"), 0.5); // 2 of 4
    EXPECT_DOUBLE_EQ(c.At("aac_C"), 0.25);
    EXPECT_DOUBLE_EQ(c.At("aac_Y"), 0.0);
    EXPECT_DOUBLE_EQ(c.At("dpc_AA"), 1.0 / 3); // AA, AC, CD: 1 of 3 pairs each
    EXPECT_DOUBLE_EQ(c.At("dpc_AC"), 1.0 / 3);
    EXPECT_DOUBLE_EQ(c.At("dpc_CD"), 1.0 / 3);
    EXPECT_DOUBLE_EQ(c.At("dpc_CA"), 0.0);  // order matters
    EXPECT_DOUBLE_EQ(c.At("tpc_AAC"), 0.5); // AAC, ACD
    EXPECT_DOUBLE_EQ(c.At("tpc_ACD"), 0.5);

    TFeatureOptions gaps = Sets({TFeatureSet::Cksaap});
    gaps.Gap = 2;
    const TComputed k = Compute("ACDEF", gaps);
    EXPECT_DOUBLE_EQ(k.At("cksaap0_AC"), 0.25);    // AC CD DE EF
    EXPECT_DOUBLE_EQ(k.At("cksaap1_AD"), 1.0 / 3); // A.D C.E D.F
    EXPECT_DOUBLE_EQ(k.At("cksaap2_AE"), 0.5);     // A..E C..F
    EXPECT_DOUBLE_EQ(k.At("cksaap2_CF"), 0.5);
    EXPECT_EQ(k.Names.size(), 3u * 400);
}

TEST(Compositions, EachSumsToOne)
{
    TFeatureOptions options = Sets({TFeatureSet::Aac, TFeatureSet::Dpc, TFeatureSet::Cksaap, TFeatureSet::Tpc});
    const TComputed c = Compute(RandomProtein(257, 7), options);
    for (const char* block : {"aac_", "dpc_", "cksaap0_", "cksaap3_", "cksaap5_", "tpc_"})
        EXPECT_NEAR(Sum(c.Block(block)), 1.0, 1e-12) << block;
}

TEST(Ctd, HandComputedProtein)
{
    // Hydrophobicity groups (Dubchak 1995): 1 RKEDQN, 2 GASTPHY, 3 CLVIMFW. A K C D is 2 1 3 1.
    const TComputed c = Compute("AKCD", Sets({TFeatureSet::Ctd}));
    EXPECT_DOUBLE_EQ(c.At("ctd_c_hydrophobicity_1"), 0.5); // K D
    EXPECT_DOUBLE_EQ(c.At("ctd_c_hydrophobicity_2"), 0.25);
    EXPECT_DOUBLE_EQ(c.At("ctd_c_hydrophobicity_3"), 0.25);
    // Pairs 2-1, 1-3, 3-1 of N - 1 = 3.
    EXPECT_DOUBLE_EQ(c.At("ctd_t_hydrophobicity_12"), 1.0 / 3);
    EXPECT_DOUBLE_EQ(c.At("ctd_t_hydrophobicity_13"), 2.0 / 3);
    EXPECT_DOUBLE_EQ(c.At("ctd_t_hydrophobicity_23"), 0.0);
    // Group 1 at positions 2 and 4 (c = 2): first 2, floor(0.5) = 0 so the first, floor(1) = 1st,
    // floor(1.5) = 1st, c-th 4; as percent of 4 residues.
    const double group1[5] = {50, 50, 50, 50, 100};
    const char* percents[5] = {"0", "25", "50", "75", "100"};
    for (int p = 0; p < 5; ++p) {
        EXPECT_DOUBLE_EQ(c.At(std::string("ctd_d_hydrophobicity_1_") + percents[p]), group1[p]);
        EXPECT_DOUBLE_EQ(c.At(std::string("ctd_d_hydrophobicity_2_") + percents[p]), 25.0); // A at 1
        EXPECT_DOUBLE_EQ(c.At(std::string("ctd_d_hydrophobicity_3_") + percents[p]), 75.0); // C at 3
    }
    // Charge: 1 KR, 2 the rest, 3 DE; no group is empty here, but in "AAAA" groups 1 and 3 are: 0.
    const TComputed plain = Compute("AAAA", Sets({TFeatureSet::Ctd}));
    EXPECT_DOUBLE_EQ(plain.At("ctd_d_charge_1_100"), 0.0);
    EXPECT_DOUBLE_EQ(plain.At("ctd_d_charge_2_0"), 25.0);
    EXPECT_DOUBLE_EQ(plain.At("ctd_d_charge_2_100"), 100.0);
}

TEST(Ctd, InvariantsOfTheDefinitions)
{
    const std::string protein = RandomProtein(311, 11);
    const TComputed c = Compute(protein, Sets({TFeatureSet::Ctd}));
    const std::vector<double> composition = c.Block("ctd_c_");
    const std::vector<double> transition = c.Block("ctd_t_");
    const std::vector<double> distribution = c.Block("ctd_d_");
    ASSERT_EQ(composition.size(), 21u);
    ASSERT_EQ(transition.size(), 21u);
    ASSERT_EQ(distribution.size(), 105u);
    for (std::size_t a = 0; a < 7; ++a) {
        EXPECT_NEAR(composition[3 * a] + composition[3 * a + 1] + composition[3 * a + 2], 1.0, 1e-12);
        // Transitions are the pairs between groups: at most all N - 1 pairs.
        EXPECT_LE(transition[3 * a] + transition[3 * a + 1] + transition[3 * a + 2], 1.0 + 1e-12);
        for (std::size_t g = 0; g < 3; ++g) {
            const double* d = &distribution[(a * 3 + g) * 5];
            // Positions in order, the last one at most 100 %; the c-th at least c positions in.
            for (int p = 0; p < 4; ++p)
                EXPECT_LE(d[p], d[p + 1]);
            EXPECT_LE(d[4], 100.0);
            EXPECT_GE(d[4], composition[3 * a + g] * 100.0 - 1e-9);
        }
    }
    // The secondary-structure transitions counted here from the groups (Cai 2003: 1 EALMQKRH,
    // 2 VIYCWFT, 3 GNPSD), apart from the code under test.
    const std::string groups[3] = {"EALMQKRH", "VIYCWFT", "GNPSD"};
    const auto group = [&](char r) {
        for (int g = 0; g < 3; ++g)
            if (groups[g].find(r) != std::string::npos)
                return g;
        return -1;
    };
    int between[3] = {};
    for (std::size_t i = 0; i + 1 < protein.size(); ++i) {
        const int a = group(protein[i]);
        const int b = group(protein[i + 1]);
        if (a != b)
            ++between[a + b - 1]; // 0+1 -> 0, 0+2 -> 1, 1+2 -> 2
    }
    for (int k = 0; k < 3; ++k)
        EXPECT_DOUBLE_EQ(transition[15 + static_cast<std::size_t>(k)], between[k] / 310.0);
}

// The distribution from its definition, at lengths on both sides of 65,535 residues and with
// extended codes among the residues (they keep their place, in no group): the positions of each
// hydrophobicity group's members (Dubchak 1995: 1 RKEDQN, 2 GASTPHY, 3 CLVIMFW), picked at the
// ranks 1, floor(c/4), floor(c/2), floor(3c/4) (at least 1) and c.
TEST(Ctd, DistributionFromTheDefinitionAtEveryLength)
{
    const std::string groups[3] = {"RKEDQN", "GASTPHY", "CLVIMFW"};
    for (const std::size_t length : {1u, 2u, 9u, 311u, 65534u, 65535u, 70001u}) {
        std::string protein = RandomProtein(length, static_cast<unsigned>(length));
        for (std::size_t i = 3; i < protein.size(); i += 17)
            protein[i] = 'X';
        const TComputed c = Compute(protein, Sets({TFeatureSet::Ctd}));
        for (int g = 0; g < 3; ++g) {
            std::vector<std::size_t> at;
            for (std::size_t i = 0; i < protein.size(); ++i)
                if (groups[g].find(protein[i]) != std::string::npos)
                    at.push_back(i + 1);
            const std::size_t n = at.size();
            const std::size_t ranks[5] = {1, std::max<std::size_t>(1, n / 4), std::max<std::size_t>(1, n / 2),
                                          std::max<std::size_t>(1, n * 3 / 4), n};
            const char* percents[5] = {"0", "25", "50", "75", "100"};
            for (int p = 0; p < 5; ++p) {
                const double expected =
                    n == 0 ? 0.0 : static_cast<double>(at[ranks[p] - 1]) * 100.0 / static_cast<double>(length);
                EXPECT_EQ(c.At("ctd_d_hydrophobicity_" + std::to_string(g + 1) + "_" + percents[p]), expected)
                    << "length " << length << ", group " << g + 1 << ", " << percents[p] << " %";
            }
        }
    }
}

TEST(ConjointTriad, ShenNormalisation)
{
    // Classes (Shen 2007): A G V are 1, C is 7. AGVC: triads 111 and 117 once each, so
    // d = (f - min f) / max f = (1 - 0) / 1 for both and 0 for the other 341.
    const TComputed c = Compute("AGVC", Sets({TFeatureSet::Ctriad}));
    EXPECT_DOUBLE_EQ(c.At("ctriad_111"), 1.0);
    EXPECT_DOUBLE_EQ(c.At("ctriad_117"), 1.0);
    EXPECT_DOUBLE_EQ(Sum(c.Values), 2.0);
    // AAAAC: 111 twice, 117 once: 2 / 2 and 1 / 2.
    const TComputed d = Compute("AAAAC", Sets({TFeatureSet::Ctriad}));
    EXPECT_DOUBLE_EQ(d.At("ctriad_111"), 1.0);
    EXPECT_DOUBLE_EQ(d.At("ctriad_117"), 0.5);
}

TEST(Autocorrelation, AlternatingProteinGivesTheDefinitionsExtremes)
{
    // ACAC… (N = 40): every residue is ±δ from the mean. Moran (Moran 1950, as protr): lag 1
    // pairs +δ with −δ: (−δ²)/(δ²) = −1; lag 2: +1. Geary: (N−1)/(2(N−d)) Σ(P_i − P_i+d)² / Σ(P_i − P̄)²,
    // lag 1: 39/(2·39) · 39·4δ² / (40δ²) = 1.95; lag 2: 0.
    std::string protein;
    for (int i = 0; i < 20; ++i)
        protein += "AC";
    TFeatureOptions options = Sets({TFeatureSet::Moran, TFeatureSet::Geary, TFeatureSet::MoreauBroto});
    options.Lag = 2;
    options.Properties = {"CIDH920105"};
    const TComputed c = Compute(protein, options);
    EXPECT_TRUE(c.Warning.empty()) << c.Warning;
    EXPECT_NEAR(c.At("moran_CIDH920105_1"), -1.0, 1e-12);
    EXPECT_NEAR(c.At("moran_CIDH920105_2"), 1.0, 1e-12);
    EXPECT_NEAR(c.At("geary_CIDH920105_1"), 1.95, 1e-12);
    EXPECT_NEAR(c.At("geary_CIDH920105_2"), 0.0, 1e-12);
    // Moreau–Broto lag 1: the mean of z_A·z_C, z standardised over the 20 published values of
    // CIDH920105 (Cid et al. 1992) with the population standard deviation.
    const std::vector<double> z = Standardised({0.02, 0.77,  -1.04, -1.14, 1.35,  -0.8,  0.26,  1.81, -0.41, 1.14,
                                                1,    -0.77, -0.09, -1.1,  -0.42, -0.97, -0.77, 1.13, 1.71,  1.11});
    EXPECT_NEAR(c.At("moreau_broto_CIDH920105_1"), z[0] * z[1], 1e-12);
    EXPECT_NEAR(c.At("moreau_broto_CIDH920105_2"), (z[0] * z[0] + z[1] * z[1]) / 2, 1e-12);

    // An X at the end keeps its place and is left out of every pair: the 40 standard residues and
    // their 39 (lag 1) and 38 (lag 2) pairs give the same values.
    const TComputed x = Compute(protein + "X", options);
    for (const char* name : {"moran_CIDH920105_1", "moran_CIDH920105_2", "geary_CIDH920105_1", "geary_CIDH920105_2",
                             "moreau_broto_CIDH920105_1", "moreau_broto_CIDH920105_2"})
        EXPECT_NEAR(x.At(name), c.At(name), 1e-12) << name;
}

TEST(SequenceOrder, HandComputedCouplingAndQuasiSequenceOrder)
{
    // ACD, maxlag 2. Schneider–Wrede: d(A,C) = 0.112, d(C,D) = 0.847, d(A,D) = 0.819, so
    // τ1 = 0.112² + 0.847² = 0.729953, τ2 = 0.819² = 0.670761. Grantham: 195² + 154² = 61741, 126² = 15876.
    TFeatureOptions options = Sets({TFeatureSet::Socn, TFeatureSet::Qso});
    options.Lag = 2;
    const TComputed c = Compute("ACD", options);
    EXPECT_TRUE(c.Warning.empty()) << c.Warning;
    EXPECT_NEAR(c.At("socn_sw_1"), 0.729953, 1e-12);
    EXPECT_NEAR(c.At("socn_sw_2"), 0.670761, 1e-12);
    EXPECT_DOUBLE_EQ(c.At("socn_gr_1"), 61741.0);
    EXPECT_DOUBLE_EQ(c.At("socn_gr_2"), 15876.0);
    // Chou 2000, w = 0.1: X_r = f_r / (1 + w Στ), X_d = w τ_d / (1 + w Στ); 1 + 0.1 × 1.400714 = 1.1400714.
    EXPECT_NEAR(c.At("qso_sw_A"), (1.0 / 3) / 1.1400714, 1e-12); // 0.29237934863…
    EXPECT_NEAR(c.At("qso_sw_1"), 0.0729953 / 1.1400714, 1e-12); // 0.06402695480…
    EXPECT_NEAR(c.At("qso_gr_2"), 1587.6 / 7762.7, 1e-12);
    EXPECT_NEAR(Sum(c.Block("qso_sw_")), 1.0, 1e-12);
    EXPECT_NEAR(Sum(c.Block("qso_gr_")), 1.0, 1e-12);

    options.Grantham = false;
    EXPECT_EQ(Compute("ACD", options).Names.size(), 2u + 22);
}

TEST(PseudoComposition, ChouDefinitions)
{
    // PseAAC (Chou 2001), λ = 1, w = 0.05, on AC: θ1 = Θ(A, C), the mean over the three
    // standardised properties of (H(C) − H(A))²; X_u = f_u / (1 + wθ1), X_21 = wθ1 / (1 + wθ1).
    const std::vector<double> h1 = Standardised(Hydrophobicity);
    const std::vector<double> h2 = Standardised(Hydrophilicity);
    const std::vector<double> m = Standardised(SideChainMass);
    const double theta =
        ((h1[1] - h1[0]) * (h1[1] - h1[0]) + (h2[1] - h2[0]) * (h2[1] - h2[0]) + (m[1] - m[0]) * (m[1] - m[0])) / 3;
    TFeatureOptions options = Sets({TFeatureSet::Paac, TFeatureSet::Apaac});
    options.Lambda = 1;
    const TComputed c = Compute("AC", options);
    EXPECT_NEAR(c.At("paac_A"), 0.5 / (1 + 0.05 * theta), 1e-12);
    EXPECT_NEAR(c.At("paac_lambda1"), 0.05 * theta / (1 + 0.05 * theta), 1e-12);
    // Amphiphilic (Chou 2005), w = 0.5: τ1 = H1(A)·H1(C), τ2 = H2(A)·H2(C) over the one pair.
    const double tau1 = h1[0] * h1[1];
    const double tau2 = h2[0] * h2[1];
    const double below = 1 + 0.5 * (tau1 + tau2);
    EXPECT_NEAR(c.At("apaac_C"), 0.5 / below, 1e-12);
    EXPECT_NEAR(c.At("apaac_hydrophobicity_1"), 0.5 * tau1 / below, 1e-12);
    EXPECT_NEAR(c.At("apaac_hydrophilicity_1"), 0.5 * tau2 / below, 1e-12);

    // Both sum to 1 by construction, whatever the protein.
    const TComputed r = Compute(RandomProtein(120, 3), Sets({TFeatureSet::Paac, TFeatureSet::Apaac}));
    EXPECT_NEAR(Sum(r.Block("paac_")), 1.0, 1e-12);
    EXPECT_NEAR(Sum(r.Block("apaac_")), 1.0, 1e-12);
}

TEST(ShortAndExtended, EmptyValuesWithAWarningAndExtendedCodesLeftOut)
{
    // λ = 30 needs more than 30 residues: empty values, the warning says why; aac still there.
    const TComputed shortOne = Compute("MKV", Sets({TFeatureSet::Aac, TFeatureSet::Paac, TFeatureSet::Moran}));
    EXPECT_DOUBLE_EQ(shortOne.At("aac_M"), 1.0 / 3);
    EXPECT_TRUE(std::isnan(shortOne.At("paac_A")));
    EXPECT_TRUE(std::isnan(shortOne.At("moran_CIDH920105_1")));
    EXPECT_EQ(shortOne.Warning,
              "paac: lambda 30 needs more than 30 residues, the protein has 3 residues; "
              "moran: lag 30 needs more than 30 residues, the protein has 3 residues");
    for (const double v : shortOne.Values)
        EXPECT_NE(v, -1.0); // every value written

    // X keeps its place: AXC has no standard neighbours, A and C are half each, and the
    // distribution counts positions in the whole protein (C at 3 of 3).
    const TComputed x = Compute("AXC", Sets({TFeatureSet::Aac, TFeatureSet::Dpc, TFeatureSet::Ctd}));
    EXPECT_DOUBLE_EQ(x.At("aac_A"), 0.5);
    EXPECT_DOUBLE_EQ(x.At("aac_C"), 0.5);
    EXPECT_TRUE(std::isnan(x.At("dpc_AC")));
    EXPECT_DOUBLE_EQ(x.At("ctd_d_hydrophobicity_3_100"), 100.0);
    EXPECT_EQ(x.Warning,
              "dpc: no pair of standard residues 1 apart; ctd: transitions need two consecutive standard "
              "residues");
    const TComputed xs = Compute("XX", Sets({TFeatureSet::Aac}));
    EXPECT_TRUE(std::isnan(xs.At("aac_A")));
    EXPECT_EQ(xs.Warning, "aac: no standard residue");
    // Lowercase codes read as their residues (the walk has already accepted them).
    EXPECT_DOUBLE_EQ(Compute("ak", Sets({TFeatureSet::Aac})).At("aac_K"), 0.5);
}

} // namespace

// The lag sums of the sequence-order sets are each lag's terms added in the order of the residues
// (the definitions' sums, Chou 2001 and 2000), to the bit: at lengths around the lags, where few
// lags still reach a partner, and longer, with every lag count up to 30.
TEST(PseudoComposition, LagSumsAddTheTermsInOrderToTheBit)
{
    const std::vector<double> z[3] = {Standardised(Hydrophobicity), Standardised(Hydrophilicity),
                                      Standardised(SideChainMass)};
    const auto index = [](char r) { return std::string_view(AAindexResidues).find(r); };
    for (const std::size_t length : {2u, 9u, 31u, 33u, 40u, 64u, 257u})
        for (const int lambda : {1, 7, 8, 9, 16, 30}) {
            if (static_cast<std::size_t>(lambda) >= length)
                continue;
            const std::string protein = RandomProtein(length, static_cast<unsigned>(length * 31 + lambda));
            TFeatureOptions options = Sets({TFeatureSet::Paac});
            options.Lambda = lambda;
            const TComputed c = Compute(protein, options);
            double theta[30] = {};
            for (int k = 1; k <= lambda; ++k) {
                double sum = 0.0;
                for (std::size_t i = 0; i + static_cast<std::size_t>(k) < length; ++i) {
                    const std::size_t a = index(protein[i]);
                    const std::size_t b = index(protein[i + static_cast<std::size_t>(k)]);
                    double term = 0.0;
                    for (int j = 0; j < 3; ++j)
                        term += (z[j][b] - z[j][a]) * (z[j][b] - z[j][a]);
                    sum += term / 3.0;
                }
                theta[k - 1] = sum / static_cast<double>(length - static_cast<std::size_t>(k));
            }
            double total = 0.0;
            for (int k = 0; k < lambda; ++k)
                total += theta[k];
            const double below = 1.0 + 0.05 * total;
            for (int k = 1; k <= lambda; ++k)
                EXPECT_EQ(c.At("paac_lambda" + std::to_string(k)), 0.05 * theta[k - 1] / below)
                    << "length " << length << ", lambda " << lambda << ", lag " << k;
        }
}
