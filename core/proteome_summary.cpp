/*
 * Gathers statistics over a stream of protein records: lengths, composition, property histograms,
 * top records, refusals and groups of identical sequences. TProteomeCounter walks a record, whole
 * in Take or cut up in TakePiece, and hands the outcome to AddCounted or AddRefused of a
 * TProteomeSummary. Summaries of consecutive parts are joined by Merge in input order, since
 * ordinals, the first refusals and the key limit depend on that order. Equal sequences are found
 * through 128-bit hashes, kept either with ids or with input positions; the latter go into sorted
 * runs that TIdenticalSearch merges and can check against the residues. Serialized and
 * FromSerialized share one field list, so writing and reading keep the same order.
 */
#include "proteome_summary.h"

#include "peptide_properties.h"

#include <algorithm>
#include <limits>
#include <bit>
#include <cmath>
#include <cstring>
#include <numeric>
#include <stdexcept>

// xxHash compiled into this file alone (its functions static inline): no library to link or ship.
#define XXH_INLINE_ALL
#include <xxhash.h>
#if XXH_VERSION_NUMBER < 800
#error "XXH3 is stable from xxHash 0.8.0 on"
#endif

// ---- histograms ----

void THistogram::Add(double value, int64_t n) noexcept
{
    // Adding nothing must leave Count at 0, because Count == 0 is what marks Min and Max as not
    // yet set.
    if (n <= 0)
        return;
    // The first value sets both Min and Max whatever they held, so these tests have to run before
    // Count grows.
    if (Count == 0 || value < Min)
        Min = value;
    if (Count == 0 || value > Max)
        Max = value;
    Count += n;
    // Each value is rounded to a multiple of 1 / FixedOne before it is added, so the sum does not
    // depend on how the input was split into parts. Infinities and NaN have no defined llround
    // result and stay out of the sum, though they are counted.
    if (std::isfinite(value))
        Sum += static_cast<TFixedSum>(std::llround(value * FixedOne)) * n;
    // A value on an edge belongs to the bin above it, though its double and the division may put
    // it a hair below.
    const double at = (value - Low) / Width() + EdgeTolerance;
    // With bins of width 2 from 0, the value 3.9 gives 1.95 and lands in bin 1, while 4.0 gives 2
    // and lands in bin 2.
    if (!(at >= 0.0)) { // NaN too: no bin
        Below += n;
        return;
    }
    // A value at the upper end itself reaches Bins.size() and counts as above, since a bin leaves
    // out its upper edge.
    if (at >= static_cast<double>(Bins.size())) {
        Above += n;
        return;
    }
    Bins[std::min(static_cast<std::size_t>(at), Bins.size() - 1)] += n;
}

// Bins are added index by index, so both histograms must have the same bounds and bin count, as
// the same member of two summaries has.
void THistogram::Merge(const THistogram& other) noexcept
{
    // Min and Max of an empty histogram are no data and must not widen this range.
    if (other.Count == 0)
        return;
    if (Count == 0 || other.Min < Min)
        Min = other.Min;
    if (Count == 0 || other.Max > Max)
        Max = other.Max;
    Count += other.Count;
    Sum += other.Sum;
    Below += other.Below;
    Above += other.Above;
    for (std::size_t i = 0; i < Bins.size() && i < other.Bins.size(); ++i)
        Bins[i] += other.Bins[i];
}

double THistogram::Quantile(double q) const noexcept
{
    if (Count == 0)
        return 0.0;
    const double rank = std::clamp(q, 0.0, 1.0) * static_cast<double>(Count);
    double seen = static_cast<double>(Below);
    // Values below the first bin have no recorded place, so a rank among them answers with the
    // lower edge, held within Min and Max. For q = 0 with nothing below, the answer is Min.
    if (rank <= seen)
        return std::max(Min, std::min(Low, Max));
    for (std::size_t i = 0; i < Bins.size(); ++i) {
        const double n = static_cast<double>(Bins[i]);
        // Empty bins are passed over, which also keeps the division by n below from dividing by
        // zero.
        if (n > 0 && rank <= seen + n) {
            const double start = Low + Width() * static_cast<double>(i);
            return std::clamp(start + Width() * (rank - seen) / n, Min, Max);
        }
        seen += n;
    }
    // The rank lies among the values above the last bin, of which only the maximum is known.
    return Max;
}

// Unlike THistogram, values outside the grid are counted in its edge cells. NaN is dropped first
// because clamp lets it through, and converting it to an index is undefined.
void THistogram2D::Add(double x, double y) noexcept
{
    if (Cells.empty() || std::isnan(x) || std::isnan(y))
        return;
    // For a range of 0 to 14 in 140 bins, 7.05 gives 70.5 and bin 70, while 15 gives 150 and is
    // held to the last bin, 139.
    const auto bin = [](double v, double low, double high, std::size_t bins) {
        const double at = (v - low) / (high - low) * static_cast<double>(bins) + THistogram::EdgeTolerance;
        return static_cast<std::size_t>(std::clamp(at, 0.0, static_cast<double>(bins - 1)));
    };
    // Cells are stored row by row: one row of XBins cells for each y bin.
    ++Cells[bin(y, YLow, YHigh, YBins) * XBins + bin(x, XLow, XHigh, XBins)];
}

// Cells are paired by index, so the two grids must have the same shape and ranges.
void THistogram2D::Merge(const THistogram2D& other) noexcept
{
    for (std::size_t i = 0; i < Cells.size() && i < other.Cells.size(); ++i)
        Cells[i] += other.Cells[i];
}

// ---- top records ----

bool TTopRecords::Before(const TNamedRecord& a, const TNamedRecord& b) const noexcept
{
    // Equal values are ordered by ordinal, so the earlier record wins and the list comes out the
    // same however the input was divided.
    if (a.Value != b.Value)
        return m_highest ? a.Value > b.Value : a.Value < b.Value;
    return a.Ordinal < b.Ordinal;
}

// Lets a caller find out whether a record would be kept before it builds the strings that a
// TNamedRecord owns. Once the list is full, the record must come before the last entry, which is
// the weakest one kept.
bool TTopRecords::Wants(double value, int64_t ordinal) const noexcept
{
    if (m_records.size() < Keep)
        return true;
    // Before reads just the value and the ordinal, so the names of the probe can stay empty.
    TNamedRecord probe;
    probe.Value = value;
    probe.Ordinal = ordinal;
    return Before(probe, m_records.back());
}

// Keeps m_records sorted by Before, best first, and no longer than Keep. Wants relies on that
// order when it looks at the last entry.
void TTopRecords::Add(TNamedRecord record)
{
    if (!Wants(record.Value, record.Ordinal))
        return;
    const auto at = std::upper_bound(m_records.begin(), m_records.end(), record,
                                     [this](const TNamedRecord& a, const TNamedRecord& b) { return Before(a, b); });
    m_records.insert(at, std::move(record));
    // The list holds one record too many after the insertion, and the weakest is dropped.
    if (m_records.size() > Keep)
        m_records.pop_back();
}

// Ordinals of the later part start at 0, so ordinalShift, the number of records counted before it,
// turns them into places in the joined input: with a shift of 100, record 3 becomes 103. Merging
// the short lists loses nothing, as a record among the best of the whole is also among the best of
// its own part.
void TTopRecords::Merge(const TTopRecords& later, int64_t ordinalShift)
{
    for (TNamedRecord record : later.m_records) {
        record.Ordinal += ordinalShift;
        Add(std::move(record));
    }
}

// ---- the hash ----

struct TSequenceHasher::TState {
    XXH3_state_t State;
};

// XXH3 needs a reset before the first update, so a new hasher is ready for Add at once.
TSequenceHasher::TSequenceHasher() : m_state(std::make_unique<TState>())
{
    Reset();
}

// The destructor and the moves are defined here, where TState is complete, because unique_ptr
// needs the full type to delete it.
TSequenceHasher::~TSequenceHasher() = default;
TSequenceHasher::TSequenceHasher(TSequenceHasher&&) noexcept = default;
// A hasher that was moved from holds no state and must not be used until another is moved into it.
TSequenceHasher& TSequenceHasher::operator=(TSequenceHasher&&) noexcept = default;

// Begins a new sequence in the same state, without another allocation.
void TSequenceHasher::Reset() noexcept
{
    XXH3_128bits_reset(&m_state->State);
}

// Residues may arrive in chunks of any size; where the cuts fall does not change the final hash.
void TSequenceHasher::Add(std::string_view residues) noexcept
{
    // Fails only for a null state with data, which this state never is.
    (void)XXH3_128bits_update(&m_state->State, residues.data(), residues.size());
}

// Taking the digest leaves the state as it was, so more residues could still be added afterwards.
std::array<uint64_t, 2> TSequenceHasher::Finish() const noexcept
{
    const XXH128_hash_t h = XXH3_128bits_digest(&m_state->State);
    return {h.high64, h.low64};
}

// Gives the same hash as a TSequenceHasher fed the same residues in pieces. Take uses this way and
// TakePiece the other, and equal proteins from both must get equal keys.
std::array<uint64_t, 2> SequenceHash(std::string_view residues) noexcept
{
    const XXH128_hash_t h = XXH3_128bits(residues.data(), residues.size());
    return {h.high64, h.low64};
}

// ---- the summary ----

TProteomeSummary::TProteomeSummary()
    : m_molWeight(0.0, 300.0, 150), m_pI(0.0, 14.0, 140), m_charge(-50.0, 50.0, 100), m_gravy(-2.5, 2.5, 100),
      m_instability(0.0, 120.0, 120), m_aliphatic(0.0, 200.0, 100), m_aromaticity(0.0, 0.3, 60),
      m_boman(-6.0, 6.0, 120), m_hmomentAlpha(0.0, 2.0, 100), m_hmomentBeta(0.0, 2.0, 100),
      m_gel(0.0, 14.0, 140, 3.0, 6.0, 120)
{
}

// A length below LengthExact has a bin of its own; above it, each span from 2^e to 2^(e+1) is cut
// into LengthOctaveBins equal bins. For 98304 = 2^16 + 2^15, e is 16 and sub is half of
// LengthOctaveBins. The bins join without a gap only if LengthExact is 2^16, the start of the
// first such span.
std::size_t TProteomeSummary::LengthBin(int64_t length) noexcept
{
    if (length < static_cast<int64_t>(LengthExact))
        return static_cast<std::size_t>(std::max<int64_t>(length, 0));
    const auto l = static_cast<uint64_t>(length);
    const auto e = static_cast<int>(std::bit_width(l)) - 1; // 16..30 for 32-bit lengths
    // The product is taken before the shift, so the fraction of the span is not rounded away.
    const uint64_t sub = ((l - (uint64_t{1} << e)) * LengthOctaveBins) >> e;
    return LengthExact + static_cast<std::size_t>(e - 16) * LengthOctaveBins + static_cast<std::size_t>(sub);
}

// The inverse of LengthBin: the smallest length that falls into the bin. The quantiles, N50 and
// LengthHistogram report this value for each length in the bin.
int64_t TProteomeSummary::LengthBinStart(std::size_t bin) noexcept
{
    if (bin < LengthExact)
        return static_cast<int64_t>(bin);
    const std::size_t k = bin - LengthExact;
    const int e = 16 + static_cast<int>(k / LengthOctaveBins);
    const uint64_t sub = k % LengthOctaveBins;
    // The division rounds up because LengthBin rounds down: when the edge is no whole number, the
    // whole number under it still belongs to the bin before.
    const uint64_t start = (uint64_t{1} << e) + ((sub << e) + LengthOctaveBins - 1) / LengthOctaveBins;
    return static_cast<int64_t>(start);
}

// The mean covers counted records alone, since refused ones add no residues, and it is 0 when none
// was counted.
double TProteomeSummary::MeanLength() const noexcept
{
    return m_counted > 0 ? static_cast<double>(m_residues) / static_cast<double>(m_counted) : 0.0;
}

// Takes the nearest rank, without interpolation: the length at which the cumulative count first
// reaches ceil(q * count). Of 4 records, q = 0.5 gives rank 2, the second shortest.
int64_t TProteomeSummary::LengthQuantile(double q) const noexcept
{
    if (m_counted == 0)
        return 0;
    // The small subtraction absorbs rounding in the product: 0.07 * 100 comes out a hair above 7,
    // and its ceiling would be 8. The rank is at least 1, so q = 0 gives the shortest record.
    const auto rank = std::max<int64_t>(
        1, static_cast<int64_t>(std::ceil(std::clamp(q, 0.0, 1.0) * static_cast<double>(m_counted) - 1e-9)));
    int64_t seen = 0;
    for (std::size_t bin = 0; bin < m_lengthCounts.size(); ++bin) {
        seen += m_lengthCounts[bin];
        // In a bin that covers several lengths the start may lie below the shortest record seen,
        // so the result is held to the real range.
        if (seen >= rank)
            return std::clamp<int64_t>(LengthBinStart(bin), m_minLength, m_maxLength);
    }
    return m_maxLength;
}

// Adds up residues from the longest bin downwards until at least half of the total is held. For
// lengths 5, 4, 3 and 2 the total is 14: 5 is not enough, 5 + 4 = 9 is, so the answer is 4.
int64_t TProteomeSummary::N50() const noexcept
{
    if (m_residues == 0)
        return 0;
    int64_t held = 0;
    // The index is unsigned, so it is tested before it is decremented; this way bin 0 is visited
    // and the loop still ends.
    for (std::size_t bin = m_lengthResidues.size(); bin-- > 0;) {
        held += m_lengthResidues[bin];
        // Doubling the held residues avoids halving an odd total in integers.
        if (2 * held >= m_residues)
            return std::clamp<int64_t>(LengthBinStart(bin), m_minLength, m_maxLength);
    }
    return m_minLength;
}

// Deals the stored lengths again into evenly spaced bins. A length enters as the start of its own
// bin, so it is exact below LengthExact and rounded down above.
THistogram TProteomeSummary::LengthHistogram(double high, std::size_t bins) const
{
    THistogram h(0.0, high, bins);
    for (std::size_t bin = 0; bin < m_lengthCounts.size(); ++bin) {
        const int64_t n = m_lengthCounts[bin];
        if (n == 0)
            continue;
        h.Add(static_cast<double>(LengthBinStart(bin)), n);
    }
    if (m_counted > 0) {
        // The histogram saw only bin starts, so the true extremes replace the ones it recorded.
        h.Min = m_minLength;
        h.Max = m_maxLength;
    }
    return h;
}

// The two vectors share one index and must grow together, as AddCounted and Merge check the size
// of just one of them. Bin 10 gives 1024 bins and bin 1500 gives 2048, with LengthBins as the
// ceiling.
void TProteomeSummary::GrowLengthBins(std::size_t bin)
{
    // Up to the next power of two: a part of a file of short proteins (one for every MB that the
    // threads count) keeps a few kB of bins rather than the MB that every length would take.
    const std::size_t size = std::min(std::bit_ceil(std::max<std::size_t>(bin + 1, 1024)), LengthBins);
    m_lengthCounts.resize(size, 0);
    m_lengthResidues.resize(size, 0);
}

// Gives a file the index of its first appearance. These indices are written into m_ids, so m_files
// may only be appended to, never reordered.
uint32_t TProteomeSummary::FileIndex(std::string_view file)
{
    const auto found = std::find(m_files.begin(), m_files.end(), file);
    if (found != m_files.end())
        return static_cast<uint32_t>(found - m_files.begin());
    m_files.emplace_back(file);
    return static_cast<uint32_t>(m_files.size() - 1);
}

// Takes a record in one of two shapes: with its Residues, or, when it came in pieces, with Hash,
// Length and First instead. The presence of Hash decides which fields are read.
void TProteomeSummary::AddCounted(const TRecordFacts& facts)
{
    // The ordinal is the number of records counted before this one. It breaks ties in the top
    // lists and is shifted when parts are merged.
    const int64_t ordinal = m_counted++;
    const auto length = facts.Hash ? facts.Length : static_cast<int32_t>(facts.Residues.size());
    m_residues += length;
    if (facts.Composition)
        for (std::size_t i = 0; i < SummaryResidueCount; ++i)
            m_composition[i] += (*facts.Composition)[i];
    // The first record sets the minimum whatever the member held before.
    if (ordinal == 0 || length < m_minLength)
        m_minLength = length;
    m_maxLength = std::max(m_maxLength, length);
    const std::size_t bin = LengthBin(length);
    if (bin >= m_lengthCounts.size())
        GrowLengthBins(bin);
    ++m_lengthCounts[bin];
    m_lengthResidues[bin] += length;

    // An empty sequence counts as not starting with M. In the shape with a hash its First is 0,
    // which gives the same answer.
    if (facts.Hash ? facts.First != 'M' : facts.Residues.empty() || facts.Residues.front() != 'M')
        ++m_notM;
    m_withStop += facts.HasStop ? 1 : 0;
    m_lowercase += facts.Lowercase ? 1 : 0;

    // The strings are built only for a record the list will keep, and are cut to NameKeep so that
    // a huge header takes no matching space.
    const auto named = [&](TTopRecords& top, double value) {
        if (top.Wants(value, ordinal))
            top.Add({value, std::string(facts.File.substr(0, NameKeep)), std::string(facts.Id.substr(0, NameKeep)),
                     ordinal});
    };
    named(m_longest, length);
    named(m_shortest, length);
    if (facts.Properties && !facts.Properties->Empty()) {
        const TProteinProperties& p = *facts.Properties;
        // The histogram spans 0 to 300, so the weight goes in by thousands: 50000 is entered as
        // 50.
        m_molWeight.Add(p.MolWeight / 1000.0);
        m_pI.Add(p.IsoelectricPoint);
        m_charge.Add(p.ChargeAtPH7);
        m_gravy.Add(p.Gravy);
        m_instability.Add(p.InstabilityIndex);
        m_aliphatic.Add(p.AliphaticIndex);
        m_aromaticity.Add(p.Aromaticity);
        // The vertical axis is logarithmic, and a weight of zero or less has no place on it.
        if (p.MolWeight > 0.0)
            m_gel.Add(p.IsoelectricPoint, std::log10(p.MolWeight));
        named(m_lowestPI, p.IsoelectricPoint);
        named(m_highestPI, p.IsoelectricPoint);
        named(m_highestGravy, p.Gravy);
        named(m_highestInstability, p.InstabilityIndex);
    }
    // The Boman index and the moments are optional and stand apart from the properties; each is
    // entered only if the counter could compute it.
    if (facts.BomanIndex)
        m_boman.Add(*facts.BomanIndex);
    if (facts.HMoments) {
        m_hmomentAlpha.Add((*facts.HMoments)[0]);
        m_hmomentBeta.Add((*facts.HMoments)[1]);
    }

    // The key and the id it names (or its position), while the search has room.
    m_identical.reset();
    // In this mode a key holds the position of the record in the input instead of its id, and a
    // name is read back from the source only for the groups that are shown.
    if (m_byPosition) {
        // The limit counts the keys in runs and in m_open together. The return comes before the
        // hash is computed, so records past the limit cost no hashing.
        if (m_positionKeys >= m_identicalLimit)
            return;
        const auto hash = facts.Hash ? *facts.Hash : SequenceHash(facts.Residues);
        // The masks keep only the leading bits set by SetHashBits, and TIdenticalSearch applies
        // the same masks when it checks a record.
        m_open.push_back({hash[0] & m_hashMask[0], hash[1] & m_hashMask[1], facts.Position});
        ++m_positionKeys;
        // A full batch is sorted into a run now, so the search later only has to merge runs.
        if (m_open.size() >= RunKeys)
            SortKeys();
        return;
    }
    // Once the limit is reached keys are no longer added, and Identical reports the search as
    // stopped because there are fewer keys than counted records.
    if (static_cast<int64_t>(m_keys.size()) >= m_identicalLimit)
        return;
    // The file added last is tried before the list is searched, which spares the search while
    // records of one file follow each other.
    const uint32_t fileIndex = m_files.empty() || m_files.back() != facts.File
                                   ? FileIndex(facts.File)
                                   : static_cast<uint32_t>(m_files.size() - 1);
    const auto hash = facts.Hash ? *facts.Hash : SequenceHash(facts.Residues);
    // The offset is taken before anything is appended, so it points at the first byte of this
    // record's entry in m_ids.
    TSequenceKey key{hash[0], hash[1], m_ids.size(), length};
    const std::string_view id = facts.Id.substr(0, IdKeep);
    // An entry in m_ids is 4 bytes of file index, 1 byte of id length and then the id. An id of 6
    // characters takes 11 bytes. The single length byte requires IdKeep to be at most 255; Merge
    // and Identical read the same layout.
    char head[5];
    std::memcpy(head, &fileIndex, 4);
    head[4] = static_cast<char>(id.size());
    m_ids.append(head, 5);
    m_ids.append(id);
    m_keys.push_back(key);
    m_identical.reset();
}

// A refused record gets no ordinal and adds nothing to the lengths, the composition or the
// histograms. It does count towards m_withStop and m_lowercase, so these two cover counted and
// refused records together.
void TProteomeSummary::AddRefused(const TRefusal& refusal, std::string_view kind, bool hasStop, bool lowercase,
                                  bool extendedCode)
{
    ++m_refused;
    m_refusedExtended += extendedCode ? 1 : 0;
    m_withStop += hasStop ? 1 : 0;
    m_lowercase += lowercase ? 1 : 0;
    // Kinds are few and stay in the order in which they first occurred.
    const auto found = std::find_if(m_refusedByKind.begin(), m_refusedByKind.end(),
                                    [&](const auto& entry) { return entry.first == kind; });
    if (found == m_refusedByKind.end())
        m_refusedByKind.emplace_back(std::string(kind), 1);
    else
        ++found->second;
    if (m_firstRefused.size() < RefusedKept) {
        // A header of any length must not make the report as long.
        TRefusal& kept = m_firstRefused.emplace_back(refusal);
        kept.File.resize(std::min(kept.File.size(), NameKeep));
        kept.Id.resize(std::min(kept.Id.size(), NameKeep));
        kept.Message.resize(std::min(kept.Message.size(), 4 * NameKeep));
    }
}

namespace {

// Orders by hash and then by position, so equal hashes stand side by side and in input order. The
// grouping in Search and the sorted runs both depend on this.
bool KeyBefore(const TProteomeSummary::TKeyAt& x, const TProteomeSummary::TKeyAt& y) noexcept
{
    if (x.High != y.High)
        return x.High < y.High;
    if (x.Low != y.Low)
        return x.Low < y.Low;
    return x.At < y.At;
}

// Keys by KeyBefore: dealt by the top bits of the hash into about as many buckets as keys, so
// about one key each when the hashes are spread, and each bucket then sorted (one of many keys
// holds equal hashes: duplicates).
void SortByKey(std::vector<TProteomeSummary::TKeyAt>& keys)
{
    // Few keys are sorted directly. So are more keys than 32 bits can count, because the bucket
    // starts below are 32-bit numbers.
    if (keys.size() < 4096 || keys.size() > std::numeric_limits<uint32_t>::max()) {
        std::sort(keys.begin(), keys.end(), KeyBefore);
        keys.shrink_to_fit();
        return;
    }
    // For 5000 keys the bit width is 13, so 12 bits give 4096 buckets and a shift of 52. At least
    // 12 bits are always in use here, so the shift stays well below 64, where it would be
    // undefined.
    const int bits = std::min(static_cast<int>(std::bit_width(keys.size())) - 1, 20);
    const std::size_t buckets = std::size_t{1} << bits;
    const int shift = 64 - bits;
    // Counts are stored one slot further on, so the running sum turns them into starts: bucket b
    // then occupies starts[b] up to starts[b + 1].
    std::vector<uint32_t> starts(buckets + 1, 0);
    for (const TProteomeSummary::TKeyAt& key : keys)
        ++starts[(key.High >> shift) + 1];
    for (std::size_t b = 0; b < buckets; ++b)
        starts[b + 1] += starts[b];
    std::vector<TProteomeSummary::TKeyAt> dealt(keys.size());
    // The write places advance while the keys are dealt, so they are a copy; the untouched starts
    // are needed again to sort each bucket.
    std::vector<uint32_t> next(starts.begin(), starts.end() - 1);
    for (const TProteomeSummary::TKeyAt& key : keys)
        dealt[next[key.High >> shift]++] = key;
    // The buckets already follow the top bits of High, so sorting inside each one puts the whole
    // vector in order.
    for (std::size_t b = 0; b < buckets; ++b)
        if (starts[b + 1] - starts[b] > 1)
            std::sort(dealt.begin() + starts[b], dealt.begin() + starts[b + 1], KeyBefore);
    keys.swap(dealt);
}

} // namespace

// Keeps the leading bits of the 128-bit hash: 72 keeps all of the high half and the top 8 bits of
// the low half, and 0 or less makes all hashes equal. Call it before the first key is added, since
// keys already stored keep the mask they were made with.
void TProteomeSummary::SetHashBits(int bits) noexcept
{
    // The cases of 0 and 64 bits stand apart because shifting a 64-bit value by 64 is undefined.
    const auto mask = [](int n) { return n <= 0 ? uint64_t{0} : n >= 64 ? ~uint64_t{0} : ~(~uint64_t{0} >> n); };
    m_hashMask = {mask(bits), mask(bits - 64)};
}

// Turns the open keys into a sorted run that is never changed again, which lets several summaries
// share it.
void TProteomeSummary::SortKeys()
{
    if (m_open.empty())
        return;
    SortByKey(m_open);
    m_runs.push_back(std::make_shared<const TKeyRun>(std::move(m_open)));
    // A vector that was moved from has no specified content, so it is replaced by an empty one
    // before new keys arrive.
    m_open = {};
}

// Adds a run of a merged part as far as the limit allows. Runs must be offered in input order, so
// that the keys that find no room are the latest ones.
void TProteomeSummary::KeepRun(std::shared_ptr<const TKeyRun> run)
{
    const int64_t room = m_identicalLimit - m_positionKeys;
    if (room <= 0 || run->empty())
        return;
    if (static_cast<int64_t>(run->size()) > room) {
        // The first `room` records in input order: those of the smallest positions.
        std::vector<uint64_t> at(run->size());
        // The positions are copied out because nth_element reorders its input, and the run itself
        // must stay sorted by hash.
        for (std::size_t i = 0; i < run->size(); ++i)
            at[i] = (*run)[i].At;
        // The element at index room - 1 becomes the largest position still kept. With room for 2
        // of the positions 30, 10 and 20, the bound is 20.
        const auto last = at.begin() + (room - 1);
        std::nth_element(at.begin(), last, at.end());
        const uint64_t bound = *last;
        auto cut = std::make_shared<TKeyRun>();
        cut->reserve(static_cast<std::size_t>(room));
        // If several keys share the bound position, this is how many of them still fit: in the
        // example, 2 - 1 = 1.
        int64_t atBound = room - std::count_if(at.begin(), at.end(), [&](uint64_t a) { return a < bound; });
        // Keys are copied in the order of the run, so the shortened run is sorted without another
        // sort.
        for (const TKeyAt& key : *run)
            if (key.At < bound || (key.At == bound && atBound-- > 0))
                cut->push_back(key);
        run = std::move(cut);
    }
    m_positionKeys += static_cast<int64_t>(run->size());
    m_runs.push_back(std::move(run));
}

// Appends a summary whose records follow this one's in the input. The lineShift is added to the
// lines of its refusals, so that they count from the start of the file and not of the part.
void TProteomeSummary::Merge(const TProteomeSummary& later, int64_t lineShift)
{
    // A summary that holds no keys yet takes over the mode of the part, so a fresh one can collect
    // either kind.
    if (later.m_byPosition && !m_byPosition && m_keys.empty())
        m_byPosition = true;
    // A key with an id and a key with a position cannot be compared or named in one list. The test
    // comes before any count is added, so the totals are unchanged when it throws.
    if (m_byPosition ? !later.m_keys.empty() : later.m_positionKeys > 0)
        throw std::logic_error("summaries with two kinds of identical-sequence keys cannot merge");
    // A part without counted records has no shortest length, and its m_minLength must not be taken
    // for one.
    if (later.m_counted > 0) {
        if (m_counted == 0 || later.m_minLength < m_minLength)
            m_minLength = later.m_minLength;
        m_maxLength = std::max(m_maxLength, later.m_maxLength);
    }
    // The count is saved before the part is added to it: it is the ordinal that the first record
    // of the part receives.
    const int64_t shift = m_counted;
    m_counted += later.m_counted;
    m_residues += later.m_residues;
    for (std::size_t i = 0; i < SummaryResidueCount; ++i)
        m_composition[i] += later.m_composition[i];
    for (const auto& refused : later.m_refusedByKind) {
        const auto found = std::find_if(m_refusedByKind.begin(), m_refusedByKind.end(),
                                        [&](const auto& entry) { return entry.first == refused.first; });
        if (found == m_refusedByKind.end())
            m_refusedByKind.push_back(refused);
        else
            found->second += refused.second;
    }
    m_refused += later.m_refused;
    m_refusedExtended += later.m_refusedExtended;
    // The refusals already held come earlier in the input, so those of the part only fill the
    // places left.
    for (const TRefusal& refusal : later.m_firstRefused) {
        if (m_firstRefused.size() >= RefusedKept)
            break;
        m_firstRefused.push_back(refusal);
        m_firstRefused.back().Line += lineShift;
    }
    // The argument is the last bin of the part, so both vectors here reach at least as far before
    // the loop adds by index.
    if (later.m_lengthCounts.size() > m_lengthCounts.size())
        GrowLengthBins(later.m_lengthCounts.size() - 1);
    for (std::size_t i = 0; i < later.m_lengthCounts.size(); ++i) {
        m_lengthCounts[i] += later.m_lengthCounts[i];
        m_lengthResidues[i] += later.m_lengthResidues[i];
    }
    m_molWeight.Merge(later.m_molWeight);
    m_pI.Merge(later.m_pI);
    m_charge.Merge(later.m_charge);
    m_gravy.Merge(later.m_gravy);
    m_instability.Merge(later.m_instability);
    m_aliphatic.Merge(later.m_aliphatic);
    m_aromaticity.Merge(later.m_aromaticity);
    m_boman.Merge(later.m_boman);
    m_hmomentAlpha.Merge(later.m_hmomentAlpha);
    m_hmomentBeta.Merge(later.m_hmomentBeta);
    m_gel.Merge(later.m_gel);
    m_notM += later.m_notM;
    m_withStop += later.m_withStop;
    m_lowercase += later.m_lowercase;
    // The top lists hold ordinals and need the shift; the histograms hold none and were merged
    // without it.
    m_longest.Merge(later.m_longest, shift);
    m_shortest.Merge(later.m_shortest, shift);
    m_lowestPI.Merge(later.m_lowestPI, shift);
    m_highestPI.Merge(later.m_highestPI, shift);
    m_highestGravy.Merge(later.m_highestGravy, shift);
    m_highestInstability.Merge(later.m_highestInstability, shift);

    m_identical.reset();
    if (m_byPosition) {
        // The runs never change: shared, not copied. Kept in input order, so that a later merge
        // past the limit can cut at its place.
        SortKeys();
        for (const auto& run : later.m_runs)
            KeepRun(run);
        if (!later.m_open.empty()) {
            // The part is const, so its open keys are copied before they are sorted.
            auto open = std::make_shared<TKeyRun>(later.m_open);
            SortByKey(*open);
            KeepRun(std::move(open));
        }
        return;
    }
    // The keys, their ids re-filed under this summary's file indices.
    std::vector<uint32_t> fileMap(later.m_files.size());
    // File indices differ between summaries: file 0 of the part may be file 3 here. The map is
    // built once, so re-filing a key needs no search for its file.
    for (std::size_t f = 0; f < later.m_files.size(); ++f)
        fileMap[f] = FileIndex(later.m_files[f]);
    // Room as push_back makes it, at least doubling: room for just these keys would move every
    // key merged so far at every merge, quadratic in the parts.
    if (const std::size_t keys = m_keys.size() + later.m_keys.size(); keys > m_keys.capacity())
        m_keys.reserve(std::max(keys, 2 * m_keys.capacity()));
    if (const std::size_t ids = m_ids.size() + later.m_ids.size(); ids > m_ids.capacity())
        m_ids.reserve(std::max(ids, 2 * m_ids.capacity()));
    // The key is copied because its IdAt must change to the entry's new place in this summary's
    // m_ids.
    for (TSequenceKey key : later.m_keys) {
        if (static_cast<int64_t>(m_keys.size()) >= m_identicalLimit)
            break;
        uint32_t file;
        std::memcpy(&file, later.m_ids.data() + key.IdAt, 4);
        const auto idLength = static_cast<unsigned char>(later.m_ids[key.IdAt + 4]);
        // The old offset is saved before IdAt is overwritten, as the id is still to be copied from
        // there.
        const std::size_t from = key.IdAt;
        key.IdAt = m_ids.size();
        char head[4];
        std::memcpy(head, &fileMap[file], 4);
        m_ids.append(head, 4);
        // The length byte and the id are copied in one step, from + 4 being the place of the
        // length byte. For an id of 6 characters that is 7 bytes after the 4 of the new file
        // index.
        m_ids.append(later.m_ids, from + 4, 1 + idLength);
        m_keys.push_back(key);
    }
    m_identical.reset();
}

// The result is cached until a record is added or a part merged, and the reference points into
// that cache, so it is not to be held across such a change. The method is const but fills the
// cache, so two threads must not make the first call on one summary together.
const TIdenticalSequences& TProteomeSummary::Identical() const
{
    if (m_identical)
        return *m_identical;
    // One range covers all hashes. No source of records is passed, so groups are told apart by
    // hash alone.
    if (m_byPosition) {
        TIdenticalSearch search(*this, 1);
        search.Search(0);
        return m_identical.emplace(search.Finish());
    }
    TIdenticalSequences& result = m_identical.emplace();
    result.Compared = static_cast<int64_t>(m_keys.size());
    // Fewer keys than counted records means that the limit cut the search short.
    result.Stopped = result.Compared < m_counted;
    // The hashes sorted with their record's place, side by side rather than through an index,
    // which would fetch a key from anywhere at every comparison.
    struct THashAt {
        uint64_t High, Low;
        uint32_t At;
    };
    std::vector<THashAt> sorted(m_keys.size());
    for (std::size_t i = 0; i < m_keys.size(); ++i)
        sorted[i] = {m_keys[i].High, m_keys[i].Low, static_cast<uint32_t>(i)};
    std::sort(sorted.begin(), sorted.end(), [](const THashAt& x, const THashAt& y) {
        if (x.High != y.High)
            return x.High < y.High;
        if (x.Low != y.Low)
            return x.Low < y.Low;
        // Equal hashes are ordered by place, so the first entry of a group is its earliest record,
        // which breaks ties between groups and leads the ids shown.
        return x.At < y.At;
    });
    std::vector<uint32_t> order(sorted.size());
    for (std::size_t i = 0; i < sorted.size(); ++i)
        order[i] = sorted[i].At;
    // Only the order is needed from here on, so the hashes are released before the groups are
    // collected.
    sorted = {};
    struct TGroup {
        std::size_t From, Count;
    };
    std::vector<TGroup> largest; // by size, then by the first record's place
    const auto order_of = [&](const TGroup& g) { return order[g.From]; };
    const auto better = [&](const TGroup& a, const TGroup& b) {
        return a.Count != b.Count ? a.Count > b.Count : order_of(a) < order_of(b);
    };
    // Steps from one stretch of equal hashes to the next. For hashes A A B C C C it finds
    // stretches of 2, 1 and 3, which makes 2 groups with 5 records.
    for (std::size_t i = 0; i < order.size();) {
        std::size_t j = i + 1;
        while (j < order.size() && m_keys[order[j]].High == m_keys[order[i]].High &&
               m_keys[order[j]].Low == m_keys[order[i]].Low)
            ++j;
        if (j - i > 1) {
            ++result.Groups;
            result.Records += static_cast<int64_t>(j - i);
            const TGroup g{i, j - i};
            // The list stays sorted and short, so a group that cannot beat its last entry is
            // counted above but not inserted.
            if (largest.size() < LargestGroups || better(g, largest.back())) {
                largest.insert(std::upper_bound(largest.begin(), largest.end(), g, better), g);
                if (largest.size() > LargestGroups)
                    largest.pop_back();
            }
        }
        i = j;
    }
    for (const TGroup& g : largest) {
        TIdenticalGroup& out = result.Largest.emplace_back();
        out.Records = static_cast<int64_t>(g.Count);
        out.Length = m_keys[order[g.From]].Length;
        // At most IdsShown ids are listed, while Records holds the full size of the group.
        for (std::size_t k = 0; k < g.Count && k < IdsShown; ++k) {
            const TSequenceKey& key = m_keys[order[g.From + k]];
            uint32_t file;
            std::memcpy(&file, m_ids.data() + key.IdAt, 4);
            const auto idLength = static_cast<unsigned char>(m_ids[key.IdAt + 4]);
            // The id starts 5 bytes into its entry, after the file index and the length byte.
            out.Ids.push_back(m_files[file] + ": " + m_ids.substr(key.IdAt + 5, idLength));
        }
    }
    return result;
}

// ---- the search by position ----

namespace {

using TKeyAt = TProteomeSummary::TKeyAt;

// A group found, or a part of one that the residues tell apart.
struct TGroupFound {
    int64_t Records = 0;
    uint64_t First = 0; // the first record's position: the tie-breaker, as the input order
    int32_t Length = 0;
    std::vector<uint64_t> Shown; // the first IdsShown records' positions
};

// Puts the group with more records first and, among equals, the one that starts earlier in the
// input.
bool Larger(const TGroupFound& a, const TGroupFound& b) noexcept
{
    return a.Records != b.Records ? a.Records > b.Records : a.First < b.First;
}

// Residues up to this many bytes are kept to compare the other records of a group with; a longer
// first record is read again for each.
constexpr std::size_t CachedResidues = std::size_t{1} << 20;

// Two records' residues, read side by side: the same.
bool SameResidues(TRecordSource::TRecord& a, TRecordSource::TRecord& b)
{
    // Each side has its own buffer, refilled only when it is used up, so the two records may be
    // cut into chunks differently. MKV and L against M and KVL is compared in steps of 1, 2 and 1
    // bytes.
    std::string x, y;
    std::size_t xi = 0, yi = 0;
    bool xEnd = false, yEnd = false;
    for (;;) {
        if (xi == x.size() && !xEnd) {
            x.clear();
            xi = 0;
            xEnd = !a.More(x);
        }
        if (yi == y.size() && !yEnd) {
            y.clear();
            yi = 0;
            yEnd = !b.More(y);
        }
        const bool xOut = xi == x.size() && xEnd, yOut = yi == y.size() && yEnd;
        // The records are the same only if both run out together; if one ends first, it is merely
        // the beginning of the other.
        if (xOut || yOut)
            return xOut && yOut;
        const std::size_t n = std::min(x.size() - xi, y.size() - yi);
        if (std::memcmp(x.data() + xi, y.data() + yi, n) != 0)
            return false;
        xi += n;
        yi += n;
    }
}

} // namespace

// What the ranges of a search have in common. The summary is held by reference and the source by
// pointer, so both must outlive the search; the runs are shared and never written.
struct TIdenticalSearch::TState {
    const TProteomeSummary& Summary;
    const TRecordSource* Source;
    std::vector<std::shared_ptr<const TProteomeSummary::TKeyRun>> Runs;
    struct TFound {
        int64_t Groups = 0, Records = 0;
        std::vector<TGroupFound> Largest; // by Larger, at most LargestGroups
    };
    // A search of one range writes to its own entry alone, and Finish puts the entries together.
    std::vector<TFound> Found; // one per range

    // Counts a group and keeps it if it is among the largest of its range. The members must not be
    // empty and must be in input order, as the first is the tie-breaker and the leading ones are
    // shown.
    static void Add(TFound& found, const std::vector<uint64_t>& members, int32_t length)
    {
        ++found.Groups;
        found.Records += static_cast<int64_t>(members.size());
        TGroupFound g;
        g.Records = static_cast<int64_t>(members.size());
        g.First = members.front();
        g.Length = length;
        // A group that will not be kept is turned away before its positions are copied.
        if (found.Largest.size() >= TProteomeSummary::LargestGroups && !Larger(g, found.Largest.back()))
            return;
        g.Shown.assign(members.begin(), members.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(
                                                              members.size(), TProteomeSummary::IdsShown)));
        found.Largest.insert(std::upper_bound(found.Largest.begin(), found.Largest.end(), g, Larger), std::move(g));
        if (found.Largest.size() > TProteomeSummary::LargestGroups)
            found.Largest.pop_back();
    }

    // Records of one hash, in input order: split by their residues.
    void Check(TFound& found, const std::vector<uint64_t>& members, uint64_t high, uint64_t low) const
    {
        // A single record is no group. This also covers the last call of a search whose range held
        // no keys.
        if (members.size() < 2)
            return;
        // Without a source the hash alone decides, and the length stays 0 because a key does not
        // hold it.
        if (!Source) {
            Add(found, members, 0);
            return;
        }
        // Records whose residues proved equal. The first member stands for the class, and new
        // records are compared with it alone.
        struct TClass {
            std::vector<uint64_t> Members;
            std::string Residues; // the first record's, when it is short enough to keep
            bool Cached = true;
            int32_t Length = 0;
        };
        std::vector<TClass> classes;
        std::string chunk;
        // A record joins the first class it matches or opens a new one. If positions 10, 20 and 30
        // share a hash but only 10 and 30 have equal residues, the classes are {10, 30} and {20},
        // and only the first is reported.
        for (const uint64_t at : members) {
            bool placed = false;
            for (TClass& c : classes) {
                // The record is opened anew for each class, since the comparison with the class
                // before has already read from it.
                const std::unique_ptr<TRecordSource::TRecord> record = Source->Open(at);
                bool same = true;
                if (c.Cached) {
                    std::size_t seen = 0;
                    // The result so far is tested before the next read, so reading stops at the
                    // first chunk that differs.
                    for (chunk.clear(); same && record->More(chunk); chunk.clear()) {
                        // The size is tested first, so memcmp does not read past the end of the
                        // kept residues.
                        same = seen + chunk.size() <= c.Residues.size() &&
                               std::memcmp(c.Residues.data() + seen, chunk.data(), chunk.size()) == 0;
                        seen += chunk.size();
                    }
                    // A record that ends early has matched so far without being equal, so the
                    // lengths must agree too.
                    same = same && seen == c.Residues.size();
                } else {
                    // The first record was too long to keep, so it is read again next to this one.
                    same = SameResidues(*Source->Open(c.Members.front()), *record);
                }
                if (same) {
                    c.Members.push_back(at);
                    placed = true;
                    break;
                }
            }
            if (placed)
                continue;
            // The first record of its residues: read whole, its hash must be its key's (else the
            // input is no longer what was counted).
            TClass& c = classes.emplace_back();
            c.Members.push_back(at);
            const std::unique_ptr<TRecordSource::TRecord> record = Source->Open(at);
            TSequenceHasher hasher;
            int64_t length = 0;
            for (chunk.clear(); record->More(chunk); chunk.clear()) {
                hasher.Add(chunk);
                length += static_cast<int64_t>(chunk.size());
                // Once a chunk does not fit, Cached stays false and no later chunk is added, so
                // the kept text can never have a gap.
                if (c.Cached && c.Residues.size() + chunk.size() <= CachedResidues)
                    c.Residues += chunk;
                else
                    c.Cached = false;
            }
            if (!c.Cached)
                c.Residues = {};
            const std::array<uint64_t, 2> hash = hasher.Finish();
            const std::array<uint64_t, 2>& mask = Summary.m_hashMask;
            // The keys were stored masked, so the new hash is masked before it is compared. The
            // length is tested here too because it is stored in 32 bits just below.
            if ((hash[0] & mask[0]) != high || (hash[1] & mask[1]) != low ||
                length > std::numeric_limits<int32_t>::max())
                throw std::runtime_error("the input changed while it was read");
            c.Length = static_cast<int32_t>(length);
        }
        // A class of one record shared its hash with others but not its residues, so it is no
        // group.
        for (const TClass& c : classes)
            if (c.Members.size() > 1)
                Add(found, c.Members, c.Length);
    }
};

// Takes its own list of the summary's runs without copying the keys. Search is to be called once
// for each range from 0 to Ranges() - 1, and Finish after all of them.
TIdenticalSearch::TIdenticalSearch(const TProteomeSummary& summary, std::size_t ranges, const TRecordSource* source)
    : m_state(std::make_unique<TState>(TState{summary, source, summary.m_runs, {}}))
{
    // The summary is const, so keys not yet in a run are copied and sorted here as one more run.
    if (!summary.m_open.empty()) {
        auto open = std::make_shared<TProteomeSummary::TKeyRun>(summary.m_open);
        SortByKey(*open);
        m_state->Runs.push_back(std::move(open));
    }
    // At least one range exists even if 0 was asked for, so Search(0) is valid.
    m_state->Found.resize(std::max<std::size_t>(ranges, 1));
}

TIdenticalSearch::~TIdenticalSearch() = default;

std::size_t TIdenticalSearch::Ranges() const noexcept
{
    return m_state->Found.size();
}

// Merges the part of each run that lies in the range and cuts the merged keys into stretches of
// equal hash. Equal hashes have equal high bits and so fall into one range, which means that no
// group is split between two searches.
void TIdenticalSearch::Search(std::size_t range)
{
    TState& s = *m_state;
    const std::size_t ranges = s.Found.size();
    // Range r holds the hashes whose high 64 bits lie in [r, r + 1) * 2^64 / ranges.
    const auto bound = [&](std::size_t r) {
        // The shift by 64 needs a type of 128 bits. With 4 ranges, range 1 starts at 2^62 and
        // range 3 at 3 * 2^62.
        __extension__ typedef unsigned __int128 TWide;
        return static_cast<uint64_t>((static_cast<TWide>(r) << 64) / ranges);
    };
    struct TCursor {
        const TKeyAt* At;
        const TKeyAt* End;
    };
    std::vector<TCursor> heap;
    const auto byHigh = [](const TKeyAt& key, uint64_t high) { return key.High < high; };
    for (const auto& run : s.Runs) {
        const TKeyAt* begin = run->data();
        const TKeyAt* end = run->data() + run->size();
        // Runs are sorted, so a binary search finds both ends of the range.
        if (range > 0)
            begin = std::lower_bound(begin, end, bound(range), byHigh);
        // The last range has no upper bound to search for: it would be 2^64, which does not fit in
        // 64 bits.
        if (range + 1 < ranges)
            end = std::lower_bound(begin, end, bound(range + 1), byHigh);
        if (begin != end)
            heap.push_back({begin, end});
    }
    // The k-way merge: the smallest key on top.
    const auto later = [](const TCursor& a, const TCursor& b) { return KeyBefore(*b.At, *a.At); };
    std::make_heap(heap.begin(), heap.end(), later);
    TState::TFound& found = s.Found[range];
    std::vector<uint64_t> members;
    uint64_t high = 0, low = 0;
    while (!heap.empty()) {
        // Moves the cursor with the smallest key to the back, where it is advanced, and then
        // either dropped at the end of its run or put back into the heap.
        std::pop_heap(heap.begin(), heap.end(), later);
        TCursor& top = heap.back();
        const TKeyAt key = *top.At++;
        if (top.At == top.End)
            heap.pop_back();
        else
            std::push_heap(heap.begin(), heap.end(), later);
        // A different hash closes the group collected so far, since no equal key can follow in
        // sorted order.
        if (!members.empty() && (key.High != high || key.Low != low)) {
            s.Check(found, members, high, low);
            members.clear();
        }
        high = key.High;
        low = key.Low;
        // Equal hashes leave the heap by position, even from different runs, so members are in
        // input order as Check expects.
        members.push_back(key.At);
    }
    // No key follows the last group to close it, so it is checked after the loop.
    s.Check(found, members, high, low);
}

// Adds up the ranges, which is exact because each group lies in one of them. The largest groups
// overall are among the largest of each range, so the short lists are enough to choose from.
TIdenticalSequences TIdenticalSearch::Finish()
{
    const TState& s = *m_state;
    TIdenticalSequences result;
    result.Compared = s.Summary.m_positionKeys;
    result.Stopped = result.Compared < s.Summary.m_counted;
    std::vector<TGroupFound> largest;
    for (const TState::TFound& found : s.Found) {
        result.Groups += found.Groups;
        result.Records += found.Records;
        largest.insert(largest.end(), found.Largest.begin(), found.Largest.end());
    }
    std::sort(largest.begin(), largest.end(), Larger);
    if (largest.size() > TProteomeSummary::LargestGroups)
        largest.resize(TProteomeSummary::LargestGroups);
    for (const TGroupFound& g : largest) {
        TIdenticalGroup& out = result.Largest.emplace_back();
        out.Records = g.Records;
        out.Length = g.Length;
        // Names are read from the source only now, for the few records that are shown.
        if (s.Source)
            for (const uint64_t at : g.Shown)
                out.Ids.push_back(s.Source->Open(at)->Name());
    }
    return result;
}

// Turns the counts of the twenty standard residues into totals for each classification in the
// table. Extended residues and stops are left out.
TClassTotals TProteomeSummary::Classes(const TAminoAcids& table) const
{
    TClassTotals t;
    const auto add = [](auto& counts, uint8_t cls, int64_t n) {
        // Classes are numbered from 1 here: class 0, or a number past the end of the totals, adds
        // nothing.
        if (cls >= 1 && cls < counts.size())
            counts[cls] += n;
    };
    for (std::size_t i = 0; i < 20; ++i) {
        // The first 20 places of the composition follow the order of SummaryResidueLetters, so one
        // index serves both.
        const TAminoAcid& aa = table[SummaryResidueLetters[i]];
        const int64_t n = m_composition[i];
        add(t.Structure, aa.StructClass, n);
        add(t.Volume, aa.VolumeClass, n);
        add(t.ChargePolarity, aa.ChargePolarityClass, n);
        add(t.Polarity, aa.PolarityClass, n);
        add(t.Charge, aa.ChargeClass, n);
        add(t.Hydropathy, aa.HydropathyClass, n);
        add(t.Diet, aa.DietClass, n);
        add(t.Metabolism, aa.MetabolismClass, n);
    }
    return t;
}

// ---- the counter ----

namespace {

// These texts are the keys under which refusals are tallied, so two kinds with the same text would
// be counted as one. They are literals, so the returned view stays valid.
std::string_view KindName(TWalkError::TKind kind) noexcept
{
    switch (kind) {
    case TWalkError::TKind::Format:
        return "Invalid 3-letter code format";
    case TWalkError::TKind::Code1:
        return "Invalid IUP/IUPAC code";
    case TWalkError::TKind::Code3:
        return "Invalid 3-letter code";
    case TWalkError::TKind::TooLong:
        return "The protein sequence is too long to be counted";
    case TWalkError::TKind::NoData:
        return "No data read from aa.txt";
    case TWalkError::TKind::None:
        break;
    }
    return {};
}

} // namespace

namespace {

// The Boman index from the counts, with some of the 20; the moments from the residues, when held.
void PeptideFacts(const TComposition& composition, std::optional<std::string_view> residues,
                  TProteomeSummary::TRecordFacts& facts)
{
    std::array<int64_t, 20> twenty{};
    int64_t valued = 0;
    // The first 20 places of the composition are the standard residues; the rest, extended
    // residues and the stop, have no part in this index.
    for (std::size_t i = 0; i < twenty.size(); ++i) {
        twenty[i] = composition[i];
        valued += composition[i];
    }
    // With none of the twenty present the index is left unset, so AddCounted does not enter a
    // value for the record.
    if (valued > 0)
        facts.BomanIndex = BomanIndex(twenty);
    if (residues && !residues->empty())
        facts.HMoments = HelixAndStrandMoments(*residues, TPeptideOptions{}.HMomentWindow);
}

} // namespace

TProteomeCounter::TProteomeCounter(const TSummaryOptions& options, const TAminoAcids& table)
    : m_options(options), m_table(table), m_walker(options.Walk, table)
{
    m_properties.Residues = options.Walk.Residues;
    // A set of pK values chosen by the caller comes first; Bjellqvist's is used when none is
    // given.
    m_properties.PKSet = options.PKSet ? options.PKSet : &BjellqvistPKSet;
}

// Call this before the first record of a file: the line numbers of refusals are counted from
// m_lineEnds, which restarts at 0.
void TProteomeCounter::Start(std::string_view file) noexcept
{
    m_file = file;
    m_lineEnds = 0;
}

// Walks a record that is held whole and reports it as counted or refused. Records of a file must
// come in order, because the lines of each are counted on from the end of the one before.
void TProteomeCounter::Take(const TFastaRecord& record, TProteomeSummary& summary)
{
    const int64_t headerLine = m_lineEnds + 1;
    const int64_t bodyLine = record.HasHeader ? headerLine + 1 : headerLine;
    // The counters are reused for all records, so the last one's counts have to go first.
    m_counters.Zero();
    const TRecordWalk walk = m_walker.Walk(record.Body, m_counters);
    // Updated before any return, so that blank or refused records still move the line count on for
    // those after them.
    m_lineEnds = bodyLine - 1 + walk.LineEnds;
    // Blank lines before the first header are no protein.
    if (!record.HasHeader && !walk.Error && m_counters.ResidueCount == 0)
        return;
    std::string_view id = record.HasHeader ? record.Header.substr(0, record.Header.find(' ')) : SomeUnknownProtein;

    const auto flags = [&](bool& hasStop, bool& lowercase) {
        hasStop = record.Body.find('*') != std::string_view::npos;
        lowercase = !m_options.Walk.Code3 &&
                    std::any_of(record.Body.begin(), record.Body.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    };
    bool hasStop = false, lowercase = false;
    if (walk.Error) {
        flags(hasStop, lowercase);
        TRefusal refusal;
        refusal.File = m_file;
        refusal.Id = id;
        refusal.Message = walk.Error.Text() + "!";
        refusal.Line = headerLine;
        // A negative offset means that the error has no place in the body, and the refusal then
        // keeps the line of the header.
        if (walk.ErrorOffset >= 0) {
            const TLineColumn at = LineColumnAt(record.Body, static_cast<std::size_t>(walk.ErrorOffset));
            refusal.Line = bodyLine + at.LineEnds;
            refusal.Column = at.Column;
        }
        // The last argument is true only when the standard set refused a code that the extended
        // set has.
        summary.AddRefused(refusal, KindName(walk.Error.Kind), hasStop, lowercase,
                           m_options.Walk.Residues == TResidueSet::Standard &&
                               ExtendedSetCode(walk.Error, m_options.Walk));
        return;
    }

    // The residues without the trailing stop that the extended set drops.
    const std::string_view body =
        walk.Stop ? record.Body.substr(0, TrailingStopAt(record.Body, m_options.Walk.Residues)) : record.Body;
    if (m_options.Walk.Code3) {
        flags(hasStop, lowercase);
    } else {
        // A counted 1-letter record holds no '*' but a dropped trailing one, and lowercase codes
        // only where they are allowed.
        hasStop = walk.Stop;
        lowercase = m_options.Walk.LowercaseCode1 &&
                    std::any_of(body.begin(), body.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    }
    // The counts of the walk above are used again here, and the residues in m_residues are read
    // below, so this call has to come after the walk and before the facts are filled in.
    const TProteinProperties properties =
        ComputeWalkedProperties(body, m_options.Walk, m_counters, m_table, m_properties, m_residues);
    TComposition composition{};
    // AACounts keeps its residues from index 1 on, the composition from 0.
    for (std::size_t i = 0; i < 20; ++i)
        composition[i] = m_counters.AACounts[i + 1];
    for (std::size_t i = 0; i < ExtendedResidues.size(); ++i)
        composition[20 + i] = m_counters.ExtendedCounts[i];
    // The last place of the composition counts trailing stops, at most one for a record.
    composition[SummaryResidueCount - 1] = walk.Stop ? 1 : 0;
    TProteomeSummary::TRecordFacts facts;
    // The facts only point at members and locals of this call. AddCounted copies what it keeps, so
    // they need not live longer.
    facts.File = m_file;
    facts.Id = id;
    facts.Residues = m_residues;
    facts.Position = m_positionBase + record.Offset;
    facts.Properties = &properties;
    facts.Composition = &composition;
    // The moments need the residues at hand, which TakePiece does not have. A body of the piece
    // size or more goes without them here as well, so the result does not depend on how the body
    // was delivered.
    const bool whole = m_pieceSize == 0 || record.Body.size() < m_pieceSize;
    PeptideFacts(composition, whole ? std::optional<std::string_view>(m_residues) : std::nullopt, facts);
    facts.HasStop = hasStop;
    facts.Lowercase = lowercase;
    summary.AddCounted(facts);
}

namespace {

// Plain bytes of fixed-size values, strings and vectors with their lengths first.
class TSummaryWriter {
public:
    // Copies the value as it lies in memory, so the bytes depend on the byte order and the type
    // sizes of the platform that wrote them.
    template <class T>
    void Put(const T& value)
    {
        // Types that own memory must not end up here, as their pointers would be written instead
        // of their contents.
        static_assert(std::is_trivially_copyable_v<T>);
        m_bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    // The length goes first as 64 bits: a text of 3 characters takes 8 + 3 = 11 bytes.
    void Put(const std::string& text)
    {
        Put(static_cast<uint64_t>(text.size()));
        m_bytes.append(text);
    }
    // Items go through Put one by one, so vectors of strings work as well as vectors of plain
    // values.
    template <class T>
    void Put(const std::vector<T>& values)
    {
        Put(static_cast<uint64_t>(values.size()));
        for (const T& value : values)
            Put(value);
    }
    std::string Take() { return std::move(m_bytes); }

private:
    std::string m_bytes;
};

// Reads back what TSummaryWriter wrote, in the same order, and throws when the bytes run out. It
// holds only a view, so the bytes must outlive it.
class TSummaryReader {
public:
    explicit TSummaryReader(std::string_view bytes) : m_bytes(bytes) {}
    template <class T>
    void Get(T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        Need(sizeof value);
        std::memcpy(&value, m_bytes.data() + m_at, sizeof value);
        m_at += sizeof value;
    }
    void Get(std::string& text)
    {
        const uint64_t size = Size(1);
        text.assign(m_bytes.substr(m_at, size));
        m_at += size;
    }
    template <class T>
    void Get(std::vector<T>& values)
    {
        // An item takes at least one byte, so a count larger than the bytes left is refused before
        // the vector is resized for it.
        values.resize(Size(1));
        for (T& value : values)
            Get(value);
    }
    bool AtEnd() const noexcept { return m_at == m_bytes.size(); }

private:
    // A count of items at least `least` bytes each, checked against the bytes left.
    uint64_t Size(std::size_t least)
    {
        uint64_t n = 0;
        Get(n);
        // Dividing the bytes left, instead of multiplying the count, keeps a huge count from
        // overflowing.
        if (n > (m_bytes.size() - m_at) / least)
            throw std::runtime_error("damaged proteome summary bytes");
        return n;
    }
    void Need(std::size_t n) const
    {
        // m_at never passes the end, so the subtraction cannot wrap around.
        if (m_bytes.size() - m_at < n)
            throw std::runtime_error("damaged proteome summary bytes");
    }
    std::string_view m_bytes;
    std::size_t m_at = 0;
};

// Serves writing and reading alike: io either puts a field or gets it, so both directions follow
// this one order.
template <class TIo, class THist>
void Histogram(TIo& io, THist& h)
{
    io(h.Low);
    io(h.High);
    io(h.Bins);
    io(h.Below);
    io(h.Above);
    io(h.Count);
    io(h.Sum);
    io(h.Min);
    io(h.Max);
}

} // namespace

// Every member but the cache of Identical(), in one order for both directions. Its arguments are
// callables and members, which parentheses would not make safer.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define ORMIDEX_SUMMARY_FIELDS(io, s, refusals, topRecords, positionKeys)                                              \
    io(s.m_counted);                                                                                                   \
    io(s.m_refused);                                                                                                   \
    io(s.m_refusedExtended);                                                                                           \
    io(s.m_residues);                                                                                                  \
    io(s.m_composition);                                                                                               \
    refusals(s.m_refusedByKind, s.m_firstRefused);                                                                     \
    io(s.m_minLength);                                                                                                 \
    io(s.m_maxLength);                                                                                                 \
    io(s.m_lengthCounts);                                                                                              \
    io(s.m_lengthResidues);                                                                                            \
    for (auto* h : {&s.m_molWeight, &s.m_pI, &s.m_charge, &s.m_gravy, &s.m_instability, &s.m_aliphatic,                \
                    &s.m_aromaticity, &s.m_boman, &s.m_hmomentAlpha, &s.m_hmomentBeta})                                \
        Histogram(io, *h);                                                                                             \
    io(s.m_gel.XLow);                                                                                                  \
    io(s.m_gel.XHigh);                                                                                                 \
    io(s.m_gel.YLow);                                                                                                  \
    io(s.m_gel.YHigh);                                                                                                 \
    io(s.m_gel.XBins);                                                                                                 \
    io(s.m_gel.YBins);                                                                                                 \
    io(s.m_gel.Cells);                                                                                                 \
    io(s.m_notM);                                                                                                      \
    io(s.m_withStop);                                                                                                  \
    io(s.m_lowercase);                                                                                                 \
    for (auto* records :                                                                                               \
         {&s.m_longest, &s.m_shortest, &s.m_lowestPI, &s.m_highestPI, &s.m_highestGravy, &s.m_highestInstability})     \
        topRecords(*records);                                                                                          \
    io(s.m_files);                                                                                                     \
    io(s.m_keys);                                                                                                      \
    io(s.m_identicalLimit);                                                                                            \
    io(s.m_ids);                                                                                                       \
    positionKeys(s)
// NOLINTEND(bugprone-macro-parentheses)

std::string TProteomeSummary::Serialized() const
{
    TSummaryWriter out;
    const auto io = [&](const auto& value) { out.Put(value); };
    // These entries hold strings, so each is written field by field after the number of entries.
    // FromSerialized reads them in the same order.
    const auto refusals = [&](const auto& kinds, const std::vector<TRefusal>& first) {
        out.Put(static_cast<uint64_t>(kinds.size()));
        for (const auto& [kind, n] : kinds) {
            out.Put(kind);
            out.Put(n);
        }
        out.Put(static_cast<uint64_t>(first.size()));
        for (const TRefusal& r : first) {
            out.Put(r.File);
            out.Put(r.Id);
            out.Put(r.Line);
            out.Put(r.Column);
            out.Put(r.Message);
        }
    };
    const auto top = [&](const TTopRecords& t) {
        out.Put(static_cast<uint64_t>(t.m_records.size()));
        for (const TNamedRecord& r : t.m_records) {
            out.Put(r.Value);
            out.Put(r.File);
            out.Put(r.Id);
            out.Put(r.Ordinal);
        }
    };
    const auto positionKeys = [&](const TProteomeSummary& summary) {
        // Runs of 3 and 2 keys with 1 open key are written as the sizes 3 and 2 and one list of 6
        // keys; what the sizes do not cover is open.
        TKeyRun keys; // the runs one after the other, then the keys not yet sorted
        std::vector<uint64_t> runSizes;
        for (const auto& run : summary.m_runs) {
            keys.insert(keys.end(), run->begin(), run->end());
            runSizes.push_back(run->size());
        }
        keys.insert(keys.end(), summary.m_open.begin(), summary.m_open.end());
        out.Put(static_cast<uint8_t>(summary.m_byPosition ? 1 : 0));
        out.Put(runSizes);
        out.Put(keys);
    };
    ORMIDEX_SUMMARY_FIELDS(io, (*this), refusals, top, positionKeys);
    return out.Take();
}

// Fills a new summary in the order in which Serialized wrote it. Damage that is noticed raises
// runtime_error, and no partly read summary is returned.
TProteomeSummary TProteomeSummary::FromSerialized(std::string_view bytes)
{
    TProteomeSummary s;
    TSummaryReader in(bytes);
    const auto io = [&](auto& value) { in.Get(value); };
    // Reads the number of entries. Each takes at least one byte, so a number above the size of the
    // input is refused before room is made for it.
    const auto count = [&] {
        uint64_t n = 0;
        in.Get(n);
        if (n > bytes.size())
            throw std::runtime_error("damaged proteome summary bytes");
        return n;
    };
    const auto refusals = [&](auto& kinds, std::vector<TRefusal>& first) {
        kinds.resize(count());
        for (auto& [kind, n] : kinds) {
            in.Get(kind);
            in.Get(n);
        }
        first.resize(count());
        for (TRefusal& r : first) {
            in.Get(r.File);
            in.Get(r.Id);
            in.Get(r.Line);
            in.Get(r.Column);
            in.Get(r.Message);
        }
    };
    const auto top = [&](TTopRecords& t) {
        t.m_records.resize(count());
        for (TNamedRecord& r : t.m_records) {
            in.Get(r.Value);
            in.Get(r.File);
            in.Get(r.Id);
            in.Get(r.Ordinal);
        }
    };
    const auto positionKeys = [&](TProteomeSummary& summary) {
        uint8_t byPosition = 0;
        std::vector<uint64_t> runSizes;
        TKeyRun keys;
        in.Get(byPosition);
        // The flag was written as 0 or 1, so another value means damage.
        if (byPosition > 1)
            throw std::runtime_error("damaged proteome summary bytes");
        summary.m_byPosition = byPosition == 1;
        in.Get(runSizes);
        in.Get(keys);
        std::size_t from = 0;
        for (const uint64_t size : runSizes) {
            // The sizes come from the input. Comparing with what is left, instead of adding to
            // from, cannot overflow.
            if (size > keys.size() - from)
                throw std::runtime_error("damaged proteome summary bytes");
            auto run = std::make_shared<TKeyRun>(keys.begin() + static_cast<std::ptrdiff_t>(from),
                                                 keys.begin() + static_cast<std::ptrdiff_t>(from + size));
            // Search uses binary search and merging on the runs; in an unsorted run, equal hashes
            // could lie apart and their group would be missed.
            if (!std::is_sorted(run->begin(), run->end(), KeyBefore))
                throw std::runtime_error("damaged proteome summary bytes");
            summary.m_runs.push_back(std::move(run));
            from += size;
        }
        summary.m_open.assign(keys.begin() + static_cast<std::ptrdiff_t>(from), keys.end());
        // The number of keys is not stored on its own but follows from the list, so the two cannot
        // disagree.
        summary.m_positionKeys = static_cast<int64_t>(keys.size());
    };
    ORMIDEX_SUMMARY_FIELDS(io, s, refusals, top, positionKeys);
    // Bytes left over mean that the input does not match the field list, even though each field
    // could be read.
    if (!in.AtEnd())
        throw std::runtime_error("damaged proteome summary bytes");
    return s;
}

#undef ORMIDEX_SUMMARY_FIELDS

// Takes a record in one or more pieces, which must come in order: Continued is false on the first
// and Continues is false on the last. What has to survive between calls is in m_pieces,
// m_counters, m_facts and m_walker, so the pieces of two records must not be mixed. A record in a
// single piece goes to Take.
void TProteomeCounter::TakePiece(const TFastaRecord& piece, TProteomeSummary& summary)
{
    if (!piece.Continued && !piece.Continues) {
        Take(piece, summary);
        return;
    }
    // A body in pieces: walked as it comes, its residues decoded and hashed as they come; nothing
    // of it is kept but a 3-letter code cut in two.
    TPieces& p = m_pieces;
    // The first piece clears everything the last record left behind. The header is copied, as it
    // is needed again when the final piece arrives.
    if (!piece.Continued) {
        p.HasHeader = piece.HasHeader;
        p.Header.assign(piece.Header);
        p.Offset = piece.Offset;
        p.Pending.clear();
        p.Hasher.Reset();
        p.Length = 0;
        p.First = 0;
        p.HasStop = p.Lowercase = false;
        m_counters.Zero();
        m_walker.Begin(m_counters, &m_facts, m_properties.Residues);
    }
    // The second argument tells the walker whether this is the end of the body.
    m_walker.Feed(piece.Body, !piece.Continues);
    // The kept codes but '*': a record the walk accepts holds none but its trailing stop, which
    // its residues leave out.
    for (const char c : piece.Body) {
        p.HasStop = p.HasStop || c == '*';
        p.Lowercase = p.Lowercase || (c >= 'a' && c <= 'z');
        if (!IsDroppedFromSequence(c, TLineEnds::LfOrCr) && c != '*')
            p.Pending.push_back(c);
    }
    // Only whole codes can be decoded. With 3-letter codes, AlaGl gives 3 characters to decode
    // now, and Gl waits for the next piece.
    const std::size_t whole = m_options.Walk.Code3 ? p.Pending.size() / 3 * 3 : p.Pending.size();
    // The length is stored in 32 bits, so nothing more is decoded or hashed once it has passed
    // that range.
    if (whole > 0 && p.Length <= std::numeric_limits<int32_t>::max()) {
        const std::string decoded =
            DecodeResidues(std::string_view(p.Pending).substr(0, whole), m_options.Walk, m_table);
        // The first residue is all that is kept of the sequence itself, for the count of proteins
        // that do not start with M.
        if (p.Length == 0 && !decoded.empty())
            p.First = decoded.front();
        p.Length += static_cast<int64_t>(decoded.size());
        p.Hasher.Add(decoded);
    }
    p.Pending.erase(0, whole);
    if (piece.Continues)
        return;

    // From here on the record is complete, and it is reported as in Take: the same line count, the
    // same treatment of blank lines before a header, and the same id.
    const TRecordWalk walk = m_walker.End();
    const int64_t headerLine = m_lineEnds + 1;
    const int64_t bodyLine = p.HasHeader ? headerLine + 1 : headerLine;
    m_lineEnds = bodyLine - 1 + walk.LineEnds;
    if (!p.HasHeader && !walk.Error && m_counters.ResidueCount == 0)
        return;
    const std::string_view id =
        p.HasHeader ? std::string_view(p.Header).substr(0, p.Header.find(' ')) : SomeUnknownProtein;
    const bool lowercase = !m_options.Walk.Code3 && p.Lowercase;
    if (walk.Error) {
        TRefusal refusal;
        refusal.File = m_file;
        refusal.Id = id;
        refusal.Message = walk.Error.Text() + "!";
        refusal.Line = headerLine;
        if (walk.ErrorOffset >= 0) {
            refusal.Line = bodyLine + walk.ErrorAt.LineEnds;
            refusal.Column = walk.ErrorAt.Column;
        }
        summary.AddRefused(refusal, KindName(walk.Error.Kind), p.HasStop, lowercase);
        return;
    }
    // The properties come from what the walker gathered in m_facts while it was fed, as the
    // residues are no longer there.
    const TProteinProperties properties = ComputeProperties(m_facts, m_table, m_properties);
    TComposition composition{};
    for (std::size_t i = 0; i < 20; ++i)
        composition[i] = m_counters.AACounts[i + 1];
    for (std::size_t i = 0; i < ExtendedResidues.size(); ++i)
        composition[20 + i] = m_counters.ExtendedCounts[i];
    composition[SummaryResidueCount - 1] = walk.Stop ? 1 : 0;
    const std::array<uint64_t, 2> hash = p.Hasher.Finish();
    TProteomeSummary::TRecordFacts facts;
    facts.File = m_file;
    facts.Id = id;
    // Setting Hash makes AddCounted read Length and First and leave Residues alone.
    facts.Hash = &hash;
    facts.Length = static_cast<int32_t>(p.Length);
    facts.Position = m_positionBase + p.Offset;
    facts.First = p.First;
    facts.Properties = &properties;
    facts.Composition = &composition;
    // Without the residues the moments stay unset; the Boman index needs only the counts.
    PeptideFacts(composition, std::nullopt, facts);
    // An accepted 1-letter record can hold only a trailing stop, so the walk's answer is enough;
    // for 3-letter codes any '*' seen in the body counts.
    facts.HasStop = m_options.Walk.Code3 ? p.HasStop : walk.Stop;
    facts.Lowercase = m_options.Walk.Code3 ? lowercase : m_options.Walk.LowercaseCode1 && p.Lowercase;
    summary.AddCounted(facts);
}
