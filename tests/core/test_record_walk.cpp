#include "properties.h"
#include "protein.h"
#include "record_walk.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct WalkRun {
    TWalkError error;
    TCounterBlock counters;
};

// What the window computes for the record: its text as the protein field holds it (lines
// separated by LF), prepared and walked by the window's own routines.
WalkRun WindowWalk(std::string_view body, const TWalkOptions& options, TStatistic statistic = TStatistic::Number)
{
    std::string text = ">x\n";
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] == '\r' && i + 1 < body.size() && body[i + 1] == '\n')
            continue;
        text += body[i] == '\r' ? '\n' : body[i];
    }
    WalkRun run;
    run.error = WalkProtein(PrepareProtein(text).ProteinSeq, options, ShippedTable(), statistic, run.counters);
    return run;
}

void ExpectSameCounters(const TCounterBlock& a, const TCounterBlock& b, const std::string& what)
{
    EXPECT_EQ(a.ResidueCount, b.ResidueCount) << what;
    EXPECT_EQ(a.TotalMolWeight, b.TotalMolWeight) << what; // the same sums in the same order
    EXPECT_EQ(a.AACounts, b.AACounts) << what;
    EXPECT_EQ(a.AAMolWeights, b.AAMolWeights) << what;
}

constexpr TWalkOptions Code1{false, false, true};
constexpr TWalkOptions Code1Lower{false, true, true};
constexpr TWalkOptions Code3Upper{true, false, true};
constexpr TWalkOptions Code3Exact{true, false, false};

} // namespace

TEST(RecordWalk, AgreesWithTheWindowsWalk)
{
    struct Case {
        std::string body;
        TWalkOptions options;
        int64_t lineEnds;
        int64_t errorOffset; // -1: none
    };
    const Case cases[] = {
        {"MKVLA\nGGW\n", Code1, 2, -1},
        {"MK VL\r\nA\rY", Code1, 2, -1}, // blanks, CR LF and a lone CR dropped
        {"", Code1, 0, -1},
        {"\n \r\n", Code1, 2, -1},
        {"mkv\nla", Code1, 1, 0},       // lowercase refused...
        {"mkv\nla", Code1Lower, 1, -1}, // ...or allowed
        {"MK\nBB", Code1, 1, 3},        // B at position 3
        {"MK\n\tV", Code1, 1, 3},       // a tab is no blank
        {"MK\xC3\xA9V", Code1, 0, 2},   // non-ASCII
        {"MK\n>V", Code1, 1, 3},        // a '>' inside the body
        {"AlaGly\nTyr\n", Code3Upper, 2, -1},
        {"ALA Gly", Code3Upper, 0, -1},
        {"ALA Gly", Code3Exact, 0, 0},
        {"Ala\r\nGlyAsx", Code3Upper, 1, 8}, // Asx decodes to the refused B
        {"AlaG\n", Code3Upper, 1, -1},       // not a multiple of 3: no position
        {"acd", Code3Upper, 0, 0},
    };
    for (const Case& c : cases) {
        const std::string what = testing::PrintToString(c.body) + (c.options.Code3 ? " 3-letter" : " 1-letter") +
                                 (c.options.LowercaseCode1 ? " lower" : "") +
                                 (c.options.UppercaseCode3 ? " upper" : "");
        TRecordWalker walker(c.options, ShippedTable());
        TCounterBlock counters;
        const TRecordWalk walk = walker.Walk(c.body, counters);
        const WalkRun window = WindowWalk(c.body, c.options);

        EXPECT_EQ(walk.Error.Kind, window.error.Kind) << what;
        EXPECT_EQ(walk.Error.Text(), window.error.Text()) << what;
        EXPECT_EQ(walk.LineEnds, c.lineEnds) << what;
        EXPECT_EQ(walk.ErrorOffset, c.errorOffset) << what;
        if (walk.ErrorOffset >= 0) { // the codes before the refused one
            EXPECT_EQ(PrepareRecordSequence(c.body.substr(0, static_cast<std::size_t>(walk.ErrorOffset))).size() + 1,
                      static_cast<std::size_t>(walk.Error.Position))
                << what;
        }
        if (!window.error)
            ExpectSameCounters(counters, window.counters, what);
    }
}

TEST(RecordWalk, OneWalkerServesManyRecords)
{
    // Counts carried over from earlier records, refused or not, must not leak into later ones.
    const std::vector<std::string> bodies = {"MKV\nLA\n", "MK*\nZZ", "", "WWWW\nYY", "ACDEFGHIKLMNPQRSTVWY", "MK\xFF"};
    for (const TWalkOptions& options : {Code1, Code1Lower}) {
        TRecordWalker walker(options, ShippedTable());
        for (const std::string& body : bodies) {
            TCounterBlock counters;
            const TRecordWalk walk = walker.Walk(body, counters);
            const WalkRun window = WindowWalk(body, options);
            EXPECT_EQ(walk.Error.Text(), window.error.Text()) << body;
            if (!window.error)
                ExpectSameCounters(counters, window.counters, body);
        }
    }
}

TEST(RecordWalk, ClassTalliesFromTheLetterCountsEqualEachStatisticsWalk)
{
    const std::string body = "MQIFVKTLTGKTITLEVEPSDTIENVKAKIQDKEGIPPDQQRLIFAGKQLEDGRTLSDYNIQKESTLHLVLRLRGG\nCCWWHY";
    TRecordWalker walker(Code1, ShippedTable());
    TCounterBlock all;
    ASSERT_FALSE(walker.Walk(body, all).Error);
    TallyClassesFromLetters(ShippedTable(), all);

    for (std::size_t s = 0; s < StatisticNames.size(); ++s) {
        const auto statistic = static_cast<TStatistic>(s);
        const TCounterBlock one = WindowWalk(body, Code1, statistic).counters;
        const std::string what(StatisticNames[s]);
        EXPECT_EQ(all.ResidueCount, one.ResidueCount) << what;
        switch (statistic) {
        case TStatistic::Number:
            ExpectSameCounters(all, one, what);
            break;
        case TStatistic::Structure:
            EXPECT_EQ(all.ClassCounts, one.ClassCounts);
            break;
        case TStatistic::Volume:
            EXPECT_EQ(all.VolumeCounts, one.VolumeCounts);
            break;
        case TStatistic::Polarity:
            EXPECT_EQ(all.PolarityCounts, one.PolarityCounts);
            EXPECT_EQ(all.ChargePolarityCounts, one.ChargePolarityCounts);
            break;
        case TStatistic::Charge:
            EXPECT_EQ(all.ChargeCounts, one.ChargeCounts);
            EXPECT_EQ(all.ChargePolarityCounts, one.ChargePolarityCounts);
            break;
        case TStatistic::Hydropathy:
            EXPECT_EQ(all.HydropathyCounts, one.HydropathyCounts);
            break;
        case TStatistic::Diet:
            EXPECT_EQ(all.DietCounts, one.DietCounts);
            break;
        case TStatistic::Metabolism:
            EXPECT_EQ(all.MetabolismCounts, one.MetabolismCounts);
            break;
        case TStatistic::Properties: // counts residues and weight only
            EXPECT_DOUBLE_EQ(all.TotalMolWeight, one.TotalMolWeight);
            break;
        }
    }
}

TEST(RecordWalk, PrepareRecordSequenceDropsBlanksAndLineEnds)
{
    EXPECT_EQ(PrepareRecordSequence("MK V\r\nL\rA\n\tG"), "MKVLA\tG");
}

TEST(RecordWalk, AnAminoAcidWithoutDataIsRefusedAsTheWindowRefusesIt)
{
    TAminoAcids table = ShippedTable();
    table['W'] = TAminoAcid{}; // as if aa.txt had no line for W
    for (const TWalkOptions& options : {Code1, Code1Lower, Code3Upper}) {
        const std::string body = options.Code3 ? "AlaGly\nTrp" : "MKV\nLAw";
        TRecordWalker walker(options, table);
        TCounterBlock counters;
        const TRecordWalk walk = walker.Walk(body, counters);
        TCounterBlock window;
        const TWalkError error = WalkProtein(PrepareRecordSequence(body), options, table, TStatistic::Number, window);
        EXPECT_EQ(walk.Error.Text(), error.Text()) << body;
        EXPECT_EQ(walk.ErrorOffset, options.Code3 ? 7 : 6) << body; // the w: refused, or without data
    }
}

namespace {

struct PieceRun {
    TRecordWalk walk;
    TCounterBlock counters;
    TPairFacts pairs;
};

// The body fed in pieces cut at `cuts` (ascending offsets), with the pairs counted.
PieceRun WalkInPieces(TRecordWalker& walker, std::string_view body, const std::vector<std::size_t>& cuts,
                      TResidueSet set)
{
    PieceRun run;
    walker.Begin(run.counters, &run.pairs, set);
    std::size_t from = 0;
    for (const std::size_t cut : cuts) {
        walker.Feed(body.substr(from, cut - from));
        from = cut;
    }
    walker.Feed(body.substr(from), true);
    run.walk = walker.End();
    return run;
}

} // namespace

TEST(RecordWalk, ABodyInPiecesWalksAsTheWholeBody)
{
    constexpr TWalkOptions Code1Extended{false, false, true, TResidueSet::Extended};
    constexpr TWalkOptions Code3Extended{true, false, true, TResidueSet::Extended};
    struct Case {
        std::string body;
        TWalkOptions options;
        std::vector<std::size_t> cuts;
        bool stop;
        int64_t errorLineEnds; // -1: no refused code
        int64_t errorColumn;
    };
    const Case cases[] = {
        {"MKVL\nAGW\n", Code1, {2}, false, -1, 0},                  // between the halves of the pair K V
        {"MKVL\nAGW\n", Code1, {4, 5}, false, -1, 0},               // around the line end
        {"MK\r\nVL\r\nA", Code1, {3}, false, -1, 0},                // between CR and LF
        {"MK\r\nVL\rA\r", Code1, {3, 7, 9}, false, -1, 0},          // and after lone CRs
        {"MKV*\n", Code1Extended, {3}, true, -1, 0},                // right before a trailing stop
        {"MKV*\n\n", Code1Extended, {4, 5}, true, -1, 0},           // between the stop and its line ends
        {"MKV*\nL", Code1Extended, {4}, false, 0, 4},               // a '*' with a residue after it
        {"MKV*\r\n*", Code1Extended, {4, 5}, true, 0, 4},           // the first '*' refused, the second a stop
        {"MK\nV\xC3\xA9L", Code1, {5}, false, 1, 2},                // a refused character cut in two
        {"MK\r\nVB", Code1, {3}, false, 1, 2},                      // a refused code after a cut CR LF
        {"AlaGly\nTyr\n", Code3Upper, {1, 4, 7, 8}, false, -1, 0},  // inside codes, at the line end
        {"Ala\r\nGlyAsx", Code3Upper, {4, 8, 10}, false, 1, 4},     // Asx (refused) cut in two
        {"Al\na\nGl\nx", Code3Upper, {1, 3, 5, 7, 9}, false, 2, 1}, // Glx refused, cut by a line end
        {"Ala\nGly*\n", Code3Extended, {5, 7, 8}, true, -1, 0},     // a stop after a code cut in two
        {"Ala\nGl*\nTyr", Code3Extended, {6, 7}, false, 1, 1},      // a '*' inside a code
        {"Ala\nGl\n*", Code3Extended, {6}, true, -1, 0},            // a stop that leaves a code short
        {"AlaG\n", Code3Upper, {2, 4}, false, -1, 0},               // not a multiple of 3
    };
    for (const Case& c : cases) {
        const std::string what = testing::PrintToString(c.body) + (c.options.Code3 ? " 3-letter" : " 1-letter") +
                                 " cut at " + testing::PrintToString(c.cuts);
        TRecordWalker walker(c.options, ShippedTable());
        TCounterBlock whole;
        const TRecordWalk expected = walker.Walk(c.body, whole);
        const PieceRun pieces = WalkInPieces(walker, c.body, c.cuts, c.options.Residues);

        EXPECT_EQ(pieces.walk.Stop, c.stop) << what;
        EXPECT_EQ(expected.Stop, c.stop) << what;
        EXPECT_EQ(pieces.walk.Error.Text(), expected.Error.Text()) << what;
        EXPECT_EQ(pieces.walk.LineEnds, expected.LineEnds) << what;
        EXPECT_EQ(pieces.walk.ErrorOffset, expected.ErrorOffset) << what;
        EXPECT_EQ(expected.ErrorOffset >= 0 ? expected.ErrorAt.LineEnds : -1, c.errorLineEnds) << what;
        if (expected.ErrorOffset >= 0) {
            // The place the reader of the whole body gives.
            const TLineColumn at = LineColumnAt(c.body, static_cast<std::size_t>(expected.ErrorOffset));
            EXPECT_EQ(expected.ErrorAt.LineEnds, at.LineEnds) << what;
            EXPECT_EQ(expected.ErrorAt.Column, at.Column) << what;
            EXPECT_EQ(expected.ErrorAt.Column, c.errorColumn) << what;
            EXPECT_EQ(pieces.walk.ErrorAt.LineEnds, at.LineEnds) << what;
            EXPECT_EQ(pieces.walk.ErrorAt.Column, at.Column) << what;
        }
        if (expected.Error)
            continue;
        ExpectSameCounters(pieces.counters, whole, what);
        EXPECT_EQ(pieces.counters.ExtendedCounts, whole.ExtendedCounts) << what;
        // The pairs as the properties of the decoded residues count them.
        const std::size_t stop = TrailingStopAt(c.body, c.options.Residues);
        const TResiduePairs reference = CountResiduePairs(
            DecodeResidues(PrepareRecordSequence(std::string_view(c.body).substr(0, stop)), c.options, ShippedTable()),
            c.options.Residues);
        const TPairFacts facts = PairFactsOf(reference, c.options.Residues);
        EXPECT_EQ(pieces.pairs.Residues, facts.Residues) << what;
        EXPECT_EQ(pieces.pairs.FirstCode, facts.FirstCode) << what;
        EXPECT_EQ(pieces.pairs.LastCode, facts.LastCode) << what;
        EXPECT_EQ(pieces.pairs.InstabilityThousandths, facts.InstabilityThousandths) << what;
    }
}

TEST(RecordWalk, EveryCutOfABodyWalksAsTheWholeBody)
{
    // Two cuts at every pair of places, for each coding.
    const std::vector<std::pair<std::string, TWalkOptions>> bodies = {
        {"MKW\r\nLA*\r\n", {false, false, true, TResidueSet::Extended}},
        {"mK\nUx \r*\n", {false, true, true, TResidueSet::Extended}},
        {"AlaSec\r\nGLY*\n", {true, false, true, TResidueSet::Extended}},
        {"Ala\nTrp\rB\xC3\xA9Gly", Code3Upper},
    };
    for (const auto& [body, options] : bodies) {
        TRecordWalker walker(options, ShippedTable());
        TCounterBlock whole;
        const TRecordWalk expected = walker.Walk(body, whole);
        const PieceRun wholePieces = WalkInPieces(walker, body, {}, options.Residues);
        for (std::size_t a = 0; a <= body.size(); ++a)
            for (std::size_t b = a; b <= body.size(); ++b) {
                const std::string what =
                    testing::PrintToString(body) + " cut at " + std::to_string(a) + ", " + std::to_string(b);
                const PieceRun pieces = WalkInPieces(walker, body, {a, b}, options.Residues);
                EXPECT_EQ(pieces.walk.Stop, expected.Stop) << what;
                EXPECT_EQ(pieces.walk.Error.Text(), expected.Error.Text()) << what;
                EXPECT_EQ(pieces.walk.LineEnds, expected.LineEnds) << what;
                EXPECT_EQ(pieces.walk.ErrorOffset, expected.ErrorOffset) << what;
                EXPECT_EQ(pieces.walk.ErrorAt.LineEnds, expected.ErrorAt.LineEnds) << what;
                EXPECT_EQ(pieces.walk.ErrorAt.Column, expected.ErrorAt.Column) << what;
                if (expected.Error)
                    continue;
                ExpectSameCounters(pieces.counters, whole, what);
                EXPECT_EQ(pieces.pairs, wholePieces.pairs) << what;
            }
    }
}
