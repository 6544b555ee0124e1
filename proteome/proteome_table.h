#pragma once

// A FASTA file's proteins kept as columns of numbers, for a front end that shows, sorts and
// filters them: the rows of ormidex-stats (the same reader, walk and properties), with each
// record's file offset in place of its sequence, which is read again when it is wanted.

#include "amino_acids.h"
#include "pk_sets.h"
#include "protein.h"
#include "stats_table.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct TProteomeRefused {
    std::string Id; // or the description, for a record without an id
    std::string Message;
    int64_t Line = 0;
    int64_t Column = 0; // 0: none
};

// About 170 bytes a row besides its id and description.
struct TProteomeTable {
    std::string Text;              // every row's id, then its description, with nothing between
    std::vector<uint64_t> IdEnd;   // in Text; a row's id begins where the previous description ends
    std::vector<uint64_t> DescEnd; // in Text
    std::vector<uint64_t> Offset;  // of the record's first byte in the (uncompressed) file
    std::vector<int32_t> Length;   // residues
    std::vector<double> MolWeight; // average
    std::vector<double> Pi;        // theoretical pI
    std::vector<double> Charge;    // net charge at pH 7
    std::vector<double> Gravy;
    std::vector<double> Instability;
    std::vector<double> Aliphatic;
    std::vector<double> Aromaticity;
    std::vector<int64_t> Extinction; // ε280, every cysteine pair a cystine
    std::vector<int32_t> Counts;     // 20 a row, in StandardIndex order (A C D E … Y)

    std::vector<TProteomeRefused> Refused;
    int64_t Records = 0; // counted and refused
    bool HeaderlessRefused = false;

    std::size_t Rows() const noexcept { return Offset.size(); }
    std::string_view Id(std::size_t row) const noexcept
    {
        const uint64_t begin = row == 0 ? 0 : DescEnd[row - 1];
        return std::string_view(Text).substr(begin, IdEnd[row] - begin);
    }
    std::string_view Description(std::size_t row) const noexcept
    {
        return std::string_view(Text).substr(IdEnd[row], DescEnd[row] - IdEnd[row]);
    }
    int32_t Count(std::size_t row, std::size_t standardIndex) const noexcept
    {
        return Counts[row * 20 + standardIndex - 1];
    }
    // The rows of `other` after these, its lines after `lineEnds` line ends and its offsets after
    // `offset` bytes.
    void Append(const TProteomeTable& other, int64_t lineEnds, uint64_t offset);
    void Clear();
};

struct TProteomeReadOptions {
    TWalkOptions Walk; // its residue set is the properties' too
    const TPKSet* PKSet = &BjellqvistPKSet;
    unsigned Threads = 0;                  // 0: one per core, at most 8
    uint64_t PartSize = uint64_t{1} << 20; // of a plain file, or compressed bytes of a BGZF one
};

struct TProteomeRead {
    TProteomeTable Table;
    std::string Error; // why the file could not be read to its end; empty when it was
    bool Cancelled = false;
};

// `progress` is told the bytes read of the total (0 when the total is unknown, as for gzip) and
// returns false to stop reading.
using TProteomeProgress = std::function<bool(uint64_t done, uint64_t total)>;

// Reads a plain or gzip-compressed FASTA file; with more than one thread, a plain file in parts
// and a BGZF file in parts of whole members, to the same table as one stream gives.
TProteomeRead ReadProteome(const std::string& path, const TAminoAcids& table, const TProteomeReadOptions& options,
                           const TProteomeProgress& progress = {});

// The bytes of the record that begins at `offset` of the (uncompressed) file: its header line and
// its body up to the next record. Empty, with `error` set, when it cannot be read.
std::string ReadRecordAt(const std::string& path, uint64_t offset, std::string& error);

struct TColumnChoice;

// What is made again from the records that begin at `offsets` (as a table holds them), in the
// order of `offsets`: their rows as ormidex-stats writes them with `columns` (no header), or,
// without columns, their text. The file is read once, through the same walk as the table's.
struct TRecordsAt {
    std::vector<std::string> Texts; // one per offset, a row with its line end or a record
    std::string Error;              // why not every one could be made; empty when all were
};
TRecordsAt ReadRecordsAt(const std::string& path, const TAminoAcids& table, const TProteomeReadOptions& options,
                         const TColumnChoice* columns, TFormat format, const std::vector<uint64_t>& offsets);

// FASTA records in a plain or gzip-compressed file, counting no further than `atMost` (0: all);
// -1 when the file cannot be read.
int64_t CountFastaRecords(const std::string& path, int64_t atMost = 0);
