#pragma once

// A residue scale from a file of one's own: a value for each of the 20 amino acids, one per line,
// as a biologist writes them:
//
//     # Kyte & Doolittle 1982
//     A 1.8
//     Arg,-4.5
//     c	2.5
//
// A residue by its one-letter or three-letter code in any case, then blanks, a tab or a comma, then
// a finite number ('.' as the decimal point); `#` starts a comment; blank lines are skipped. Each of
// the 20 exactly once. The scales hold the 20 amino acids alone, so U, O and the ambiguity codes
// take no value: like the extended codes on every other scale, they are left out of the sums.
// Every front end reads scale files here, with the same messages.

#include "residue_scales.h"

#include <cstddef>
#include <string>
#include <string_view>

// A scale file is 20 short lines; anything larger is not one.
inline constexpr std::size_t MaxScaleFileBytes = std::size_t{1} << 20;

struct TScaleFileResult {
    // The scale, kept for the program's life (options may point at it); nullptr on a failure.
    const TResidueScale* Scale = nullptr;
    // On a failure: "FILE:LINE: what is wrong", or "FILE: what is wrong" for the whole file.
    std::string Message;
};

// The scale of a file's text. `fileName` names the file in the messages; its base name is the
// scale's name, as outputs show it ("GRAVY, kd.txt").
TScaleFileResult ParseScaleText(std::string_view text, std::string_view fileName);
// The same from the file at `path`: a regular file of at most MaxScaleFileBytes.
TScaleFileResult ReadScaleFile(const std::string& path);
