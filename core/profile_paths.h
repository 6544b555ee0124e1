#pragma once

// The two ways ResidueProfile computes a profile, apart for it and for the tests that hold them to
// each other; front ends call ResidueProfile.

#include "properties.h" // TCurvePoint
#include "residue_scales.h"

#include <cstddef>
#include <string_view>
#include <vector>

// Kyte–Doolittle hydropathy averaged over each run of `window` consecutive residues (X: the 1-based
// position of the run's centre, Y: the mean). Empty when there are fewer residues than the window
// or the window is below 1. Bytes other than the 20 codes weigh 0 and stay in the divisor: only
// ResidueProfile knows when that equals the general path (no such bytes, an odd window).
// Even windows are allowed here.
// A chart shows a few thousand points at most: with more runs than `maxPoints` (0: no limit; at
// least 4 otherwise), the runs are cut into groups of neighbours and each group gives its lowest
// and its highest run, in position order, so every peak and trough stays in the picture; the
// first and the last run are always there.
std::vector<TCurvePoint> HydropathyProfile(std::string_view residues, int window = 9,
                                           std::size_t maxPoints = ProfileMaxPoints);

// The general path: any scale, a weighted window, residues without a value left out.
std::vector<TCurvePoint> ScaleProfile(std::string_view residues, const TResidueScale& scale, int window = 9,
                                      double edge = 1.0, std::size_t maxPoints = 0);
