// Scale files: the forms a biologist writes taken, every fault refused with a message naming the
// file and the line, and the scale read behaving as the built-in one of the same values.

#include "residue_scales.h"
#include "scale_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

// Kyte & Doolittle, J. Mol. Biol. 1982, 157:105, Table 2 (as AAindex1 9.2's KYTJ820101 lists it).
constexpr const char* KyteDoolittleFile =
    "# Kyte & Doolittle 1982\n"
    "A 1.8\nR -4.5\nN -3.5\nD -3.5\nC 2.5\nQ -3.5\nE -3.5\n"
    "G -0.4\nH -3.2\nI 4.5\nL 3.8\nK -3.9\nM 1.9\nF 2.8\n"
    "P -1.6\nS -0.8\nT -0.7\nW -0.9\nY -1.3\nV 4.2\n";

// The 20 lines of Kyte & Doolittle with line `line` (1-based, of those 20) replaced.
std::string WithLine(int line, const std::string& replacement)
{
    // The leading comment line is cut off so that line n of the 20 is also line n of the text
    // returned. With it kept, the numbers in the expected messages, such as "my.txt:3:", would be
    // off by one.
    std::string text = std::string(KyteDoolittleFile).substr(std::string("# Kyte & Doolittle 1982\n").size());
    std::vector<std::string> lines;
    // Splitting relies on the text ending in LF: find then succeeds for the last line too, and
    // `at` lands exactly on size(), which ends the loop.
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    // `line` must lie in 1 to 20, as nothing checks it here. WithLine(3, "B 1") overwrites
    // lines[2], "N -3.5"; WithLine(20, ...) overwrites "V 4.2".
    lines[static_cast<std::size_t>(line - 1)] = replacement;
    std::string joined;
    for (const std::string& l : lines)
        joined += l + "\n";
    return joined;
}

TEST(ScaleFile, TheFormsWrittenGiveTheScale)
{
    // The byte order mark is a literal of its own because a hex escape takes in the hex digits
    // after it: joined to "ala", \xBF would swallow the first a.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"blanks, a comment", KyteDoolittleFile},
        {"commas and tabs, CR LF, lower case, three-letter codes, comments after values",
         "\xEF\xBB\xBF"
         "ala,1.8\r\nARG\t-4.5\r\nn , -3.5\r\nAsp\t\t-3.5 # acidic\r\n\r\nc +2.5\r\nq -35e-1\r\ne -3.50\r\n"
         "g -.4\rh -3.2\ri 4.5\nl 3.8\nk -3.9\nm 1.9\nf 2.8\np -1.6\ns -0.8\nt -0.7\nw -0.9\ny -1.3\nv 4.2"},
    };
    for (const auto& c : cases) {
        const TScaleFileResult read = ParseScaleText(c.text, "scales/kd.txt");
        // An assertion, not an expectation, since the lines below dereference the pointer; on
        // failure the parser's message tells why.
        ASSERT_NE(read.Scale, nullptr) << c.what << ": " << read.Message;
        EXPECT_EQ(read.Scale->Values, KyteDoolittleScale.Values) << c.what;
        // The name is the last component of the path given: "scales/kd.txt" becomes "kd.txt".
        EXPECT_EQ(read.Scale->Name, "kd.txt") << c.what;
    }
}

// Messages are compared whole, so a change of wording in the parser has to be made here too.
// Faults of one line carry its number; an empty text, missing residues and an oversized text
// concern the whole file and carry none.
TEST(ScaleFile, EachFaultNamesTheFileAndTheLine)
{
    // Some rows hold two faults and so fix which one is reported: WithLine(20, "A 4.2") repeats A
    // and also drops V, and the repeat is named. In "N -3,5" the comma separates, leaving three
    // fields, hence the hint about decimals. The row with a NUL passes its length, 17, because a
    // string built from the bare literal would end at that byte.
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {"", "my.txt: holds no values (20 lines such as \"A 1.8\", one for each amino acid)"},
        {"# nothing\n\n  \n", "my.txt: holds no values (20 lines such as \"A 1.8\", one for each amino acid)"},
        {"A 1.8\nC 2.5\n",
         "my.txt: has no value for D E F G H I K L M N P Q R S T V W Y (each of the 20 amino "
         "acids needs one)"},
        {WithLine(20, "A 4.2"), "my.txt:20: A is given twice (first at line 1)"},
        {WithLine(20, "Ala 4.2"), "my.txt:20: A is given twice (first at line 1)"},
        {WithLine(3, "B 1"),
         "my.txt:3: B takes no value: a scale holds the 20 amino acids, and the other codes "
         "are left out of its sums"},
        {WithLine(3, "U 1"),
         "my.txt:3: U takes no value: a scale holds the 20 amino acids, and the other codes "
         "are left out of its sums"},
        {WithLine(3, "Pyl 1"),
         "my.txt:3: O takes no value: a scale holds the 20 amino acids, and the other codes "
         "are left out of its sums"},
        {WithLine(3, "Alanine 1"),
         "my.txt:3: unknown residue \"Alanine\" (the 20 amino acids by one-letter or "
         "three-letter code: A or Ala)"},
        {WithLine(3, "1.8"),
         "my.txt:3: unknown residue \"1.8\" (the 20 amino acids by one-letter or three-letter "
         "code: A or Ala)"},
        {WithLine(3, ",1.8"), "my.txt:3: no residue code before \",1.8\" (write a line such as \"A 1.8\")"},
        {WithLine(3, "N"), "my.txt:3: N has no value (write a line such as \"A 1.8\")"},
        {WithLine(3, "N,"), "my.txt:3: N has no value (write a line such as \"A 1.8\")"},
        {WithLine(3, "N -3,5"),
         "my.txt:3: more than a residue and a value: \"N -3,5\" (write decimals with a "
         "point: 1.8)"},
        {WithLine(3, "N -3.5 -3.5"), "my.txt:3: more than a residue and a value: \"N -3.5 -3.5\""},
        {WithLine(3, "N nan"),
         "my.txt:3: \"nan\" is not a finite number (the value of N, with a point for "
         "decimals: 1.8)"},
        {WithLine(3, "N inf"),
         "my.txt:3: \"inf\" is not a finite number (the value of N, with a point for "
         "decimals: 1.8)"},
        {WithLine(3, "N 1e999"),
         "my.txt:3: \"1e999\" is not a finite number (the value of N, with a point for "
         "decimals: 1.8)"},
        {WithLine(3, "N 0x10"),
         "my.txt:3: \"0x10\" is not a finite number (the value of N, with a point for "
         "decimals: 1.8)"},
        {WithLine(3, "N ++1"),
         "my.txt:3: \"++1\" is not a finite number (the value of N, with a point for "
         "decimals: 1.8)"},
        {WithLine(3, "N \xC3\xA9t\xC3\xA9"),
         "my.txt:3: \"\xC3\xA9t\xC3\xA9\" is not a finite number (the value "
         "of N, with a point for decimals: 1.8)"},
        // Bytes that are no text: shown as U+FFFD, never as themselves.
        {WithLine(3, "\xFF\xFE 1"),
         "my.txt:3: unknown residue \"\xEF\xBF\xBD\xEF\xBF\xBD\" (the 20 amino acids "
         "by one-letter or three-letter code: A or Ala)"},
        {std::string("A 1.8\nC 2.5\nD\0 1\n", 17), "my.txt:3: holds the control byte 0x00: not a text file"},
        {"\x7F"
         "ELF\x02\x01",
         "my.txt:1: holds the control byte 0x7F: not a text file"},
        {std::string(MaxScaleFileBytes + 1, '#'), "my.txt: is larger than 1 MiB; a scale file holds 20 lines"},
    };
    // Expectations rather than assertions let the remaining rows run after one fails.
    for (const auto& c : cases) {
        const TScaleFileResult read = ParseScaleText(c.text, "my.txt");
        EXPECT_EQ(read.Scale, nullptr) << c.message;
        EXPECT_EQ(read.Message, c.message);
    }
}

TEST(ScaleFile, FromDiskAndItsFaults)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("ormidex_scale_file_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    // An existing directory is no error here.
    std::filesystem::create_directories(dir);
    const std::filesystem::path good = dir / "kyte.tsv";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before it is read back.
    std::ofstream(good) << KyteDoolittleFile;
    const TScaleFileResult read = ReadScaleFile(good.string());
    ASSERT_NE(read.Scale, nullptr) << read.Message;
    EXPECT_EQ(read.Scale->Name, "kyte.tsv");
    // Read again: the same scale, not another copy kept.
    EXPECT_EQ(ReadScaleFile(good.string()).Scale, read.Scale);

    // A FIFO with no writer: refused at once, never waited on.
    const std::filesystem::path fifo = dir / "fifo.txt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::filesystem::path big = dir / "big.txt";
    // One byte over the limit, and blank throughout, so the size must be reported before the lack
    // of values.
    std::ofstream(big) << std::string(MaxScaleFileBytes + 1, ' ');
    // Messages from disk start with the path as given, whereas a scale's name keeps only its last
    // part. /dev/zero never reaches an end of file, so it has to be refused by its type and not by
    // reading it through.
    const struct {
        std::string path;
        std::string message;
    } faults[] = {
        {(dir / "none.txt").string(), (dir / "none.txt").string() + ": cannot be read (No such file or directory)"},
        {dir.string(), dir.string() + ": is not a regular file"},
        {fifo.string(), fifo.string() + ": is not a regular file"},
        {"/dev/zero", "/dev/zero: is not a regular file"},
        {big.string(), big.string() + ": is larger than 1 MiB; a scale file holds 20 lines"},
    };
    for (const auto& f : faults) {
        const TScaleFileResult fault = ReadScaleFile(f.path);
        EXPECT_EQ(fault.Scale, nullptr);
        EXPECT_EQ(fault.Message, f.message);
    }
    // mkfifo fails on a path that exists, so a later run with the same seed depends on this
    // removal.
    std::filesystem::remove_all(dir);
}

TEST(ScaleFile, TheScaleReadProfilesAsTheBuiltInOne)
{
    // The result is a temporary that ends with this statement; the reference relies on the scale
    // it points to living longer.
    const TResidueScale& read = *ParseScaleText(KyteDoolittleFile, "kd.txt").Scale;
    // A chain with U and X: left out of the sums on both.
    const std::string chain = "MKTAYIAKQRQISFVKSHFSRQUXLEERLGLIEVQ";
    for (const bool normalise : {false, true}) {
        TProfileSettings builtIn;
        builtIn.Window = 7;
        builtIn.Edge = 0.3;
        builtIn.Model = TEdgeModel::Exponential;
        builtIn.Normalise = normalise;
        // Copied once the other settings are made, so the two profiles differ in the scale alone.
        TProfileSettings own = builtIn;
        own.Scale = &read;
        const std::vector<TCurvePoint> expected = ResidueProfile(chain, builtIn);
        const std::vector<TCurvePoint> got = ResidueProfile(chain, own);
        // Equal sizes are asserted first because the loop indexes both curves by the same i.
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            // Compared without tolerance: equal scale values put through the same calculation must
            // give identical points, normalised or not.
            EXPECT_EQ(got[i].X, expected[i].X);
            EXPECT_EQ(got[i].Y, expected[i].Y);
        }
    }
}

} // namespace
