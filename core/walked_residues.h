#pragma once

// The residues of a FASTA record's body that the walk accepted, as upper-case one-letter codes.

#include "amino_acids.h"
#include "protein.h"
#include "record_walk.h"

#include <string>
#include <string_view>

// The residues of such a body as upper-case one-letter codes, into `residues`: what
// ComputeWalkedProperties computes from.
void WalkedResidues(std::string_view body, const TWalkOptions& walk, const TCounterBlock& counters,
                    const TAminoAcids& table, std::string& residues);
