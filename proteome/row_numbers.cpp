/*
 * Writes runs of doubles as fixed-decimal text, each after a lead character. WriteFixedRun picks
 * the path: four values at a time in AVX registers for 1 to 3 decimals where the processor has it,
 * else WriteFixed for each. Both give the same text; values the four-wide code cannot settle go to
 * WriteFixed one by one, as do the last ones that fill no group.
 */
#include "row_numbers.h"

#include <bit>

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
// AVX rounds four scaled values at once, where the processor has it.
#define ORMIDEX_ROW_NUMBERS_AVX 1
#include <immintrin.h>
#endif

namespace {

#if defined(ORMIDEX_ROW_NUMBERS_AVX)
// WriteFixedQuicklyWith's test and rounding for four values side by side, with the same
// operations on each: where it would write, the same digits; elsewhere WriteFixed, as before.
template <int Decimals>
__attribute__((target("avx"))) char* WriteFourFixed(const double* values, char lead, char* at) noexcept
{
    constexpr double scale = Decimals == 0 ? 1.0 : Decimals == 1 ? 10.0 : Decimals == 2 ? 100.0 : 1000.0;
    constexpr double twoTo52 = 4503599627370496.0; // n + 2^52 holds n in its low bits, for n below 2^52
    const __m256d value = _mm256_loadu_pd(values);
    const __m256d sign = _mm256_set1_pd(-0.0);
    const __m256d scaled = _mm256_mul_pd(_mm256_andnot_pd(sign, value), _mm256_set1_pd(scale));
    const __m256d whole = _mm256_floor_pd(scaled);
    const __m256d fraction = _mm256_sub_pd(scaled, whole);
    const __m256d half = _mm256_set1_pd(0.5);
    const __m256d offHalf = _mm256_andnot_pd(sign, _mm256_sub_pd(fraction, half));
    const __m256d tolerance = _mm256_mul_pd(_mm256_set1_pd(HalfTolerance), _mm256_max_pd(_mm256_set1_pd(1.0), whole));
    const __m256d nearHalf = _mm256_and_pd(_mm256_cmp_pd(scaled, _mm256_set1_pd(HalfRuleBelow), _CMP_LT_OQ),
                                           _mm256_cmp_pd(offHalf, tolerance, _CMP_LE_OQ));
    // A scaled value on a half, or within the tolerance of one, is left to WriteFixed, which has
    // the rule for ties: 0.125 with two decimals is 12.5 here, so it goes there.
    const __m256d slow = _mm256_or_pd(_mm256_cmp_pd(fraction, half, _CMP_EQ_OQ), nearHalf);
    // Below 1e15 (false for infinities and NaN), and no half.
    const int quick =
        _mm256_movemask_pd(_mm256_andnot_pd(slow, _mm256_cmp_pd(scaled, _mm256_set1_pd(1e15), _CMP_LT_OQ)));
    const int negative = _mm256_movemask_pd(value);
    const __m256d up = _mm256_and_pd(_mm256_cmp_pd(fraction, half, _CMP_GT_OQ), _mm256_set1_pd(1.0));
    alignas(32) double biased[4];
    // Below 1e15 the sum lies between 2^52 and 2^53, where doubles are 1 apart, so the difference
    // of the bit patterns is the integer itself: 1.237 with two decimals gives 123 + 1 and is
    // written "1.24". Lanes that are not quick may hold no usable number here and are not read.
    _mm256_store_pd(biased, _mm256_add_pd(_mm256_add_pd(whole, up), _mm256_set1_pd(twoTo52)));
    for (int i = 0; i < 4; ++i) {
        *at++ = lead;
        if ((quick >> i) & 1) {
            const auto n = static_cast<int64_t>(std::bit_cast<uint64_t>(biased[i]) - std::bit_cast<uint64_t>(twoTo52));
            at = RowNumbers::WriteRounded<Decimals>(n, ((negative >> i) & 1) != 0, at);
        } else {
            at = WriteFixed(values[i], Decimals, at);
        }
    }
    return at;
}

template <int Decimals>
__attribute__((target("avx"))) char* WriteFixedRunWith(std::span<const double> values, char lead, char* at) noexcept
{
    std::size_t i = 0;
    for (; i + 4 <= values.size(); i += 4)
        at = WriteFourFixed<Decimals>(values.data() + i, lead, at);
    for (; i < values.size(); ++i) {
        *at++ = lead;
        at = WriteFixed(values[i], Decimals, at);
    }
    return at;
}

// Asked once at start. The functions above are compiled for AVX, whose instructions a processor
// without it cannot run, so they are called only behind this flag.
const bool RowNumbersAvx = __builtin_cpu_supports("avx");
#endif

} // namespace

char* WriteFixedRun(std::span<const double> values, int decimals, char lead, char* at) noexcept
{
#if defined(ORMIDEX_ROW_NUMBERS_AVX)
    if (RowNumbersAvx) {
        switch (decimals) {
        case 1:
            return WriteFixedRunWith<1>(values, lead, at);
        case 2:
            return WriteFixedRunWith<2>(values, lead, at);
        case 3:
            return WriteFixedRunWith<3>(values, lead, at);
        default:
            break;
        }
    }
#endif
    for (const double d : values) {
        *at++ = lead;
        at = WriteFixed(d, decimals, at);
    }
    return at;
}
