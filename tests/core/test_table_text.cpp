/*
 * Checks the text forms of a small table byte for byte: cells lose their padding and are joined as
 * TSV, CSV or HTML, and a file name is proposed for the result. The first row of a table serves as
 * its titles. Tests compare whole outputs, so separators, line ends and quotes belong to what is
 * expected. The last test goes below the tables to the single field writer, AppendField, and sets
 * its two policies side by side.
 */
#include "field_text.h"
#include "table_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// A grid as the windows fill it: blank-padded titles and numbers, an empty cell.
const TTextTable Grid{
    {" Code1", " Code3 ", "  Count", "  %"}, {"   A", "  Ala", "      12", " 15.79"}, {"   C", "  Cys", "", ""}};
} // namespace

TEST(TableText, TrimmedCellDropsOnlyPaddingBlanks)
{
    EXPECT_EQ(TrimmedCell("      12"), "12");
    EXPECT_EQ(TrimmedCell(" Code3 "), "Code3");
    EXPECT_EQ(TrimmedCell("Mol. Weight"), "Mol. Weight");
    EXPECT_EQ(TrimmedCell("   1,234.50"), "1,234.50");
    EXPECT_EQ(TrimmedCell("\t1\t"), "\t1\t"); // only the grid's padding
    EXPECT_EQ(TrimmedCell("   "), "");
}

TEST(TableText, FormatsOfAGrid)
{
    // The empty cells of the last row keep their separators, so it still has four columns. TSV
    // ends a row with LF, CSV with CR LF.
    EXPECT_EQ(TableTsv(Grid), "Code1\tCode3\tCount\t%\nA\tAla\t12\t15.79\nC\tCys\t\t\n");
    EXPECT_EQ(TableCsv(Grid), "Code1,Code3,Count,%\r\nA,Ala,12,15.79\r\nC,Cys,,\r\n");
    EXPECT_EQ(TableHtml(Grid),
              "<table>\n"
              "<tr><th>Code1</th><th>Code3</th><th>Count</th><th>%</th></tr>\n"
              "<tr><td>A</td><td>Ala</td><td>12</td><td>15.79</td></tr>\n"
              "<tr><td>C</td><td>Cys</td><td></td><td></td></tr>\n"
              "</table>\n");
    EXPECT_EQ(TableTsv({}), "");
    EXPECT_EQ(TableCsv({}), "");
}

TEST(TableText, CellsThatNeedQuotingOrEscaping)
{
    struct Case {
        std::string cell, csv, tsv, html;
    };
    // CR and LF become one blank each, so a\r\nb has two blanks in TSV and HTML, while CSV keeps
    // both bytes inside quotes. The literals with \xAF are split before the 1 because a hex escape
    // takes in all hex digits that follow it.
    const Case cases[] = {
        {"1,234", "\"1,234\"", "1,234", "1,234"},
        {"say \"hi\"", "\"say \"\"hi\"\"\"", "say \"hi\"", "say &quot;hi&quot;"},
        // Line breaks and other control bytes have no place in a page: blanks, as the report has them.
        {"a\r\nb", "\"a\r\nb\"", "a  b", "a  b"},
        {"it's\x01", "it's\x01", "it's\x01", "it&#39;s "},
        {"a\tb", "a\tb", "a b", "a\tb"},
        {"<b>&</b>", "<b>&</b>", "<b>&</b>", "&lt;b&gt;&amp;&lt;/b&gt;"},
        {"12,5 %", "\"12,5 %\"", "12,5 %", "12,5 %"},
        {"Ä\xE2\x80\xAF"
         "1",
         "Ä\xE2\x80\xAF"
         "1",
         "Ä\xE2\x80\xAF"
         "1",
         "Ä\xE2\x80\xAF"
         "1"},
    };
    for (const Case& c : cases) {
        const TTextTable table{{"x"}, {c.cell}};
        EXPECT_EQ(TableCsv(table), "x\r\n" + c.csv + "\r\n") << c.cell;
        EXPECT_EQ(TableTsv(table), "x\n" + c.tsv + "\n") << c.cell;
        EXPECT_EQ(TableHtml(table), "<table>\n<tr><th>x</th></tr>\n<tr><td>" + c.html + "</td></tr>\n</table>\n")
            << c.cell;
    }
}

TEST(TableText, DefaultFileNames)
{
    struct Case {
        std::string protein, statistic, part, extension, name;
    };
    const std::string longName(200, 'x');
    // 79 ASCII bytes, then a 2-byte character across the limit of 80 bytes.
    const std::string acrossLimit = std::string(79, 'y') + "\xC3\xA9" + "z";
    // Leading dots are dropped and each path separator becomes an underscore: ../../etc/passwd
    // gives _.._etc_passwd. A name with nothing left becomes protein. The 80-byte limit holds for
    // the protein's part alone, and a character that would be cut in two is left out whole, hence
    // 79 y.
    const Case cases[] = {
        {"ubiquitin", "Number", "", "pdf", "ubiquitin - Number.pdf"},
        {"ubiquitin", "Structure", "pie chart", "png", "ubiquitin - Structure - pie chart.png"},
        {"sp|P0CG48|UBC_HUMAN Polyubiquitin-C OS=Homo sapiens", "Number", "table", "csv",
         "sp_P0CG48_UBC_HUMAN Polyubiquitin-C OS=Homo sapiens - Number - table.csv"},
        {"../../etc/passwd", "Charge", "", "svg", "_.._etc_passwd - Charge.svg"},
        {"a\\b:c*d?e\"f<g>h", "Volume", "", "tsv", "a_b_c_d_e_f_g_h - Volume.tsv"},
        {"...hidden", "Diet-requirement", "", "pdf", "hidden - Diet-requirement.pdf"},
        {"  name\t\twith\r\ncontrols\x01\x7F  ", "Number", "", "pdf", "name with controls - Number.pdf"},
        {"trailing dots...", "Number", "", "pdf", "trailing dots - Number.pdf"},
        {"", "Number", "", "pdf", "protein - Number.pdf"},
        {"....", "Number", "", "pdf", "protein - Number.pdf"},
        {"\x01\x02", "Number", "", "pdf", "protein - Number.pdf"},
        {longName, "Number", "", "pdf", std::string(80, 'x') + " - Number.pdf"},
        {acrossLimit, "Number", "", "pdf", std::string(79, 'y') + " - Number.pdf"},
        {"Protéine α", "Polarity", "", "csv", "Protéine α - Polarity.csv"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DefaultFileName(c.protein, c.statistic, c.part, c.extension), c.name) << c.protein;
}

// The windows' tables and the rows write their fields with the one writer, each with its policy.
TEST(TableText, FieldPolicies)
{
    struct Case {
        std::string text, blankedTsv, escapedTsv, blankedCsv, escapedCsv;
    };
    using namespace std::string_literals;
    // Escaped TSV writes tab, CR, LF, NUL and backslash as two characters each; CSV has no such
    // escapes, so a NUL becomes U+FFFD there. The s suffix keeps the full length of texts with a
    // NUL, which would otherwise end at it.
    const Case cases[] = {
        {"a\tb\\c", "a b\\c", "a\\tb\\\\c", "a\tb\\c", "a\tb\\c"},
        {"x\r\ny", "x  y", "x\\r\\ny", "\"x\r\ny\"", "\"x\r\ny\""},
        {"n\0l"s, "n\0l"s, "n\\0l", "n\0l"s, "n\xEF\xBF\xBDl"},
        // A Latin-1 byte: kept in the windows' (their texts are UTF-8 already), U+FFFD in the rows.
        {"caf\xE9,", "caf\xE9,", "caf\xEF\xBF\xBD,", "\"caf\xE9,\"", "\"caf\xEF\xBF\xBD,\""},
    };
    const auto field = [](TFieldFormat format, TFieldPolicy policy, std::string_view text) {
        TTextBuffer out;
        AppendField(format, policy, text, out);
        // Copied into a string because a view would not outlive the local buffer.
        return std::string(out.View());
    };
    for (const Case& c : cases) {
        EXPECT_EQ(field(TFieldFormat::Tsv, TFieldPolicy::Blanked, c.text), c.blankedTsv) << c.text;
        EXPECT_EQ(field(TFieldFormat::Tsv, TFieldPolicy::Escaped, c.text), c.escapedTsv) << c.text;
        EXPECT_EQ(field(TFieldFormat::Csv, TFieldPolicy::Blanked, c.text), c.blankedCsv) << c.text;
        EXPECT_EQ(field(TFieldFormat::Csv, TFieldPolicy::Escaped, c.text), c.escapedCsv) << c.text;
    }
}
