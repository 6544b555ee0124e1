/*
 * Turns protein text into a name and a bare sequence, checks its residue codes against the
 * amino-acid table and tallies the accepted ones. TProteinPreparer does the text part; the walks
 * then expect a sequence without blanks or line ends. WalkCode1 and WalkCode3 hand accepted
 * residues to a callback and stop at the first refused code with a TWalkError. Both WalkProtein
 * overloads collect counts per letter and pass them to TallyResidues in one go at the end, after a
 * refusal too. Counters are added to and not reset here, so a caller must start from a zeroed
 * block.
 */
#include "protein.h"
#include "utf8_text.h"

#include "code3_cache.h"
#include "pair_tables.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// The range test comes before the indexing, so a class number without a slot adds nothing and
// never reaches operator[].
template <std::size_t N>
void AddToClass(TCounts<N>& counts, uint8_t classNumber, int32_t n) noexcept
{
    if (TCounts<N>::InRange(classNumber))
        counts[classNumber] += n;
}

TWalkError NoDataError(char letter, std::size_t at)
{
    // `at` counts from 0 and the reported position from 1. The cast fits because the callers
    // refuse sequences longer than an int32_t can count before they walk.
    return {TWalkError::TKind::NoData, static_cast<int32_t>(at + 1), std::string(1, letter)};
}

// The error for the refused byte at `at` in 1-letter coding.
TWalkError Code1Error(std::string_view seq, std::size_t at, bool lowercaseAllowed)
{
    // A valid letter that was refused can only have failed the table test, so the fault lies with
    // the data and not with the code as written.
    if (IsValidCode1(seq[at], lowercaseAllowed))
        return NoDataError(AsciiUpper(seq[at]), at);
    // The whole sequence goes in along with the byte range, because a byte inside a multi-byte
    // character can be shown whole only with its neighbours.
    return {TWalkError::TKind::Code1, static_cast<int32_t>(at + 1), ShownBytes(seq, at, at + 1)};
}

// Per-letter residue counts of a walk, tallied into the counters in one go at its end: the
// counters come out as if tallied residue by residue, and the per-residue loop stays tiny.
struct LetterCounts {
    // One slot for each value a byte can take, so the walk's callback can index it without a range
    // test.
    std::array<int32_t, 256> byByte{};

    // Upper and lower case have slots of their own and meet here: 2 under 'a' and 3 under 'A'
    // become two calls for the letter A, adding 2 and then 3.
    void TallyInto(const TAminoAcids& table, TStatistic statistic, TCounterBlock& counters) const noexcept
    {
        for (std::size_t b = 0; b < byByte.size(); ++b)
            if (byByte[b] != 0)
                TallyResidues(AsciiUpper(static_cast<char>(b)), table, statistic, counters, byByte[b]);
    }
};

// The walks hand each accepted residue to `accept`: its byte as written in 1-letter coding, its
// decoded letter in 3-letter coding.
template <typename Accept>
TWalkError WalkCode1(std::string_view seq, const TAminoAcids& table, bool lowercaseAllowed, TResidueSet set,
                     Accept&& accept)
{
    // Built once before the loop, which leaves a single lookup per residue.
    const TAcceptedLetters accepted = AcceptedLetters(lowercaseAllowed, table, set);
    // Read as unsigned bytes: with a signed char, a byte of 0x80 or more would give a negative
    // index into the table.
    const auto* bytes = reinterpret_cast<const unsigned char*>(seq.data());
    const std::size_t size = seq.size();
    for (std::size_t i = 0; i < size; ++i) {
        const unsigned char b = bytes[i];
        if (accepted[b] == '\0')
            return Code1Error(seq, i, lowercaseAllowed);
        accept(b);
    }
    return {};
}

// The letter of an extended residue's own 3-letter code (Sec, Pyl, Asx, Glx, Xle, Xaa); '-' for
// any other code.
char ExtendedCode3ToCode1(std::string_view code, bool uppercaseAllowed) noexcept
{
    // With uppercaseAllowed both "Sec" and "SEC" give U, but "sec" does not: a code matches as
    // spelled in the table or in its all-uppercase form.
    for (const TExtendedResidue& r : ExtendedResidues)
        if (code == r.ThreeLetter || (uppercaseAllowed && EqualsUpperCaseOf(code, r.ThreeLetter)))
            return r.Code;
    return '-';
}

// Decodes three bytes at a time. A code seen before in this walk comes from the cache; a new one
// is searched for, checked and then cached.
template <typename Accept>
TWalkError WalkCode3(std::string_view seq, const TAminoAcids& table, bool uppercaseAllowed, TResidueSet set,
                     Accept&& accept)
{
    // A length that is no multiple of 3 is refused before any residue is accepted. An empty
    // sequence passes this test and ends without an error.
    if (seq.size() % 3 != 0)
        return {TWalkError::TKind::Format, 0, {}};
    // Lives for one walk, because a cached letter holds only under the same table, residue set and
    // uppercase rule.
    TCode3Cache cache;
    const auto* bytes = reinterpret_cast<const unsigned char*>(seq.data());
    for (std::size_t i = 0; i < seq.size(); i += 3) {
        // Packs the code into one integer, first byte lowest, so different codes give different
        // keys: "Ala" (0x41, 0x6C, 0x61) becomes 0x616C41.
        const uint32_t key = bytes[i] | (uint32_t{bytes[i + 1]} << 8) | (uint32_t{bytes[i + 2]} << 16);
        char letter;
        // Refused codes return before Insert, so a letter found here was accepted earlier and
        // needs no second check.
        if (const char* known = cache.Find(key)) {
            letter = *known;
        } else {
            const std::string_view code = seq.substr(i, 3);
            // The extended codes by their own 3-letter codes only: the table's placeholders for
            // them ("---") are no codes.
            letter = set == TResidueSet::Extended ? ExtendedCode3ToCode1(code, uppercaseAllowed) : '-';
            if (letter == '-') {
                letter = Code3ToCode1(code, table, uppercaseAllowed);
                // Tests against the standard set even in an extended walk, since the extended
                // codes were settled by the search above. Lowercase is off because the letter
                // comes from the table and not from the text.
                if (!IsAcceptedCode1(letter, false, table)) {
                    if (IsValidCode1(letter, false))
                        return NoDataError(letter, i);
                    // The position is that of the code's first byte: a refused second code, at
                    // bytes 3 to 5 counted from 0, is reported at 4.
                    return {TWalkError::TKind::Code3, static_cast<int32_t>(i + 1), ShownBytes(seq, i, i + 3)};
                }
            }
            cache.Insert(key, letter);
        }
        accept(static_cast<unsigned char>(letter));
    }
    return {};
}

} // namespace

TPreparedProtein PrepareProtein(std::string_view text)
{
    TProteinPreparer preparer;
    // Preparation only takes bytes away, so the text's size is an upper bound for the sequence.
    preparer.Reserve(text.size());
    preparer.Feed(text);
    return preparer.Finish();
}

// The state outlives the call, so a cut may fall anywhere: ">Al" followed by "pha\nMK V" gives the
// name "Alpha" and the sequence "MKV".
void TProteinPreparer::Feed(std::string_view piece)
{
    // An empty piece has no first character to look at, and it must leave the state at Start so
    // that a ">" opening the next piece still counts.
    if (piece.empty())
        return;
    if (m_state == TState::Start) {
        if (piece.front() == '>') {
            m_state = TState::Header;
            piece.remove_prefix(1);
        } else {
            m_prepared.ProteinName = std::string(SomeUnknownProtein);
            m_state = TState::Sequence;
        }
    }
    // A separate test and not an else, so that a piece which opens the header can also finish it
    // and run on into the sequence.
    if (m_state == TState::Header) {
        const std::size_t lineEnd = piece.find('\n');
        // Without a line end lineEnd is npos and substr takes the whole piece; the next piece then
        // continues the name.
        m_prepared.ProteinName.append(piece.substr(0, lineEnd));
        if (lineEnd == std::string_view::npos)
            return;
        piece.remove_prefix(lineEnd + 1);
        m_state = TState::Sequence;
    }
    // Runs between dropped characters go in whole.
    while (!piece.empty()) {
        const auto dropped =
            std::find_if(piece.begin(), piece.end(), [](char c) { return IsDroppedFromSequence(c, TLineEnds::Lf); });
        const auto run = static_cast<std::size_t>(dropped - piece.begin());
        m_prepared.ProteinSeq.append(piece.substr(0, run));
        // Skips the run and the dropped character after it. When no such character is left, run +
        // 1 would be one past the piece, hence the min.
        piece.remove_prefix(std::min(run + 1, piece.size()));
    }
}

TPreparedProtein TProteinPreparer::Finish()
{
    // Text that never held a character gets the default name too. A lone ">" has moved the state
    // to Header and leaves an empty name.
    if (m_state == TState::Start)
        m_prepared.ProteinName = std::string(SomeUnknownProtein);
    m_state = TState::Start;
    // Hands the result out and leaves an empty one behind, so the next text does not append to
    // this one's name and sequence.
    return std::exchange(m_prepared, TPreparedProtein{});
}

// Looks at the alphabet alone; whether the table has data for the letter is for IsAcceptedCode1 to
// decide.
bool IsValidCode1(char ch, bool lowercaseAllowed) noexcept
{
    return ValidCode1Set.Contains(lowercaseAllowed ? AsciiUpper(ch) : ch);
}

bool IsAcceptedCode1(char ch, bool lowercaseAllowed, const TAminoAcids& table, TResidueSet set) noexcept
{
    const char letter = lowercaseAllowed ? AsciiUpper(ch) : ch;
    // Must come before the valid-code test, which B, X and Z do not pass.
    if (set == TResidueSet::Extended && ExtendedIndex(letter) != 0)
        return true;
    if (!IsValidCode1(ch, lowercaseAllowed))
        return false;
    return table[letter].Code1 == letter;
}

TAcceptedLetters AcceptedLetters(bool lowercaseAllowed, const TAminoAcids& table, TResidueSet set) noexcept
{
    TAcceptedLetters letters{};
    // Filled by asking IsAcceptedCode1 about each byte, so the table cannot drift from the rule.
    // With lowercase allowed, 'a' and 'A' both hold 'A'; without it, 'a' holds '\0'.
    for (std::size_t b = 0; b < letters.size(); ++b) {
        const char c = static_cast<char>(b);
        if (IsAcceptedCode1(c, lowercaseAllowed, table, set))
            letters[b] = AsciiUpper(c);
    }
    return letters;
}

// Searches up to 26 entries per call, which is why WalkCode3 keeps the letters it has found.
char Code3ToCode1(std::string_view code, const TAminoAcids& table, bool uppercaseAllowed) noexcept
{
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const TAminoAcid& entry = table[letter];
        if (entry.Code1 == '-')
            continue; // a match here leaves the result at '-', and the search goes on
        if (code == entry.Code3)
            return entry.Code1;
        if (uppercaseAllowed && EqualsUpperCaseOf(code, entry.Code3))
            return entry.Code1;
    }
    return '-';
}

void TallyNumber(char letter, const TAminoAcids& table, TCounts<20>& AACounts, TAAMolWeights& AAMolWeights,
                 int32_t n) noexcept
{
    const uint8_t index = StandardIndex(letter);
    // A letter outside the 20 is left out of both arrays, so the counts and the weights stay
    // matched.
    if (!TCounts<20>::InRange(index))
        return;
    AACounts[index] += n;
    AAMolWeights[index] += n * table[letter].MolWeight;
}

void TallyStructure(char letter, const TAminoAcids& table, TCounts<7>& ClassCounts, int32_t n) noexcept
{
    AddToClass(ClassCounts, table[letter].StructClass, n);
}

void TallyVolume(char letter, const TAminoAcids& table, TCounts<5>& VolumeCounts, int32_t n) noexcept
{
    AddToClass(VolumeCounts, table[letter].VolumeClass, n);
}

// Shares ChargePolarityCounts with TallyCharge. TallyResidues runs one of the two per call;
// running both on the same residues would count them twice there.
void TallyPolarity(char letter, const TAminoAcids& table, TCounts<2>& PolarityCounts, TCounts<4>& ChargePolarityCounts,
                   int32_t n) noexcept
{
    AddToClass(PolarityCounts, table[letter].PolarityClass, n);
    AddToClass(ChargePolarityCounts, table[letter].ChargePolarityClass, n);
}

void TallyCharge(char letter, const TAminoAcids& table, TCounts<3>& ChargeCounts, TCounts<4>& ChargePolarityCounts,
                 int32_t n) noexcept
{
    AddToClass(ChargeCounts, table[letter].ChargeClass, n);
    AddToClass(ChargePolarityCounts, table[letter].ChargePolarityClass, n);
}

void TallyHydropathy(char letter, const TAminoAcids& table, TCounts<3>& HydropathyCounts, int32_t n) noexcept
{
    AddToClass(HydropathyCounts, table[letter].HydropathyClass, n);
}

void TallyDiet(char letter, const TAminoAcids& table, TCounts<3>& DietCounts, int32_t n) noexcept
{
    AddToClass(DietCounts, table[letter].DietClass, n);
}

void TallyMetabolism(char letter, const TAminoAcids& table, TCounts<3>& MetabolismCounts, int32_t n) noexcept
{
    AddToClass(MetabolismCounts, table[letter].MetabolismClass, n);
}

void TallyResidues(char letter, const TAminoAcids& table, TStatistic statistic, TCounterBlock& counters,
                   int32_t n) noexcept
{
    // ExtendedIndex counts from 1 and gives 0 for other letters, hence the - 1: U, first in the
    // order, goes to slot 0. Returning here keeps these residues away from the table, whose
    // entries for them are placeholders.
    if (const std::size_t extended = ExtendedIndex(letter); extended != 0) {
        counters.ResidueCount += n;
        counters.TotalMolWeight += n * ExtendedResidues[extended - 1].AverageMass;
        counters.ExtendedCounts[extended - 1] += n;
        return;
    }
    // Done whatever the statistic, so the count and the weight do not depend on the choice made in
    // the switch.
    counters.ResidueCount += n;
    counters.TotalMolWeight += n * table[letter].MolWeight;
    switch (statistic) {
    case TStatistic::Number:
        TallyNumber(letter, table, counters.AACounts, counters.AAMolWeights, n);
        break;
    case TStatistic::Structure:
        TallyStructure(letter, table, counters.ClassCounts, n);
        break;
    case TStatistic::Volume:
        TallyVolume(letter, table, counters.VolumeCounts, n);
        break;
    case TStatistic::Polarity:
        TallyPolarity(letter, table, counters.PolarityCounts, counters.ChargePolarityCounts, n);
        break;
    case TStatistic::Charge:
        TallyCharge(letter, table, counters.ChargeCounts, counters.ChargePolarityCounts, n);
        break;
    case TStatistic::Hydropathy:
        TallyHydropathy(letter, table, counters.HydropathyCounts, n);
        break;
    case TStatistic::Diet:
        TallyDiet(letter, table, counters.DietCounts, n);
        break;
    case TStatistic::Metabolism:
        TallyMetabolism(letter, table, counters.MetabolismCounts, n);
        break;
    case TStatistic::Properties:
        break; // its window computes from the sequence; the count and weight above suffice
    }
}

std::string TWalkError::Text() const
{
    switch (Kind) {
    case TKind::None:
        return {};
    case TKind::Format:
        return "Invalid 3-letter code format";
    case TKind::Code1:
        return "Invalid IUP/IUPAC code \"" + Code + "\" at position " + std::to_string(Position);
    case TKind::Code3:
        return "Invalid 3-letter code \"" + Code + "\" at position " + std::to_string(Position);
    case TKind::TooLong:
        return "The protein sequence is too long to be counted";
    case TKind::NoData:
        return "No data read from aa.txt for amino acid \"" + Code + "\" at position " + std::to_string(Position);
    }
    // Reached only by a Kind value that is none of the enumerators.
    return {};
}

TWalkError WalkProtein(std::string_view seq, const TWalkOptions& options, const TAminoAcids& table,
                       TStatistic statistic, TCounterBlock& counters)
{
    // Positions and counts are 32-bit.
    if (seq.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
        return {TWalkError::TKind::TooLong, 0, {}};
    LetterCounts letters;
    const auto count = [&letters](unsigned char b) { ++letters.byByte[b]; };
    TWalkError error = options.Code3 ? WalkCode3(seq, table, options.UppercaseCode3, options.Residues, count)
                                     : WalkCode1(seq, table, options.LowercaseCode1, options.Residues, count);
    // Runs after an error too, which is how the counters come to hold the residues before the
    // refused code.
    letters.TallyInto(table, statistic, counters);
    return error;
}

TWalkError WalkProtein(std::string_view seq, const TWalkOptions& options, const TAminoAcids& table,
                       TStatistic statistic, TCounterBlock& counters, TResiduePairs& pairs)
{
    // Pairs are reset here, before the length test, so a sequence that is too long leaves them
    // empty. The counters, by contrast, are only added to.
    pairs = TResiduePairs{};
    if (seq.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
        return {TWalkError::TKind::TooLong, 0, {}};
    TPairTables tables;
    TWalkError error;
    const TPairTables::TCodeOf& codeOf =
        options.Residues == TResidueSet::Extended ? TPairTables::ExtendedResidueCodes : TPairTables::ResidueCodes;
    if (options.Code3) {
        // The letters are decoded a block at a time and then counted as in 1-letter coding: the
        // counts do not wait on the decoding's lookups, nor the decoding on the counts.
        std::array<unsigned char, 4096> letters;
        // How many decoded letters wait in the block.
        std::size_t held = 0;
        const auto take = [&](unsigned char letter) {
            letters[held++] = letter;
            if (held == letters.size()) {
                tables.Count<false>(letters.data(), held, codeOf);
                held = 0;
            }
        };
        error = WalkCode3(seq, table, options.UppercaseCode3, options.Residues, take);
        // Counts the last partial block of 0 to 4095 letters. It runs after a refusal as well, so
        // the residues before it are not lost.
        tables.Count<false>(letters.data(), held, codeOf);
    } else {
        // One lookup gives both the verdict (0: refused) and the residue's code.
        const TAcceptedLetters accepted = AcceptedLetters(options.LowercaseCode1, table, options.Residues);
        TPairTables::TCodeOf code{};
        // Goes from the byte as written to its accepted letter and then to that letter's code, so
        // an allowed 'a' gets the code of 'A'.
        for (std::size_t b = 0; b < code.size(); ++b)
            code[b] = accepted[b] == '\0' ? 0 : codeOf[static_cast<unsigned char>(accepted[b])];
        const std::size_t counted =
            tables.Count<true>(reinterpret_cast<const unsigned char*>(seq.data()), seq.size(), code);
        // The number of bytes counted is also the index of the first refused byte, so it serves as
        // the error's position.
        if (counted < seq.size())
            error = Code1Error(seq, counted, options.LowercaseCode1);
    }
    tables.MergeInto(pairs);
    pairs.LastCode = tables.Last();
    for (std::size_t c = 1; c < TResiduePairs::Codes; ++c)
        if (pairs.Pair(0, c) != 0)
            pairs.FirstCode = c; // the walk's residues follow one another: one pair starts at 0

    // The counters from the composition, as the plain walk tallies them.
    LetterCounts letters;
    // Only upper-case slots are filled, since pair codes no longer tell cases apart. The casts fit
    // because the sequence length is bounded above.
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        if (const uint8_t c = codeOf[static_cast<unsigned char>(letter)]; c != 0)
            letters.byByte[static_cast<unsigned char>(letter)] = static_cast<int32_t>(pairs.Residues(c));
    letters.TallyInto(table, statistic, counters);
    return error;
}

std::string DecodeResidues(std::string_view seq, const TWalkOptions& options, const TAminoAcids& table)
{
    // Too long a sequence gives an empty string, with no error to tell it from an empty input.
    if (seq.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
        return {};
    // Sized for the case that every code is accepted, so the callback can write by index without
    // growing the string; the resize below cuts it to what was stored.
    std::string residues(options.Code3 ? seq.size() / 3 : seq.size(), '\0');
    std::size_t n = 0;
    const auto store = [&residues, &n](unsigned char b) { residues[n++] = AsciiUpper(static_cast<char>(b)); };
    // The error is dropped on purpose: the residues stored before a refused code are the result.
    if (options.Code3)
        WalkCode3(seq, table, options.UppercaseCode3, options.Residues, store);
    else
        WalkCode1(seq, table, options.LowercaseCode1, options.Residues, store);
    residues.resize(n);
    return residues;
}

double ProteinMolWeight(const TCounterBlock& counters) noexcept
{
    // Residue masses are those left after bonding has given up water, so the chain's two ends add
    // one water back.
    return counters.ResidueCount > 0 ? counters.TotalMolWeight + WaterMolWeight : 0.0;
}
