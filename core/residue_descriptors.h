#pragma once

// The residue descriptor families of the peptide QSAR literature (Kidera factors, Z-scales, VHSE,
// T-scales, ST-scales, BLOSUM indices, FASGAI, MS-WHIM, ProtFP, Cruciani properties): per residue
// values whose mean over a sequence describes it. The tables and their references are in
// residue_descriptors.cpp.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr std::size_t DescriptorCount = 66;
using TDescriptors = std::array<double, DescriptorCount>;

// The descriptors' names, as the rows' columns have them, in their order: kf1..kf10, z1..z5,
// vhse1..vhse8, t1..t5, st1..st8, blosum1..blosum10, fasgai1..fasgai6, mswhim1..mswhim3,
// protfp1..protfp8, pp1..pp3.
const std::array<std::string_view, DescriptorCount>& DescriptorNames() noexcept;

// The value of a descriptor for one of the 20 residues, by its upper-case one-letter code; 0 for
// any other byte (which has no value).
double DescriptorValue(std::size_t descriptor, char residue) noexcept;

// The mean of every descriptor over the residues of `sequence` that have values: the 20 standard
// one-letter codes, upper or lower case. Other bytes (U, O, B, Z, J, X, a stop, blanks) are left
// out of the sums and of the divisor. All 0 when the sequence holds none of the 20; `counted`, when
// given, is set to the number of residues averaged.
TDescriptors AverageDescriptors(std::string_view sequence, int64_t* counted = nullptr) noexcept;
// The same from the counts of the 20 residues, in the order A C D E F G H I K L M N P Q R S T V W Y.
TDescriptors AverageDescriptors(const std::array<int64_t, 20>& counts) noexcept;
