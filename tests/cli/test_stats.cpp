#include "gzip_stream.h"
#include "number_text.h"
#include "properties.h"
#include "protein.h"
#include "proteome_summary.h"
#include "proteome_table.h"
#include "ordered_parts.h"
#include "output_file.h"
#include "pk_sets.h"
#include "report_run.h"
#include "residue_scales.h"
#include "row_options.h"
#include "split_input.h"
#include "stats_run.h"
#include "stats_table.h"
#include "stream_parts.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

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

using TRowMap = std::map<std::string, std::string>;

// ormidex-stats on the real proteins, in-process, its TSV rows read back by column name.
std::vector<TRowMap> RunOnRealProteins(const char* statistics, bool percent = false)
{
    TempFile output("", "out.tsv");
    TStatsOptions options;
    options.Inputs = {Fixtures + "/real_proteins.fa"};
    options.Output = output.Path();
    options.DataFile = DataFile;
    options.Columns.Percent = percent;
    EXPECT_FALSE(ParseStatistics(statistics, options.Columns));
    EXPECT_EQ(RunStats(options, stderr), ExitOk);

    std::istringstream tsv(ReadAll(output.Path()));
    std::string line;
    std::getline(tsv, line);
    const std::vector<std::string> names = Split(line, '\t');
    std::vector<TRowMap> rows;
    while (std::getline(tsv, line)) {
        EXPECT_EQ(line.find('"'), std::string::npos); // nothing here needs quoting
        const std::vector<std::string> fields = Split(line, '\t');
        EXPECT_EQ(fields.size(), names.size());
        TRowMap& row = rows.emplace_back();
        for (std::size_t i = 0; i < std::min(names.size(), fields.size()); ++i)
            row[names[i]] = fields[i];
    }
    return rows;
}

struct TRun {
    int status;
    std::string rows, messages;
};

// One input through RunStats with the threads and part size given; its rows, messages and status.
TRun RunThreads(const std::string& input, unsigned threads, uint64_t partSize, TOnInvalid onInvalid,
                const char* statistics)
{
    const TempFile output("", "out.tsv");
    TStatsOptions options;
    options.Inputs = {input};
    options.Output = output.Path();
    options.DataFile = DataFile;
    options.Threads = threads;
    options.PartSize = partSize;
    options.OnInvalid = onInvalid;
    EXPECT_FALSE(ParseStatistics(statistics, options.Columns));
    std::FILE* errors = std::tmpfile();
    TRun result;
    result.status = RunStats(options, errors);
    std::rewind(errors);
    for (int c; (c = std::fgetc(errors)) != EOF;)
        result.messages += static_cast<char>(c);
    std::fclose(errors);
    // The file's name differs between runs on copies of one input.
    for (std::size_t at; (at = result.messages.find(input)) != std::string::npos;)
        result.messages.replace(at, input.size(), "INPUT");
    result.rows = ReadAll(output.Path());
    return result;
}

// FASTA text with what splits badly: text before the first header, CR LF lines, refused records,
// blank lines, and records longer than the parts.
std::string AwkwardFasta(int records)
{
    std::string fasta = "MKV\nLA\n"; // text before the first header
    for (int i = 0; i < records; ++i) {
        const std::string eol = i % 7 == 0 ? "\r\n" : "\n";
        fasta += ">p" + std::to_string(i) + " protein " + std::to_string(i) + eol;
        fasta += "MKVLAACDEFGHIK" + eol + "LMNPQ RSTVWY" + eol;
        if (i % 37 == 5)
            fasta += "MKB" + eol; // refused
        if (i % 50 == 49)
            fasta += eol + eol;
        if (i % 90 == 11)
            for (int line = 0; line < 400; ++line)
                fasta += "ACDEFGHIKLMNPQRSTVWY" + eol;
    }
    return fasta;
}

// `text` deflated at `level`; `windowBits` as zlib takes them (-15 raw, 31 a gzip member).
std::string Deflate(std::string_view text, int level, int windowBits)
{
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&z, static_cast<uLong>(text.size())) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// BGZF, as bgzip writes it: members of at most `block` input bytes, each naming its size in a
// "BC" extra field, then an empty member.
std::string Bgzf(std::string_view text, std::size_t block)
{
    std::string out;
    const auto little = [&](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out += static_cast<char>(value >> (8 * i) & 0xFF);
    };
    for (std::size_t at = 0;; at += block) {
        const std::string_view piece = text.substr(std::min(at, text.size()), block);
        const std::string deflated = Deflate(piece, 6, -15);
        out += std::string("\x1F\x8B\x08\x04\0\0\0\0\0\xFF\x06\0BC\x02\0", 16);
        little(static_cast<uint32_t>(deflated.size() + 25), 2);
        out += deflated;
        little(static_cast<uint32_t>(
                   crc32(0, reinterpret_cast<const Bytef*>(piece.data()), static_cast<uInt>(piece.size()))),
               4);
        little(static_cast<uint32_t>(piece.size()), 4);
        if (piece.empty())
            return out;
    }
}

// One gzip member written by hand, with the header fields gzip itself never writes: a file name,
// a header CRC (FHCRC); `size` replaces the true length in the trailer (ISIZE) when given.
std::string GzipMember(std::string_view text, bool headerCrc, std::string_view name = {},
                       std::optional<uint32_t> size = std::nullopt)
{
    std::string out = std::string("\x1F\x8B\x08", 3) + static_cast<char>((headerCrc ? 2 : 0) | (name.empty() ? 0 : 8)) +
                      std::string("\0\0\0\0\0\xFF", 6);
    const auto little = [&](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out += static_cast<char>(value >> (8 * i) & 0xFF);
    };
    if (!name.empty())
        out += std::string(name) + '\0';
    if (headerCrc)
        little(
            static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(out.data()), static_cast<uInt>(out.size()))) &
                0xFFFF,
            2);
    out += Deflate(text, 6, -15);
    little(static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()))),
           4);
    little(size.value_or(static_cast<uint32_t>(text.size())), 4);
    return out;
}

// `fasta` as BGZF in members of 700 bytes, and what reading such a file in parts must survive.
std::map<std::string, std::string> BgzfCases(const std::string& fasta)
{
    const std::string bgzf = Bgzf(fasta, 700);
    std::string corrupt = bgzf;
    corrupt[corrupt.size() / 2] = static_cast<char>(corrupt[corrupt.size() / 2] ^ 0x55);
    std::string binary = fasta;
    binary[300] = '\0';
    return {
        {"clean", bgzf},
        {"one member", Bgzf(fasta, fasta.size())},
        {"corrupt member", corrupt},
        {"cut short", bgzf.substr(0, bgzf.size() - 100)},
        {"binary", Bgzf(binary, 700)},
        {"one record", Bgzf(">only\n" + std::string(20000, 'A') + "\n", 300)},
    };
}

// `text` as gzip -LEVEL with zlib's `strategy`; a full flush now and then when `flushes`, which
// ends a block with an empty stored one.
std::string Gzip(std::string_view text, int level, int strategy = Z_DEFAULT_STRATEGY, bool flushes = false)
{
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, 15 + 16, 9, strategy), Z_OK);
    std::string out(deflateBound(&z, static_cast<uLong>(text.size())) + (text.size() >> 8) + 64, '\0');
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const std::size_t step = flushes ? 5003 : text.size() + 1;
    for (std::size_t at = 0;; at += step) {
        const std::string_view piece = text.substr(std::min(at, text.size()), step);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
        z.avail_in = static_cast<uInt>(piece.size());
        const bool last = at + step >= text.size();
        EXPECT_EQ(deflate(&z, last ? Z_FINISH : Z_FULL_FLUSH), last ? Z_STREAM_END : Z_OK);
        if (last)
            break;
    }
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// FASTA text that compresses as proteins do (random residues), then AwkwardFasta's.
std::string ProteinFasta()
{
    std::mt19937 random(38);
    std::string fasta;
    for (int i = 0; i < 200; ++i) {
        fasta += ">sp|Q" + std::to_string(10000 + i) + "|RND_" + std::to_string(i) + " Random protein\n";
        for (int line = 0; line < 5; ++line) {
            for (int k = 0; k < 60; ++k)
                fasta += "ACDEFGHIKLMNPQRSTVWY"[random() % 20];
            fasta += '\n';
        }
    }
    return fasta + AwkwardFasta(300);
}

// `fasta` as gzip that is not BGZF, which large enough is read in parts from block starts found
// in them, and what reading such a file in parts must survive.
std::map<std::string, std::string> GzipCases(const std::string& fasta)
{
    const std::string gzip = Gzip(fasta, 6);
    std::string corrupt = gzip;
    corrupt[corrupt.size() * 2 / 3] = static_cast<char>(corrupt[corrupt.size() * 2 / 3] ^ 0x55);
    std::string wrongCrc = gzip;
    wrongCrc[wrongCrc.size() - 6] = static_cast<char>(wrongCrc[wrongCrc.size() - 6] ^ 1);
    const std::string half = fasta.substr(0, fasta.size() / 2);
    return {
        {"gzip -6", gzip},
        {"gzip -1", Gzip(fasta, 1)},
        {"gzip -9", Gzip(fasta, 9)},
        {"gzip stored blocks", Gzip(fasta, 0)},
        {"gzip full flushes", Gzip(fasta, 6, Z_DEFAULT_STRATEGY, true)},
        {"gzip two members", Gzip(half, 6) + Gzip(fasta.substr(half.size()), 1)},
        // Blocks longer than the smaller parts: those parts find no block start.
        {"gzip huffman only", Gzip(fasta, 6, Z_HUFFMAN_ONLY)},
        {"gzip long runs",
         Gzip(">run\n" + std::string(200000, 'A') + "\n" + fasta + std::string(70000, 'W'), 9, Z_RLE)},
        {"gzip corrupt", corrupt},
        {"gzip wrong crc", wrongCrc},
        {"gzip wrong length", GzipMember(fasta, false, {}, static_cast<uint32_t>(fasta.size() + 1))},
        {"gzip cut short", gzip.substr(0, gzip.size() - 100)},
        {"gzip trailing garbage", gzip + "garbage"},
        {"gzip header crc", GzipMember(fasta, true, "name.fa")},
    };
}

} // namespace

// gzip as gzip -d reads it, whatever the pieces it arrives in: headers with a CRC and a name,
// members of nothing, data after the last member (kept, with a warning), and a wrong length
// named as such.
TEST(GzipStream, ReadsAsGzipDoesWhateverThePieces)
{
    const std::string text = ">a first\nMKV\n>b\nACDW\n";
    const std::string plain = GzipMember(text, false);
    struct Case {
        std::string name, bytes;
        bool ends;
        std::string error, warning;
    };
    const Case cases[] = {
        {"header CRC and name", GzipMember(text.substr(0, 9), true, "x.fa") + GzipMember(text.substr(9), true), true,
         "", ""},
        {"empty members", GzipMember("", false) + plain + GzipMember("", true), true, "", ""},
        {"trailing zeros", plain + std::string(600, '\0'), true, "", "trailing zero bytes after the gzip data ignored"},
        {"trailing garbage", plain + "garbage\n>c\nMKV\n", true, "", "trailing garbage after the gzip data ignored"},
        {"one trailing byte", plain + "\x1F", false, "truncated gzip stream", ""},
        {"wrong length", GzipMember(text, false, {}, 3), false, "corrupt gzip data (incorrect length check)", ""},
        {"wrong CRC", plain.substr(0, plain.size() - 8) + "XXXX" + plain.substr(plain.size() - 4), false,
         "corrupt gzip data (incorrect data check)", ""},
    };
    struct TSink : TByteSink {
        std::string bytes;
        char room[64 * 1024];
        std::span<char> Space(std::size_t) override { return {room, sizeof room}; }
        bool Commit(std::size_t count) override
        {
            bytes.append(room, count);
            return true;
        }
    };
    for (const Case& c : cases)
        for (const std::size_t piece :
             {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, std::size_t{11}, c.bytes.size()}) {
            TSink sink;
            TGzipStream stream(sink);
            bool going = true;
            for (std::size_t at = 0; going && at < c.bytes.size(); at += piece)
                going = stream.Feed(std::string_view(c.bytes).substr(at, piece));
            const bool ended = going && stream.Finish();
            EXPECT_EQ(ended, c.ends) << c.name << ", pieces of " << piece << ": " << stream.Error();
            EXPECT_EQ(stream.Error().substr(0, c.error.size()), c.error) << c.name << ", pieces of " << piece;
            EXPECT_EQ(stream.Warning(), c.warning) << c.name << ", pieces of " << piece;
            if (c.ends) {
                EXPECT_EQ(sink.bytes, text) << c.name << ", pieces of " << piece;
            }
        }
}

TEST(StatsTable, ParseStatistics)
{
    struct Case {
        const char* list;
        bool ok, number, structure, charge, metabolism;
    };
    const Case cases[] = {
        {"number", true, true, false, false, false},           {"structure", true, false, true, false, false},
        {"charge,metabolism", true, false, false, true, true}, {"all", true, true, true, true, true},
        {"number,nonsense", false, true, false, false, false}, {"", false, true, false, false, false},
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
        // TSV escapes what would split a field or a row, and the backslash that escapes; it never quotes.
        {"a\tb", "a\\tb", "a\tb", "\"a\\tb\""},
        {"two\r\nlines\n", "two\\r\\nlines\\n", "\"two\r\nlines\n\"", "\"two\\r\\nlines\\n\""},
        {"back\\slash", "back\\\\slash", "back\\slash", "\"back\\\\slash\""},
        {"say \"hi\"", "say \"hi\"", "\"say \"\"hi\"\"\"", "\"say \\\"hi\\\"\""},
        {"Protéine α", "Protéine α", "Protéine α", "\"Protéine α\""},
        {"", "", "", "\"\""},
        // No format holds a byte of no UTF-8 character: each becomes U+FFFD, as Python's "replace" reads it.
        {"bad \xFF byte", "bad \xEF\xBF\xBD byte", "bad \xEF\xBF\xBD byte", "\"bad \xEF\xBF\xBD byte\""},
        {"cut \xC3", "cut \xEF\xBF\xBD", "cut \xEF\xBF\xBD", "\"cut \xEF\xBF\xBD\""},
        {"\xC3\xA9\xED\xA0\x80,", "\xC3\xA9\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD,",
         "\"\xC3\xA9\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD,\"",
         "\"\xC3\xA9\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD,\""}, // a surrogate is no character
        // No format carries a raw NUL.
        {std::string("nul\0x", 5), "nul\\0x", "nul\xEF\xBF\xBDx", "\"nul\\u0000x\""},
        {std::string("\0,", 2), "\\0,", "\"\xEF\xBF\xBD,\"", "\"\\u0000,\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text(TFormat::Tsv, c.text), c.tsv) << c.text;
        EXPECT_EQ(Text(TFormat::Csv, c.text), c.csv) << c.text;
        EXPECT_EQ(Text(TFormat::Jsonl, c.text), c.json) << c.text;
    }
}

TEST(StatsTable, JsonTextsAreThoseNlohmannJsonWrites)
{
    // JSONL texts are escaped in place, not through nlohmann::json; the bytes must stay those it
    // dumps: every ASCII byte alone and at each place of a field, characters of every length, and
    // a text longer than the pieces it is escaped in, with specials on their seams.
    const auto dumped = [](const std::string& text) {
        return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    };
    std::vector<std::string> texts = {"", "caf\xC3\xA9 \xE2\x80\xA8 \xF0\x9F\x98\x80", "\x7F\x1F\"\\/"};
    const std::string filler = "sp|Q9XYZ1|LONG_NAME_OF_IT";
    for (int byte = 0; byte < 0x80; ++byte) {
        texts.emplace_back(1, static_cast<char>(byte));
        for (std::size_t at = 0; at <= filler.size(); ++at)
            texts.push_back(filler.substr(0, at) + static_cast<char>(byte) + filler.substr(at));
    }
    std::string longText;
    for (int k = 0; k < 3 * 65536 / 16; ++k)
        longText += k % 4096 == 4095 ? "\"a\tb\\c\x01\xC3\xA9\n_\r" : "sixteen bytes..\x1F";
    texts.push_back(longText);
    for (const std::string& text : texts)
        EXPECT_EQ(Text(TFormat::Jsonl, text), dumped(text)) << testing::PrintToString(text.substr(0, 40));
}

TEST(StatsTable, ASpecialByteIsSeenWhereverItStands)
{
    // Long fields are checked eight bytes at a time: each byte at every place of a field, and
    // the bytes beside the special ones, which must pass as they are.
    const std::string filler = "sp|Q9XYZ1|LONG_NAME_OF_IT";
    struct Case {
        char byte;
        bool tsv, csv; // changes the field
    };
    const Case cases[] = {
        {'\t', true, false},
        {'\n', true, true},
        {'\r', true, true},
        {'\0', true, true},
        {'\\', true, false},
        {'"', false, true},
        {',', false, true},
        {'\x01', false, false},
        {'\x1f', false, false},
        {' ', false, false},
        {'[', false, false},
        {']', false, false},
        {'!', false, false},
        {'#', false, false},
        {'+', false, false},
        {'-', false, false},
        // A lone lead or continuation byte is no UTF-8 character: it is written as U+FFFD.
        {'\x7f', false, false},
        {'\xdc', true, true},
        {'\xac', true, true},
        {'\xa2', true, true},
    };
    for (const Case& c : cases)
        for (std::size_t at = 0; at < filler.size(); ++at) {
            std::string text = filler;
            text[at] = c.byte;
            EXPECT_EQ(Text(TFormat::Tsv, text) != text, c.tsv) << testing::PrintToString(text);
            EXPECT_EQ(Text(TFormat::Csv, text) != text, c.csv) << testing::PrintToString(text);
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
        {8564.8436, 2, "8564.84"}, {0.125, 2, "0.12"},         {0.375, 2, "0.38"}, // halves go to even
        {2.675, 2, "2.68"}, // a half in decimal, though 2.67499... as a double
        {7.0 / 80.0, 3, "0.088"},  {-7.0 / 80.0, 3, "-0.088"}, {-0.0005, 3, "0.000"},
        {-0.004, 2, "0.00"},       {-1.5, 2, "-1.50"},         {1e15, 2, "1000000000000000.00"},
        {100, 2, "100.00"},        {6.5555, 3, "6.556"},       {0, 2, "0.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Fixed(c.value, c.decimals), c.text) << c.value;
}

struct TPrintedCase {
    double value;
    int decimals;
    std::string text;
};

// Values with what glibc's printf writes for them, which rounds the exact binary value: values of
// every size; and values a few units in the last place from a decimal half, where the scaling's own
// error could tip them and which are halves by the rule, rounded to even.
std::vector<TPrintedCase> PrintedCases(int count)
{
    const auto printed = [](double value, int decimals) {
        char text[400];
        std::snprintf(text, sizeof text, "%.*f", decimals, value);
        std::string s = text;
        if (s.front() == '-' && s.find_first_not_of("-0.") == std::string::npos)
            s.erase(0, 1);
        return s;
    };
    uint64_t state = 88172645463325252u; // xorshift64
    const auto next = [&] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    std::vector<TPrintedCase> cases;
    for (int i = 0; i < count; ++i) {
        const int decimals = static_cast<int>(next() % 5);
        const double scale = std::pow(10.0, decimals);
        double value, even = 0.0;
        if (i % 2 == 0) {
            // Anywhere from 1e-6 to 1e18, either sign.
            value = std::ldexp(static_cast<double>(next() >> 11) / 0x1p53, static_cast<int>(next() % 80) - 20);
        } else {
            // A few ulps from a half: (k + 1/2) / 10^decimals, which is (k + k % 2) / 10^decimals.
            const auto k = static_cast<double>(next() % 100'000'000);
            value = (k + 0.5) / scale;
            even = (k + std::fmod(k, 2.0)) / scale;
            for (int step = static_cast<int>(next() % 9) - 4; step != 0; step += step > 0 ? -1 : 1)
                value = std::nextafter(value, step > 0 ? INFINITY : -INFINITY);
        }
        const bool negative = next() % 2 == 0;
        if (negative)
            value = -value, even = -even;
        cases.push_back({value, decimals, i % 2 == 0 ? printed(value, decimals) : printed(even, decimals)});
    }
    return cases;
}

// Fixed numbers are written from a scaled double where that is sure, so they are checked against
// printf.
TEST(StatsTable, FixedNumbersAgreeWithPrintfEverywhere)
{
    for (const TPrintedCase& c : PrintedCases(200'000))
        ASSERT_EQ(Fixed(c.value, c.decimals), c.text) << std::hexfloat << c.value << " " << c.decimals;
}

// A run of a row's values is rounded four at a time where the processor can: each value must come
// out as printf writes it whatever its place among the four, and the values no quick rounding
// takes (halves, the largest, infinities, NaN, -0) as one at a time.
TEST(StatsTable, RunsOfFixedNumbersAreWrittenAsEachAlone)
{
    const std::vector<TPrintedCase> cases = PrintedCases(100'000);
    for (int decimals = 0; decimals <= 4; ++decimals) {
        std::vector<double> values;
        std::string expected;
        for (const TPrintedCase& c : cases)
            if (c.decimals == decimals) {
                values.push_back(c.value);
                expected += "\t" + c.text;
            }
        for (const double special :
             std::initializer_list<double>{INFINITY, -INFINITY, NAN, -0.0, 0.0, 1e15, -1e15, 999999999999999.9, 0.0005,
                                           -0.0005, 7.0 / 80.0, 1e9 + 0.5, 123.4565}) {
            values.push_back(special);
            expected += "\t" + Fixed(special, decimals);
        }
        // Runs of every length up to 9, so that each value also stands in the tail of a run.
        std::size_t at = 0;
        std::string written;
        for (std::size_t length = 1; at < values.size(); length = length % 9 + 1) {
            const std::size_t size = std::min(length, values.size() - at);
            std::string text(size * (1 + MostFixedChars), '\0');
            char* const end = WriteFixedRun(std::span(values).subspan(at, size), decimals, '\t', text.data());
            written.append(text.data(), static_cast<std::size_t>(end - text.data()));
            at += size;
        }
        ASSERT_EQ(written, expected) << decimals;
    }
}

TEST(StatsTable, ColumnsFollowTheStatisticsAskedFor)
{
    TColumnChoice choice;
    ASSERT_FALSE(ParseStatistics("polarity,charge,metabolism", choice));
    choice.Percent = true;
    choice.FileColumn = true;
    const std::vector<std::string> expected = {
        "file", "id", "description", "length", "mol_weight", "polarity_polar_pct", "polarity_nonpolar_pct",
        "charge_positively_charged_pct", "charge_negatively_charged_pct", "charge_uncharged_pct",
        // Polarity and Charge share these, written once.
        "charge_polarity_positively_charged_pct", "charge_polarity_negatively_charged_pct",
        "charge_polarity_uncharged_polar_pct", "charge_polarity_nonpolar_pct", "metabolism_glucogenic_pct",
        "metabolism_ketogenic_pct", "metabolism_glucogenic_ketogenic_pct", "error", "line", "column"};
    EXPECT_EQ(TTableWriter(TFormat::Tsv, choice).ColumnNames(), expected);

    TColumnChoice all;
    ASSERT_FALSE(ParseStatistics("all", all));
    // id, description, length, weight; 20 letters; 7 + 5 + 2 + 3 + 4 + 3 + 3 + 3 classes; 22 properties;
    // 4 + 9 + 4 + 20 + 66 peptide values; error, line, column
    EXPECT_EQ(TTableWriter(TFormat::Csv, all).ColumnNames().size(), 4u + 20u + 30u + 22u + 103u + 3u);
    // The extended set adds six counts and a stop column after the 20, which keep columns 5 to 24;
    // each pH a charge column after charge_ph7.
    all.Extended = true;
    all.ChargePHs = ChargeColumnPHs({7.4, 7.0, 5.0, 7.4, -0.0});
    const std::vector<std::string> names = TTableWriter(TFormat::Csv, all).ColumnNames();
    EXPECT_EQ(names.size(), 4u + 1u + 26u + 30u + 25u + 103u + 3u);
    const std::vector<std::string> standard = TTableWriter(TFormat::Csv, TColumnChoice()).ColumnNames();
    EXPECT_EQ(std::vector<std::string>(names.begin() + 4, names.begin() + 24),
              std::vector<std::string>(standard.begin() + 4, standard.begin() + 24));
    EXPECT_EQ(names[4], "A");
    EXPECT_EQ(std::vector<std::string>(names.begin() + 24, names.begin() + 31),
              (std::vector<std::string>{"U", "O", "B", "Z", "J", "X", "stop"}));
    const auto charge = std::find(names.begin(), names.end(), "charge_ph7");
    ASSERT_NE(charge, names.end());
    EXPECT_EQ(std::vector<std::string>(charge, charge + 4),
              (std::vector<std::string>{"charge_ph7", "charge_ph7.4", "charge_ph5", "charge_ph0"}));
}

TEST(StatsTable, ChosenColumnsComeInTheirOrderWithTheirStatistics)
{
    TColumnChoice choice;
    choice.Percent = true;
    ASSERT_FALSE(ParseColumns("pi,id,structure_cyclic_pct,A_pct,file", choice));
    EXPECT_EQ(choice.Selected, (std::vector<std::string>{"pi", "id", "structure_cyclic_pct", "A_pct", "file"}));
    EXPECT_TRUE(choice.Properties && choice.Structure && choice.Number);
    EXPECT_FALSE(choice.Volume || choice.Charge || choice.Metabolism);
    EXPECT_EQ(TTableWriter(TFormat::Tsv, choice).ColumnNames(), choice.Selected);

    TColumnChoice plain;
    ASSERT_FALSE(ParseColumns("id,length", plain));
    EXPECT_FALSE(plain.Number || plain.AnyClass() || plain.Properties);

    // Names follow --percent; an unknown one lists every known one.
    for (const char* list : {"id,A_pct", "id,,length", "ID", "id,colour"}) {
        TColumnChoice counts;
        const auto error = ParseColumns(list, counts);
        ASSERT_TRUE(error) << list;
        EXPECT_NE(error->find("id,description,length,mol_weight,A,C,"), std::string::npos) << *error;
        EXPECT_NE(error->find("positive_count,half_life_mammalian,half_life_yeast,half_life_ecoli,atoms,helix_fraction,"
                              "turn_fraction,sheet_fraction,avg_residue_weight,"),
                  std::string::npos)
            << *error;
        EXPECT_NE(error->find(",protfp8,pp1,pp2,pp3,crc64,md5,error,line,column)"), std::string::npos) << *error;
    }
}

namespace {
// The values of Typed rows, each as its tag and bytes.
std::vector<std::string> SplitTyped(std::string_view text)
{
    std::vector<std::string> values;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto tag = static_cast<TValueTag>(text[at]);
        std::size_t size = 1;
        if (tag == TValueTag::Text) {
            uint32_t length = 0;
            std::memcpy(&length, text.data() + at + 1, sizeof length);
            size += sizeof length + length;
        } else if (tag == TValueTag::Integer || tag == TValueTag::Real) {
            size += 8;
        }
        values.emplace_back(text.substr(at, size));
        at += size;
    }
    return values;
}
} // namespace

TEST(StatsTable, ChosenColumnsCarryTheFullRowsValues)
{
    TAminoAcids table;
    WritePresetAminoAcids(table);
    ASSERT_TRUE(LoadAminoAcids(table, DataFile).Ok);
    TCounterBlock counters;
    ASSERT_FALSE(WalkProtein("MKVAA", {}, table, TStatistic::Number, counters));
    const TProteinProperties properties = ComputeProperties("MKVAA", table);
    TRow row;
    row.File = "f.fa";
    row.Id = "P\t1";
    row.Description = "a, b";
    row.Counters = &counters;
    row.Properties = &properties;
    TRow refused;
    refused.Id = "Q";
    refused.Error = "bad";
    refused.Line = 4;

    for (const TFormat format : {TFormat::Tsv, TFormat::Csv, TFormat::Jsonl, TFormat::Typed}) {
        TColumnChoice all;
        ASSERT_FALSE(ParseStatistics("all", all));
        all.FileColumn = true;
        const TTableWriter full(format, all);
        TColumnChoice some;
        ASSERT_FALSE(ParseColumns("line,pi,id,A,K,file,description,unstable,error", some));
        const TTableWriter chosen(format, some);
        for (const TRow& r : {row, refused}) {
            TTextBuffer fullText, chosenText;
            full.AppendRow(r, fullText);
            chosen.AppendRow(r, chosenText);
            // Read both back by name: each chosen value is the full row's value of that name.
            const char separator = format == TFormat::Tsv ? '\t' : ',';
            if (format == TFormat::Jsonl) {
                EXPECT_NE(chosenText.View().find("{\"line\":"), std::string_view::npos);
                continue;
            }
            const std::vector<std::string> names = full.ColumnNames();
            if (format == TFormat::Typed) {
                const std::vector<std::string> values = SplitTyped(fullText.View());
                const std::vector<std::string> picked = SplitTyped(chosenText.View());
                ASSERT_EQ(values.size(), names.size());
                ASSERT_EQ(picked.size(), some.Selected.size());
                for (std::size_t i = 0; i < picked.size(); ++i) {
                    const auto at = std::find(names.begin(), names.end(), some.Selected[i]) - names.begin();
                    EXPECT_EQ(picked[i], values[static_cast<std::size_t>(at)]) << some.Selected[i];
                }
                continue;
            }
            std::string fullLine(fullText.View()), chosenLine(chosenText.View());
            fullLine.erase(fullLine.find_last_not_of("\r\n") + 1);
            chosenLine.erase(chosenLine.find_last_not_of("\r\n") + 1);
            for (std::string* line : {&fullLine, &chosenLine}) // the quoted description holds a comma
                if (const std::size_t at = line->find("\"a, b\""); at != std::string::npos)
                    line->replace(at, 6, "a b");
            const std::vector<std::string> values = Split(fullLine, separator);
            const std::vector<std::string> picked = Split(chosenLine, separator);
            ASSERT_EQ(values.size(), names.size());
            ASSERT_EQ(picked.size(), some.Selected.size());
            for (std::size_t i = 0; i < picked.size(); ++i) {
                const auto at = std::find(names.begin(), names.end(), some.Selected[i]) - names.begin();
                EXPECT_EQ(picked[i], values[static_cast<std::size_t>(at)]) << some.Selected[i];
            }
        }
    }
}

TEST(StatsTable, TheIdEndsAtTheFirstBlankOrTab)
{
    struct Case {
        std::string_view header, id, description;
    };
    const Case cases[] = {
        {"sp|P1|X text", "sp|P1|X", "text"},
        {"P1\tsome text", "P1", "some text"},
        {"P1\t\tdouble tab", "P1", "\tdouble tab"},
        {"P1 \ttext", "P1", "\ttext"},
        {"P1", "P1", ""},
        {" lead", "", "lead"},
    };
    for (const Case& c : cases) {
        std::string_view id, description;
        SplitHeader(c.header, id, description);
        EXPECT_EQ(id, c.id) << c.header;
        EXPECT_EQ(description, c.description) << c.header;
    }
}

// The rows of a FASTA file of real proteins carry, in order, each protein's id and the figures
// that the window's own preparation and walk give for its text.
TEST(StatsRun, RowsOfRealProteinsAreTheWindowsFigures)
{
    // The records, cut apart here by hand: every '>' line starts one.
    std::vector<std::string> records;
    std::istringstream fasta(ReadAll(Fixtures + "/real_proteins.fa"));
    for (std::string line; std::getline(fasta, line);) {
        if (line.starts_with(">"))
            records.emplace_back();
        records.back() += line + "\n";
    }
    ASSERT_EQ(records.size(), 7u);

    std::vector<TRowMap> rows = RunOnRealProteins("all");
    ASSERT_EQ(rows.size(), records.size()) << "one row per record, no more";
    for (std::size_t k = 0; k < records.size(); ++k) {
        TRowMap& row = rows[k];
        const TPreparedProtein prepared = PrepareProtein(records[k]);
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

        const TProteinProperties p =
            ComputeProperties(DecodeResidues(prepared.ProteinSeq, {}, ShippedTable()), ShippedTable());
        EXPECT_EQ(row["formula"], p.FormulaText()) << name;
        EXPECT_EQ(row["extinction_cystines"], std::to_string(p.ExtinctionCystines)) << name;
        EXPECT_EQ(row["extinction_reduced"], std::to_string(p.ExtinctionReduced)) << name;
        EXPECT_EQ(row["negative_count"], std::to_string(p.NegativeCount)) << name;
        EXPECT_EQ(row["positive_count"], std::to_string(p.PositiveCount)) << name;
        EXPECT_EQ(row["unstable"], p.Unstable ? "true" : "false") << name;
        const std::pair<const char*, double> figures[] = {{"monoisotopic_mass", p.MonoisotopicMass},
                                                          {"pi", p.IsoelectricPoint},
                                                          {"charge_ph7", p.ChargeAtPH7},
                                                          {"abs01_cystines", p.Abs01Cystines},
                                                          {"abs01_reduced", p.Abs01Reduced},
                                                          {"gravy", p.Gravy},
                                                          {"aliphatic_index", p.AliphaticIndex},
                                                          {"instability_index", p.InstabilityIndex},
                                                          {"aromaticity", p.Aromaticity}};
        for (const auto& [column, value] : figures)
            EXPECT_NEAR(std::stod(row[column]), value, 0.005) << name << " " << column;
    }
}

// Human ubiquitin as ExPASy ProtParam gives it (the values quoted in the design notes).
TEST(StatsRun, UbiquitinsPropertiesLandInTheirColumns)
{
    const std::vector<TRowMap> rows = RunOnRealProteins("properties");
    ASSERT_FALSE(rows.empty());
    const TRowMap expected = {{"mol_weight", "8564.84"},      {"pi", "6.56"},
                              {"charge_ph7", "-0.40"},        {"gravy", "-0.489"},
                              {"aliphatic_index", "100.00"},  {"instability_index", "36.06"},
                              {"aromaticity", "0.039"},       {"extinction_cystines", "1490"},
                              {"extinction_reduced", "1490"}, {"unstable", "false"}};
    for (const auto& [column, value] : expected)
        EXPECT_EQ(rows[0].at(column), value) << column;
}

// Ubiquitin's peptide values as EMBOSS 6.6 prints them: pepstats (average residue weight,
// charge, "Improbability of expression in inclusion bodies = 0.559" with CV above 1.71, the
// classes' numbers and mole percents, DayhoffStat) and hmoment -window 11 (Max uH at 100 and 160
// degrees).
TEST(StatsRun, UbiquitinsPeptideValuesLandInTheirColumns)
{
    const std::vector<TRowMap> counts = RunOnRealProteins("peptide");
    ASSERT_FALSE(counts.empty());
    const TRowMap expected = {
        {"avg_residue_weight", "112.695"},
        {"formal_charge", "0.5"},
        {"inclusion_body_probability", "0.559"},
        {"hmoment_alpha", "0.416"},
        {"hmoment_beta", "0.593"},
        {"tiny", "18"},
        {"small", "32"},
        {"aliphatic", "22"},
        {"aromatic", "4"},
        {"nonpolar", "35"},
        {"polar", "41"},
        {"charged", "23"},
        {"basic", "12"},
        {"acidic", "11"},
        {"dayhoff_A", "0.306"},
        {"dayhoff_C", "0.000"},
        {"dayhoff_Q", "2.024"},
        {"dayhoff_Y", "0.387"},
    };
    for (const auto& [column, value] : expected)
        EXPECT_EQ(counts[0].at(column), value) << column;
    EXPECT_GT(std::stod(counts[0].at("solubility_cv")), 1.71);
    const std::vector<TRowMap> percents = RunOnRealProteins("peptide", true);
    ASSERT_FALSE(percents.empty());
    // pepstats: 23.684, 5.263, 53.947 to three places.
    EXPECT_EQ(percents[0].at("tiny_pct"), "23.68");
    EXPECT_EQ(percents[0].at("aromatic_pct"), "5.26");
    EXPECT_EQ(percents[0].at("polar_pct"), "53.95");
    EXPECT_EQ(percents[0].count("tiny"), 0u);
    EXPECT_EQ(percents[0].at("dayhoff_A"), "0.306"); // a ratio already
}

TEST(StatsRun, PercentagesAreTheWindowsPercentages)
{
    const std::vector<TRowMap> rows = RunOnRealProteins("number", true);
    ASSERT_FALSE(rows.empty());
    // Ubiquitin: 2 alanines of 76 residues.
    EXPECT_EQ(rows[0].at("A_pct"), "2.63");
    EXPECT_NEAR(std::stod(rows[0].at("A_pct")), Percentage(2, 76), 0.005);
}

// A large plain file is counted in parts on several threads: the same rows, the same line
// numbers, the same messages and status as one thread reading it as a stream, whatever the
// parts' size and however the invalid records fall among them.
TEST(StatsRun, PartsOnThreadsGiveTheStreamsRows)
{
    std::string fasta = "MKV\nLA\n"; // text before the first header
    for (int i = 0; i < 300; ++i) {
        const std::string eol = i % 7 == 0 ? "\r\n" : "\n";
        fasta += ">p" + std::to_string(i) + " protein " + std::to_string(i) + eol;
        fasta += "MKVLAACDEFGHIK" + eol + "LMNPQ RSTVWY" + eol;
        if (i % 37 == 5)
            fasta += "MKB" + eol; // refused
        if (i % 50 == 49)
            fasta += eol + eol;
    }
    const TempFile input(fasta, "in.fa");

    const auto run = [&](unsigned threads, uint64_t partSize, TOnInvalid onInvalid, const char* statistics) {
        return RunThreads(input.Path(), threads, partSize, onInvalid, statistics);
    };
    for (const TOnInvalid onInvalid : {TOnInvalid::Report, TOnInvalid::Skip, TOnInvalid::Fail}) {
        const TRun stream = run(1, 100, onInvalid, "all");
        // Skipped as asked: the rows hold what the command promised.
        EXPECT_EQ(stream.status, onInvalid == TOnInvalid::Skip ? ExitOk : ExitInvalidRecord);
        for (const unsigned threads : {2u, 3u})
            for (const uint64_t partSize : {64u, 500u, 5000u}) {
                const TRun parts = run(threads, partSize, onInvalid, "all");
                EXPECT_EQ(parts.status, stream.status) << threads << " threads, parts of " << partSize;
                EXPECT_EQ(parts.rows, stream.rows) << threads << " threads, parts of " << partSize;
                EXPECT_EQ(parts.messages, stream.messages) << threads << " threads, parts of " << partSize;
            }
    }
    // The refused records' places are those of the file, not of a part.
    const TRun report = run(3, 64, TOnInvalid::Report, "number");
    EXPECT_NE(report.rows.find("p5\tprotein 5\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\tInvalid IUP/IUPAC code "
                               "\"B\" at position 28!\t21\t3\n"),
              std::string::npos)
        << report.rows;
}

// Each part of a plain file finds its own first record: whatever byte a cut falls on (a record's
// '>', the line end before it, a '>' inside a line, a CR, the middle of a protein longer than
// many parts), the rows, messages and status are one stream's.
TEST(StatsRun, PlainPartsFindTheirOwnFirstRecordAtEveryCut)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"LF", ">a one\nMKV\nLA\n>b two\nMKB\n>c\nACDEFGHIKLMNPQRSTVWY\n>d\nWW\n"},
        {"CR LF, no final line end", ">a\r\nMKV\r\n>b x>y\r\nLLL\r\n>c\r\nGG"},
        {"CR only", ">a\rMKV\r>b\rMKB\r>c\rGGG\r"},
        {"text before the first header", "MKV\nLA\n>a\nMK>V\n>b\nGG\n\n\n>c\nW\n"},
        {"a protein over many parts", ">a\nMK\n>long\n" + std::string(300, 'L') + "\nAC\n>z\nMK\n"},
        {"empty records", ">a\n>b\n>c\nMK\n>\n>d\n"},
    };
    for (const auto& [name, fasta] : cases) {
        const TempFile input(fasta, "in.fa");
        const TRun stream = RunThreads(input.Path(), 1, 100, TOnInvalid::Report, "number");
        ASSERT_NE(stream.rows, "") << name;
        // Every cut position, until a part holds the whole file.
        for (uint64_t step = 1; 2 * step <= fasta.size(); ++step) {
            const TRun parts = RunThreads(input.Path(), 3, step, TOnInvalid::Report, "number");
            EXPECT_EQ(parts.status, stream.status) << name << ", parts of " << step;
            EXPECT_EQ(parts.rows, stream.rows) << name << ", parts of " << step;
            EXPECT_EQ(parts.messages, stream.messages) << name << ", parts of " << step;
        }
    }
}

// Rows of several inputs to one file: the parts' rows written at their offsets by the counting
// threads, then a stream's written in order after them, then parts again; the file holds them
// in order, as one thread writes them, header included.
TEST(StatsRun, RowsWrittenAtOffsetsAndInOrderFollowEachOther)
{
    const std::string fasta = AwkwardFasta(300);
    const TempFile plain(fasta, "in.fa");
    const TempFile packed(Bgzf(fasta, 700), "in.fa.gz");
    const TempFile small(">s\nMKV\n", "small.fa"); // too small for parts: a stream
    const auto run = [&](unsigned threads) {
        const TempFile output("", "out.tsv");
        TStatsOptions options;
        options.Inputs = {plain.Path(), small.Path(), packed.Path(), plain.Path()};
        options.Output = output.Path();
        options.DataFile = DataFile;
        options.Threads = threads;
        options.PartSize = 900;
        options.Quiet = true;
        std::FILE* errors = std::tmpfile();
        EXPECT_EQ(RunStats(options, errors), ExitInvalidRecord);
        std::fclose(errors);
        return ReadAll(output.Path());
    };
    const std::string one = run(1);
    ASSERT_GT(one.size(), 4 * fasta.size() / 3);
    EXPECT_EQ(run(3), one);
    EXPECT_EQ(run(8), one);
}

// The same cases read part by part, each read a few bytes, so that reads end at every byte too
// (a record start right after a read that ended past the part's range): every record once, whole,
// in the file's order, and each part's first byte where its first record starts.
TEST(SplitInput, PartsHoldEveryRecordOnceWhereverReadsEnd)
{
    const std::vector<std::string> cases = {
        ">a one\nMKV\nLA\n>b two\nMKB\n>c\nACDEFGHIKLMNPQRSTVWY\n>d\nWW\n",
        ">a\r\nMKV\r\n>b x>y\r\nLLL\r\n>c\r\nGG",
        "MKV\nLA\n>a\nMK>V\n>b\nGG\n\n\n>c\nW\n",
        ">a\nMK\n>long\n" + std::string(100, 'L') + "\nAC\n>z\nMK\n",
    };
    const auto records = [](TFastaReader& reader, std::vector<std::string>& into) {
        TFastaRecord record;
        while (reader.Next(record))
            into.push_back(std::string(record.Header) + "|" + std::string(record.Body));
        return true;
    };
    for (const std::string& fasta : cases) {
        std::vector<std::string> whole;
        TFastaReader stream(64);
        stream.Feed(fasta);
        stream.Finish();
        records(stream, whole);
        const TempFile input(fasta, "in.fa");
        for (uint64_t step = 1; 2 * step <= fasta.size(); ++step)
            for (const std::size_t readSize : {1u, 2u, 3u, 7u}) {
                const std::unique_ptr<TSplitInput> split = TSplitInput::Open(input.Path(), step);
                ASSERT_TRUE(split);
                split->SetReadSize(readSize);
                std::vector<std::string> parts;
                for (std::size_t k = 0; k < split->Parts(); ++k) {
                    TFastaReader reader(64);
                    uint64_t begin = 0;
                    EXPECT_EQ(split->ReadPart(
                                  k, reader, [&] { return records(reader, parts); }, &begin),
                              "");
                    const bool recordStart = begin > 0 && begin < fasta.size() && fasta[begin] == '>' &&
                                             (fasta[begin - 1] == '\n' || fasta[begin - 1] == '\r');
                    EXPECT_TRUE(k == 0 ? begin == 0 : recordStart || begin == split->PartEnd(k))
                        << "part " << k << " of " << step << " begins at " << begin;
                }
                EXPECT_EQ(parts, whole) << "parts of " << step << ", reads of " << readSize << ": " << fasta;
            }
    }
}

// The ordered window by bytes: never more parts in flight than the window holds by their weight
// (at least one, so that a part heavier than the window is still counted), and every part handed
// on in its order.
TEST(OrderedParts, ByteWindowBoundsThePartsInFlight)
{
    struct TWeighed {
        uint64_t Weight = 0;
    };
    for (const uint64_t weight : {uint64_t{30}, uint64_t{500}}) {
        constexpr std::size_t Parts = 200;
        TPartWindow<TWeighed> window{100, weight, [](const TWeighed& part) { return part.Weight; }};
        TOrderedParts<TWeighed> parts(Parts, 1000, window);
        std::atomic<int> inFlight{0}, most{0};
        std::vector<std::thread> workers;
        StartWorkers(workers, 6, [&] {
            parts.CountEach(
                [&](std::size_t, TWeighed& part) {
                    const int now = ++inFlight;
                    for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {}
                    std::this_thread::sleep_for(std::chrono::microseconds(50));
                    part.Weight = weight;
                },
                [](TWeighed&) {});
        });
        for (std::size_t k = 0; k < Parts; ++k) {
            std::unique_ptr<TWeighed> part = parts.WaitFor(k);
            ASSERT_EQ(part->Weight, weight) << k;
            --inFlight;
            parts.Written(k, std::move(part), false);
        }
        for (std::thread& worker : workers)
            worker.join();
        // Three parts of 30 in a window of 100; one of 500, alone.
        EXPECT_LE(most.load(), weight == 30 ? 3 : 1) << weight;
        EXPECT_GE(most.load(), weight == 30 ? 2 : 1) << weight;
    }
}

// A BGZF file is decoded and counted in parts of whole members on several threads: the same rows,
// line numbers, messages and status as one thread reading it as a stream, wherever the members
// and the parts cut the records, and when a member is corrupt, the file cut short or binary.
TEST(StatsRun, BgzfPartsOnThreadsGiveTheStreamsRows)
{
    const std::string fasta = AwkwardFasta(300);
    const std::string bgzf = Bgzf(fasta, 700);
    for (const auto& [name, content] : BgzfCases(fasta)) {
        const TempFile input(content, "in.fa.gz");
        for (const TOnInvalid onInvalid : {TOnInvalid::Report, TOnInvalid::Fail}) {
            const TRun stream = RunThreads(input.Path(), 1, 100, onInvalid, "all");
            for (const unsigned threads : {2u, 3u})
                for (const uint64_t partSize : {64u, 900u, 5000u}) {
                    const TRun parts = RunThreads(input.Path(), threads, partSize, onInvalid, "all");
                    const std::string where =
                        name + ", " + std::to_string(threads) + " threads, parts of " + std::to_string(partSize);
                    EXPECT_EQ(parts.status, stream.status) << where;
                    EXPECT_EQ(parts.rows, stream.rows) << where;
                    EXPECT_EQ(parts.messages, stream.messages) << where;
                }
        }
    }
    // The stream's own rows are the plain file's.
    const TempFile plain(fasta, "in.fa");
    const TempFile packed(bgzf, "in.fa.gz");
    EXPECT_EQ(RunThreads(packed.Path(), 3, 900, TOnInvalid::Report, "all").rows,
              RunThreads(plain.Path(), 1, 100, TOnInvalid::Report, "all").rows);
}

namespace {

struct TReport {
    int status;
    std::string json, messages;
};

// The report of one input with the threads and part size given: its status, JSON and messages.
TReport ReportOf(const std::string& path, unsigned threads, uint64_t partSize)
{
    TReportOptions options;
    options.Inputs = {path};
    options.DataFile = DataFile;
    options.Threads = threads;
    options.PartSize = partSize;
    TReport r;
    std::FILE* errors = std::tmpfile();
    r.status = RunReport(options, errors, &r.json);
    std::rewind(errors);
    for (int c; (c = std::fgetc(errors)) != EOF;)
        r.messages += static_cast<char>(c);
    std::fclose(errors);
    return r;
}

} // namespace

// A gzip file that is not BGZF is decoded in parts from the block starts found in them, each
// part's references into the one before resolved: the same rows, messages and status as one
// thread reading it as a stream, whatever the blocks, members and damage.
TEST(StatsRun, GzipPartsOnThreadsGiveTheStreamsRows)
{
    const std::string fasta = ProteinFasta();
    for (const auto& [name, content] : GzipCases(fasta)) {
        const TempFile input(content, "in.fa.gz");
        const TRun stream = RunThreads(input.Path(), 1, 100, TOnInvalid::Report, "all");
        for (const unsigned threads : {2u, 4u})
            for (const uint64_t partSize : {64u, 700u, 4000u}) {
                const TRun parts = RunThreads(input.Path(), threads, partSize, TOnInvalid::Report, "all");
                const std::string where =
                    name + ", " + std::to_string(threads) + " threads, parts of " + std::to_string(partSize);
                EXPECT_EQ(parts.status, stream.status) << where;
                EXPECT_EQ(parts.rows, stream.rows) << where;
                EXPECT_EQ(parts.messages, stream.messages) << where;
            }
    }
    const TempFile plain(fasta, "in.fa");
    const TempFile packed(Gzip(fasta, 6), "in.fa.gz");
    EXPECT_EQ(RunThreads(packed.Path(), 3, 64, TOnInvalid::Report, "all").rows,
              RunThreads(plain.Path(), 1, 100, TOnInvalid::Report, "all").rows);
}

// The report reads a BGZF file the same way (and a gzip file in parts too): the same summary, with the same lines for its
// refused records, and the same message and status as one thread reading it as a stream.
TEST(ReportRun, BgzfPartsOnThreadsGiveTheStreamsSummary)
{
    ::setenv("SOURCE_DATE_EPOCH", "0", 1);
    const auto report = ReportOf;
    std::map<std::string, std::string> cases = BgzfCases(AwkwardFasta(300));
    cases.merge(GzipCases(ProteinFasta()));
    for (const auto& [name, content] : cases) {
        const TempFile input(content, "in.fa.gz");
        const TReport stream = report(input.Path(), 1, 100);
        if (!name.starts_with("gzip")) {
            EXPECT_EQ(stream.status == 0, name == "clean" || name == "one member" || name == "one record") << name;
        }
        for (const unsigned threads : {2u, 3u})
            for (const uint64_t partSize : {128u, 1800u, 10000u}) {
                const TReport parts = report(input.Path(), threads, partSize);
                const std::string where =
                    name + ", " + std::to_string(threads) + " threads, parts of " + std::to_string(partSize);
                EXPECT_EQ(parts.status, stream.status) << where;
                EXPECT_EQ(parts.json, stream.json) << where;
                EXPECT_EQ(parts.messages, stream.messages) << where;
            }
    }
}

// The Proteome window reads its summary this way, told of the progress and able to stop: the
// BGZF parts report their compressed bytes of the file's, and a stop ends the reading at once.
TEST(ReportRun, BgzfPartsTellTheProgressAndStop)
{
    const TempFile input(Bgzf(AwkwardFasta(300), 700), "in.fa.gz");
    TReportOptions options;
    options.Threads = 2;
    options.PartSize = 1800;
    const uint64_t size = std::filesystem::file_size(input.Path());
    std::vector<std::pair<uint64_t, uint64_t>> calls;
    TProteomeSummary whole;
    const TReportRead read =
        ReadReportSummary(input.Path(), options, ShippedTable(), whole, [&](uint64_t done, uint64_t total) {
            calls.emplace_back(done, total);
            return true;
        });
    EXPECT_EQ(read.Error, "");
    EXPECT_FALSE(read.Cancelled);
    ASSERT_GT(calls.size(), 2u);
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].second, size);
        if (i > 0) {
            EXPECT_GT(calls[i].first, calls[i - 1].first);
        }
    }
    EXPECT_EQ(calls.back().first, size);

    int left = 2;
    TProteomeSummary stopped;
    const TReportRead cancelled = ReadReportSummary(input.Path(), options, ShippedTable(), stopped,
                                                    [&](uint64_t, uint64_t) { return --left > 0; });
    EXPECT_EQ(cancelled.Error, "");
    EXPECT_TRUE(cancelled.Cancelled);
    EXPECT_LT(stopped.Records(), whole.Records());
}

namespace {

// The same rows, values, offsets into the decoded text, refused records with their lines.
void ExpectSameTable(const TProteomeTable& parts, const TProteomeTable& stream, const std::string& where)
{
    EXPECT_EQ(parts.Text, stream.Text) << where;
    EXPECT_EQ(parts.IdEnd, stream.IdEnd) << where;
    EXPECT_EQ(parts.DescEnd, stream.DescEnd) << where;
    EXPECT_EQ(parts.Offset, stream.Offset) << where;
    EXPECT_EQ(parts.Length, stream.Length) << where;
    for (const auto column :
         {&TProteomeTable::MolWeight, &TProteomeTable::Pi, &TProteomeTable::Charge, &TProteomeTable::Gravy,
          &TProteomeTable::Instability, &TProteomeTable::Aliphatic, &TProteomeTable::Aromaticity})
        EXPECT_EQ(parts.*column, stream.*column) << where;
    EXPECT_EQ(parts.Extinction, stream.Extinction) << where;
    EXPECT_EQ(parts.Counts, stream.Counts) << where;
    ASSERT_EQ(parts.Refused.size(), stream.Refused.size()) << where;
    for (std::size_t i = 0; i < parts.Refused.size(); ++i) {
        EXPECT_EQ(parts.Refused[i].Id, stream.Refused[i].Id) << where;
        EXPECT_EQ(parts.Refused[i].Message, stream.Refused[i].Message) << where;
        EXPECT_EQ(parts.Refused[i].Line, stream.Refused[i].Line) << where;
        EXPECT_EQ(parts.Refused[i].Column, stream.Refused[i].Column) << where;
    }
    EXPECT_EQ(parts.Records, stream.Records) << where;
    EXPECT_EQ(parts.HeaderlessRefused, stream.HeaderlessRefused) << where;
}

} // namespace

// The Proteome window's table of a BGZF file read in parts of whole members on several threads,
// and of a gzip file in parts from its block starts: the same rows, values, offsets into the
// decoded text (which its exports read records back by), refused records with their lines, and
// message as one thread reading it as a stream.
TEST(ProteomeTable, BgzfPartsOnThreadsGiveTheStreamsTable)
{
    const auto expectSame = ExpectSameTable;
    const std::string fasta = AwkwardFasta(300);
    std::map<std::string, std::string> cases = BgzfCases(fasta);
    cases.merge(GzipCases(ProteinFasta()));
    for (const auto& [name, content] : cases) {
        const TempFile input(content, "in.fa.gz");
        const uint64_t size = std::filesystem::file_size(input.Path());
        TProteomeReadOptions options;
        options.Threads = 1;
        const TProteomeRead stream = ReadProteome(input.Path(), ShippedTable(), options);
        for (const unsigned threads : {2u, 3u})
            for (const uint64_t partSize : {64u, 900u, 5000u}) {
                const std::string where =
                    name + ", " + std::to_string(threads) + " threads, parts of " + std::to_string(partSize);
                options.Threads = threads;
                options.PartSize = partSize;
                uint64_t told = 0;
                const TProteomeRead parts =
                    ReadProteome(input.Path(), ShippedTable(), options, [&](uint64_t, uint64_t total) {
                        told = total;
                        return true;
                    });
                EXPECT_EQ(parts.Error, stream.Error) << where;
                EXPECT_FALSE(parts.Cancelled) << where;
                expectSame(parts.Table, stream.Table, where);
                // Read in parts, not as a stream, which cannot know the total.
                if ((name == "clean" || name == "one record" || name == "corrupt member") && partSize < 1000) {
                    EXPECT_EQ(told, size) << where;
                }
            }
    }
    // The stream's offsets and lines are the plain file's.
    const TempFile plain(fasta, "in.fa");
    const TempFile packed(Bgzf(fasta, 700), "in.fa.gz");
    TProteomeReadOptions options;
    options.Threads = 3;
    options.PartSize = 900;
    const TProteomeRead fromPlain = ReadProteome(plain.Path(), ShippedTable(), options);
    const TProteomeRead fromParts = ReadProteome(packed.Path(), ShippedTable(), options);
    ASSERT_GT(fromPlain.Table.Rows(), 250u);
    ASSERT_FALSE(fromPlain.Table.Refused.empty());
    expectSame(fromParts.Table, fromPlain.Table, "plain and BGZF");
    // The window's exports, made again from the offsets: every record and row as from the plain file.
    TColumnChoice columns;
    ASSERT_FALSE(ParseColumns("id,length,pi,W", columns));
    for (const TColumnChoice* choice : std::initializer_list<const TColumnChoice*>{nullptr, &columns}) {
        const TRecordsAt fromPacked =
            ReadRecordsAt(packed.Path(), ShippedTable(), options, choice, TFormat::Tsv, fromParts.Table.Offset);
        const TRecordsAt fromText =
            ReadRecordsAt(plain.Path(), ShippedTable(), options, choice, TFormat::Tsv, fromPlain.Table.Offset);
        EXPECT_EQ(fromPacked.Error, "");
        EXPECT_EQ(fromPacked.Texts, fromText.Texts);
        EXPECT_EQ(fromPacked.Texts.size(), fromParts.Table.Rows());
    }
    std::string error;
    const std::size_t last = fromParts.Table.Rows() - 1;
    EXPECT_EQ(ReadRecordAt(packed.Path(), fromParts.Table.Offset[last], error),
              ReadRecordAt(plain.Path(), fromPlain.Table.Offset[last], error));
    EXPECT_EQ(error, "");
}

namespace {

// Streams of the awkward text that a reading thread cuts into parts: more than the first part's
// 64 KiB, records longer than a part, and the faults that stop a stream partway.
std::map<std::string, std::string> StreamCases(const std::string& fasta)
{
    const std::string gzip = Gzip(fasta, 1);
    std::string corrupt = gzip;
    for (std::size_t at = gzip.size() / 2; at < gzip.size() / 2 + 40; ++at)
        corrupt[at] = static_cast<char>(corrupt[at] ^ 0x55);
    std::string early = fasta, late = fasta;
    early[300] = '\0';  // binary: said before any row
    late[70000] = '\0'; // past the bytes that tell a binary file: a refused record
    // Binary too, with a record that starts before the NUL and goes on past the first part.
    std::string inLong = ">a\nMKV\n>long\n" + std::string(400000, 'A') + "\n" + fasta;
    inLong[30000] = '\0';
    return {
        {"gzip", gzip},
        {"plain", fasta},
        {"corrupt", corrupt},
        {"cut short", gzip.substr(0, gzip.size() / 2)},
        {"trailing garbage", gzip + "garbage"},
        {"binary", Gzip(early, 1)},
        {"binary in a long record", Gzip(inLong, 1)},
        {"NUL late", Gzip(late, 1)},
        {"FASTQ", Gzip("@r1\nMKV\n+\nIII\n" + fasta, 1)},
        {"no line end at the end", Gzip(fasta.substr(0, fasta.size() - 2), 1)},
        {"'>' first", Gzip(fasta.substr(fasta.find('>')), 1)},
        {"empty", Gzip("", 1)},
    };
}

// The awkward text, long enough for many parts after the first.
const std::string& LongAwkwardFasta()
{
    static const std::string fasta = AwkwardFasta(4000);
    return fasta;
}

// Standard input is `path` while the run lasts.
template <typename TRunIt>
auto WithStandardInput(const std::string& path, TRunIt run)
{
    const int saved = ::dup(STDIN_FILENO);
    const int fd = ::open(path.c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    ::dup2(fd, STDIN_FILENO);
    ::close(fd);
    auto result = run();
    ::dup2(saved, STDIN_FILENO);
    ::close(saved);
    return result;
}

} // namespace

// The reading thread's parts, taken in turn: together the whole decoded text; each ends where a
// record starts (the first after 64 KiB) unless no record starts in it; its seams are its first
// and last record starts, which this test finds by the rule itself (a '>' at the start or after
// LF or CR); none much longer than asked for; and a fault that stops the stream comes with the
// bytes decoded before it, all left to the seam.
TEST(StreamParts, PartsEndWhereRecordsStartAndHoldTheWholeStream)
{
    std::string longLines = ">long\r\n";
    for (int i = 0; i < 3000; ++i)
        longLines += std::string(60, 'A') + (i % 3 ? "\n" : "\r");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"awkward", LongAwkwardFasta()},
        {"no line end at the end", LongAwkwardFasta().substr(0, LongAwkwardFasta().size() - 2)},
        {"'>' first, one long record of CR and LF lines", longLines + longLines},
        {"a header longer than a part", ">" + std::string(200000, 'h') + "\nMKV\n" + LongAwkwardFasta()},
        {"text before the first header", std::string(90000, 'M') + "\n>a\nMKV\n"},
        {"'>' after a lone CR", "MKV\r" + std::string(70000, 'K') + "\r>b\rMKV\r>c\r\rLA"},
        {"empty", ""},
    };
    for (const auto& [name, text] : cases)
        for (const bool packed : {false, true})
            for (const uint64_t step : {1u, 700u, 20000u}) {
                const std::string where = name + (packed ? ", gzip" : "") + ", parts of " + std::to_string(step);
                const TempFile file(packed ? Gzip(text, 1) : text, packed ? "in.fa.gz" : "in.fa");
                const TOpenInput input(file.Path());
                std::vector<bool> starts(text.size() + 1, false); // and the text's end, which ends a record
                starts[text.size()] = true;
                for (std::size_t at = 0; at < text.size(); ++at)
                    starts[at] = text[at] == '>' && (at == 0 || text[at - 1] == '\n' || text[at - 1] == '\r');
                TStreamParts parts(input, step);
                std::size_t begin = 0;
                uint64_t inputEnd = 0;
                std::size_t k = 0;
                for (;; ++k) {
                    TDecodedPart part;
                    parts.Take(k, part);
                    if (part.Past)
                        break;
                    const std::string_view bytes = part.Decoded.View();
                    const std::size_t end = begin + bytes.size();
                    ASSERT_LE(end, text.size()) << where;
                    ASSERT_EQ(bytes, std::string_view(text).substr(begin, bytes.size())) << where << ", part " << k;
                    EXPECT_TRUE(part.Error.empty()) << where;
                    EXPECT_GE(part.InputEnd, inputEnd) << where;
                    inputEnd = part.InputEnd;
                    EXPECT_LE(bytes.size(), std::max<std::size_t>(2 * step, 64 << 10) + (512 << 10)) << where;
                    // Its seams, found from the starts.
                    std::size_t first = bytes.size(), last = bytes.size();
                    for (std::size_t at = begin; at < end; ++at)
                        if (starts[at]) {
                            first = std::min(first, at - begin);
                            last = at - begin;
                        }
                    const std::size_t headEnd = k == 0 ? 0 : first;
                    const bool cutAtStart = starts[end];
                    EXPECT_EQ(part.Seams.HeadEnd, headEnd) << where << ", part " << k;
                    const std::size_t lastStart = last < bytes.size() && last > headEnd ? last : headEnd;
                    // A part cut before the stream was known to end there is cut as inside a record.
                    if (end < text.size() || part.Seams.TailStart != lastStart) {
                        EXPECT_EQ(part.Seams.TailStart, cutAtStart ? bytes.size() : lastStart)
                            << where << ", part " << k;
                    }
                    // Cut at the last record start it holds past the first part's minimum.
                    if (!cutAtStart) {
                        for (std::size_t at = begin + (k == 0 ? (64 << 10) : 1); at < end; ++at)
                            EXPECT_FALSE(starts[at]) << where << ", part " << k << " holds a start at " << at;
                    }
                    begin = end;
                    part.Recycle();
                }
                EXPECT_EQ(begin, text.size()) << where;
                EXPECT_EQ(text.empty(), k == 0) << where;
            }

    // A gzip stream cut short: the bytes decoded before the fault come as the last part, its error
    // said, every byte of it left to the seam.
    const std::string text = LongAwkwardFasta();
    const std::string gzip = Gzip(text, 1);
    const TempFile cut(gzip.substr(0, gzip.size() / 2), "cut.fa.gz");
    const TOpenInput input(cut.Path());
    TStreamParts parts(input, 5000);
    std::string decoded;
    for (std::size_t k = 0;; ++k) {
        TDecodedPart part;
        parts.Take(k, part);
        ASSERT_FALSE(part.Past);
        decoded += part.Decoded.View();
        if (!part.Error.empty()) {
            EXPECT_EQ(part.Error, "truncated gzip stream: the input ends inside compressed data");
            EXPECT_EQ(part.Seams.HeadEnd, part.Decoded.Size());
            EXPECT_EQ(part.Seams.TailStart, part.Decoded.Size());
            break;
        }
        part.Recycle();
    }
    EXPECT_GT(decoded.size(), text.size() / 4);
    EXPECT_EQ(decoded, text.substr(0, decoded.size()));
}

// A stream (gzip or plain text from standard input; by path, gzip is read in parts from its block
// starts and plain text in parts at record starts) decoded on one thread and counted in its parts
// on others: the same rows, line numbers, messages and status as one thread
// reading it, wherever the parts cut the records, and when the stream breaks off, is binary or
// FASTQ; and the rows are the plain file's.
TEST(StatsRun, StreamPartsOnThreadsGiveTheStreamsRows)
{
    for (const auto& [name, content] : StreamCases(LongAwkwardFasta()))
        for (const bool standardInput : {false, true}) {
            // A plain file named is read in parts of its own, not as a stream (tested above).
            if (name == "plain" && !standardInput)
                continue;
            const TempFile input(content, name == "plain" ? "in.fa" : "in.fa.gz");
            const auto run = [&](unsigned threads, uint64_t partSize, TOnInvalid onInvalid) {
                if (!standardInput)
                    return RunThreads(input.Path(), threads, partSize, onInvalid, "all");
                return WithStandardInput(input.Path(),
                                         [&] { return RunThreads("-", threads, partSize, onInvalid, "all"); });
            };
            for (const TOnInvalid onInvalid : {TOnInvalid::Report, TOnInvalid::Fail}) {
                const TRun stream = run(1, 100, onInvalid);
                // A stream is cut into parts of a quarter of the part size: of 1, 700 and 30000 bytes.
                for (const unsigned threads : {2u, 5u})
                    for (const uint64_t partSize : {4u, 2800u, 120000u}) {
                        const TRun parts = run(threads, partSize, onInvalid);
                        const std::string where = name + (standardInput ? " on standard input, " : ", ") +
                                                  std::to_string(threads) + " threads, parts of " +
                                                  std::to_string(partSize);
                        EXPECT_EQ(parts.status, stream.status) << where;
                        EXPECT_EQ(parts.rows, stream.rows) << where;
                        EXPECT_EQ(parts.messages, stream.messages) << where;
                    }
            }
        }
    const TempFile plain(LongAwkwardFasta(), "in.fa");
    const TempFile packed(Gzip(LongAwkwardFasta(), 1), "in.fa.gz");
    const TRun fromPlain = RunThreads(plain.Path(), 1, 100, TOnInvalid::Report, "all");
    EXPECT_EQ(RunThreads(packed.Path(), 3, 2800, TOnInvalid::Report, "all").rows, fromPlain.rows);
    EXPECT_NE(fromPlain.rows.find("\tInvalid IUP/IUPAC code"), std::string::npos);
}

// The report and the Proteome window read a stream (here standard input) the same way: the same
// summary and table (its offsets too), messages and status as one thread reading it.
TEST(ReportRun, StreamPartsOnThreadsGiveTheStreamsSummaryAndTable)
{
    ::setenv("SOURCE_DATE_EPOCH", "0", 1);
    for (const auto& [name, content] : StreamCases(LongAwkwardFasta())) {
        const TempFile input(content, "in.fa.gz");
        const auto report = [&](unsigned threads, uint64_t partSize) {
            return WithStandardInput(input.Path(), [&] { return ReportOf("-", threads, partSize); });
        };
        const auto read = [&](const TProteomeReadOptions& options) {
            return WithStandardInput(input.Path(), [&] { return ReadProteome("-", ShippedTable(), options); });
        };
        const TReport stream = report(1, 100);
        TProteomeReadOptions options;
        options.Threads = 1;
        const TProteomeRead table = read(options);
        for (const unsigned threads : {2u, 4u})
            for (const uint64_t partSize : {4u, 3000u, 120000u}) {
                const std::string where =
                    name + ", " + std::to_string(threads) + " threads, parts of " + std::to_string(partSize);
                const TReport inParts = report(threads, partSize);
                EXPECT_EQ(inParts.status, stream.status) << where;
                EXPECT_EQ(inParts.json, stream.json) << where;
                EXPECT_EQ(inParts.messages, stream.messages) << where;
                options.Threads = threads;
                options.PartSize = partSize;
                const TProteomeRead parts = read(options);
                EXPECT_EQ(parts.Error, table.Error) << where;
                ExpectSameTable(parts.Table, table.Table, where);
            }
    }
}

// Proteins longer than the 1 MB pieces ormidex-stats reads a sequence in: their rows are those of
// their whole text, a refused code keeps its line and column, and a stop its place, from a plain
// file on one thread or several, from gzip and from BGZF parts; a gzip file that breaks off inside
// one names it.
TEST(StatsRun, ProteinsLongerThanAPieceGiveTheRowsOfTheirWholeText)
{
    const std::string ubiquitin = "MQIFVKTLTGKTITLEVEPSDTIENVKAKIQDKEGIPPDQQRLIFAGKQLEDGRTLSDYNIQKESTLHLVLRLRGG";
    std::string longOne, stopped;
    std::string fasta = ">short\nMKV\n>long one\r\n"; // "long one" from line 3
    for (int i = 0; i < 20'000; ++i) {
        fasta += ubiquitin + "\r\n";
        longOne += ubiquitin;
    }
    fasta += ">refused\n"; // line 20004
    for (int i = 0; i < 16'000; ++i)
        fasta += ubiquitin + "\n";
    fasta += "MKVB\n"; // line 36005; B refused in the standard set
    fasta += ">stopped\n";
    for (int i = 0; i < 15'000; ++i) {
        fasta += ubiquitin + (i % 3 == 0 ? " " : "") + "\n";
        stopped += ubiquitin;
    }
    fasta += "*\n\n";
    const TempFile plain(fasta, "long.fa");
    const TempFile gzip(Bgzf(fasta, fasta.size()), "long.fa.gz");
    const TempFile bgzf(Bgzf(fasta, 65'280), "long.bgz");

    const TRun reference = RunThreads(plain.Path(), 1, 1 << 20, TOnInvalid::Report, "all");
    EXPECT_EQ(reference.status, ExitInvalidRecord);
    std::istringstream tsv(reference.rows);
    std::string line;
    std::getline(tsv, line);
    const std::vector<std::string> names = Split(line, '\t');
    std::vector<TRowMap> rows;
    while (std::getline(tsv, line)) {
        const std::vector<std::string> fields = Split(line, '\t');
        TRowMap& row = rows.emplace_back();
        for (std::size_t i = 0; i < std::min(names.size(), fields.size()); ++i)
            row[names[i]] = fields[i];
    }
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[2].at("error"), "Invalid IUP/IUPAC code \"B\" at position 1216004!");
    EXPECT_EQ(rows[2].at("line"), "36005");
    EXPECT_EQ(rows[2].at("column"), "4");
    EXPECT_EQ(rows[3].at("error"), "Invalid IUP/IUPAC code \"*\" at position 1140001!"); // no stop in this set
    EXPECT_EQ(rows[3].at("line"), "51007");
    EXPECT_EQ(rows[3].at("column"), "1");
    // The long protein's figures as the window computes them from its whole sequence.
    const TProteinProperties p = ComputeProperties(longOne, ShippedTable());
    const TRowMap& row = rows[1];
    EXPECT_EQ(row.at("length"), "1520000");
    EXPECT_EQ(row.at("K"), std::to_string(7 * 20'000));
    EXPECT_EQ(row.at("formula"), p.FormulaText());
    EXPECT_EQ(row.at("half_life_mammalian"), "30 h");
    const std::pair<const char*, double> figures[] = {{"pi", p.IsoelectricPoint},
                                                      {"gravy", p.Gravy},
                                                      {"instability_index", p.InstabilityIndex},
                                                      {"aromaticity", p.Aromaticity},
                                                      {"helix_fraction", p.HelixFraction}};
    for (const auto& [column, value] : figures)
        EXPECT_EQ(row.at(column),
                  Fixed(value, column == std::string("pi") || column == std::string("instability_index") ? 2 : 3))
            << column;

    // The same rows however the file is read.
    const std::pair<std::string, unsigned> reads[] = {
        {plain.Path(), 2}, {plain.Path(), 3}, {gzip.Path(), 1}, {gzip.Path(), 2}, {bgzf.Path(), 3}};
    for (const auto& [path, threads] : reads) {
        const TRun run = RunThreads(path, threads, 1 << 18, TOnInvalid::Report, "all");
        EXPECT_EQ(run.rows, reference.rows) << path << ", " << threads << " threads";
        EXPECT_EQ(run.status, reference.status) << path << ", " << threads << " threads";
    }

    // With the extended residues the final '*' is a stop, dropped from the sequence.
    const auto extended = [&](const std::string& path) {
        const TempFile output("", "out.tsv");
        TStatsOptions options;
        options.Inputs = {path};
        options.Output = output.Path();
        options.DataFile = DataFile;
        options.Walk.Residues = options.Properties.Residues = TResidueSet::Extended;
        options.Columns.Extended = true;
        EXPECT_FALSE(ParseColumns("id,length,stop,instability_index", options.Columns));
        std::FILE* errors = std::tmpfile();
        RunStats(options, errors);
        std::fclose(errors);
        return ReadAll(output.Path());
    };
    const std::string lastRow =
        "stopped\t1140000\ttrue\t" + Fixed(ComputeProperties(stopped, ShippedTable()).InstabilityIndex, 2) + "\n";
    for (const std::string& path : {plain.Path(), gzip.Path(), bgzf.Path()})
        EXPECT_TRUE(extended(path).ends_with(lastRow)) << path;

    // Cut inside the long protein: the rows before it, then a message naming it.
    const std::string packed = Bgzf(fasta, 65'280);
    const TempFile cut(packed.substr(0, packed.size() / 8), "cut.fa.gz");
    const TRun broken = RunThreads(cut.Path(), 2, 1 << 18, TOnInvalid::Report, "number");
    EXPECT_EQ(broken.status, ExitUsageOrFile);
    EXPECT_EQ(std::count(broken.rows.begin(), broken.rows.end(), '\n'), 2) << "the header and the short protein";
    EXPECT_NE(broken.messages.find("INPUT:3: long: "), std::string::npos) << broken.messages;
}

// The one reader of option names and numbers, as every front end calls it.
namespace {

struct TOptionCase {
    const char* option;
    const char* value;
    const char* refusal; // a part of the message; nullptr: taken
};

TOptionResult ParseCase(const TOptionCase& c)
{
    const std::string_view option = c.option;
    TResidueSet residues = TResidueSet::Standard;
    const TPKSet* set = nullptr;
    const TResidueScale* scale = nullptr;
    double number = 0.0;
    int window = 0;
    unsigned threads = 0;
    TFormat format = TFormat::Tsv;
    TColumnChoice choice;
    if (option == "--residues")
        return ParseResidueSet(c.value, residues);
    if (option == "--pk-set")
        return ParsePKSet(c.value, set);
    if (option == "--scale")
        return ParseScale(c.value, scale);
    if (option == "--ph")
        return ParsePH(c.value, number);
    if (option == "--edge")
        return ParseEdge(c.value, number);
    if (option == "--window")
        return ParseWindow(c.value, window);
    if (option == "--threads")
        return ParseThreads(c.value, threads);
    if (option == "--format")
        return ParseFormat(c.value, format);
    if (option == "--columns")
        return ParseColumnsOption(c.value, choice);
    return ParseStatisticsOption(c.value, choice);
}

} // namespace

TEST(RowOptions, NamesAndNumbersAreTakenOrRefusedWithTheNamesListed)
{
    const TOptionCase cases[] = {
        {"--residues", "Extended", nullptr},
        {"--residues", "all", "unknown residue set \"all\" (choose from standard, extended)"},
        {"--pk-set", "ipc_PROTEIN", nullptr},
        {"--pk-set", "nope", "(choose from Bjellqvist, EMBOSS, "},
        {"--scale", "hoppwoods", nullptr},
        {"--scale", "KD", nullptr},
        {"--scale", "eisenberg", nullptr},
        {"--scale", "ja", "unknown scale \"ja\""}, // Biopython's Janin holds other values than ours
        {"--scale", "", "unknown scale \"\" (choose from KyteDoolittle, "},
        {"--format", "CSV", nullptr},
        {"--format", "xml", "(choose from tsv, csv, jsonl)"},
        {"--ph", "7.4", nullptr},
        {"--ph", "+0", nullptr},
        {"--ph", "14", nullptr},
        {"--ph", "14.01", "\"14.01\" is not a pH from 0 to 14"},
        {"--ph", "-1", "is not a pH from 0 to 14"},
        {"--ph", "nan", "is not a pH from 0 to 14"},
        {"--ph", "-nan", "is not a pH"},
        {"--ph", "inf", "is not a pH"},
        {"--ph", "7.4x", "\"7.4x\" is not a number"},
        {"--ph", " 7", "is not a number"},
        {"--ph", "", "is not a number"},
        {"--edge", "0.5", nullptr},
        {"--edge", "1.5", "is not a weight from 0 to 1"},
        {"--edge", "NaN", "is not a weight"},
        {"--window", "41", nullptr},
        {"--window", "8", "give an odd number from 3 to 41"},
        {"--window", "43", "give an odd number from 3 to 41"},
        {"--window", "abc", "\"abc\" is not a whole number"},
        {"--window", "9.0", "is not a whole number"},
        {"--window", "99999999999", "give an odd number from 3 to 41"},
        {"--window", "99999999999999999999999", "is not a whole number"},
        {"--threads", "64", nullptr},
        {"--threads", "0", "is not a number of threads from 1 to 64"},
        {"--threads", "65", "from 1 to 64"},
        {"--threads", "-1", "from 1 to 64"},
        {"--threads", "four", "is not a whole number"},
        {"--columns", "id,length,pi", nullptr},
        {"--columns", "", "no columns given"},
        {"--columns", "id,id", "column \"id\" is named twice"},
        {"--columns", "id,,length", "an empty column name"},
        {"--columns", "id,lenght", "unknown column \"lenght\""},
        {"--statistics", "all", nullptr},
        {"--statistics", "sizes", "unknown statistic \"sizes\""},
    };
    for (const TOptionCase& c : cases) {
        const TOptionResult error = ParseCase(c);
        SCOPED_TRACE(std::string(c.option) + " " + c.value);
        if (c.refusal == nullptr) {
            EXPECT_FALSE(error) << error->Message();
            continue;
        }
        ASSERT_TRUE(error);
        EXPECT_EQ(error->Option, c.option);
        EXPECT_EQ(error->Value, c.value);
        EXPECT_NE(error->Message().find(c.refusal), std::string::npos) << error->Message();
        EXPECT_EQ(error->Message().rfind(std::string(c.option) + ": ", 0), 0u) << error->Message();
    }
}

TEST(RowOptions, BiopythonScaleNamesMeanTheirValues)
{
    // Biopython 1.80, Bio.SeqUtils.ProtParamData: the value of A on each scale of that name
    // (kd 1.8, hw -0.5, es 0.62, al 0.44, bm 0.616, bb 0.61, fc 0.31, gy 0.1, mi 5.33, rm 0.39,
    // sw -0.4, ro 0.74, pa 2.1) and of R (kd -4.5, hw 3.0, pa 4.2).
    const struct {
        const char* alias;
        double a, r;
    } cases[] = {{"kd", 1.8, -4.5},  {"hw", -0.5, 3.0},   {"es", 0.62, -2.53}, {"al", 0.44, -2.42},
                 {"bm", 0.616, 0.0}, {"bb", 0.61, 0.69},  {"fc", 0.31, -1.01}, {"gy", 0.1, 1.91},
                 {"mi", 5.33, 4.18}, {"rm", 0.39, -3.95}, {"sw", -0.4, -0.59}, {"ro", 0.74, 0.64},
                 {"pa", 2.1, 4.2}};
    for (const auto& c : cases) {
        const TResidueScale* scale = nullptr;
        ASSERT_FALSE(ParseScale(c.alias, scale)) << c.alias;
        EXPECT_DOUBLE_EQ(scale->Values[0], c.a) << c.alias;  // A
        EXPECT_DOUBLE_EQ(scale->Values[14], c.r) << c.alias; // R
    }
}

TEST(RowOptions, DefaultThreadsFollowTheCpusThisProcessMayUse)
{
    cpu_set_t saved;
    ASSERT_EQ(::sched_getaffinity(0, sizeof saved, &saved), 0);
    const unsigned all = DefaultThreads();
    EXPECT_EQ(all, std::clamp(static_cast<unsigned>(CPU_COUNT(&saved)), 1u, MaxThreads));
    // Restricted to one CPU, as taskset -c 0 would.
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &saved)) {
            CPU_SET(cpu, &one);
            break;
        }
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(DefaultThreads(), 1u);
    ASSERT_EQ(::sched_setaffinity(0, sizeof saved, &saved), 0);
}

// A run's messages as data, and the same lines on the stream as before.
TEST(RunOutcome, MessagesCarryTheirInputLineColumnAndRecord)
{
    const TempFile fasta(">ok\nMKV\n>bad one\nMK\nMZV\n", "in.fa");
    const TempFile output("", "out.tsv");
    TStatsOptions options;
    options.Inputs = {fasta.Path(), "/no/such.fa"};
    options.Output = output.Path();
    options.DataFile = DataFile;
    TRunOutcome outcome = RunStatsOutcome(options);
    EXPECT_EQ(outcome.Status, ExitUsageOrFile);
    ASSERT_EQ(outcome.Messages.size(), 1u);
    EXPECT_EQ(outcome.Messages[0].Input, "/no/such.fa");
    EXPECT_EQ(outcome.Messages[0].Text, "No such file or directory");

    options.Inputs = {fasta.Path()};
    options.OnInvalid = TOnInvalid::Fail;
    std::FILE* stream = std::tmpfile();
    outcome = RunStatsOutcome(options, stream);
    EXPECT_EQ(outcome.Status, ExitInvalidRecord);
    // The refused record, then the hint that the extended set takes its Z.
    ASSERT_EQ(outcome.Messages.size(), 2u);
    EXPECT_EQ(outcome.Messages[1].Text, ExtendedSetHint);
    const TRunMessage& m = outcome.Messages[0];
    EXPECT_EQ(m.Input, fasta.Path());
    EXPECT_EQ(m.Line, 5);
    EXPECT_EQ(m.Column, 2);
    EXPECT_EQ(m.Id, "bad");
    EXPECT_EQ(m.Text, "Invalid IUP/IUPAC code \"Z\" at position 4!");
    std::rewind(stream);
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof line, stream), nullptr);
    std::fclose(stream);
    EXPECT_EQ(std::string(line),
              "ormidex-stats: " + fasta.Path() + ":5:2: bad: Invalid IUP/IUPAC code \"Z\" at position 4!\n");

    TProfileOptions profile;
    profile.Inputs = {fasta.Path()};
    profile.Output = output.Path();
    profile.DataFile = DataFile;
    outcome = RunProfileOutcome(profile);
    EXPECT_EQ(outcome.Status, ExitInvalidRecord);
    ASSERT_EQ(outcome.Messages.size(), 1u);
    EXPECT_EQ((std::tuple{outcome.Messages[0].Line, outcome.Messages[0].Column, outcome.Messages[0].Id}),
              (std::tuple{int64_t{5}, int64_t{2}, std::string("bad")}));
}

// -o NAME.gz and NAME.bgz: the rows compressed, read back by zlib as gzip reads them.
TEST(OutputFile, GzipAndBgzfByNameHoldTheRows)
{
    std::string fasta;
    for (int i = 0; i < 3000; ++i)
        fasta +=
            ">p" + std::to_string(i) + " protein\n" + std::string(40 + i % 50, "ACDEFGHIKLMNPQRSTVWY"[i % 20]) + "\n";
    const TempFile input(fasta, "in.fa");
    const TempFile plain("", "rows.tsv");
    TStatsOptions options;
    options.Inputs = {input.Path()};
    options.DataFile = DataFile;
    options.Output = plain.Path();
    ASSERT_EQ(RunStats(options, stderr), ExitOk);
    const std::string rows = ReadAll(plain.Path());
    ASSERT_GT(rows.size(), std::size_t{0xff00}); // more than one BGZF block

    for (const char* name : {"rows.tsv.gz", "rows.tsv.bgz"}) {
        SCOPED_TRACE(name);
        const TempFile packed("", name);
        options.Output = packed.Path();
        ASSERT_EQ(RunStats(options, stderr), ExitOk);
        const std::string bytes = ReadAll(packed.Path());
        // Every member in turn, as gzip -d reads a file of several.
        std::string text;
        std::size_t at = 0, members = 0;
        while (at < bytes.size()) {
            z_stream z{};
            ASSERT_EQ(inflateInit2(&z, 15 + 16), Z_OK);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + at));
            z.avail_in = static_cast<uInt>(bytes.size() - at);
            char out[1 << 16];
            int result = Z_OK;
            while (result == Z_OK) {
                z.next_out = reinterpret_cast<Bytef*>(out);
                z.avail_out = sizeof out;
                result = inflate(&z, Z_NO_FLUSH);
                text.append(out, sizeof out - z.avail_out);
            }
            ASSERT_EQ(result, Z_STREAM_END);
            at += z.total_in;
            ++members;
            inflateEnd(&z);
        }
        EXPECT_EQ(text, rows);
        if (std::string_view(name).ends_with(".bgz")) {
            EXPECT_GT(members, 2u);
            // bgzip's end block: an empty member of 28 bytes.
            EXPECT_EQ(bytes.substr(bytes.size() - 28, 4), std::string("\x1f\x8b\x08\x04", 4));
            EXPECT_EQ(bytes.substr(12, 2), "BC");
        } else {
            EXPECT_EQ(members, 1u);
        }
    }
}

// A record longer than every buffer of the profile (the reader's pieces, the codes' chunks, the
// rows held until the record is known valid) streams through: its rows are the whole chain's, in
// 1-letter and 3-letter codes, a trailing stop dropped; one refused after its rows began to go out
// says how many were written.
TEST(Profile, LongRecordsStreamAsTheWholeChain)
{
    constexpr std::string_view letters = "ACDEFGHIKLMNPQRSTVWYX";
    constexpr std::string_view codes3 = "AlaCysAspGluPheGlyHisIleLysLeuMetAsnProGlnArgSerThrValTrpTyrXaa";
    std::mt19937 random(37);
    std::string chain;
    for (int i = 0; i < 2'300'000; ++i)
        chain += letters[random() % letters.size()];
    const TResidueScale& scale = *FindResidueScale("HoppWoods");
    const auto profileOf = [](const TempFile& fasta, const TempFile& output) {
        TProfileOptions options;
        options.Inputs = {fasta.Path()};
        options.Output = output.Path();
        options.DataFile = DataFile;
        SetResidueSet(options, TResidueSet::Extended);
        return options;
    };
    std::string expected = "id\tposition\tvalue\n";
    {
        TTextBuffer text;
        for (const TCurvePoint& p : ResidueProfile(chain, scale, 7, 0.5)) {
            text.Append("long\t");
            AppendInteger(static_cast<int64_t>(p.X), text);
            text.Append('\t');
            AppendFixed(p.Y, 3, text);
            text.Append('\n');
        }
        expected += text.View();
    }
    for (const bool code3 : {false, true}) {
        std::string body;
        for (std::size_t i = 0; i < chain.size(); ++i) {
            const std::size_t k = letters.find(chain[i]);
            body += code3 ? codes3.substr(3 * k, 3) : letters.substr(k, 1);
            if (i % 61 == 60)
                body += '\n';
        }
        const TempFile fasta(">long one\n" + body + "*\n", "long.fa");
        const TempFile output("", "p.tsv");
        TProfileOptions options = profileOf(fasta, output);
        options.Walk.Code3 = code3;
        options.Settings.Scale = &scale;
        options.Settings.Window = 7;
        options.Settings.Edge = 0.5;
        const TRunOutcome outcome = RunProfileOutcome(options);
        EXPECT_EQ(outcome.Status, ExitOk) << code3;
        const std::string got = ReadAll(output.Path());
        EXPECT_EQ(got.size(), expected.size()) << code3;
        EXPECT_TRUE(got == expected) << code3;
    }

    // Refused at its end, with more rows than one write takes yet fewer than are held, the body
    // read in several pieces: none of its rows is written.
    {
        const TempFile fasta(">mid\n" + chain.substr(0, 600'000) + "1\n>short\nMKVLAMKVLA\n", "mid.fa");
        const TempFile output("", "p.tsv");
        const TRunOutcome outcome = RunProfileOutcome(profileOf(fasta, output));
        EXPECT_EQ(outcome.Status, ExitInvalidRecord);
        ASSERT_EQ(outcome.Messages.size(), 1u);
        EXPECT_EQ(outcome.Messages[0].Text.find("were written"), std::string::npos) << outcome.Messages[0].Text;
        // Kyte–Doolittle of MKVLAMKVL 13.8 / 9 and of KVLAMKVLA 13.7 / 9.
        EXPECT_EQ(ReadAll(output.Path()), "id\tposition\tvalue\nshort\t5\t1.533\nshort\t6\t1.522\n");
    }

    // Refused at its end, after more rows than are held: they stay, and the message says so.
    const TempFile fasta(">long\n" + chain + "1\n>short\nMKVLAMKVLA\n", "refused.fa");
    const TempFile output("", "p.tsv");
    const TRunOutcome outcome = RunProfileOutcome(profileOf(fasta, output));
    EXPECT_EQ(outcome.Status, ExitInvalidRecord);
    ASSERT_EQ(outcome.Messages.size(), 1u);
    const std::string& text = outcome.Messages[0].Text;
    EXPECT_NE(text.find("Invalid IUP/IUPAC code \"1\""), std::string::npos) << text;
    const std::size_t first = text.find("(its first "), rows = first + std::strlen("(its first ");
    ASSERT_NE(first, std::string::npos) << text;
    const int64_t written = std::stoll(text.substr(rows));
    const std::string got = ReadAll(output.Path());
    EXPECT_EQ(std::count(got.begin(), got.end(), '\n'), 1 + written + 2); // the header, the long rows, short's 2
    EXPECT_GT(written, 500'000);
}
