/*
 * Hands expected texts for the volume window to shared checks: first its design, then the cells
 * and pie slices for given counts, then the same for a protein counted through the main window. A
 * cell text lists five counts and then five percentages. Bar colours are written blue first and
 * slice colours red first, so $0080FF reappears as #ff8000.
 */
#include "class_form_checks.h"

namespace {

// The class colours as bar items, 0x00BBGGRR.
const std::array<const char*, 5> BarColors{"$00FF00", "$008000", "$00FFFF", "$0080FF", "$0000FF"};

} // namespace

TEST(VolumeWindow, DesignTextsColoursAndMarks)
{
    TfAAVol w;
    // The two-word names are the widest marks of all the windows.
    ExpectDesign<5>(w, {"Proteins: Amino acids by volume",
                        "Amino acids by volume",
                        1,
                        {"Volume|very small|small|medium|large|very large"},
                        "  Count  %",
                        "1|1|$00FF00|very small 2|2|$008000|small 3|3|$00FFFF|medium 4|4|$0080FF|large "
                        "5|5|$0000FF|very large",
                        {"very small", "small", "medium", "large", "very large"}});
}

TEST(VolumeWindow, EachActivationShowsItsCountsOnly)
{
    const TNumberFormat english{",", "."}, german{".", ","};
    // A zero count leaves both its cells blank. 2 of 500 is 0.40 % and gets no slice, while 1 of
    // 200 is 0.50 % and gets one. 9,996 of 100,000 rounds up to 10,00; slice texts keep the point
    // even when the cells use German separators.
    const TClassWindowCase<5> cases[] = {
        {"2 of 500 has cells and a bar but no slice",
         "P1",
         english,
         500,
         {2, 0, 98, 200, 200},
         "       2||      98|     200|     200|  0.40|| 19.60| 40.00| 40.00",
         "19.60 #ffff00|40.00 #ff8000|40.00 #ff0000"},
        {"1 of 200 has a slice",
         "P2",
         english,
         200,
         {1, 199, 0, 0, 0},
         "       1|     199||||  0.50| 99.50|||",
         "0.50 #00ff00|99.50 #008000"},
        {"German separators and a 9.996 % share",
         "P3",
         german,
         100000,
         {12346, 0, 0, 9996, 77658},
         "  12.346|||   9.996|  77.658| 12,35|||  10,00| 77,66",
         "12.35 #00ff00|10.00 #ff8000|77.66 #ff0000"},
        {"all in one class, without a name",
         "",
         english,
         3,
         {0, 0, 0, 0, 3},
         "||||       3|||||100.00",
         "100.00 #ff0000"},
        {"no residues", "P4", english, 0, {0, 0, 0, 0, 0}, "|||||||||", ""},
    };
    ExpectActivations<TfAAVol, 5>(&TfAAVol::VolumeCounts, BarColors, cases);
}

TEST(VolumeWindow, CountsOfUbiquitinFromTheMainWindow)
{
    // The counts add up to 76 residues, so 11 gives 14.47 %.
    ExpectUbiquitin<TfAAVol, 5>("Volume", fAAVol, &TfAAVol::VolumeCounts, {11, 17, 17, 28, 3}, BarColors,
                                "      11|      17|      17|      28|       3| 14.47| 22.37| 22.37| 36.84|  3.95",
                                "14.47 #00ff00|22.37 #008000|22.37 #ffff00|36.84 #ff8000|3.95 #ff0000");
}
