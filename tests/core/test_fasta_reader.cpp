#include "fasta_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

struct Record {
    bool hasHeader;
    std::string header, body;
    uint64_t offset;

    friend bool operator==(const Record&, const Record&) = default;
};

std::ostream& operator<<(std::ostream& out, const Record& r)
{
    return out << (r.hasHeader ? ">" : "(none)") << testing::PrintToString(r.header) << " "
               << testing::PrintToString(r.body) << " @" << r.offset;
}

void Drain(TFastaReader& reader, std::vector<Record>& records)
{
    TFastaRecord record;
    while (reader.Next(record))
        records.push_back({record.HasHeader, std::string(record.Header), std::string(record.Body), record.Offset});
}

// Records whose bodies may come in pieces, the pieces joined again; each piece must carry its
// record's header, and a piece that goes on must be followed by one that goes on from it.
void DrainPieces(TFastaReader& reader, std::vector<Record>& records, bool& open, std::size_t& pieces)
{
    TFastaRecord record;
    while (reader.Next(record)) {
        ++pieces;
        EXPECT_EQ(record.Continued, open);
        if (record.Continued) {
            EXPECT_EQ(records.back().hasHeader, record.HasHeader);
            EXPECT_EQ(records.back().header, record.Header);
            records.back().body += record.Body;
        } else {
            records.push_back({record.HasHeader, std::string(record.Header), std::string(record.Body), record.Offset});
        }
        open = record.Continues;
    }
}

// The stream fed in pieces of `piece` bytes (0: in one go), the records drained after each;
// bodies longer than `bodyPiece` (0: none) handed over in pieces.
std::vector<Record> Read(const std::string& text, std::size_t piece = 0, std::size_t capacity = 16,
                         std::size_t bodyPiece = 0, std::size_t headerCut = SIZE_MAX)
{
    TFastaReader reader(capacity);
    reader.CutHeadersAt(headerCut);
    std::vector<Record> records;
    if (bodyPiece > 0) {
        reader.SetPieceSize(bodyPiece);
        bool open = false;
        std::size_t pieces = 0;
        const std::size_t step = piece == 0 ? std::max<std::size_t>(text.size(), 1) : piece;
        for (std::size_t at = 0; at < text.size(); at += step) {
            reader.Feed(std::string_view(text).substr(at, step));
            DrainPieces(reader, records, open, pieces);
        }
        reader.Finish();
        DrainPieces(reader, records, open, pieces);
        EXPECT_FALSE(open);
        return records;
    }
    const std::size_t step = piece == 0 ? std::max<std::size_t>(text.size(), 1) : piece;
    for (std::size_t at = 0; at < text.size(); at += step) {
        reader.Feed(std::string_view(text).substr(at, step));
        Drain(reader, records);
    }
    reader.Finish();
    Drain(reader, records);
    return records;
}

// The stream's first `cut` bytes read in place, the rest fed after them; bodies longer than
// `bodyPiece` (0: none) handed over in pieces.
std::vector<Record> ReadBorrowed(const std::string& text, std::size_t cut, std::size_t bodyPiece = 0)
{
    TFastaReader reader(16);
    reader.SetPieceSize(bodyPiece);
    std::vector<Record> records;
    bool open = false;
    std::size_t pieces = 0;
    reader.Borrow(std::string_view(text).substr(0, cut));
    DrainPieces(reader, records, open, pieces);
    reader.Feed(std::string_view(text).substr(cut));
    reader.Finish();
    DrainPieces(reader, records, open, pieces);
    EXPECT_FALSE(open);
    return records;
}

} // namespace

TEST(FastaReader, CutsRecordsAtHeaderLines)
{
    struct Case {
        std::string text;
        std::vector<Record> records;
    };
    const Case cases[] = {
        {"", {}},
        {">a\nMK\nVL\n>b desc\nGG\n", {{true, "a", "MK\nVL\n", 0}, {true, "b desc", "GG\n", 9}}},
        {">a\r\nMK\r\n>b\r\nG", {{true, "a", "MK\r\n", 0}, {true, "b", "G", 8}}}, // CR LF, no final line end
        {">a\rMK\r>b\rG\r", {{true, "a", "MK\r", 0}, {true, "b", "G\r", 6}}},     // lone CRs
        {">a", {{true, "a", "", 0}}},                                             // header only
        {">", {{true, "", "", 0}}},
        {">a\n>b\n", {{true, "a", "", 0}, {true, "b", "", 3}}},                 // empty record
        {"MKV\nGG\n>a\nA", {{false, "", "MKV\nGG\n", 0}, {true, "a", "A", 7}}}, // text before a header
        {"\n\n>a\nA", {{false, "", "\n\n", 0}, {true, "a", "A", 2}}},
        {" >a\nA", {{false, "", " >a\nA", 0}}},                       // '>' after a blank
        {">a > b\nMK>V\n >c\n", {{true, "a > b", "MK>V\n >c\n", 0}}}, // '>' inside lines
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Read(c.text), c.records) << testing::PrintToString(c.text);
        // However the bytes arrive, the same records.
        for (const std::size_t piece : {1u, 2u, 3u, 7u})
            EXPECT_EQ(Read(c.text, piece), c.records) << testing::PrintToString(c.text) << " in pieces of " << piece;
        // And the same bodies when long ones are handed over in pieces.
        for (const std::size_t piece : {1u, 2u, 3u, 7u})
            for (const std::size_t bodyPiece : {1u, 2u, 5u})
                EXPECT_EQ(Read(c.text, piece, 16, bodyPiece), c.records)
                    << testing::PrintToString(c.text) << " in pieces of " << piece << ", bodies of " << bodyPiece;
        // Read in place, whole or up to any cut and fed from there.
        for (std::size_t cut = 0; cut <= c.text.size(); ++cut)
            for (const std::size_t bodyPiece : {0u, 1u, 3u})
                EXPECT_EQ(ReadBorrowed(c.text, cut, bodyPiece), c.records)
                    << testing::PrintToString(c.text) << " read in place up to " << cut << ", bodies of " << bodyPiece;
        // Headers cut short as they arrive: the same records at the same offsets, each header
        // its first bytes.
        for (const std::size_t headerCut : {0u, 1u, 3u}) {
            std::vector<Record> cutShort = c.records;
            for (Record& r : cutShort)
                r.header.resize(std::min(r.header.size(), headerCut));
            for (const std::size_t piece : {0u, 1u, 2u, 7u})
                for (const std::size_t bodyPiece : {0u, 2u})
                    EXPECT_EQ(Read(c.text, piece, 16, bodyPiece, headerCut), cutShort)
                        << testing::PrintToString(c.text) << " in pieces of " << piece << ", headers cut at "
                        << headerCut << ", bodies of " << bodyPiece;
        }
    }
}

TEST(FastaReader, HeadersCutAsTheyArriveHoldNoneOfThem)
{
    // A header of 1 MB fed in 4 kB pieces, then a record whose offset must stay the stream's.
    const std::string text = ">" + std::string(1 << 20, 'h') + "\r\nMKV\n>b x\nGG\n";
    TFastaReader reader(4096);
    reader.SetPieceSize(16 << 10);
    reader.CutHeadersAt(0);
    std::vector<Record> records;
    bool open = false;
    std::size_t pieces = 0;
    for (std::size_t at = 0; at < text.size(); at += 4096) {
        reader.Feed(std::string_view(text).substr(at, 4096));
        DrainPieces(reader, records, open, pieces);
    }
    reader.Finish();
    DrainPieces(reader, records, open, pieces);
    EXPECT_EQ(records, (std::vector<Record>{{true, "", "MKV\n", 0}, {true, "", "GG\n", text.size() - 8}}));
    EXPECT_LE(reader.Capacity(), 4u * 4096);
}

TEST(FastaReader, ALongBodyComesInPiecesInBoundedMemory)
{
    // A body of 1 MB fed in 4 kB pieces, handed over in pieces of 16 kB, then a short record.
    std::string text = ">long one\n";
    for (int line = 0; line < 16'384; ++line)
        text += std::string(63, 'M') + "\n";
    text += ">b\nGG\n";
    TFastaReader reader(4096);
    reader.SetPieceSize(16 << 10);
    std::vector<Record> records;
    bool open = false;
    std::size_t pieces = 0;
    for (std::size_t at = 0; at < text.size(); at += 4096) {
        reader.Feed(std::string_view(text).substr(at, 4096));
        DrainPieces(reader, records, open, pieces);
        if (open) { // cut off here: the record is unfinished, its header known
            TFastaRecord cut;
            ASSERT_TRUE(reader.Unfinished(cut));
            EXPECT_EQ(cut.Header, "long one");
        }
    }
    reader.Finish();
    DrainPieces(reader, records, open, pieces);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].body.size(), 16'384u * 64);
    EXPECT_EQ(records[1], (Record{true, "b", "GG\n", text.size() - 6}));
    EXPECT_GE(pieces, 64u);
    EXPECT_LE(reader.Capacity(), 4u * (16 << 10));
}

TEST(FastaReader, ALongHeaderBeforeABodyInPiecesIsHeldOnce)
{
    // A header of 2 MB, then a body of 200 kB handed over in pieces: once the header is kept for
    // the pieces, the buffer gives its pages back.
    const std::string header(2 << 20, 'h');
    std::string text = ">" + header + "\n";
    for (int line = 0; line < 3200; ++line)
        text += std::string(63, 'M') + "\n";
    text += ">b\nGG\n";
    TFastaReader reader(4096);
    reader.SetPieceSize(16 << 10);
    std::vector<Record> records;
    bool open = false;
    std::size_t pieces = 0;
    for (std::size_t at = 0; at < text.size(); at += 4096) {
        reader.Feed(std::string_view(text).substr(at, 4096));
        DrainPieces(reader, records, open, pieces);
    }
    reader.Finish();
    DrainPieces(reader, records, open, pieces);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].header, header);
    EXPECT_EQ(records[0].body.size(), 3200u * 64);
    EXPECT_EQ(records[1], (Record{true, "b", "GG\n", text.size() - 6}));
    EXPECT_LE(reader.Capacity(), 4u * (16 << 10));
}

TEST(FastaReader, CrLfSplitAcrossPiecesIsOneLineEnd)
{
    // The header's CR is the last byte held: the reader waits for the next byte before it
    // decides where the body begins.
    TFastaReader reader(16);
    std::vector<Record> records;
    reader.Feed(">a\r");
    Drain(reader, records);
    reader.Feed("\nMK");
    reader.Finish();
    Drain(reader, records);
    EXPECT_EQ(records, (std::vector<Record>{{true, "a", "MK", 0}}));
}

TEST(FastaReader, MemoryIsBoundedByTheLongestRecord)
{
    // 10,000 records of 1 kB and one of 100 kB, fed in 4 kB pieces.
    std::string text;
    for (int i = 0; i < 10'000; ++i)
        text += ">r" + std::to_string(i) + "\n" + std::string(1000, 'A') + "\n";
    text += ">long\n" + std::string(100'000, 'C') + "\n";
    TFastaReader reader(4096);
    std::vector<Record> records;
    for (std::size_t at = 0; at < text.size(); at += 4096) {
        reader.Feed(std::string_view(text).substr(at, 4096));
        Drain(reader, records);
    }
    reader.Finish();
    Drain(reader, records);
    ASSERT_EQ(records.size(), 10'001u);
    EXPECT_EQ(records.back().body.size(), 100'001u);
    EXPECT_LE(reader.Capacity(), 4u * (100'010 + 4096));
}

TEST(FastaReader, LineColumnAt)
{
    struct Case {
        std::string text;
        std::size_t offset;
        int64_t lineEnds, column;
    };
    const Case cases[] = {
        {"MKV", 0, 0, 1},      {"MKV", 2, 0, 3},    {"MK\nVL", 3, 1, 1},   {"MK\nVL", 4, 1, 2},
        {"MK\r\nVL", 5, 1, 2}, {"MK\rVL", 4, 1, 2}, {"\n\r\n\r", 4, 3, 1}, {"A\n", 99, 1, 1},
    };
    for (const Case& c : cases) {
        const TLineColumn at = LineColumnAt(c.text, c.offset);
        EXPECT_EQ(at.LineEnds, c.lineEnds) << testing::PrintToString(c.text) << " " << c.offset;
        EXPECT_EQ(at.Column, c.column) << testing::PrintToString(c.text) << " " << c.offset;
    }
}
