#pragma once

// The dipeptide instability weights of the instability index, by residue code.

#include "residue_pairs.h"

#include <array>
#include <cstddef>
#include <cstdint>

// Dipeptide instability weight values DIWV(x, y) of Guruprasad, Reddy & Pandit, Protein Eng.
// 1990, 4:155-161; row x is the first residue, column y the one after it, both in code order.
inline constexpr double Diwv[20][20] = {
    /* A */ {1, 44.94, -7.49, 1, 1, 1, -7.49, 1, 1, 1, 1, 1, 20.26, 1, 1, 1, 1, 1, 1, 1},
    /* C */ {1, 1, 20.26, 1, 1, 1, 33.6, 1, 1, 20.26, 33.6, 1, 20.26, -6.54, 1, 1, 33.6, -6.54, 24.68, 1},
    /* D */ {1, 1, 1, 1, -6.54, 1, 1, 1, -7.49, 1, 1, 1, 1, 1, -6.54, 20.26, -14.03, 1, 1, 1},
    /* E */ {1, 44.94, 20.26, 33.6, 1, 1, -6.54, 20.26, 1, 1, 1, 1, 20.26, 20.26, 1, 20.26, 1, 1, -14.03, 1},
    /* F */ {1, 1, 13.34, 1, 1, 1, 1, 1, -14.03, 1, 1, 1, 20.26, 1, 1, 1, 1, 1, 1, 33.601},
    /* G */ {-7.49, 1, 1, -6.54, 1, 13.34, 1, -7.49, -7.49, 1, 1, -7.49, 1, 1, 1, 1, -7.49, 1, 13.34, -7.49},
    /* H */ {1, 1, 1, 1, -9.37, -9.37, 1, 44.94, 24.68, 1, 1, 24.68, -1.88, 1, 1, 1, -6.54, 1, -1.88, 44.94},
    /* I */ {1, 1, 1, 44.94, 1, 1, 13.34, 1, -7.49, 20.26, 1, 1, -1.88, 1, 1, 1, 1, -7.49, 1, 1},
    /* K */ {1, 1, 1, 1, 1, -7.49, 1, -7.49, 1, -7.49, 33.6, 1, -6.54, 24.64, 33.6, 1, 1, -7.49, 1, 1},
    /* L */ {1, 1, 1, 1, 1, 1, 1, 1, -7.49, 1, 1, 1, 20.26, 33.6, 20.26, 1, 1, 1, 24.68, 1},
    /* M */ {13.34, 1, 1, 1, 1, 1, 58.28, 1, 1, 1, -1.88, 1, 44.94, -6.54, -6.54, 44.94, -1.88, 1, 1, 24.68},
    /* N */ {1, -1.88, 1, 1, -14.03, -14.03, 1, 44.94, 24.68, 1, 1, 1, -1.88, -6.54, 1, 1, -7.49, 1, -9.37, 1},
    /* P */ {20.26, -6.54, -6.54, 18.38, 20.26, 1,     1, 1,     1,     1,
             -6.54, 1,     20.26, 20.26, -6.54, 20.26, 1, 20.26, -1.88, 1},
    /* Q */ {1, -6.54, 20.26, 20.26, -6.54, 1, 1, 1, 1, 1, 1, 1, 20.26, 20.26, 1, 44.94, 1, -6.54, 1, -6.54},
    /* R */ {1, 1, 1, 1, 1, -7.49, 20.26, 1, 1, 1, 1, 13.34, 20.26, 20.26, 58.28, 44.94, 1, 1, 58.28, -6.54},
    /* S */ {1, 33.6, 1, 20.26, 1, 1, 1, 1, 1, 1, 1, 1, 44.94, 20.26, 20.26, 20.26, 1, 1, 1, 1},
    /* T */ {1, 1, 1, 20.26, 13.34, -7.49, 1, 1, 1, 1, 1, -14.03, 1, -6.54, 1, 1, 1, 1, -14.03, 1},
    /* V */ {1, 1, -14.03, 1, 1, -7.49, 1, 1, -1.88, 1, 1, 1, 20.26, 1, 1, 1, -7.49, 1, 1, -6.54},
    /* W */ {-14.03, 1, 1, 1, 1, -9.37, 24.68, 1, 1, 13.34, 24.68, 13.34, 1, 1, 1, 1, -14.03, -7.49, 1, 1},
    /* Y */ {24.68, 1, 24.68, -6.54, 1, -7.49, 13.34, 1, 1, 1, 44.94, 1, 13.34, 1, -15.91, 1, -7.49, 1, -9.37, 13.34},
};

// DIWV(x, y) in thousandths, whole numbers, at [x * Stride + y] of the pair codes (1..20 in
// StandardIndex order); 0 wherever a code is not one of the 20. Summed as integers, the weights
// of a chain's pairs come out exactly, in whatever order and pieces they are counted.
inline constexpr std::array<int32_t, TResiduePairs::Codes* TResiduePairs::Stride> DiwvThousandths = [] {
    std::array<int32_t, TResiduePairs::Codes * TResiduePairs::Stride> t{};
    for (std::size_t x = 1; x < TResiduePairs::Standard; ++x)
        for (std::size_t y = 1; y < TResiduePairs::Standard; ++y) {
            const double scaled = Diwv[x - 1][y - 1] * 1000.0;
            t[x * TResiduePairs::Stride + y] = static_cast<int32_t>(scaled + (scaled < 0 ? -0.5 : 0.5));
        }
    return t;
}();

// The weights of the pairs of `count` bytes, in thousandths, each byte the code `codeOf(byte)`,
// on from the code `previous` (which it leaves at the last code). Two running sums, for even and
// odd places, so that each add waits on half the others.
template <class TCodeOfByte>
int64_t PairWeightsThousandths(const unsigned char* bytes, std::size_t count, TCodeOfByte codeOf,
                               std::size_t& previous) noexcept
{
    constexpr std::size_t stride = TResiduePairs::Stride;
    std::size_t last = previous;
    int64_t even = 0, odd = 0;
    std::size_t i = 0;
    for (; i + 2 <= count; i += 2) {
        const std::size_t a = codeOf(bytes[i]), b = codeOf(bytes[i + 1]);
        even += DiwvThousandths[last * stride + a];
        odd += DiwvThousandths[a * stride + b];
        last = b;
    }
    if (i < count) {
        const std::size_t a = codeOf(bytes[i]);
        even += DiwvThousandths[last * stride + a];
        last = a;
    }
    previous = last;
    return even + odd;
}
