#pragma once

#include "amino_acids.h"
#include "fuzz_check.h"

// The repository's own data file, read once as the program reads it.
inline const TAminoAcids& ShippedTable()
{
    static const TAminoAcids table = [] {
        TAminoAcids t;
        WritePresetAminoAcids(t);
        FUZZ_REQUIRE(LoadAminoAcids(t, ORMIDEX_SOURCE_DIR "/aa.txt").Ok);
        return t;
    }();
    return table;
}
