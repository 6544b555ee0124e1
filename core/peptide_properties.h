#pragma once

// Values of a protein that EMBOSS's pepstats and hmoment, Biopython and the peptide literature
// give besides the properties: pepstats' average residue weight, charge, residue classes and
// inclusion-body estimate, the Boman index, the hydrophobic moment, the mean flexibility and the
// mean residue descriptors.

#include "properties.h"
#include "residue_descriptors.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// pepstats' residue classes, as Debian's EMBOSS data file Eamino.dat defines them.
enum class TPeptideClass : std::size_t { Tiny, Small, Aliphatic, Aromatic, Nonpolar, Polar, Charged, Basic, Acidic };
inline constexpr std::size_t PeptideClassCount = 9;
// The column names of the classes, in their order: "tiny" … "acidic".
inline constexpr std::array<std::string_view, PeptideClassCount> PeptideClassNames{
    "tiny", "small", "aliphatic", "aromatic", "nonpolar", "polar", "charged", "basic", "acidic"};

struct TPeptideOptions {
    int HMomentWindow = 11; // residues per window of the hydrophobic moment, 1 or more
    bool Extended = false;  // U, O, B, Z, J and X are residues (the extended residue set)
};

inline constexpr int FlexibilityWindow = 9;

// Dayhoff's relative frequencies of the 20 residues in percent (Dayhoff, Schwartz & Orcutt, Atlas
// of Protein Sequence and Structure 1978, 5 suppl. 3:345), in the order A C D E F G H I K L M N P Q
// R S T V W Y, as Debian's EMBOSS data file Edayhoff.freq lists them for pepstats.
inline constexpr std::string_view DayhoffLetters = "ACDEFGHIKLMNPQRSTVWY"; // the columns: dayhoff_A …
inline constexpr std::array<double, 20> DayhoffFrequencies{8.6, 2.9, 5.5, 6.0, 3.6, 8.4, 2.0, 4.5, 6.6, 7.4,
                                                           1.7, 4.3, 5.2, 3.9, 4.9, 7.0, 6.1, 6.6, 1.3, 3.4};

// All values are 0 for a protein without residues. Residues are the 20 codes and, with the
// extended set, U O B Z J X; other bytes are none.
struct TPeptideProperties {
    int32_t ResidueCount = 0;
    // pepstats' "Average Residue Weight": the molecular weight (with its water) per residue.
    double AvgResidueWeight = 0.0;
    // pepstats' "Charge": K + R + O + H/2 - D - E - B/2 - Z/2.
    double FormalCharge = 0.0;
    // The revised Wilkinson–Harrison model (Harrison, Bioprocessing 2000; Davis et al., Biotechnol.
    // Bioeng. 1999, 65:382): the canonical variable CV = 15.43 (N + G + P + S) / n
    // - 29.56 |(R + K - D - E) / n - 0.03|; above CV' = 1.71 the protein is predicted to go into
    // inclusion bodies, with the probability 0.4934 + 0.276 |CV - CV'| - 0.0392 (CV - CV')^2 (the
    // number pepstats prints, as "Probability" above CV' and "Improbability" below). This is the
    // probability of going into inclusion bodies: that number above CV', 1 minus it below.
    double SolubilityCV = 0.0;
    double InclusionBodyProbability = 0.0;
    std::array<int32_t, PeptideClassCount> Classes{}; // residues in each of pepstats' classes
    // Boman (J. Intern. Med. 2003, 254:197): minus the mean of the residues' solubility values,
    // over the 20 (other residues have none and are left out of sum and divisor).
    double BomanIndex = 0.0;
    // Eisenberg et al. (J. Mol. Biol. 1984, 179:125) on their consensus scale: the largest mean
    // moment over the windows of HMomentWindow residues, the mean moment being the length of the
    // vector sum of h_k at the angle k·δ, divided by the window's length; δ = 100° (α-helix) and
    // 160° (β-strand). A chain shorter than the window is one window. Residues without a value
    // (U O B Z J X) stand in their place with 0.
    double HMomentAlpha = 0.0;
    double HMomentBeta = 0.0;
    // Vihinen, Torkkila & Riikonen (Proteins 1994, 19:141): each window of 9 residues weighs its
    // residues' normalised B-values 0.25, 0.4375, 0.625, 0.8125, 1, 0.8125, … 0.25 (divided by
    // their sum, 5.25); the mean over every window of 9 residues, each centred on its fifth.
    // Biopython's flexibility() takes the sixth as the centre and leaves out the last window.
    // A window with a residue outside the 20 is left out; undefined without a full window.
    double FlexibilityMean = 0.0;
    bool FlexibilityDefined = false;
    // pepstats' "DayhoffStat" of the 20 in the order above: a residue's mole percent (of all the
    // residues, the extended ones too) divided by its Dayhoff frequency.
    std::array<double, 20> DayhoffStat{};
    TDescriptors Descriptors{}; // AverageDescriptors of the residues
};

// From upper-case one-letter residues (as DecodeResidues gives them) and the protein's molecular
// weight (TProteinProperties::MolWeight); with `counted`, the residues' counts as a walk counted
// them (saving a count here).
TPeptideProperties ComputePeptideProperties(std::string_view residues, double molWeight,
                                            const TPeptideOptions& options = {},
                                            const TResidueCounts* counted = nullptr);

// The largest mean hydrophobic moment over the windows of `window` residues at `angle` degrees on
// the Eisenberg consensus scale, as HMomentAlpha (100) and HMomentBeta (160) are; a chain shorter
// than the window is one window. 0 without residues or with a window below 1.
double LargestHydrophobicMoment(std::string_view residues, int window, double angle);

// The Boman index of ComputePeptideProperties from the counts of the 20 (A C D E F G H I K L M N P
// Q R S T V W Y): minus the mean solubility value; 0 without any of them.
double BomanIndex(const std::array<int64_t, 20>& counts) noexcept;

// HMomentAlpha and HMomentBeta of ComputePeptideProperties, alone.
std::array<double, 2> HelixAndStrandMoments(std::string_view residues, int window);

// The values of one residue (an upper-case letter) that the windows above weigh: Eisenberg's
// consensus hydrophobicity (0 outside the 20), Vihinen's normalised flexibility (NaN outside the
// 20) and pepstats' formal charge (0 for an uncharged residue or a byte that is none).
double ConsensusHydrophobicity(char residue) noexcept;
double NormalisedFlexibility(char residue) noexcept;
double FormalResidueCharge(char residue) noexcept;
