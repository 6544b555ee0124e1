#include "profile_paths.h"

#include "pair_tables.h"
#include "residue_scales.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
// SSSE3's byte shuffle looks the residues' values up sixteen at a time, where the processor has it.
#define ORMIDEX_PROFILE_SSSE3 1
#include <tmmintrin.h>
#endif
#endif

// The Kyte–Doolittle profile in whole tenths: exact sums, a running sum, and for long chains a
// vector kernel (SSE2, with SSSE3's byte lookup where the processor has it) beside the scalar
// walk it must agree with.

namespace {

// Kyte–Doolittle tenths of every byte; 0 for bytes other than the 20 codes.
constexpr std::array<int8_t, 256> ByteTenths = [] {
    std::array<int8_t, 256> t{};
    for (std::size_t b = 0; b < t.size(); ++b)
        if (const std::size_t code = TPairTables::ResidueCodes[b]; code >= 1 && code < TResiduePairs::Standard)
            t[b] = KyteDoolittleTenths[code - 1];
    return t;
}();

// The runs of `window` consecutive residues, each known by its start (0-based) and the sum of
// its tenths, which the next run's sum follows from.
class TProfileRuns {
public:
    TProfileRuns(std::string_view residues, std::size_t window)
        : m_bytes(reinterpret_cast<const unsigned char*>(residues.data())), m_window(window),
          m_runs(residues.size() - window + 1), m_centre((static_cast<double>(window) + 1.0) / 2.0),
          m_divisor(10.0 * static_cast<double>(window))
    {
    }

    std::size_t Runs() const noexcept { return m_runs; }
    int64_t FirstSum() const noexcept
    {
        int64_t sum = 0;
        for (std::size_t i = 0; i < m_window; ++i)
            sum += Tenths(i);
        return sum;
    }
    // The sum of the run after the one at `start`.
    int64_t NextSum(std::size_t start, int64_t sum) const noexcept
    {
        return sum + Tenths(start + m_window) - Tenths(start);
    }
    // X: the 1-based position of the run's centre; Y: its mean.
    TCurvePoint Point(std::size_t start, int64_t sum) const noexcept
    {
        return {static_cast<double>(start) + m_centre, static_cast<double>(sum) / m_divisor};
    }

private:
    int64_t Tenths(std::size_t i) const noexcept { return ByteTenths[m_bytes[i]]; }

    const unsigned char* m_bytes;
    std::size_t m_window;
    std::size_t m_runs;
    double m_centre; // of the first run
    double m_divisor;
};

std::vector<TCurvePoint> EveryRun(const TProfileRuns& runs)
{
    std::vector<TCurvePoint> profile;
    profile.reserve(runs.Runs());
    int64_t sum = runs.FirstSum();
    for (std::size_t start = 0;; ++start) {
        profile.push_back(runs.Point(start, sum));
        if (start + 1 == runs.Runs())
            break;
        sum = runs.NextSum(start, sum);
    }
    return profile;
}

// The lowest and highest sum of some runs, each at the first run that has it.
struct TRunExtremes {
    int64_t Low = std::numeric_limits<int64_t>::max();
    int64_t High = std::numeric_limits<int64_t>::min();
    std::size_t LowAt = 0;
    std::size_t HighAt = 0;
};

// Buckets of neighbouring runs, each giving its lowest and highest mean in position order; the
// first and the last run too, so the profile spans the whole chain. `extremes(from, to)` gives
// the extremes of the runs [from, to), asked for the buckets in order; `lastSum()` the last
// run's sum, asked after them.
template <class TExtremesOf, class TLastSum>
std::vector<TCurvePoint> ThinnedProfile(const TProfileRuns& runs, std::size_t maxPoints, TExtremesOf extremes,
                                        TLastSum lastSum)
{
    const std::size_t windows = runs.Runs();
    const std::size_t buckets = (std::max<std::size_t>(maxPoints, 4) - 2) / 2;
    std::vector<TCurvePoint> profile;
    profile.reserve(2 * buckets + 2);
    const auto add = [&](std::size_t at, int64_t atSum) {
        const TCurvePoint point = runs.Point(at, atSum);
        if (profile.empty() || profile.back().X < point.X)
            profile.push_back(point);
    };
    add(0, runs.FirstSum());
    for (std::size_t k = 0; k < buckets; ++k) {
        const TRunExtremes e = extremes(k * windows / buckets, (k + 1) * windows / buckets);
        if (e.LowAt <= e.HighAt) {
            add(e.LowAt, e.Low);
            add(e.HighAt, e.High);
        } else {
            add(e.HighAt, e.High);
            add(e.LowAt, e.Low);
        }
    }
    add(windows - 1, lastSum());
    return profile;
}

// ThinnedProfile with the runs' sums followed run by run.
std::vector<TCurvePoint> ThinnedRuns(const TProfileRuns& runs, std::size_t maxPoints)
{
    int64_t sum = runs.FirstSum();
    std::size_t at = 0; // `sum` is the sum of the run at `at`
    const auto advanceTo = [&](std::size_t run) {
        for (; at < run; ++at)
            sum = runs.NextSum(at, sum);
    };
    const auto extremes = [&](std::size_t from, std::size_t to) {
        advanceTo(from);
        TRunExtremes e{sum, sum, from, from};
        while (at + 1 < to) {
            advanceTo(at + 1);
            if (sum < e.Low)
                e.Low = sum, e.LowAt = at;
            if (sum > e.High)
                e.High = sum, e.HighAt = at;
        }
        return e;
    };
    return ThinnedProfile(runs, maxPoints, extremes, [&] {
        advanceTo(runs.Runs() - 1);
        return sum;
    });
}

#if defined(ORMIDEX_PROFILE_SSSE3)
// The tenths of the bytes 0x40..0x4F and 0x50..0x5F ('@' to 'O', 'P' to '_') by their low four
// bits: the rows that hold the 20 codes.
constexpr auto TenthsRow(unsigned char row) noexcept
{
    std::array<int8_t, 16> tenths{};
    for (std::size_t low = 0; low < 16; ++low)
        tenths[low] = ByteTenths[row + low];
    return tenths;
}
alignas(16) constexpr std::array<int8_t, 16> TenthsRow4 = TenthsRow(0x40);
alignas(16) constexpr std::array<int8_t, 16> TenthsRow5 = TenthsRow(0x50);

// RunningSum sixteen residues at a time: each byte's tenths looked up in the two rows by its low
// four bits, then summed up in two vectors of eight, each carried on from the last.
__attribute__((target("ssse3"))) void RunningSumSsse3(const unsigned char* bytes, std::size_t residues,
                                                      uint16_t* running) noexcept
{
    const __m128i row4 = _mm_load_si128(reinterpret_cast<const __m128i*>(TenthsRow4.data()));
    const __m128i row5 = _mm_load_si128(reinterpret_cast<const __m128i*>(TenthsRow5.data()));
    const __m128i lowBits = _mm_set1_epi8(0x0F);
    const __m128i highBits = _mm_set1_epi8(static_cast<char>(0xF0));
    const __m128i rowOf4 = _mm_set1_epi8(0x40);
    const __m128i rowOf5 = _mm_set1_epi8(0x50);
    const auto runningSum = [](__m128i x) {
        x = _mm_add_epi16(x, _mm_slli_si128(x, 2));
        x = _mm_add_epi16(x, _mm_slli_si128(x, 4));
        return _mm_add_epi16(x, _mm_slli_si128(x, 8));
    };
    const auto last = [](__m128i x) { return _mm_shuffle_epi32(_mm_shufflehi_epi16(x, 0xFF), 0xFF); };
    running[0] = 0;
    __m128i carry = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i + 16 <= residues; i += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        const __m128i low = _mm_and_si128(b, lowBits);
        const __m128i high = _mm_and_si128(b, highBits);
        const __m128i tenths = _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(high, rowOf4), _mm_shuffle_epi8(row4, low)),
                                            _mm_and_si128(_mm_cmpeq_epi8(high, rowOf5), _mm_shuffle_epi8(row5, low)));
        const __m128i sign = _mm_cmpgt_epi8(_mm_setzero_si128(), tenths);
        const __m128i first = _mm_add_epi16(runningSum(_mm_unpacklo_epi8(tenths, sign)), carry);
        const __m128i second = _mm_add_epi16(runningSum(_mm_unpackhi_epi8(tenths, sign)), last(first));
        carry = last(second);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(running + i + 1), first);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(running + i + 9), second);
    }
    uint16_t sum = running[i];
    for (; i < residues; ++i) {
        sum = static_cast<uint16_t>(sum + ByteTenths[bytes[i]]);
        running[i + 1] = sum;
    }
}
#endif

#if defined(__SSE2__)
// ThinnedRuns for windows whose sums fit 16 bits, a block of runs at a time: the residues' running
// sum of tenths, each run's sum the difference of two of its values (exact modulo 2^16, and the
// sums fit), then each block's lowest and highest sum eight at a time. Only a block that beats the
// group's extremes is searched for where they stand, so each group keeps its first lowest and
// first highest run, as the run-by-run walk does.
class TBlockRuns {
public:
    static constexpr std::size_t MaxWindow = 32767 / 45; // every sum fits 16 bits
    static constexpr std::size_t Block = 2048;

    TBlockRuns(const TProfileRuns& runs, std::string_view residues, std::size_t window)
        : m_runs(runs), m_bytes(reinterpret_cast<const unsigned char*>(residues.data())), m_window(window),
          m_running(Block + window + 16), m_sums(Block + 8)
    {
    }

    // The lowest and highest sum of the runs [from, to), each at the first run that has it.
    TRunExtremes Extremes(std::size_t from, std::size_t to)
    {
        TRunExtremes e;
        for (std::size_t start = from; start < to; start += Block) {
            const std::size_t count = std::min(Block, to - start);
            int16_t low, high;
            Sums(start, count, low, high);
            if (low < e.Low) {
                e.Low = low;
                e.LowAt = start + FirstOf(low, count);
            }
            if (high > e.High) {
                e.High = high;
                e.HighAt = start + FirstOf(high, count);
            }
        }
        return e;
    }

    std::vector<TCurvePoint> Thinned(std::size_t maxPoints)
    {
        return ThinnedProfile(
            m_runs, maxPoints, [this](std::size_t from, std::size_t to) { return Extremes(from, to); },
            [this] { return LastSum(); });
    }

private:
    int64_t LastSum() const noexcept
    {
        int64_t sum = 0;
        for (std::size_t i = m_runs.Runs() - 1; i < m_runs.Runs() - 1 + m_window; ++i)
            sum += ByteTenths[m_bytes[i]];
        return sum;
    }

    // The sums of the runs [start, start + count) into m_sums, and their extremes.
    void Sums(std::size_t start, std::size_t count, int16_t& low, int16_t& high) noexcept
    {
        const unsigned char* bytes = m_bytes + start;
        const std::size_t residues = count + m_window - 1;
        uint16_t* running = m_running.data();
#if defined(ORMIDEX_PROFILE_SSSE3)
        if (m_ssse3)
            RunningSumSsse3(bytes, residues, running);
        else
#endif
            RunningSum(bytes, residues, running);

        __m128i lows = _mm_set1_epi16(std::numeric_limits<int16_t>::max());
        __m128i highs = _mm_set1_epi16(std::numeric_limits<int16_t>::min());
        std::size_t k = 0;
        for (; k + 8 <= count; k += 8) {
            const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(running + k));
            const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(running + k + m_window));
            const __m128i sums = _mm_sub_epi16(after, before);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(m_sums.data() + k), sums);
            lows = _mm_min_epi16(lows, sums);
            highs = _mm_max_epi16(highs, sums);
        }
        alignas(16) std::array<int16_t, 8> l, h;
        _mm_store_si128(reinterpret_cast<__m128i*>(l.data()), lows);
        _mm_store_si128(reinterpret_cast<__m128i*>(h.data()), highs);
        low = *std::min_element(l.begin(), l.end());
        high = *std::max_element(h.begin(), h.end());
        for (; k < count; ++k) {
            const auto sum = static_cast<int16_t>(running[k + m_window] - running[k]);
            m_sums[k] = sum;
            low = std::min(low, sum);
            high = std::max(high, sum);
        }
    }

    // running[i] is the sum of the first i residues' tenths, modulo 2^16; in two halves that do
    // not wait on each other, the second half's then carried on from the first's.
    static void RunningSum(const unsigned char* bytes, std::size_t residues, uint16_t* running) noexcept
    {
        const std::size_t half = residues / 2;
        uint16_t a = 0, b = 0;
        running[0] = 0;
        for (std::size_t i = 0; i < half; ++i) {
            a = static_cast<uint16_t>(a + ByteTenths[bytes[i]]);
            running[i + 1] = a;
            b = static_cast<uint16_t>(b + ByteTenths[bytes[half + i]]);
            running[half + i + 1] = b;
        }
        if (residues % 2 != 0) {
            b = static_cast<uint16_t>(b + ByteTenths[bytes[residues - 1]]);
            running[residues] = b;
        }
        const __m128i carry = _mm_set1_epi16(static_cast<short>(a));
        std::size_t i = half + 1;
        for (; i + 8 <= residues + 1; i += 8) {
            auto* at = reinterpret_cast<__m128i*>(running + i);
            _mm_storeu_si128(at, _mm_add_epi16(_mm_loadu_si128(at), carry));
        }
        for (; i <= residues; ++i)
            running[i] = static_cast<uint16_t>(running[i] + a);
    }

    // Where the sum first stands among the block's.
    std::size_t FirstOf(int16_t sum, std::size_t count) const noexcept
    {
        const __m128i wanted = _mm_set1_epi16(sum);
        std::size_t k = 0;
        for (; k + 8 <= count; k += 8) {
            const __m128i sums = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_sums.data() + k));
            if (const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(sums, wanted)); mask != 0)
                return k + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask))) / 2;
        }
        while (m_sums[k] != sum)
            ++k;
        return k;
    }

    const TProfileRuns& m_runs;
    const unsigned char* m_bytes;
    std::size_t m_window;
    std::vector<uint16_t> m_running;
    std::vector<int16_t> m_sums;
#if defined(ORMIDEX_PROFILE_SSSE3)
    bool m_ssse3 = __builtin_cpu_supports("ssse3");
#endif
};
#endif

} // namespace

std::vector<TCurvePoint> HydropathyProfile(std::string_view residues, int window, std::size_t maxPoints)
{
    if (window < 1 || residues.size() < static_cast<std::size_t>(window))
        return {};
    const TProfileRuns runs(residues, static_cast<std::size_t>(window));
    if (maxPoints == 0 || runs.Runs() <= maxPoints)
        return EveryRun(runs);
#if defined(__SSE2__)
    if (static_cast<std::size_t>(window) <= TBlockRuns::MaxWindow)
        return TBlockRuns(runs, residues, static_cast<std::size_t>(window)).Thinned(maxPoints);
#endif
    return ThinnedRuns(runs, maxPoints);
}
