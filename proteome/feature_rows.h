#pragma once

// ormidex-stats features: the ML descriptors of every protein of FASTA inputs, one row each,
// read with the rows' own reader, parts and threads. Rows go to TSV or CSV (id first, a warning
// column last), to a NumPy .npy matrix with its .columns.txt and .ids.txt beside it, to SciPy's
// CSR .npz, or to a front end that takes the numbers themselves.

#include "protein_features.h"
#include "stats_run.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

enum class TFeatureFormat { Tsv, Csv, Npy, Npz };

struct TFeatureRunOptions {
    TStatsOptions Stats; // inputs, output, the walk, --on-invalid, threads, pK set (properties)
    TFeatureOptions Features;
    bool PropertiesSet = false; // the properties columns of the rows, after the other sets
    TFeatureFormat Format = TFeatureFormat::Tsv;
    bool Float32 = false; // .npy and .npz values as float32 instead of float64
    // A first column `file` naming each row's input (TSV, CSV; NAME.files.txt beside a matrix), as
    // the rows have it with several inputs.
    bool FileColumn = false;
};

// Splits "aac,dpc,properties" into the core's sets and the properties set; the message names
// the first unknown one.
std::optional<std::string> ParseFeatureSets(std::string_view list, TFeatureOptions& options, bool& properties);

// One protein's row as a front end takes it.
struct TFeatureRowView {
    std::string_view File; // the input's name, with options.FileColumn
    std::string_view Id;
    std::string_view Warning; // why values are empty (NaN), or a refused record's message
    // Columns() values in native byte order, float32 with options.Float32 and float64 otherwise,
    // at any byte: ready to be written or copied as they are.
    std::string_view ValueBytes;
    bool Float32 = false;

    double Value(std::size_t i) const noexcept
    {
        if (Float32) {
            float v;
            std::memcpy(&v, ValueBytes.data() + i * sizeof v, sizeof v);
            return v;
        }
        double v;
        std::memcpy(&v, ValueBytes.data() + i * sizeof v, sizeof v);
        return v;
    }
};

// Runs the features into the output file of options.Stats (standard output for TSV and CSV
// when it is empty); messages go to `errors` as ormidex-stats says them. The exit status of
// RunStats. A matrix and its side files replace the old ones together, and only after a run
// that read every input (a refused record given its row or skipped, not one that failed).
int RunFeatures(const TFeatureRunOptions& options, std::FILE* errors);

// Runs the features and hands every row to `take` (on the calling thread), the column names
// first to `columns`. `take` returns false to stop the run. The rows' bytes stay valid until
// `taken`, called after each batch of rows (when given); it returns false to stop the run.
int RunFeatureRows(const TFeatureRunOptions& options, std::FILE* errors,
                   const std::function<void(const std::vector<std::string>&)>& columns,
                   const std::function<bool(const TFeatureRowView&)>& take, const std::function<bool()>& taken = {});
// The same run, its status and messages returned (and written to `errors` as they come, when given).
TRunOutcome RunFeatureRowsOutcome(const TFeatureRunOptions& options, std::FILE* errors,
                                  const std::function<void(const std::vector<std::string>&)>& columns,
                                  const std::function<bool(const TFeatureRowView&)>& take,
                                  const std::function<bool()>& taken = {});
