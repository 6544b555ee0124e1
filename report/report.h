#pragma once

// The proteome report in its three forms, from summaries made by any front end: one
// self-contained HTML page (inline SVG and CSS, no script, no request), a JSON summary with the
// same numbers, and MultiQC custom-content files. Qt-free, so the window, a web page and the
// command line write the very same files.

#include "amino_acids.h"
#include "proteome_summary.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

inline constexpr int ReportFormatVersion = 1;

struct TReportSeries {
    std::string Name; // the input as the user named it
    const TProteomeSummary* Summary = nullptr;
    uint64_t InputBytes = 0; // as read (compressed size for gzip); 0 when unknown (standard input)
};

// How the MultiQC content asks to be cited, after the program's name and version.
inline constexpr const char* ReportCitation = "Ormidex: quantitative amino-acid statistics of proteins and proteomes";

// The MultiQC sample name of each series, in order: the given name, or the file's name without
// its folders and FASTA and compression suffixes; where two of
// those are alike, the folders too ("a | s1", as MultiQC's -d writes them), then a number.
// Markup characters become '_', as MultiQC writes names into its page as they are.
// `given` holds a name or "" for each series (or nothing).
std::vector<std::string> MultiqcSampleNames(const std::vector<TReportSeries>& series,
                                            const std::vector<std::string>& given);

struct TReportInput {
    std::vector<TReportSeries> Series;     // one per input, in order
    const TProteomeSummary* All = nullptr; // all inputs together
    const TAminoAcids* Table = nullptr;    // for the class names and counts
    TSummaryOptions Options;
    // Optional background composition (e.g. a reference proteome) for the log2 ratios.
    const TProteomeSummary* Background = nullptr;
    std::string BackgroundName;
    // "How this was made".
    std::string Program = "ormidex-stats";
    std::string Version;
    std::string CommandLine;
    std::string TableFile;   // the amino-acid table's file; empty: the table built in
    std::string TableSha256; // of the table's bytes; empty when not known
    std::string Date;        // ISO 8601, UTC
    // The MultiQC sample name of each series as given ("stdin" for standard input), or "" or
    // nothing to make it from the series' name.
    std::vector<std::string> Samples;
};

std::string ReportJson(const TReportInput& input);
std::string ReportHtml(const TReportInput& input);

// The MultiQC custom-content files: name (ending in _mqc.json or _mqc.tsv) and content.
std::vector<std::pair<std::string, std::string>> ReportMultiqc(const TReportInput& input);
