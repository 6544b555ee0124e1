#pragma once

// pK sets for the net charge and the isoelectric point (Henderson–Hasselbalch, one pK per group).
// Positive groups: N-terminus, K, R, H; negative groups: C-terminus, D, E, C, Y.

#include "names.h"

#include <array>
#include <string>
#include <string_view>

struct TPKSet {
    std::string_view Name;
    double NTerm, K, R, H;
    double CTerm, D, E, C, Y;
    // The terminal pKs depend on the terminal residue (Bjellqvist's set).
    bool TerminalResidue = false;
};

// The sets collected by Kozlowski, "IPC - Isoelectric Point Calculator", Biology Direct 2016,
// 11:55, Table 1, each with its original reference there; IPC_protein and IPC_peptide are that
// paper's own optimised sets. Two rows differ from that table on purpose:
// - Bjellqvist et al. (Electrophoresis 1993, 14:1023; 1994, 15:529), as ExPASy ProtParam uses it,
//   with terminal pKs that depend on the terminal residue (BjellqvistNTermPK, BjellqvistCTermPK);
// - EMBOSS: EMBOSS 6.6's data file Epk.dat (N-terminus 7.5 where the IPC table has 8.6), so that
//   `iep` and `pepstats` agree.
inline constexpr std::array<TPKSet, 15> PKSets{{
    {"Bjellqvist", 7.5, 10.0, 12.0, 5.98, 3.55, 4.05, 4.45, 9.0, 10.0, true},
    {"EMBOSS", 7.5, 10.8, 12.5, 6.5, 3.6, 3.9, 4.1, 8.5, 10.1},
    {"DTASelect", 8.0, 10.0, 12.0, 6.5, 3.1, 4.4, 4.4, 8.5, 10.0},
    {"Solomon", 9.6, 10.5, 12.5, 6.0, 2.4, 3.9, 4.3, 8.3, 10.1},
    {"Sillero", 8.2, 10.4, 12.0, 6.4, 3.2, 4.0, 4.5, 9.0, 10.0},
    {"Rodwell", 8.0, 11.5, 11.5, 6.0, 3.1, 3.68, 4.25, 8.33, 10.07},
    {"Lehninger", 9.69, 10.5, 12.4, 6.0, 2.34, 3.86, 4.25, 8.33, 10.0},
    {"Grimsley", 7.7, 10.5, 12.04, 6.6, 3.3, 3.5, 4.2, 6.8, 10.3},
    {"Toseland", 8.71, 10.45, 12.0, 6.33, 3.19, 3.6, 4.29, 6.87, 9.61},
    {"Thurlkill", 8.0, 10.4, 12.0, 6.54, 3.67, 3.67, 4.25, 8.55, 9.84},
    {"Nozaki", 7.5, 10.4, 12.0, 6.3, 3.8, 4.0, 4.4, 9.5, 9.6},
    {"Dawson", 8.2, 10.5, 12.0, 6.0, 3.2, 3.9, 4.3, 8.3, 10.1},
    {"Wikipedia", 8.2, 10.54, 12.48, 6.04, 3.65, 3.9, 4.07, 8.18, 10.46},
    {"IPC_protein", 9.094, 9.052, 11.84, 5.637, 2.869, 3.872, 4.412, 7.555, 10.85},
    {"IPC_peptide", 9.564, 10.517, 12.503, 6.018, 2.383, 3.887, 4.317, 8.297, 10.071},
}};

inline constexpr const TPKSet& BjellqvistPKSet = PKSets[0];

// Bjellqvist's N-terminal pK for a chain that begins with `first` (A 7.59, M 7.0, S 6.93, P 8.36,
// T 6.82, V 7.44, E 7.7, any other residue 7.5), and C-terminal pK for one that ends with `last`
// (D 4.55, E 4.75, any other 3.55).
double BjellqvistNTermPK(char first) noexcept;
double BjellqvistCTermPK(char last) noexcept;

// The set of that name, matched without regard to case.
const TPKSet* FindPKSet(std::string_view name) noexcept;
// "Bjellqvist, EMBOSS, …": every name, for messages.
std::string PKSetNames();
