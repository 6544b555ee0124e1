#pragma once

// Estimated half-lives of a protein by its N-terminal residue (the N-end rule).

#include "residue_pairs.h"

#include <cstddef>
#include <string_view>

// As the published tables write them: "30 h", ">20 h", "?" (unknown).
struct THalfLife {
    std::string_view Mammalian, Yeast, EColi;
};

// By the code of the first residue (TResiduePairs' codes); "?" for no residue and for the codes
// past the 20.
const THalfLife& HalfLifeOf(std::size_t code) noexcept;
