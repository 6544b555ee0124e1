#pragma once

// The Counts walk over the body of a FASTA record, as the protein field would hold it: the lines
// joined, blanks and line ends (LF, CR LF, lone CR) dropped. Tallies as the "Number" statistic
// does; the class statistics follow from the 20 letter counts.

#include "amino_acids.h"
#include "protein.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The body's residue codes: everything but blanks and line ends.
std::string PrepareRecordSequence(std::string_view body);

// Where the body's stop stands: in the extended set, a '*' as the last byte but the dropped ones
// is a stop codon a translation wrote, not a residue. npos without one (and always in the
// standard set, where a '*' is refused as any unknown code is).
std::size_t TrailingStopAt(std::string_view body, TResidueSet set) noexcept;

struct TRecordWalk {
    TWalkError Error;
    bool Stop = false;        // a trailing stop was dropped
    int64_t ErrorOffset = -1; // byte offset in the body of the refused code; -1 without one
    int64_t LineEnds = 0;     // line ends in the body
};

// Walks many records with one set of options and one table. In 1-letter coding it counts the
// body's bytes straight away, without preparing a copy; the counters come out as WalkProtein
// under "Number" gives them for the prepared sequence (the same tally calls, in the same order),
// and a refused code is looked up by WalkProtein itself, so its message is the window's.
class TRecordWalker {
public:
    TRecordWalker(const TWalkOptions& options, const TAminoAcids& table);

    // `counters` must be zeroed; after an error they hold nothing meaningful.
    TRecordWalk Walk(std::string_view body, TCounterBlock& counters);

private:
    TRecordWalk WalkBody(std::string_view body, TCounterBlock& counters);
    TRecordWalk WalkPrepared(std::string_view body, TCounterBlock& counters);

    // Byte counts since the walker was made, in four tables so that a repeated byte does not
    // wait for its own previous count; a record's counts are the growth of the bytes it can hold.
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
    std::vector<TAccepted> m_accepted;       // ascending, as the walk tallies them
    std::vector<unsigned char> m_knownBytes; // the accepted bytes, then the dropped ones (MaxKnown at most)
    std::size_t m_lfSlot = 0;                // where LF and CR stand in m_knownBytes
    std::size_t m_crSlot = 0;
    // 20 letters and the 6 of the extended set, their lowercase forms, blank, LF and CR.
    static constexpr std::size_t MaxKnown = 55;
    std::array<std::array<uint64_t, 256>, 4> m_histogram{};
    std::array<uint64_t, MaxKnown> m_before{}; // Counted() of each known byte before this record
};

// Fills the class counters of every statistic (Structure to Metabolism) from AACounts, as walking
// the same residues under each statistic would; every other counter is left alone.
void TallyClassesFromLetters(const TAminoAcids& table, TCounterBlock& counters) noexcept;
