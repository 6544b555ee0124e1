// Any bytes as the protein field: the first byte picks the coding, the two settings and the
// statistic; the rest is the text that Counts prepares and walks with the shipped table.
//   bit 0: 3-letter coding   bit 1: lowercase 1-letter codes   bit 2: upper-case 3-letter codes
//   bits 3..5: the statistic, in list order (Number = 0 .. Metabolism = 7)
// The walk (which counts per letter and caches decoded codes) must agree with a plain
// residue-by-residue tally, and its error must name what stands at its position. The walk that
// also counts residue pairs must give the same, and the pairs of the residues accepted.

#include "amino_acids.h"
#include "fuzz_check.h"
#include "properties.h"
#include "protein.h"
#include "shipped_table.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

char Upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The counters tallied one residue at a time, stopping at the first refused code.
TCounterBlock TallyOneByOne(std::string_view seq, const TWalkOptions& options, TStatistic statistic)
{
    TCounterBlock counters;
    if (!options.Code3) {
        for (const char c : seq) {
            if (!IsValidCode1(c, options.LowercaseCode1))
                break;
            TallyResidues(Upper(c), ShippedTable(), statistic, counters);
        }
    } else if (seq.size() % 3 == 0) {
        for (std::size_t i = 0; i < seq.size(); i += 3) {
            const char letter = Code3ToCode1(seq.substr(i, 3), ShippedTable(), options.UppercaseCode3);
            if (!IsValidCode1(letter, false))
                break;
            TallyResidues(letter, ShippedTable(), statistic, counters);
        }
    }
    return counters;
}

bool Near(double a, double b)
{
    return std::fabs(a - b) <= 1e-9 * std::fmax(1.0, std::fmax(std::fabs(a), std::fabs(b)));
}

template <std::size_t N>
int64_t Sum(const TCounts<N>& counts)
{
    int64_t sum = 0;
    for (const int32_t n : counts) {
        FUZZ_REQUIRE(n >= 0);
        sum += n;
    }
    return sum;
}

// Every residue the shipped table accepts has a class in the field's range.
bool EveryResidueHasClass(uint8_t TAminoAcid::*field, std::size_t classes)
{
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        if (StandardIndex(letter) != 0 &&
            !(ShippedTable()[letter].*field >= 1 && ShippedTable()[letter].*field <= classes))
            return false;
    return true;
}

constexpr unsigned Filler(TStatistic statistic)
{
    return 1u << static_cast<int>(statistic);
}

void CheckCountArrays(const TCounterBlock& c, TStatistic statistic)
{
    struct TArray {
        int64_t sum;
        unsigned filledBy; // the statistics that tally into the array
        bool everyResidueHasClass;
    };
    const TArray arrays[] = {
        {Sum(c.AACounts), Filler(TStatistic::Number), true},
        {Sum(c.ClassCounts), Filler(TStatistic::Structure), EveryResidueHasClass(&TAminoAcid::StructClass, 7)},
        {Sum(c.VolumeCounts), Filler(TStatistic::Volume), EveryResidueHasClass(&TAminoAcid::VolumeClass, 5)},
        {Sum(c.PolarityCounts), Filler(TStatistic::Polarity), EveryResidueHasClass(&TAminoAcid::PolarityClass, 2)},
        {Sum(c.ChargeCounts), Filler(TStatistic::Charge), EveryResidueHasClass(&TAminoAcid::ChargeClass, 3)},
        {Sum(c.ChargePolarityCounts), Filler(TStatistic::Polarity) | Filler(TStatistic::Charge),
         EveryResidueHasClass(&TAminoAcid::ChargePolarityClass, 4)},
        {Sum(c.HydropathyCounts), Filler(TStatistic::Hydropathy),
         EveryResidueHasClass(&TAminoAcid::HydropathyClass, 3)},
        {Sum(c.DietCounts), Filler(TStatistic::Diet), EveryResidueHasClass(&TAminoAcid::DietClass, 3)},
        {Sum(c.MetabolismCounts), Filler(TStatistic::Metabolism),
         EveryResidueHasClass(&TAminoAcid::MetabolismClass, 3)},
    };
    for (const TArray& a : arrays) {
        if ((a.filledBy & Filler(statistic)) == 0)
            FUZZ_REQUIRE(a.sum == 0);
        else if (a.everyResidueHasClass)
            FUZZ_REQUIRE(a.sum == c.ResidueCount);
        else
            FUZZ_REQUIRE(a.sum <= c.ResidueCount);
    }
    for (const double weight : c.AAMolWeights)
        FUZZ_REQUIRE(statistic == TStatistic::Number || weight == 0.0);
}

void RequireSameCounters(const TCounterBlock& a, const TCounterBlock& b)
{
    FUZZ_REQUIRE(a.ResidueCount == b.ResidueCount);
    FUZZ_REQUIRE(Near(a.TotalMolWeight, b.TotalMolWeight));
    FUZZ_REQUIRE(a.AACounts == b.AACounts);
    for (std::size_t i = 1; i <= TAAMolWeights::Size; ++i)
        FUZZ_REQUIRE(Near(a.AAMolWeights[i], b.AAMolWeights[i]));
    FUZZ_REQUIRE(a.ClassCounts == b.ClassCounts);
    FUZZ_REQUIRE(a.VolumeCounts == b.VolumeCounts);
    FUZZ_REQUIRE(a.ChargePolarityCounts == b.ChargePolarityCounts);
    FUZZ_REQUIRE(a.PolarityCounts == b.PolarityCounts);
    FUZZ_REQUIRE(a.ChargeCounts == b.ChargeCounts);
    FUZZ_REQUIRE(a.HydropathyCounts == b.HydropathyCounts);
    FUZZ_REQUIRE(a.DietCounts == b.DietCounts);
    FUZZ_REQUIRE(a.MetabolismCounts == b.MetabolismCounts);
}

// Pair counts one residue at a time; code 0 stands before the first.
std::array<uint32_t, TResiduePairs::Codes * TResiduePairs::Stride> PairsOneByOne(std::string_view residues)
{
    std::array<uint32_t, TResiduePairs::Codes * TResiduePairs::Stride> counts{};
    std::size_t previous = 0;
    for (const char c : residues) {
        const std::size_t code = StandardIndex(c);
        ++counts[previous * TResiduePairs::Stride + code];
        previous = code;
    }
    return counts;
}

bool IsContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

void CheckError(const TWalkError& error, std::string_view seq, const TWalkOptions& options,
                const TCounterBlock& counters)
{
    const auto length = static_cast<int64_t>(seq.size());
    const std::string at = " at position " + std::to_string(error.Position);
    switch (error.Kind) {
    case TWalkError::TKind::None:
        FUZZ_REQUIRE(error.Text().empty());
        FUZZ_REQUIRE(counters.ResidueCount == (options.Code3 ? length / 3 : length));
        FUZZ_REQUIRE(!options.Code3 || length % 3 == 0);
        return;
    case TWalkError::TKind::Format:
        FUZZ_REQUIRE(options.Code3 && length % 3 != 0);
        FUZZ_REQUIRE(counters.ResidueCount == 0);
        FUZZ_REQUIRE(error.Text() == "Invalid 3-letter code format");
        return;
    case TWalkError::TKind::Code1: {
        FUZZ_REQUIRE(!options.Code3);
        FUZZ_REQUIRE(error.Position >= 1 && error.Position <= length);
        FUZZ_REQUIRE(counters.ResidueCount == error.Position - 1);
        const std::string_view rest = seq.substr(static_cast<std::size_t>(error.Position - 1));
        FUZZ_REQUIRE(!IsValidCode1(rest.front(), options.LowercaseCode1));
        // The refused character as it stands there, or U+FFFD for a byte that starts none.
        FUZZ_REQUIRE(error.Code.size() >= 1 && error.Code.size() <= 4 && IsUtf8(error.Code));
        for (std::size_t k = 1; k < error.Code.size(); ++k)
            FUZZ_REQUIRE(IsContinuation(error.Code[k]));
        FUZZ_REQUIRE(rest.substr(0, error.Code.size()) == error.Code || error.Code == "\xEF\xBF\xBD");
        FUZZ_REQUIRE(error.Text() == "Invalid IUP/IUPAC code \"" + error.Code + "\"" + at);
        return;
    }
    case TWalkError::TKind::Code3: {
        FUZZ_REQUIRE(options.Code3 && length % 3 == 0);
        FUZZ_REQUIRE(error.Position >= 1 && error.Position <= length - 2 && error.Position % 3 == 1);
        FUZZ_REQUIRE(counters.ResidueCount == (error.Position - 1) / 3);
        const std::string_view code = seq.substr(static_cast<std::size_t>(error.Position - 1), 3);
        FUZZ_REQUIRE(!IsValidCode1(Code3ToCode1(code, ShippedTable(), options.UppercaseCode3), false));
        // The three bytes as valid UTF-8: as written when they are, each byte grown at most to a
        // whole character or to U+FFFD otherwise; at most two U+FFFD and a 4-byte character.
        FUZZ_REQUIRE(IsUtf8(error.Code) && error.Code.size() >= 3 && error.Code.size() <= 10);
        FUZZ_REQUIRE(!IsUtf8(code) || error.Code == code);
        FUZZ_REQUIRE(error.Text() == "Invalid 3-letter code \"" + error.Code + "\"" + at);
        return;
    }
    case TWalkError::TKind::TooLong:
        break; // only past INT32_MAX bytes, which no fuzz input reaches
    case TWalkError::TKind::NoData:
        break; // the shipped file gives every accepted letter its data
    }
    FUZZ_REQUIRE(false);
}

void CheckPreparation(std::string_view text, const TPreparedProtein& prepared)
{
    const std::string& seq = prepared.ProteinSeq;
    FUZZ_REQUIRE(seq.find_first_of("\n ") == std::string::npos);
    FUZZ_REQUIRE(prepared.ProteinName.find('\n') == std::string::npos);
    if (!text.empty() && text.front() == '>') {
        FUZZ_REQUIRE(prepared.ProteinName.size() + seq.size() < text.size());
    } else {
        FUZZ_REQUIRE(prepared.ProteinName == SomeUnknownProtein);
        std::size_t blanks = 0;
        for (const char c : text)
            blanks += c == '\n' || c == ' ';
        FUZZ_REQUIRE(seq.size() + blanks == text.size());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t choice = data[0];
    const TWalkOptions options{(choice & 1) != 0, (choice & 2) != 0, (choice & 4) != 0};
    const auto statistic = static_cast<TStatistic>((choice >> 3) % StatisticNames.size());
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    const TPreparedProtein prepared = PrepareProtein(text);
    CheckPreparation(text, prepared);

    TCounterBlock counters;
    const TWalkError error = WalkProtein(prepared.ProteinSeq, options, ShippedTable(), statistic, counters);
    CheckError(error, prepared.ProteinSeq, options, counters);
    CheckCountArrays(counters, statistic);
    RequireSameCounters(counters, TallyOneByOne(prepared.ProteinSeq, options, statistic));
    FUZZ_REQUIRE(std::isfinite(ProteinMolWeight(counters)));

    TCounterBlock paired;
    TResiduePairs pairs;
    const TWalkError pairedError = WalkProtein(prepared.ProteinSeq, options, ShippedTable(), statistic, paired, pairs);
    FUZZ_REQUIRE(pairedError.Kind == error.Kind && pairedError.Position == error.Position);
    FUZZ_REQUIRE(pairedError.Code == error.Code);
    RequireSameCounters(paired, counters);
    const std::string residues = DecodeResidues(prepared.ProteinSeq, options, ShippedTable());
    FUZZ_REQUIRE(static_cast<int64_t>(residues.size()) == counters.ResidueCount);
    FUZZ_REQUIRE(pairs.Counts == PairsOneByOne(residues));
    FUZZ_REQUIRE(pairs.LastCode == (residues.empty() ? 0 : StandardIndex(residues.back())));
    return 0;
}
