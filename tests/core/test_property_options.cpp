// The options of the properties: pK sets, charge at any pH, GRAVY and profiles on any residue
// scale, the extended residue set, and ProtParam's remaining values (half-life, atoms, secondary
// structure fractions). Expected values come from Biopython 1.80 (Debian python3-biopython),
// EMBOSS 6.6 (Debian emboss) or the published tables, each run or read once; the comments say which.

#include "aaindex.h"
#include "pk_sets.h"
#include "profile_paths.h"
#include "properties.h"
#include "record_walk.h"
#include "residue_scales.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr const char* Ubiquitin = "MQIFVKTLTGKTITLEVEPSDTIENVKAKIQDKEGIPPDQQRLIFAGKQLEDGRTLSDYNIQKESTLHLVLRLRGG";
constexpr const char* InsulinB = "FVNQHLCGSHLVEALYLVCGERGFFYTPKTGIVEQCCTSICSLYQLENYCN";
// Begins with A and ends with D: both of Bjellqvist's terminal-residue pKs apply.
constexpr const char* AThroughD = "ARNDCEQGHILKMFPSTWYVD";

TPropertyOptions WithPKSet(const char* name)
{
    TPropertyOptions options;
    options.PKSet = FindPKSet(name);
    EXPECT_NE(options.PKSet, nullptr) << name;
    return options;
}

TEST(PKSets, NamesAnyCaseAndTheDefault)
{
    EXPECT_EQ(PKSets.size(), 15u);
    EXPECT_EQ(FindPKSet("ipc_PROTEIN"), &PKSets[13]);
    EXPECT_EQ(FindPKSet("emboss")->Name, "EMBOSS");
    EXPECT_EQ(FindPKSet("Bjellqvist "), nullptr);
    EXPECT_EQ(FindPKSet(""), nullptr);
    EXPECT_NE(PKSetNames().find("Bjellqvist, EMBOSS, DTASelect"), std::string::npos);
    // The default is Bjellqvist's, with its terminal-residue pKs.
    const TProteinProperties p = ComputeProperties(AThroughD, ShippedTable());
    EXPECT_EQ(p.Ionizable.PKs, &BjellqvistPKSet);
    EXPECT_EQ(p.Ionizable.NTermPK, 7.59);
    EXPECT_EQ(p.Ionizable.CTermPK, 4.55);
    EXPECT_EQ(ComputeProperties(AThroughD, ShippedTable(), WithPKSet("Dawson")).Ionizable.NTermPK, 8.2);
}

TEST(PKSets, IsoelectricPointAndChargeAtAnyPH)
{
    struct TCase {
        const char* seq;
        const char* set;
        double pI, charge74, charge55; // NaN: no independent value
    };
    constexpr double none = std::numeric_limits<double>::quiet_NaN();
    const TCase cases[] = {
        // Biopython 1.80: ProteinAnalysis(seq).isoelectric_point(), .charge_at_pH(7.4), .charge_at_pH(5.5)
        {Ubiquitin, "Bjellqvist", 6.561573, -0.689673, 1.393748},
        {InsulinB, "Bjellqvist", 5.394839, -2.524384, -0.171052},
        {AThroughD, "Bjellqvist", 5.493966, -1.381828, -0.005956},
        // EMBOSS 6.6 iep (its Epk.dat): "Isoelectric Point = 7.0114", "= 5.4589"
        {Ubiquitin, "EMBOSS", 7.0114, none, none},
        {InsulinB, "emboss", 5.4589, none, none},
    };
    for (const TCase& c : cases) {
        const TProteinProperties p = ComputeProperties(c.seq, ShippedTable(), WithPKSet(c.set));
        // Both search to about 1e-4; iep reports 4 decimals.
        EXPECT_NEAR(p.IsoelectricPoint, c.pI, 0.0015) << c.seq << " " << c.set;
        if (!std::isnan(c.charge74)) {
            EXPECT_NEAR(NetCharge(p.Ionizable, 7.4), c.charge74, 1e-5) << c.seq;
            EXPECT_NEAR(NetCharge(p.Ionizable, 5.5), c.charge55, 1e-5) << c.seq;
        }
    }
    // Every set gives a pI where its own charge is 0, and a lower pI with more acid.
    for (const TPKSet& set : PKSets) {
        TPropertyOptions options;
        options.PKSet = &set;
        const TProteinProperties p = ComputeProperties(Ubiquitin, ShippedTable(), options);
        EXPECT_NEAR(NetCharge(p.Ionizable, p.IsoelectricPoint), 0.0, 0.001) << set.Name;
        EXPECT_LT(ComputeProperties(std::string(Ubiquitin) + "DDDD", ShippedTable(), options).IsoelectricPoint,
                  p.IsoelectricPoint)
            << set.Name;
    }
}

TEST(PKSets, AnotherSetForGroupsAlreadyCounted)
{
    // Switching a counted chain to another set gives what counting with that set gives, the
    // terminal-residue pKs of Bjellqvist's set included, and switching back restores them.
    for (const char* seq : {Ubiquitin, AThroughD, "ED", "K"})
        for (const TPKSet& set : PKSets) {
            TPropertyOptions options;
            options.PKSet = &set;
            const TProteinProperties direct = ComputeProperties(seq, ShippedTable(), options);
            const TIonizableGroups bjellqvist = ComputeProperties(seq, ShippedTable()).Ionizable;
            const TIonizableGroups switched = IonizableWithPKSet(bjellqvist, set);
            EXPECT_EQ(switched.NTermPK, direct.Ionizable.NTermPK) << seq << " " << set.Name;
            EXPECT_EQ(switched.CTermPK, direct.Ionizable.CTermPK) << seq << " " << set.Name;
            EXPECT_EQ(FindIsoelectricPoint(switched), direct.IsoelectricPoint) << seq << " " << set.Name;
            const TIonizableGroups back = IonizableWithPKSet(switched, BjellqvistPKSet);
            EXPECT_EQ(back.NTermPK, bjellqvist.NTermPK) << seq;
            EXPECT_EQ(back.CTermPK, bjellqvist.CTermPK) << seq;
        }
    // EMBOSS 6.6 iep: "Isoelectric Point = 7.0114" for ubiquitin.
    const TIonizableGroups emboss =
        IonizableWithPKSet(ComputeProperties(Ubiquitin, ShippedTable()).Ionizable, *FindPKSet("EMBOSS"));
    EXPECT_NEAR(FindIsoelectricPoint(emboss), 7.0114, 0.0015);
    // Without residues there are no termini to give pKs to.
    EXPECT_FALSE(IonizableWithPKSet(TIonizableGroups{}, *FindPKSet("EMBOSS")).HasTermini);
}

TEST(ResidueScales, GravyOnEachScale)
{
    // Biopython 1.80: sum(ProtParamData.<scale>[a] for a in ubiquitin) / 76, rounded to 6 places.
    // Engelman: Biopython's `eg` lists the GES values with the opposite sign.
    const std::pair<const char*, double> cases[] = {
        {"KyteDoolittle", -0.489474}, {"HoppWoods", 0.273684},  {"Eisenberg", -0.081974},
        {"Engelman", -2.065789},      {"AbrahamLeo", 0.212105}, {"BlackMould", 0.4885},
        {"BullBreese", -0.051184},    {"Fauchere", 0.289211},   {"Guy", 0.121711},
        {"Miyazawa", 5.358816},       {"Roseman", -0.653158},   {"SweetEisenberg", -0.116579},
        {"Rose", 0.710526},           {"parker", 1.685526},
    };
    for (const auto& [name, gravy] : cases) {
        TPropertyOptions options;
        options.GravyScale = FindResidueScale(name);
        ASSERT_NE(options.GravyScale, nullptr) << name;
        EXPECT_NEAR(ComputeProperties(Ubiquitin, ShippedTable(), options).Gravy, gravy, 5e-7) << name;
    }
    EXPECT_EQ(ResidueScales.size(), 15u);
    EXPECT_EQ(FindResidueScale("kyte"), nullptr);
    EXPECT_NE(ResidueScaleNames().find("KyteDoolittle, HoppWoods"), std::string::npos);
}

// EMBOSS 6.6 octanol on ubiquitin (-graph data -plotoctanol -plotinterface): it plots minus the
// sum of a window's values at its centre, so the profile's mean is that number over -width.
TEST(ResidueScales, WhiteWimleyScalesAreEmbossOctanols)
{
    struct Case {
        const char* name;
        int width;
        std::vector<std::pair<double, double>> plotted; // centre, octanol's value
    };
    const Case cases[] = {
        // -width 9: the first and last centres; -width 19: centres 10 and 39.
        {"WhiteWimleyOctanol", 9, {{5, 1.14}, {6, -0.68}, {7, -2.71}, {71, 0.580002}}},
        {"WhiteWimleyInterface", 9, {{5, 0.31}, {6, 0.07}, {7, -0.34}, {71, 0.370003}}},
        {"whitewimleyoctanol", 19, {{10, -7.92}, {39, -17.429998}}},
        {"WhiteWimleyInterface", 19, {{10, -4.66}, {39, -7.479999}}},
    };
    for (const Case& c : cases) {
        const TResidueScale* scale = FindResidueScale(c.name);
        ASSERT_NE(scale, nullptr) << c.name;
        const std::vector<TCurvePoint> profile = ScaleProfile(Ubiquitin, *scale, c.width, 1.0);
        ASSERT_EQ(profile.size(), 77u - static_cast<std::size_t>(c.width)) << c.name;
        for (const auto& [centre, value] : c.plotted) {
            const TCurvePoint& point = profile[static_cast<std::size_t>(centre) - 1 - c.width / 2];
            EXPECT_EQ(point.X, centre) << c.name;
            EXPECT_NEAR(point.Y, -value / c.width, 5e-6 / c.width) << c.name << " " << centre;
        }
    }
    // GRAVY is the window of the whole chain: -width 75 on ubiquitin's first 75 residues gives
    // -57.990017 (octanol) and -25.679998 (interface) at its one centre, 38, summed in single
    // precision.
    const std::string first75 = std::string(Ubiquitin).substr(0, 75);
    for (const auto& [name, plotted] :
         {std::pair{"WhiteWimleyOctanol", -57.990017}, {"WhiteWimleyInterface", -25.679998}}) {
        TPropertyOptions options;
        options.GravyScale = FindResidueScale(name);
        EXPECT_NEAR(ComputeProperties(first75, ShippedTable(), options).Gravy, -plotted / 75, 5e-5 / 75) << name;
    }
    EXPECT_NE(ResidueScaleNames().find("WhiteWimleyOctanol, WhiteWimleyInterface"), std::string::npos);
}

TEST(ResidueScales, ProfileWithEdgeWeights)
{
    // Biopython 1.80: ProteinAnalysis(ubiquitin).protein_scale(ProtParamData.kd, 9, 0.4): 68 values.
    const std::vector<TCurvePoint> profile = ScaleProfile(Ubiquitin, KyteDoolittleScale, 9, 0.4);
    ASSERT_EQ(profile.size(), 68u);
    const double first[] = {1.095, 0.704167, 0.5375, 0.100833, -0.013333};
    for (std::size_t i = 0; i < std::size(first); ++i) {
        EXPECT_EQ(profile[i].X, static_cast<double>(i + 5)); // the centre of residues i+1..i+9
        EXPECT_NEAR(profile[i].Y, first[i], 5e-7) << i;
    }
    const double last[] = {1.228333, 0.998333, 0.363333};
    for (std::size_t i = 0; i < std::size(last); ++i)
        EXPECT_NEAR(profile[65 + i].Y, last[i], 5e-7) << i;
    EXPECT_EQ(profile.back().X, 72.0);

    // Edge 1 is the plain mean the window has always drawn.
    const std::vector<TCurvePoint> plain = ScaleProfile(Ubiquitin, KyteDoolittleScale, 9, 1.0);
    const std::vector<TCurvePoint> shown = HydropathyProfile(Ubiquitin, 9, 0);
    ASSERT_EQ(plain.size(), shown.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
        EXPECT_EQ(plain[i].X, shown[i].X);
        EXPECT_NEAR(plain[i].Y, shown[i].Y, 1e-12);
    }

    // Edge 0 with window 3: only the centre counts.
    const std::vector<TCurvePoint> centre = ScaleProfile("AIR", KyteDoolittleScale, 3, 0.0);
    ASSERT_EQ(centre.size(), 1u);
    EXPECT_DOUBLE_EQ(centre[0].Y, 4.5);
    // A residue without a value weighs nothing: (1.8 + 4.5) / 2 (Kyte & Doolittle's A and I).
    ASSERT_EQ(ScaleProfile("AXI", KyteDoolittleScale, 3, 1.0).size(), 1u);
    EXPECT_DOUBLE_EQ(ScaleProfile("AXI", KyteDoolittleScale, 3, 1.0)[0].Y, 3.15);
    EXPECT_TRUE(ScaleProfile("XXX", KyteDoolittleScale, 3, 1.0).empty());

    for (const auto& [window, edge] : {std::pair{8, 1.0}, {0, 1.0}, {-3, 1.0}, {9, 1.5}, {9, -0.1}, {77, 1.0}})
        EXPECT_TRUE(ScaleProfile(Ubiquitin, KyteDoolittleScale, window, edge).empty()) << window << " " << edge;
}

TEST(ResidueScales, OneProfileForEveryFrontEnd)
{
    // An X has no Kyte–Doolittle value: it leaves the divisor, so every window of A's and one X
    // means A's 1.8 (Kyte & Doolittle 1982), not 8 × 1.8 / 9 = 1.6.
    const std::vector<TCurvePoint> withX = ResidueProfile("AAAAXAAAAAAAAAAA", KyteDoolittleScale, 9);
    ASSERT_EQ(withX.size(), 8u);
    for (const TCurvePoint& p : withX)
        EXPECT_NEAR(p.Y, 1.8, 1e-12) << p.X;
    // Over the 20 codes the whole-tenths path stands in, thinned or not, with the same means.
    std::string chain;
    for (uint32_t i = 0, state = 7; i < 30000; ++i) {
        state = state * 1103515245u + 12345u;
        chain += "ACDEFGHIKLMNPQRSTVWY"[(state >> 16) % 20];
    }
    for (const std::size_t maxPoints : {std::size_t{0}, std::size_t{1000}}) {
        const std::vector<TCurvePoint> fast = ResidueProfile(chain, KyteDoolittleScale, 9, 1.0, maxPoints);
        EXPECT_EQ(fast, HydropathyProfile(chain, 9, maxPoints));
        const std::vector<TCurvePoint> general = ScaleProfile(chain, KyteDoolittleScale, 9, 1.0, 0);
        for (const TCurvePoint& p : fast)
            ASSERT_NEAR(p.Y, general[static_cast<std::size_t>(p.X) - 5].Y, 1e-12) << p.X;
    }
    // Another scale, a weighted window or a lowercase byte takes the general path.
    EXPECT_EQ(ResidueProfile(Ubiquitin, KyteDoolittleScale, 9, 0.4),
              ScaleProfile(Ubiquitin, KyteDoolittleScale, 9, 0.4));
    EXPECT_EQ(ResidueProfile("AAaAA", KyteDoolittleScale, 3), ScaleProfile("AAaAA", KyteDoolittleScale, 3));
    // Kyte–Doolittle's plain mean also takes even windows, centred between two residues.
    ASSERT_EQ(ResidueProfile("AAAA", KyteDoolittleScale, 2).size(), 3u);
    EXPECT_EQ(ResidueProfile("AAAA", KyteDoolittleScale, 2).front().X, 1.5);
}

TEST(ResidueScales, ThinnedProfileKeepsTheEndsAndEveryExtreme)
{
    // A long chain of every residue in a scrambled order: far more windows than points.
    std::string chain;
    for (uint32_t i = 0, state = 1; i < 50000; ++i) {
        state = state * 1103515245u + 12345u;
        chain += "ACDEFGHIKLMNPQRSTVWY"[(state >> 16) % 20];
    }
    for (const TResidueScale* scale : {&KyteDoolittleScale, FindResidueScale("HoppWoods")})
        for (const int window : {3, 9, 41}) {
            const std::vector<TCurvePoint> all = ScaleProfile(chain, *scale, window, 0.5);
            const std::vector<TCurvePoint> thinned = ScaleProfile(chain, *scale, window, 0.5, 1000);
            ASSERT_EQ(all.size(), chain.size() - static_cast<std::size_t>(window) + 1);
            EXPECT_LE(thinned.size(), 1000u);
            EXPECT_GT(thinned.size(), 900u);
            EXPECT_EQ(thinned.front(), all.front());
            EXPECT_EQ(thinned.back(), all.back());
            const auto byY = [](const TCurvePoint& a, const TCurvePoint& b) { return a.Y < b.Y; };
            EXPECT_EQ(std::min_element(thinned.begin(), thinned.end(), byY)->Y,
                      std::min_element(all.begin(), all.end(), byY)->Y);
            EXPECT_EQ(std::max_element(thinned.begin(), thinned.end(), byY)->Y,
                      std::max_element(all.begin(), all.end(), byY)->Y);
            for (std::size_t i = 1; i < thinned.size(); ++i)
                ASSERT_LT(thinned[i - 1].X, thinned[i].X) << "in position order";
            for (const TCurvePoint& p : thinned)
                ASSERT_EQ(p, all[static_cast<std::size_t>(p.X) - static_cast<std::size_t>(window / 2) - 1]);
        }
    // As few points as the chart asks for, or every run when they are fewer.
    EXPECT_EQ(ScaleProfile(Ubiquitin, KyteDoolittleScale, 9, 1.0, 1000).size(), 68u);
}

TEST(ProtParamValues, HalfLifeAtomsAndStructureFractions)
{
    struct TCase {
        const char* seq;
        const char* mammalian;
        const char* yeast;
        const char* ecoli;
        int64_t atoms;
        double helix, turn, sheet;
    };
    const TCase cases[] = {
        // Half-lives: the published N-end-rule tables (Gonda et al. 1989; Bachmair et al. 1986;
        // Tobias et al. 1991) for M, F, A. Atoms: the sum of ExPASy ProtParam's formula
        // C378H629N105O118S1 for ubiquitin. Fractions: Biopython 1.80 secondary_structure_fraction().
        {Ubiquitin, "30 h", ">20 h", ">10 h", 1231, 0.302632, 0.184211, 0.236842},
        {InsulinB, "1.1 h", "3 min", "2 min", -1, 0.372549, 0.215686, 0.215686},
        {AThroughD, "4.4 h", ">20 h", ">10 h", -1, 0.285714, 0.190476, 0.190476},
        // Pro: no E. coli value; Arg: the shortest.
        {"PG", ">20 h", ">20 h", "?", -1, 0.0, 1.0, 0.0},
        {"RG", "1 h", "2 min", "2 min", -1, 0.0, 0.5, 0.0},
    };
    for (const TCase& c : cases) {
        const TProteinProperties p = ComputeProperties(c.seq, ShippedTable());
        EXPECT_EQ(p.HalfLifeMammalian, c.mammalian) << c.seq;
        EXPECT_EQ(p.HalfLifeYeast, c.yeast) << c.seq;
        EXPECT_EQ(p.HalfLifeEColi, c.ecoli) << c.seq;
        if (c.atoms >= 0) {
            EXPECT_EQ(p.AtomCount, c.atoms) << c.seq;
        }
        EXPECT_NEAR(p.HelixFraction, c.helix, 5e-7) << c.seq;
        EXPECT_NEAR(p.TurnFraction, c.turn, 5e-7) << c.seq;
        EXPECT_NEAR(p.SheetFraction, c.sheet, 5e-7) << c.seq;
    }
}

TEST(ExtendedResidues, HowEachCodeEntersTheValues)
{
    TPropertyOptions extended;
    extended.Residues = TResidueSet::Extended;
    struct TCase {
        const char* seq;
        double molWeight; // EMBOSS 6.6 pepstats "Molecular weight"
        const char* formula;
        int64_t atoms;
    };
    const TCase cases[] = {
        // Formulas: the residue formulas (U C3H5NOSe, O C12H19N3O2) plus one water, summed by hand.
        {"MKTUAVLG", 868.95, "C34H63N9O10S1Se1", 118},
        {"MAOK", 585.76, "C26H47N7O6S1", 87},
        // Hill notation leaves out an element of count 0: no S here, Se after O.
        {"GUG", 282.16, "C7H13N3O4Se1", 28},
        // An ambiguity code has no formula.
        {"MKTXAVLGBZJ", 1194.17, "", -1},
    };
    for (const TCase& c : cases) {
        const TProteinProperties p = ComputeProperties(c.seq, ShippedTable(), extended);
        EXPECT_NEAR(p.MolWeight, c.molWeight, 0.01) << c.seq;
        EXPECT_EQ(p.FormulaText(), c.formula) << c.seq;
        EXPECT_EQ(p.FormulaKnown, c.atoms >= 0) << c.seq;
        if (c.atoms >= 0) {
            EXPECT_EQ(p.AtomCount, c.atoms) << c.seq;
        }
    }
    // Monoisotopic: C34 H63 N9 O10 S Se with 80Se (element masses as the formula's).
    EXPECT_NEAR(ComputeProperties("MKTUAVLG", ShippedTable(), extended).MonoisotopicMass, 869.3584, 0.0001);

    const TProteinProperties x = ComputeProperties("MKTXAVLGBZJ", ShippedTable(), extended);
    EXPECT_EQ(x.ResidueCount, 11);
    // Only MK KT AV VL LG have weights, each 1 (Guruprasad et al. 1990): 10 / 11 * 5.
    EXPECT_NEAR(x.InstabilityIndex, 50.0 / 11.0, 1e-9);
    // A, V, L and J in 11 residues; J weighs as I or L (Ikai 1980): (1 + 2.9 + 3.9 * 2) * 100 / 11.
    EXPECT_NEAR(x.AliphaticIndex, 11.7 * 100.0 / 11.0, 1e-9);
    // U, O and the ambiguity codes carry no charge: the pI of the chain without them.
    EXPECT_EQ(ComputeProperties("MKTUAVLG", ShippedTable(), extended).IsoelectricPoint,
              ComputeProperties("MKTAVLG", ShippedTable()).IsoelectricPoint);
    // GRAVY over the residues with a value: M K T A V L G (Kyte & Doolittle).
    EXPECT_NEAR(x.Gravy, (1.9 - 3.9 - 0.7 + 1.8 + 4.2 + 3.8 - 0.4) / 7.0, 1e-12);
    // The half-life of a chain that begins with one of the six is unknown.
    EXPECT_EQ(ComputeProperties("UMK", ShippedTable(), extended).HalfLifeMammalian, "?");
    // The standard set leaves them out, as it always did.
    EXPECT_EQ(ComputeProperties("MKTUAVLG", ShippedTable()).ResidueCount, 7);
}

TEST(ExtendedResidues, EveryWalkAcceptsTheSameCodes)
{
    TWalkOptions extended;
    extended.Residues = TResidueSet::Extended;
    const std::string seq = "MKUOBZJXA";
    const std::array<int32_t, 6> one{1, 1, 1, 1, 1, 1};

    TCounterBlock plain;
    EXPECT_FALSE(WalkProtein(seq, extended, ShippedTable(), TStatistic::Number, plain));
    EXPECT_EQ(plain.ResidueCount, 9);
    EXPECT_EQ(plain.ExtendedCounts, one);
    EXPECT_EQ(plain.AACounts[StandardIndex('M')], 1);

    // The record walker, with a trailing stop and line ends after it.
    TRecordWalker walker(extended, ShippedTable());
    TCounterBlock record;
    const TRecordWalk walk = walker.Walk("MKUO\r\nBZJXA\n*\n", record);
    EXPECT_FALSE(walk.Error);
    EXPECT_TRUE(walk.Stop);
    EXPECT_EQ(walk.LineEnds, 3);
    EXPECT_EQ(record.ResidueCount, 9);
    EXPECT_EQ(record.ExtendedCounts, one);
    EXPECT_NEAR(record.TotalMolWeight, plain.TotalMolWeight, 1e-9);

    // The pair walk gives the properties of the decoded residues.
    TCounterBlock paired;
    TResiduePairs pairs;
    EXPECT_FALSE(WalkProtein(seq, extended, ShippedTable(), TStatistic::Properties, paired, pairs));
    TPropertyOptions options;
    options.Residues = TResidueSet::Extended;
    EXPECT_EQ(ComputeProperties(pairs, ShippedTable(), options).MolWeight,
              ComputeProperties(DecodeResidues(seq, extended, ShippedTable()), ShippedTable(), options).MolWeight);
    EXPECT_EQ(DecodeResidues(seq, extended, ShippedTable()), seq);

    // 3-letter codes of their own; lowercase where allowed.
    TWalkOptions code3 = extended;
    code3.Code3 = true;
    EXPECT_EQ(DecodeResidues("MetSecPylAsxGlxXleXaaAla", code3, ShippedTable()), "MUOBZJXA");
    TCounterBlock placeholder;
    EXPECT_EQ(WalkProtein("Met---", code3, ShippedTable(), TStatistic::Number, placeholder).Kind,
              TWalkError::TKind::Code3);
    TWalkOptions lower = extended;
    lower.LowercaseCode1 = true;
    EXPECT_EQ(DecodeResidues("mkuobzjx", lower, ShippedTable()), "MKUOBZJX");

    // A stop anywhere but at the end, a second stop, and the standard set are refused as before.
    for (const char* body : {"MK*A", "MK**", "M*\nK"}) {
        TCounterBlock counters;
        EXPECT_EQ(walker.Walk(body, counters).Error.Kind, TWalkError::TKind::Code1) << body;
    }
    TRecordWalker standard({}, ShippedTable());
    TCounterBlock counters;
    const TRecordWalk refused = standard.Walk("MKU*", counters);
    EXPECT_EQ(refused.Error.Position, 3);
    EXPECT_FALSE(refused.Stop);
}

// Kyte and Doolittle (1982): a mean of at least 1.6 over 19 residues marks a stretch that may span
// a membrane. Blocks of Asp (-3.5) and Ile (4.5) make the means easy to work out by hand: a window
// holding k Ile has the mean (8k - 66.5) / 19, at least 1.6 from k = 13 on.
TEST(PropertyOptions, HydrophobicStretchesByKyteAndDoolittlesRule)
{
    const auto chain = [](std::initializer_list<std::pair<char, int>> blocks) {
        std::string text;
        for (const auto& [letter, count] : blocks)
            text.append(static_cast<std::size_t>(count), letter);
        return text;
    };
    struct TCase {
        const char* Name;
        std::string Residues;
        std::vector<TStretch> Expected;
    };
    const TCase cases[] = {
        {.Name = "no chain", .Residues = "", .Expected = {}},
        {.Name = "shorter than the window", .Residues = std::string(18, 'I'), .Expected = {}},
        {.Name = "ubiquitin", .Residues = Ubiquitin, .Expected = {}},
        // Ile 31 to 60: centres 34 to 57 (k = c - 21 and 70 - c), whose windows cover 25 to 66.
        {.Name = "one block", .Residues = chain({{'D', 30}, {'I', 30}, {'D', 30}}), .Expected = {{25, 66}}},
        // The second block, Ile 101 to 130: centres 104 to 127, covering 95 to 136.
        {.Name = "two apart",
         .Residues = chain({{'D', 30}, {'I', 30}, {'D', 40}, {'I', 30}, {'D', 30}}),
         .Expected = {{25, 66}, {95, 136}}},
        // The second block, Ile 73 to 102: centres 76 to 99, covering 67 to 108, which touches the
        // first stretch: one.
        {.Name = "two touching",
         .Residues = chain({{'D', 30}, {'I', 30}, {'D', 12}, {'I', 30}, {'D', 30}}),
         .Expected = {{25, 108}}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(HydrophobicStretches(c.Residues), c.Expected) << c.Name;
}

} // namespace

// Every AAindex index is a scale by its accession; one with NA leaves that residue out of GRAVY's
// sum and divisor and out of the profile's windows. Values from the database's own rows.
TEST(ResidueScales, AAindexAccessionsAreScales)
{
    EXPECT_EQ(AAindexEntries().size(), 566u);
    const TResidueScale* kd = FindResidueScale("kytj820101");
    ASSERT_NE(kd, nullptr);
    EXPECT_EQ(kd->Name, "KYTJ820101");
    EXPECT_EQ(kd->Values, KyteDoolittleScale.Values); // the alias holds the same values
    EXPECT_NE(FindAAindexEntry("HOPT810101"), nullptr);
    EXPECT_EQ(FindAAindexEntry("HOPT81010"), nullptr);
    // The names of the 15 come first.
    EXPECT_EQ(FindResidueScale("Engelman"), &ResidueScales[4]);

    // ROSM880104 (Roseman 1988, neutral form): no value for P and R. "MRPA": (0.96 + 0.39) / 2.
    TPropertyOptions options;
    options.GravyScale = FindResidueScale("ROSM880104");
    ASSERT_NE(options.GravyScale, nullptr);
    EXPECT_NEAR(ComputeProperties("MRPA", ShippedTable(), options).Gravy, (0.96 + 0.39) / 2.0, 1e-12);
    // Only residues without a value: no GRAVY (an empty column).
    EXPECT_TRUE(std::isnan(ComputeProperties("PRRP", ShippedTable(), options).Gravy));
    // The profile's windows of 3 over "MRPAW": M R P -> 0.96; R P A -> 0.39; P A W -> (0.39 + 2.13) / 2.
    const std::vector<TCurvePoint> profile = ScaleProfile("MRPAW", *options.GravyScale, 3);
    ASSERT_EQ(profile.size(), 3u);
    EXPECT_NEAR(profile[0].Y, 0.96, 1e-12);
    EXPECT_NEAR(profile[1].Y, 0.39, 1e-12);
    EXPECT_NEAR(profile[2].Y, (0.39 + 2.13) / 2.0, 1e-12);

    // Searchable by words of the description, source or accession, in any case.
    const std::vector<const TAAindexEntry*> found = SearchAAindex("hydropathy kyte");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->Scale.Name, "KYTJ820101");
    EXPECT_GT(SearchAAindex("hydrophobicity").size(), 20u);
    EXPECT_EQ(SearchAAindex("").size(), 566u);
    EXPECT_NE(ResidueScaleNames().find("AAindex accession"), std::string::npos);
}
