#pragma once

// The residue indices of AAindex1 (Kawashima et al. 2008, release 9.2), by accession: each index
// gives one value per standard amino acid, NaN where the database has none.

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

// Residues in alphabetical one-letter order: A C D E F G H I K L M N P Q R S T V W Y.
inline constexpr std::string_view AaindexResidues = "ACDEFGHIKLMNPQRSTVWY";

struct TAaindexEntry {
    std::string_view Accession;
    std::string_view Description;
    std::array<double, 20> Values; // in AaindexResidues order; NaN: not given
};

// Every index of the release, in the database's order.
std::span<const TAaindexEntry> AaindexEntries() noexcept;
// The index with this accession (case-insensitive, e.g. "CIDH920105"); null when there is none.
const TAaindexEntry* FindAaindex(std::string_view accession) noexcept;
// True when every one of the 20 values is given.
bool AaindexComplete(const TAaindexEntry& entry) noexcept;
