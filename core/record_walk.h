#pragma once

// The Counts walk over the body of a FASTA record, as the protein field would hold it: the lines
// joined, blanks and line ends (LF, CR LF, lone CR) dropped. Tallies as the "Number" statistic
// does; the class statistics follow from the 20 letter counts. The body may come whole or in
// pieces cut anywhere: the walk keeps what a piece leaves open (a 3-letter code cut in two, the
// residue before the cut for the pairs, a '*' that may turn out to be a trailing stop, a CR whose
// LF comes next), so its memory does not grow with the record.

#include "amino_acids.h"
#include "fasta_reader.h"
#include "pair_tables.h"
#include "protein.h"
#include "residue_pairs.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The body's residue codes: everything but blanks and line ends.
std::string PrepareRecordSequence(std::string_view body);

// Where the body's stop stands: in the extended set, a '*' as the last byte but the dropped ones
// is a stop codon a translation wrote, not a residue. npos without one (and always in the
// standard set, where a '*' is refused as any unknown code is).
std::size_t TrailingStopAt(std::string_view body, TResidueSet set) noexcept;

// Whether the extended residue set accepts the code that `error` refused (a '*' only as a final
// stop, which the error alone cannot tell): what a summary names when the standard set refused.
bool ExtendedSetCode(const TWalkError& error, const TWalkOptions& walk) noexcept;

struct TRecordWalk {
    TWalkError Error;
    bool Stop = false;        // a trailing stop was dropped
    int64_t ErrorOffset = -1; // byte offset in the body of the refused code; -1 without one
    TLineColumn ErrorAt;      // the line ends in the body before the refused code, and its column
    int64_t LineEnds = 0;     // line ends in the body
};

class TCode3Cache;

// Walks many records with one set of options and one table. In 1-letter coding it counts the
// body's bytes straight away, without preparing a copy; the counters come out as WalkProtein
// under "Number" gives them for the prepared sequence (the same tally calls, in the same order),
// and a refused code gets the message WalkProtein gives it. With pair facts it also keeps what
// ComputeProperties needs of the pairs of the residues DecodeResidues gives.
class TRecordWalker {
public:
    TRecordWalker(const TWalkOptions& options, const TAminoAcids& table);
    ~TRecordWalker();
    TRecordWalker(const TRecordWalker&) = delete;
    TRecordWalker& operator=(const TRecordWalker&) = delete;

    // The whole body at once. `counters` must be zeroed; after an error they hold nothing
    // meaningful.
    TRecordWalk Walk(std::string_view body, TCounterBlock& counters);

    // The body in pieces: Begin, Feed each piece in order, then End, which tallies into `counters`
    // (zeroed by the caller) and, without an error, fills `facts` when given, as PairFactsOf gives
    // them for the pairs of the codes of `pairSet`. Both must live until End.
    void Begin(TCounterBlock& counters, TPairFacts* facts = nullptr,
               TResidueSet pairSet = TResidueSet::Standard) noexcept;
    // `last`: no piece follows, which spares keeping the place of the piece's end.
    void Feed(std::string_view piece, bool last = false);
    TRecordWalk End();

private:
    // Where a byte of the body stands.
    struct TPlace {
        int64_t Offset = 0;
        int64_t LineEnds = 0;
        int64_t Column = 1;
    };
    // The line state after the bytes fed so far.
    struct TLines {
        int64_t LineEnds = 0;
        int64_t Column = 1;   // of the next byte
        bool AfterCr = false; // the last byte was a CR: a LF next ends no line of its own
    };

    void FeedPart(std::string_view part, bool last);
    void FeedCode1(std::string_view part, const TLines& start, uint64_t known);
    void FeedCode3(std::string_view part, const TLines& start, bool last);
    void ReleaseStop();
    void AdvanceLines(std::string_view part, uint64_t lf, uint64_t cr, bool last) noexcept;
    // The place of part[at] (a kept byte), from the place of the part's start, or (near the
    // part's end) from the lines after the part.
    TPlace PlaceOf(std::string_view part, std::size_t at, const TLines& start) const noexcept;
    TPlace PlaceNearEnd(std::string_view part, std::size_t at, const TLines& start) const noexcept;
    // The index in `part` of its kept byte number `kept` (from 0), counted from the start, or of
    // its kept byte number `fromEnd` (from 1) counted from the end.
    std::size_t IndexOfKept(std::string_view part, int64_t kept) const noexcept;
    std::size_t IndexOfKeptFromEnd(std::string_view part, std::size_t fromEnd) const noexcept;
    void Fail(TWalkError error, const TPlace& place);
    void Witness(const unsigned char* bytes, std::size_t count);
    void WitnessPart(std::string_view part);
    // The letter of a 3-letter code; '\0' with `error` (but its position) for a refused one.
    char DecodeCode3(const unsigned char* code, TWalkError& error);
    void CountPairs(const unsigned char* codes, std::size_t count) noexcept;

    // Byte counts since the walker was made, in four tables so that a repeated byte does not
    // wait for its own previous count; a piece's counts are the growth of the bytes it can hold.
    void Count(std::string_view body) noexcept;
    uint64_t Counted(unsigned char b) const noexcept
    {
        return m_histogram[0][b] + m_histogram[1][b] + m_histogram[2][b] + m_histogram[3][b];
    }

    // What TallyResidues adds under "Number" for an accepted byte, looked up once.
    struct TAccepted {
        unsigned char Byte;
        uint8_t Index;    // StandardIndex of its letter; 0 for an extended one
        uint8_t Extended; // ExtendedIndex of its letter
        double MolWeight; // of its letter
    };

    TWalkOptions m_options;
    const TAminoAcids& m_table;
    TAcceptedLetters m_letters{};            // each byte's accepted letter, '\0' when refused
    std::vector<TAccepted> m_accepted;       // ascending, as the walk tallies them
    std::vector<unsigned char> m_knownBytes; // the accepted bytes, then the dropped ones (MaxKnown at most)
    std::size_t m_lfSlot = 0;                // where LF, CR and blank stand in m_knownBytes
    std::size_t m_crSlot = 0;
    std::size_t m_blankSlot = 0;
    std::array<bool, 256> m_known{};         // accepted or dropped
    std::array<unsigned char, 256> m_kept{}; // 1 for a byte preparation keeps, 0 for a dropped one
    // 20 letters and the 6 of the extended set, their lowercase forms, blank, LF and CR.
    static constexpr std::size_t MaxKnown = 55;
    std::array<std::array<uint64_t, 256>, 4> m_histogram{};
    std::array<uint64_t, MaxKnown> m_mark{};   // Counted() of each known byte before this piece
    std::array<uint64_t, MaxKnown> m_counts{}; // of each known byte in this record
    // Pair codes of each byte in 1-letter coding (as its decoded letter has them) per residue set.
    std::array<TPairTables::TCodeOf, 2> m_pairCodes{};
    std::unique_ptr<TCode3Cache> m_cache;

    // The record being walked.
    TCounterBlock* m_counters = nullptr;
    TPairFacts* m_facts = nullptr;
    TResidueSet m_pairSet = TResidueSet::Standard;
    const TPairTables::TCodeOf* m_pairCodeOf = nullptr;    // of the decoded letters
    const TPairTables::TCodeOf* m_bytePairCodes = nullptr; // 1-letter coding: of the bytes
    std::size_t m_previousCode = 0; // the code counted last, for the pair that a piece's cut splits
    int64_t m_instability = 0;      // the pairs' weights so far, in thousandths
    std::size_t m_firstCode = 0;
    std::size_t m_lastCode = 0;
    int64_t m_fed = 0;      // body bytes fed before the current piece
    int64_t m_prepared = 0; // residue codes before the current piece, a held stop not among them
    TLines m_lines;
    bool m_stopHeld = false; // a '*' with only dropped bytes after it so far
    TPlace m_stopAt;
    std::array<int64_t, 256> m_letterCounts{}; // 3-letter coding: decoded letters
    std::array<unsigned char, 3> m_code{};     // 3-letter coding: a code cut by a piece's end
    std::size_t m_codeHeld = 0;
    int64_t m_codeStart = 0; // its first byte's index among the residue codes
    TPlace m_codeAt;         // and its place, once the piece it began in has gone
    bool m_failed = false;
    TWalkError m_error;
    TPlace m_errorAt;
    std::string m_witness; // the refused code and the bytes after it, for its message
};

// Fills the class counters of every statistic (Structure to Metabolism) from AACounts, as walking
// the same residues under each statistic would; every other counter is left alone.
void TallyClassesFromLetters(const TAminoAcids& table, TCounterBlock& counters) noexcept;
