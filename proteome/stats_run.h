#pragma once

// ormidex-stats without its command line: inputs in, rows out, an exit status back.

#include "peptide_properties.h"
#include "properties.h"
#include "protein.h"
#include "row_options.h"
#include "run_outcome.h"
#include "stats_table.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <string_view>
#include <string>
#include <vector>

struct TFastaRecord;
struct TRowsOut;
struct TStatsOptions;
class TAminoAcids;

// One thread's maker of rows of another kind than the statistics' (the features).
class TRowMaker {
public:
    virtual ~TRowMaker() = default;
    virtual void SetFile(std::string_view file) = 0;
    // As TRecordRows::Take: the record's row into out.Text, a refused one into out.Refused;
    // false for a refused record when refused records end the run.
    virtual bool Take(const TFastaRecord& record, TRowsOut& out) = 0;
};

// Rows of another kind: their makers, their header and the row of a refused record.
class TRowKind {
public:
    virtual ~TRowKind() = default;
    virtual std::unique_ptr<TRowMaker> MakeRows(const TStatsOptions& options, const TAminoAcids& table) const = 0;
    virtual void AppendHeader(TTextBuffer& out) const = 0;
    virtual void AppendRefused(const TRow& row, TTextBuffer& out) const = 0;
};

// The rows' options and the command's (see row_options.h), and what only a run of the engine takes.
struct TStatsOptions : TRowOptions, TCommandOptions {
    // When set, takes the rows instead of Output (no header), whole rows at a time; returning
    // false stops the run quietly (the status is then ExitUsageOrFile).
    std::function<bool(std::string_view)> Sink;
    // A part of a plain file is about PartSize bytes (files of fewer than two parts are read as a
    // stream); one of a BGZF file a sixteenth of that, compressed, as its decoded bytes are held.
    uint64_t PartSize = uint64_t{4} << 20;
    // Rows of another kind than the statistics' (then Format and Columns only choose what the
    // records are walked for); null: the statistics' rows.
    const TRowKind* Kind = nullptr;
};

inline constexpr int ExitOk = 0;
inline constexpr int ExitInvalidRecord = 1;
inline constexpr int ExitUsageOrFile = 2;

// After the count of refused records, when the standard set refused a code the extended set takes.
inline constexpr std::string_view ExtendedSetHint =
    "the extended residue set (--residues extended, the default) accepts U, O, B, Z, J, X and a final *";

// The amino-acid table as RunStats finds it (`dataFile`, or the one built in); false after saying
// why on `errors`.
bool LoadStatsTable(const std::string& dataFile, TAminoAcids& table, std::FILE* errors);
bool LoadStatsTable(const std::string& dataFile, TAminoAcids& table, TRunMessages& errors);

// Messages go to `errors`, one line each, beginning with "ormidex-stats: ". Memory or a thread
// that the system refuses ends the run with one line naming the input and the record
// ("FILE: record N: out of memory") and ExitUsageOrFile.
int RunStats(const TStatsOptions& options, std::FILE* errors);
// The same run, its status and messages returned; with `errors`, the messages (and the progress)
// are also written there as they come.
TRunOutcome RunStatsOutcome(const TStatsOptions& options, std::FILE* errors = nullptr);

// "FILE: record N: out of memory" (or "cannot start a thread (...)") for `e`, thrown while record
// `record` of `file` was read.
std::string ResourceMessage(const std::string& file, int64_t record, const std::exception& e);

// `ormidex-stats profile`: a scale's windowed profile of every protein, one row per window. Of
// the row options it takes the format, the coding and the header.
struct TProfileOptions : TRowOptions, TCommandOptions {
    TProfileSettings Settings; // the kind, its scale, window, weights and angle or pH
};

// Refused records are named on `errors` and give exit status 1; the others still get their rows.
int RunProfile(const TProfileOptions& options, std::FILE* errors);
TRunOutcome RunProfileOutcome(const TProfileOptions& options, std::FILE* errors = nullptr);
