// The proteome model and its proxy, without widgets: Qt's model checks, and the rows against
// ormidex-stats's own for the same files.

#include "proteome_model.h"
#include "shipped_table.h"
#include "stats_run.h"
#include "stats_table.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

namespace {

const std::string Data = ORMIDEX_TEST_DATA_MODELS;

// Cuts a TSV line into its cells, empty ones included, so that positions still match the column
// names.
std::vector<std::string> Split(const std::string& line)
{
    std::vector<std::string> cells;
    std::string cell;
    std::istringstream in(line);
    while (std::getline(in, cell, '\t'))
        cells.push_back(cell);
    // getline gives nothing after a final tab, so the last empty cell is added by hand: "a\t\t"
    // yields "a" and one empty cell from the loop, and the third cell here.
    if (!line.empty() && line.back() == '\t')
        cells.emplace_back();
    return cells;
}

// ormidex-stats --statistics all, with the residue set and pK set of `read`, each row by column name.
std::vector<std::map<std::string, std::string>> StatsRows(const std::string& path, const TProteomeReadOptions& read)
{
    TStatsOptions options;
    options.Inputs = {path};
    // The residue set goes to both the walk over the records and the properties, as one setting of
    // the model's read has to govern both here.
    options.Walk.Residues = read.Walk.Residues;
    options.Properties.Residues = read.Walk.Residues;
    options.Properties.PKSet = read.PKSet;
    options.DataFile = ORMIDEX_SOURCE_DIR "/aa.txt";
    EXPECT_FALSE(ParseStatistics("all", options.Columns));
    options.Columns.Extended = read.Walk.Residues == TResidueSet::Extended;
    std::string text;
    // Rows are gathered as one text and cut into lines after the run, so it does not matter where
    // one call's block ends.
    options.Sink = [&](std::string_view rows) {
        text += rows;
        return true;
    };
    // Without a header each line is a record; the names come from a table writer given the same
    // columns.
    options.Header = false;
    options.Quiet = true;
    options.Threads = 1;
    std::FILE* errors = std::tmpfile();
    RunStats(options, errors);
    std::fclose(errors);
    const std::vector<std::string> names = TTableWriter(TFormat::Tsv, options.Columns).ColumnNames();
    std::vector<std::map<std::string, std::string>> rows;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> cells = Split(line);
        EXPECT_EQ(cells.size(), names.size()) << line;
        auto& row = rows.emplace_back();
        // Bounded by both sizes: a line with too few cells has already failed the check above, and
        // must not be read past its end.
        for (std::size_t i = 0; i < names.size() && i < cells.size(); ++i)
            row[names[i]] = cells[i];
    }
    return rows;
}

// The model's value as ormidex-stats writes it.
std::string StatsText(const TProteomeModel& model, int row, int column)
{
    // The raw value, not the display text, which follows the user's locale and could not be
    // compared with the tool's output.
    const QVariant value = model.data(model.index(row, column), TProteomeModel::ValueRole);
    const TProteomeColumn& info = TProteomeModel::Columns()[static_cast<std::size_t>(column)];
    // A missing value is an empty cell, not a zero: the pI of an empty protein is one.
    if (!value.isValid())
        return {};
    TTextBuffer out;
    if (info.Kind == TProteomeKind::Text) {
        AppendText(TFormat::Tsv, value.toString().toStdString(), out);
    } else if (info.Kind == TProteomeKind::Integer) {
        AppendInteger(value.toLongLong(), out);
    } else {
        // Written with the column's own number of decimals, so the comparison is of exact texts
        // and needs no tolerance.
        AppendFixed(value.toDouble(), info.Decimals, out);
    }
    return std::string(out.View());
}

// Reads a file both ways and walks the tool's rows once with two counters: a row with an error is
// matched to the next refused record, another to the next table row. This works because both sides
// keep the file's order. It returns void because the ASSERT macros leave the function with a plain
// return, which ends this helper but not the test that called it.
void ExpectRowsOfStats(const std::string& path, const TProteomeReadOptions& options)
{
    const TProteomeRead read = ReadProteome(path, ShippedTable(), options);
    ASSERT_EQ(read.Error, "");
    TProteomeModel model(ShippedTable());
    model.SetTable(read.Table);
    const auto stats = StatsRows(path, options);
    std::size_t counted = 0, refused = 0;
    for (const auto& row : stats) {
        if (!row.at("error").empty()) {
            ASSERT_LT(refused, read.Table.Refused.size());
            const TProteomeRefused& r = read.Table.Refused[refused++];
            // A refused record without an id goes by its description.
            EXPECT_EQ(r.Id, row.at("id").empty() ? row.at("description") : row.at("id"));
            EXPECT_EQ(r.Message, row.at("error"));
            EXPECT_EQ(std::to_string(r.Line), row.at("line"));
            // Column 0 means that no column is known, which the tool shows as an empty cell.
            EXPECT_EQ(r.Column == 0 ? std::string() : std::to_string(r.Column), row.at("column"));
            continue;
        }
        ASSERT_LT(counted, read.Table.Rows());
        for (int column = 0; column < model.columnCount(); ++column) {
            const std::string& key = TProteomeModel::Columns()[static_cast<std::size_t>(column)].Key;
            // Asserted first, since at() would throw for a key that the tool does not write.
            ASSERT_TRUE(row.count(key)) << key;
            EXPECT_EQ(StatsText(model, static_cast<int>(counted), column), row.at(key))
                << "row " << counted << ", column " << key;
        }
        ++counted;
    }
    // The loop fails when the model has too few rows or refused records; these totals fail when it
    // has some left over. Records counts both kinds together.
    EXPECT_EQ(counted, read.Table.Rows());
    EXPECT_EQ(refused, read.Table.Refused.size());
    EXPECT_EQ(read.Table.Records, static_cast<int64_t>(stats.size()));
}

// Records of many lengths and compositions, some refused, in lines of 60.
std::string ManyRecords(int count)
{
    static constexpr std::string_view Letters = "ACDEFGHIKLMNPQRSTVWY";
    std::string text;
    // A fixed seed makes the same file on each run. The generator wraps modulo 2^32, which is well
    // defined for unsigned numbers, and its upper 16 bits are used because the low bits of such a
    // generator repeat after short periods.
    uint32_t seed = 12345;
    for (int i = 0; i < count; ++i) {
        text += ">prot" + std::to_string(i) + (i % 3 ? " some description " + std::to_string(i % 17) : "") + "\n";
        seed = seed * 1103515245 + 12345;
        // Lengths run from 1 to 400, so there is always a middle position for the X below.
        const int length = 1 + static_cast<int>(seed >> 16) % 400;
        for (int k = 0; k < length; ++k) {
            seed = seed * 1103515245 + 12345;
            // Records 5, 102, 199 and so on get an X in the middle; a record of length 1 gets it
            // at position 0.
            text += i % 97 == 5 && k == length / 2 ? 'X' : Letters[(seed >> 16) % 20];
            if (k % 60 == 59)
                text += '\n';
        }
        // A length that is a multiple of 60 has just ended its line, so this adds a blank one: 120
        // letters give two full lines and an empty third, one more shape for the reader to handle.
        text += '\n';
    }
    return text;
}

TEST(ProteomeModel, RowsEqualOrmidexStats)
{
    // The same expectations for the plain and the compressed file, read with the default options.
    for (const char* file : {"proteome_mixed.fa", "proteome_mixed.fa.gz"}) {
        SCOPED_TRACE(file);
        ExpectRowsOfStats(Data + "/" + file, {});
    }
}

TEST(ProteomeModel, ResidueSetAndPKSetReachTheRows)
{
    TProteomeReadOptions options;
    options.Walk.Residues = TResidueSet::Extended;
    options.PKSet = FindPKSet("EMBOSS");
    // FindPKSet answers with a pointer, so an unknown name has to stop the test before the set is
    // used.
    ASSERT_NE(options.PKSet, nullptr);
    ExpectRowsOfStats(Data + "/proteome_mixed.fa", options);

    // The file has 12 records: 10 rows and 2 refused with the default residues, 11 and 1 here. The
    // accepted bad1 takes row 7 and moves the later records down by one.
    const TProteomeRead read = ReadProteome(Data + "/proteome_mixed.fa", ShippedTable(), options);
    // The B of bad1 is an ambiguity code now: only the lower-case record is refused.
    ASSERT_EQ(read.Table.Rows(), 11u);
    ASSERT_EQ(read.Table.Refused.size(), 1u);
    EXPECT_EQ(read.Table.Id(7), "bad1");
    // EMBOSS 6.6 pepstats, MKVLABAAAA: "Molecular weight = 959.66".
    EXPECT_NEAR(read.Table.MolWeight[7], 959.66, 0.01);
    // EMBOSS 6.6 iep, ubiquitin with its own pKs: "Isoelectric Point = 7.0114".
    EXPECT_EQ(read.Table.Id(0), "sp|P0CG48|UBC_HUMAN");
    EXPECT_NEAR(read.Table.Pi[0], 7.0114, 0.0015);
}

TEST(ProteomeModel, PartsOnThreadsGiveTheRowsOfOneStream)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("many.fa")).toStdString();
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before it is read.
    std::ofstream(path) << ManyRecords(3000);
    TProteomeReadOptions options;
    options.Threads = 3;
    options.PartSize = 16 << 10; // dozens of parts
    // The threaded read is first held against the tool, then against a read on one thread of the
    // same file, which also covers what the tool's rows do not show: the offsets and the stored
    // text.
    ExpectRowsOfStats(path, options);
    const TProteomeRead parts = ReadProteome(path, ShippedTable(), options);
    options.Threads = 1;
    const TProteomeRead stream = ReadProteome(path, ShippedTable(), options);
    ASSERT_EQ(parts.Table.Rows(), stream.Table.Rows());
    EXPECT_EQ(parts.Table.Offset, stream.Table.Offset);
    EXPECT_EQ(parts.Table.Text, stream.Table.Text);
    ASSERT_EQ(parts.Table.Refused.size(), stream.Table.Refused.size());
    // Line numbers count from the start of the file, so they would differ if a part did not add
    // the lines of the parts before it.
    for (std::size_t i = 0; i < parts.Table.Refused.size(); ++i)
        EXPECT_EQ(parts.Table.Refused[i].Line, stream.Table.Refused[i].Line);
}

TEST(ProteomeModel, RecordReadAgainByItsOffset)
{
    for (const char* file : {"proteome_mixed.fa", "proteome_mixed.fa.gz"}) {
        SCOPED_TRACE(file);
        const std::string path = Data + "/" + file;
        const TProteomeRead read = ReadProteome(path, ShippedTable(), {});
        ASSERT_EQ(read.Table.Rows(), 10u);
        std::string error;
        // The record comes back as it stands in the file, header included. The one at row 7 keeps
        // its mixed line ends, LF after the header and CR LF after the sequence lines.
        EXPECT_EQ(
            ReadRecordAt(path, read.Table.Offset[1], error),
            ">sp|P01308|INS_HUMAN Insulin B chain OS=Homo sapiens OX=9606 GN=INS\nFVNQHLCGSHLVEALYLVCGERGFFYTPKT\n");
        EXPECT_EQ(ReadRecordAt(path, read.Table.Offset[7], error),
                  ">noDescription\nMKTAYIAKQRQISFVKSHFSRQ\r\nLEERLGLIEVQ\r\n");
        EXPECT_EQ(error, "");
        // Three bytes on is inside the header, not at its start: the answer is an empty text and
        // an error, which the two reads before had left empty.
        EXPECT_EQ(ReadRecordAt(path, read.Table.Offset[1] + 3, error), "");
        EXPECT_NE(error, "");
    }
    // Refused records count too, so it is 12 and not the table's 10. The second argument caps the
    // count, and -1 sets a file that cannot be read apart from one without records.
    EXPECT_EQ(CountFastaRecords(Data + "/proteome_mixed.fa"), 12);
    EXPECT_EQ(CountFastaRecords(Data + "/proteome_mixed.fa.gz", 2), 2);
    EXPECT_EQ(CountFastaRecords(Data + "/no such file.fa"), -1);
}

// The count before the window's question holds no header: a file of a 200 MB header and two
// records more is counted in a child whose peak stays far below the header's size (a child may
// be credited with its parent's peak, so the bound is over the parent's).
TEST(ProteomeModel, RecordCountHoldsNoHeader)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string path = folder.filePath(QStringLiteral("long_header.fa")).toStdString();
    {
        // The inner block closes the stream, so the whole file is written before the child counts
        // it.
        std::ofstream out(path, std::ios::binary);
        const std::string piece(1 << 20, 'h');
        out << ">id ";
        for (int i = 0; i < 200; ++i)
            out << piece;
        // The third header follows a lone CR, so the count of 3 also needs CR by itself to end a
        // line.
        out << "\nMKV\n>b\nGG\r>c\n";
        ASSERT_TRUE(out.good());
    }
    // Taken before the fork, as the base from which the child's growth is measured. A process's
    // peak never falls, so counting in this process could be hidden by what earlier tests used.
    rusage self{};
    ASSERT_EQ(getrusage(RUSAGE_SELF, &self), 0);
    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int64_t records = CountFastaRecords(path);
        const bool written = write(channel[1], &records, sizeof records) == static_cast<ssize_t>(sizeof records);
        // _exit runs no destructors and no exit handlers. A normal return would go on with the
        // tests in the child and delete the temporary folder that the parent still uses.
        _exit(written ? 0 : 1);
    }
    // With the parent's write end closed, read returns 0 if the child dies before it writes; left
    // open, it would wait forever.
    close(channel[1]);
    int64_t records = 0;
    const ssize_t got = read(channel[0], &records, sizeof records);
    close(channel[0]);
    int status = 0;
    rusage usage{};
    // wait4 gives the usage of this one child, where RUSAGE_CHILDREN would mix in others already
    // waited for.
    ASSERT_EQ(wait4(child, &status, 0, &usage), child);
    ASSERT_EQ(got, static_cast<ssize_t>(sizeof records));
    EXPECT_EQ(records, 3);
    // ru_maxrss is in KB on Linux, so the bound is 24 MB, well below the 200 MB that holding the
    // header would take.
    EXPECT_LE(usage.ru_maxrss - self.ru_maxrss, 24 * 1024) << "KB more than the parent's peak";
}

// The rows and records of chosen table rows, made again from the file in the order asked for, a
// row asked for twice written twice: the rows as ormidex-stats writes them.
TEST(ProteomeModel, RowsAndRecordsMadeAgainByTheirOffsets)
{
    for (const char* file : {"proteome_mixed.fa", "proteome_mixed.fa.gz"}) {
        SCOPED_TRACE(file);
        const std::string path = Data + "/" + file;
        const TProteomeRead read = ReadProteome(path, ShippedTable(), {});
        ASSERT_EQ(read.Table.Rows(), 10u);
        // Neither in the file's order nor free of repeats, so an answer sorted by offset or with
        // duplicates merged would fail.
        const std::vector<uint64_t> offsets = {read.Table.Offset[7], read.Table.Offset[1], read.Table.Offset[7]};

        // ormidex-stats --columns id,length,pi,W --on-invalid skip: its rows 8 and 2.
        TStatsOptions options;
        options.Inputs = {path};
        options.DataFile = ORMIDEX_SOURCE_DIR "/aa.txt";
        ASSERT_FALSE(ParseColumns("id,length,pi,W", options.Columns));
        // Skipping the refused records makes line i of the output the table's row i, which the
        // lookups by index below rely on.
        options.OnInvalid = TOnInvalid::Skip;
        options.Header = false;
        options.Quiet = true;
        std::string text;
        options.Sink = [&](std::string_view rows) {
            text += rows;
            return true;
        };
        std::FILE* errors = std::tmpfile();
        RunStats(options, errors);
        std::fclose(errors);
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line + "\n");
        ASSERT_EQ(lines.size(), 10u);

        // The columns decide what is made: with them a row of the table for each offset, with a
        // null pointer the record's own FASTA text.
        const TRecordsAt rows = ReadRecordsAt(path, ShippedTable(), {}, &options.Columns, TFormat::Tsv, offsets);
        EXPECT_EQ(rows.Error, "");
        EXPECT_EQ(rows.Texts, (std::vector<std::string>{lines[7], lines[1], lines[7]}));

        const TRecordsAt records = ReadRecordsAt(path, ShippedTable(), {}, nullptr, TFormat::Tsv, offsets);
        EXPECT_EQ(records.Error, "");
        std::string error;
        // Reading many at once has to agree with reading them one by one.
        EXPECT_EQ(records.Texts, (std::vector<std::string>{ReadRecordAt(path, offsets[0], error),
                                                           ReadRecordAt(path, offsets[1], error),
                                                           ReadRecordAt(path, offsets[0], error)}));
        // The file's last record, without a line end at its very end, gets one.
        EXPECT_EQ(ReadRecordsAt(path, ShippedTable(), {}, nullptr, TFormat::Tsv, {read.Table.Offset[9]}).Texts,
                  std::vector<std::string>{">last Last protein\nWWWYYYCCCCHHHKKKRRRDDDEEE\n"});

        // No record there: said, not a row of something else.
        const TRecordsAt missing =
            ReadRecordsAt(path, ShippedTable(), {}, &options.Columns, TFormat::Tsv, {read.Table.Offset[1] + 3});
        EXPECT_NE(missing.Error, "");
    }
}

TEST(ProteomeModel, CancelStopsTheRead)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("many.fa")).toStdString();
    std::ofstream(path) << ManyRecords(20000);
    // One thread and several, since both ways of reading have to heed the callback.
    for (const unsigned threads : {1u, 2u}) {
        TProteomeReadOptions options;
        options.Threads = threads;
        options.PartSize = 64 << 10;
        int calls = 0;
        // The callback agrees on its first call and refuses on the second. With some megabytes of
        // records and parts of 64 KB, much of the file is still unread then, so the table must
        // come out short.
        const TProteomeRead read =
            ReadProteome(path, ShippedTable(), options, [&](uint64_t, uint64_t) { return ++calls < 2; });
        EXPECT_TRUE(read.Cancelled);
        EXPECT_LT(read.Table.Rows(), 20000u);
    }
}

class ProteomeProxyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The model testers already exist when SetUp runs, so this reset and the proxy's new
        // source are checked too.
        model.SetTable(ReadProteome(Data + "/proteome_mixed.fa", ShippedTable(), {}).Table);
        proxy.setSourceModel(&model);
    }
    std::vector<std::string> ShownIds() const
    {
        std::vector<std::string> ids;
        for (int row = 0; row < proxy.rowCount(); ++row)
            ids.push_back(proxy.index(row, TProteomeModel::Id).data().toString().toStdString());
        return ids;
    }

    // The order of these members matters: the testers hold pointers to the model and the proxy, so
    // they are declared after them and destroyed before them. A failed check in a tester is fatal
    // and ends the whole run.
    TProteomeModel model{ShippedTable()};
    TProteomeProxy proxy;
    QAbstractItemModelTester modelTester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    QAbstractItemModelTester proxyTester{&proxy, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(ProteomeProxyTest, SortsEveryColumnBothWays)
{
    for (int column = 0; column < proxy.columnCount(); ++column)
        for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            proxy.sort(column, order);
            ASSERT_EQ(proxy.rowCount(), 10);
            for (int row = 1; row < proxy.rowCount(); ++row) {
                const QVariant a = proxy.index(row - 1, column).data(TProteomeModel::ValueRole);
                const QVariant b = proxy.index(row, column).data(TProteomeModel::ValueRole);
                // The columns up to Description are text, and their order is that of the UTF-8
                // bytes. QString's own order goes by UTF-16 units and differs for characters
                // beyond the basic plane.
                if (column <= TProteomeModel::Description) {
                    const QByteArray x = a.toString().toUtf8(), y = b.toString().toUtf8();
                    EXPECT_TRUE(order == Qt::AscendingOrder ? x <= y : y <= x) << column;
                } else if (a.isValid() && b.isValid()) {
                    EXPECT_TRUE(order == Qt::AscendingOrder ? a.toDouble() <= b.toDouble()
                                                            : b.toDouble() <= a.toDouble())
                        << column;
                }
            }
        }
    proxy.sort(TProteomeModel::Length, Qt::AscendingOrder);
    EXPECT_EQ(ShownIds().front(), "empty_record");
    // Equal lengths keep the file's order.
    proxy.sort(TProteomeModel::Id, Qt::DescendingOrder);
    // Two records share this id. The one with 30 residues is the model's row 1, the earlier of the
    // two, and it stays first even in descending order.
    EXPECT_EQ(ShownIds()[4], "sp|P01308|INS_HUMAN");
    EXPECT_EQ(proxy.index(4, TProteomeModel::Length).data().toString(), QStringLiteral("30"));
}

TEST_F(ProteomeProxyTest, FiltersByTextAndRanges)
{
    struct TCase {
        QString Text;
        // A column of -1 sets no range, and an empty Min or Max leaves that end open.
        int Column;
        std::optional<double> Min, Max;
        std::vector<std::string> Ids;
    };
    // Text is matched without regard to case, in ids and descriptions: nodesc finds noDescription.
    // Ranges include their ends, so 30 to 42 keeps the protein of 30 residues and a maximum of 0
    // keeps the counts of zero. A row without a pI fails a range on pI.
    const std::vector<TCase> cases = {
        {QStringLiteral("insulin"), -1, {}, {}, {"sp|P01308|INS_HUMAN", "sp|P01308|INS_HUMAN"}},
        {QStringLiteral("HUMAN"), TProteomeModel::Length, 30, 42, {"sp|P01308|INS_HUMAN", "sp|P05067|A4_HUMAN"}},
        {QString(), TProteomeModel::Pi, 9.0, {}, {"sp|P01501|MEL_APIME", "sp|P20366|TKN1_HUMAN", "noDescription"}},
        {QStringLiteral("nodesc"), -1, {}, {}, {"noDescription"}},
        {QStringLiteral("no such protein"), -1, {}, {}, {}},
        {QString(),
         TProteomeModel::FirstCount,
         {},
         0.0, // no alanine
         {"sp|P01308|INS_HUMAN", "sp|P20366|TKN1_HUMAN", "empty_record", "last"}},
    };
    for (const TCase& c : cases) {
        // One proxy serves all the cases, so a range left from the case before would narrow this
        // one as well.
        proxy.ClearRanges();
        proxy.SetText(c.Text);
        if (c.Column >= 0)
            proxy.SetRange(c.Column, c.Min, c.Max);
        EXPECT_EQ(ShownIds(), c.Ids) << c.Text.toStdString();
    }
    // Typing on narrows, deleting widens again, and the sort holds throughout.
    proxy.ClearRanges();
    // Sorted before the text changes, so the checks below show that filtering neither undoes nor
    // needs to repeat the sort.
    proxy.sort(TProteomeModel::MolWeight, Qt::DescendingOrder);
    proxy.SetText(QStringLiteral("h"));
    proxy.SetText(QStringLiteral("hum"));
    EXPECT_EQ(ShownIds().size(), 6u);
    EXPECT_EQ(ShownIds().front(), "sp|P0CG48|UBC_HUMAN");
    proxy.SetText(QString());
    EXPECT_EQ(proxy.rowCount(), 10);
    EXPECT_EQ(ShownIds().front(), "sp|P0CG48|UBC_HUMAN");
}

TEST_F(ProteomeProxyTest, SelectionFollowsItsRowThroughASort)
{
    // A persistent index stands in for the selection, as it is updated when the proxy moves its
    // rows. The record starts at row 9 and, with its three W and three Y, has the highest
    // extinction, so it must end at row 0.
    const QPersistentModelIndex last(proxy.index(9, TProteomeModel::Id));
    ASSERT_EQ(last.data().toString(), QStringLiteral("last"));
    proxy.sort(TProteomeModel::Extinction, Qt::DescendingOrder);
    EXPECT_EQ(last.row(), 0);
    EXPECT_EQ(last.data().toString(), QStringLiteral("last"));
}

TEST_F(ProteomeProxyTest, ClassColumnsCountTheirLetters)
{
    // Ubiquitin's composition as ormidex-stats gives it; aliphatic = A + G + I + L + V.
    const int structureAliphatic = TProteomeModel::FirstClass;
    EXPECT_EQ(model.index(0, structureAliphatic).data(TProteomeModel::ValueRole).toLongLong(), 28);
    // The display text follows the default locale, which may write a decimal comma, so the
    // expected text is made through QLocale as well.
    EXPECT_EQ(model.index(0, TProteomeModel::Pi).data().toString(), QLocale().toString(6.56, 'f', 2));
    // The empty protein has a length and weight but no properties.
    EXPECT_EQ(model.index(8, TProteomeModel::Length).data().toString(), QStringLiteral("0"));
    // An empty text, not a zero: the length of 0 is a real value, while a pI does not exist
    // without residues.
    EXPECT_EQ(model.index(8, TProteomeModel::Pi).data().toString(), QString());
}

} // namespace

// The tests bring their own main because the Qt application object has to exist before they run
// and outlive them. The core application is enough, as no widgets are made.
int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
