// The identical-sequence search by position: summaries of parts merged as the threads merge them,
// searched in hash ranges and checked against the records read back, against a grouping of the
// residues themselves.

#include "proteome_summary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Records by position: position k * 10 is record k.
struct TRecords final : TRecordSource {
    std::vector<std::string> Names;
    std::vector<std::string> Residues;
    std::size_t Chunk = 7; // residues handed over at a time

    class TOne final : public TRecord {
    public:
        TOne(const TRecords& records, std::size_t k) : m_records(records), m_k(k) {}
        std::string Name() override { return m_records.Names[m_k]; }
        bool More(std::string& residues) override
        {
            const std::string& all = m_records.Residues[m_k];
            if (m_at >= all.size())
                return false;
            residues += all.substr(m_at, m_records.Chunk);
            m_at += m_records.Chunk;
            return true;
        }

    private:
        const TRecords& m_records;
        std::size_t m_k;
        std::size_t m_at = 0;
    };

    std::unique_ptr<TRecord> Open(uint64_t position) const override
    {
        if (position % 10 != 0 || position / 10 >= Residues.size())
            throw std::runtime_error("no record there");
        return std::make_unique<TOne>(*this, position / 10);
    }

    void Add(std::string residues)
    {
        Names.push_back("f.fa: r" + std::to_string(Names.size()));
        Residues.push_back(std::move(residues));
    }
};

// The records counted in parts of the given sizes (the rest in one last part), each part sorted
// and merged in order, as the report's threads do; `hash`: every key's hash, forced.
TProteomeSummary Summarize(const TRecords& records, const std::vector<std::size_t>& parts, int64_t limit,
                           const std::array<uint64_t, 2>* hash = nullptr)
{
    TProteomeSummary all;
    all.SetIdenticalByPosition();
    all.SetIdenticalLimit(limit);
    std::size_t k = 0;
    for (std::size_t p = 0; k < records.Residues.size() || p < parts.size(); ++p) {
        const std::size_t size = p < parts.size() ? parts[p] : records.Residues.size() - k;
        TProteomeSummary part;
        part.SetIdenticalByPosition();
        for (const std::size_t end = std::min(k + size, records.Residues.size()); k < end; ++k) {
            TProteomeSummary::TRecordFacts facts;
            facts.File = "f.fa";
            facts.Id = records.Names[k];
            facts.Residues = records.Residues[k];
            facts.Position = k * 10;
            if (hash) {
                facts.Hash = hash;
                facts.Length = static_cast<int32_t>(records.Residues[k].size());
            }
            part.AddCounted(facts);
        }
        part.SortKeys();
        all.Merge(part);
    }
    return all;
}

TIdenticalSequences Search(const TProteomeSummary& summary, std::size_t ranges, const TRecordSource* source)
{
    TIdenticalSearch search(summary, ranges, source);
    for (std::size_t r = 0; r < search.Ranges(); ++r)
        search.Search(r);
    return search.Finish();
}

// The groups of the first `limit` records found by their residues: the largest first, ties to the
// earlier first record; ids of the first ten, in input order.
TIdenticalSequences Expected(const TRecords& records, int64_t limit)
{
    std::map<std::string, std::vector<std::size_t>> bySequence;
    const auto compared = std::min<std::size_t>(records.Residues.size(), static_cast<std::size_t>(limit));
    for (std::size_t k = 0; k < compared; ++k)
        bySequence[records.Residues[k]].push_back(k);
    std::vector<std::vector<std::size_t>> groups;
    for (const auto& [sequence, members] : bySequence)
        if (members.size() > 1)
            groups.push_back(members);
    std::sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
        return a.size() != b.size() ? a.size() > b.size() : a.front() < b.front();
    });
    TIdenticalSequences expected;
    expected.Compared = static_cast<int64_t>(compared);
    expected.Stopped = compared < records.Residues.size();
    for (const auto& members : groups) {
        ++expected.Groups;
        expected.Records += static_cast<int64_t>(members.size());
        if (expected.Largest.size() == TProteomeSummary::LargestGroups)
            continue;
        TIdenticalGroup& g = expected.Largest.emplace_back();
        g.Records = static_cast<int64_t>(members.size());
        g.Length = static_cast<int32_t>(records.Residues[members.front()].size());
        for (std::size_t i = 0; i < members.size() && i < TProteomeSummary::IdsShown; ++i)
            g.Ids.push_back(records.Names[members[i]]);
    }
    return expected;
}

void ExpectSame(const TIdenticalSequences& got, const TIdenticalSequences& expected, const std::string& where)
{
    EXPECT_EQ(got.Groups, expected.Groups) << where;
    EXPECT_EQ(got.Records, expected.Records) << where;
    EXPECT_EQ(got.Compared, expected.Compared) << where;
    EXPECT_EQ(got.Stopped, expected.Stopped) << where;
    ASSERT_EQ(got.Largest.size(), expected.Largest.size()) << where;
    for (std::size_t i = 0; i < got.Largest.size(); ++i) {
        EXPECT_EQ(got.Largest[i].Records, expected.Largest[i].Records) << where << ", group " << i;
        EXPECT_EQ(got.Largest[i].Length, expected.Largest[i].Length) << where << ", group " << i;
        EXPECT_EQ(got.Largest[i].Ids, expected.Largest[i].Ids) << where << ", group " << i;
    }
}

// `count` records drawn from `distinct` sequences of lengths 1..60, duplicates far apart.
TRecords Drawn(std::size_t count, std::size_t distinct, uint32_t seed)
{
    uint32_t state = seed;
    const auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    std::vector<std::string> sequences(distinct);
    for (std::string& s : sequences)
        for (std::size_t n = 1 + next() % 60; n > 0; --n)
            s += "ACDEFGHIKLMNPQRSTVWY"[next() % 20];
    TRecords records;
    for (std::size_t k = 0; k < count; ++k)
        records.Add(sequences[next() % distinct]);
    return records;
}

TEST(IdenticalSearch, FindsTheGroupsOfTheResiduesWhateverTheParts)
{
    struct TCase {
        const char* Name;
        TRecords Records;
        std::vector<std::size_t> Parts; // then one part of the rest
        int64_t Limit = TProteomeSummary::DefaultIdenticalLimit;
    };
    TRecords same, many;
    for (int k = 0; k < 200; ++k)
        same.Add("MKVLA");
    for (int k = 0; k < 10000; ++k)
        many.Add(k % 3 == 0 ? "MKVLA" : "W");
    const std::vector<TCase> cases = {
        {"groups spanning parts", Drawn(600, 90, 1), {50, 50, 100, 100, 1, 0, 200}},
        {"one-record parts", Drawn(40, 12, 2), std::vector<std::size_t>(40, 1)},
        {"empty input", TRecords(), {}},
        {"empty parts only", TRecords(), {0, 0, 0}},
        {"no duplicates", Drawn(3, 1000000, 3), {1, 1}},
        {"duplicates only", same, {7, 70, 1}},
        {"duplicates only, in large parts", many, {5000}},
        {"limit inside a part", Drawn(600, 90, 4), {100, 100, 100}, 123},
        {"limit at a part's end", Drawn(600, 90, 5), {100, 100, 100}, 200},
        {"limit of nothing", Drawn(60, 9, 6), {10}, 0},
        // More keys than one sorted run holds, in one part and in one pass.
        {"runs within a part", Drawn(70000, 3000, 7), {70000}},
    };
    for (const TCase& c : cases) {
        const TIdenticalSequences expected = Expected(c.Records, c.Limit);
        const TProteomeSummary summary = Summarize(c.Records, c.Parts, c.Limit);
        for (const std::size_t ranges : {1, 5, 64})
            ExpectSame(Search(summary, ranges, &c.Records), expected,
                       std::string(c.Name) + ", " + std::to_string(ranges) + " ranges");
        // Read in one pass and sorted only at the end: the same.
        ExpectSame(Search(Summarize(c.Records, {c.Records.Residues.size()}, c.Limit), 3, &c.Records), expected,
                   std::string(c.Name) + ", one part");
    }
}

TEST(IdenticalSearch, CollisionsOfTheHashAreSplitByTheResidues)
{
    // Keys of 4 bits: hundreds of sequences share each, in parts large enough to be sorted by
    // buckets of the hash's top bits. Among them, records longer than the
    // residues the search keeps to compare with, which it compares as both are read, one of them
    // differing from the other only at its end.
    TRecords records = Drawn(6000, 400, 9);
    const std::string longA(std::size_t{1} << 21, 'A');
    const std::string longB = longA.substr(1) + "C";
    for (const std::string* s : {&longA, &longB, &longA, &longB, &longA})
        records.Residues.insert(
            records.Residues.begin() + 1000 * static_cast<std::ptrdiff_t>(records.Residues.size() % 3), *s);
    records.Names.clear();
    for (std::size_t k = 0; k < records.Residues.size(); ++k)
        records.Names.push_back("f.fa: r" + std::to_string(k));
    const auto summarize = [&](int bits) {
        TProteomeSummary all;
        all.SetIdenticalByPosition();
        all.SetHashBits(bits);
        for (std::size_t from = 0; from < records.Residues.size(); from += 5000) {
            TProteomeSummary part;
            part.SetIdenticalByPosition();
            part.SetHashBits(bits);
            for (std::size_t k = from; k < std::min(from + 5000, records.Residues.size()); ++k) {
                TProteomeSummary::TRecordFacts facts;
                facts.Residues = records.Residues[k];
                facts.Position = k * 10;
                part.AddCounted(facts);
            }
            part.SortKeys();
            all.Merge(part);
        }
        return all;
    };
    const TIdenticalSequences expected = Expected(records, TProteomeSummary::DefaultIdenticalLimit);
    for (const int bits : {0, 4, 128}) {
        const TProteomeSummary summary = summarize(bits);
        ExpectSame(Search(summary, 3, &records), expected, std::to_string(bits) + " bits");
        if (bits < 128) { // the hash alone joins what differs
            EXPECT_LT(Search(summary, 3, nullptr).Groups, expected.Groups) << bits << " bits";
            EXPECT_EQ(Search(summary, 3, nullptr).Records, static_cast<int64_t>(records.Residues.size()));
        }
    }
}

TEST(IdenticalSearch, RecordsThatReadBackOtherwiseAreAnError)
{
    // Read back, a group's records no longer hash to their key (the file changed): the search
    // says so rather than group or name them anew.
    TRecords records;
    for (const char* s : {"MKV", "WWW", "MKV", "MKV"})
        records.Add(s);
    const TProteomeSummary summary = Summarize(records, {2}, TProteomeSummary::DefaultIdenticalLimit);
    for (const std::size_t changed : {0, 2}) {
        TRecords now = records;
        now.Residues[changed] = "MKA";
        EXPECT_THROW(Search(summary, 2, &now), std::runtime_error) << "record " << changed;
    }
    TRecords shorter = records;
    shorter.Residues.pop_back();
    EXPECT_THROW(Search(summary, 2, &shorter), std::runtime_error);
    ExpectSame(Search(summary, 2, &records), Expected(records, TProteomeSummary::DefaultIdenticalLimit), "unchanged");
}

TEST(IdenticalSearch, SummariesByPositionTravelAsBytesAndKeepToTheirKind)
{
    const TRecords records = Drawn(300, 40, 8);
    const TProteomeSummary summary = Summarize(records, {100, 100}, 250);
    const TProteomeSummary back = TProteomeSummary::FromSerialized(summary.Serialized());
    ExpectSame(Search(back, 3, &records), Expected(records, 250), "read back from bytes");

    // A summary with ids does not take keys by position, nor the other way round.
    TProteomeSummary withIds;
    TProteomeSummary::TRecordFacts facts;
    facts.Residues = "MK";
    withIds.AddCounted(facts);
    EXPECT_THROW(withIds.Merge(summary), std::logic_error);
    TProteomeSummary byPosition;
    byPosition.SetIdenticalByPosition();
    EXPECT_THROW(byPosition.Merge(withIds), std::logic_error);
    // An empty summary takes the kind of what is merged into it.
    TProteomeSummary empty;
    empty.Merge(summary);
    EXPECT_TRUE(empty.IdenticalByPosition());
    ExpectSame(Search(empty, 2, &records), Expected(records, 250), "merged into an empty summary");
}

} // namespace
