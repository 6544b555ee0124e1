#include "half_lives.h"

#include <array>

namespace {

// Estimated half-life by the N-terminal residue (the N-end rule), as ExPASy ProtParam gives it:
// mammalian reticulocytes in vitro (Gonda et al., J. Biol. Chem. 1989, 264:16700), yeast in vivo
// (Bachmair, Finley & Varshavsky, Science 1986, 234:179), E. coli in vivo (Tobias et al., Science
// 1991, 254:1374). ">" is "more than"; "?" unknown (no E. coli value for Pro). In code order.
constexpr std::array<THalfLife, TResiduePairs::Standard> HalfLives{{
    {"?", "?", "?"},              // no residue, or not one of the 20
    {"4.4 h", ">20 h", ">10 h"},  // A
    {"1.2 h", ">20 h", ">10 h"},  // C
    {"1.1 h", "3 min", ">10 h"},  // D
    {"1 h", "30 min", ">10 h"},   // E
    {"1.1 h", "3 min", "2 min"},  // F
    {"30 h", ">20 h", ">10 h"},   // G
    {"3.5 h", "10 min", ">10 h"}, // H
    {"20 h", "30 min", ">10 h"},  // I
    {"1.3 h", "3 min", "2 min"},  // K
    {"5.5 h", "3 min", "2 min"},  // L
    {"30 h", ">20 h", ">10 h"},   // M
    {"1.4 h", "3 min", ">10 h"},  // N
    {">20 h", ">20 h", "?"},      // P
    {"0.8 h", "10 min", ">10 h"}, // Q
    {"1 h", "2 min", "2 min"},    // R
    {"1.9 h", ">20 h", ">10 h"},  // S
    {"7.2 h", ">20 h", ">10 h"},  // T
    {"100 h", ">20 h", ">10 h"},  // V
    {"2.8 h", "3 min", "2 min"},  // W
    {"2.8 h", "10 min", "2 min"}, // Y
}};

} // namespace

const THalfLife& HalfLifeOf(std::size_t code) noexcept
{
    return HalfLives[code < HalfLives.size() ? code : 0];
}
