// ormidex._core: the core and the rows of ormidex-stats for Python. The rows come in the Typed
// format of the command line's own table writer, so every column it has appears here too, with
// numbers as numbers; the Python package (ormidex/__init__.py) turns the columns into pandas.

#include "amino_acids.h"
#include "feature_rows.h"
#include "build_info.h"
#include "peptide_properties.h"
#include "pk_sets.h"
#include "properties.h"
#include "protein.h"
#include "record_walk.h"
#include "report_run.h"
#include "residue_scales.h"
#include "row_options.h"
#include "run_table.h"
#include "stats_run.h"
#include "stats_table.h"
#include "typed_rows.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace py = pybind11;

namespace {

// The tables read so far, by path ("" for the one built in): reading one is cheap, but a loop over
// sequences should not.
const TAminoAcids& Table(const std::string& path)
{
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<TAminoAcids>> tables;
    const std::lock_guard lock(mutex);
    std::unique_ptr<TAminoAcids>& table = tables[path];
    if (!table) {
        auto loaded = std::make_unique<TAminoAcids>();
        TTableSource source;
        if (const TLoadResult result = LoadRunTable(path, *loaded, source); !result.Ok)
            throw std::invalid_argument(result.Message);
        table = std::move(loaded);
    }
    return *table;
}

// Names and numbers as the command line reads them (row_options.h), named as the keyword arguments.
void Refuse(const TOptionResult& error)
{
    if (error)
        throw std::invalid_argument(error->Message());
}

TResidueSet ResidueSetNamed(const std::string& name)
{
    TResidueSet residues = TResidueSet::Standard;
    Refuse(ParseResidueSet(name, residues, "residues"));
    return residues;
}

const TPKSet& PKSetNamed(const std::string& name)
{
    const TPKSet* set = &BjellqvistPKSet;
    Refuse(ParsePKSet(name, set, "pk_set"));
    return *set;
}

// The command line's names in any case, and Biopython's ProtParamData names of the scales that
// hold the same values there.
const TResidueScale& ScaleNamed(const std::string& name)
{
    const TResidueScale* scale = &KyteDoolittleScale;
    Refuse(ParseScale(name, scale, "scale"));
    return *scale;
}

unsigned ThreadsChecked(unsigned threads)
{
    if (threads != 0) // 0: as many as the command line takes by default
        Refuse(CheckThreads(threads, "threads"));
    return threads;
}

TWalkOptions WalkOptions(bool threeLetter, bool lowercase, TResidueSet residues = TResidueSet::Standard)
{
    TWalkOptions walk;
    walk.Code3 = threeLetter;
    walk.LowercaseCode1 = lowercase;
    walk.Residues = residues;
    return walk;
}

TPropertyOptions PropertyOptions(TResidueSet residues, const std::string& pkSet)
{
    TPropertyOptions options;
    options.Residues = residues;
    options.PKSet = &PKSetNamed(pkSet);
    return options;
}

TColumnChoice Choice(const std::string& statistics, bool percent, TResidueSet residues = TResidueSet::Standard,
                     const TPKSet& pkSet = BjellqvistPKSet, const std::vector<double>& pHs = {7.0})
{
    TColumnChoice choice;
    choice.Percent = percent;
    if (const auto error = ParseStatistics(statistics, choice))
        throw std::invalid_argument(*error);
    for (const double pH : pHs)
        Refuse(CheckPH(pH, "ph"));
    choice.Extended = residues == TResidueSet::Extended;
    choice.ChargePHs = ChargeColumnPHs(pHs);
    if (!choice.Properties && (&pkSet != &BjellqvistPKSet || !choice.ChargePHs.empty()))
        throw std::invalid_argument("pk_set and ph need the properties statistic (\"properties\" or \"all\")");
    return choice;
}

const char* KindName(TColumnKind kind)
{
    switch (kind) {
    case TColumnKind::Text:
        return "text";
    case TColumnKind::Integer:
        return "integer";
    case TColumnKind::Boolean:
        return "boolean";
    case TColumnKind::Real:
    case TColumnKind::Unknown:
        break;
    }
    return "real";
}

py::object TextAt(const TTypedColumn& c, std::size_t row)
{
    if (c.Missing[row])
        return py::none();
    const std::size_t begin = row == 0 ? 0 : c.TextEnds[row - 1];
    const std::size_t size = c.TextEnds[row] - begin;
    PyObject* text = PyUnicode_DecodeUTF8(c.TextBytes.data() + begin, static_cast<Py_ssize_t>(size), "replace");
    if (text == nullptr)
        throw py::error_already_set();
    return py::reinterpret_steal<py::object>(text);
}

template <class T>
py::array_t<T> ArrayOf(const std::vector<T>& values)
{
    py::array_t<T> array(static_cast<py::ssize_t>(values.size()));
    if (!values.empty())
        std::memcpy(array.mutable_data(), values.data(), values.size() * sizeof(T));
    return array;
}

// [(name, kind, values, missing)]: values an int64, float64, bool or object array (of str and
// None); missing a bool array.
py::list ColumnsOut(TTypedTable& table)
{
    py::list out;
    const std::size_t rows = table.Rows();
    for (const TTypedColumn& c : table.Columns()) {
        py::object values;
        switch (c.Kind) {
        case TColumnKind::Text: {
            // An object array, which pandas takes as it is, where a list would be converted.
            py::array texts(py::dtype("object"), static_cast<py::ssize_t>(rows));
            auto* slots = static_cast<PyObject**>(texts.mutable_data());
            for (std::size_t row = 0; row < rows; ++row) {
                py::object text = TextAt(c, row);
                Py_XDECREF(slots[row]); // numpy's None, or nothing
                slots[row] = text.release().ptr();
            }
            values = texts;
            break;
        }
        case TColumnKind::Integer:
            values = ArrayOf(c.Integers);
            break;
        case TColumnKind::Boolean: {
            py::array_t<bool> flags(static_cast<py::ssize_t>(rows));
            for (std::size_t row = 0; row < rows; ++row)
                flags.mutable_data()[row] = c.Integers[row] != 0;
            values = flags;
            break;
        }
        case TColumnKind::Real:
        case TColumnKind::Unknown:
            values = ArrayOf(c.Reals);
            break;
        }
        py::array_t<bool> missing(static_cast<py::ssize_t>(rows));
        for (std::size_t row = 0; row < rows; ++row)
            missing.mutable_data()[row] = c.Missing[row] != 0;
        out.append(py::make_tuple(c.Name, KindName(c.Kind), values, missing));
    }
    return out;
}

// A run of ormidex-stats over one input on its own thread, its rows taken in chunks. The thread
// never touches Python; the consumer waits for it with the GIL released.
class TFastaRows {
public:
    TFastaRows(const std::string& path, const std::string& statistics, bool percent, bool threeLetter, bool lowercase,
               unsigned threads, const std::string& dataFile, const std::string& residues, const std::string& pkSet,
               const std::vector<double>& pHs, int hmomentWindow, double secPK)
    {
        m_options.Inputs = {path};
        m_options.Format = TFormat::Typed;
        m_options.Properties = PropertyOptions(ResidueSetNamed(residues), pkSet);
        m_options.Columns =
            Choice(statistics, percent, m_options.Properties.Residues, *m_options.Properties.PKSet, pHs);
        if (hmomentWindow < 1 || hmomentWindow > 1000)
            throw std::invalid_argument("hmoment_window " + std::to_string(hmomentWindow) + ": give 1 to 1000");
        m_options.HMomentWindow = hmomentWindow;
        if (!std::isnan(secPK)) {
            if (!(secPK >= 0.0 && secPK <= 14.0))
                throw std::invalid_argument("sec_pka: give a pK from 0 to 14");
            if (m_options.Properties.Residues != TResidueSet::Extended || !m_options.Columns.Properties)
                throw std::invalid_argument("sec_pka needs residues=\"extended\" and the properties statistic");
            m_options.Properties.SecPK = secPK;
        }
        m_options.Walk = WalkOptions(threeLetter, lowercase, m_options.Properties.Residues);
        m_options.DataFile = dataFile;
        m_options.Threads = ThreadsChecked(threads);
        const TAminoAcids& table = Table(dataFile);
        const TTableWriter writer(TFormat::Typed, m_options.Columns);
        m_table = std::make_unique<TTypedTable>(writer.ColumnNames(), ProbeColumnKinds(m_options, table, writer));
        m_options.Sink = [this](std::string_view rows) { return Take(rows); };

        m_errors = open_memstream(&m_errorText, &m_errorSize);
        if (m_errors == nullptr)
            throw std::bad_alloc();
        m_thread = std::thread([this] {
            TRunOutcome outcome{ExitUsageOrFile, {}, 0};
            try {
                outcome = RunStatsOutcome(m_options, m_errors);
            } catch (const std::exception& e) {
                std::fprintf(m_errors, "ormidex-stats: %s\n", e.what());
                outcome.Messages.push_back(TRunMessage{{}, 0, 0, {}, e.what()});
            }
            const std::lock_guard lock(m_mutex);
            m_status = outcome.Status;
            m_messages = std::move(outcome.Messages);
            m_finished = true;
            m_changed.notify_all();
        });
    }

    ~TFastaRows()
    {
        Close();
        if (m_errors != nullptr)
            std::fclose(m_errors);
        std::free(m_errorText);
    }
    TFastaRows(const TFastaRows&) = delete;
    TFastaRows& operator=(const TFastaRows&) = delete;

    // The next `maxRows` rows (0: all that are left) as (ColumnsOut, row count); no rows at the end.
    py::tuple Next(std::size_t maxRows)
    {
        {
            py::gil_scoped_release release;
            m_table->Clear();
            while (maxRows == 0 || m_table->Rows() < maxRows) {
                if (m_batchAt == m_batch.size()) {
                    std::unique_lock lock(m_mutex);
                    m_changed.wait(lock, [&] { return m_finished || !m_pending.empty(); });
                    if (m_pending.empty())
                        break;
                    // The run goes on into the emptied buffer while these rows are read.
                    m_batch.clear();
                    m_batch.swap(m_pending);
                    m_batchAt = 0;
                    m_changed.notify_all();
                }
                m_batchAt += m_table->Append(std::string_view(m_batch).substr(m_batchAt), maxRows);
            }
        }
        return py::make_tuple(ColumnsOut(*m_table), m_table->Rows());
    }

    // Stops the run (if still going) and waits for it.
    void Close()
    {
        if (!m_thread.joinable())
            return;
        py::gil_scoped_release release;
        {
            const std::lock_guard lock(m_mutex);
            m_cancelled = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    // The exit status and the messages, once the run has ended.
    py::tuple Outcome()
    {
        Close();
        std::fflush(m_errors);
        return py::make_tuple(m_status, std::string(m_errorText, m_errorSize));
    }

    // The messages as data once the run has ended: [{input, line, column, id, text}] (0 and ""
    // where a message has no such part).
    py::list Messages()
    {
        Close();
        // Paths, ids and texts from the input need not be UTF-8.
        const auto text = [](const std::string& bytes) {
            PyObject* decoded = PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "replace");
            if (decoded == nullptr)
                throw py::error_already_set();
            return py::reinterpret_steal<py::str>(decoded);
        };
        py::list messages;
        for (const TRunMessage& m : m_messages) {
            py::dict message;
            message["input"] = text(m.Input);
            message["line"] = m.Line;
            message["column"] = m.Column;
            message["id"] = text(m.Id);
            message["text"] = text(m.Text);
            messages.append(message);
        }
        return messages;
    }

private:
    bool Take(std::string_view rows)
    {
        std::unique_lock lock(m_mutex);
        // Bounded memory: a consumer that takes chunks slowly holds the run back.
        m_changed.wait(lock, [&] { return m_cancelled || m_pending.size() < PendingLimit; });
        if (m_cancelled)
            return false;
        m_pending.append(rows);
        m_changed.notify_all();
        return true;
    }

    static constexpr std::size_t PendingLimit = std::size_t{64} << 20;

    TStatsOptions m_options;
    std::unique_ptr<TTypedTable> m_table;
    std::FILE* m_errors = nullptr;
    char* m_errorText = nullptr;
    std::size_t m_errorSize = 0;
    std::thread m_thread;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_pending; // rows of the run not yet taken
    bool m_finished = false;
    bool m_cancelled = false;
    int m_status = 0;
    std::vector<TRunMessage> m_messages;
    std::string m_batch; // rows taken, read from m_batchAt on
    std::size_t m_batchAt = 0;
};

class InvalidResidue : public std::exception {
public:
    InvalidResidue(std::string message, int64_t position) : m_message(std::move(message)), m_position(position) {}
    const char* what() const noexcept override { return m_message.c_str(); }
    int64_t Position() const noexcept { return m_position; }

private:
    std::string m_message;
    int64_t m_position;
};

struct TWalked {
    std::string Id;
    std::string Description;
    TCounterBlock Counters;
    TResiduePairs Pairs;
    std::string Residues; // upper-case one-letter codes
    bool Stop = false;    // a trailing stop was dropped (extended set)
};

// The window's Counts on one protein text (raw or one FASTA record); a refused code throws. The
// extended set drops a trailing stop, as ormidex-stats does.
TWalked WalkText(const std::string& text, const TWalkOptions& walk, const TAminoAcids& table)
{
    if (text.empty())
        throw std::invalid_argument("Please, enter your protein data!");
    const TPreparedProtein prepared = PrepareProtein(text);
    TWalked walked;
    if (!text.empty() && text.front() == '>') {
        std::string_view id, description;
        SplitHeader(prepared.ProteinName, id, description);
        walked.Id = id;
        walked.Description = description;
    } else {
        walked.Description = prepared.ProteinName;
    }
    std::string_view seq = prepared.ProteinSeq;
    if (const std::size_t stop = TrailingStopAt(seq, walk.Residues); stop != std::string_view::npos) {
        seq = seq.substr(0, stop);
        walked.Stop = true;
    }
    const TWalkError error = WalkProtein(seq, walk, table, TStatistic::Number, walked.Counters, walked.Pairs);
    if (error)
        throw InvalidResidue(error.Text() + "!", error.Position);
    walked.Residues = DecodeResidues(seq, walk, table);
    return walked;
}

py::dict Analyze(const std::string& text, const std::string& statistics, bool percent, bool threeLetter, bool lowercase,
                 const std::string& dataFile, const std::string& residues, const std::string& pkSet,
                 const std::vector<double>& pHs)
{
    const TAminoAcids& table = Table(dataFile);
    const TPropertyOptions options = PropertyOptions(ResidueSetNamed(residues), pkSet);
    const TColumnChoice choice = Choice(statistics, percent, options.Residues, *options.PKSet, pHs);
    TTypedTable typed({}, {});
    {
        py::gil_scoped_release release;
        TWalked walked = WalkText(text, WalkOptions(threeLetter, lowercase, options.Residues), table);
        TallyClassesFromLetters(table, walked.Counters);
        const TProteinProperties properties = ComputeProperties(walked.Pairs, table, options);
        const TTableWriter writer(TFormat::Typed, choice);
        TRow row;
        row.Id = walked.Id;
        row.Description = walked.Description;
        row.Counters = &walked.Counters;
        row.Stop = walked.Stop;
        if (choice.Properties)
            row.Properties = &properties;
        TPeptideOptions peptideOptions;
        peptideOptions.Extended = options.Residues == TResidueSet::Extended;
        const TPeptideProperties peptide =
            ComputePeptideProperties(walked.Residues, ProteinMolWeight(walked.Counters), peptideOptions);
        if (choice.Peptide)
            row.Peptide = &peptide;
        TTextBuffer out;
        writer.AppendRow(row, out);
        typed = TTypedTable(writer.ColumnNames(), {});
        typed.Append(out.View());
    }
    py::dict values;
    for (const TTypedColumn& c : typed.Columns()) {
        if (c.Name == "error" || c.Name == "line" || c.Name == "column")
            continue;
        py::object value = py::none();
        if (!c.Missing[0]) {
            switch (c.Kind) {
            case TColumnKind::Text:
                value = TextAt(c, 0);
                break;
            case TColumnKind::Integer:
                value = py::int_(c.Integers[0]);
                break;
            case TColumnKind::Boolean:
                value = py::bool_(c.Integers[0] != 0);
                break;
            case TColumnKind::Real:
            case TColumnKind::Unknown:
                value = py::float_(c.Reals[0]);
                break;
            }
        }
        values[py::str(c.Name)] = value;
    }
    return values;
}

py::array_t<double> Profile(const std::string& text, const std::string& scaleName, int window, double edge,
                            bool threeLetter, bool lowercase, const std::string& dataFile)
{
    const TResidueScale& scale = ScaleNamed(scaleName);
    // Kyte–Doolittle with equal weights takes any window, as it always has; the others the
    // command line's odd windows.
    const bool plain = &scale == &KyteDoolittleScale && edge == 1.0;
    if (window < 1)
        throw std::invalid_argument("the window must be at least 1 residue");
    if (!plain)
        Refuse(CheckWindow(window, "window"));
    Refuse(CheckEdge(edge, "edge"));
    const TAminoAcids& table = Table(dataFile);
    std::vector<double> means;
    {
        py::gil_scoped_release release;
        const TWalked walked = WalkText(text, WalkOptions(threeLetter, lowercase), table);
        for (const TCurvePoint& p : ResidueProfile(walked.Residues, scale, window, edge))
            means.push_back(p.Y);
    }
    return ArrayOf(means);
}

py::tuple Titration(const std::string& text, const std::string& pkSet, bool threeLetter, bool lowercase,
                    const std::string& dataFile)
{
    const TAminoAcids& table = Table(dataFile);
    const TPropertyOptions options = PropertyOptions(TResidueSet::Standard, pkSet);
    std::vector<double> ph, charge;
    {
        py::gil_scoped_release release;
        const TWalked walked = WalkText(text, WalkOptions(threeLetter, lowercase), table);
        for (const TCurvePoint& p : TitrationCurve(ComputeProperties(walked.Pairs, table, options).Ionizable)) {
            ph.push_back(p.X);
            charge.push_back(p.Y);
        }
    }
    return py::make_tuple(ArrayOf(ph), ArrayOf(charge));
}

// The proteome report of ormidex-stats report: (exit status, messages, the JSON summary).
py::tuple Report(const std::vector<std::string>& paths, const std::string& html, const std::string& json,
                 const std::string& multiqc, const std::string& background, const std::string& residues,
                 const std::string& pkSet, bool threeLetter, bool lowercase, unsigned threads,
                 const std::string& dataFile, const std::string& commandLine,
                 const std::vector<std::string>& sampleNames, int64_t maxIdentical)
{
    if (maxIdentical < 0)
        throw std::invalid_argument("max_identical must be 0 or more");
    TReportOptions options;
    options.MaxIdentical = maxIdentical;
    options.Inputs = paths;
    options.SampleNames = sampleNames;
    options.Html = html;
    options.Json = json;
    options.MultiqcDir = multiqc;
    options.Background = background;
    options.Summary.Walk = WalkOptions(threeLetter, lowercase, ResidueSetNamed(residues));
    options.Summary.PKSet = &PKSetNamed(pkSet);
    options.Threads = ThreadsChecked(threads);
    options.DataFile = dataFile;
    options.Program = "ormidex (Python)";
    options.Version = std::string(OrmidexVersion);
    options.CommandLine = commandLine;
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* errors = open_memstream(&text, &size);
    if (errors == nullptr)
        throw std::bad_alloc();
    int status = 0;
    std::string summary;
    {
        py::gil_scoped_release release;
        try {
            status = RunReport(options, errors, &summary);
        } catch (...) {
            std::fclose(errors);
            std::free(text);
            throw;
        }
    }
    std::fclose(errors);
    std::string messages(text, size);
    std::free(text);
    return py::make_tuple(status, messages, py::bytes(summary));
}

// Bytes kept as they come in one buffer grown by realloc, which moves the pages of a large one
// (mremap) instead of copying them; the matrix takes the buffer over without a copy.
class TGrowing {
public:
    TGrowing() = default;
    ~TGrowing() { std::free(m_data); }
    TGrowing(const TGrowing&) = delete;
    TGrowing& operator=(const TGrowing&) = delete;

    void Append(std::string_view bytes)
    {
        if (bytes.size() > m_capacity - m_size) {
            const std::size_t capacity = std::max({2 * m_capacity, m_size + bytes.size(), std::size_t{1} << 20});
            void* grown = std::realloc(m_data, capacity);
            if (grown == nullptr)
                throw std::bad_alloc();
            m_data = static_cast<char*>(grown);
            m_capacity = capacity;
        }
        if (!bytes.empty())
            std::memcpy(m_data + m_size, bytes.data(), bytes.size());
        m_size += bytes.size();
    }
    // The buffer, now the caller's to free.
    char* Release() noexcept
    {
        char* data = m_data;
        m_data = nullptr;
        m_size = m_capacity = 0;
        return data;
    }

private:
    char* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

template <class T>
py::array MatrixOf(TGrowing& values, std::size_t rows, std::size_t columns)
{
    const std::vector<py::ssize_t> shape = {static_cast<py::ssize_t>(rows), static_cast<py::ssize_t>(columns)};
    char* data = values.Release();
    if (data == nullptr)
        return py::array_t<T>(shape); // no values
    py::capsule owner(data, [](void* p) { std::free(p); });
    return py::array_t<T>(shape, reinterpret_cast<T*>(data), owner);
}

// ormidex-stats features on one input: (exit status, messages, matrix, ids, warnings, columns).
py::tuple Features(const std::string& path, const std::string& sets, int gap, int lag, int lambda, double weight,
                   const std::vector<std::string>& properties, const std::vector<std::string>& distances,
                   const std::string& residues, bool threeLetter, bool lowercase, unsigned threads,
                   const std::string& onInvalid, const std::string& pkSet, const std::string& dataFile, bool float32)
{
    TFeatureRunOptions options;
    if (const auto error = ParseFeatureSets(sets, options.Features, options.PropertiesSet))
        throw std::invalid_argument(*error);
    options.Features.Gap = gap;
    options.Features.Lag = lag;
    options.Features.Lambda = lambda;
    if (weight >= 0.0)
        options.Features.Weight = weight;
    options.Features.Properties = properties;
    if (!distances.empty()) {
        options.Features.SchneiderWrede = options.Features.Grantham = false;
        for (const std::string& name : distances)
            if (name == "sw")
                options.Features.SchneiderWrede = true;
            else if (name == "grantham")
                options.Features.Grantham = true;
            else
                throw std::invalid_argument("unknown distance \"" + name + "\" (choose from sw, grantham)");
    }
    options.Float32 = float32;
    TStatsOptions& stats = options.Stats;
    stats.Inputs = {path};
    stats.Properties = PropertyOptions(ResidueSetNamed(residues), pkSet);
    stats.Walk = WalkOptions(threeLetter, lowercase, stats.Properties.Residues);
    stats.Threads = threads;
    stats.DataFile = dataFile;
    stats.Quiet = true;
    if (onInvalid == "report")
        stats.OnInvalid = TOnInvalid::Report;
    else if (onInvalid == "skip")
        stats.OnInvalid = TOnInvalid::Skip;
    else if (onInvalid == "fail")
        stats.OnInvalid = TOnInvalid::Fail;
    else
        throw std::invalid_argument("on_invalid: choose from report, skip, fail");

    std::vector<std::string> columns, ids, warnings;
    TGrowing values;
    std::size_t rows = 0;
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* errors = open_memstream(&text, &size);
    if (errors == nullptr)
        throw std::bad_alloc();
    int status = ExitUsageOrFile;
    {
        py::gil_scoped_release release;
        try {
            status = RunFeatureRows(
                options, errors, [&](const std::vector<std::string>& names) { columns = names; },
                [&](const TFeatureRowView& row) {
                    ++rows;
                    ids.emplace_back(row.Id);
                    warnings.emplace_back(row.Warning);
                    values.Append(row.ValueBytes);
                    return true;
                });
        } catch (const std::exception& e) {
            std::fprintf(errors, "ormidex-stats: %s\n", e.what());
        }
    }
    std::fclose(errors);
    std::string messages(text, size);
    std::free(text);
    const py::array matrix =
        float32 ? MatrixOf<float>(values, rows, columns.size()) : MatrixOf<double>(values, rows, columns.size());
    // Ids as the rows give them: bytes that are not UTF-8 as U+FFFD.
    const auto texts = [](const std::vector<std::string>& strings) {
        py::list list;
        for (const std::string& value : strings) {
            PyObject* t = PyUnicode_DecodeUTF8(value.data(), static_cast<Py_ssize_t>(value.size()), "replace");
            if (t == nullptr)
                throw py::error_already_set();
            list.append(py::reinterpret_steal<py::object>(t));
        }
        return list;
    };
    return py::make_tuple(status, messages, matrix, texts(ids), texts(warnings), columns);
}

} // namespace

PYBIND11_MODULE(_core, m)
{
    m.doc() = "The Ormidex core: the rows of ormidex-stats and the window's values for one protein.";

    // A refused code is raised as ormidex.InvalidResidueError, which the package defines.
    py::register_exception_translator([](std::exception_ptr error) {
        try {
            if (error)
                std::rethrow_exception(error);
        } catch (const InvalidResidue& e) {
            py::object type = py::module_::import("ormidex").attr("InvalidResidueError");
            py::object instance = type(e.what(), e.Position());
            PyErr_SetObject(type.ptr(), instance.ptr());
        }
    });

    py::class_<TFastaRows>(m, "FastaRows")
        .def(py::init<const std::string&, const std::string&, bool, bool, bool, unsigned, const std::string&,
                      const std::string&, const std::string&, const std::vector<double>&, int, double>(),
             py::arg("path"), py::arg("statistics"), py::arg("percent"), py::arg("three_letter"), py::arg("lowercase"),
             py::arg("threads"), py::arg("data"), py::arg("residues"), py::arg("pk_set"), py::arg("ph"),
             py::arg("hmoment_window"), py::arg("sec_pka"))
        .def("next", &TFastaRows::Next, py::arg("max_rows"),
             "The next rows as [(name, kind, values, missing)], or None at the end.")
        .def("close", &TFastaRows::Close, "Stops the run and waits for it.")
        .def("outcome", &TFastaRows::Outcome, "(exit status, messages) once the run has ended.")
        .def("messages", &TFastaRows::Messages,
             "The messages as [{input, line, column, id, text}] once the run has ended.");

    m.def("analyze", &Analyze, py::arg("text"), py::arg("statistics"), py::arg("percent"), py::arg("three_letter"),
          py::arg("lowercase"), py::arg("data"), py::arg("residues"), py::arg("pk_set"), py::arg("ph"));
    m.def(
        "check_threads", [](int64_t threads) { Refuse(CheckThreads(threads, "threads")); }, py::arg("threads"));
    m.def("profile", &Profile, py::arg("text"), py::arg("scale"), py::arg("window"), py::arg("edge"),
          py::arg("three_letter"), py::arg("lowercase"), py::arg("data"));
    m.def("report", &Report, py::arg("paths"), py::arg("html"), py::arg("json"), py::arg("multiqc"),
          py::arg("background"), py::arg("residues"), py::arg("pk_set"), py::arg("three_letter"), py::arg("lowercase"),
          py::arg("threads"), py::arg("data"), py::arg("command_line"), py::arg("sample_names"),
          py::arg("max_identical"));
    m.def("features", &Features, py::arg("path"), py::arg("sets"), py::arg("gap"), py::arg("lag"), py::arg("lambda_"),
          py::arg("weight"), py::arg("properties"), py::arg("distances"), py::arg("residues"), py::arg("three_letter"),
          py::arg("lowercase"), py::arg("threads"), py::arg("on_invalid"), py::arg("pk_set"), py::arg("data"),
          py::arg("float32"));
    m.def("titration", &Titration, py::arg("text"), py::arg("pk_set"), py::arg("three_letter"), py::arg("lowercase"),
          py::arg("data"));
}
