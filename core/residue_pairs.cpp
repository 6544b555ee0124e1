#include "residue_pairs.h"

#include "dipeptide_weights.h"
#include "pair_tables.h"

#include <limits>

namespace {

constexpr std::size_t Codes = TResiduePairs::Codes;

constexpr std::size_t Standard = TResiduePairs::Standard;

const TPairTables::TCodeOf& CodesOf(TResidueSet set) noexcept
{
    return set == TResidueSet::Extended ? TPairTables::ExtendedResidueCodes : TPairTables::ResidueCodes;
}

// Codes of the first and last residue of the string; 0 when it has none.
std::size_t FirstCode(std::string_view residues, const TPairTables::TCodeOf& codeOf) noexcept
{
    for (const char c : residues)
        if (const std::size_t code = codeOf[static_cast<unsigned char>(c)]; code != 0)
            return code;
    return 0;
}

std::size_t LastCode(std::string_view residues, const TPairTables::TCodeOf& codeOf) noexcept
{
    for (auto it = residues.rbegin(); it != residues.rend(); ++it)
        if (const std::size_t code = codeOf[static_cast<unsigned char>(*it)]; code != 0)
            return code;
    return 0;
}

} // namespace

std::size_t FirstResidueCode(std::string_view residues, TResidueSet set) noexcept
{
    return FirstCode(residues, CodesOf(set));
}

std::size_t LastResidueCode(std::string_view residues, TResidueSet set) noexcept
{
    return LastCode(residues, CodesOf(set));
}

TResiduePairs CountResiduePairs(std::string_view residues, TResidueSet set)
{
    TResiduePairs pairs;
    // Counts are 32-bit, as the walk's are; the walk refuses longer sequences.
    if (residues.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
        return pairs;
    const TPairTables::TCodeOf& codeOf = CodesOf(set);
    // One table: a protein's residues are too few for the four tables of a whole file to pay
    // for their clearing and merging.
    const auto* bytes = reinterpret_cast<const unsigned char*>(residues.data());
    std::size_t previous = 0;
    for (std::size_t i = 0; i < residues.size(); ++i) {
        const std::size_t code = codeOf[bytes[i]];
        ++pairs.Counts[previous * TResiduePairs::Stride + code];
        previous = code;
    }
    pairs.FirstCode = FirstCode(residues, codeOf);
    pairs.LastCode = LastCode(residues, codeOf);
    return pairs;
}

TPairFacts PairFactsOf(const TResiduePairs& pairs, TResidueSet set) noexcept
{
    TPairFacts facts;
    const std::size_t codes = set == TResidueSet::Extended ? Codes : Standard;
    // The residues of each code: the column sums of the pair table, a row at a time.
    std::array<uint32_t, TResiduePairs::Stride> columns{};
    for (std::size_t previous = 0; previous < Codes; ++previous)
        for (std::size_t c = 0; c < TResiduePairs::Stride; ++c)
            columns[c] += pairs.Counts[previous * TResiduePairs::Stride + c];
    for (std::size_t c = 1; c < codes; ++c)
        facts.Residues[c] = columns[c];
    for (std::size_t k = 0; k < pairs.Counts.size(); ++k)
        facts.InstabilityThousandths += int64_t{pairs.Counts[k]} * DiwvThousandths[k];
    facts.FirstCode = pairs.FirstCode;
    facts.LastCode = pairs.LastCode;
    return facts;
}
