#pragma once

// ormidex-stats report: the proteome summary of FASTA files as an HTML page, JSON and MultiQC content.

#include "amino_acids.h"
#include "proteome_summary.h"
#include "run_outcome.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct TReportOptions {
    std::vector<std::string> Inputs;      // paths; "-" is standard input
    std::string Html;                     // the page; "-": standard output; empty: none (the command line requires it)
    std::string Json;                     // empty: none
    std::string MultiqcDir;               // empty: none
    std::string Background;               // a FASTA file whose composition the proteome is set against
    std::vector<std::string> SampleNames; // the MultiQC sample name of each input; empty: from the paths
    TSummaryOptions Summary;
    std::string DataFile; // empty: the table built in
    unsigned Threads = 0; // 0: DefaultThreads()
    // Records the identical-sequence search compares at most; then it stops looking, and says so.
    int64_t MaxIdentical = TProteomeSummary::DefaultIdenticalLimit;
    // Stop after this many records of all inputs together (the background apart), read on one
    // thread; 0: no limit.
    int64_t MaxRecords = 0;
    std::FILE* ProgressTerminal = nullptr; // a progress line here for large files (a terminal)
    uint64_t PartSize = uint64_t{4} << 20;
    bool Quiet = false;                    // no summary line of refused records on standard error
    std::string Program = "ormidex-stats"; // for "how this was made"
    std::string CommandLine;
    std::string Version;
};

// Messages go to `errors`, one line each, beginning with "ormidex-stats report: ". With
// `summaryJson`, the JSON summary is also given there, written to a file or not.
int RunReport(const TReportOptions& options, std::FILE* errors, std::string* summaryJson = nullptr);
// The same run, its status and messages returned; with `errors`, also written there as they come.
TRunOutcome RunReportOutcome(const TReportOptions& options, std::FILE* errors = nullptr,
                             std::string* summaryJson = nullptr);

// Told the bytes read of the total (0 when unknown, as for gzip); returns false to stop.
using TReportProgress = std::function<bool(uint64_t done, uint64_t total)>;

struct TReportRead {
    std::string Error; // why the input could not be read to its end; empty when it was
    bool Cancelled = false;
};

// One input into `summary`, as RunReport reads each (in parts on several threads where it can;
// the summary is the same either way). With Threads and PartSize of `options`.
TReportRead ReadReportSummary(const std::string& path, const TReportOptions& options, const TAminoAcids& table,
                              TProteomeSummary& summary, const TReportProgress& progress = {});

// The report's date: now, or SOURCE_DATE_EPOCH where set, in UTC.
std::string ReportDate();
// The size of a regular file as the report names it; 0 for anything else.
uint64_t ReportInputBytes(const std::string& path);

// A word as a POSIX shell reads it back: as it is when plain, else in single quotes.
std::string ShellQuoted(std::string_view word);
