#pragma once

// The options of a run in two halves, and the one reader of their names and numbers that every
// front end (the command line, the Python module, the web page) uses, so that a name or a number
// is taken or refused alike everywhere, with the same message.
//
// What a row is: the residue set, the coding, the statistics and columns, the pK set, the pHs, the
// scales, the format and what to do with an invalid record. What a command does: its inputs and
// output, progress, quiet, the data file and its threads.

#include "amino_acids.h"
#include "properties.h"
#include "protein.h"
#include "residue_scales.h"
#include "stats_table.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TPKSet;
struct TResidueScale;

enum class TOnInvalid { Report, Skip, Fail };

// What a row is: the same rows for the same row options, whatever the command around them.
struct TRowOptions {
    TFormat Format = TFormat::Tsv;
    TColumnChoice Columns;
    TWalkOptions Walk;           // the coding and the residue set
    TPropertyOptions Properties; // the residue set again, the pK set and GRAVY's scale
    TOnInvalid OnInvalid = TOnInvalid::Report;
    bool Header = true;     // the header row of TSV and CSV
    int HMomentWindow = 11; // of the peptide statistic's hydrophobic moments
};

// What a command does with its rows.
struct TCommandOptions {
    std::vector<std::string> Inputs; // paths; "-" is standard input
    std::string Output;              // empty or "-": standard output
    std::string DataFile;            // the amino-acid table; empty: as the command finds it
    bool Progress = false;           // on standard error for large files
    bool Quiet = false;              // no summary line and no progress on standard error
    // Threads that count the parts of a large file; 0: DefaultThreads().
    unsigned Threads = 0;
    // Stop after this many records of all inputs together (read on one thread); 0: no limit.
    int64_t MaxRecords = 0;
};

// A value that an option does not take: the option (as the command line names it), the value as
// given, and why, with the names or the range it takes.
struct TOptionError {
    std::string Option;
    std::string Value;
    std::string Text;

    // "--scale: unknown scale "nope" (choose from …)".
    std::string Message() const;
};

using TOptionResult = std::optional<TOptionError>;

// The bounds of the numbers.
inline constexpr double MinPH = 0.0;
inline constexpr double MaxPH = 14.0;
inline constexpr unsigned MaxThreads = 64;

// The residue set on every part of the row options that depends on it.
void SetResidueSet(TRowOptions& options, TResidueSet residues) noexcept;

// Names, in any case. The option names the value in the error.
TOptionResult ParseResidueSet(std::string_view name, TResidueSet& residues, std::string_view option = "--residues");
TOptionResult ParsePKSet(std::string_view name, const TPKSet*& set, std::string_view option = "--pk-set");
// A scale by its name or by Biopython's short name of the same values (kd, hw, es, ...).
TOptionResult ParseScale(std::string_view name, const TResidueScale*& scale, std::string_view option = "--scale");
// A scale of one's own from the file at `path` (scale_file.h); the message names the file and the line.
TOptionResult ParseScaleFile(const std::string& path, const TResidueScale*& scale,
                             std::string_view option = "--scale-file");
// The same from a file's text read elsewhere (the web page), `fileName` naming it.
TOptionResult ParseScaleFileText(std::string_view text, std::string_view fileName, const TResidueScale*& scale,
                                 std::string_view option = "scaleFile");
TOptionResult ParseFormat(std::string_view name, TFormat& format, std::string_view option = "--format");
// "scale", "flexibility", "hmoment", "charge"; "linear", "exponential".
TOptionResult ParseProfileKind(std::string_view name, TProfileKind& kind, std::string_view option = "--kind");
TOptionResult ParseEdgeModel(std::string_view name, TEdgeModel& model, std::string_view option = "--edge-model");
// What a kind takes that the options alone do not check: flexibility's window of 9 and an angle
// that is a number. `window` names the window's option in the message.
TOptionResult CheckProfileSettings(const TProfileSettings& settings, std::string_view window = "--window");
TOptionResult ParseOnInvalid(std::string_view name, TOnInvalid& onInvalid, std::string_view option = "--on-invalid");
// The names a scale is known by, for help and completions: every scale's name, then Biopython's.
std::vector<std::string> ScaleNameList();
// The same as one text, for messages: "KyteDoolittle, …, Parker; or Biopython's kd, hw, …".
std::string ScaleNameText();

// Numbers as text: the whole text a finite number in range, else an error (NaN, infinities,
// trailing letters, numbers too large for the type refused).
TOptionResult ParsePH(std::string_view text, double& pH, std::string_view option = "--ph");
TOptionResult ParseWindow(std::string_view text, int& window, std::string_view option = "--window");
TOptionResult ParseEdge(std::string_view text, double& edge, std::string_view option = "--edge");
TOptionResult ParseThreads(std::string_view text, unsigned& threads, std::string_view option = "--threads");
// Any whole number or number in a range, for options of their own (the features' lags and weights).
TOptionResult ParseWholeNumber(std::string_view text, int& value, int low, int high, std::string_view option);
TOptionResult ParseNumber(std::string_view text, double& value, double low, double high, std::string_view option);
TOptionResult ParseCount(std::string_view text, int64_t& value, int64_t low, int64_t high, std::string_view option);
// The same checks of numbers that arrive as numbers (Python, the web page).
TOptionResult CheckPH(double pH, std::string_view option = "--ph");
TOptionResult CheckWindow(int64_t window, std::string_view option = "--window");
TOptionResult CheckEdge(double edge, std::string_view option = "--edge");
// An angle in degrees from 0 to 360 (hmoment's --angle).
TOptionResult CheckAngle(double angle, std::string_view option = "--angle");
TOptionResult CheckThreads(int64_t threads, std::string_view option = "--threads");

// "number,structure" or "all" into the choice.
TOptionResult ParseStatisticsOption(std::string_view list, TColumnChoice& choice,
                                    std::string_view option = "--statistics");
// Column names into the choice (after Percent, Extended and ChargePHs are set); an empty list, an
// empty name and a name given twice are refused.
TOptionResult ParseColumnsOption(std::string_view list, TColumnChoice& choice, std::string_view option = "--columns");

// Threads when none are asked for: one per CPU this process may run on (as nproc counts them:
// taskset, cgroups and batch schedulers restrict it), at most MaxThreads.
unsigned DefaultThreads() noexcept;
