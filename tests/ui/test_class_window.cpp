/*
 * Passes TfAAClass to the shared templates ExpectDesign, ExpectActivations and ExpectUbiquitin,
 * which hold the steps; the tests here supply inputs and expected texts. A cell text lists the
 * seven counts and then the seven percentages, separated by bars, and a slice text pairs a
 * percentage with its colour. BarColors serves both tests that compare filled bars.
 */
#include "class_form_checks.h"

namespace {

// The class colours as bar items, 0x00BBGGRR.
const std::array<const char*, 7> BarColors{"$0080FF", "$00FFFF", "$00FF00", "$FFFFFF", "$0000FF", "$FF0000", "$008000"};

} // namespace

TEST(StructureWindow, DesignTextsColoursAndMarks)
{
    TfAAClass w;
    ExpectDesign<7>(w, {"Proteins: Amino acids by structure",
                        "Amino acids by structure",
                        2,
                        {"Class|Class I|Class II|Class III|Class IV|Class V|Class VI|Class VII",
                         "Structure|aliphatic|sulfur-containing|aromatic|neutral|acidic|basic|cyclic"},
                        "  Count  %",
                        "1|1|$0080FF|aliph 2|2|$00FFFF|sulf 3|3|$00FF00|arom 4|4|$FFFFFF|neut 5|5|$0000FF|acid "
                        "6|6|$FF0000|bas 7|7|$008000|cycl",
                        {"aliph", "sulf", "arom", "neut", "acid", "bas", "cycl"}});
}

TEST(StructureWindow, EachActivationShowsItsCountsOnly)
{
    const TNumberFormat english{",", "."}, german{".", ","};
    // An absent class leaves both of its cells empty. 2 of 500 is 0.40 % and gets no slice, 1 of
    // 200 is 0.50 % and gets one, so the cutoff lies between them. The German case changes the
    // cells (61,73), while the slice text keeps its point (61.73).
    const TClassWindowCase<7> cases[] = {
        {"2 of 500 has cells and a bar but no slice",
         "P1",
         english,
         500,
         {2, 0, 98, 100, 100, 100, 100},
         "       2||      98|     100|     100|     100|     100|  0.40|| 19.60| 20.00| 20.00| 20.00| 20.00",
         "19.60 #00ff00|20.00 #ffffff|20.00 #ff0000|20.00 #0000ff|20.00 #008000"},
        {"1 of 200 has a slice",
         "P2",
         english,
         200,
         {0, 1, 199, 0, 0, 0, 0},
         "|       1|     199||||||  0.50| 99.50||||",
         "0.50 #ffff00|99.50 #00ff00"},
        {"German separators",
         "P3",
         german,
         20000,
         {12346, 7654, 0, 0, 0, 0, 0},
         "  12.346|   7.654|||||| 61,73| 38,27|||||",
         "61.73 #ff8000|38.27 #ffff00"},
        {"all in one class, without a name",
         "",
         english,
         76,
         {0, 0, 0, 0, 0, 76, 0},
         "|||||      76|||||||100.00|",
         "100.00 #0000ff"},
        {"no residues", "P4", english, 0, {0, 0, 0, 0, 0, 0, 0}, "|||||||||||||", ""},
    };
    ExpectActivations<TfAAClass, 7>(&TfAAClass::ClassCounts, BarColors, cases);
}

TEST(StructureWindow, CountsOfUbiquitinFromTheMainWindow)
{
    // The seven counts add up to 76 residues, so the first share is 28 / 76 = 36.84 %. Slice
    // colours are written red first: bar $0080FF becomes #ff8000.
    ExpectUbiquitin<TfAAClass, 7>("Structure", fAAClass, &TfAAClass::ClassCounts, {28, 1, 3, 18, 11, 12, 3}, BarColors,
                                  "      28|       1|       3|      18|      11|      12|       3|"
                                  " 36.84|  1.32|  3.95| 23.68| 14.47| 15.79|  3.95",
                                  "36.84 #ff8000|1.32 #ffff00|3.95 #00ff00|23.68 #ffffff|14.47 #ff0000|15.79 #0000ff|"
                                  "3.95 #008000");
}
