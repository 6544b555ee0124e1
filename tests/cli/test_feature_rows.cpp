// The features through the rows' threads, in process (so that the sanitizer builds, ThreadSanitizer
// among them, watch the counting threads): a file of many parts gives the same rows on one thread
// and on four, in order, refused records in their places.

#include "feature_rows.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

struct TRows {
    int Status = -1;
    std::vector<std::string> Columns;
    std::vector<std::string> Ids;
    std::vector<std::string> Warnings;
    std::vector<double> Values;
};

TRows FeaturesOf(const std::string& path, unsigned threads)
{
    TFeatureRunOptions options;
    bool properties = false;
    EXPECT_FALSE(ParseFeatureSets("aac,ctd,moran,paac,properties", options.Features, properties));
    options.PropertiesSet = properties;
    options.Features.Lag = 4;
    options.Features.Lambda = 4;
    options.Stats.Inputs = {path};
    options.Stats.Threads = threads;
    options.Stats.PartSize = 4096; // many parts of a small file
    options.Stats.DataFile = ORMIDEX_SOURCE_DIR "/aa.txt";
    options.Stats.Quiet = true;
    TRows rows;
    std::FILE* errors = std::tmpfile();
    rows.Status = RunFeatureRows(
        options, errors, [&](const std::vector<std::string>& names) { rows.Columns = names; },
        [&](const TFeatureRowView& row) {
            rows.Ids.emplace_back(row.Id);
            rows.Warnings.emplace_back(row.Warning);
            for (std::size_t i = 0; i < rows.Columns.size(); ++i)
                rows.Values.push_back(row.Value(i));
            return true;
        });
    std::fclose(errors);
    return rows;
}

TEST(FeatureRows, SameRowsOnOneThreadAndOnFour)
{
    std::string fasta;
    std::mt19937 random(17);
    for (int i = 0; i < 3000; ++i) {
        std::string seq;
        const int length = 1 + static_cast<int>(random() % 90);
        for (int k = 0; k < length; ++k)
            seq += "ACDEFGHIKLMNPQRSTVWY"[random() % 20];
        if (i % 500 == 7)
            seq += "B"; // refused in the standard set
        fasta += ">p" + std::to_string(i) + " protein\n" + seq + "\n";
    }
    // A folder of its own: the sanitizer twins of this test run at the same time.
    const TempFile input(fasta, "features.fa");
    const TRows one = FeaturesOf(input.Path(), 1);
    const TRows four = FeaturesOf(input.Path(), 4);
    EXPECT_EQ(one.Status, 1); // refused records
    ASSERT_EQ(one.Ids.size(), 3000u);
    EXPECT_EQ(one.Ids[2999], "p2999");
    EXPECT_EQ(four.Columns, one.Columns);
    EXPECT_EQ(four.Ids, one.Ids);
    EXPECT_EQ(four.Warnings, one.Warnings);
    ASSERT_EQ(four.Values.size(), one.Values.size());
    for (std::size_t i = 0; i < one.Values.size(); ++i) {
        if (!(std::isnan(one.Values[i]) && std::isnan(four.Values[i]))) {
            ASSERT_EQ(four.Values[i], one.Values[i]) << i;
        }
    }
    EXPECT_NE(one.Warnings[7].find("Invalid IUP/IUPAC code \"B\""), std::string::npos);
    EXPECT_NE(std::find(one.Columns.begin(), one.Columns.end(), "pi"), one.Columns.end());
}

} // namespace
