#pragma once

// What "Counts" does with the protein text: preparation, residue decoding and the tallies.

#include "amino_acids.h"
#include "one_based.h"
#include "residue_pairs.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The statistics in the order of the main window's list; the value is the list index.
enum class TStatistic : int {
    Number = 0,
    Structure,
    Volume,
    Polarity,
    Charge,
    Hydropathy,
    Diet,
    Metabolism,
    Properties, // physico-chemical properties of the whole chain: no class counters
};
inline constexpr std::array<std::string_view, 9> StatisticNames{"Number",           "Structure",  "Volume",
                                                                "Polarity",         "Charge",     "Hydropathy",
                                                                "Diet-requirement", "Metabolism", "Properties"};

inline constexpr std::string_view SomeUnknownProtein = "Some unknown protein";

struct TPreparedProtein {
    std::string ProteinName;
    std::string ProteinSeq; // UTF-8 bytes; positions count bytes from 1
};

// What preparing a sequence drops: blanks (code 32) and line ends. The protein field's lines end
// at LF, and a CR inside a line stays for the walk to refuse; a FASTA record's lines end at LF,
// CR LF or a lone CR, so there CR is dropped too.
enum class TLineEnds { Lf, LfOrCr };
constexpr bool IsDroppedFromSequence(char c, TLineEnds lineEnds) noexcept
{
    return c == ' ' || c == '\n' || (lineEnds == TLineEnds::LfOrCr && c == '\r');
}

// Turns the protein field's text (lines separated by '\n') into a name and a bare sequence: a
// ">" as the very first character makes line 0 the header; every blank is removed, nothing else.
TPreparedProtein PrepareProtein(std::string_view text);

// The same preparation of a text given in pieces, cut anywhere: no copy of the whole text is
// needed, only of the sequence.
class TProteinPreparer {
public:
    // Room for a sequence of `bytes`, when the text's size is known beforehand.
    void Reserve(std::size_t bytes) { m_prepared.ProteinSeq.reserve(bytes); }
    void Feed(std::string_view piece);
    TPreparedProtein Finish();

private:
    enum class TState { Start, Header, Sequence };
    TState m_state = TState::Start;
    TPreparedProtein m_prepared;
};

bool IsValidCode1(char ch, bool lowercaseAllowed) noexcept;

// The residue rule of every walk: a byte is accepted when it is a valid one-letter code (its
// upper-case form, where lowercase is allowed) and the data file gave its amino acid an entry (the
// reader sets an entry's Code1 to its own letter; an entry it never filled holds NUL there, and
// presets B, X and Z are never valid codes). 3-letter coding tests the decoded letter, never
// lowercase.
// The extended set also accepts U, O, B, Z, J and X (lowercase too where allowed), whatever the
// data file holds for them: their masses are ExtendedResidues'.
bool IsAcceptedCode1(char ch, bool lowercaseAllowed, const TAminoAcids& table,
                     TResidueSet set = TResidueSet::Standard) noexcept;
// The same rule for all 256 bytes at once, for the walks' inner loops: each byte's accepted
// letter in upper case, or '\0' for a refused byte.
using TAcceptedLetters = std::array<char, 256>;
TAcceptedLetters AcceptedLetters(bool lowercaseAllowed, const TAminoAcids& table,
                                 TResidueSet set = TResidueSet::Standard) noexcept;
// The one-letter code of the first entry, in letter order, whose code equals `code` exactly or,
// when allowed, equals the upper-case form of the entry's code; '-' when none does.
char Code3ToCode1(std::string_view code, const TAminoAcids& table, bool uppercaseAllowed) noexcept;

template <std::size_t N>
using TCounts = OneBased<int32_t, N>;
using TAAMolWeights = OneBased<double, 20>;

struct TCounterBlock {
    int32_t ResidueCount = 0;
    double TotalMolWeight = 0.0; // the plain sum of residue masses
    TCounts<20> AACounts;
    TAAMolWeights AAMolWeights;
    TCounts<7> ClassCounts;
    TCounts<5> VolumeCounts;
    TCounts<4> ChargePolarityCounts;
    TCounts<2> PolarityCounts;
    TCounts<3> ChargeCounts;
    TCounts<3> HydropathyCounts;
    TCounts<3> DietCounts;
    TCounts<3> MetabolismCounts;
    // Residues of the extended set beyond the 20, in ExtendedResidues order (U O B Z J X). They
    // count in ResidueCount and TotalMolWeight, and in no class.
    std::array<int32_t, ExtendedResidues.size()> ExtendedCounts{};

    void Zero() noexcept { *this = TCounterBlock{}; }
};

// The tally routines add `n` residues of one accepted letter (1 by default) to the counters of
// their statistic. A class number outside the counter's range (0 for an unread entry or an
// unknown word, 0, 8 or 9 for a structure digit) has no place there and is left out.
void TallyNumber(char letter, const TAminoAcids& table, TCounts<20>& AACounts, TAAMolWeights& AAMolWeights,
                 int32_t n = 1) noexcept;
void TallyStructure(char letter, const TAminoAcids& table, TCounts<7>& ClassCounts, int32_t n = 1) noexcept;
void TallyVolume(char letter, const TAminoAcids& table, TCounts<5>& VolumeCounts, int32_t n = 1) noexcept;
void TallyPolarity(char letter, const TAminoAcids& table, TCounts<2>& PolarityCounts, TCounts<4>& ChargePolarityCounts,
                   int32_t n = 1) noexcept;
void TallyCharge(char letter, const TAminoAcids& table, TCounts<3>& ChargeCounts, TCounts<4>& ChargePolarityCounts,
                 int32_t n = 1) noexcept;
void TallyHydropathy(char letter, const TAminoAcids& table, TCounts<3>& HydropathyCounts, int32_t n = 1) noexcept;
void TallyDiet(char letter, const TAminoAcids& table, TCounts<3>& DietCounts, int32_t n = 1) noexcept;
void TallyMetabolism(char letter, const TAminoAcids& table, TCounts<3>& MetabolismCounts, int32_t n = 1) noexcept;

// Residue count, total weight, then the chosen statistic's tally.
void TallyResidues(char letter, const TAminoAcids& table, TStatistic statistic, TCounterBlock& counters,
                   int32_t n = 1) noexcept;

struct TWalkOptions {
    bool Code3 = false;          // 3-letter coding; 1-letter otherwise
    bool LowercaseCode1 = false; // a..z count as A..Z in 1-letter coding
    bool UppercaseCode3 = true;  // a code may match the all-uppercase form of a table code
    // Extended: U, O, B, Z, J, X are accepted too (in 3-letter coding Sec, Pyl, Asx, Glx, Xle, Xaa).
    TResidueSet Residues = TResidueSet::Standard;
};

struct TWalkError {
    // NoData: an accepted residue whose amino acid has no entry read from the data file, so it
    // has no weight and no classes to be counted with.
    enum class TKind { None, Format, Code1, Code3, TooLong, NoData };
    TKind Kind = TKind::None;
    int32_t Position = 0; // 1-based byte position of the refused code
    // The refused code as written, as valid UTF-8: a character that the code's bytes cut is shown
    // whole, a byte of no character as U+FFFD. For NoData, the amino acid's letter.
    std::string Code;

    explicit operator bool() const noexcept { return Kind != TKind::None; }
    // The message without the "!" that the error box adds.
    std::string Text() const;
};

// Walks the sequence residue by residue and tallies each accepted one into `counters` (which the
// caller has zeroed) under the chosen statistic. Stops at the first refused code; the counters
// then hold the residues accepted before it.
TWalkError WalkProtein(std::string_view seq, const TWalkOptions& options, const TAminoAcids& table,
                       TStatistic statistic, TCounterBlock& counters);

// The same walk that also counts the pairs of the residues it accepts, in the same pass (the
// plain walk stays as fast as it is).
TWalkError WalkProtein(std::string_view seq, const TWalkOptions& options, const TAminoAcids& table,
                       TStatistic statistic, TCounterBlock& counters, TResiduePairs& pairs);

// The residues a walk accepts, as upper-case one-letter codes: in 1-letter coding the bytes
// upper-cased, in 3-letter coding each code decoded. A refused code ends them, as it ends the walk.
std::string DecodeResidues(std::string_view seq, const TWalkOptions& options, const TAminoAcids& table);

// The protein's molecular weight: its residue masses plus one water, or 0 without residues.
double ProteinMolWeight(const TCounterBlock& counters) noexcept;
