#pragma once

// A point of a chart's curve (the titration curve, a residue profile), and how many a chart shows.

#include <cstddef>

struct TCurvePoint {
    double X = 0.0;
    double Y = 0.0;

    friend bool operator==(const TCurvePoint&, const TCurvePoint&) = default;
};

// A chart shows a few thousand points at most: ResidueProfile (residue_scales.h) thins longer
// profiles to this many.
inline constexpr std::size_t ProfileMaxPoints = 10000;
