#pragma once

// The texts that the statistics windows show, without Qt: each statistic's heading, grid titles,
// class words, the short labels under its bars and its colours, and the rows of the Properties.
// One home for them, so that every front end (the windows, the web page) shows the same words.
// The class words themselves are the core's vocabularies; only what a window shows in their
// place (a shorter label, a row title) is written here. Grid titles carry no padding: a front end
// lays them out as its grid needs.

#include "amino_acids.h"
#include "protein.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

struct TResidueScale;

namespace statistic_texts {

// Colours are 0x00BBGGRR, the windows' colour values.

// The Number window: the 20 amino acids in the counters' order (A C D E F G H I K L M N P Q R S T
// V W Y), their 3-letter codes (which also mark the bars) and names.
inline constexpr std::string_view NumberHeading = "Amino acids by number";
inline constexpr std::array<std::string_view, 6> NumberTitles{"Code1", "Code3", "Name", "Count", "Mol. Weight", "%"};
inline constexpr std::array<std::string_view, 20> Code3s{"Ala", "Cys", "Asp", "Glu", "Phe", "Gly", "His",
                                                         "Ile", "Lys", "Leu", "Met", "Asn", "Pro", "Gln",
                                                         "Arg", "Ser", "Thr", "Val", "Trp", "Tyr"};
inline constexpr std::array<std::string_view, 20> AminoAcidNames{
    "Alanine",    "Cysteine", "Aspartic acid", "Glutamic acid", "Phenylalanine", "Glycine", "Histidine",
    "Isoleucine", "Lysine",   "Leucine",       "Methionine",    "Asparagine",    "Proline", "Glutamine",
    "Arginine",   "Serine",   "Threonine",     "Valine",        "Tryptophan",    "Tyrosine"};
inline constexpr uint32_t NumberBarColor = 0xFF0000; // blue
// The captions of the Number window's two fields.
inline constexpr std::array<std::string_view, 2> NumberFields{"Amino acids", "Molecular weight"};

inline constexpr std::string_view CountTitle = "Count";
inline constexpr std::string_view PercentTitle = "%";

// A statistic of one grid of classes, a bar chart and a pie: Structure, Volume, Hydropathy, Diet
// and Metabolism. Words are the grid's class words (the vocabulary's, shortened where the grid
// has no room); Labels mark the bars and name the pie's slices.
struct TClassTexts {
    TStatistic Statistic;
    std::string_view Heading;
    std::span<const std::string_view> Titles;    // the grid's columns before Count and %
    std::span<const std::string_view> RowTitles; // a first column before the words, or none
    std::span<const std::string_view> Words;
    std::span<const std::string_view> Labels;
    std::span<const uint32_t> Colors;
    const TVocabulary* Vocabulary; // the class words whose columns the rows hold
};

// Polarity and Charge: their own classes, and a second grid of the charge/polarity classes.
struct TTwoGridTexts {
    TStatistic Statistic;
    std::string_view Heading;
    std::string_view Title;
    std::span<const std::string_view> Words;
    std::span<const uint32_t> Colors;
    const TVocabulary* Vocabulary;
    std::array<std::string_view, 2> Titles2;
    std::array<std::array<std::string_view, 2>, 4> Rows2;
    std::span<const std::string_view> Labels2;
    std::span<const uint32_t> Colors2;
};

namespace detail {
inline constexpr std::array<std::string_view, 1> ClassTitle{"Class"};
inline constexpr std::array<std::string_view, 2> StructureTitles{"Class", "Structure"};
inline constexpr std::array<std::string_view, 7> StructureRowTitles{"Class I", "Class II", "Class III", "Class IV",
                                                                    "Class V", "Class VI", "Class VII"};
// The structure words are too long for the marks under the bars.
inline constexpr std::array<std::string_view, 7> StructureLabels{"aliph", "sulf", "arom", "neut",
                                                                 "acid",  "bas",  "cycl"};
inline constexpr std::array<uint32_t, 7> StructureColors{0x0080FF, 0x00FFFF, 0x00FF00, 0xFFFFFF,
                                                         0x0000FF, 0xFF0000, 0x008000};
inline constexpr std::array<std::string_view, 1> VolumeTitles{"Volume"};
inline constexpr std::array<uint32_t, 5> VolumeColors{0x00FF00, 0x008000, 0x00FFFF, 0x0080FF, 0x0000FF};
inline constexpr std::array<std::string_view, 1> HydropathyTitles{"Hydropathy"};
inline constexpr std::array<uint32_t, 3> HydropathyColors{0xFF8080, 0xFF80FF, 0xFFFFFF};
inline constexpr std::array<std::string_view, 1> DietTitles{"Diet-requirement"};
// The long diet names do not fit under their bars.
inline constexpr std::array<std::string_view, 3> DietLabels{vocabulary_words::Diet[0], "semi-ess.", "non-ess."};
inline constexpr std::array<uint32_t, 3> DietColors{0x0080FF, 0x00FFFF, 0xFFFFFF};
inline constexpr std::array<std::string_view, 1> MetabolismTitles{"Metabolism"};
// The grid shortens the word that would not fit its column.
inline constexpr std::array<std::string_view, 3> MetabolismWords{vocabulary_words::Metabolism[0],
                                                                 vocabulary_words::Metabolism[1], "gluco/keto"};
inline constexpr std::array<uint32_t, 3> MetabolismColors{0xFF8000, 0xFF0080, 0xFF8080};

inline constexpr std::array<uint32_t, 2> PolarityColors{0x0000FF, 0xFFFFFF};
inline constexpr std::array<std::string_view, 4> PolarityLabels2{"polar pos.", "polar neg.", "polar unch.", "nonpolar"};
inline constexpr std::array<uint32_t, 4> PolarityColors2{0x0080FF, 0x8000FF, 0x8080FF, 0xFFFFFF};
inline constexpr std::array<std::string_view, 3> ChargeWords{"positive", "negative", "uncharged"};
inline constexpr std::array<uint32_t, 3> ChargeColors{0x0080FF, 0x8000FF, 0xFF0000};
inline constexpr std::array<std::string_view, 4> ChargeLabels2{"positive", "negative", "unch. polar", "unch. nonp."};
inline constexpr std::array<uint32_t, 4> ChargeColors2{0x0080FF, 0x8000FF, 0xFF8000, 0xFF0080};
inline constexpr std::string_view Polar = vocabulary_words::Polarity[0], Nonpolar = vocabulary_words::Polarity[1];
} // namespace detail

inline constexpr std::array<TClassTexts, 5> ClassStatistics{{
    {TStatistic::Structure, "Amino acids by structure", detail::StructureTitles, detail::StructureRowTitles,
     vocabulary_words::Structure, detail::StructureLabels, detail::StructureColors, &StructureClassNames},
    {TStatistic::Volume,
     "Amino acids by volume",
     detail::VolumeTitles,
     {},
     vocabulary_words::Volume,
     vocabulary_words::Volume,
     detail::VolumeColors,
     &VolumeClassNames},
    // The last three share one window, whose heading names the classification.
    {TStatistic::Hydropathy,
     "Classification by hydropathy",
     detail::HydropathyTitles,
     {},
     vocabulary_words::Hydropathy,
     vocabulary_words::Hydropathy,
     detail::HydropathyColors,
     &HydropathyClassNames},
    {TStatistic::Diet,
     "Classification by diet-requirement",
     detail::DietTitles,
     {},
     vocabulary_words::Diet,
     detail::DietLabels,
     detail::DietColors,
     &DietClassNames},
    {TStatistic::Metabolism,
     "Classification by metabolism",
     detail::MetabolismTitles,
     {},
     detail::MetabolismWords,
     detail::MetabolismWords,
     detail::MetabolismColors,
     &MetabolismClassNames},
}};

inline constexpr std::array<TTwoGridTexts, 2> TwoGridStatistics{{
    {TStatistic::Polarity,
     "Amino acids by polarity",
     "Polarity",
     vocabulary_words::Polarity,
     detail::PolarityColors,
     &PolarityClassNames,
     {"Polarity", "Charge"},
     {{{detail::Polar, "positive"}, {"", "negative"}, {"", "uncharged"}, {detail::Nonpolar, "uncharged"}}},
     detail::PolarityLabels2,
     detail::PolarityColors2},
    {TStatistic::Charge,
     "Amino acids by charge",
     "Charge",
     detail::ChargeWords,
     detail::ChargeColors,
     &ChargeClassNames,
     {"Charge", "Polarity"},
     {{{"positive", detail::Polar}, {"negative", detail::Polar}, {"uncharged", detail::Polar}, {"", detail::Nonpolar}}},
     detail::ChargeLabels2,
     detail::ChargeColors2},
}};

// The texts of a class statistic; the statistic must be one of ClassStatistics.
constexpr const TClassTexts& ClassTextsOf(TStatistic statistic) noexcept
{
    for (const TClassTexts& texts : ClassStatistics)
        if (texts.Statistic == statistic)
            return texts;
    return ClassStatistics[0];
}
constexpr const TTwoGridTexts& TwoGridTextsOf(TStatistic statistic) noexcept
{
    return statistic == TStatistic::Charge ? TwoGridStatistics[1] : TwoGridStatistics[0];
}
// The heading of the window that Hydropathy, Diet and Metabolism share, before it shows one.
inline constexpr std::string_view ClassificationHeading = "Amino acids classification";

// The second grid's heading and its chart's title.
inline constexpr std::string_view ChargePolarityHeading = "Charge and polarity";

// The Properties' rows in the window's order: the name, the unit beside the value, the row's
// ormidex-stats column, and the decimals its value is shown with (-1: a text). The charge row's
// name ends in the chosen pH, and its column is that pH's (charge_ph7 is the one at 7.0); the
// instability row's unit column shows its class (the column "unstable").
struct TPropertyRow {
    std::string_view Name;
    std::string_view Unit; // UTF-8
    std::string_view Column;
    int Decimals;
};
inline constexpr std::string_view ChargeRowName = "Net charge at pH ";
inline constexpr std::array<TPropertyRow, 23> PropertyRows{{
    {"Amino acids", "", "length", 0},
    {"Molecular weight", "Da", "mol_weight", 2},
    {"Monoisotopic mass", "Da", "monoisotopic_mass", 2},
    {"Formula", "", "formula", -1},
    {"Atoms", "", "atoms", 0},
    {"Isoelectric point (pI)", "", "pi", 2},
    {"Net charge at pH 7.0", "", "charge_ph7", 2},
    {"Negative (Asp + Glu)", "", "negative_count", 0},
    {"Positive (Arg + Lys)", "", "positive_count", 0},
    {"Ext. coeff., cystines", "M⁻¹ cm⁻¹", "extinction_cystines", 0},
    {"Ext. coeff., reduced Cys", "M⁻¹ cm⁻¹", "extinction_reduced", 0},
    {"Abs 0.1 %, cystines", "", "abs01_cystines", 3},
    {"Abs 0.1 %, reduced Cys", "", "abs01_reduced", 3},
    {"Instability index", "", "instability_index", 2},
    {"Aliphatic index", "", "aliphatic_index", 2},
    {"GRAVY", "", "gravy", 3},
    {"Aromaticity", "", "aromaticity", 3},
    // The N-end rule's estimates: the unit is in the text ("30 h"); beside it, how each was measured.
    {"Half-life, mammalian", "in vitro", "half_life_mammalian", -1},
    {"Half-life, yeast", "in vivo", "half_life_yeast", -1},
    {"Half-life, E. coli", "in vivo", "half_life_ecoli", -1},
    {"Helix fraction", "", "helix_fraction", 3},
    {"Turn fraction", "", "turn_fraction", 3},
    {"Sheet fraction", "", "sheet_fraction", 3},
}};
// The peer values of the peptide statistic that the page shows below the Properties' rows.
inline constexpr std::array<TPropertyRow, 8> PeptideRows{{
    {"Average residue weight", "Da", "avg_residue_weight", 3},
    {"Formal charge (pepstats)", "", "formal_charge", 1},
    {"Solubility CV (Wilkinson–Harrison)", "", "solubility_cv", 3},
    {"Inclusion bodies (Wilkinson–Harrison)", "", "inclusion_body_probability", 3},
    {"Boman index", "kcal/mol", "boman_index", 3},
    {"Hydrophobic moment, helix (100°)", "", "hmoment_alpha", 3},
    {"Hydrophobic moment, strand (160°)", "", "hmoment_beta", 3},
    {"Flexibility (Vihinen)", "", "flexibility_mean", 3},
}};
inline constexpr std::array<std::string_view, 3> PropertyTitles{"Property", "Value", "Unit"};

// The peer values beside the Properties: their heading, pepstats' classes (the class, its residues
// as Debian's EMBOSS Eamino.dat lists them; the columns are PeptideClassNames'), the DayhoffStat of
// each of the 20 (columns DayhoffColumn + the letter) and the descriptor families, each a row of
// its columns Prefix1 … PrefixCount.
inline constexpr std::string_view PeerValuesHeading = "Peer values";
inline constexpr std::string_view PeptideRowsHeading = "pepstats and peptide values";
struct TPeptideClassText {
    std::string_view Name;
    std::string_view Residues;
};
inline constexpr std::string_view PeptideClassesHeading = "pepstats classes";
inline constexpr std::array<std::string_view, 4> PeptideClassTitles{"Class", "Residues", "Count", "%"};
inline constexpr std::array<TPeptideClassText, 9> PeptideClassTexts{{
    {"Tiny", "A C G S T"},
    {"Small", "A C D G N P S T V"},
    {"Aliphatic", "A I L V"},
    {"Aromatic", "F H W Y"},
    {"Non-polar", "A C F G I L M P V W Y"},
    {"Polar", "D E H K N Q R S T"},
    {"Charged", "D E H K R"},
    {"Basic", "H K R"},
    {"Acidic", "D E"},
}};
inline constexpr std::string_view DayhoffHeading = "DayhoffStat";
inline constexpr std::array<std::string_view, 3> DayhoffTitles{"Code", "Amino acid", "Mole % / Dayhoff"};
inline constexpr std::string_view DayhoffColumn = "dayhoff_";
struct TDescriptorFamily {
    std::string_view Name;
    std::string_view Prefix;
    int Count;
};
inline constexpr std::string_view DescriptorsHeading = "Mean residue descriptors";
inline constexpr std::string_view DescriptorFamilyTitle = "Family";
inline constexpr std::array<TDescriptorFamily, 10> DescriptorFamilies{{
    {"Kidera factors", "kf", 10},
    {"Z-scales", "z", 5},
    {"VHSE", "vhse", 8},
    {"T-scales", "t", 5},
    {"ST-scales", "st", 8},
    {"BLOSUM indices", "blosum", 10},
    {"FASGAI", "fasgai", 6},
    {"MS-WHIM", "mswhim", 3},
    {"ProtFP", "protfp", 8},
    {"Cruciani properties", "pp", 3},
}};
inline constexpr int DescriptorDecimals = 3;
inline constexpr std::string_view InstabilityColumn = "unstable";
inline constexpr std::string_view Stable = "stable", Unstable = "unstable";
// Shown as the instability index of a protein with residues but no dipeptide.
inline constexpr std::string_view Undefined = "\u2013";

// The residue scales as the profile's axis and the scale choice name them, in ResidueScales' order.
extern const std::array<std::string_view, 15> ScaleTitles;

// The GRAVY row's name on the chosen scale: "GRAVY" on Kyte–Doolittle (nullptr too), else the
// scale after a comma, a named one by its title's first part ("GRAVY, Hopp–Woods") and any other
// by its name ("GRAVY, HOPT810101"); and the unit beside a GRAVY on the scale mapped onto 0 to 1.
std::string GravyRowName(const TResidueScale* scale);
inline constexpr std::string_view NormalisedUnit = "0 to 1";

} // namespace statistic_texts
