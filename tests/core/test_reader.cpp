/*
 * Checks how fixed-column amino acid lines become table entries, and what a load reports when it
 * stops early. Most tests build a line from alanine's defaults, change a column or two, and pass
 * the text through Read, which puts the presets in a table, writes the text to a temporary file
 * and loads it. Two go around the file: one feeds the reader in pieces, the other reads from a
 * stream that fails partway. A load fills the table in place, so the tests look at the table after
 * a failure as well as at the result.
 */
#include "amino_acids.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One data-file line in its fixed columns; every field defaults to alanine's.
struct Line {
    // Text() does not pad these apart from the name, so a test must give a letter of 1 byte, a
    // code of 3, a weight of 8 and a digit of 1, or every later column moves.
    std::string letter = "A", code3 = "Ala", name = "Alanine", weight = " 71.0788", digit = "1";
    std::string volume = "very small", chargePolarity = "nonpolar", charge = "uncharged", polarity = "nonpolar",
                hydropathy = "hydrophobic", diet = "non-essential", metabolism = "glucogenic";

    // Fills up with spaces but never cuts: a text longer than its width is kept whole and shifts
    // the columns after it.
    static std::string Pad(const std::string& text, std::size_t width)
    {
        return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
    }
    std::string Text() const
    {
        // Counting from 1, the letter is column 1, the code 3-5, the name 7-19, the weight 21-28,
        // the digit 30, the volume 32-41, the charge polarity 43-60, the charge 62-79, the
        // polarity 81-88, the hydropathy 90-100, the diet 102-115, and the metabolism runs from
        // 117 without padding.
        return letter + " " + code3 + " " + Pad(name, 13) + " " + weight + " " + digit + " " + Pad(volume, 10) + " " +
               Pad(chargePolarity, 18) + " " + Pad(charge, 18) + " " + Pad(polarity, 8) + " " + Pad(hydropathy, 11) +
               " " + Pad(diet, 14) + " " + metabolism;
    }
};

// Keeps the table beside the result, because a refused load can still have filled entries.
struct ReadResult {
    TAminoAcids table;
    TLoadResult result;
};

ReadResult Read(const std::string& content)
{
    ReadResult read;
    // The presets go in first, since lines from the file may replace them; the other order would
    // let a preset overwrite a loaded entry.
    WritePresetAminoAcids(read.table);
    TempFile file(content);
    read.result = LoadAminoAcids(read.table, file.Path());
    return read;
}

const std::string ByteOrderMark = "\xEF\xBB\xBF";

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    // The search resumes behind the inserted text, so replacing LF with CR LF does not find the
    // same LF again and loop forever. The text to replace must not be empty, or the search would
    // never run out of matches.
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

// A medium that hands out its bytes and then fails, as a vanishing disk or network share does.
struct FailingSource {
    std::string bytes;
    // Number of bytes already handed out, from 0 to bytes.size().
    std::size_t at;
};

// Uses glibc's fopencookie to make a FILE whose reads come from the lambda. The stream keeps a
// pointer to the source, so the source must outlive it.
std::FILE* OpenFailingSource(FailingSource& source)
{
    cookie_io_functions_t io{};
    io.read = [](void* cookie, char* buffer, std::size_t size) -> ssize_t {
        FailingSource& s = *static_cast<FailingSource*>(cookie);
        // Once the bytes are used up, the read reports an error with -1 and errno. Returning 0
        // would mean a normal end of file, and the failure would go unseen.
        if (s.at == s.bytes.size()) {
            errno = EIO;
            return -1;
        }
        // Hands out no more than the caller's buffer holds, so a long text may take several calls
        // before the failure.
        const std::size_t n = std::min(size, s.bytes.size() - s.at);
        std::memcpy(buffer, s.bytes.data() + s.at, n);
        s.at += n;
        return static_cast<ssize_t>(n);
    };
    return ::fopencookie(&source, "rb", io);
}

} // namespace

TEST(DataFileReader, ShippedFileFillsTheTwentyStandardAminoAcids)
{
    const ReadResult read = Read(ShippedText());
    ASSERT_TRUE(read.result.Ok) << read.result.Message;
    for (const char letter : std::string("ACDEFGHIKLMNPQRSTVWY")) {
        SCOPED_TRACE(letter);
        const TAminoAcid& e = read.table[letter];
        EXPECT_EQ(e.Code1, letter);
        EXPECT_EQ(e.Code3.size(), 3u);
        EXPECT_GT(e.MolWeight, 50.0);
        // The range 1 to 7 holds for the shipped data; the reader itself also stores digits
        // outside it, as StructureDigitIsStoredAsRead shows.
        EXPECT_TRUE(e.StructClass >= 1 && e.StructClass <= 7);
        EXPECT_NE(e.VolumeClass, 0);
        EXPECT_NE(e.ChargePolarityClass, 0);
        EXPECT_NE(e.ChargeClass, 0);
        EXPECT_NE(e.PolarityClass, 0);
        EXPECT_NE(e.HydropathyClass, 0);
        EXPECT_NE(e.DietClass, 0);
        EXPECT_NE(e.MetabolismClass, 0);
    }
    EXPECT_EQ(read.table['D'].Name, "Aspartic acid");
    EXPECT_DOUBLE_EQ(read.table['W'].MolWeight, 186.2132);
    EXPECT_EQ(read.table['Y'].MetabolismClass, 3);
    EXPECT_EQ(read.table['B'].Code3, "Asx"); // presets stay
}

TEST(DataFileReader, LineEndsAndEmptyLinesGiveTheSameTable)
{
    // The last-line variant below cuts one character, which relies on the shipped text ending in a
    // single LF.
    const std::string lf = ShippedText();
    const TAminoAcids expected = Read(lf).table;
    const std::string variants[] = {
        Replace(lf, "\n", "\r\n"),
        Replace(lf, "\n", "\r"),
        Replace(lf, "\n", "\n\n"), // an empty line after every entry
        "\n\r\n" + Replace(lf, "\n", "\r\n\r\n"),
        lf.substr(0, lf.size() - 1), // no line end after the last line
        ByteOrderMark + lf,          // as some editors save UTF-8
        ByteOrderMark + Replace(lf, "\n", "\r\n"),
        ByteOrderMark + "\n" + lf,
    };
    for (const std::string& text : variants) {
        const ReadResult read = Read(text);
        EXPECT_TRUE(read.result.Ok);
        EXPECT_EQ(read.table, expected);
    }
}

// The byte order mark and each CR LF pair are split across Feed calls here, so the reader has to
// carry its state from one call to the next. Both tables start from the same presets, which makes
// them comparable as a whole.
TEST(DataFileReader, PiecesOfAnySizeReadAsOneText)
{
    const std::string text = ByteOrderMark + Replace(ShippedText(), "\n", "\r\n");
    TAminoAcids whole = PresetTable(), byteByByte = PresetTable();
    TAminoAcidReader wholeReader(whole);
    wholeReader.Feed(text);
    EXPECT_TRUE(wholeReader.Finish().Ok);
    TAminoAcidReader pieceReader(byteByByte);
    for (const char c : text)
        pieceReader.Feed(std::string_view(&c, 1)); // CR and LF arrive apart
    EXPECT_TRUE(pieceReader.Finish().Ok);
    EXPECT_EQ(byteByByte, whole);
    EXPECT_EQ(whole, Read(ShippedText()).table);
}

TEST(DataFileReader, WeightColumnIsOneRightAlignedNumber)
{
    struct Case {
        const char* columns;
        double weight;
    };
    // The eight characters must end in the number: "123.45  " gives 0 because of the spaces behind
    // it. An exponent counts, so 1.2345E2 is 123.45, but one too large for a double, as in
    // 1.0E9999, gives 0 rather than infinity. A bad weight does not fail the load.
    const Case cases[] = {
        {"  123.45", 123.45}, {"123.45  ", 0.0},        {"  123,45", 0.0}, {"1.2345E2", 123.45}, {"1.2345e2", 123.45},
        {"+1.234E2", 123.4},  {" -71.079", -71.079},    {"      5.", 5.0}, {"     .25", 0.25},   {"        ", 0.0},
        {"      1e", 0.0},    {"  1.0E99", 1.0e99},     {"1.0E9999", 0.0}, {"    12x3", 0.0},    {"      --", 0.0},
        {"     inf", 0.0},    {"12345678", 12345678.0},
    };
    for (const Case& c : cases) {
        Line line;
        line.weight = c.columns;
        const ReadResult read = Read(line.Text() + "\n");
        EXPECT_TRUE(read.result.Ok);
        EXPECT_DOUBLE_EQ(read.table['A'].MolWeight, c.weight) << '"' << c.columns << '"';
        EXPECT_EQ(read.table['A'].StructClass, 1) << "reading goes on";
    }
}

TEST(DataFileReader, WordColumnsMatchTrimmedWholeWordsExactly)
{
    struct Case {
        std::string volume;
        uint8_t volumeClass;
    };
    // Class 0 means no word matched. Spaces and tabs around the word are dropped, but case counts
    // and a part of a word is not enough. "very large" fills all 10 columns.
    for (const Case& c : {Case{"small", 2}, Case{"  small", 2}, Case{"\tsmall\t", 2}, Case{"Small", 0}, Case{"smal", 0},
                          Case{"", 0}, Case{"very large", 5}}) {
        Line line;
        line.volume = c.volume;
        EXPECT_EQ(Read(line.Text()).table['A'].VolumeClass, c.volumeClass) << '"' << c.volume << '"';
    }

    // Each of these words differs from alanine's, and the two charge columns get opposite signs,
    // so a reader that mixed up the columns would give other classes.
    Line line;
    line.chargePolarity = "positively charged";
    line.charge = "negatively charged";
    line.polarity = "polar";
    line.hydropathy = "neutral";
    line.diet = "semi-essential";
    line.metabolism = "glucogenic & ketogenic";
    const TAminoAcid e = Read(line.Text()).table['A'];
    EXPECT_EQ(e.ChargePolarityClass, 1);
    EXPECT_EQ(e.ChargeClass, 2);
    EXPECT_EQ(e.PolarityClass, 1);
    EXPECT_EQ(e.HydropathyClass, 3);
    EXPECT_EQ(e.DietClass, 2);
    EXPECT_EQ(e.MetabolismClass, 3);
}

TEST(DataFileReader, MetabolismColumnRunsToTheEndOfTheLine)
{
    struct Case {
        std::string tail; // from column 117 on
        uint8_t metabolismClass;
    };
    // The whole tail decides: an x after 100 spaces turns a good word into an unknown one, so the
    // reader may not settle on the first word it meets.
    const Case cases[] = {
        {"glucogenic", 1},
        {"glucogenic & ketogenic", 3},
        {"   ketogenic \t ", 2},
        {"glucogenic" + std::string(1 << 20, ' '), 1}, // a 1 MB line without a line end
        {std::string(1 << 20, ' ') + "ketogenic", 2},
        {"glucogenic" + std::string(100, ' ') + "x", 0},
        {std::string(1 << 20, 'g'), 0},
    };
    for (const Case& c : cases) {
        Line line;
        line.metabolism = c.tail;
        const ReadResult read = Read(line.Text());
        EXPECT_TRUE(read.result.Ok);
        EXPECT_EQ(read.table['A'].MetabolismClass, c.metabolismClass) << c.tail.substr(0, 30);
    }
    // A line that ends before column 117 leaves the class as it was.
    Line first, second;
    second.metabolism = "";
    // 110 characters end inside the diet column (102-115), so column 117 does not exist in the
    // second line and the 1 from the first line remains.
    const std::string shortSecond = second.Text().substr(0, 110);
    EXPECT_EQ(Read(first.Text() + "\n" + shortSecond + "\n").table['A'].MetabolismClass, 1);
}

TEST(DataFileReader, BadStructureDigitStopsTheReading)
{
    Line before, failing, after;
    before.letter = "C";
    failing.letter = "D";
    failing.code3 = "Asp";
    failing.name = "Aspartic acid";
    failing.weight = "115.0886";
    failing.digit = "x";
    after.letter = "E";
    // Fields are stored from left to right as they are read. The bad digit in column 30 therefore
    // leaves D with its code, name and weight but no classes, while C before it is complete.
    const ReadResult read = Read(before.Text() + "\n" + failing.Text() + "\n" + after.Text() + "\n");
    EXPECT_FALSE(read.result.Ok);
    EXPECT_EQ(read.result.Message, "\"x\" is an invalid integer");
    EXPECT_EQ(read.table['C'].Code1, 'C');
    const TAminoAcid& d = read.table['D'];
    EXPECT_EQ(d.Code1, 'D');
    EXPECT_EQ(d.Code3, "Asp");
    EXPECT_EQ(d.Name, "Aspartic acid");
    EXPECT_DOUBLE_EQ(d.MolWeight, 115.0886);
    EXPECT_EQ(d.StructClass, 0);
    EXPECT_EQ(d.VolumeClass, 0);
    EXPECT_EQ(read.table['E'], TAminoAcid{}) << "later lines are not read";

    // The message stays valid UTF-8: a character starting in column 30 is named whole, a byte that
    // starts none there is shown as U+FFFD.
    struct Case {
        std::string line, shown;
    };
    // This prefix is 28 columns long: the next byte lands in column 29 and the one after it in
    // column 30, where the digit belongs.
    const std::string weight = "A Ala Alanine        71.0788";
    const Case cases[] = {
        {weight + " ", ""}, // the line ends before column 30
        {weight, ""},
        {weight + "  small", " "},
        {weight + " -", "-"},
        {weight + " \xC3\xA9 small", "\xC3\xA9"},
        {weight + " \xE2\x82\xAC small", "\xE2\x82\xAC"},
        {weight + " \xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {weight + " \xC3 small", "\xEF\xBF\xBD"}, // a lead byte without its continuation
        {weight + " \xE2\x82", "\xEF\xBF\xBD"},   // cut short by the line end
        {weight + " \xA9", "\xEF\xBF\xBD"},       // a stray continuation byte
        {weight + "\xC3\xA9", "\xEF\xBF\xBD"},    // the character began in column 29
        {weight + " \xFF", "\xEF\xBF\xBD"},
        {weight + " \xC0\x80", "\xEF\xBF\xBD"},     // an overlong NUL
        {weight + " \xED\xA0\x80", "\xEF\xBF\xBD"}, // a surrogate
    };
    for (const Case& c : cases) {
        const ReadResult refused = Read(c.line + "\n");
        EXPECT_EQ(refused.result.Message, "\"" + c.shown + "\" is an invalid integer") << c.line;
        // The weight in columns 21-28 comes before the digit, so it is stored even though the line
        // is refused.
        EXPECT_DOUBLE_EQ(refused.table['A'].MolWeight, 71.0788);
    }
}

TEST(DataFileReader, StructureDigitIsStoredAsRead)
{
    // None of these is refused: any decimal digit passes, and '9' - '0' stores 9.
    for (const char digit : std::string("0789")) {
        Line line;
        line.digit = std::string(1, digit);
        const ReadResult read = Read(line.Text());
        EXPECT_TRUE(read.result.Ok);
        EXPECT_EQ(read.table['A'].StructClass, digit - '0');
    }
}

TEST(DataFileReader, LaterLineForTheSameLetterFillsTheEntryAgain)
{
    // A later line overwrites what it can read: code, name, weight, digit and known words. The
    // name is trimmed at both ends but keeps its inner space.
    Line first, second;
    second.code3 = "ALA";
    second.name = "  Alanine 2  ";
    second.weight = "     100";
    second.digit = "4";
    second.volume = "smal"; // misspelt: the first line's class stays
    second.hydropathy = "neutral";
    const TAminoAcid a = Read(first.Text() + "\n" + second.Text()).table['A'];
    EXPECT_EQ(a.Code3, "ALA");
    EXPECT_EQ(a.Name, "Alanine 2");
    EXPECT_DOUBLE_EQ(a.MolWeight, 100.0);
    EXPECT_EQ(a.StructClass, 4);
    EXPECT_EQ(a.VolumeClass, 1);
    EXPECT_EQ(a.HydropathyClass, 3);
}

TEST(DataFileReader, LineForAPresetLetterReplacesThePreset)
{
    Line b;
    b.letter = "B";
    b.code3 = "Bbb";
    b.name = "Boron";
    // B has the preset code Asx; the line's own code, name and classes take its place.
    const TAminoAcid entry = Read(b.Text()).table['B'];
    EXPECT_EQ(entry.Code1, 'B');
    EXPECT_EQ(entry.Code3, "Bbb");
    EXPECT_EQ(entry.Name, "Boron");
    EXPECT_EQ(entry.VolumeClass, 1);
}

TEST(DataFileReader, LinesThatNameNoEntryAreSkipped)
{
    Line valid;
    // Only the first byte picks the entry. A lowercase a is not folded to A, and such a line is
    // passed over without failing the load.
    for (const std::string first : {"a", "1", "-", " ", "\t", "\xC3", "\x7F"}) {
        Line other;
        other.letter = first;
        const ReadResult read = Read(other.Text() + "\n" + valid.Text() + "\n");
        EXPECT_TRUE(read.result.Ok);
        // The expected table is the presets plus A alone, so comparing whole tables also catches a
        // stray write to some other entry.
        TAminoAcids expected = PresetTable();
        expected['A'] = Read(valid.Text()).table['A'];
        EXPECT_EQ(read.table, expected);
    }
}

TEST(DataFileReader, OnlyAWholeMarkBeforeTheFirstLineIsSkipped)
{
    Line a, c;
    c.letter = "C";
    const TAminoAcid filledA = Read(a.Text()).table['A'];
    struct Case {
        std::string text;
        bool aFilled;
    };
    // Where the mark is not skipped, its first byte 0xEF stands in the letter column, so the line
    // names no entry and A stays empty. In the last case the LF ends that line, and A begins a
    // fresh one.
    const Case cases[] = {
        {ByteOrderMark + a.Text(), true},
        {c.Text() + "\n" + ByteOrderMark + a.Text(), false}, // a mark on a later line is text
        {ByteOrderMark + ByteOrderMark + a.Text(), false},
        {"\xEF\xBB" + a.Text(), false}, // not a whole mark
        {"\xEF" + a.Text(), false},
        {"\xEF\xBB\xBE" + a.Text(), false},
        {"\xEF\xBB\n" + a.Text(), true}, // a line of its own, skipped
    };
    for (const Case& k : cases) {
        const ReadResult read = Read(k.text);
        EXPECT_TRUE(read.result.Ok);
        EXPECT_EQ(read.table['A'], k.aFilled ? filledA : TAminoAcid{}) << k.text.substr(0, 8);
    }
    // A mark alone, its first two bytes, or a mark and an empty line add no entry.
    for (const std::string& text : {ByteOrderMark, ByteOrderMark.substr(0, 2), ByteOrderMark + "\r\n"})
        EXPECT_EQ(Read(text).table, PresetTable());
}

TEST(DataFileReader, EmptyFilesLeaveOnlyThePresets)
{
    for (const std::string& content :
         {std::string(), std::string("\n\n"), std::string(1000, '\r'), std::string("\r\n\r\n")}) {
        const ReadResult read = Read(content);
        EXPECT_TRUE(read.result.Ok);
        EXPECT_EQ(read.table, PresetTable());
    }
}

TEST(DataFileReader, FileThatCannotBeReadIsReported)
{
    // The same table goes through both failed loads, so each must leave the presets untouched.
    TAminoAcids table = PresetTable();
    const TLoadResult missing = LoadAminoAcids(table, "/nonexistent/ormidex/aa.txt");
    EXPECT_FALSE(missing.Ok);
    EXPECT_EQ(missing.Message, "File not found");
    EXPECT_EQ(table, PresetTable());

    TempFile folder("", "placeholder");
    const TLoadResult directory = LoadAminoAcids(table, folder.Dir().string());
    EXPECT_FALSE(directory.Ok);
    EXPECT_EQ(directory.Message, "Not a regular file");
    EXPECT_EQ(table, PresetTable());

    EXPECT_EQ(FileErrorMessage(EACCES), "Access denied");
    EXPECT_EQ(FileErrorMessage(EPERM), "Access denied");
    EXPECT_EQ(FileErrorMessage(ENOENT), "File not found");
    EXPECT_EQ(FileErrorMessage(EIO), "Input/output error");
}

TEST(DataFileReader, FileWithoutReadPermissionIsDenied)
{
    // Root bypasses permission bits, so the load would succeed and the test would fail for no
    // fault of the reader.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads a file whatever its mode says";
    TempFile locked(Line().Text());
    ASSERT_EQ(::chmod(locked.Path().c_str(), 0), 0);
    TAminoAcids table = PresetTable();
    const TLoadResult denied = LoadAminoAcids(table, locked.Path());
    EXPECT_FALSE(denied.Ok);
    EXPECT_EQ(denied.Message, "Access denied");
    EXPECT_EQ(table, PresetTable());
}

TEST(DataFileReader, ReadThatFailsMidwayKeepsWhatCameBefore)
{
    Line c, d, e;
    c.letter = "C";
    d.letter = "D";
    e.letter = "E";
    // C and D are complete lines with different line ends. The 40 characters of E reach into the
    // volume column, past its letter, weight and digit, so a reader that took the cut line would
    // visibly fill E.
    FailingSource source{c.Text() + "\n" + d.Text() + "\r\n" + e.Text().substr(0, 40), 0};
    // Declared after the source, so the stream is closed before the source it points to is
    // destroyed.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(OpenFailingSource(source), &std::fclose);
    ASSERT_NE(file, nullptr);
    TAminoAcids table = PresetTable();
    const TLoadResult result = ReadAminoAcids(table, file.get());
    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(result.Message, "Input/output error");
    EXPECT_EQ(table['C'].Code1, 'C');
    // Metabolism is the last column, so its class shows that D was read to its end before the
    // failure.
    EXPECT_EQ(table['D'].MetabolismClass, 1);
    EXPECT_EQ(table['E'], TAminoAcid{}) << "a line cut by the failure is not taken";
    EXPECT_EQ(table['B'], PresetTable()['B']);
}

TEST(DataFileReader, DefaultPathIsTheWorkingDirectory)
{
    TempFile file(Line().Text());
    // The working directory belongs to the whole process, so it is saved here and put back right
    // after the load, before the checks and before the temporary file goes out of scope.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(file.Dir());
    TAminoAcids table;
    const TLoadResult result = LoadAminoAcids(table);
    std::filesystem::current_path(previous);
    EXPECT_TRUE(result.Ok);
    EXPECT_EQ(table['A'].Code3, "Ala");
}
