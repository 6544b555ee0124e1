#pragma once

// The rows of a run of FASTA records, made apart from the order they are written in: a part of a
// file may be counted on another thread before the line numbers of the parts before it are known.
// Rows of refused records are therefore kept aside with their line in the part, and written in
// their place once the part's first line is known.

#include "digests.h"
#include "fasta_reader.h"
#include "properties.h"
#include "record_walk.h"
#include "stats_run.h"
#include "stats_table.h"

#include <cstdint>
#include <string>
#include <vector>

struct TRefusedRecord {
    std::size_t At = 0; // where its row goes in the rows' text
    std::string Id;
    std::string Description;
    std::string Message;
    int64_t Line = 0;   // 1 is the part's first line
    int64_t Column = 0; // 0: none
    // Refused under the standard set for a code that the extended set accepts (U, O, B, Z, J, X, *).
    bool ExtendedCode = false;
};

struct TRowsOut {
    TTextBuffer Text; // the rows of the records that were counted
    std::vector<TRefusedRecord> Refused;
    int64_t Records = 0;
    int64_t LineEnds = 0; // in the part of the input so far
    bool HeaderlessRefused = false;
    // Bytes of these rows that a row maker keeps elsewhere (Text then holds a mark of them):
    // counted toward a stream's flush as if they were in Text.
    std::size_t HeldBytes = 0;

    // Ready for more rows of the same part.
    void Clear()
    {
        Text.Clear();
        Refused.clear();
        Records = 0;
        HeaderlessRefused = false;
        HeldBytes = 0;
    }
    // Ready for another part, keeping the memory.
    void Restart()
    {
        Clear();
        LineEnds = 0;
    }
};

// One thread's walker and counters, making the rows of the records it is given.
class TRecordRows {
public:
    TRecordRows(const TStatsOptions& options, const TAminoAcids& table, const TTableWriter& writer);

    void SetFile(std::string_view file) noexcept { m_file = file; }
    // False for a refused record when refused records end the run.
    bool Take(const TFastaRecord& record, TRowsOut& out)
    {
        bool goOn = true;
        if (const TRow* row = Make(record, out, goOn))
            m_writer.AppendRow(*row, out.Text);
        return goOn;
    }
    // The record's row, not written: for front ends that keep the values themselves. Null for a
    // refused record (then in out.Refused, and `goOn` false when refused records end the run), for
    // blank text before the first header, and for a piece of a body that goes on in the next
    // record (a reader's pieces are taken in order; the row comes with the last one). Valid until
    // the next call.
    const TRow* Make(const TFastaRecord& record, TRowsOut& out, bool& goOn);

private:
    const TStatsOptions& m_options;
    const TAminoAcids& m_table;
    const TTableWriter& m_writer;
    TRecordWalker m_walker;
    TCounterBlock m_counters;
    TPairFacts m_pairs;
    TProteinProperties m_properties;
    TPeptideProperties m_peptide;
    std::string m_body;     // a body in pieces, with the peptide statistic
    std::string m_residues; // its residues, kept from record to record
    std::string_view m_file;
    TRow m_row;
    // The identifier columns' digests of the record's kept bytes, fed piece by piece.
    void Digest(std::string_view piece);
    TCrc64 m_crc64;
    TMd5 m_md5;
    bool m_heldStar = false; // a '*' kept back from the CRC until it is known not to be the last byte
    std::string m_crc64Hex;
    std::string m_md5Hex;
};
