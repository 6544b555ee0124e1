#pragma once

// ormidex-stats without its command line: inputs in, rows out, an exit status back.

#include "properties.h"
#include "protein.h"
#include "stats_table.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>
#include <string_view>
#include <string>
#include <vector>

enum class TOnInvalid { Report, Skip, Fail };

struct TStatsOptions {
    std::vector<std::string> Inputs; // paths; "-" is standard input
    std::string Output;              // empty: standard output
    // When set, takes the rows instead of Output (no header), whole rows at a time; returning
    // false stops the run quietly (the status is then ExitUsageOrFile).
    std::function<bool(std::string_view)> Sink;
    TFormat Format = TFormat::Tsv;
    TColumnChoice Columns;
    TWalkOptions Walk;
    TPropertyOptions Properties; // the residue set, pK set and GRAVY scale
    TOnInvalid OnInvalid = TOnInvalid::Report;
    std::string DataFile;  // empty: "aa.txt" in the working directory, then the installed one
    bool Progress = false; // on standard error for large files
    bool Header = true;    // the header row of TSV and CSV
    bool Quiet = false;    // no summary line and no progress on standard error
    // Threads that count the parts of a large plain file; 0: one per core (at most 8). A
    // part is about PartSize bytes; files of fewer than two parts are read as a stream.
    unsigned Threads = 0;
    uint64_t PartSize = uint64_t{1} << 20;
    // Stop after this many records of all inputs together (read on one thread); 0: no limit.
    int64_t MaxRecords = 0;
};

inline constexpr int ExitOk = 0;
inline constexpr int ExitInvalidRecord = 1;
inline constexpr int ExitUsageOrFile = 2;

// Messages go to `errors`, one line each, beginning with "ormidex-stats: ". Memory or a thread
// that the system refuses ends the run with one line naming the input and the record
// ("FILE: record N: out of memory") and ExitUsageOrFile.
int RunStats(const TStatsOptions& options, std::FILE* errors);

struct TResidueScale;

// "FILE: record N: out of memory" (or "cannot start a thread (...)") for `e`, thrown while record
// `record` of `file` was read.
std::string ResourceMessage(const std::string& file, int64_t record, const std::exception& e);

// `ormidex-stats profile`: a scale's windowed profile of every protein, one row per window.
struct TProfileOptions {
    std::vector<std::string> Inputs; // paths; "-" is standard input
    std::string Output;              // empty: standard output
    TFormat Format = TFormat::Tsv;
    TWalkOptions Walk;
    const TResidueScale* Scale = nullptr; // nullptr: Kyte–Doolittle
    int Window = 9;                       // odd, 3..41
    double Edge = 1.0;                    // 0..1
    std::string DataFile;
    bool Header = true;     // the header row of TSV and CSV
    int64_t MaxRecords = 0; // stop after this many records of all inputs together; 0: no limit
    bool Progress = false;  // a progress line on standard error for large files
};

// Refused records are named on `errors` and give exit status 1; the others still get their rows.
int RunProfile(const TProfileOptions& options, std::FILE* errors);
