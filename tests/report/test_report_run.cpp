// The report's identical sequences as the program finds them: plain files read again by position
// (in parts on several threads or in one pass), and compressed data and pipes, which keep their
// ids as they are read, against a grouping of the residues the test wrote.

#include "output_file.h"
#include "report_run.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using nlohmann::json;

struct TWritten {
    std::string Id;       // as the groups name it, cut at 64 bytes
    std::string Residues; // decoded, upper case
    bool Counted = true;
};

struct TFixture {
    std::string Text;
    std::vector<TWritten> Records;
};

uint32_t Next(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// Records in groups of 1 to 50 of one sequence, scattered; written with CR LF or LF, lowercase
// letters, a trailing stop, long ids, refused records between them, a first record without a
// header and two long ones that the reader hands over in pieces; in 1- or 3-letter codes.
TFixture Fixture(uint32_t seed, bool code3)
{
    static const std::map<char, std::string> three = {
        {'A', "Ala"}, {'C', "Cys"}, {'D', "Asp"}, {'E', "Glu"}, {'F', "Phe"}, {'G', "Gly"}, {'H', "His"},
        {'I', "Ile"}, {'K', "Lys"}, {'L', "Leu"}, {'M', "Met"}, {'N', "Asn"}, {'P', "Pro"}, {'Q', "Gln"},
        {'R', "Arg"}, {'S', "Ser"}, {'T', "Thr"}, {'V', "Val"}, {'W', "Trp"}, {'Y', "Tyr"}};
    uint32_t state = seed;
    std::vector<std::string> sequences;
    std::vector<std::size_t> order;
    while (order.size() < 1500) {
        std::string s;
        for (std::size_t n = 1 + Next(state) % 300; n > 0; --n)
            s += "ACDEFGHIKLMNPQRSTVWY"[Next(state) % 20];
        for (std::size_t m = 1 + Next(state) % 50; m > 0; --m)
            order.push_back(sequences.size());
        sequences.push_back(s);
    }
    std::string longOne;
    for (std::size_t n = 0; n < (std::size_t{3} << 19); ++n)
        longOne += "ACDEFGHIKLMNPQRSTVWY"[Next(state) % 20];
    sequences.push_back(longOne);
    order.push_back(sequences.size() - 1);
    order.push_back(sequences.size() - 1);
    for (std::size_t i = order.size(); i > 1; --i)
        std::swap(order[i - 1], order[Next(state) % i]);

    TFixture f;
    const auto write = [&](const std::string& residues, bool crlf) {
        const std::size_t width = code3 ? 20 : 60;
        for (std::size_t at = 0; at < residues.size(); at += width) {
            std::string line;
            for (const char c : residues.substr(at, width))
                line += code3 ? three.at(c) : std::string(1, c);
            f.Text += line + (crlf ? "\r\n" : "\n");
        }
    };
    // Before the first header: a record of its own, named by no id; another has its residues.
    write(sequences[order[0]], false);
    f.Records.push_back({"Some unknown protein", sequences[order[0]]});
    for (std::size_t k = 0; k < order.size(); ++k) {
        std::string id = "r" + std::to_string(k);
        if (k % 7 == 3)
            id += "_" + std::string(80, 'x');
        const bool crlf = k % 5 == 1;
        f.Text += ">" + id + " a protein" + (crlf ? "\r\n" : "\n");
        std::string residues = sequences[order[k]];
        if (k % 11 == 4) { // refused: a code of no residue
            f.Text += residues + "#\n";
            f.Records.push_back({id.substr(0, 64), residues, false});
            continue;
        }
        f.Records.push_back({id.substr(0, 64), residues});
        if (!code3 && k % 3 == 0)
            std::transform(residues.begin(), residues.end(), residues.begin(),
                           [](char c) { return static_cast<char>(c - 'A' + 'a'); });
        write(residues, crlf);
        if (k % 13 == 2)
            f.Text += "*\n"; // a trailing stop, which the residues leave out
    }
    return f;
}

// The report's groups of these records, found by their residues.
json Expected(const std::vector<std::pair<std::string, const TFixture*>>& inputs, int64_t limit)
{
    std::map<std::string, std::vector<std::string>> bySequence; // residues: names, in input order
    std::vector<std::string> firstSeen;
    int64_t compared = 0, counted = 0;
    for (const auto& [name, fixture] : inputs)
        for (const TWritten& r : fixture->Records) {
            if (!r.Counted)
                continue;
            ++counted;
            if (compared >= limit)
                continue;
            ++compared;
            auto& names = bySequence[r.Residues];
            if (names.empty())
                firstSeen.push_back(r.Residues);
            names.push_back(name + ": " + r.Id);
        }
    std::vector<std::string> grouped;
    int64_t records = 0;
    for (const std::string& s : firstSeen)
        if (bySequence[s].size() > 1) {
            grouped.push_back(s);
            records += static_cast<int64_t>(bySequence[s].size());
        }
    // Largest first; ties to the group seen first (firstSeen is in that order).
    std::stable_sort(grouped.begin(), grouped.end(), [&](const std::string& a, const std::string& b) {
        return bySequence[a].size() > bySequence[b].size();
    });
    json largest = json::array();
    for (std::size_t i = 0; i < grouped.size() && i < 10; ++i) {
        const std::vector<std::string>& names = bySequence[grouped[i]];
        largest.push_back({{"records", names.size()},
                           {"length", grouped[i].size()},
                           {"ids", std::vector<std::string>(names.begin(),
                                                            names.begin() + std::min<std::size_t>(10, names.size()))}});
    }
    json j = {{"groups", grouped.size()}, {"records", records}, {"largest", largest}};
    if (compared < counted)
        j["records_compared"] = compared;
    return j;
}

class TReportRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("SOURCE_DATE_EPOCH", "1", 1); // one date for every run compared
        std::string pattern = (std::filesystem::temp_directory_path() / "ormidex-report-run-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::string Write(const std::string& name, const std::string& text) const
    {
        const std::string path = (std::filesystem::path(m_dir) / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    static json Run(TReportOptions options, const std::vector<std::string>& inputs)
    {
        options.Inputs = inputs;
        options.Quiet = true;
        options.Version = "test";
        std::string text;
        const TRunOutcome outcome = RunReportOutcome(options, nullptr, &text);
        EXPECT_EQ(outcome.Status, 0);
        return text.empty() ? json() : json::parse(text);
    }

    std::string m_dir;
};

TReportOptions Options(unsigned threads, bool code3)
{
    TReportOptions options;
    options.Threads = threads;
    options.PartSize = 64 << 10; // dozens of parts, groups across them
    options.Summary.Walk.Residues = TResidueSet::Extended;
    options.Summary.Walk.Code3 = code3;
    options.Summary.Walk.LowercaseCode1 = !code3;
    return options;
}

// The JSON without the inputs' section (their sizes) and the groups, the path `input` renamed.
std::string WithoutInputs(json j, const std::string& input)
{
    j.erase("inputs");
    j["all"].erase("identical_sequences");
    std::string text = j.dump();
    for (std::size_t at = 0; (at = text.find(input, at)) != std::string::npos;)
        text.replace(at, input.size(), "INPUT");
    return text;
}

TEST_F(TReportRun, PlainFilesReadAgainGroupAsTheResidues)
{
    for (const bool code3 : {false, true}) {
        const TFixture fixture = Fixture(code3 ? 2 : 1, code3);
        const std::string plain = Write("plain.fa", fixture.Text);
        const json expected = Expected({{plain, &fixture}}, TProteomeSummary::DefaultIdenticalLimit);
        const json one = Run(Options(1, code3), {plain});
        EXPECT_EQ(one["all"]["identical_sequences"], expected) << "code3 " << code3;
        // The moments of every record but the long ones, whose bodies of a megabyte or more may
        // come whole or in pieces as the reads fall, and so never give them.
        const auto moments = std::count_if(fixture.Records.begin(), fixture.Records.end(), [](const TWritten& r) {
            return r.Counted && r.Residues.size() < (std::size_t{1} << 20) / 3;
        });
        EXPECT_EQ(one["all"]["distributions"]["hmoment_alpha"]["count"], moments) << "code3 " << code3;
        // In parts on threads: byte for byte the same report.
        for (const unsigned threads : {3U, 8U})
            EXPECT_TRUE(Run(Options(threads, code3), {plain}).dump() == one.dump()) << threads << " threads";

        // Compressed, or through a pipe: ids kept as they are read, the same groups.
        const std::string gz = Write("plain.fa.gz", CompressedText(fixture.Text, TOutputCoding::Gzip));
        const json zipped = Run(Options(4, code3), {gz});
        EXPECT_EQ(zipped["all"]["identical_sequences"],
                  Expected({{gz, &fixture}}, TProteomeSummary::DefaultIdenticalLimit));
        EXPECT_TRUE(WithoutInputs(zipped, gz) == WithoutInputs(one, plain)) << "gzip, code3 " << code3;

        const std::string fifo = (std::filesystem::path(m_dir) / "pipe").string();
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << fixture.Text; });
        const json piped = Run(Options(4, code3), {fifo});
        writer.join();
        std::filesystem::remove(fifo);
        EXPECT_EQ(piped["all"]["identical_sequences"],
                  Expected({{fifo, &fixture}}, TProteomeSummary::DefaultIdenticalLimit));
        EXPECT_TRUE(WithoutInputs(piped, fifo) == WithoutInputs(one, plain)) << "pipe, code3 " << code3;
    }
}

TEST_F(TReportRun, GroupsSpanInputsAndStopAtTheLimit)
{
    const TFixture a = Fixture(3, false), b = Fixture(3, false); // the same records twice
    const std::string pa = Write("a.fa", a.Text), pb = Write("b.fa", b.Text);
    const std::string gb = Write("b.fa.gz", CompressedText(b.Text, TOutputCoding::Gzip));
    for (const int64_t limit : {TProteomeSummary::DefaultIdenticalLimit, int64_t{1000}, int64_t{1900}}) {
        TReportOptions options = Options(4, false);
        options.MaxIdentical = limit;
        const json both = Run(options, {pa, pb});
        EXPECT_EQ(both["all"]["identical_sequences"], Expected({{pa, &a}, {pb, &b}}, limit)) << limit;
        EXPECT_EQ(both["inputs"][1]["summary"]["identical_sequences"], Expected({{pb, &b}}, limit)) << limit;
        // One of them compressed: all keep their ids, with the same groups.
        EXPECT_EQ(Run(options, {pa, gb})["all"]["identical_sequences"], Expected({{pa, &a}, {gb, &b}}, limit));
    }
}

TEST_F(TReportRun, EmptyAndDuplicateOnlyInputs)
{
    const std::string empty = Write("empty.fa", "");
    EXPECT_EQ(Run(Options(4, false), {empty})["all"]["identical_sequences"],
              json({{"groups", 0}, {"records", 0}, {"largest", json::array()}}));
    std::string same;
    for (int k = 0; k < 5000; ++k)
        same += ">s" + std::to_string(k) + "\nMKVLAAGIV\n";
    const json j = Run(Options(4, false), {Write("same.fa", same)});
    const json& identical = j["all"]["identical_sequences"];
    EXPECT_EQ(identical["groups"], 1);
    EXPECT_EQ(identical["records"], 5000);
    EXPECT_EQ(identical["largest"][0]["length"], 9);
    EXPECT_EQ(identical["largest"][0]["ids"][9], std::filesystem::path(m_dir).string() + "/same.fa: s9");
}

} // namespace
