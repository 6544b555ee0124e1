#pragma once

// The neighbouring pairs of a chain's residues: what the walk that counts pairs fills and what the
// properties are computed from.

#include "amino_acids.h" // ExtendedResidues

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string_view>

// Counts of each pair of neighbouring residues, so also of each residue: the composition and the
// dipeptides in one table. Codes 1..20 are StandardIndex, 21..26 the extended codes in
// ExtendedResidues order; code 0 is "no residue", which stands before the first residue.
struct TResiduePairs {
    static constexpr std::size_t Standard = 21; // the codes of the 20 and "no residue"
    static constexpr std::size_t Codes = Standard + ExtendedResidues.size();
    static constexpr std::size_t Stride = 32;
    std::array<uint32_t, Codes * Stride> Counts{}; // [previous * Stride + current]
    std::size_t FirstCode = 0;
    std::size_t LastCode = 0;

    // previous and current are codes, below Codes.
    int64_t Pair(std::size_t previous, std::size_t current) const noexcept
    {
        assert(previous < Codes && current < Codes);
        return Counts[previous * Stride + current];
    }
    // Residues with the code: every pair that ends in it.
    int64_t Residues(std::size_t code) const noexcept
    {
        int64_t n = 0;
        for (std::size_t previous = 0; previous < Codes; ++previous)
            n += Pair(previous, code);
        return n;
    }
};

// What the properties need of a chain's pairs: the residues of each code (the codes of the set
// the properties use; 0 for the others), the first and last residue's code, and the instability
// weights of its pairs summed in thousandths (DiwvThousandths), a whole number that any order of
// counting gives exactly. A walk that needs no more than the properties keeps these as it goes,
// without a table of pairs to clear and merge for every protein.
struct TPairFacts {
    std::array<int64_t, TResiduePairs::Codes> Residues{};
    std::size_t FirstCode = 0;
    std::size_t LastCode = 0;
    int64_t InstabilityThousandths = 0;

    friend bool operator==(const TPairFacts&, const TPairFacts&) = default;
};

// The pairs of a residue string (upper-case one-letter codes, as DecodeResidues gives them);
// bytes other than the set's codes are no residues and count nowhere.
TResiduePairs CountResiduePairs(std::string_view residues, TResidueSet set = TResidueSet::Standard);
// The facts of a pair table, the residues those of the codes of `set`.
TPairFacts PairFactsOf(const TResiduePairs& pairs, TResidueSet set) noexcept;
// The codes of the first and last residue of `residues` among the set's codes; 0 when it has none.
std::size_t FirstResidueCode(std::string_view residues, TResidueSet set) noexcept;
std::size_t LastResidueCode(std::string_view residues, TResidueSet set) noexcept;
