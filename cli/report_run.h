#pragma once

// ormidex-stats report: the proteome summary of FASTA files as an HTML page, JSON and MultiQC content.

#include "proteome_summary.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct TReportOptions {
    std::vector<std::string> Inputs; // paths; "-" is standard input
    std::string Html;                // the page; empty: none (the command line requires it)
    std::string Json;                // empty: none
    std::string MultiqcDir;          // empty: none
    std::string Background;          // a FASTA file whose composition the proteome is set against
    TSummaryOptions Summary;
    std::string DataFile; // empty: aa.txt in the working directory, then the installed one
    unsigned Threads = 0; // 0: one per core, at most 8
    uint64_t PartSize = uint64_t{4} << 20;
    std::string Program = "ormidex-stats"; // for "how this was made"
    std::string CommandLine;
    std::string Version;
};

// Messages go to `errors`, one line each, beginning with "ormidex-stats report: ". With
// `summaryJson`, the JSON summary is also given there, written to a file or not.
int RunReport(const TReportOptions& options, std::FILE* errors, std::string* summaryJson = nullptr);

// The subcommand's own command line (argv[0] is "report").
int ReportMain(int argc, char** argv, const char* version);
