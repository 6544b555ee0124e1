#include "number_text.h"
#include "protein.h"
#include "stats_run.h"
#include "stats_table.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string DataFile = std::string(ORMIDEX_SOURCE_DIR) + "/aa.txt";
const std::string Fixtures = ORMIDEX_CLI_TEST_DATA;

std::string Text(TFormat format, std::string_view text)
{
    TTextBuffer out;
    AppendText(format, text, out);
    return std::string(out.View());
}

std::string Fixed(double value, int decimals)
{
    TTextBuffer out;
    AppendFixed(value, decimals, out);
    return std::string(out.View());
}

std::vector<std::string> Split(const std::string& line, char separator)
{
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, separator))
        fields.push_back(field);
    if (!line.empty() && line.back() == separator)
        fields.emplace_back();
    return fields;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

TEST(StatsTable, ParseStatistics)
{
    struct Case {
        const char* list;
        bool ok, number, structure, charge, metabolism;
    };
    const Case cases[] = {
        {"number", true, true, false, false, false},
        {"structure", true, false, true, false, false},
        {"charge,metabolism", true, false, false, true, true},
        {"all", true, true, true, true, true},
        {"number,nonsense", false, true, false, false, false},
        {"", false, true, false, false, false},
        {"Number", false, true, false, false, false}, // names are lower case
        {"charge,", false, true, false, false, false},
    };
    for (const Case& c : cases) {
        TColumnChoice choice;
        const auto error = ParseStatistics(c.list, choice);
        EXPECT_EQ(!error.has_value(), c.ok) << c.list;
        EXPECT_EQ(choice.Number, c.number) << c.list;
        EXPECT_EQ(choice.Structure, c.structure) << c.list;
        EXPECT_EQ(choice.Charge, c.charge) << c.list;
        EXPECT_EQ(choice.Metabolism, c.metabolism) << c.list;
    }
}

TEST(StatsTable, TextFieldsSurviveEveryFormat)
{
    struct Case {
        std::string text, tsv, csv, json;
    };
    const Case cases[] = {
        {"sp|P1|X", "sp|P1|X", "sp|P1|X", "\"sp|P1|X\""},
        {"a,b", "a,b", "\"a,b\"", "\"a,b\""},
        {"a\tb", "\"a\tb\"", "a\tb", "\"a\\tb\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\"", "\"say \"\"hi\"\"\"", "\"say \\\"hi\\\"\""},
        {"Protéine α", "Protéine α", "Protéine α", "\"Protéine α\""},
        {"", "", "", "\"\""},
        {"bad \xFF byte", "bad \xFF byte", "bad \xFF byte", "\"bad \xEF\xBF\xBD byte\""}, // JSON holds no such byte
        {std::string("nul\0x", 5), std::string("nul\0x", 5), std::string("nul\0x", 5), "\"nul\\u0000x\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text(TFormat::Tsv, c.text), c.tsv) << c.text;
        EXPECT_EQ(Text(TFormat::Csv, c.text), c.csv) << c.text;
        EXPECT_EQ(Text(TFormat::Jsonl, c.text), c.json) << c.text;
    }
}

TEST(StatsTable, FixedNumbersRoundTheDoubleAsWritten)
{
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        {8564.8436, 2, "8564.84"},   {0.125, 2, "0.12"},   {0.375, 2, "0.38"}, // exact binary halves go to even
        {2.675, 2, "2.67"},          {-0.004, 2, "0.00"},  {-1.5, 2, "-1.50"}, // 2.675 is 2.67499... as a double
        {1e15, 2, "1000000000000000.00"}, {100, 2, "100.00"}, {6.5555, 3, "6.556"}, {0, 2, "0.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Fixed(c.value, c.decimals), c.text) << c.value;
}

TEST(StatsTable, ColumnsFollowTheStatisticsAskedFor)
{
    TColumnChoice choice;
    ASSERT_FALSE(ParseStatistics("polarity,charge,metabolism", choice));
    choice.Percent = true;
    choice.FileColumn = true;
    const std::vector<std::string> expected = {
        "file", "id", "description", "length", "mol_weight",
        "polarity_polar_pct", "polarity_nonpolar_pct",
        "charge_positively_charged_pct", "charge_negatively_charged_pct", "charge_uncharged_pct",
        // Polarity and Charge share these, written once.
        "charge_polarity_positively_charged_pct", "charge_polarity_negatively_charged_pct",
        "charge_polarity_uncharged_polar_pct", "charge_polarity_nonpolar_pct",
        "metabolism_glucogenic_pct", "metabolism_ketogenic_pct", "metabolism_glucogenic_ketogenic_pct",
        "error", "line", "column"};
    EXPECT_EQ(TTableWriter(TFormat::Tsv, choice).ColumnNames(), expected);

    TColumnChoice all;
    ASSERT_FALSE(ParseStatistics("all", all));
    // id, description, length, weight; 20 letters; 7 + 5 + 2 + 3 + 4 + 3 + 3 + 3 classes; error, line, column
    EXPECT_EQ(TTableWriter(TFormat::Csv, all).ColumnNames().size(), 4u + 20u + 30u + 3u);
}

// The rows of a FASTA file of real proteins carry, in order, each protein's id and the figures
// that the window's own preparation and walk give for its text.
TEST(StatsRun, RowsOfRealProteinsAreTheWindowsFigures)
{
    const std::string fixture = Fixtures + "/real_proteins.fa";
    TempFile output("", "out.tsv");
    TStatsOptions options;
    options.Inputs = {fixture};
    options.Output = output.Path();
    options.DataFile = DataFile;
    ASSERT_FALSE(ParseStatistics("all", options.Columns));
    ASSERT_EQ(RunStats(options, stderr), ExitOk);

    // The records, cut apart here by hand: every '>' line starts one.
    std::vector<std::string> records;
    std::istringstream fasta(ReadAll(fixture));
    for (std::string line; std::getline(fasta, line);) {
        if (line.starts_with(">"))
            records.emplace_back();
        records.back() += line + "\n";
    }
    ASSERT_EQ(records.size(), 7u);

    std::istringstream tsv(ReadAll(output.Path()));
    std::string line;
    ASSERT_TRUE(std::getline(tsv, line));
    const std::vector<std::string> names = Split(line, '\t');
    for (const std::string& record : records) {
        ASSERT_TRUE(std::getline(tsv, line));
        ASSERT_EQ(line.find('"'), std::string::npos); // nothing here needs quoting
        const std::vector<std::string> fields = Split(line, '\t');
        ASSERT_EQ(fields.size(), names.size());
        std::map<std::string, std::string> row;
        for (std::size_t i = 0; i < names.size(); ++i)
            row[names[i]] = fields[i];

        const TPreparedProtein prepared = PrepareProtein(record);
        const std::string name = prepared.ProteinName;
        EXPECT_EQ(row["id"] + " " + row["description"], name);
        EXPECT_EQ(row["error"], "");

        std::map<TStatistic, TCounterBlock> window;
        for (int s = 0; s < 8; ++s) {
            TCounterBlock& counters = window[static_cast<TStatistic>(s)];
            ASSERT_FALSE(WalkProtein(prepared.ProteinSeq, {}, ShippedTable(), static_cast<TStatistic>(s), counters));
        }
        const TCounterBlock& number = window[TStatistic::Number];
        EXPECT_EQ(row["length"], std::to_string(number.ResidueCount)) << name;
        EXPECT_NEAR(std::stod(row["mol_weight"]), ProteinMolWeight(number), 0.005) << name;

        auto expectCounts = [&](std::string_view prefix, const TVocabulary& words, const auto& counts) {
            for (std::size_t i = 1; i <= words.Count(); ++i) {
                std::string column(prefix);
                for (const char c : words[i])
                    column += (c == ' ' || c == '-') ? '_' : c;
                if (const std::size_t amp = column.find("_&_"); amp != std::string::npos)
                    column.replace(amp, 3, "_");
                ASSERT_TRUE(row.count(column)) << column;
                EXPECT_EQ(row[column], std::to_string(counts[i])) << name << " " << column;
            }
        };
        constexpr std::string_view letters = "ACDEFGHIKLMNPQRSTVWY";
        for (std::size_t i = 1; i <= 20; ++i)
            EXPECT_EQ(row[std::string(1, letters[i - 1])], std::to_string(number.AACounts[i])) << name;
        expectCounts("structure_", StructureClassNames, window[TStatistic::Structure].ClassCounts);
        expectCounts("volume_", VolumeClassNames, window[TStatistic::Volume].VolumeCounts);
        expectCounts("polarity_", PolarityClassNames, window[TStatistic::Polarity].PolarityCounts);
        expectCounts("charge_", ChargeClassNames, window[TStatistic::Charge].ChargeCounts);
        expectCounts("charge_polarity_", ChargePolarityClassNames, window[TStatistic::Charge].ChargePolarityCounts);
        expectCounts("hydropathy_", HydropathyClassNames, window[TStatistic::Hydropathy].HydropathyCounts);
        expectCounts("diet_", DietClassNames, window[TStatistic::Diet].DietCounts);
        expectCounts("metabolism_", MetabolismClassNames, window[TStatistic::Metabolism].MetabolismCounts);
    }
    EXPECT_FALSE(std::getline(tsv, line)) << "one row per record, no more";
}

TEST(StatsRun, PercentagesAreTheWindowsPercentages)
{
    TempFile output("", "out.tsv");
    TStatsOptions options;
    options.Inputs = {Fixtures + "/real_proteins.fa"};
    options.Output = output.Path();
    options.DataFile = DataFile;
    options.Columns.Percent = true;
    ASSERT_EQ(RunStats(options, stderr), ExitOk);

    std::istringstream tsv(ReadAll(output.Path()));
    std::string header, first;
    std::getline(tsv, header);
    std::getline(tsv, first);
    const std::vector<std::string> names = Split(header, '\t');
    const std::vector<std::string> fields = Split(first, '\t');
    ASSERT_EQ(names[4], "A_pct");
    // Ubiquitin: 2 alanines of 76 residues.
    EXPECT_EQ(fields[4], "2.63");
    EXPECT_NEAR(std::stod(fields[4]), Percentage(2, 76), 0.005);
}
