#pragma once

// The repository's own "aa.txt", read once as the program reads it, for the tests, fuzzers and
// benchmarks. Nothing checked or measured against a table that could not be read means anything,
// so that ends the process with the reason.

#include "amino_acids.h"

#include <cstdio>
#include <cstdlib>

inline const TAminoAcids& ShippedTable()
{
    static const TAminoAcids table = [] {
        TAminoAcids t;
        WritePresetAminoAcids(t);
        const TLoadResult loaded = LoadAminoAcids(t, ORMIDEX_SOURCE_DIR "/aa.txt");
        if (!loaded.Ok) {
            std::fprintf(stderr, "cannot read %s/aa.txt: %s\n", ORMIDEX_SOURCE_DIR, loaded.Message.c_str());
            std::abort();
        }
        return t;
    }();
    return table;
}
