#pragma once

// The picture of a whole proteome, filled record by record: counts, fixed-size histograms, top-N
// tables and the hashes of the sequences. The summaries of parts counted on several threads merge,
// in the order of the parts, into exactly what one pass over the whole gives.
//
// Memory is fixed but for two things: the first 100 refused records and the top-10 tables are
// bounded lists, and the identical-sequence search keeps one 128-bit hash per record, since no
// fixed-size sketch can name the records of each group exactly; it keeps at most the identical
// limit of them. With the ids (32 bytes a record, plus the id cut at IdKeep bytes), or, where the
// records can be read again, with their position alone (24 bytes): then the search reads the
// records of each group back, compares their residues and names them (TIdenticalSearch).

#include "amino_acids.h"
#include "fasta_reader.h"
#include "properties.h"
#include "protein.h"
#include "record_walk.h"
#include "residue_pairs.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The residue columns: the 20 standard amino acids in StandardIndex order (index 0..19), then the
// extended letters U O B Z J X and the stop '*' (the trailing stops the extended set drops, one
// per record). In the standard set the columns beyond the 20 stay 0.
inline constexpr std::size_t SummaryResidueCount = 27;
inline constexpr std::array<char, SummaryResidueCount> SummaryResidueLetters{
    'A', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'K', 'L', 'M', 'N', 'P', 'Q',
    'R', 'S', 'T', 'V', 'W', 'Y', 'U', 'O', 'B', 'Z', 'J', 'X', '*'};
using TComposition = std::array<int64_t, SummaryResidueCount>;

// What every front end passes down: how records are read (coding, residue set) and the pK set of
// the pI and the charge.
struct TSummaryOptions {
    TWalkOptions Walk;
    const TPKSet* PKSet = &BjellqvistPKSet;
};

// Equal-width bins over [Low, High), plus those below and above; exact count, minimum and maximum,
// and the sum in fixed point (2^-32), so that sums of parts add up to the same bits in any order.
struct THistogram {
    __extension__ typedef __int128 TFixedSum;
    static constexpr double FixedOne = 4294967296.0;
    // A value within this many bin widths below an edge lies on it and goes into the bin above.
    // The values binned are decimal sums and quotients of counts, whose doubles lie within about
    // 1e-13 widths of their exact value; one that is not on an edge lies farther off it (a GRAVY
    // of n residues by at least 1 / (10 n) widths of 0.05, an aromaticity by 1 / n widths).
    static constexpr double EdgeTolerance = 1e-9;

    double Low = 0.0;
    double High = 1.0;
    std::vector<int64_t> Bins;
    int64_t Below = 0;
    int64_t Above = 0;
    int64_t Count = 0;
    TFixedSum Sum = 0;
    double Min = 0.0;
    double Max = 0.0;

    THistogram() = default;
    THistogram(double low, double high, std::size_t bins) : Low(low), High(high), Bins(bins, 0) {}

    double Width() const noexcept { return (High - Low) / static_cast<double>(Bins.size()); }
    double Mean() const noexcept
    {
        return Count > 0 ? static_cast<double>(Sum) / FixedOne / static_cast<double>(Count) : 0.0;
    }
    // `n` values equal to `value`.
    void Add(double value, int64_t n = 1) noexcept;
    void Merge(const THistogram& other) noexcept;
    // The q-quantile (0..1) read from the bins, linearly within a bin: within one bin width of the
    // exact value when it lies in [Low, High).
    double Quantile(double q) const noexcept;
};

// A 2-D histogram: X bins by Y bins, values outside clamped into the edge bins.
struct THistogram2D {
    double XLow = 0.0, XHigh = 1.0, YLow = 0.0, YHigh = 1.0;
    std::size_t XBins = 0, YBins = 0;
    std::vector<int64_t> Cells; // [y * XBins + x]

    THistogram2D() = default;
    THistogram2D(double xLow, double xHigh, std::size_t xBins, double yLow, double yHigh, std::size_t yBins)
        : XLow(xLow), XHigh(xHigh), YLow(yLow), YHigh(yHigh), XBins(xBins), YBins(yBins), Cells(xBins * yBins, 0)
    {
    }
    void Add(double x, double y) noexcept;
    void Merge(const THistogram2D& other) noexcept;
    int64_t At(std::size_t x, std::size_t y) const noexcept { return Cells[y * XBins + x]; }
};

// A record named in a table: where it is and its value.
struct TNamedRecord {
    double Value = 0.0;
    std::string File;
    std::string Id;
    int64_t Ordinal = 0; // among the counted records of the summary, from 0: the tie-breaker
};

// The N records with the highest (or lowest) values, ties to the earlier record.
class TTopRecords {
public:
    static constexpr std::size_t Keep = 10;
    explicit TTopRecords(bool highest = true) : m_highest(highest) {}

    bool Wants(double value, int64_t ordinal) const noexcept;
    void Add(TNamedRecord record);
    void Merge(const TTopRecords& later, int64_t ordinalShift);
    // Best first.
    const std::vector<TNamedRecord>& Records() const noexcept { return m_records; }
    bool Highest() const noexcept { return m_highest; }

private:
    friend class TProteomeSummary; // its bytes (Serialized) hold the records
    bool Before(const TNamedRecord& a, const TNamedRecord& b) const noexcept;

    bool m_highest;
    std::vector<TNamedRecord> m_records;
};

struct TRefusal {
    std::string File;
    std::string Id;
    int64_t Line = 0;   // 1-based
    int64_t Column = 0; // 0: none
    std::string Message;
};

// A group of records with the same residues.
struct TIdenticalGroup {
    int64_t Records = 0;
    int32_t Length = 0;
    std::vector<std::string> Ids; // "file: id" of the first IdsShown records, in input order
};

struct TIdenticalSequences {
    int64_t Groups = 0;  // sequences that occur more than once
    int64_t Records = 0; // records in those groups
    std::vector<TIdenticalGroup> Largest;
    // The search kept the first Compared counted records and stopped looking (the summary's
    // identical limit); false when every counted record was compared.
    bool Stopped = false;
    int64_t Compared = 0;
};

// The class statistics over the whole proteome: residues in each class.
// Indexed by class number 1..N; element 0 unused.
struct TClassTotals {
    std::array<int64_t, 8> Structure{};
    std::array<int64_t, 6> Volume{};
    std::array<int64_t, 5> ChargePolarity{};
    std::array<int64_t, 3> Polarity{};
    std::array<int64_t, 4> Charge{};
    std::array<int64_t, 4> Hydropathy{};
    std::array<int64_t, 4> Diet{};
    std::array<int64_t, 4> Metabolism{};
};

// Where the identical-sequence search reads a record back by the position its key was given
// (TRecordFacts::Position): to compare the residues of the records a hash groups, and to name
// the records it lists.
class TRecordSource {
public:
    class TRecord {
    public:
        virtual ~TRecord() = default;
        // "file: id" as the groups list it, the id cut at TProteomeSummary::IdKeep bytes.
        virtual std::string Name() = 0;
        // Appends the next residues (upper-case one-letter codes); false at the record's end.
        virtual bool More(std::string& residues) = 0;
    };
    virtual ~TRecordSource() = default;
    // Called from several threads at once. Throws std::runtime_error when the record cannot be
    // read back as it was.
    virtual std::unique_ptr<TRecord> Open(uint64_t position) const = 0;
};

class TProteomeSummary {
public:
    static constexpr std::size_t RefusedKept = 100;
    static constexpr std::size_t IdKeep = 64;           // bytes of an id kept for the identical groups
    static constexpr std::size_t NameKeep = 200;        // bytes of an id or file kept in the other tables
    static constexpr std::size_t LargestGroups = 10;    // identical groups listed
    static constexpr std::size_t IdsShown = 10;         // ids listed per group
    static constexpr std::size_t LengthExact = 65536;   // lengths below are counted one by one
    static constexpr std::size_t LengthOctaveBins = 64; // above: 64 bins per doubling
    static constexpr std::size_t LengthBins = LengthExact + 16 * LengthOctaveBins; // up to 2^32

    static constexpr int64_t DefaultIdenticalLimit = 10'000'000; // 240 MB of keys by position, 1 GB with ids

    TProteomeSummary();

    // The identical-sequence search keeps at most `limit` records (the first ones counted, in
    // input order, merges included); it then stops looking. Set before the first record.
    void SetIdenticalLimit(int64_t limit) noexcept { m_identicalLimit = limit < 0 ? 0 : limit; }
    // The search keeps each record's position (TRecordFacts::Position, rising in input order)
    // rather than its id, and reads the records back (TIdenticalSearch). Set before the first
    // record; a summary merged into an empty one passes this on.
    void SetIdenticalByPosition() noexcept { m_byPosition = true; }
    bool IdenticalByPosition() const noexcept { return m_byPosition; }
    // Sorts the keys not yet sorted, as a part's worker does before the part is merged.
    void SortKeys();
    // For tests of the search by position: its keys keep only the first `bits` bits of the hash,
    // so that different sequences collide. Set on every summary merged, as on the parts.
    void SetHashBits(int bits) noexcept;

    // Records read, counted and refused; residues; the per-residue counts.
    int64_t Records() const noexcept { return m_counted + m_refused; }
    int64_t Counted() const noexcept { return m_counted; }
    int64_t Refused() const noexcept { return m_refused; }
    // Refused records whose refused code the extended residue set accepts (under the standard set).
    int64_t RefusedExtendedCodes() const noexcept { return m_refusedExtended; }
    int64_t Residues() const noexcept { return m_residues; }
    const TComposition& Composition() const noexcept { return m_composition; }
    // Refused records by message kind ("Invalid IUP/IUPAC code", ...), in order of first sight.
    const std::vector<std::pair<std::string, int64_t>>& RefusedByKind() const noexcept { return m_refusedByKind; }
    const std::vector<TRefusal>& FirstRefused() const noexcept { return m_firstRefused; }

    // Length: exact minimum, maximum and mean; the quantiles and N50 are exact for lengths below
    // LengthExact, and within 1.1 % (a bin of 1/64 of a doubling) above.
    int32_t MinLength() const noexcept { return m_counted > 0 ? m_minLength : 0; }
    int32_t MaxLength() const noexcept { return m_maxLength; }
    double MeanLength() const noexcept;
    int64_t LengthQuantile(double q) const noexcept; // the smallest length with at least q of the records at or below
    int64_t N50() const noexcept;                    // the length L where records of length >= L hold half the residues
    // Counts of records by length bin [Low, Low+Width) for a chart.
    THistogram LengthHistogram(double high, std::size_t bins) const;

    // Per-record property distributions.
    const THistogram& MolWeightKDa() const noexcept { return m_molWeight; }
    const THistogram& IsoelectricPoint() const noexcept { return m_pI; }
    const THistogram& ChargeAtPH7() const noexcept { return m_charge; }
    const THistogram& Gravy() const noexcept { return m_gravy; }
    const THistogram& InstabilityIndex() const noexcept { return m_instability; }
    const THistogram& AliphaticIndex() const noexcept { return m_aliphatic; }
    const THistogram& Aromaticity() const noexcept { return m_aromaticity; }
    // The peptide statistic's Boman index and hydrophobic moments (window 11, helix and strand);
    // the moments of the records read whole (not those of a megabyte or more, read in pieces).
    const THistogram& BomanIndex() const noexcept { return m_boman; }
    const THistogram& HMomentAlpha() const noexcept { return m_hmomentAlpha; }
    const THistogram& HMomentBeta() const noexcept { return m_hmomentBeta; }
    // pI (x) by log10 of the molecular weight in Da (y).
    const THistogram2D& VirtualGel() const noexcept { return m_gel; }

    // Counted records whose first residue is not M; records (counted or refused) with a '*',
    // with a lowercase letter (1-letter coding).
    int64_t NotStartingWithM() const noexcept { return m_notM; }
    int64_t WithStop() const noexcept { return m_withStop; }
    int64_t Lowercase() const noexcept { return m_lowercase; }

    const TTopRecords& Longest() const noexcept { return m_longest; }
    const TTopRecords& Shortest() const noexcept { return m_shortest; }
    const TTopRecords& LowestPI() const noexcept { return m_lowestPI; }
    const TTopRecords& HighestPI() const noexcept { return m_highestPI; }
    const TTopRecords& HighestGravy() const noexcept { return m_highestGravy; }
    const TTopRecords& HighestInstability() const noexcept { return m_highestInstability; }

    // Groups of records with the same residues. The first call sorts the hashes; the result is
    // kept until the next record or merge (so not to be called from two threads at once). For a
    // summary by position, the search's result that KeepIdentical gave, or else the groups of
    // equal hashes, unchecked and unnamed.
    const TIdenticalSequences& Identical() const;
    // What Identical() gives until the next record or merge.
    void KeepIdentical(TIdenticalSequences identical) { m_identical = std::move(identical); }
    // Residues of each class, from the composition and the table's classes.
    TClassTotals Classes(const TAminoAcids& table) const;

    // One counted record: `file` and `id` name it, `residues` are its accepted residues as
    // upper-case one-letter codes, `properties` were computed from them, `composition` counts them.
    struct TRecordFacts {
        std::string_view File;
        std::string_view Id;
        std::string_view Residues;
        const TProteinProperties* Properties = nullptr;
        const TComposition* Composition = nullptr;
        // The Boman index (with some of the 20 residues) and the two hydrophobic moments, each
        // counted when given.
        std::optional<double> BomanIndex;
        std::optional<std::array<double, 2>> HMoments;
        bool HasStop = false;   // a '*' in the record's text
        bool Lowercase = false; // a lowercase letter in the record's text
        // A record that came in pieces has no Residues: their hash, count and first letter.
        const std::array<uint64_t, 2>* Hash = nullptr;
        int32_t Length = 0;
        char First = 0;
        uint64_t Position = 0; // where the record is read back from, for a summary by position
    };
    void AddCounted(const TRecordFacts& facts);
    // A refused record; `kind` is its message without the code and position. The stop and
    // lowercase flags are as in TRecordFacts: such records are often the refused ones.
    void AddRefused(const TRefusal& refusal, std::string_view kind, bool hasStop = false, bool lowercase = false,
                    bool extendedCode = false);

    // Appends the summary of the records that follow this one's; `lineShift` is added to its
    // refused records' lines (a part counted on its own numbers its lines from 1).
    void Merge(const TProteomeSummary& later, int64_t lineShift = 0);

    // The whole summary as bytes and back, for a part counted in another address space (a Web
    // Worker's module) and merged where the others are. Only a summary's own bytes read back
    // (std::runtime_error otherwise); they are no file format, and change with this class.
    std::string Serialized() const;
    static TProteomeSummary FromSerialized(std::string_view bytes);

private:
    friend class TIdenticalSearch;
    struct TSequenceKey {
        uint64_t High = 0, Low = 0;
        uint64_t IdAt = 0; // in m_ids: file index (4 bytes), id length (1 byte), then the id
        int32_t Length = 0;
    };
    static std::size_t LengthBin(int64_t length) noexcept;
    uint32_t FileIndex(std::string_view file);
    static int64_t LengthBinStart(std::size_t bin) noexcept;

    int64_t m_counted = 0;
    int64_t m_refused = 0;
    int64_t m_refusedExtended = 0;
    int64_t m_residues = 0;
    TComposition m_composition{};
    std::vector<std::pair<std::string, int64_t>> m_refusedByKind;
    std::vector<TRefusal> m_firstRefused;

    int32_t m_minLength = 0;
    int32_t m_maxLength = 0;
    void GrowLengthBins(std::size_t bin);

    std::vector<int64_t> m_lengthCounts;   // LengthBin; as far as the longest record's bin needs
    std::vector<int64_t> m_lengthResidues; // residues of the records in each bin

    THistogram m_molWeight, m_pI, m_charge, m_gravy, m_instability, m_aliphatic, m_aromaticity;
    THistogram m_boman, m_hmomentAlpha, m_hmomentBeta;
    THistogram2D m_gel;
    int64_t m_notM = 0, m_withStop = 0, m_lowercase = 0;
    TTopRecords m_longest{true}, m_shortest{false}, m_lowestPI{false}, m_highestPI{true}, m_highestGravy{true},
        m_highestInstability{true};

    std::vector<std::string> m_files; // the files named by the keys
    std::vector<TSequenceKey> m_keys; // one per counted record, in order, at most m_identicalLimit
    int64_t m_identicalLimit = DefaultIdenticalLimit;
    std::string m_ids;
    mutable std::optional<TIdenticalSequences> m_identical; // Identical() until the keys change

public:
    // A key by position, sorted by hash, then position.
    struct TKeyAt {
        uint64_t High = 0, Low = 0;
        uint64_t At = 0;
    };
    using TKeyRun = std::vector<TKeyAt>;

private:
    static constexpr std::size_t RunKeys = std::size_t{1} << 16; // keys sorted at a time
    void KeepRun(std::shared_ptr<const TKeyRun> run);
    bool m_byPosition = false;
    // Sorted runs, in input order, shared with the summaries merged from this one (they never
    // change); then the keys not yet sorted.
    std::vector<std::shared_ptr<const TKeyRun>> m_runs;
    TKeyRun m_open;
    int64_t m_positionKeys = 0; // in the runs and m_open
    std::array<uint64_t, 2> m_hashMask{~uint64_t{0}, ~uint64_t{0}};
};

// The identical-sequence search of a summary by position: the hashes in ranges that can be
// searched at once on several threads, each a k-way merge of the sorted runs. With a source,
// every group of equal hashes is checked by comparing the records' residues (a group whose
// records differ is split, so that no collision of the hash joins two sequences), and the largest
// are named; without one, it gives the groups of equal hashes, unnamed and of length 0.
class TIdenticalSearch {
public:
    TIdenticalSearch(const TProteomeSummary& summary, std::size_t ranges, const TRecordSource* source = nullptr);
    ~TIdenticalSearch();
    TIdenticalSearch(const TIdenticalSearch&) = delete;
    TIdenticalSearch& operator=(const TIdenticalSearch&) = delete;

    std::size_t Ranges() const noexcept;
    // One range; distinct ranges may be searched at once. Throws what the source throws.
    void Search(std::size_t range);
    // Once every range is searched: the result, its largest groups named.
    TIdenticalSequences Finish();

private:
    struct TState;
    std::unique_ptr<TState> m_state;
};

// The 128-bit hash of a residue string that finds identical sequences, of the whole string or
// of its pieces in order (the same value either way): XXH3-128 (Collet, xxHash 0.8), whose state
// lives in the source file, so that only it includes xxHash.
class TSequenceHasher {
public:
    TSequenceHasher();
    ~TSequenceHasher();
    TSequenceHasher(TSequenceHasher&&) noexcept;
    TSequenceHasher& operator=(TSequenceHasher&&) noexcept;

    // Starts a new string.
    void Reset() noexcept;
    void Add(std::string_view residues) noexcept;
    std::array<uint64_t, 2> Finish() const noexcept;

private:
    struct TState;
    std::unique_ptr<TState> m_state;
};
std::array<uint64_t, 2> SequenceHash(std::string_view residues) noexcept;

// Feeds FASTA records to a summary: walks each as the rows do, computes its properties and adds
// it, or adds its refusal with the line and column in the stream the records come from.
class TProteomeCounter {
public:
    TProteomeCounter(const TSummaryOptions& options, const TAminoAcids& table);

    // A new stream (file or part of one): lines count from 1 again.
    void Start(std::string_view file) noexcept;
    void Take(const TFastaRecord& record, TProteomeSummary& summary);
    // A whole record, or a piece of one whose body comes in pieces (TFastaReader::SetPieceSize):
    // the pieces are walked, decoded and hashed as they come and not kept, so that memory does not
    // grow with a record; one over 2^31 - 1 codes is refused as too long, as the walk refuses it.
    void TakePiece(const TFastaRecord& piece, TProteomeSummary& summary);
    // Line ends seen in the stream so far.
    int64_t LineEnds() const noexcept { return m_lineEnds; }
    // The piece size of the reader that TakePiece is given records from: a body of at least so
    // many bytes comes whole or in pieces as the stream happens to arrive, so its moments, which
    // only a whole one could give, are left out either way. 0 (the default): every body is whole.
    void SetPieceSize(std::size_t bytes) noexcept { m_pieceSize = bytes; }
    // A record's position (TRecordFacts::Position) is this plus its offset in the stream.
    void SetPositionBase(uint64_t base) noexcept { m_positionBase = base; }

private:
    TSummaryOptions m_options;
    TPropertyOptions m_properties;
    const TAminoAcids& m_table;
    TRecordWalker m_walker;
    TCounterBlock m_counters;
    std::string m_file;
    std::string m_residues; // of the current record, the memory kept
    int64_t m_lineEnds = 0;
    uint64_t m_positionBase = 0;
    std::size_t m_pieceSize = 0;

    // The record whose pieces TakePiece is walking.
    TPairFacts m_facts;
    struct TPieces {
        bool HasHeader = false;
        std::string Header;
        uint64_t Offset = 0; // of the record in the stream
        std::string Pending; // codes not yet decoded: a 3-letter code cut by the piece's end
        TSequenceHasher Hasher;
        int64_t Length = 0; // residues decoded
        char First = 0;     // the first of them
        bool HasStop = false, Lowercase = false;
    } m_pieces;
};
