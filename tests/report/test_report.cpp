// The proteome summary against an independent computation, its merge of parts against one pass,
// and the report's three forms.

#include "proteome_summary.h"
#include "report.h"
#include "shipped_table.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

const std::string Fixture = ReadText(std::string(ORMIDEX_REPORT_TEST_DATA) + "/small_proteome.fa");

// Feeds `text` as one stream into `summary`; returns its line ends.
int64_t Summarize(std::string_view text, TProteomeSummary& summary, const TSummaryOptions& options = {},
                  std::string_view file = "small_proteome.fa")
{
    TProteomeCounter counter(options, ShippedTable());
    counter.Start(file);
    TFastaReader reader(64);
    reader.Feed(text);
    reader.Finish();
    TFastaRecord record;
    while (reader.Next(record))
        counter.Take(record, summary);
    return counter.LineEnds();
}

TReportInput Input(const TProteomeSummary& summary)
{
    TReportInput input;
    input.Series.push_back({"small_proteome.fa", &summary, 0});
    input.All = &summary;
    input.Table = &ShippedTable();
    input.Version = "test";
    input.Date = "2026-01-01 00:00:00 UTC";
    return input;
}

// Expected values: tests/report/summary_reference.py (Biopython 1.81 ProtParam, Debian's
// python3-biopython) on tests/report/data/small_proteome.fa. Records with U, X, '*' and lowercase
// letters are refused under the standard rules.
TEST(ProteomeSummary, AgreesWithBiopythonOnTheFixture)
{
    TProteomeSummary s;
    Summarize(Fixture, s);
    EXPECT_EQ(s.Counted(), 12);
    EXPECT_EQ(s.Refused(), 4);
    EXPECT_EQ(s.Residues(), 485);
    const std::vector<int64_t> composition{34, 3, 26, 30, 17, 33, 7,  34, 39, 58,
                                           9,  7, 16, 30, 35, 25, 36, 29, 7,  10}; // A C D … W Y
    for (std::size_t i = 0; i < 20; ++i)
        EXPECT_EQ(s.Composition()[i], composition[i]) << SummaryResidueLetters[i];
    for (std::size_t i = 20; i < SummaryResidueCount; ++i)
        EXPECT_EQ(s.Composition()[i], 0) << SummaryResidueLetters[i];

    EXPECT_EQ(s.MinLength(), 1);
    EXPECT_EQ(s.MaxLength(), 136);
    EXPECT_DOUBLE_EQ(s.MeanLength(), 40.416666666666664);
    EXPECT_EQ(s.LengthQuantile(0.5), 26);
    EXPECT_EQ(s.LengthQuantile(0.05), 1);
    EXPECT_EQ(s.LengthQuantile(0.95), 136);
    EXPECT_EQ(s.N50(), 76);

    // Means over the counted proteins. The weight differs by the residue masses' source
    // (ExPASy's table against Biopython's), 1.3e-5 relative.
    EXPECT_NEAR(s.MolWeightKDa().Mean(), 4.586014074999999, 1e-4);
    EXPECT_NEAR(s.ChargeAtPH7().Mean(), 1.1842156381381206, 1e-9);
    EXPECT_NEAR(s.Gravy().Mean(), -0.09651724769592022, 1e-9); // the sums are fixed point, 2^-32
    EXPECT_NEAR(s.InstabilityIndex().Mean(), 40.81467414023174, 1e-9);
    EXPECT_NEAR(s.AliphaticIndex().Mean(), 98.07162778904666, 1e-9);
    EXPECT_NEAR(s.Aromaticity().Mean(), 0.16249686640753683, 1e-9); // the sums are fixed point, 2^-32
    // Biopython's pI search stays within 4.05..12, so only the ids of the extremes compare.
    EXPECT_EQ(s.HighestPI().Records().front().Id, "melittin_1"); // ties go to the first record
    EXPECT_EQ(s.LowestPI().Records().front().Id, "acidic");
    EXPECT_EQ(s.HighestGravy().Records().front().Id, "hydrophobic");
    EXPECT_EQ(s.HighestInstability().Records().front().Id, "acidic");
    EXPECT_EQ(s.Longest().Records().front().Id, "h3");
    EXPECT_EQ(s.Shortest().Records().front().Id, "W");

    const TIdenticalSequences identical = s.Identical();
    EXPECT_EQ(identical.Groups, 2);
    EXPECT_EQ(identical.Records, 5);
    ASSERT_EQ(identical.Largest.size(), 2u);
    EXPECT_EQ(identical.Largest[0].Records, 3);
    EXPECT_EQ(identical.Largest[0].Length, 26);
    EXPECT_EQ(identical.Largest[0].Ids,
              (std::vector<std::string>{"small_proteome.fa: melittin_1", "small_proteome.fa: melittin_2",
                                        "small_proteome.fa: melittin_3"}));
    EXPECT_EQ(s.NotStartingWithM(), 6);
    EXPECT_EQ(s.WithStop(), 1);
    EXPECT_EQ(s.Lowercase(), 1);
}

// The identical-sequence search's hash is XXH3-128: the values of Debian's xxhsum 0.8.1 (`printf
// TEXT | xxhsum -H2`, high half first), on the short and long paths of the hash, whole and fed in
// pieces cut anywhere.
TEST(ProteomeSummary, SequenceHashIsXxh3OfTheResiduesWholeOrInPieces)
{
    const std::string ubiquitin = "MQIFVKTLTGKTITLEVEPSDTIENVKAKIQDKEGIPPDQQRLIFAGKQLEDGRTLSDYNIQKESTLHLVLRLRGG";
    const std::string five = ubiquitin + ubiquitin + ubiquitin + ubiquitin + ubiquitin; // 380
    const struct {
        std::string residues;
        std::array<uint64_t, 2> xxhsum;
    } cases[] = {
        {"", {0x99aa06d3014798d8ULL, 0x6001c324468d497fULL}},
        {"M", {0xf76a57cf58abcbbeULL, 0xf68c7ee743683c23ULL}},
        {ubiquitin, {0xa9392c23549f5688ULL, 0x76d87970ae51af5aULL}},
        {five, {0x372fda792a992107ULL, 0xbdbc0e4354cdcf88ULL}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SequenceHash(c.residues), c.xxhsum) << c.residues.size();
        TSequenceHasher hasher;
        for (const std::size_t step : {std::size_t{1}, std::size_t{7}, std::size_t{64}, std::size_t{241}}) {
            hasher.Reset();
            for (std::size_t at = 0; at < c.residues.size(); at += step)
                hasher.Add(std::string_view(c.residues).substr(at, step));
            EXPECT_EQ(hasher.Finish(), c.xxhsum) << c.residues.size() << " in pieces of " << step;
        }
    }
}

// The Boman index and hydrophobic moments of each record: EMBOSS 6.6 hmoment -window 11 gives Max uH
// 0.686 (100°) and 0.274 (160°) for the first; Boman's values by hand for LK, -(4.92 - 5.55) / 2.
// A record handed over in pieces has a Boman index but no moments.
TEST(ProteomeSummary, PeptideDistributionsHoldEachRecordsValues)
{
    TProteomeSummary s;
    Summarize(">magainin\nGIGKFLHSAKKFGKAFVGEIMNS\n>lk\nLK\n", s);
    EXPECT_EQ(s.BomanIndex().Count, 2);
    EXPECT_NEAR(s.BomanIndex().Min, 0.315, 1e-12);
    EXPECT_EQ(s.BomanIndex().Bins[63], 1); // 0.315 in [0.3, 0.4) of -6..6 by 0.1
    EXPECT_EQ(s.HMomentAlpha().Count, 2);
    EXPECT_NEAR(s.HMomentAlpha().Min, 0.686, 0.0005); // LK's one window of two has more
    EXPECT_NEAR(s.HMomentBeta().Min, 0.274, 0.0005);

    TProteomeSummary pieces;
    TProteomeCounter counter(TSummaryOptions{}, ShippedTable());
    counter.Start("pieces.fa");
    TFastaReader reader(64);
    reader.SetPieceSize(8);
    TFastaRecord record;
    int piecesSeen = 0;
    for (const std::string_view part : {">magainin\nGIGKFLHS", "AKKFGKAF", "VGEIMNS\n"}) {
        reader.Feed(part);
        while (reader.Next(record)) {
            piecesSeen += record.Continues ? 1 : 0;
            counter.TakePiece(record, pieces);
        }
    }
    reader.Finish();
    while (reader.Next(record))
        counter.TakePiece(record, pieces);
    ASSERT_GT(piecesSeen, 0);
    EXPECT_EQ(pieces.Counted(), 1);
    EXPECT_EQ(pieces.BomanIndex().Count, 1);
    EXPECT_EQ(pieces.HMomentAlpha().Count, 0);
}

TEST(ProteomeSummary, RefusedRecordsKeepTheirPlace)
{
    TProteomeSummary s;
    Summarize(Fixture, s);
    ASSERT_EQ(s.FirstRefused().size(), 4u);
    const TRefusal& u = s.FirstRefused()[0];
    EXPECT_EQ(u.Id, "selenoprotein_like");
    EXPECT_EQ(u.Line, 11);
    EXPECT_EQ(u.Column, 3);
    EXPECT_EQ(u.Message, "Invalid IUP/IUPAC code \"U\" at position 3!");
    EXPECT_EQ(s.FirstRefused()[3].Line, 29); // the lowercase record's first letter
    ASSERT_EQ(s.RefusedByKind().size(), 1u);
    EXPECT_EQ(s.RefusedByKind()[0].second, 4);
}

TEST(ProteomeSummary, LowercaseAllowedCountsThoseRecords)
{
    TSummaryOptions options;
    options.Walk.LowercaseCode1 = true;
    TProteomeSummary s;
    Summarize(Fixture, s, options);
    EXPECT_EQ(s.Counted(), 13);
    EXPECT_EQ(s.Lowercase(), 1);
}

// Every cut between records, and one part per record: the merged parts give one pass's report.
TEST(ProteomeSummary, MergedPartsEqualOnePass)
{
    TProteomeSummary whole;
    Summarize(Fixture, whole);
    const std::string expected = ReportJson(Input(whole));

    std::vector<std::size_t> starts; // of the records
    for (std::size_t at = 0; at < Fixture.size(); ++at)
        if (Fixture[at] == '>' && (at == 0 || Fixture[at - 1] == '\n'))
            starts.push_back(at);
    std::vector<std::vector<std::size_t>> cuttings;
    for (std::size_t k = 1; k < starts.size(); ++k)
        cuttings.push_back({starts[k]});
    cuttings.push_back(std::vector<std::size_t>(starts.begin() + 1, starts.end()));
    for (const auto& cuts : cuttings) {
        TProteomeSummary merged;
        int64_t lines = 0;
        std::size_t from = 0;
        std::vector<std::size_t> ends = cuts;
        ends.push_back(Fixture.size());
        for (const std::size_t to : ends) {
            TProteomeSummary part;
            const int64_t partLines = Summarize(std::string_view(Fixture).substr(from, to - from), part);
            merged.Merge(part, lines);
            lines += partLines;
            from = to;
        }
        const auto patch =
            nlohmann::json::diff(nlohmann::json::parse(expected), nlohmann::json::parse(ReportJson(Input(merged))));
        EXPECT_TRUE(patch.empty()) << "cut at " << cuts.front() << ", " << cuts.size()
                                   << " cuts: " << patch.dump().substr(0, 2000);
    }
}

// A part counted in another address space (a Web Worker of the page) comes as its bytes: read back
// and merged, the parts give the report of one pass; damaged bytes are refused.
TEST(ProteomeSummary, PartsSentAsBytesMergeAsTheParts)
{
    TProteomeSummary whole;
    Summarize(Fixture, whole);
    EXPECT_EQ(TProteomeSummary::FromSerialized(whole.Serialized()).Serialized(), whole.Serialized());
    const std::string expected = ReportJson(Input(whole));

    TProteomeSummary merged;
    int64_t lines = 0;
    std::size_t from = 0;
    const std::size_t middle = Fixture.find("\n>", Fixture.size() / 2) + 1;
    for (const std::size_t to : {middle, Fixture.size()}) {
        TProteomeSummary part;
        const int64_t partLines = Summarize(std::string_view(Fixture).substr(from, to - from), part);
        merged.Merge(TProteomeSummary::FromSerialized(part.Serialized()), lines);
        lines += partLines;
        from = to;
    }
    EXPECT_EQ(ReportJson(Input(merged)), expected);
    EXPECT_FALSE(merged.FirstRefused().empty());

    const std::string bytes = whole.Serialized();
    for (const std::size_t cut : {std::size_t{0}, std::size_t{7}, bytes.size() / 2, bytes.size() - 1})
        EXPECT_THROW(TProteomeSummary::FromSerialized(std::string_view(bytes).substr(0, cut)), std::runtime_error);
    EXPECT_THROW(TProteomeSummary::FromSerialized(bytes + "x"), std::runtime_error);
}

TEST(ProteomeSummary, LongLengthsAreBinnedWithinTheStatedError)
{
    // Lengths above the exact range: quantiles within 1/64 of a doubling, min and max exact.
    TProteomeSummary s;
    for (const int64_t length : {70000, 100000, 250000}) {
        const std::string residues(static_cast<std::size_t>(length), 'A');
        TProteomeSummary::TRecordFacts facts;
        facts.File = "f";
        facts.Id = "long";
        facts.Residues = residues;
        s.AddCounted(facts);
    }
    EXPECT_EQ(s.MinLength(), 70000);
    EXPECT_EQ(s.MaxLength(), 250000);
    EXPECT_NEAR(static_cast<double>(s.LengthQuantile(0.5)), 100000.0, 100000.0 * 0.011);
    EXPECT_NEAR(static_cast<double>(s.N50()), 250000.0, 250000.0 * 0.011);
    EXPECT_EQ(s.Identical().Groups, 0);
}

TEST(ProteomeSummary, HistogramQuantileWithinOneBin)
{
    THistogram h(0.0, 10.0, 100);
    for (int i = 0; i < 1000; ++i)
        h.Add(i / 100.0);
    EXPECT_NEAR(h.Quantile(0.5), 5.0, h.Width());
    EXPECT_NEAR(h.Quantile(0.1), 1.0, h.Width());
    EXPECT_EQ(h.Count, 1000);
    EXPECT_DOUBLE_EQ(h.Max, 9.99);
    h.Add(-1.0);
    h.Add(11.0);
    EXPECT_EQ(h.Below, 1);
    EXPECT_EQ(h.Above, 1);
}

// A value on a bin edge goes into the bin above, for every edge of the report's histograms, the
// edges written as the decimal quotients the values are (a GRAVY of 43 tenths over 10 residues
// is 0.43, whose double lies below the edge's).
TEST(ProteomeSummary, HistogramValuesOnEveryEdgeGoIntoTheBinAbove)
{
    struct Case {
        double low, high;
        std::size_t bins;
        int denominator; // the edges are (low · d + i · step) / d with integer numerators
    };
    const Case cases[] = {
        {-2.5, 2.5, 100, 20},  // GRAVY by 0.05
        {0.0, 14.0, 140, 10},  // pI by 0.1
        {0.0, 0.3, 60, 200},   // aromaticity by 0.005
        {0.0, 300.0, 150, 1},  // kDa by 2
        {-50.0, 50.0, 100, 1}, // charge by 1
        {0.0, 120.0, 120, 1},  // instability by 1
        {0.0, 200.0, 100, 1},  // aliphatic index by 2
    };
    for (const Case& c : cases) {
        THistogram h(c.low, c.high, c.bins);
        const double step = (c.high - c.low) / static_cast<double>(c.bins) * c.denominator;
        const double lowNumerator = c.low * c.denominator;
        for (std::size_t i = 0; i < c.bins; ++i) {
            const double numerator = std::round(lowNumerator + static_cast<double>(i) * step);
            h.Add(numerator / c.denominator);                 // the edge's nearest double
            h.Add(numerator * 10.0 / (c.denominator * 10.0)); // the same quotient another way
            h.Add(numerator * 3.0 / (c.denominator * 3.0));
        }
        h.Add(c.high); // the upper end is above the bins
        for (std::size_t i = 0; i < c.bins; ++i)
            EXPECT_EQ(h.Bins[i], 3) << c.low << ".." << c.high << " bin " << i;
        EXPECT_EQ(h.Below, 0);
        EXPECT_EQ(h.Above, 1);
        // Just inside a bin's top stays in it.
        THistogram inside(c.low, c.high, c.bins);
        inside.Add(c.low + h.Width() * (1.0 - 1e-6));
        EXPECT_EQ(inside.Bins[0], 1) << c.low;
    }
}

// Through the summary: the GRAVY of "A" is 1.8, an edge whose quotient (1.8 + 2.5) / 0.05 the
// division gives as 85.99999999999999; its aliphatic index 100 and aromaticity 0 are edges too.
TEST(ProteomeSummary, RecordsOnAnEdgeGoIntoTheBinAbove)
{
    TProteomeSummary s;
    Summarize(">a\nA\n>b\nAAAAAAAAAF\n", s);
    EXPECT_EQ(s.Gravy().Bins[86], 1);          // 1.8: the bin 1.80..1.85
    EXPECT_EQ(s.Gravy().Bins[88], 1);          // (9 · 1.8 + 2.8) / 10 = 1.9
    EXPECT_EQ(s.AliphaticIndex().Bins[45], 1); // 90: the bin 90..92
    EXPECT_EQ(s.AliphaticIndex().Bins[50], 1); // 100
    EXPECT_EQ(s.Aromaticity().Bins[20], 1);    // 0.1: the bin 0.100..0.105
    EXPECT_EQ(s.Aromaticity().Bins[0], 1);
}

TEST(Report, HtmlHasEverySectionAndFetchesNothing)
{
    TProteomeSummary s;
    Summarize(Fixture, s);
    const std::string html = ReportHtml(Input(s));
    for (const char* id : {"summary", "composition", "length", "distributions", "gel", "classes", "identical",
                           "outliers", "refused", "method"})
        EXPECT_NE(html.find("<section id=\"" + std::string(id) + "\">"), std::string::npos) << id;
    EXPECT_NE(html.find("Content-Security-Policy\" content=\"default-src 'none'"), std::string::npos);
    EXPECT_EQ(html.find("<script"), std::string::npos);
    // The only URL is the SVG namespace, which is a name, not a request.
    std::string rest = html;
    for (std::size_t at; (at = rest.find("xmlns=\"http://www.w3.org/2000/svg\"")) != std::string::npos;)
        rest.erase(at, 34);
    EXPECT_EQ(rest.find("http:"), std::string::npos);
    EXPECT_EQ(rest.find("https:"), std::string::npos);
    EXPECT_EQ(rest.find("url("), std::string::npos);
    EXPECT_EQ(rest.find("@import"), std::string::npos);
    EXPECT_NE(html.find("selenoprotein_like"), std::string::npos); // the refused record is listed
}

// Headers and file names are the user's data: nothing in them may become markup.
TEST(Report, NamesAreEscaped)
{
    TProteomeSummary s;
    Summarize(">x<script>alert(1)</script> a\nMKV\n>y&\"' b\nMK1\n", s, {}, "<b>file</b>.fa");
    const std::string html = ReportHtml(Input(s));
    EXPECT_EQ(html.find("<script>"), std::string::npos);
    EXPECT_EQ(html.find("<b>file"), std::string::npos);
    EXPECT_NE(html.find("x&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    EXPECT_NE(nlohmann::json::parse(ReportJson(Input(s)))["all"]["outliers"]["longest"][0]["id"],
              nullptr); // the JSON parses, whatever the ids hold
}

// Ids of any length, every record refused with a long header, many distinct values: still small.
TEST(Report, StaysSmallForAnyProteome)
{
    std::string fasta;
    const std::string longId(100000, 'i');
    const char* letters = "ACDEFGHIKLMNPQRSTVWY";
    for (int k = 0; k < 3000; ++k) {
        fasta += ">" + longId + std::to_string(k) + "\n";
        for (int i = 0; i < 30 + k % 900; ++i)
            fasta += letters[(i * 7 + k * 13 + i * k) % 20];
        fasta += k % 7 == 0 ? "1\n" : "\n";
    }
    TProteomeSummary s;
    Summarize(fasta, s);
    ASSERT_GT(s.Refused(), 100);
    TReportInput input = Input(s);
    input.Background = &s;
    input.BackgroundName = "itself";
    EXPECT_LT(ReportHtml(input).size(), std::size_t{2} << 20);
    EXPECT_LT(ReportJson(input).size(), std::size_t{2} << 20);
}

TEST(Report, JsonCarriesTheNumbersAndItsVersion)
{
    TProteomeSummary s;
    Summarize(Fixture, s);
    TReportInput input = Input(s);
    input.Background = &s;
    input.BackgroundName = "itself";
    const auto j = nlohmann::json::parse(ReportJson(input));
    EXPECT_EQ(j["format_version"], ReportFormatVersion);
    EXPECT_EQ(j["all"]["records"]["counted"], 12);
    EXPECT_EQ(j["all"]["composition"]["L"], 58);
    EXPECT_EQ(j["all"]["length"]["n50"], 76);
    EXPECT_EQ(j["all"]["identical_sequences"]["groups"], 2);
    EXPECT_EQ(j["all"]["refused_records"].size(), 4u);
    EXPECT_EQ(j["all"]["virtual_2d_gel"]["cells"].size(), 120u);
    EXPECT_DOUBLE_EQ(j["background"]["log2_ratio"]["A"].get<double>(), 0.0); // against itself
    EXPECT_TRUE(j["background"]["log2_ratio"]["U"].is_null());
    // Classes from the shipped table: the 58 L and 34 I are among the aliphatic residues.
    EXPECT_GE(j["all"]["classes"]["structure"]["aliphatic"].get<int64_t>(), 58 + 34);
}

TEST(Report, MultiqcFilesAreCustomContent)
{
    TProteomeSummary s;
    Summarize(Fixture, s);
    const auto files = ReportMultiqc(Input(s));
    ASSERT_EQ(files.size(), 3u);
    for (const auto& [name, text] : files) {
        EXPECT_TRUE(name.ends_with("_mqc.json")) << name;
        const auto j = nlohmann::json::parse(text);
        EXPECT_TRUE(j.contains("plot_type")) << name;
        EXPECT_TRUE(j["data"].contains("small_proteome")) << name; // the sample, without suffix
    }
    const auto general = nlohmann::json::parse(files[0].second);
    EXPECT_EQ(general["plot_type"], "generalstats");
    EXPECT_EQ(general["data"]["small_proteome"]["ormidex_proteins"], 12);
}

} // namespace

TEST(Report, MultiqcSampleNamesStayApart)
{
    const struct {
        std::vector<std::string> paths;
        std::vector<std::string> given;
        std::vector<std::string> names;
    } cases[] = {
        {{"a/s1.fa.gz", "b/s1.fasta", "c/t.faa.xz"}, {}, {"a | s1", "b | s1", "t"}},
        {{"x/a/s1.fa", "y/a/s1.fa"}, {}, {"x | a | s1", "y | a | s1"}},
        {{"/data/run1/s1.fa", "/data/run2/s1.fa.zst"}, {}, {"run1 | s1", "run2 | s1"}},
        {{"s1.fa", "s1.fasta", "./s1.fa.bz2"}, {}, {"s1", "s1 #2", "s1 #3"}},
        {{"p<b>&\"q'.fa"}, {}, {"p_b___q_"}},
        {{"a/s.fa", "b/s.fa", "standard input"}, {"", "named", "stdin"}, {"s", "named", "stdin"}},
        {{"a/s.fa", "b/t.fa"}, {"same", "same"}, {"same", "same #2"}},
        {{"a.fa"}, {"x/<y>"}, {"x__y_"}},
    };
    for (const auto& c : cases) {
        std::vector<TReportSeries> series;
        for (const std::string& path : c.paths)
            series.push_back({path, nullptr, 0});
        EXPECT_EQ(MultiqcSampleNames(series, c.given), c.names) << c.paths.front();
    }
}
