// ormidex._core: the core and the rows of ormidex-stats for Python. The rows come in the Typed
// format of the command line's own table writer, so every column it has appears here too, with
// numbers as numbers; the Python package (ormidex/__init__.py) turns the columns into pandas.

#include "amino_acids.h"
#include "build_info.h"
#include "pk_sets.h"
#include "properties.h"
#include "protein.h"
#include "record_rows.h"
#include "record_walk.h"
#include "report_run.h"
#include "residue_scales.h"
#include "stats_run.h"
#include "stats_table.h"
#include "typed_rows.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>
#include <stdexcept>
#include <string>
#include <thread>

namespace py = pybind11;

namespace {

// The tables read so far, by path: reading one is cheap, but a loop over sequences should not.
const TAminoAcids& Table(const std::string& path)
{
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<TAminoAcids>> tables;
    const std::lock_guard lock(mutex);
    std::unique_ptr<TAminoAcids>& table = tables[path];
    if (!table) {
        auto loaded = std::make_unique<TAminoAcids>();
        WritePresetAminoAcids(*loaded);
        if (const TLoadResult result = LoadAminoAcids(*loaded, path); !result.Ok)
            throw std::invalid_argument(path + ": " + result.Message);
        table = std::move(loaded);
    }
    return *table;
}

TResidueSet ResidueSetNamed(const std::string& name)
{
    if (name == "standard")
        return TResidueSet::Standard;
    if (name == "extended")
        return TResidueSet::Extended;
    throw std::invalid_argument("unknown residue set \"" + name + "\" (choose from standard, extended)");
}

const TPKSet& PKSetNamed(const std::string& name)
{
    if (const TPKSet* set = FindPKSet(name))
        return *set;
    throw std::invalid_argument("unknown pK set \"" + name + "\" (choose from " + PKSetNames() + ")");
}

// The command line's names in any case, and Biopython's ProtParamData names of the scales that
// hold the same values there.
const TResidueScale& ScaleNamed(const std::string& name)
{
    static const std::pair<std::string_view, const TResidueScale*> biopython[] = {
        {"kd", &KyteDoolittleScale}, {"hw", FindResidueScale("HoppWoods")}};
    for (const auto& [alias, scale] : biopython)
        if (name == alias)
            return *scale;
    if (const TResidueScale* scale = FindResidueScale(name))
        return *scale;
    throw std::invalid_argument("unknown scale \"" + name + "\" (choose from kd, hw, " + ResidueScaleNames() + ")");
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
        if (!(pH >= 0.0 && pH <= 14.0))
            throw std::invalid_argument("ph " + std::to_string(pH) + ": give pHs from 0 to 14");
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
struct TRowOptions {
    std::string Statistics = "number";
    std::string Columns; // comma-separated; empty: every column of the statistics
    bool Percent = false;
    bool ThreeLetter = false;
    bool Lowercase = false;
    unsigned Threads = 0;
    std::string DataFile;
    std::string Residues = "standard";
    std::string PKSet = "Bjellqvist";
    std::vector<double> PHs{7.0};
    std::string GravyScale; // empty: Kyte–Doolittle
    std::string OnInvalid = "report";
    bool FileColumn = false;
};

TStatsOptions StatsOptions(const TRowOptions& given)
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
    options.Columns.FileColumn = given.FileColumn && options.Columns.Selected.empty();
    options.Walk = WalkOptions(given.ThreeLetter, given.Lowercase, options.Properties.Residues);
    options.DataFile = given.DataFile;
    options.Threads = given.Threads;
    options.OnInvalid = OnInvalidNamed(given.OnInvalid);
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

// Reads the rows of `bytes` into `table` (up to `maxRows` rows in the table, 0: no limit) in
// steps of about 4 MB, so that a signal is seen soon; the bytes read. `interrupted` when a
// signal handler raised.
std::size_t AppendRows(TTypedTable& table, std::string_view bytes, std::size_t maxRows, TSignalCheck& signals,
                       bool& interrupted)
{
    constexpr std::size_t StepBytes = std::size_t{4} << 20;
    std::size_t at = 0;
    std::size_t stepRows = 4096;
    bool reserved = false;
    while (at < bytes.size() && (maxRows == 0 || table.Rows() < maxRows)) {
        std::size_t limit = table.Rows() + stepRows;
        if (maxRows != 0)
            limit = std::min(limit, maxRows);
        const std::size_t before = table.Rows();
        const std::size_t read = table.Append(bytes.substr(at), limit);
        at += read;
        if (!reserved && table.Rows() > before) {
            // Rows of about the size of these: room for all of them at once, and steps of 4 MB.
            reserved = true;
            const std::size_t rowBytes = std::max<std::size_t>(read / (table.Rows() - before), 1);
            std::size_t rows = table.Rows() + (bytes.size() - at) / rowBytes + 1;
            if (maxRows != 0)
                rows = std::min(rows, maxRows);
            table.Reserve(rows);
            stepRows = std::max<std::size_t>(StepBytes / rowBytes, 1);
        }
        if (signals.Raised()) {
            interrupted = true;
            break;
        }
    }
    return at;
}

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
// The tables' rows one after the other (the same columns in each).
py::list ColumnsOut(const std::vector<TTypedTable*>& tables)
{
    py::list out;
    std::size_t rows = 0;
    for (TTypedTable* table : tables)
        rows += table->Rows();
    if (tables.empty())
        return out;
    const std::size_t columns = tables.front()->Columns().size();
    for (std::size_t k = 0; k < columns; ++k) {
        const TTypedColumn& first = tables.front()->Columns()[k];
        py::object values;
        py::array_t<bool> missing(static_cast<py::ssize_t>(rows));
        bool* missingOut = missing.mutable_data();
        switch (first.Kind) {
        case TColumnKind::Text: {
            // An object array, which pandas takes as it is, where a list would be converted.
            py::array texts(py::dtype("object"), static_cast<py::ssize_t>(rows));
            auto* slots = static_cast<PyObject**>(texts.mutable_data());
            std::size_t at = 0;
            for (TTypedTable* table : tables) {
                const TTypedColumn& c = table->Columns()[k];
                for (std::size_t row = 0; row < table->Rows(); ++row, ++at) {
                    if (at % 65536 == 65535 && PyErr_CheckSignals() != 0)
                        throw py::error_already_set();
                    py::object text = TextAt(c, row);
                    Py_XDECREF(slots[at]); // numpy's None, or nothing
                    slots[at] = text.release().ptr();
                }
            }
            values = texts;
            break;
        }
        case TColumnKind::Integer: {
            py::array_t<int64_t> integers(static_cast<py::ssize_t>(rows));
            int64_t* to = integers.mutable_data();
            for (TTypedTable* table : tables) {
                const std::vector<int64_t>& from = table->Columns()[k].Integers;
                if (!from.empty())
                    std::memcpy(to, from.data(), from.size() * sizeof(int64_t));
                to += from.size();
            }
            values = integers;
            break;
        }
        case TColumnKind::Boolean: {
            py::array_t<bool> flags(static_cast<py::ssize_t>(rows));
            bool* to = flags.mutable_data();
            for (TTypedTable* table : tables)
                for (const int64_t flag : table->Columns()[k].Integers)
                    *to++ = flag != 0;
            values = flags;
            break;
        }
        case TColumnKind::Real:
        case TColumnKind::Unknown: {
            py::array_t<double> reals(static_cast<py::ssize_t>(rows));
            double* to = reals.mutable_data();
            for (TTypedTable* table : tables) {
                const std::vector<double>& from = table->Columns()[k].Reals;
                if (!from.empty())
                    std::memcpy(to, from.data(), from.size() * sizeof(double));
                to += from.size();
            }
            values = reals;
            break;
        }
        }
        for (TTypedTable* table : tables)
            for (const uint8_t flag : table->Columns()[k].Missing)
                *missingOut++ = flag != 0;
        out.append(py::make_tuple(first.Name, KindName(first.Kind), values, missing));
    }
    return out;
}

py::list ColumnsOut(TTypedTable& table)
{
    return ColumnsOut(std::vector<TTypedTable*>{&table});
}

// A run of ormidex-stats over one input on its own thread, its rows taken in chunks. The thread
// never touches Python; the consumer waits for it with the GIL released.
class TFastaRows {
public:
    TFastaRows(const std::vector<std::string>& paths, const TRowOptions& given) : m_options(StatsOptions(given))
    {
        m_options.Inputs = paths;
        const TAminoAcids& table = Table(m_options.DataFile);
        const TTableWriter writer(TFormat::Typed, m_options.Columns);
        m_table = std::make_unique<TTypedTable>(writer.ColumnNames(), ProbeColumnKinds(m_options, table, writer));
        m_options.Sink = [this](std::string_view rows) { return Take(rows); };

        m_errors = open_memstream(&m_errorText, &m_errorSize);
        if (m_errors == nullptr)
            throw std::bad_alloc();
        m_thread = std::thread([this] {
            int status = ExitUsageOrFile;
            try {
                status = RunStats(m_options, m_errors);
            } catch (const std::exception& e) {
                std::fprintf(m_errors, "ormidex-stats: %s\n", e.what());
            }
            const std::lock_guard lock(m_mutex);
            m_status = status;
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

    // The next `maxRows` rows (0: all that are left) as (ColumnsOut, row count); no rows at the
    // end. A signal's exception (KeyboardInterrupt) stops the run and is raised.
    py::tuple Next(std::size_t maxRows)
    {
        bool interrupted = false;
        TSignalCheck signals;
        {
            py::gil_scoped_release release;
            m_table->Clear();
            while (maxRows == 0 || m_table->Rows() < maxRows) {
                if (m_batchAt == m_batch.size()) {
                    std::unique_lock lock(m_mutex);
                    interrupted = WaitOrSignal(lock, m_changed, [&] { return m_finished || !m_pending.empty(); });
                    if (interrupted || m_pending.empty())
                        break;
                    // The run goes on into the emptied buffer while these rows are read.
                    m_batch.clear();
                    m_batch.swap(m_pending);
                    m_batchAt = 0;
                    m_changed.notify_all();
                }
                m_batchAt +=
                    AppendRows(*m_table, std::string_view(m_batch).substr(m_batchAt), maxRows, signals, interrupted);
                if (interrupted)
                    break;
            }
        }
        if (interrupted) {
            // The handler's exception stays set while the run is stopped.
            py::error_already_set raised;
            Close();
            throw raised;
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
    std::string m_batch; // rows taken, read from m_batchAt on
    std::size_t m_batchAt = 0;
};

// The rows of records held in memory (from_sequences): the same rows as a FASTA file of them
// would give, a header line then the sequence as it is, counted on several threads with the
// GIL released. Returns (ColumnsOut, row count, the record of each row, the first refused
// record as (index, line, column, id, message) when refused records end the run, else None).
py::tuple SequenceRows(const py::list& headers, const py::list& bodies, const TRowOptions& given)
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
                        if (!c.Missing[row])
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
    return py::make_tuple(ColumnsOut(tables), rows, ArrayOf(rowRecords), failure);
}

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
    if (!plain && (window < MinScaleWindow || window > MaxScaleWindow || window % 2 == 0))
        throw std::invalid_argument("the window must be odd, " + std::to_string(MinScaleWindow) + " to " +
                                    std::to_string(MaxScaleWindow) + " residues, with this scale or edge");
    if (!(edge >= 0.0 && edge <= 1.0))
        throw std::invalid_argument("the edge weight must be from 0 to 1");
    const TAminoAcids& table = Table(dataFile);
    std::vector<double> means;
    {
        py::gil_scoped_release release;
        const TWalked walked = WalkText(text, WalkOptions(threeLetter, lowercase), table);
        for (const TCurvePoint& p :
             plain ? HydropathyProfile(walked.Residues, window, 0) : ScaleProfile(walked.Residues, scale, window, edge))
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
                 const std::string& dataFile, const std::string& commandLine)
{
    TReportOptions options;
    options.Inputs = paths;
    options.Html = html;
    options.Json = json;
    options.MultiqcDir = multiqc;
    options.Background = background;
    options.Summary.Walk = WalkOptions(threeLetter, lowercase, ResidueSetNamed(residues));
    options.Summary.PKSet = &PKSetNamed(pkSet);
    options.Threads = threads;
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

    py::class_<TRowOptions>(m, "RowOptions")
        .def(py::init<>())
        .def_readwrite("statistics", &TRowOptions::Statistics)
        .def_readwrite("columns", &TRowOptions::Columns)
        .def_readwrite("percent", &TRowOptions::Percent)
        .def_readwrite("three_letter", &TRowOptions::ThreeLetter)
        .def_readwrite("lowercase", &TRowOptions::Lowercase)
        .def_readwrite("threads", &TRowOptions::Threads)
        .def_readwrite("data", &TRowOptions::DataFile)
        .def_readwrite("residues", &TRowOptions::Residues)
        .def_readwrite("pk_set", &TRowOptions::PKSet)
        .def_readwrite("ph", &TRowOptions::PHs)
        .def_readwrite("gravy_scale", &TRowOptions::GravyScale)
        .def_readwrite("on_invalid", &TRowOptions::OnInvalid)
        .def_readwrite("file_column", &TRowOptions::FileColumn);

    py::class_<TFastaRows>(m, "FastaRows")
        .def(py::init<const std::vector<std::string>&, const TRowOptions&>(), py::arg("paths"), py::arg("options"))
        .def("next", &TFastaRows::Next, py::arg("max_rows"),
             "The next rows as ([(name, kind, values, missing)], count); no rows at the end.")
        .def("close", &TFastaRows::Close, "Stops the run and waits for it.")
        .def("outcome", &TFastaRows::Outcome, "(exit status, messages) once the run has ended.");

    m.def("sequence_rows", &SequenceRows, py::arg("headers"), py::arg("bodies"), py::arg("options"));
    m.attr("version") = std::string(OrmidexVersion);

    m.def("analyze", &Analyze, py::arg("text"), py::arg("statistics"), py::arg("percent"), py::arg("three_letter"),
          py::arg("lowercase"), py::arg("data"), py::arg("residues"), py::arg("pk_set"), py::arg("ph"));
    m.def("profile", &Profile, py::arg("text"), py::arg("scale"), py::arg("window"), py::arg("edge"),
          py::arg("three_letter"), py::arg("lowercase"), py::arg("data"));
    m.def("report", &Report, py::arg("paths"), py::arg("html"), py::arg("json"), py::arg("multiqc"),
          py::arg("background"), py::arg("residues"), py::arg("pk_set"), py::arg("three_letter"), py::arg("lowercase"),
          py::arg("threads"), py::arg("data"), py::arg("command_line"));
    m.def("titration", &Titration, py::arg("text"), py::arg("pk_set"), py::arg("three_letter"), py::arg("lowercase"),
          py::arg("data"));
}
