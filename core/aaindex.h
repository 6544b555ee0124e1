#pragma once

// The 566 residue indices of AAindex1 (release 9.2), each a residue scale by its accession
// (KYTJ820101, HOPT810101, …) for GRAVY and the profiles. A residue the index gives no value for
// holds NaN: GRAVY and the profiles leave it out of the sum and of the divisor, as they leave out
// the extended codes.

#include "residue_scales.h"

#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

inline constexpr std::size_t AAindexCount = 566;
// The order of every index's values, that of the residue scales: A C D E F G H I K L M N P Q R S T V W Y.
inline constexpr std::string_view AAindexResidues = "ACDEFGHIKLMNPQRSTVWY";

struct TAAindexEntry {
    TResidueScale Scale;          // Name: the accession; Citation: authors and journal
    std::string_view Description; // "Hydrophobicity index (Argos et al., 1982)"
};

// Every index, in the database's order.
std::span<const TAAindexEntry> AAindexEntries() noexcept;
// The index of that accession, matched without regard to case; nullptr for none.
const TAAindexEntry* FindAAindexEntry(std::string_view accession) noexcept;
// The indices whose accession, description or source holds every blank-separated word of `words`
// (without regard to case), in the database's order: "hydrophobicity kyte" finds KYTJ820101.
std::vector<const TAAindexEntry*> SearchAAindex(std::string_view words);
// True when the index gives a value for every one of the 20 amino acids.
bool AAindexComplete(const TAAindexEntry& entry) noexcept;
