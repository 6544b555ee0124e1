// ormidex._core: the core and the rows of ormidex-stats for Python. The rows come in the Typed
// format of the command line's own table writer, so every column it has appears here too, with
// numbers as numbers; the Python package (ormidex/__init__.py) turns the columns into pandas.

#include "amino_acids.h"
#include "feature_rows.h"
#include "input_reads.h" // ReadAt
#include "build_info.h"
#include "peptide_properties.h"
#include "pk_sets.h"
#include "properties.h"
#include "protein.h"
#include "record_rows.h"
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
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <stdexcept>
#include <string>
#include <system_error>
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
    // Only the address is kept, so the set must outlive the options. Choice compares such
    // addresses as well.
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

TOnInvalid OnInvalidNamed(const std::string& name)
{
    if (name == "report")
        return TOnInvalid::Report;
    if (name == "skip")
        return TOnInvalid::Skip;
    if (name == "fail")
        return TOnInvalid::Fail;
    throw std::invalid_argument("on_invalid \"" + name + "\": choose from report, skip, fail");
}

// What a row is, as the command line's options give it; the inputs are the caller's.
struct TPyRowOptions {
    std::string Statistics = "number";
    std::string Columns; // comma-separated; empty: every column of the statistics
    bool Percent = false;
    bool ThreeLetter = false;
    bool Lowercase = false;
    unsigned Threads = 0;
    std::string DataFile;
    std::string Residues = "extended";
    std::string PKSet = "Bjellqvist";
    std::vector<double> PHs{7.0};
    std::string GravyScale;     // empty: Kyte–Doolittle
    std::string GravyScaleFile; // a scale of one's own; empty: none
    bool GravyNormalise = false;
    std::string OnInvalid = "report";
    bool FileColumn = false;
    int HMomentWindow = 11;      // of the peptide statistic's hydrophobic moments
    double SecPK = std::nan(""); // selenocysteine's side-chain pK; NaN: none
};

TStatsOptions StatsOptions(const TPyRowOptions& given)
{
    TStatsOptions options;
    options.Format = TFormat::Typed;
    options.Properties = PropertyOptions(ResidueSetNamed(given.Residues), given.PKSet);
    TColumnChoice& choice = options.Columns;
    choice.Percent = given.Percent;
    if (const auto error = ParseStatistics(given.Statistics, choice))
        throw std::invalid_argument(*error);
    for (const double pH : given.PHs)
        if (!(pH >= 0.0 && pH <= 14.0))
            throw std::invalid_argument("ph " + std::to_string(pH) + ": give pHs from 0 to 14");
    choice.Extended = options.Properties.Residues == TResidueSet::Extended;
    choice.ChargePHs = ChargeColumnPHs(given.PHs);
    // Columns bring their statistics with them, as --columns does.
    if (!given.Columns.empty())
        if (const auto error = ParseColumns(given.Columns, choice))
            throw std::invalid_argument("columns: " + *error);
    if (!choice.Properties && (options.Properties.PKSet != &BjellqvistPKSet || !choice.ChargePHs.empty()))
        throw std::invalid_argument("pk_set and ph need the properties statistic (\"properties\" or \"all\")");
    if (!given.GravyScale.empty()) {
        if (!options.Columns.Properties)
            throw std::invalid_argument("gravy_scale needs the properties statistic (\"properties\" or \"all\")");
        options.Properties.GravyScale = &ScaleNamed(given.GravyScale);
    }
    if (!given.GravyScaleFile.empty()) {
        if (!given.GravyScale.empty())
            throw std::invalid_argument("give gravy_scale or gravy_scale_file, not both");
        if (!options.Columns.Properties)
            throw std::invalid_argument("gravy_scale_file needs the properties statistic (\"properties\" or \"all\")");
        Refuse(ParseScaleFile(given.GravyScaleFile, options.Properties.GravyScale, "gravy_scale_file"));
    }
    if (given.GravyNormalise && !options.Columns.Properties)
        throw std::invalid_argument("gravy_normalise needs the properties statistic (\"properties\" or \"all\")");
    options.Properties.GravyScale = ChosenGravyScale(options.Properties.GravyScale, given.GravyNormalise);
    options.Columns.FileColumn = given.FileColumn && options.Columns.Selected.empty();
    options.Walk = WalkOptions(given.ThreeLetter, given.Lowercase, options.Properties.Residues);
    options.DataFile = given.DataFile;
    options.Threads = ThreadsChecked(given.Threads);
    options.OnInvalid = OnInvalidNamed(given.OnInvalid);
    if (given.HMomentWindow < 1 || given.HMomentWindow > 1000)
        throw std::invalid_argument("hmoment_window " + std::to_string(given.HMomentWindow) + ": give 1 to 1000");
    options.HMomentWindow = given.HMomentWindow;
    if (!std::isnan(given.SecPK)) {
        Refuse(CheckPH(given.SecPK, "sec_pka"));
        if (options.Properties.Residues != TResidueSet::Extended || !options.Columns.Properties)
            throw std::invalid_argument("sec_pka needs residues=\"extended\" and the properties statistic");
        options.Properties.SecPK = given.SecPK;
    }
    options.Quiet = true;
    return options;
}

// Whether a signal handler raised (its exception then set), asked at most every 50 ms; called
// with the GIL released.
class TSignalCheck {
public:
    bool Raised()
    {
        const auto now = std::chrono::steady_clock::now();
        if (now - m_last < std::chrono::milliseconds(50))
            return false;
        m_last = now;
        py::gil_scoped_acquire acquire;
        return PyErr_CheckSignals() != 0;
    }

private:
    std::chrono::steady_clock::time_point m_last = std::chrono::steady_clock::now();
};

// Waits until `done` says so, with the GIL released, looking for signals (Ctrl-C) every 50 ms:
// true when a signal handler raised, its exception then set.
template <class Done>
bool WaitOrSignal(std::unique_lock<std::mutex>& lock, std::condition_variable& changed, Done done)
{
    while (!done()) {
        changed.wait_for(lock, std::chrono::milliseconds(50));
        if (done())
            break;
        lock.unlock();
        bool raised = false;
        {
            py::gil_scoped_acquire acquire;
            raised = PyErr_CheckSignals() != 0;
        }
        lock.lock();
        if (raised)
            return true;
    }
    return false;
}

const char* KindName(TColumnKind kind)
{
    // Unknown is reported as real because ColumnsOut takes both kinds from the Reals vector; the
    // two switches must stay in step.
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
    if (c.IsMissing(row))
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
    // The values are copied, so the array does not depend on the vector afterwards. An empty
    // vector may have a null data pointer, which memcpy must not be given.
    if (!values.empty())
        std::memcpy(array.mutable_data(), values.data(), values.size() * sizeof(T));
    return array;
}

// Bytes kept as they come in one buffer grown by realloc, which moves the pages of a large one
// (mremap) instead of copying them; numpy takes the buffer over without a copy. Pages of 2 MiB
// are not asked for: on a machine short of free memory their faults compact memory first, which
// made a frame of gigabytes a third slower.
class TGrowing {
public:
    TGrowing() = default;
    ~TGrowing() { std::free(m_data); }
    TGrowing(const TGrowing&) = delete;
    TGrowing& operator=(const TGrowing&) = delete;
    TGrowing(TGrowing&& other) noexcept
        : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
          m_capacity(std::exchange(other.m_capacity, 0))
    {
    }
    TGrowing& operator=(TGrowing&&) = delete;

    // `count` more bytes at the end, to be written by the caller.
    char* Extend(std::size_t count)
    {
        if (count > m_capacity - m_size) {
            const std::size_t capacity = std::max({2 * m_capacity, m_size + count, std::size_t{1} << 16});
            void* grown = std::realloc(m_data, capacity);
            if (grown == nullptr)
                throw std::bad_alloc();
            m_data = static_cast<char*>(grown);
            m_capacity = capacity;
        }
        char* at = m_data + m_size;
        m_size += count;
        return at;
    }
    // Room for `capacity` bytes in all, taken at once where a guess of the final size is known;
    // false (and nothing changed) when the system has not so much.
    bool Reserve(std::size_t capacity) noexcept
    {
        if (capacity <= m_capacity)
            return true;
        void* grown = std::realloc(m_data, capacity);
        if (grown == nullptr)
            return false;
        m_data = static_cast<char*>(grown);
        m_capacity = capacity;
        return true;
    }
    void Append(std::string_view bytes)
    {
        char* at = Extend(bytes.size());
        if (!bytes.empty())
            std::memcpy(at, bytes.data(), bytes.size());
    }
    std::size_t Size() const noexcept { return m_size; }
    std::size_t Capacity() const noexcept { return m_capacity; }
    char* Data() noexcept { return m_data; }
    void Reset() noexcept
    {
        std::free(m_data);
        m_data = nullptr;
        m_size = m_capacity = 0;
    }
    // The buffer, now the caller's to free (null when nothing was kept).
    char* Release() noexcept
    {
        if (m_data != nullptr && m_size < m_capacity)
            if (void* shrunk = std::realloc(m_data, std::max<std::size_t>(m_size, 1)))
                m_data = static_cast<char*>(shrunk);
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
void FreeVector(std::vector<T>& values)
{
    std::vector<T>().swap(values);
}

// A one-dimensional array of `rows` values over the buffer, which numpy then owns (no copy).
template <class T>
py::array Adopt(TGrowing& values, std::size_t rows)
{
    char* data = values.Release();
    if (data == nullptr)
        return py::array_t<T>(static_cast<py::ssize_t>(rows));
    py::capsule owner(data, [](void* p) { std::free(p); });
    const std::vector<py::ssize_t> shape{static_cast<py::ssize_t>(rows)};
    return py::array_t<T>(shape, reinterpret_cast<T*>(data), owner);
}

// Threads that copy a frame's numbers beside the calling thread, which makes the texts meanwhile:
// one thread alone spent most of a large read appending numbers (and taking their new pages)
// while the counting threads were done. Jobs of a batch are numbers 0 … count-1, taken in turn.
class TCopyPool {
public:
    explicit TCopyPool(unsigned helpers) : m_helpers(helpers) {}
    ~TCopyPool()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
    }
    TCopyPool(const TCopyPool&) = delete;
    TCopyPool& operator=(const TCopyPool&) = delete;

    // Hands jobs 0 … count-1 to the helpers (`helpers` false: a batch too small for them to pay);
    // Finish runs what is left and waits for the rest.
    void Start(std::size_t count, std::function<void(std::size_t)> job, bool helpers)
    {
        if (helpers && m_threads.size() < m_helpers) {
            try {
                while (m_threads.size() < m_helpers)
                    m_threads.emplace_back([this] { Serve(); });
            } catch (const std::system_error&) { // no more threads: the calling thread does the rest
                m_helpers = static_cast<unsigned>(m_threads.size());
            }
        }
        {
            const std::lock_guard lock(m_mutex);
            m_job = std::move(job);
            m_next = 0;
            m_count = count;
            m_error = nullptr;
        }
        if (helpers)
            m_wake.notify_all();
    }
    // Runs jobs on this thread until none is left, waits for the helpers' and throws the first
    // job's error.
    void Finish()
    {
        std::unique_lock lock(m_mutex);
        Work(lock);
        m_done.wait(lock, [&] { return m_next >= m_count && m_running == 0; });
        m_job = nullptr;
        if (m_error)
            std::rethrow_exception(std::exchange(m_error, nullptr));
    }

private:
    void Serve()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [&] { return m_quit || m_next < m_count; });
            if (m_quit)
                return;
            Work(lock);
        }
    }
    void Work(std::unique_lock<std::mutex>& lock)
    {
        while (m_next < m_count) {
            const std::size_t k = m_next++;
            ++m_running;
            lock.unlock();
            std::exception_ptr error;
            try {
                m_job(k);
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            --m_running;
            if (error && !m_error)
                m_error = error;
        }
        if (m_running == 0)
            m_done.notify_all();
    }

    unsigned m_helpers;
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::function<void(std::size_t)> m_job;
    std::size_t m_next = 0;
    std::size_t m_count = 0;
    std::size_t m_running = 0;
    std::exception_ptr m_error;
    bool m_quit = false;
};

// Helpers for the copies: a few, next to the counting threads that fill the cores already.
unsigned CopyHelpers()
{
    return std::clamp(std::thread::hardware_concurrency() / 4, 1u, 4u);
}

// Rows [From, To) of a table of rows.
struct TRowRange {
    TTypedTable* Table;
    std::size_t From;
    std::size_t To;
};

// The columns of a frame, built from batches of pieces of rows in their order: each batch's
// numbers and flags copied on the pool into the arrays numpy takes over, while the calling thread
// makes the batch's texts with the GIL, so that the pieces can be filled again at once and the
// frame is not held twice.
class TColumnsBuild {
public:
    TColumnsBuild(const std::vector<std::string>& names, const std::vector<TColumnKind>& kinds, TCopyPool& pool)
        : m_names(names), m_kinds(kinds), m_pool(pool), m_values(names.size()), m_missing(names.size()),
          m_someMissing(names.size(), false), m_texts(names.size())
    {
        m_kinds.resize(names.size(), TColumnKind::Unknown);
        for (TColumnKind& kind : m_kinds)
            if (kind == TColumnKind::Unknown) // empty in every row the kinds were found from
                kind = TColumnKind::Real;
    }
    // With the GIL: the copies still going are waited for, the texts made and not handed on yet
    // let go.
    ~TColumnsBuild()
    {
        try {
            Settle();
        } catch (...) { // the build is given up: its copies' errors with it
        }
        for (TTexts& texts : m_texts)
            DropTexts(texts);
    }
    TColumnsBuild(const TColumnsBuild&) = delete;
    TColumnsBuild& operator=(const TColumnsBuild&) = delete;

    std::size_t Rows() const noexcept { return m_rows; }

    // Room for `rows` rows in every column, so that the columns are not moved (nor their pages
    // mapped anew) a dozen times as they grow: a guess, which the rows may pass or fall short of.
    void Reserve(std::size_t rows)
    {
        Settle(); // no copy may be writing into a buffer that moves
        m_reserved = std::max(m_reserved, rows);
        for (std::size_t k = 0; k < m_kinds.size(); ++k) {
            if (m_kinds[k] == TColumnKind::Text) {
                m_texts[k].Objects.Reserve(rows * sizeof(PyObject*));
                m_texts[k].Empty.Reserve(rows);
            } else {
                m_values[k].Reserve(rows * ValueSize(m_kinds[k]));
                if (m_someMissing[k])
                    m_missing[k].Reserve(rows);
            }
        }
    }

    // The rows of `ranges` one after the other, their tables of the build's columns; with the GIL
    // released (it is taken here for the texts). The batch's texts are made while the numbers of
    // the batch before are copied, and its own numbers are still being copied on return: its
    // tables must stay as they are until the next Append or Settle, those of the batch before
    // may be filled again.
    void Append(const std::vector<TRowRange>& ranges)
    {
        auto batch = std::make_shared<TBatch>();
        batch->Ranges = ranges;
        std::size_t count = 0;
        for (const TRowRange& r : ranges) {
            if (r.Table->Columns().size() != m_kinds.size())
                throw std::logic_error("rows of other columns");
            batch->Starts.push_back(m_rows + count);
            count += r.To - r.From;
        }
        if (count == 0) {
            Settle();
            return;
        }
        // Room for the batch in every column first; buffers that are to move wait for the copies
        // that write into them.
        if (!Fits(count))
            Settle();
        for (std::size_t k = 0; k < m_kinds.size(); ++k) {
            if (m_kinds[k] == TColumnKind::Text)
                continue;
            m_values[k].Extend(count * ValueSize(m_kinds[k]));
            bool some = false;
            for (const TRowRange& r : ranges) {
                const TTypedColumn& c = r.Table->Columns()[k];
                some = some || c.Kind == TColumnKind::Unknown || c.MissingCount != 0;
            }
            if (some && !m_someMissing[k]) {
                m_missing[k].Reserve(m_reserved);
                std::memset(m_missing[k].Extend(m_rows), 0, m_rows); // none before these rows
                m_someMissing[k] = true;
            }
            if (m_someMissing[k])
                m_missing[k].Extend(count);
        }
        for (std::size_t k = 0; k < m_kinds.size(); ++k)
            if (m_kinds[k] != TColumnKind::Text)
                batch->Columns.push_back(
                    {k, m_kinds[k], m_values[k].Data(), m_someMissing[k] ? m_missing[k].Data() : nullptr});
        try {
            MakeTexts(ranges, count);
        } catch (...) {
            Settle();
            throw;
        }
        Settle();
        m_rows += count;
        const std::size_t jobs = ranges.size() * batch->Columns.size();
        m_pool.Start(
            jobs,
            [batch](std::size_t job) {
                const TRowRange& r = batch->Ranges[job / batch->Columns.size()];
                const TBatchColumn& column = batch->Columns[job % batch->Columns.size()];
                const std::size_t row = batch->Starts[job / batch->Columns.size()];
                const TTypedColumn& c = r.Table->Columns()[column.K];
                CopyValues(c, column.Kind, column.Values + row * ValueSize(column.Kind), r.From, r.To);
                if (column.Missing != nullptr)
                    CopyMissing(c, column.Missing + row, r.From, r.To);
            },
            count * batch->Columns.size() >= HelpedValues);
        m_copying = true;
    }

    // Waits for the numbers still being copied (and throws a copy's error).
    void Settle()
    {
        if (!m_copying)
            return;
        m_copying = false;
        m_pool.Finish();
    }

    // [(name, kind, values, missing)]: values an int64, float64, bool or object array (of str and
    // None); missing a bool array, or None where no value of the column is missing.
    py::list Out()
    {
        {
            py::gil_scoped_release release;
            Settle();
        }
        py::list out;
        for (std::size_t k = 0; k < m_kinds.size(); ++k) {
            py::object values;
            py::object missing = py::none();
            switch (m_kinds[k]) {
            case TColumnKind::Text:
                values = TextsOut(m_texts[k], missing);
                break;
            case TColumnKind::Integer:
                values = Adopt<int64_t>(m_values[k], m_rows);
                break;
            case TColumnKind::Boolean:
                values = Adopt<bool>(m_values[k], m_rows);
                break;
            case TColumnKind::Real:
            case TColumnKind::Unknown:
                values = Adopt<double>(m_values[k], m_rows);
                break;
            }
            if (m_someMissing[k] && m_kinds[k] != TColumnKind::Text)
                missing = Adopt<bool>(m_missing[k], m_rows);
            out.append(py::make_tuple(m_names[k], KindName(m_kinds[k]), values, missing));
        }
        return out;
    }

private:
    // A batch's numbers as its copies take them: where each column's rows go, fixed when the
    // batch came, for buffers that do not move while it is copied.
    struct TBatchColumn {
        std::size_t K;
        TColumnKind Kind;
        char* Values;
        char* Missing; // null: no flags kept for the column
    };
    struct TBatch {
        std::vector<TRowRange> Ranges;
        std::vector<std::size_t> Starts; // the frame's row of each range's first
        std::vector<TBatchColumn> Columns;
    };

    // Whether `count` more rows fit every column's buffer as it is.
    bool Fits(std::size_t count) const noexcept
    {
        for (std::size_t k = 0; k < m_kinds.size(); ++k) {
            if (m_kinds[k] == TColumnKind::Text)
                continue;
            if (m_values[k].Size() + count * ValueSize(m_kinds[k]) > m_values[k].Capacity())
                return false;
            if (m_someMissing[k] && m_missing[k].Size() + count > m_missing[k].Capacity())
                return false;
        }
        return true;
    }

    // A text column so far: a str or None object of each row (references held), whether each is
    // empty, and the str objects of its first few values while they are few (the half-lives).
    struct TTexts {
        TGrowing Objects;
        TGrowing Empty;
        bool SomeEmpty = false;
        bool Sharing = true;
        // Looked through in turn: cheaper than hashing for the few values of such a column.
        std::vector<std::pair<std::string, py::object>> Seen;
    };

    static std::size_t ValueSize(TColumnKind kind) noexcept { return kind == TColumnKind::Boolean ? 1 : 8; }
    // Values of a batch from which helper threads copy them: fewer are copied sooner on this one.
    static constexpr std::size_t HelpedValues = std::size_t{1} << 18;

    static void CopyValues(const TTypedColumn& c, TColumnKind kind, char* at, std::size_t from, std::size_t to)
    {
        const std::size_t count = to - from;
        if (kind == TColumnKind::Boolean) {
            if (c.Kind == TColumnKind::Unknown) {
                std::memset(at, 0, count);
                return;
            }
            for (std::size_t row = from; row < to; ++row)
                *at++ = static_cast<char>(c.Integers[row] != 0);
            return;
        }
        if (c.Kind == TColumnKind::Unknown) { // empty throughout this piece
            std::memset(at, 0, count * 8);
        } else if (kind == c.Kind) {
            const void* source = kind == TColumnKind::Integer ? static_cast<const void*>(c.Integers.data() + from)
                                                              : static_cast<const void*>(c.Reals.data() + from);
            if (count != 0)
                std::memcpy(at, source, count * 8);
        } else if (kind == TColumnKind::Real && c.Kind != TColumnKind::Text) {
            // A column of no known kind that a piece found numbers in.
            for (std::size_t row = from; row < to; ++row, at += 8) {
                const double x = c.Kind == TColumnKind::Real ? c.Reals[row] : static_cast<double>(c.Integers[row]);
                std::memcpy(at, &x, 8);
            }
        } else {
            throw std::logic_error("column \"" + c.Name + "\" changes its kind");
        }
    }

    static void CopyMissing(const TTypedColumn& c, char* at, std::size_t from, std::size_t to)
    {
        if (c.Kind == TColumnKind::Unknown)
            std::memset(at, 1, to - from);
        else if (c.MissingCount == 0)
            std::memset(at, 0, to - from);
        else
            for (std::size_t row = from; row < to; ++row)
                *at++ = static_cast<char>(c.Missing[row] != 0);
    }

    void MakeTexts(const std::vector<TRowRange>& ranges, std::size_t count)
    {
        bool any = false;
        for (const TColumnKind kind : m_kinds)
            any = any || kind == TColumnKind::Text;
        if (!any)
            return;
        py::gil_scoped_acquire acquire;
        for (std::size_t k = 0; k < m_kinds.size(); ++k) {
            if (m_kinds[k] != TColumnKind::Text)
                continue;
            TTexts& texts = m_texts[k];
            char* empty = texts.Empty.Extend(count);
            auto* slots = reinterpret_cast<PyObject**>(texts.Objects.Extend(count * sizeof(PyObject*)));
            // Until each slot is filled, it holds None, so that the texts can be let go however this ends.
            for (std::size_t i = 0; i < count; ++i) {
                Py_INCREF(Py_None);
                slots[i] = Py_None;
            }
            std::memset(empty, 1, count);
            for (const TRowRange& r : ranges) {
                const TTypedColumn& c = r.Table->Columns()[k];
                for (std::size_t row = r.From; row < r.To; ++row, ++slots, ++empty) {
                    if (c.Kind != TColumnKind::Text || c.IsMissing(row)) {
                        texts.SomeEmpty = true;
                        continue;
                    }
                    const std::size_t begin = row == 0 ? 0 : c.TextEnds[row - 1];
                    const std::string_view bytes(c.TextBytes.data() + begin, c.TextEnds[row] - begin);
                    PyObject* text = nullptr;
                    if (texts.Sharing) {
                        auto shared = std::find_if(texts.Seen.begin(), texts.Seen.end(),
                                                   [&](const auto& seen) { return seen.first == bytes; });
                        if (shared == texts.Seen.end())
                            shared = texts.Seen.insert(shared, {std::string(bytes), TextOf(bytes)});
                        text = shared->second.inc_ref().ptr();
                        if (texts.Seen.size() > 64) {
                            texts.Sharing = false;
                            texts.Seen.clear();
                        }
                    } else {
                        text = TextOf(bytes).release().ptr();
                    }
                    Py_DECREF(*slots);
                    *slots = text;
                    *empty = 0;
                }
            }
        }
    }

    // A str of the bytes, those that are no UTF-8 as U+FFFD.
    static py::object TextOf(std::string_view bytes)
    {
        PyObject* text = PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "replace");
        if (text == nullptr)
            throw py::error_already_set();
        return py::reinterpret_steal<py::object>(text);
    }

    py::object TextsOut(TTexts& texts, py::object& missing)
    {
        // An object array, which pandas takes as it is, where a list would be converted.
        py::array array(py::dtype("object"), static_cast<py::ssize_t>(m_rows));
        auto* slots = static_cast<PyObject**>(array.mutable_data());
        const auto* made = reinterpret_cast<PyObject* const*>(texts.Objects.Data());
        for (std::size_t row = 0; row < m_rows; ++row) {
            Py_XDECREF(slots[row]); // numpy's None, or nothing
            slots[row] = made[row]; // the reference handed on
        }
        texts.Objects.Reset();
        if (texts.SomeEmpty)
            missing = Adopt<bool>(texts.Empty, m_rows);
        texts.Empty.Reset();
        texts.Seen.clear();
        return array;
    }

    static void DropTexts(TTexts& texts) noexcept
    {
        auto* made = reinterpret_cast<PyObject**>(texts.Objects.Data());
        for (std::size_t i = 0; i < texts.Objects.Size() / sizeof(PyObject*); ++i)
            Py_XDECREF(made[i]);
        texts.Objects.Reset();
    }

    std::vector<std::string> m_names;
    std::vector<TColumnKind> m_kinds;
    TCopyPool& m_pool;
    std::vector<TGrowing> m_values;
    std::vector<TGrowing> m_missing; // bools, kept from the first missing value of a column on
    std::vector<bool> m_someMissing;
    std::vector<TTexts> m_texts; // of the text columns
    std::size_t m_rows = 0;
    std::size_t m_reserved = 0;
    bool m_copying = false; // a batch's copies may still be going
};

// The columns of the tables' rows one after the other (the same columns in each, of these kinds).
py::list ColumnsOut(const std::vector<TTypedTable*>& tables, const std::vector<TColumnKind>& kinds)
{
    std::vector<std::string> names;
    for (const TTypedColumn& c : tables.front()->Columns())
        names.push_back(c.Name);
    TCopyPool pool(CopyHelpers());
    TColumnsBuild build(names, kinds, pool);
    std::vector<TRowRange> ranges;
    ranges.reserve(tables.size());
    for (TTypedTable* table : tables)
        ranges.push_back({table, 0, table->Rows()});
    {
        py::gil_scoped_release release;
        build.Append(ranges);
    }
    return build.Out();
}

// Tables of rows made on the counting threads, each known by its number until the calling thread
// takes it: one owner for all, so that none is lost when a run stops with marks unread.
class TPieceStore {
public:
    std::size_t Add(std::unique_ptr<TTypedTable> piece)
    {
        const std::lock_guard lock(m_mutex);
        m_pieces.push_back(std::move(piece));
        return m_pieces.size() - 1;
    }
    std::unique_ptr<TTypedTable> Take(std::size_t k)
    {
        const std::lock_guard lock(m_mutex);
        if (k >= m_pieces.size() || !m_pieces[k])
            throw std::logic_error("a piece of rows taken twice");
        return std::move(m_pieces[k]);
    }
    // A piece whose rows are in a frame already, emptied, to be filled again: its memory is in
    // place and paged in, where a new one would take page faults (and grow the heaps of threads).
    void Recycle(std::unique_ptr<TTypedTable> piece)
    {
        piece->Clear();
        const std::lock_guard lock(m_mutex);
        if (m_spare.size() < MaxSpare)
            m_spare.push_back(std::move(piece));
    }
    // An emptied piece, or null.
    std::unique_ptr<TTypedTable> Spare()
    {
        const std::lock_guard lock(m_mutex);
        if (m_spare.empty())
            return nullptr;
        std::unique_ptr<TTypedTable> piece = std::move(m_spare.back());
        m_spare.pop_back();
        return piece;
    }
    // Rows made and the input bytes they came from, as the counting threads tell them.
    void Count(uint64_t rows, uint64_t bytes) noexcept
    {
        m_rows += rows;
        m_bytes += bytes;
    }
    uint64_t CountedRows() const noexcept { return m_rows; }
    uint64_t CountedBytes() const noexcept { return m_bytes; }
    // The run is over: no piece is to be filled again.
    void DropSpares()
    {
        std::vector<std::unique_ptr<TTypedTable>> spare;
        {
            const std::lock_guard lock(m_mutex);
            spare.swap(m_spare);
        }
    }

private:
    static constexpr std::size_t MaxSpare = 64;

    std::mutex m_mutex;
    std::vector<std::unique_ptr<TTypedTable>> m_pieces;
    std::vector<std::unique_ptr<TTypedTable>> m_spare;
    std::atomic<uint64_t> m_rows{0};
    std::atomic<uint64_t> m_bytes{0};
};

// In the rows' text in place of a piece's rows: this byte (no value's tag), then the piece's number.
constexpr unsigned char PieceMark = 0xF0;

// The statistics' rows put in columns on the thread that counts them: each row is written as a
// typed row (the writer's one form of its values) into a small buffer still in cache and read at
// once into the columns of a piece. The rows' text then holds only a mark of each piece, where the
// rows of refused records go between them as the run writes them.
class TColumnRows final : public TRowMaker {
public:
    TColumnRows(const TStatsOptions& options, const TAminoAcids& table, const TTableWriter& writer,
                const std::vector<TColumnKind>& kinds, TPieceStore& store)
        : m_rows(options, table, writer), m_writer(writer), m_kinds(kinds), m_store(store)
    {
    }
    void SetFile(std::string_view file) override { m_rows.SetFile(file); }
    bool Take(const TFastaRecord& record, TRowsOut& out) override
    {
        bool goOn = true;
        m_countedBytes += record.Body.size() + (record.Continued ? 0 : record.Header.size() + 2);
        if (const TRow* row = m_rows.Make(record, out, goOn)) {
            ++m_countedRows;
            // A new piece where the run took the last one's mark, or a refused record came after it.
            if (m_piece == nullptr || &out != m_out || out.Text.Size() != m_textEnd || out.Refused.size() != m_refused)
                Start(out);
            m_row.Clear();
            m_writer.AppendRow(*row, m_row);
            m_piece->Append(m_row.View());
            out.HeldBytes += m_row.Size();
            if (m_piece->Rows() == PieceRows)
                m_piece = nullptr;
        }
        return goOn;
    }

private:
    static constexpr std::size_t PieceRows = 4096;

    void Start(TRowsOut& out)
    {
        m_store.Count(std::exchange(m_countedRows, 0), std::exchange(m_countedBytes, 0));
        std::unique_ptr<TTypedTable> piece = m_store.Spare();
        if (!piece) {
            piece = std::make_unique<TTypedTable>(m_writer.ColumnNames(), m_kinds);
            piece->Reserve(PieceRows);
        }
        m_piece = piece.get();
        const uint64_t k = m_store.Add(std::move(piece));
        char* at = out.Text.Room(1 + sizeof k);
        at[0] = static_cast<char>(PieceMark);
        std::memcpy(at + 1, &k, sizeof k);
        out.Text.Advance(1 + sizeof k);
        m_out = &out;
        m_textEnd = out.Text.Size();
        m_refused = out.Refused.size();
    }

    TRecordRows m_rows;
    const TTableWriter& m_writer;
    const std::vector<TColumnKind>& m_kinds;
    TPieceStore& m_store;
    TTextBuffer m_row;
    TTypedTable* m_piece = nullptr; // the piece being filled, owned by the store
    const TRowsOut* m_out = nullptr;
    std::size_t m_textEnd = 0;
    std::size_t m_refused = 0;
    uint64_t m_countedRows = 0;
    uint64_t m_countedBytes = 0;
};

class TColumnRowKind final : public TRowKind {
public:
    TColumnRowKind(const TTableWriter& writer, std::vector<TColumnKind> kinds, TPieceStore& store)
        : m_writer(writer), m_kinds(std::move(kinds)), m_store(store)
    {
    }
    std::unique_ptr<TRowMaker> MakeRows(const TStatsOptions& options, const TAminoAcids& table) const override
    {
        return std::make_unique<TColumnRows>(options, table, m_writer, m_kinds, m_store);
    }
    void AppendHeader(TTextBuffer& out) const override { m_writer.AppendHeader(out); }
    void AppendRefused(const TRow& row, TTextBuffer& out) const override { m_writer.AppendRow(row, out); }
    const std::vector<TColumnKind>& Kinds() const noexcept { return m_kinds; }

private:
    const TTableWriter& m_writer;
    std::vector<TColumnKind> m_kinds;
    TPieceStore& m_store;
};

// A run's messages as data: [{input, line, column, id, text}] (0 and "" where a message has no
// such part), as the package raises and warns from them.
py::list MessagesOf(const std::vector<TRunMessage>& messages)
{
    // Paths, ids and texts from the input need not be UTF-8.
    const auto text = [](const std::string& bytes) {
        PyObject* decoded = PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "replace");
        if (decoded == nullptr)
            throw py::error_already_set();
        return py::reinterpret_steal<py::str>(decoded);
    };
    py::list list;
    for (const TRunMessage& m : messages) {
        py::dict message;
        message["input"] = text(m.Input);
        message["line"] = m.Line;
        message["column"] = m.Column;
        message["id"] = text(m.Id);
        message["text"] = text(m.Text);
        list.append(message);
    }
    return list;
}

// A run of ormidex-stats over its inputs on its own thread, its rows taken in chunks. The thread
// never touches Python; the consumer waits for it with the GIL released.
class TFastaRows {
public:
    TFastaRows(const std::vector<std::string>& paths, const TPyRowOptions& given) : m_options(StatsOptions(given))
    {
        m_options.Inputs = paths;
        m_plainBytes = PlainBytes(paths);
        const TAminoAcids& table = Table(m_options.DataFile);
        m_writer = std::make_unique<TTableWriter>(TFormat::Typed, m_options.Columns);
        m_kind = std::make_unique<TColumnRowKind>(*m_writer, ProbeColumnKinds(m_options, table, *m_writer), m_store);
        m_options.Kind = m_kind.get();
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
        try {
            Close();
        } catch (...) { // a destructor throws nothing: the run is over either way
        }
        if (m_errors != nullptr)
            std::fclose(m_errors);
        std::free(m_errorText);
    }
    TFastaRows(const TFastaRows&) = delete;
    TFastaRows& operator=(const TFastaRows&) = delete;

    // The next `maxRows` rows (0: all that are left) as (ColumnsOut, row count); no rows at the
    // end. A signal's exception (KeyboardInterrupt) stops the run and is raised.
    py::tuple Next(std::size_t maxRows)
    {
        bool interrupted = false;
        if (!m_pool)
            m_pool = std::make_unique<TCopyPool>(CopyHelpers());
        // Pieces whose numbers may still be copied: declared before the build, whose end waits
        // for its copies, so that they are freed after.
        std::vector<std::unique_ptr<TTypedTable>> copying;
        TColumnsBuild build(m_writer->ColumnNames(), m_kind->Kinds(), *m_pool);
        bool guessed = false;
        TSignalCheck signals;
        {
            py::gil_scoped_release release;
            while (maxRows == 0 || build.Rows() < maxRows) {
                if (m_taken.empty()) {
                    std::unique_lock lock(m_mutex);
                    interrupted = WaitOrSignal(lock, m_changed, [&] { return m_finished || !m_pending.empty(); });
                    if (interrupted || m_pending.empty())
                        break;
                    for (std::unique_ptr<TTypedTable>& piece : m_pending)
                        m_taken.push_back({std::move(piece), 0});
                    m_pending.clear();
                    m_pendingBytes = 0;
                    m_changed.notify_all(); // the run goes on while these are put in columns
                    // Pieces that come faster than the wait looks for signals: a look here too.
                    lock.unlock();
                    if ((interrupted = signals.Raised()))
                        break;
                }
                if (!guessed)
                    guessed = ReserveGuess(build, maxRows);
                // Every piece taken, as far as the chunk goes, in one batch.
                std::vector<TRowRange> batch;
                std::size_t rows = build.Rows();
                for (TTaken& piece : m_taken) {
                    if (maxRows != 0 && rows >= maxRows)
                        break;
                    std::size_t to = piece.Table->Rows();
                    if (maxRows != 0)
                        to = std::min(to, piece.From + maxRows - rows);
                    batch.push_back({piece.Table.get(), piece.From, to});
                    rows += to - piece.From;
                }
                build.Append(batch);
                // The batch before is copied now; this one's pieces wait for the next.
                for (std::unique_ptr<TTypedTable>& piece : copying)
                    m_store.Recycle(std::move(piece));
                copying.clear();
                for (const TRowRange& range : batch) {
                    TTaken& piece = m_taken.front();
                    piece.From = range.To;
                    if (range.To < piece.Table->Rows())
                        break; // the rest in a later chunk
                    copying.push_back(std::move(piece.Table));
                    m_taken.pop_front();
                }
            }
            build.Settle();
            for (std::unique_ptr<TTypedTable>& piece : copying)
                m_store.Recycle(std::move(piece));
            copying.clear();
        }
        if (interrupted) {
            // The handler's exception stays set while the run is stopped.
            py::error_already_set raised;
            Close();
            throw raised;
        }
        return py::make_tuple(build.Out(), build.Rows());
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
        m_store.DropSpares();
    }

    // The exit status and the messages, once the run has ended.
    py::tuple Outcome()
    {
        Close();
        // The buffer's address and size are current only after a flush. Close has joined the
        // thread, so m_status can be read without the lock. Called before the rows are used up,
        // this ends the run early.
        std::fflush(m_errors);
        return py::make_tuple(m_status, std::string(m_errorText, m_errorSize));
    }

    // The messages as data once the run has ended: [{input, line, column, id, text}] (0 and ""
    // where a message has no such part).
    py::list Messages()
    {
        Close();
        return MessagesOf(m_messages);
    }

private:
    // The run's rows in order: marks of pieces made on the counting threads, and the typed rows of
    // refused records, read here into pieces of their own.
    bool Take(std::string_view rows)
    {
        std::vector<std::unique_ptr<TTypedTable>> pieces;
        TTypedTable* loose = nullptr; // the refused rows' piece being filled
        for (std::size_t at = 0; at < rows.size();) {
            if (static_cast<unsigned char>(rows[at]) == PieceMark) {
                uint64_t k = 0;
                if (rows.size() - at < 1 + sizeof k)
                    throw std::logic_error("a cut mark of rows");
                std::memcpy(&k, rows.data() + at + 1, sizeof k);
                at += 1 + sizeof k;
                pieces.push_back(m_store.Take(k));
                loose = nullptr;
                continue;
            }
            if (loose == nullptr) {
                pieces.push_back(std::make_unique<TTypedTable>(m_writer->ColumnNames(), m_kind->Kinds()));
                loose = pieces.back().get();
            }
            at += loose->Append(rows.substr(at), loose->Rows() + 1);
        }
        if (pieces.empty())
            return true;
        std::size_t bytes = 0;
        for (const std::unique_ptr<TTypedTable>& piece : pieces)
            bytes += piece->Rows() * m_writer->ColumnNames().size() * 9;
        std::unique_lock lock(m_mutex);
        // Bounded memory: a consumer that takes chunks slowly holds the run back.
        m_changed.wait(lock, [&] { return m_cancelled || m_pendingBytes < PendingLimit; });
        if (m_cancelled)
            return false;
        for (std::unique_ptr<TTypedTable>& piece : pieces)
            m_pending.push_back(std::move(piece));
        m_pendingBytes += bytes;
        m_changed.notify_all();
        return true;
    }

    // About one piece: a row waiting here takes as much memory as a row of the frame, and the
    // copies keep up with the counting.
    static constexpr std::size_t PendingLimit = std::size_t{4} << 20;

    // The bytes of the inputs when each is a file of plain text, else 0 (a stream, compressed).
    static uint64_t PlainBytes(const std::vector<std::string>& paths)
    {
        uint64_t total = 0;
        for (const std::string& path : paths) {
            struct stat info {};
            if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
                return 0;
            std::FILE* file = std::fopen(path.c_str(), "rb");
            if (file == nullptr)
                return 0;
            unsigned char head[4] = {};
            const std::size_t got = std::fread(head, 1, sizeof head, file);
            std::fclose(file);
            const bool packed = got >= 2 && ((head[0] == 0x1F && head[1] == 0x8B) || // gzip
                                             (head[0] == 0xFD && head[1] == '7') ||  // xz
                                             (head[0] == 0x28 && head[1] == 0xB5) || // zstd
                                             (head[0] == 'B' && head[1] == 'Z'));    // bzip2
            if (packed)
                return 0;
            total += static_cast<uint64_t>(info.st_size);
        }
        return total;
    }

    // Room in the build for the rows to come, once the counting threads have told enough rows for
    // a guess: the input's bytes at their rate of rows, or a chunk's rows. True once done (or
    // when there is nothing to guess from).
    bool ReserveGuess(TColumnsBuild& build, std::size_t maxRows) const
    {
        uint64_t rows = 0;
        if (m_plainBytes > 0) {
            const uint64_t counted = m_store.CountedRows();
            const uint64_t bytes = m_store.CountedBytes();
            if (counted < 256)
                return false; // too few rows to know their size yet
            if (counted > 0 && bytes > 0)
                rows = static_cast<uint64_t>(static_cast<double>(m_plainBytes) * 1.05 * static_cast<double>(counted) /
                                             static_cast<double>(bytes)) +
                       4096;
        }
        if (maxRows != 0 && maxRows <= (std::size_t{1} << 20))
            rows = rows == 0 ? maxRows : std::min<uint64_t>(rows, maxRows);
        // Never more than the machine's memory: a guess from short first records may be far off.
        const long pages = ::sysconf(_SC_PHYS_PAGES);
        const long pageSize = ::sysconf(_SC_PAGESIZE);
        const uint64_t rowBytes = 9 * std::max<std::size_t>(m_writer->ColumnNames().size(), 1);
        if (pages > 0 && pageSize > 0)
            rows = std::min<uint64_t>(rows, static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) / rowBytes);
        if (rows > 0)
            build.Reserve(static_cast<std::size_t>(rows));
        return true;
    }

    struct TTaken {
        std::unique_ptr<TTypedTable> Table;
        std::size_t From = 0; // its rows before this are in a chunk already
    };

    TStatsOptions m_options;
    TPieceStore m_store;
    std::unique_ptr<TTableWriter> m_writer;
    std::unique_ptr<TColumnRowKind> m_kind;
    std::unique_ptr<TCopyPool> m_pool;
    uint64_t m_plainBytes = 0;
    std::FILE* m_errors = nullptr;
    char* m_errorText = nullptr;
    std::size_t m_errorSize = 0;
    std::thread m_thread;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::unique_ptr<TTypedTable>> m_pending; // pieces of the run not yet taken
    std::size_t m_pendingBytes = 0;
    bool m_finished = false;
    bool m_cancelled = false;
    int m_status = 0;
    std::vector<TRunMessage> m_messages;
    std::deque<TTaken> m_taken; // pieces taken, not yet wholly put in chunks
};
// The rows of records held in memory (from_sequences): the same rows as a FASTA file of them
// would give, a header line then the sequence as it is, counted on several threads with the
// GIL released. Returns (ColumnsOut, row count, the record of each row, the first refused
// record as (index, line, column, id, message) when refused records end the run, else None).
py::tuple SequenceRows(const py::list& headers, const py::list& bodies, const TPyRowOptions& given)
{
    const std::size_t count = headers.size();
    if (bodies.size() != count)
        throw std::invalid_argument("as many ids as sequences are needed");
    // Views of the str objects' UTF-8, which the lists keep alive while the GIL is released.
    std::vector<std::string_view> headerViews(count), bodyViews(count);
    const auto utf8 = [](PyObject* text) {
        Py_ssize_t size = 0;
        const char* data = PyUnicode_AsUTF8AndSize(text, &size);
        if (data == nullptr)
            throw py::error_already_set();
        return std::string_view(data, static_cast<std::size_t>(size));
    };
    for (std::size_t k = 0; k < count; ++k) {
        headerViews[k] = utf8(headers[k].ptr());
        bodyViews[k] = utf8(bodies[k].ptr());
    }

    const TStatsOptions options = StatsOptions(given);
    const TAminoAcids& table = Table(options.DataFile);
    const TTableWriter writer(TFormat::Typed, options.Columns);
    std::optional<std::tuple<int64_t, int64_t, int64_t, std::string, std::string>> failed;

    struct TPiece {
        TRowsOut Out;
        std::vector<int64_t> Counted;       // the record of each counted row
        std::vector<int64_t> Refused;       // the record of each refused one
        std::unique_ptr<TTypedTable> Table; // the rows, refused ones in their places
    };
    const std::vector<TColumnKind> kinds = ProbeColumnKinds(options, table, writer);
    constexpr std::size_t PieceRecords = 1024;
    const std::size_t pieceCount = (count + PieceRecords - 1) / PieceRecords;
    std::vector<TPiece> pieces(pieceCount);
    const unsigned threads = static_cast<unsigned>(std::min<std::size_t>(
        options.Threads > 0 ? options.Threads : std::clamp(std::thread::hardware_concurrency(), 1u, 8u),
        std::max<std::size_t>(pieceCount, 1)));
    bool interrupted = false;
    {
        py::gil_scoped_release release;
        std::atomic<std::size_t> next{0};
        std::atomic<bool> stop{false};
        std::mutex mutex;
        std::condition_variable changed;
        unsigned running = threads;
        std::exception_ptr error;
        // Each piece counted and its rows read back into a table of its own, on any thread; the
        // refused rows' lines in the piece, the lines before it added once all are counted.
        const auto countPieces = [&] {
            try {
                TRecordRows rows(options, table, writer);
                TTextBuffer text;
                for (std::size_t p; !stop && (p = next++) < pieceCount;) {
                    TPiece& piece = pieces[p];
                    for (std::size_t k = p * PieceRecords; k < std::min(count, (p + 1) * PieceRecords); ++k) {
                        TFastaRecord record;
                        record.HasHeader = true;
                        record.Header = headerViews[k];
                        record.Body = bodyViews[k];
                        const std::size_t refusedBefore = piece.Out.Refused.size();
                        const int64_t recordsBefore = piece.Out.Records;
                        const bool goOn = rows.Take(record, piece.Out);
                        if (piece.Out.Refused.size() > refusedBefore)
                            piece.Refused.push_back(static_cast<int64_t>(k));
                        else if (piece.Out.Records > recordsBefore)
                            piece.Counted.push_back(static_cast<int64_t>(k));
                        // The line end after a sequence as a FASTA file would have it.
                        if (record.Body.empty() || (record.Body.back() != '\n' && record.Body.back() != '\r'))
                            ++piece.Out.LineEnds;
                        if (!goOn) {
                            stop = true; // the first refused record ends the run
                            break;
                        }
                    }
                    if (options.OnInvalid == TOnInvalid::Fail && !piece.Refused.empty())
                        continue;
                    const std::string_view counted = piece.Out.Text.View();
                    std::string_view rowsText = counted;
                    if (options.OnInvalid == TOnInvalid::Report && !piece.Out.Refused.empty()) {
                        text.Clear();
                        std::size_t from = 0;
                        for (const TRefusedRecord& refused : piece.Out.Refused) {
                            text.Append(counted.substr(from, refused.At - from));
                            from = refused.At;
                            TRow row;
                            row.Id = refused.Id;
                            row.Description = refused.Description;
                            row.Error = refused.Message;
                            row.Line = refused.Line;
                            row.Column = refused.Column;
                            writer.AppendRow(row, text);
                        }
                        text.Append(counted.substr(from));
                        rowsText = text.View();
                    }
                    piece.Table = std::make_unique<TTypedTable>(writer.ColumnNames(), kinds);
                    piece.Table->Append(rowsText);
                    piece.Out.Text.Clear();
                }
            } catch (...) {
                const std::lock_guard lock(mutex);
                error = std::current_exception();
                stop = true;
            }
            const std::lock_guard lock(mutex);
            --running;
            changed.notify_all();
        };
        std::vector<std::thread> workers;
        for (unsigned i = 0; i < threads; ++i)
            workers.emplace_back(countPieces);
        {
            std::unique_lock lock(mutex);
            interrupted = WaitOrSignal(lock, changed, [&] { return running == 0; });
        }
        stop = true;
        for (std::thread& worker : workers)
            worker.join();
        if (error)
            std::rethrow_exception(error);
    }
    if (interrupted)
        throw py::error_already_set();

    // The lines before each piece: the refused rows' lines in the whole text.
    int64_t firstLine = 1;
    std::vector<TTypedTable*> tables;
    std::vector<int64_t> rowRecords;
    for (TPiece& piece : pieces) {
        if (options.OnInvalid == TOnInvalid::Fail && !piece.Refused.empty()) {
            const TRefusedRecord& refused = piece.Out.Refused.front();
            failed.emplace(piece.Refused.front(), firstLine + refused.Line - 1, refused.Column,
                           refused.Id.empty() ? refused.Description : refused.Id, refused.Message);
            break;
        }
        if (!piece.Table)
            break; // not counted: the run stopped before it
        if (options.OnInvalid == TOnInvalid::Report && !piece.Refused.empty())
            for (TTypedColumn& c : piece.Table->Columns())
                if (c.Name == "line")
                    for (std::size_t row = 0; row < c.Integers.size(); ++row)
                        if (!c.IsMissing(row))
                            c.Integers[row] += firstLine - 1;
        firstLine += piece.Out.LineEnds;
        tables.push_back(piece.Table.get());
        // The record of each row: counted and refused ones merged in record order.
        std::size_t c = 0, r = 0;
        while (c < piece.Counted.size() || r < piece.Refused.size()) {
            if (r == piece.Refused.size() || (c < piece.Counted.size() && piece.Counted[c] < piece.Refused[r])) {
                rowRecords.push_back(piece.Counted[c++]);
            } else {
                if (options.OnInvalid == TOnInvalid::Report)
                    rowRecords.push_back(piece.Refused[r]);
                ++r;
            }
        }
    }
    TTypedTable empty(writer.ColumnNames(), kinds);
    if (tables.empty())
        tables.push_back(&empty);
    py::object failure = py::none();
    if (failed) {
        const auto& [record, line, column, id, message] = *failed;
        failure = py::make_tuple(record, line, column,
                                 py::reinterpret_steal<py::str>(
                                     PyUnicode_DecodeUTF8(id.data(), static_cast<Py_ssize_t>(id.size()), "replace")),
                                 message);
    }
    std::size_t rows = 0;
    for (TTypedTable* t : tables)
        rows += t->Rows();
    if (rows != rowRecords.size())
        throw std::logic_error("from_sequences: rows and records disagree");
    return py::make_tuple(ColumnsOut(tables, kinds), rows, ArrayOf(rowRecords), failure);
}

// Holds plain C++ data only, so it can be thrown while the GIL is released; the module's
// translator makes the Python exception later.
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
    // The views taken below point into this object, so it must stay alive until the function
    // returns; what goes into the result is copied into strings.
    const TPreparedProtein prepared = PrepareProtein(text);
    TWalked walked;
    if (!text.empty() && text.front() == '>') {
        std::string_view id, description;
        SplitHeader(prepared.ProteinName, id, description);
        walked.Id = id;
        walked.Description = description;
    } else {
        // Raw text has no header to split, so its name becomes the description and the id stays
        // empty.
        walked.Description = prepared.ProteinName;
    }
    std::string_view seq = prepared.ProteinSeq;
    // The stop is cut off before the walk, so it reaches neither the counters nor the decoded
    // residues; only the flag records it.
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
        if (!c.IsMissing(0)) {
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

py::array_t<double> Profile(const std::string& text, const std::string& scaleName, const std::string& scaleFile,
                            int window, double edge, const std::string& kind, const std::string& edgeModel,
                            bool normalise, double angle, double pH, const std::string& pkSet, bool threeLetter,
                            bool lowercase, const std::string& dataFile)
{
    TProfileSettings settings;
    Refuse(ParseProfileKind(kind, settings.Kind, "kind"));
    Refuse(ParseEdgeModel(edgeModel, settings.Model, "edge_model"));
    settings.Scale = &ScaleNamed(scaleName);
    if (!scaleFile.empty())
        Refuse(ParseScaleFile(scaleFile, settings.Scale, "scale_file"));
    settings.Edge = edge;
    settings.Normalise = normalise;
    settings.Angle = angle;
    settings.Window = window < 0 ? DefaultProfileWindow(settings.Kind) : window;
    if (!std::isnan(pH)) {
        if (settings.Kind != TProfileKind::Charge)
            throw std::invalid_argument("ph needs kind=\"charge\"");
        Refuse(CheckPH(pH, "ph"));
        settings.PH = pH;
        settings.PKSet = &PKSetNamed(pkSet);
    }
    // Kyte–Doolittle with equal weights takes any window, as it always has; the rest the command
    // line's odd windows.
    const bool plain = settings.Kind == TProfileKind::Scale && settings.Scale == &KyteDoolittleScale && edge == 1.0 &&
                       !normalise && settings.Model == TEdgeModel::Linear;
    if (settings.Window < 1)
        throw std::invalid_argument("the window must be at least 1 residue");
    if (!plain)
        Refuse(CheckWindow(settings.Window, "window"));
    Refuse(CheckEdge(edge, "edge"));
    Refuse(CheckAngle(angle, "angle"));
    Refuse(CheckProfileSettings(settings, "window"));
    const TAminoAcids& table = Table(dataFile);
    TWalked walked;
    {
        py::gil_scoped_release release;
        walked = WalkText(text, WalkOptions(threeLetter, lowercase), table);
    }
    const std::size_t w = static_cast<std::size_t>(settings.Window);
    const std::size_t runs = walked.Residues.size() >= w ? walked.Residues.size() - w + 1 : 0;
    // One value a run, straight into the array: NaN where a run gives none, so value i stays run i.
    py::array_t<double> values(static_cast<py::ssize_t>(runs));
    double* out = values.mutable_data();
    std::fill(out, out + runs, std::nan(""));
    {
        py::gil_scoped_release release;
        const double first = static_cast<double>(w + 1) / 2.0; // the centre of run 0
        const auto put = [&](const TCurvePoint& p) {
            out[static_cast<std::size_t>(p.X - first)] = p.Y;
            return true;
        };
        if (plain)
            for (const TCurvePoint& p : ResidueProfile(walked.Residues, settings))
                put(p);
        else
            TProfileWindows(settings).Each(walked.Residues, put);
    }
    return values;
}

py::tuple Titration(const std::string& text, const std::string& pkSet, bool threeLetter, bool lowercase,
                    const std::string& dataFile)
{
    const TAminoAcids& table = Table(dataFile);
    // The standard set is used for both the properties and, by default, the walk.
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

// ormidex-stats features on its inputs: (exit status, messages as data, matrix, ids, warnings,
// columns, files); files names each row's input (as given) when there are several, and is empty otherwise.
py::tuple Features(const std::vector<std::string>& paths, const std::string& sets, int gap, int lag, int lambda,
                   double weight, const std::vector<std::string>& properties, const std::vector<std::string>& distances,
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
    stats.Inputs = paths;
    options.FileColumn = paths.size() > 1;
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

    std::vector<std::string> columns, ids, warnings, files;
    TGrowing values;
    std::size_t rows = 0;
    TRunOutcome outcome{ExitUsageOrFile, {}, 0};
    {
        py::gil_scoped_release release;
        try {
            outcome = RunFeatureRowsOutcome(
                options, nullptr, [&](const std::vector<std::string>& names) { columns = names; },
                [&](const TFeatureRowView& row) {
                    ++rows;
                    if (options.FileColumn)
                        files.emplace_back(row.File);
                    ids.emplace_back(row.Id);
                    warnings.emplace_back(row.Warning);
                    values.Append(row.ValueBytes);
                    return true;
                });
        } catch (const std::exception& e) {
            outcome.Messages.push_back(TRunMessage{{}, 0, 0, {}, e.what()});
        }
    }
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
    return py::make_tuple(outcome.Status, MessagesOf(outcome.Messages), matrix, texts(ids), texts(warnings), columns,
                          texts(files));
}

// The line ends in bytes [start, end) of a file, as the reader counts them: LF, CR LF and a lone
// CR each end a line. Read in pieces with the GIL released.
int64_t LineEnds(const std::string& path, uint64_t start, uint64_t end)
{
    int64_t count = 0;
    int error = 0; // errno of a failed open or read
    {
        py::gil_scoped_release release;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            error = errno;
        } else {
            std::vector<char> buffer(std::size_t{1} << 22);
            bool carriage = false; // the byte before the piece was a CR
            for (uint64_t at = start; at < end;) {
                const ssize_t got = ReadAt(fd, buffer.data(), std::min<uint64_t>(buffer.size(), end - at), at);
                if (got < 0) {
                    error = errno;
                    break;
                }
                if (got == 0)
                    break; // the file is shorter than it was
                const char* p = buffer.data();
                const char* stop = p + got;
                if (carriage && *p == '\n')
                    ++p; // the LF of a CR LF already counted
                carriage = false;
                while (p < stop) {
                    const char* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(stop - p)));
                    const char* plainEnd = cr == nullptr ? stop : cr;
                    count += std::count(p, plainEnd, '\n');
                    if (cr == nullptr)
                        break;
                    ++count; // the CR, alone or before an LF
                    p = cr + 1;
                    if (p == stop)
                        carriage = true;
                    else if (*p == '\n')
                        ++p;
                }
                at += static_cast<uint64_t>(got);
            }
            ::close(fd);
        }
    }
    if (error != 0) { // as Python's open would raise it: FileNotFoundError and the like
        errno = error;
        PyErr_SetFromErrnoWithFilename(PyExc_OSError, path.c_str());
        throw py::error_already_set();
    }
    return count;
}

} // namespace

PYBIND11_MODULE(_core, m)
{
    m.doc() = "The Ormidex core: the rows of ormidex-stats and the window's values for one protein.";

    // A refused code is raised as ormidex.InvalidResidueError, which the package defines.
    py::register_exception_translator(
        [](std::exception_ptr error) { // NOLINT(performance-unnecessary-value-param): pybind11 takes it by value
            try {
                if (error)
                    std::rethrow_exception(error);
            } catch (const InvalidResidue& e) {
                py::object type = py::module_::import("ormidex").attr("InvalidResidueError");
                py::object instance = type(e.what(), e.Position());
                PyErr_SetObject(type.ptr(), instance.ptr());
            }
        });

    py::class_<TPyRowOptions>(m, "RowOptions")
        .def(py::init<>())
        .def_readwrite("statistics", &TPyRowOptions::Statistics)
        .def_readwrite("columns", &TPyRowOptions::Columns)
        .def_readwrite("percent", &TPyRowOptions::Percent)
        .def_readwrite("three_letter", &TPyRowOptions::ThreeLetter)
        .def_readwrite("lowercase", &TPyRowOptions::Lowercase)
        .def_readwrite("threads", &TPyRowOptions::Threads)
        .def_readwrite("data", &TPyRowOptions::DataFile)
        .def_readwrite("residues", &TPyRowOptions::Residues)
        .def_readwrite("pk_set", &TPyRowOptions::PKSet)
        .def_readwrite("ph", &TPyRowOptions::PHs)
        .def_readwrite("gravy_scale", &TPyRowOptions::GravyScale)
        .def_readwrite("gravy_scale_file", &TPyRowOptions::GravyScaleFile)
        .def_readwrite("gravy_normalise", &TPyRowOptions::GravyNormalise)
        .def_readwrite("on_invalid", &TPyRowOptions::OnInvalid)
        .def_readwrite("file_column", &TPyRowOptions::FileColumn)
        .def_readwrite("hmoment_window", &TPyRowOptions::HMomentWindow)
        .def_readwrite("sec_pka", &TPyRowOptions::SecPK);

    py::class_<TFastaRows>(m, "FastaRows")
        .def(py::init<const std::vector<std::string>&, const TPyRowOptions&>(), py::arg("paths"), py::arg("options"))
        .def("next", &TFastaRows::Next, py::arg("max_rows"),
             "The next rows as ([(name, kind, values, missing)], count); no rows at the end.")
        .def("close", &TFastaRows::Close, "Stops the run and waits for it.")
        .def("outcome", &TFastaRows::Outcome, "(exit status, messages) once the run has ended.")
        .def("messages", &TFastaRows::Messages,
             "The messages as [{input, line, column, id, text}] once the run has ended.");

    m.def("sequence_rows", &SequenceRows, py::arg("headers"), py::arg("bodies"), py::arg("options"));
    m.attr("version") = std::string(OrmidexVersion);

    m.def("analyze", &Analyze, py::arg("text"), py::arg("statistics"), py::arg("percent"), py::arg("three_letter"),
          py::arg("lowercase"), py::arg("data"), py::arg("residues"), py::arg("pk_set"), py::arg("ph"));
    m.def(
        "check_threads", [](int64_t threads) { Refuse(CheckThreads(threads, "threads")); }, py::arg("threads"));
    m.def("profile", &Profile, py::arg("text"), py::arg("scale"), py::arg("scale_file"), py::arg("window"),
          py::arg("edge"), py::arg("kind"), py::arg("edge_model"), py::arg("normalise"), py::arg("angle"),
          py::arg("ph"), py::arg("pk_set"), py::arg("three_letter"), py::arg("lowercase"), py::arg("data"));
    m.def("report", &Report, py::arg("paths"), py::arg("html"), py::arg("json"), py::arg("multiqc"),
          py::arg("background"), py::arg("residues"), py::arg("pk_set"), py::arg("three_letter"), py::arg("lowercase"),
          py::arg("threads"), py::arg("data"), py::arg("command_line"), py::arg("sample_names"),
          py::arg("max_identical"));
    m.def("features", &Features, py::arg("paths"), py::arg("sets"), py::arg("gap"), py::arg("lag"), py::arg("lambda_"),
          py::arg("weight"), py::arg("properties"), py::arg("distances"), py::arg("residues"), py::arg("three_letter"),
          py::arg("lowercase"), py::arg("threads"), py::arg("on_invalid"), py::arg("pk_set"), py::arg("data"),
          py::arg("float32"));
    m.def("line_ends", &LineEnds, py::arg("path"), py::arg("start"), py::arg("end"));
    m.def("titration", &Titration, py::arg("text"), py::arg("pk_set"), py::arg("three_letter"), py::arg("lowercase"),
          py::arg("data"));
}
