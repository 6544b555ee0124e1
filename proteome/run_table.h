#pragma once

// The amino-acid table of a command-line or Python run: the one built in (the shipped aa.txt,
// compiled in) unless the caller names a file, so that the results depend only on the command
// and never on a file that happens to lie in the working directory.

#include "amino_acids.h"

#include <string>
#include <string_view>

// The text of the shipped aa.txt.
std::string_view BuiltInAminoAcidText() noexcept;

// Where a run's table came from, as the report names it.
struct TTableSource {
    std::string File;   // empty: built in
    std::string Sha256; // of the bytes read (of the built-in text when built in)
};

// Fills `table` from `dataFile`, or from the built-in text when it is empty; a failure's
// message names the file.
TLoadResult LoadRunTable(const std::string& dataFile, TAminoAcids& table, TTableSource& source);
