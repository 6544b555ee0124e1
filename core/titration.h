#pragma once

// The charge of a chain's groups at a pH: Henderson–Hasselbalch with a pK set, the isoelectric
// point and the titration curve.

#include "curve_point.h"
#include "pk_sets.h"

#include <cstdint>
#include <vector>

// The charged groups of a chain: side-chain counts, their pK set, and the pKs of its two termini
// (which depend on the first and last residue in Bjellqvist's set). No termini without residues.
struct TIonizableGroups {
    int64_t K = 0, R = 0, H = 0;        // positive side chains
    int64_t D = 0, E = 0, C = 0, Y = 0; // negative side chains
    // Selenocysteines that carry a charge, with their pK: none unless asked for (SecPK).
    int64_t U = 0;
    double UPK = 0.0;
    const TPKSet* PKs = &BjellqvistPKSet;
    bool HasTermini = false;
    double NTermPK = 0.0;
    double CTermPK = 0.0;
    char First = '-'; // the terminal residues (upper case), for the sets whose terminal pKs
    char Last = '-';  // depend on them
};

// The same groups with another pK set: the side chains keep their counts, the terminal pKs are
// the set's (Bjellqvist's from the terminal residues).
TIonizableGroups IonizableWithPKSet(TIonizableGroups groups, const TPKSet& set) noexcept;

// Henderson–Hasselbalch net charge with the groups' pK set.
double NetCharge(const TIonizableGroups& groups, double pH);

// The bisection of the pI stops at a bracket this narrow: the result lies within 5e-8 of the root,
// so its printed second decimal is the root's unless the root lies that close to a half (a bracket
// of 1e-4 flipped that decimal for about one pI in a few hundred).
inline constexpr double IsoelectricBracket = 1e-7;

// The pH in 0..14 where the net charge is 0, by bisection to IsoelectricBracket. The charge falls with the
// pH; when it keeps one sign over the whole range (a very long poly-Asp, poly-Arg) the result is
// the nearer end of the range. 0 without termini.
double FindIsoelectricPoint(const TIonizableGroups& groups);

inline constexpr int TitrationSteps = 280; // pH 0 to 14 by 0.05
// Net charge (Y) at pH = i * 0.05 (X) for i = 0..280; empty without termini.
std::vector<TCurvePoint> TitrationCurve(const TIonizableGroups& groups);
