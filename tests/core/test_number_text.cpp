#include "number_text.h"

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <limits>
#include <optional>
#include <string>

namespace {
const TNumberFormat English{",", "."};
const TNumberFormat German{".", ","};
// This separator takes three bytes in UTF-8, so code that assumes one byte per separator fails the
// French cases.
const TNumberFormat French{"\xE2\x80\xAF", ","}; // narrow no-break space
} // namespace

TEST(NumberText, Grouped)
{
    struct Case {
        double value;
        int decimals;
        // A reference is enough because the formats are constants that outlive the cases.
        const TNumberFormat& format;
        std::string text;
    };
    // The French text is split into several literals because a hex escape takes in every hex digit
    // after it: "\xAF234" would be read as one escape.
    const Case cases[] = {
        {0, 0, English, "0"},
        {999, 0, English, "999"},
        {1234, 0, English, "1,234"},
        {1234, 0, German, "1.234"},
        {1000000, 0, English, "1,000,000"},
        {12345.678, 2, English, "12,345.68"},
        {12345.678, 2, German, "12.345,68"},
        {1234567.5, 2, French,
         "1\xE2\x80\xAF"
         "234\xE2\x80\xAF"
         "567,50"},
        {0.004, 2, English, "0.00"},
        {-1234.5, 2, English, "-1,234.50"},
        {123456.0, 0, English, "123,456"},
        {1e20, 0, English, "100,000,000,000,000,000,000"},
        {std::numeric_limits<double>::infinity(), 2, English, "inf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GroupedNumberText(c.value, c.decimals, c.format), c.text) << c.value;
    // The largest double has 309 digits before the decimal point. That makes 308 / 3 = 102
    // separators, and the point with two decimals adds 3, so a fixed buffer must hold 414
    // characters.
    EXPECT_EQ(GroupedNumberText(std::numeric_limits<double>::max(), 2, English).size(), 309u + 102u + 3u);
}

TEST(NumberText, CountColumns)
{
    struct Case {
        int32_t count;
        // The two columns differ only at 12345 here: the class text has two blanks and 8
        // characters, the other one blank and 7.
        std::string classText, aaText; // English
        std::string classGerman;
    };
    // Class texts stay 8 characters wide up to 100,000. A million needs 9 by itself, so the text
    // grows to 10 and keeps one leading blank.
    const Case cases[] = {
        {5, "       5", "       5", "       5"},
        {42, "      42", "      42", "      42"},
        {317, "     317", "     317", "     317"},
        {1234, "   1,234", "   1,234", "   1.234"},
        {12345, "  12,345", " 12,345", "  12.345"},
        {100000, " 100,000", " 100,000", " 100.000"},
        {1000000, " 1,000,000", " 1,000,000", " 1.000.000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CountText(c.count, English), c.classText) << c.count;
        EXPECT_EQ(AACountText(c.count, English), c.aaText) << c.count;
        EXPECT_EQ(CountText(c.count, German), c.classGerman) << c.count;
    }
}

TEST(NumberText, WeightColumn)
{
    struct Case {
        double weight;
        std::string english, german;
    };
    // From 71.0788 to 123456.78 the text is 11 characters wide. 1234567.891 outgrows that and
    // takes 13, still with one blank in front.
    const Case cases[] = {
        {7.5, "      7.50", "      7,50"}, // below 10: 10 characters
        {71.0788, "      71.08", "      71,08"},   {142.1576, "     142.16", "     142,16"},
        {1234.5, "   1,234.50", "   1.234,50"},    {12345.678, "  12,345.68", "  12.345,68"},
        {123456.78, " 123,456.78", " 123.456,78"}, {1234567.891, " 1,234,567.89", " 1.234.567,89"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WeightText(c.weight, English), c.english) << c.weight;
        EXPECT_EQ(WeightText(c.weight, German), c.german) << c.weight;
    }
}

TEST(NumberText, PercentColumnChoosesBlanksBeforeRounding)
{
    struct Case {
        double percentage;
        std::string english, german;
    };
    // 99.999 shows the same effect at the next step: it gets the one blank of a two-digit value,
    // then rounds to 100.00 and takes 7 characters, while 100.0 itself gets no blank and takes 6.
    const Case cases[] = {
        {9.996, "  10.00", "  10,00"}, // 7 characters: the blanks see 9.996
        {10.0, " 10.00", " 10,00"},    {100.0, "100.00", "100,00"}, {42.857142, " 42.86", " 42,86"},
        {7.14, "  7.14", "  7,14"},    {0.4, "  0.40", "  0,40"},   {99.999, " 100.00", " 100,00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PercentText(c.percentage, English), c.english) << c.percentage;
        EXPECT_EQ(PercentText(c.percentage, German), c.german) << c.percentage;
    }
    // The part comes first, then the whole: 2 of 500 is 0.4.
    EXPECT_DOUBLE_EQ(Percentage(2, 500), 0.4);
    EXPECT_DOUBLE_EQ(Percentage(1, 200), 0.5);
    EXPECT_DOUBLE_EQ(Percentage(76, 76), 100.0);
    EXPECT_EQ(PercentText(Percentage(3, 7), English), " 42.86");
}

TEST(NumberText, PlainForOtherPrograms)
{
    struct Case {
        std::string shown;
        const TNumberFormat& format;
        // Empty when the shown text is not a number in the given format.
        std::optional<std::string> plain;
    };
    // The format decides the meaning: "1.490" is 1490 in German but stays 1.490 in English.
    // Decimals are kept as shown, trailing zeros included. A separator needs digits on both sides,
    // so ",5", "5." and "1,,000" are refused.
    const Case cases[] = {
        {"   1,018.43", English, "1018.43"},
        {"1.018,43", German, "1018.43"},
        {"1.490", German, "1490"},
        {"1.490", English, "1.490"},
        {"1\xE2\x80\xAF"
         "234\xE2\x80\xAF"
         "567,50",
         French, "1234567.50"},
        {"-0.40", English, "-0.40"},
        {"  11.84  ", English, "11.84"},
        {"76", English, "76"},
        // Not numbers: texts of the grids stay as they are.
        {"", English, std::nullopt},
        {"-", English, std::nullopt},
        {"\xE2\x80\x93", English, std::nullopt}, // the en dash of an undefined value
        {"C378H629N105O118S1", English, std::nullopt},
        {"1,018.43", German, std::nullopt},
        {",5", English, std::nullopt},
        {"5.", English, std::nullopt},
        {"1,,000", English, std::nullopt},
        {"1,000,", English, std::nullopt},
        {"inf", English, std::nullopt},
        {"stable", English, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlainNumberText(c.shown, c.format), c.plain) << c.shown;
    // Every grouped text reads back as the plain digits.
    for (const double value : {0.0, 999.5, 1234.0, -98765.432, 1e12})
        for (const TNumberFormat* format : {&English, &German, &French})
            EXPECT_EQ(PlainNumberText(GroupedNumberText(value, 2, *format), *format),
                      GroupedNumberText(value, 2, TNumberFormat{"", "."}))
                << value;
}

// A value that is a half in decimal rounds to the even digit, whichever side of the half its double
// lies; every other value rounds as its double does. The quotients are the values the columns
// compute (an aromaticity of 7 in 80 residues, a percentage of 7 in 800, a GRAVY of -7 tenths in
// 80 residues at 3 places).
TEST(NumberText, DecimalHalvesRoundToEven)
{
    struct Case {
        double value;
        int decimals;
        std::string text;
    };
    const Case cases[] = {
        {7.0 / 80.0, 3, "0.088"}, // 0.0875, its double 0.08749999999999999
        {9.0 / 80.0, 3, "0.112"}, // 0.1125, its double just above the half
        {0.125, 2, "0.12"},       // a half in binary too
        {0.375, 2, "0.38"},
        {2.675, 2, "2.68"}, // the double 2.67499999999999982236431605997495353221893310546875
        {1.005, 2, "1.00"}, // the double just below, the even digit below too
        {-7.0 / 80.0, 3, "-0.088"},
        {-0.0005, 3, "-0.000"},                          // as to_chars writes it; the columns drop the sign
        {static_cast<double>(7) / 800 * 100, 2, "0.88"}, // Percentage(7, 800)
        {-7.0 / (10.0 * 80.0), 3, "-0.009"},             // -0.00875 at 3 places: no half
        {-7.0 / (10.0 * 80.0), 4, "-0.0088"},            // at 4 places a half
        {0.5, 0, "0"},
        {1.5, 0, "2"},
        {2.5, 0, "2"},
        {0.08751, 3, "0.088"}, // near a half, but not one
        {0.08749, 3, "0.087"},
        {0.0875 + 1e-12, 3, "0.088"},
        {0.0865 + 1e-12, 3, "0.087"}, // 1e-9 of the last place above the half: no half
        {0.0865 - 1e-12, 3, "0.086"},
        {123456789.125, 2, "123456789.12"}, // above the rule's range: the binary value's rounding
        {std::numeric_limits<double>::infinity(), 2, "inf"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GroupedNumberText(c.value, c.decimals, TNumberFormat{"", "."}), c.text) << c.value;
        std::array<char, 64> text{};
        const char* end = WriteFixedDigits(text.data(), text.data() + text.size(), c.value, c.decimals);
        ASSERT_NE(end, nullptr);
        EXPECT_EQ(std::string(text.data(), static_cast<std::size_t>(end - text.data())), c.text) << c.value;
    }
    // Too little room: nothing written past it.
    std::array<char, 4> small{};
    EXPECT_EQ(WriteFixedDigits(small.data(), small.data() + small.size(), 7.0 / 80.0, 3), nullptr);
}

// The remembered texts are the shortest round-trip texts whatever the cache holds: the same value
// again (from the cache), values whose slots collide (thousands of k / n fractions), and the
// widest text, which is never kept.
TEST(NumberText, ShortestTextsAsToChars)
{
    TShortestNumberTexts texts;
    const auto write = [&](double value) {
        std::array<char, TShortestNumberTexts::Room> text{};
        return std::string(text.data(), texts.Write(text.data(), value));
    };
    const struct {
        double Value;
        const char* Text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {0.25, "0.25"},
        {1.0 / 3.0, "0.3333333333333333"},
        {-2.2250738585072014e-308, "-2.2250738585072014e-308"}, // 24 characters
        {5e-324, "5e-324"},
        {1e300, "1e+300"},
        {std::numeric_limits<double>::quiet_NaN(), ""},
        {std::numeric_limits<double>::infinity(), "inf"},
    };
    for (int round = 0; round < 2; ++round)
        for (const auto& c : cases)
            EXPECT_EQ(write(c.Value), c.Text) << c.Value << " round " << round;
    for (int round = 0; round < 2; ++round)
        for (int n = 1; n < 300; ++n)
            for (int k = 0; k <= n; k += 7) {
                const double value = static_cast<double>(k) / n;
                std::array<char, 32> expected{};
                const auto end = std::to_chars(expected.data(), expected.data() + expected.size(), value).ptr;
                ASSERT_EQ(write(value), std::string(expected.data(), end)) << k << " / " << n;
            }
}
