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
    std::string GravyScale; // empty: Kyte–Doolittle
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
    if (given.GravyNormalise) {
        if (!options.Columns.Properties)
            throw std::invalid_argument("gravy_normalise needs the properties statistic (\"properties\" or \"all\")");
        options.Properties.GravyScale =
            &NormalisedScale(options.Properties.GravyScale ? *options.Properties.GravyScale : KyteDoolittleScale);
    }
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
    TFastaRows(const std::vector<std::string>& paths, const TPyRowOptions& given) : m_options(StatsOptions(given))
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
                            const std::string& kind, const std::string& edgeModel, bool normalise, double angle,
                            double pH, const std::string& pkSet, bool threeLetter, bool lowercase,
                            const std::string& dataFile)
{
    TProfileSettings settings;
    Refuse(ParseProfileKind(kind, settings.Kind, "kind"));
    Refuse(ParseEdgeModel(edgeModel, settings.Model, "edge_model"));
    settings.Scale = &ScaleNamed(scaleName);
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

// ormidex-stats features on its inputs: (exit status, messages, matrix, ids, warnings, columns,
// files); files names each row's input (as given) when there are several, and is empty otherwise.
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
                    if (options.FileColumn)
                        files.emplace_back(row.File);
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
    return py::make_tuple(status, messages, matrix, texts(ids), texts(warnings), columns, texts(files));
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
    m.def("profile", &Profile, py::arg("text"), py::arg("scale"), py::arg("window"), py::arg("edge"), py::arg("kind"),
          py::arg("edge_model"), py::arg("normalise"), py::arg("angle"), py::arg("ph"), py::arg("pk_set"),
          py::arg("three_letter"), py::arg("lowercase"), py::arg("data"));
    m.def("report", &Report, py::arg("paths"), py::arg("html"), py::arg("json"), py::arg("multiqc"),
          py::arg("background"), py::arg("residues"), py::arg("pk_set"), py::arg("three_letter"), py::arg("lowercase"),
          py::arg("threads"), py::arg("data"), py::arg("command_line"), py::arg("sample_names"),
          py::arg("max_identical"));
    m.def("features", &Features, py::arg("paths"), py::arg("sets"), py::arg("gap"), py::arg("lag"), py::arg("lambda_"),
          py::arg("weight"), py::arg("properties"), py::arg("distances"), py::arg("residues"), py::arg("three_letter"),
          py::arg("lowercase"), py::arg("threads"), py::arg("on_invalid"), py::arg("pk_set"), py::arg("data"),
          py::arg("float32"));
    m.def("titration", &Titration, py::arg("text"), py::arg("pk_set"), py::arg("three_letter"), py::arg("lowercase"),
          py::arg("data"));
}
