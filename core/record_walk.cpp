#include "record_walk.h"

#include "fasta_reader.h"

#include <limits>

namespace {

bool IsDropped(char c) noexcept
{
    return IsDroppedFromSequence(c, TLineEnds::LfOrCr);
}

int64_t LineEndsIn(std::string_view body) noexcept
{
    return LineColumnAt(body, body.size()).LineEnds;
}

// The body offset of the 1-based position in the prepared sequence.
int64_t OffsetOfPosition(std::string_view body, int32_t position) noexcept
{
    int32_t kept = 0;
    for (std::size_t i = 0; i < body.size(); ++i)
        if (!IsDropped(body[i]) && ++kept == position)
            return static_cast<int64_t>(i);
    return -1;
}

} // namespace

std::string PrepareRecordSequence(std::string_view body)
{
    std::string seq;
    seq.reserve(body.size());
    for (const char c : body)
        if (!IsDropped(c))
            seq.push_back(c);
    return seq;
}

TRecordWalker::TRecordWalker(const TWalkOptions& options, const TAminoAcids& table) : m_options(options), m_table(table)
{
    // The bytes WalkProtein accepts, then the bytes it never sees. Any other byte sends the
    // record to WalkProtein, which names it.
    const TAcceptedLetters accepted = AcceptedLetters(options.LowercaseCode1, table, options.Residues);
    for (std::size_t b = 0; b < accepted.size(); ++b)
        if (const char letter = accepted[b]; letter != '\0') {
            const auto extended = static_cast<uint8_t>(ExtendedIndex(letter));
            m_accepted.push_back(
                {static_cast<unsigned char>(b), StandardIndex(letter), extended,
                 extended != 0 ? ExtendedResidues[extended - 1u].AverageMass : table[letter].MolWeight});
            m_knownBytes.push_back(static_cast<unsigned char>(b));
        }
    for (std::size_t b = 0; b < 256; ++b)
        if (IsDropped(static_cast<char>(b))) {
            if (b == '\n')
                m_lfSlot = m_knownBytes.size();
            if (b == '\r')
                m_crSlot = m_knownBytes.size();
            m_knownBytes.push_back(static_cast<unsigned char>(b));
        }
}

void TRecordWalker::Count(std::string_view body) noexcept
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(body.data());
    const std::size_t size = body.size();
    std::size_t i = 0;
    for (; i + 4 <= size; i += 4) {
        ++m_histogram[0][bytes[i]];
        ++m_histogram[1][bytes[i + 1]];
        ++m_histogram[2][bytes[i + 2]];
        ++m_histogram[3][bytes[i + 3]];
    }
    for (; i < size; ++i)
        ++m_histogram[0][bytes[i]];
}

std::size_t TrailingStopAt(std::string_view body, TResidueSet set) noexcept
{
    if (set != TResidueSet::Extended)
        return std::string_view::npos;
    std::size_t end = body.size();
    while (end > 0 && IsDropped(body[end - 1]))
        --end;
    return end > 0 && body[end - 1] == '*' ? end - 1 : std::string_view::npos;
}

TRecordWalk TRecordWalker::Walk(std::string_view body, TCounterBlock& counters)
{
    const std::size_t stop = TrailingStopAt(body, m_options.Residues);
    if (stop == std::string_view::npos)
        return WalkBody(body, counters);
    TRecordWalk walk = WalkBody(body.substr(0, stop), counters);
    walk.Stop = true;
    walk.LineEnds += LineEndsIn(body.substr(stop));
    return walk;
}

TRecordWalk TRecordWalker::WalkBody(std::string_view body, TCounterBlock& counters)
{
    if (m_options.Code3)
        return WalkPrepared(body, counters);

    Count(body);
    // This record's count of each known byte, in m_knownBytes order.
    std::array<uint64_t, MaxKnown> n;
    uint64_t known = 0;
    for (std::size_t k = 0; k < m_knownBytes.size(); ++k) {
        const uint64_t counted = Counted(m_knownBytes[k]);
        n[k] = counted - m_before[k];
        m_before[k] = counted;
        known += n[k];
    }
    const std::size_t accepted = m_accepted.size();
    const uint64_t lf = n[m_lfSlot];
    const uint64_t cr = n[m_crSlot];
    uint64_t residues = 0;
    for (std::size_t k = 0; k < accepted; ++k)
        residues += n[k];
    // A refused code, or too many residues for the counters: the window's own walk says which.
    if (known != body.size() || residues > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
        return WalkPrepared(body, counters);

    TRecordWalk walk;
    walk.LineEnds = cr == 0 ? static_cast<int64_t>(lf) : LineEndsIn(body);
    // TallyResidues under "Number", its sums in its order, without a call per letter. The two
    // running sums stay in registers: through `counters` each would wait for its own last store.
    int32_t residueCount = counters.ResidueCount;
    double totalMolWeight = counters.TotalMolWeight;
    for (std::size_t k = 0; k < accepted; ++k) {
        const TAccepted& a = m_accepted[k];
        const auto count = static_cast<int32_t>(n[k]);
        if (count == 0)
            continue;
        residueCount += count;
        totalMolWeight += count * a.MolWeight;
        if (a.Extended != 0) {
            counters.ExtendedCounts[a.Extended - 1u] += count;
            continue;
        }
        counters.AACounts[a.Index] += count;
        counters.AAMolWeights[a.Index] += count * a.MolWeight;
    }
    counters.ResidueCount = residueCount;
    counters.TotalMolWeight = totalMolWeight;
    return walk;
}

TRecordWalk TRecordWalker::WalkPrepared(std::string_view body, TCounterBlock& counters)
{
    TRecordWalk walk;
    walk.LineEnds = LineEndsIn(body);
    walk.Error = WalkProtein(PrepareRecordSequence(body), m_options, m_table, TStatistic::Number, counters);
    if (walk.Error && walk.Error.Position >= 1)
        walk.ErrorOffset = OffsetOfPosition(body, walk.Error.Position);
    return walk;
}

void TallyClassesFromLetters(const TAminoAcids& table, TCounterBlock& counters) noexcept
{
    TCounts<4> chargePolarityOnce; // Polarity and Charge both tally it; it is filled once
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const uint8_t index = StandardIndex(letter);
        if (index == 0 || counters.AACounts[index] == 0)
            continue;
        const int32_t n = counters.AACounts[index];
        TallyStructure(letter, table, counters.ClassCounts, n);
        TallyVolume(letter, table, counters.VolumeCounts, n);
        TallyPolarity(letter, table, counters.PolarityCounts, counters.ChargePolarityCounts, n);
        TallyCharge(letter, table, counters.ChargeCounts, chargePolarityOnce, n);
        TallyHydropathy(letter, table, counters.HydropathyCounts, n);
        TallyDiet(letter, table, counters.DietCounts, n);
        TallyMetabolism(letter, table, counters.MetabolismCounts, n);
    }
}
