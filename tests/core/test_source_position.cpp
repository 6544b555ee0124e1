/*
 * Checks that a code refused by the walk is traced back to the stretch of the user's text it came
 * from. Refused prepares a text, walks the resulting sequence and maps the error back through
 * RefusedCodeRange; the table cases compare the result with expected ranges. The last test calls
 * the mapping directly with positions and errors that have no place in the text.
 */
#include "protein.h"
#include "source_position.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

constexpr TWalkOptions Code1{false, false, true};
constexpr TWalkOptions Code3{true, false, true};

// The error counts positions in the prepared sequence, so the mapping needs that sequence together
// with the unprepared text. A text that walks without error fails the expectation here, but the
// mapping still runs.
std::optional<TSourceRange> Refused(const std::string& text, TWalkOptions options,
                                    const TAminoAcids& table = ShippedTable())
{
    const TPreparedProtein prepared = PrepareProtein(text);
    TCounterBlock counters;
    const TWalkError error = WalkProtein(prepared.ProteinSeq, options, table, TStatistic::Number, counters);
    EXPECT_TRUE(error) << text;
    return RefusedCodeRange(text, prepared.ProteinSeq, error, options.Code3);
}

} // namespace

TEST(SourcePosition, RefusedCodeIsFoundInTheFieldsText)
{
    struct Case {
        const char* note;
        std::string text;
        TWalkOptions options;
        // Zero-based and half-open: in "MKBV" the refused B is unit 2, giving {2, 3}. A character
        // beyond the basic plane takes two units, hence {2, 4} for four UTF-8 bytes.
        TSourceRange range; // UTF-16 units of the field's text
    };
    // Codes are cut by bytes, but ranges cover whole characters: in the last case the third byte
    // of the code is the first half of a two-byte character, and the range {6, 9} takes in all of
    // it.
    const Case cases[] = {
        {"raw text", "MKBV", Code1, {2, 3}},
        {"FASTA header skipped", ">P1 x\nMKB", Code1, {8, 9}},
        {"blanks and line breaks", "M K\n\n  B", Code1, {7, 8}},
        {"line of 60 after a header", ">h\n" + std::string(60, 'A') + "\nACB", Code1, {66, 67}},
        {"CR of a CR LF stays and is refused", ">P1\r\nMK\r\nB", Code1, {7, 8}},
        {"blank leading the text: no header", " >P1\nM", Code1, {1, 2}},
        {"refused non-ASCII character", "MK\xC3\xA9V", Code1, {2, 3}},
        {"refused character beyond the basic plane", "MK\xF0\x9F\x98\x80V", Code1, {2, 4}},
        {"non-ASCII in the header before the error", ">caf\xC3\xA9 \xF0\x9F\x98\x80\nMKB", Code1, {11, 12}},
        {"3-letter code", "AlaGlyAsx", Code3, {6, 9}},
        {"3-letter code across a line break and a blank", "Ala\nGlyA\n s x", Code3, {7, 13}},
        {"length no multiple of 3: the last character", "Ala G\nl\n", Code3, {6, 7}},
        {"length no multiple of 3, ending non-ASCII", "AlaGl\xC3\xA9", Code3, {5, 6}},
        {"3-letter code cutting a character", ">\xE2\x82\xAC\nAlaGl\xC3\xA9ys", Code3, {6, 9}},
    };
    for (const Case& c : cases) {
        const std::optional<TSourceRange> range = Refused(c.text, c.options);
        // Ends the whole test on an empty result, since the lines below dereference it.
        ASSERT_TRUE(range.has_value()) << c.note;
        EXPECT_EQ(range->Begin, c.range.Begin) << c.note;
        EXPECT_EQ(range->End, c.range.End) << c.note;
    }
}

TEST(SourcePosition, AminoAcidWithoutDataIsFoundInEitherCoding)
{
    // C has no entry from the data file; Ala decodes to it.
    TAminoAcids table = ShippedTable();
    table['C'] = TAminoAcid{};
    table['A'].Code1 = 'C';
    EXPECT_EQ(Refused("MK\n C", Code1, table), (TSourceRange{4, 5}));
    // Blanks inside a code belong to its range: A is unit 4 and the final a unit 7, so the end is
    // 8.
    EXPECT_EQ(Refused("Gly\nAl a", Code3, table), (TSourceRange{4, 8}));
}

TEST(SourcePosition, StretchOutsideTheSequenceMapsToNothing)
{
    // Positions count from 1, so 4 lies past the last residue, 3 with length 2 runs over the end,
    // and 0 precedes the first.
    EXPECT_EQ(SourceRange("MKV", 4, 1), std::nullopt);
    EXPECT_EQ(SourceRange("MKV", 3, 2), std::nullopt);
    EXPECT_EQ(SourceRange("MKV", 0, 1), std::nullopt);
    EXPECT_EQ(SourceRange("MKV", 1, 0), std::nullopt);
    EXPECT_EQ(SourceRange(">MKV", 1, 1), std::nullopt) << "a header only has no sequence";
    EXPECT_EQ(SourceRange("", 1, 1), std::nullopt);
    EXPECT_EQ(RefusedCodeRange("MKV", "MKV", TWalkError{}, false), std::nullopt);
    // An empty sequence has no last character to mark.
    EXPECT_EQ(RefusedCodeRange("", "", TWalkError{TWalkError::TKind::Format, 0, {}}, true), std::nullopt);
    EXPECT_EQ(RefusedCodeRange("MKV", "MKV", TWalkError{TWalkError::TKind::TooLong, 0, {}}, false), std::nullopt);
    EXPECT_EQ(RefusedCodeRange("MKV", "MKV", TWalkError{TWalkError::TKind::Code1, 4, "?"}, false), std::nullopt);
    // Bytes that are no UTF-8 still give a range inside the text.
    const std::optional<TSourceRange> broken = SourceRange("\x80\x80M\xFF", 1, 4);
    ASSERT_TRUE(broken.has_value());
    EXPECT_LE(broken->Begin, broken->End);
}
