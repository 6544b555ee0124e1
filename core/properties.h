#pragma once

// Physico-chemical properties of one protein, computed from its decoded residues.
//
// Shown with (the window formats them; these are the decimals every front end uses):
//   masses (average and monoisotopic) 2, pI 2, net charge 2, extinction coefficients integer,
//   Abs 0.1 % 3, GRAVY 3, aliphatic index 2, instability index 2, aromaticity 3.

#include "amino_acids.h"
#include "pk_sets.h"
#include "protein.h"
#include "residue_pairs.h"
#include "titration.h"
#include "walked_residues.h"

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

// Elemental composition of the whole chain (residues plus one water).
struct TFormula {
    int64_t C = 0;
    int64_t H = 0;
    int64_t N = 0;
    int64_t O = 0;
    int64_t S = 0;
    int64_t Se = 0;

    friend bool operator==(const TFormula&, const TFormula&) = default;
};

struct TResidueScale;

// What the properties are computed with; the defaults are the window's.
struct TPropertyOptions {
    TResidueSet Residues = TResidueSet::Standard;
    const TPKSet* PKSet = &BjellqvistPKSet;
    const TResidueScale* GravyScale = nullptr; // nullptr: Kyte–Doolittle
    // With the extended set, selenocysteine's selenol as a negative group of this pK (about 5.2:
    // Huber & Criddle, Arch. Biochem. Biophys. 1967, 122:164) in the pI, the charges and the
    // titration curve; NaN (the default): no charge, as EMBOSS and the pK sets have it.
    double SecPK = std::numeric_limits<double>::quiet_NaN();
};

// How the extended codes enter each value: U and O have masses and formulas; B, Z, J and X have
// average masses only, so a chain that holds one has no formula, monoisotopic mass or atom count.
// None of the six carries a charge (but U with SecPK), absorbs at 280 nm, has a scale value (GRAVY is the mean over
// the residues that have one) or a dipeptide weight (a pair with one adds nothing to the
// instability sum). J counts as I or L in the aliphatic index (both weigh 3.9). Every fraction
// and mean per residue divides by all the residues, the six included; a chain that begins with one
// has an unknown half-life ("?").
struct TProteinProperties {
    int32_t ResidueCount = 0;
    double MolWeight = 0.0;        // average: the table's residue weights plus one water
    bool FormulaKnown = true;      // false with an ambiguity code: no formula, monoisotopic mass, atoms
    double MonoisotopicMass = 0.0; // from the formula and the monoisotopic element masses
    TFormula Formula;
    int64_t AtomCount = 0; // every atom of the formula
    double IsoelectricPoint = 0.0;
    double ChargeAtPH7 = 0.0;
    int64_t ExtinctionCystines = 0; // M^-1 cm^-1 at 280 nm, every cysteine pair a cystine
    int64_t ExtinctionReduced = 0;  // the same with every cysteine reduced
    double Abs01Cystines = 0.0;     // absorbance of a 1 g/l solution: coefficient / MolWeight
    double Abs01Reduced = 0.0;
    double Gravy = 0.0;
    double AliphaticIndex = 0.0;
    double InstabilityIndex = 0.0;
    bool Unstable = false; // instability index above 40
    double Aromaticity = 0.0;
    int32_t NegativeCount = 0;  // D + E
    int32_t PositiveCount = 0;  // R + K
    TIonizableGroups Ionizable; // for NetCharge and TitrationCurve
    // Estimated half-life from the N-terminal residue (the N-end rule), as the published tables
    // write it: "30 h", ">20 h", "?".
    std::string_view HalfLifeMammalian; // reticulocytes, in vitro
    std::string_view HalfLifeYeast;     // in vivo
    std::string_view HalfLifeEColi;     // in vivo
    // Residues that tend to form each structure, as fractions of the length (Biopython's
    // secondary_structure_fraction): helix V I Y F W L, turn N P G S, sheet E M A L.
    double HelixFraction = 0.0;
    double TurnFraction = 0.0;
    double SheetFraction = 0.0;

    // No residues: every figure is to be shown empty (all fields hold 0).
    bool Empty() const noexcept { return ResidueCount == 0; }
    // The instability index and its class need a dipeptide: below 2 residues they are undefined,
    // to be shown empty (the fields hold 0 and false).
    bool InstabilityDefined() const noexcept { return ResidueCount >= 2; }
    // Hill notation (C, H, then the others alphabetically: N O S Se) without the elements of count
    // 0, a count of 1 written out: "C378H629N105O118S1", "C11H12N2O2" for Trp, "C3H7NO2Se1" for U.
    // Empty text for an empty protein and for one without a formula.
    std::string FormulaText() const;
    // The same text at `at`, which has room for MostFormulaChars; returns its end.
    static constexpr std::size_t MostFormulaChars = std::size_t{6} * (2 + 20); // six elements: symbol, count
    char* WriteFormulaText(char* at) const noexcept;
};

// Everything above from the residue pairs. The average weight uses the table's residue weights,
// as the Number statistic does, and ExtendedResidues' for the extended codes. Pairs of extended
// codes count only with the extended set.
TProteinProperties ComputeProperties(const TResiduePairs& pairs, const TAminoAcids& table,
                                     const TPropertyOptions& options = {});
// The same from the pairs' facts, as PairFactsOf gives them or a walk keeps them.
TProteinProperties ComputeProperties(const TPairFacts& facts, const TAminoAcids& table,
                                     const TPropertyOptions& options = {});
// The same in one pass over `residues`, counted as CountResiduePairs does with the options' set.
TProteinProperties ComputeProperties(std::string_view residues, const TAminoAcids& table,
                                     const TPropertyOptions& options = {});

// The residues of a chain by code, as a walk counts them: Standard[1..20] in StandardIndex order
// (element 0 unused), Extended[0..5] in ExtendedResidues order.
struct TResidueCounts {
    std::array<int64_t, TResiduePairs::Standard> Standard{};
    std::array<int64_t, ExtendedResidues.size()> Extended{};
};
// The same as ComputeProperties(residues, …), with less work, for residues counted already:
// `residues` are upper-case one-letter codes of the options' set only, and `counted` their
// counts (those of the extended codes are used with the extended set only).
TProteinProperties ComputeCountedProperties(std::string_view residues, const TResidueCounts& counted,
                                            const TAminoAcids& table, const TPropertyOptions& options = {});

// The properties of a FASTA record's body that the walk accepted (cut before a trailing stop):
// the same as ComputeProperties(DecodeResidues(PrepareRecordSequence(body), walk, table), …),
// with the residue counts the walk left in `counters`. `residues` is given the record's residues
// as upper-case one-letter codes, in memory kept from record to record.
TProteinProperties ComputeWalkedProperties(std::string_view body, const TWalkOptions& walk,
                                           const TCounterBlock& counters, const TAminoAcids& table,
                                           const TPropertyOptions& options, std::string& residues);
// The same with the thread's own memory for the residues.
TProteinProperties ComputeWalkedProperties(std::string_view body, const TWalkOptions& walk,
                                           const TCounterBlock& counters, const TAminoAcids& table,
                                           const TPropertyOptions& options = {});
