#include "stats_run.h"

#include "amino_acids.h"
#include "fasta_reader.h"
#include "output_file.h"
#include "ordered_parts.h"
#include "record_rows.h"
#include "residue_stream.h"
#include "residue_scales.h"
#include "run_table.h"
#include "safe_output.h"
#include "stats_input.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t FlushAt = std::size_t{256} << 10;
// The rows of the parts counted ahead of the writing, in all: enough for every thread to keep
// counting while the writing waits on a slow part.
constexpr uint64_t RowsWindow = uint64_t{48} << 20;
// The decoded and compressed bytes of the BGZF parts in flight, and their rows: a part of one
// long protein is all decoded text.
constexpr uint64_t MembersWindow = uint64_t{36} << 20;
// A longer body is handed over in pieces of this size: memory does not grow with a protein.
constexpr std::size_t BodyPiece = std::size_t{1} << 20;
// The rows of a profile's record held until the record is known to be valid.
constexpr std::size_t PendingAt = std::size_t{16} << 20;

std::string InputName(const std::string& path)
{
    return path == "-" ? "standard input" : path;
}

// Every input opened and checked before any output, so that a mistyped name leaves no file with
// a header only; false after naming those that cannot be read. A FIFO, a device or standard
// input stays open in `opened` (read once, from the descriptor opened here); a regular file is
// closed and opened again in its turn, so that many inputs need not hold many descriptors.
bool OpenInputs(const std::vector<std::string>& paths, std::vector<std::unique_ptr<TOpenInput>>& opened,
                TRunMessages& errors)
{
    opened.clear();
    opened.resize(paths.size());
    bool readable = true;
    for (std::size_t k = 0; k < paths.size(); ++k) {
        auto input = std::make_unique<TOpenInput>(paths[k]);
        if (!input->Unreadable().empty()) {
            errors.SayAbout(paths[k], input->Unreadable());
            readable = false;
        } else if (!input->Regular()) {
            opened[k] = std::move(input);
        }
    }
    return readable;
}

bool SameFile(const std::string& a, const std::string& b)
{
    struct stat sa {};
    struct stat sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

} // namespace

std::string ResourceMessage(const std::string& file, int64_t record, const std::exception& e)
{
    const bool memory = dynamic_cast<const std::bad_alloc*>(&e) != nullptr;
    const bool thread = dynamic_cast<const std::system_error*>(&e) != nullptr;
    return file + ": record " + std::to_string(record) + ": " +
           (memory   ? std::string("out of memory")
            : thread ? "cannot start a thread (" + std::string(e.what()) + ")"
                     : std::string(e.what()));
}

namespace {

class TStatsRun {
public:
    // By default one thread per CPU the run may use. The load average is no guide: it trails by a
    // minute, so it counts work that has ended (a previous run's own) and leaves cores idle.
    TStatsRun(const TStatsOptions& options, const TAminoAcids& table, TRunMessages& say)
        : m_options(options), m_table(table), m_say(say), m_errors(say.Stream()),
          m_writer(options.Format, options.Columns),
          m_threads(options.Threads > 0 ? options.Threads : DefaultThreads()),
          m_partSize(RowsPartSize(options, m_writer))
    {
    }

    int Run()
    {
        std::vector<std::unique_ptr<TOpenInput>> opened;
        if (!OpenInputs(m_options.Inputs, opened, m_say))
            return ExitUsageOrFile;

        std::string error;
        if (!m_options.Sink && !m_output.Open(m_options.Output, error))
            return Fail(error);
        TTextBuffer header;
        if (m_options.Header)
            m_options.Kind ? m_options.Kind->AppendHeader(header) : m_writer.AppendHeader(header);
        if (!WriteOut(header.View()))
            return ExitUsageOrFile;

        for (std::size_t k = 0; k < m_options.Inputs.size(); ++k) {
            const std::string& path = m_options.Inputs[k];
            const std::unique_ptr<TOpenInput> input =
                opened[k] ? std::move(opened[k]) : std::make_unique<TOpenInput>(path);
            m_file = InputName(path);
            m_fileRecords = 0;
            m_headerlessRefused = false;
            m_inputWarning.clear();
            TRunMessage readError;
            try {
                std::unique_ptr<TSplitInput> split;
                std::unique_ptr<TMemberInput> members;
                std::unique_ptr<TStreamParts> stream;
                if (m_threads > 1 && m_options.MaxRecords == 0 &&
                    !(split = TSplitInput::Open(*input, m_partSize, m_options.Threads > 0 ? 8 * m_threads : 0)) &&
                    !(members = TMemberInput::Open(*input, std::max<uint64_t>(m_partSize / 16, 1),
                                                   std::max<uint64_t>(m_partSize / 4, 1))) &&
                    StreamThreadsFit(m_threads))
                    stream = std::make_unique<TStreamParts>(*input, std::max<uint64_t>(m_options.PartSize / 4, 1));
                readError = split     ? ReadParts(*split)
                            : members ? ReadMembers(*members)
                            : stream  ? ReadMembers(*stream)
                                      : ReadStream(*input);
            } catch (const std::exception& e) {
                // Memory or a thread refused: one line, the rows so far kept, and no further input.
                m_say.Say(ResourceMessage(m_file, m_fileRecords + 1, e));
                m_fileError = m_stop = true;
            }
            if (m_stop)
                break;
            if (!readError.Text.empty()) {
                m_say.Say(std::move(readError));
                m_fileError = true;
            } else if (m_fileRecords == 0) {
                m_say.SayAbout(m_file, "no FASTA records");
            }
            if (m_headerlessRefused)
                m_say.SayAbout(m_file,
                               "does not begin with a '>' header line; its text before the first "
                               "header was read as one protein");
            if (!m_inputWarning.empty())
                m_say.Say(m_inputWarning);
            if (m_limitReached)
                break;
        }

        if (m_outputFailed)
            return ExitUsageOrFile;
        if (!m_options.Sink && !m_output.Close(error))
            return Fail(error);
        if (m_limitReached && !m_options.Quiet)
            m_say.Say("stopped after " + std::to_string(m_records) + " records (--max-records)");
        if (m_invalid > 0 && m_options.OnInvalid != TOnInvalid::Fail && !m_options.Quiet)
            m_say.Say(std::to_string(m_invalid) + " of " + std::to_string(m_records) + " records have an invalid code" +
                      (m_options.OnInvalid == TOnInvalid::Skip ? " and were skipped" : "") +
                      (m_extendedCodes ? "; " + std::string(ExtendedSetHint) : ""));
        else if (m_extendedCodes && m_options.OnInvalid == TOnInvalid::Fail && !m_options.Quiet)
            m_say.Say(std::string(ExtendedSetHint));
        if (m_fileError)
            return ExitUsageOrFile;
        // Skipped records were left out as asked: the rows hold what the command promised.
        return m_invalid > 0 && m_options.OnInvalid != TOnInvalid::Skip ? ExitInvalidRecord : ExitOk;
    }

private:
    // A part's rows grow with their columns: the parts of a wider table are smaller, so that as
    // many of them fit in the window as of the default rows.
    static uint64_t RowsPartSize(const TStatsOptions& options, const TTableWriter& writer)
    {
        if (options.Kind != nullptr)
            return options.PartSize;
        const std::size_t standard = TTableWriter(options.Format, TColumnChoice()).ColumnNames().size();
        const std::size_t columns = writer.ColumnNames().size();
        if (columns <= standard)
            return options.PartSize;
        return std::max<uint64_t>(options.PartSize / columns * standard, 1);
    }

    int Fail(const std::string& message)
    {
        m_say.Say(message);
        return ExitUsageOrFile;
    }

    bool WriteOut(std::string_view text)
    {
        if (m_staging != nullptr)
            return Stage(text);
        if (m_options.Sink) {
            if (text.empty() || m_options.Sink(text))
                return true;
            m_outputFailed = m_stop = true;
            return false;
        }
        std::string error;
        if (m_output.Write(text, error))
            return true;
        m_say.Say(error);
        m_outputFailed = m_stop = true;
        return false;
    }

    // Writes the rows made for a part of the input whose first line is `firstLine`, the refused
    // records' rows in their places. False when the run is to stop.
    bool Emit(const TRowsOut& out, int64_t firstLine)
    {
        const std::string_view text = out.Text.View();
        std::size_t from = 0;
        for (const TRefusedRecord& refused : out.Refused) {
            if (!WriteOut(text.substr(from, refused.At - from)))
                return false;
            from = refused.At;
            ++m_invalid;
            m_extendedCodes = m_extendedCodes || refused.ExtendedCode;
            const int64_t line = firstLine + refused.Line - 1;
            if (m_options.OnInvalid == TOnInvalid::Fail) {
                m_say.Say(TRunMessage{m_file, line, refused.Column,
                                      std::string(refused.Id.empty() ? refused.Description : refused.Id),
                                      std::string(refused.Message)});
                m_stop = true;
                return false;
            }
            if (m_options.OnInvalid == TOnInvalid::Report) {
                TRow row;
                row.File = m_file;
                row.Id = refused.Id;
                row.Description = refused.Description;
                row.Error = refused.Message;
                row.Line = line;
                row.Column = refused.Column;
                m_refusedRow.Clear();
                m_options.Kind ? m_options.Kind->AppendRefused(row, m_refusedRow)
                               : m_writer.AppendRow(row, m_refusedRow);
                if (!WriteOut(m_refusedRow.View()))
                    return false;
            }
        }
        m_records += out.Records;
        m_fileRecords += out.Records;
        m_headerlessRefused = m_headerlessRefused || out.HeaderlessRefused;
        return WriteOut(text.substr(from));
    }

    // The rows of a part, written at their place in the output by whichever counting thread
    // takes the part next, or by the writing thread at the end: the writing thread only adds up
    // their sizes, and the file is written by several threads at once.
    struct TStagedWrite {
        struct TSpan {
            const char* Data; // null: Size bytes at Copied in Copies
            std::size_t Copied;
            std::size_t Size;
        };
        uint64_t Offset = 0;
        std::vector<TSpan> Spans;
        TTextBuffer Copies; // rows that are not the part's own (a seam's, a refused record's)
        std::vector<iovec> Vectors;

        uint64_t Bytes() const noexcept { return Copies.Capacity() + Spans.capacity() * sizeof(TSpan); }
    };

    // Rows of the part being handed on: noted, not written. False when a write has failed.
    bool Stage(std::string_view text)
    {
        if (m_writeFailed.load(std::memory_order_relaxed))
            return ReportWriteFailure();
        if (text.empty())
            return true;
        TStagedWrite& staged = *m_staging;
        if (staged.Spans.empty())
            staged.Offset = m_offset;
        const bool own = text.data() >= m_stagingOwn.data() && text.data() + text.size() <= m_stagingOwn.end();
        if (own) {
            staged.Spans.push_back({text.data(), 0, text.size()});
        } else {
            staged.Spans.push_back({nullptr, staged.Copies.Size(), text.size()});
            staged.Copies.Append(text);
        }
        m_offset += text.size();
        return true;
    }

    // Any thread: writes what a part holds staged, once.
    void WriteStaged(TStagedWrite& staged) noexcept
    {
        if (staged.Spans.empty())
            return;
        std::string error;
        bool written = false;
        try {
            staged.Vectors.clear();
            for (const TStagedWrite::TSpan& span : staged.Spans)
                staged.Vectors.push_back(
                    {const_cast<char*>(span.Data != nullptr ? span.Data : staged.Copies.View().data() + span.Copied),
                     span.Size});
            written =
                m_output.Direct().WriteSpansAt(staged.Vectors.data(), staged.Vectors.size(), staged.Offset, error);
        } catch (const std::bad_alloc&) {
            error = m_output.Direct().Name() + ": out of memory";
        }
        staged.Spans.clear();
        staged.Copies.Clear();
        if (!written) {
            const std::lock_guard lock(m_writeErrorMutex);
            if (m_writeError.empty())
                m_writeError = std::move(error);
            m_writeFailed.store(true, std::memory_order_relaxed);
        }
    }

    bool ReportWriteFailure()
    {
        if (!m_outputFailed) {
            const std::lock_guard lock(m_writeErrorMutex);
            m_say.Say(m_writeError);
        }
        m_outputFailed = m_stop = true;
        return false;
    }

    // Whether the parts' rows go to the output at their offsets.
    bool Positional() const { return !m_options.Sink && m_output.Positional(); }

    // The writing thread, once the counting threads have ended: the staged rows left in the parts
    // are written, and writing in order goes on after them. Safe to call twice.
    template <typename TParts>
    void EndStaging(TParts& parts)
    {
        if (!m_positional)
            return;
        m_positional = false;
        parts.EachSpare([&](auto& part) { WriteStaged(part.staged); });
        // Left by an exception while a part was being staged: its rows are lost, and so the
        // output ends before them.
        const uint64_t end = m_staging != nullptr ? m_stagingFrom : m_offset;
        m_staging = nullptr;
        std::string error;
        if (m_writeFailed.load())
            ReportWriteFailure();
        else if (!m_output.Direct().EndAt(end, error)) {
            m_say.Say(error);
            m_outputFailed = m_stop = true;
        }
    }

    // The staged rows written even when the scope is left by an exception (after the counting
    // threads were joined): the rows so far are kept whole, as a stream's would be.
    template <typename TParts>
    class TEndStaging {
    public:
        TEndStaging(TStatsRun& run, TParts& parts) : m_run(run), m_parts(parts) {}
        ~TEndStaging() { m_run.EndStaging(m_parts); }
        TEndStaging(const TEndStaging&) = delete;
        TEndStaging& operator=(const TEndStaging&) = delete;

    private:
        TStatsRun& m_run;
        TParts& m_parts;
    };

    // The writing thread: the rows of `part` (owned by it in `own`) are to be staged in it.
    void StageInto(TStagedWrite& staged, std::string_view own)
    {
        if (!m_positional)
            return;
        m_staging = &staged;
        m_stagingOwn = own;
        m_stagingFrom = m_offset;
    }
    void StopStaging() noexcept { m_staging = nullptr; }

    bool ShowProgress() const noexcept { return m_options.Progress && !m_options.Quiet && m_errors != nullptr; }

    TInputOptions InputOptions() const
    {
        TInputOptions options;
        if (ShowProgress())
            options.ProgressTerminal = m_errors;
        return options;
    }

    // The message for an input that broke off inside a record: the record's place and id first.
    TRunMessage CutMessage(const TFastaReader& reader, const TRowsOut& out, const std::string& error) const
    {
        return CutMessage(reader, out.LineEnds + 1, error);
    }
    // The same, with the line where the reader's unfinished record starts.
    TRunMessage CutMessage(const TFastaReader& reader, int64_t line, const std::string& error) const
    {
        TFastaRecord cut;
        if (!reader.Unfinished(cut))
            return FileMessage(error);
        std::string_view id, description;
        if (cut.HasHeader)
            SplitHeader(cut.Header, id, description);
        return TRunMessage{m_file, line, 0, std::string(id.empty() ? description : id), error};
    }
    TRunMessage FileMessage(const std::string& error) const
    {
        return error.empty() ? TRunMessage{} : TRunMessage{m_file, 0, 0, {}, error};
    }

    // The statistics' rows, or those of the options' kind.
    class TStatsRows final : public TRowMaker {
    public:
        TStatsRows(const TStatsOptions& options, const TAminoAcids& table, const TTableWriter& writer)
            : m_rows(options, table, writer)
        {
        }
        void SetFile(std::string_view file) override { m_rows.SetFile(file); }
        bool Take(const TFastaRecord& record, TRowsOut& out) override { return m_rows.Take(record, out); }

    private:
        TRecordRows m_rows;
    };
    std::unique_ptr<TRowMaker> MakeRows() const
    {
        std::unique_ptr<TRowMaker> rows = m_options.Kind ? m_options.Kind->MakeRows(m_options, m_table)
                                                         : std::make_unique<TStatsRows>(m_options, m_table, m_writer);
        rows->SetFile(m_file);
        return rows;
    }

    // One thread, as the bytes arrive.
    TRunMessage ReadStream(const TOpenInput& path)
    {
        const std::unique_ptr<TRowMaker> rows = MakeRows();
        TRowsOut out; // its line numbers run on over the whole input: its first line is 1
        TFastaReader reader(std::size_t{256} << 10);
        reader.SetPieceSize(BodyPiece);
        const auto drain = [&] {
            TFastaRecord record;
            while (reader.Next(record)) {
                const bool goOn = rows->Take(record, out);
                const bool full = m_options.MaxRecords > 0 && m_records + out.Records >= m_options.MaxRecords;
                if (!goOn || full || out.Text.Size() + out.HeldBytes >= FlushAt) {
                    if (!Emit(out, 1) || !goOn)
                        return false;
                    out.Clear();
                    if (full) {
                        m_limitReached = true;
                        return false;
                    }
                }
            }
            return true;
        };
        const TInputError error = ReadInput(path, reader, drain, InputOptions());
        if (!m_stop)
            Emit(out, 1);
        if (!error.Warning.empty())
            m_inputWarning = m_file + ": " + error.Warning;
        if (error.Text.empty())
            return {};
        return error.CutRecord ? CutMessage(reader, out, error.Text) : FileMessage(error.Text);
    }

    struct TPart {
        TRowsOut out;
        std::string error;
        TStagedWrite staged; // rows of an earlier part, to be written before this one is counted

        uint64_t Bytes() const noexcept { return out.Text.Capacity() + staged.Bytes(); }
    };

    // A counting thread: takes parts of the file until none is left or the run stops.
    void CountParts(const TSplitInput& split, TOrderedParts<TPart>& parts)
    {
        const std::unique_ptr<TRowMaker> rows = MakeRows();
        TFastaReader reader(std::size_t{256} << 10);
        reader.SetPieceSize(BodyPiece);
        parts.CountEach(
            [&](std::size_t k, TPart& part) {
                WriteStaged(part.staged);
                reader.Restart();
                const auto drain = [&] {
                    TFastaRecord record;
                    while (reader.Next(record))
                        if (!rows->Take(record, part.out))
                            return false;
                    return true;
                };
                part.error = split.ReadPart(k, reader, drain);
            },
            [](TPart& part) { part.error = "out of memory"; });
    }

    // Parts of a file counted on several threads and written in order.
    TRunMessage ReadParts(const TSplitInput& split)
    {
        TPartWindow<TPart> window{RowsWindow, m_partSize / 2, [](const TPart& part) { return part.Bytes(); }};
        TOrderedParts<TPart> parts(split.Parts(), 8 * m_threads + 8, std::move(window));
        m_positional = Positional();
        m_offset = m_positional ? m_output.Direct().Position() : 0;
        std::vector<std::thread> workers;
        const TEndStaging<TOrderedParts<TPart>> staging(*this, parts);
        // By default a thread for every four parts at least: on a small file the threads' own
        // start (their buffers' first pages) costs more than they count. Threads asked for get
        // smaller parts instead, eight each at least.
        const unsigned threads =
            m_options.Threads > 0
                ? m_threads
                : static_cast<unsigned>(std::min<std::size_t>(m_threads, std::max<std::size_t>(split.Parts() / 4, 2)));
        StartWorkers(workers, threads, [&] { CountParts(split, parts); });
        const TJoinOnThrow joined(workers, [&] { parts.Cancel(); });

        std::unique_ptr<TProgress> progress;
        if (ShowProgress() && split.Size() > InputOptions().ProgressFrom)
            progress = std::make_unique<TProgress>(m_errors, m_file, split.Size());
        std::string error;
        int64_t firstLine = 1;
        for (std::size_t k = 0; k < split.Parts(); ++k) {
            std::unique_ptr<TPart> part = parts.WaitFor(k);
            StageInto(part->staged, part->out.Text.View());
            const bool goOn = Emit(part->out, firstLine);
            StopStaging();
            firstLine += part->out.LineEnds;
            if (progress)
                progress->Update(split.PartEnd(k));
            if (!part->error.empty())
                error = part->error;
            const bool stop = !goOn || !error.empty();
            part->out.Restart();
            part->error.clear();
            parts.Written(k, std::move(part), stop);
            if (stop)
                break;
        }
        for (std::thread& worker : workers)
            worker.join();
        EndStaging(parts);
        return FileMessage(error);
    }

    struct TMemberPart {
        TDecodedPart bytes;
        TRowsOut out; // the rows of the records between the seams
        TStagedWrite staged;

        uint64_t Bytes() const noexcept
        {
            return bytes.Compressed.capacity() + bytes.Decoded.Capacity() + out.Text.Capacity() + staged.Bytes();
        }
    };

    // A decoding thread: decodes parts of the file and counts the records that lie wholly
    // inside each, until none is left or the run stops.
    template <typename TInput>
    void CountMembers(TInput& input, TOrderedParts<TMemberPart>& parts)
    {
        const std::unique_ptr<TRowMaker> rows = MakeRows();
        TFastaReader reader(std::size_t{256} << 10);
        reader.SetPieceSize(BodyPiece);
        parts.CountEach(
            [&](std::size_t k, TMemberPart& part) {
                WriteStaged(part.staged);
                part.bytes.Decode(input, k, reader);
                TFastaRecord record;
                while (reader.Next(record))
                    if (!rows->Take(record, part.out))
                        break;
            },
            [](TMemberPart& part) { part.bytes.OutOfMemory(); });
    }

    // A BGZF file, or one stream decoded on a thread of its own: its parts counted on several
    // threads; the records that span two parts read here, between them, and every row written
    // in order.
    template <typename TInput>
    TRunMessage ReadMembers(TInput& input)
    {
        // A BGZF part's bytes are bounded whatever the threads; a gzip stream's parts, begun
        // each after the one before, are fewer and larger, and bounded by their count.
        TPartWindow<TMemberPart> window;
        if (input.OfMembers())
            window = {MembersWindow, 4 * (input.Size() / input.Parts()),
                      [](const TMemberPart& part) { return part.Bytes(); }};
        TOrderedParts<TMemberPart> parts(input.Parts(), input.OfMembers() ? 8 * m_threads + 8 : 2 * m_threads + 2,
                                         std::move(window));
        m_positional = Positional();
        m_offset = m_positional ? m_output.Direct().Position() : 0;
        std::vector<std::thread> workers;
        const TEndStaging<TOrderedParts<TMemberPart>> staging(*this, parts);
        StartWorkers(workers, m_threads, [&] { CountMembers(input, parts); });
        const auto cancel = [&] {
            parts.Cancel();
            input.Cancel();
        };
        const TJoinOnThrow joined(workers, cancel);

        std::unique_ptr<TProgress> progress;
        if (ShowProgress() && input.Size() > InputOptions().ProgressFrom)
            progress = std::make_unique<TProgress>(m_errors, m_file, input.Size());
        const std::unique_ptr<TRowMaker> rows = MakeRows();
        TFastaReader seam(std::size_t{256} << 10); // the record open between two parts
        seam.SetPieceSize(BodyPiece);
        TRowsOut seamOut;
        int64_t seamLine = 1; // the seam's first line in the file
        const auto drainSeam = [&] {
            TFastaRecord record;
            while (seam.Next(record))
                if (!rows->Take(record, seamOut))
                    return false;
            return true;
        };
        std::string error;
        bool cut = false; // the error broke off a part's data, inside the seam's record
        uint64_t decoded = 0;
        bool goOn = true;
        for (std::size_t k = 0; goOn && k < input.Parts(); ++k) {
            std::unique_ptr<TMemberPart> part = parts.WaitFor(k);
            StageInto(part->staged, part->out.Text.View());
            const std::string_view bytes = part->bytes.Decoded.View();
            const TPartSeams seams = part->bytes.Seams;
            error = decoded == 0 && bytes.starts_with('@') ? std::string(FastqInputError)
                                                           : BinaryInputError(bytes, decoded);
            decoded += bytes.size();
            if (error.empty()) {
                seam.Feed(bytes.substr(0, seams.HeadEnd));
                goOn = drainSeam();
                error = part->bytes.Error;
                cut = !error.empty();
            }
            if (goOn && error.empty() && seams.HeadEnd < bytes.size()) {
                // A record starts in this part: the seam's record is complete.
                seam.Finish();
                goOn = drainSeam();
                if (goOn) {
                    goOn = Emit(seamOut, seamLine) && Emit(part->out, seamLine + seamOut.LineEnds);
                    seamLine += seamOut.LineEnds + part->out.LineEnds;
                    seamOut.Restart();
                    seam.Restart();
                    seam.Feed(bytes.substr(seams.TailStart));
                }
            }
            if (progress)
                progress->Update(part->bytes.InputEnd);
            goOn = goOn && error.empty();
            StopStaging();
            const bool past = part->bytes.Past; // a stream's end
            part->bytes.Recycle();
            part->out.Restart();
            parts.Written(k, std::move(part), !goOn || past);
            if (past)
                break;
        }
        // A stream's counting threads wait for parts that will never come.
        cancel();
        for (std::thread& worker : workers)
            worker.join();
        EndStaging(parts);
        if (goOn) {
            seam.Finish();
            drainSeam();
        }
        // The rows of the records completed before a stop or an error, as from a stream.
        if (!m_stop)
            Emit(seamOut, seamLine);
        if (error.empty() && !input.Warning().empty())
            m_inputWarning = m_file + ": " + input.Warning();
        if (error.empty())
            return {};
        return cut ? CutMessage(seam, seamLine + seamOut.LineEnds, error) : FileMessage(error);
    }

    const TStatsOptions& m_options;
    const TAminoAcids& m_table;
    TRunMessages& m_say;
    std::FILE* m_errors; // for the progress line; nullptr: none
    TTableWriter m_writer;
    unsigned m_threads;
    uint64_t m_partSize; // of a plain file; a BGZF part is a sixteenth of it, compressed
    TOutputFile m_output;
    TTextBuffer m_refusedRow;
    // The parts' rows written at their offsets (see TStagedWrite).
    bool m_positional = false;
    uint64_t m_offset = 0;             // where the next staged rows go
    TStagedWrite* m_staging = nullptr; // where WriteOut stages rows, when set
    std::string_view m_stagingOwn;     // the rows that part holds itself
    uint64_t m_stagingFrom = 0;        // where that part's rows begin
    std::mutex m_writeErrorMutex;
    std::string m_writeError; // the first failed staged write's
    std::atomic<bool> m_writeFailed{false};

    std::string m_file;
    int64_t m_fileRecords = 0;
    bool m_headerlessRefused = false;
    std::string m_inputWarning; // of the input being read
    int64_t m_records = 0;
    int64_t m_invalid = 0;
    bool m_extendedCodes = false; // a refused code that the extended set accepts
    bool m_fileError = false;
    bool m_outputFailed = false;
    bool m_stop = false;
    bool m_limitReached = false; // MaxRecords were read
};

} // namespace

namespace {

// The amino-acid table from `dataFile`, or the one built in; false after saying why.
bool LoadTable(const std::string& dataFile, TAminoAcids& table, TRunMessages& errors)
{
    TTableSource source;
    if (const TLoadResult loaded = LoadRunTable(dataFile, table, source); !loaded.Ok) {
        errors.Say(loaded.Message);
        return false;
    }
    return true;
}

bool OutputIsAnInput(const std::vector<std::string>& inputs, const std::string& output, TRunMessages& errors)
{
    if (!IsStandardOutput(output))
        for (const std::string& input : inputs)
            if (input != "-" && SameFile(input, output)) {
                errors.SayAbout(output, "the output file is also an input");
                return true;
            }
    return false;
}

} // namespace

bool LoadStatsTable(const std::string& dataFile, TAminoAcids& table, std::FILE* errors)
{
    TRunOutcome outcome;
    TRunMessages messages(outcome, errors, "ormidex-stats");
    return LoadTable(dataFile, table, messages);
}

bool LoadStatsTable(const std::string& dataFile, TAminoAcids& table, TRunMessages& errors)
{
    return LoadTable(dataFile, table, errors);
}

TRunOutcome RunStatsOutcome(const TStatsOptions& options, std::FILE* errors)
{
    TRunOutcome outcome;
    TRunMessages say(outcome, errors, "ormidex-stats");
    TAminoAcids table;
    if (!LoadTable(options.DataFile, table, say) || OutputIsAnInput(options.Inputs, options.Output, say))
        outcome.Status = ExitUsageOrFile;
    else
        outcome.Status = TStatsRun(options, table, say).Run();
    return outcome;
}

int RunStats(const TStatsOptions& options, std::FILE* errors)
{
    return RunStatsOutcome(options, errors).Status;
}

namespace {

int Profile(const TProfileOptions& options, TRunMessages& errors)
{
    TAminoAcids table;
    if (!LoadTable(options.DataFile, table, errors) || OutputIsAnInput(options.Inputs, options.Output, errors))
        return ExitUsageOrFile;
    std::vector<std::unique_ptr<TOpenInput>> opened;
    if (!OpenInputs(options.Inputs, opened, errors))
        return ExitUsageOrFile;
    const TProfileWindows windows(options.Settings);
    TOutputFile output;
    std::string error;
    if (!output.Open(options.Output, error)) {
        errors.Say(error);
        return ExitUsageOrFile;
    }

    const TFormat format = options.Format;
    const std::string_view separator = format == TFormat::Csv ? "," : "\t";
    const std::string_view rowEnd = format == TFormat::Csv ? "\r\n" : "\n";
    TTextBuffer out;
    if (format != TFormat::Jsonl && options.Header) {
        out.Append("id");
        out.Append(separator);
        out.Append("position");
        out.Append(separator);
        out.Append("value");
        out.Append(rowEnd);
    }
    bool outputFailed = false;
    const auto flush = [&] {
        if (!outputFailed && !output.Write(out.View(), error)) {
            errors.Say(error);
            outputFailed = true;
        }
        out.Clear();
        return !outputFailed;
    };

    int64_t refused = 0;
    int64_t total = 0; // records of all inputs
    bool limitReached = false;
    bool fileError = false;
    for (std::size_t k = 0; !limitReached && k < options.Inputs.size(); ++k) {
        const std::string& path = options.Inputs[k];
        const std::unique_ptr<TOpenInput> input = opened[k] ? std::move(opened[k]) : std::make_unique<TOpenInput>(path);
        const std::string file = InputName(path);
        TRecordWalker walker(options.Walk, table);
        TFastaReader reader(std::size_t{256} << 10);
        // Bodies come in pieces, and each piece's residues go through the windows at once: what is
        // held of a record is a chunk of its codes, the last window's residues and its rows until
        // it is known to be valid (up to PendingAt; a longer record's rows are written as they
        // come, and should it be refused after all, its message says how many were written).
        reader.SetPieceSize(BodyPiece);
        int64_t lineEnds = 0;
        int64_t records = 0;
        TCounterBlock counters;
        TResidueStream residues(options.Walk, table);
        TProfileStream stream(windows);
        // The record's rows follow the rows before it in `out`, from recordStart on: a refused
        // record's are cut off again, unless they went out already.
        std::size_t recordStart = 0;
        bool inRecord = false; // the last piece read leaves its record open
        int64_t pendingRows = 0, writtenRows = 0;
        std::string_view id; // of the record being read (each piece has its header)
        const auto write = [&](const TCurvePoint& point) {
            if (format == TFormat::Jsonl) {
                out.Append("{\"id\":");
                AppendText(format, id, out);
                out.Append(",\"position\":");
                AppendInteger(static_cast<int64_t>(point.X), out);
                out.Append(",\"value\":");
                AppendFixed(point.Y, 3, out);
                out.Append("}\n");
            } else {
                AppendText(format, id, out);
                out.Append(separator);
                AppendInteger(static_cast<int64_t>(point.X), out);
                out.Append(separator);
                AppendFixed(point.Y, 3, out);
                out.Append(rowEnd);
            }
            ++pendingRows;
            if (out.Size() - recordStart < PendingAt)
                return true;
            // A record this long: its rows go out as they come.
            writtenRows += pendingRows;
            pendingRows = 0;
            recordStart = 0;
            return flush();
        };
        const auto take = [&](std::string_view decoded) { return stream.Feed(decoded, write); };
        const auto drain = [&] {
            TFastaRecord record;
            while (reader.Next(record)) {
                if (!record.Continued) {
                    counters = TCounterBlock();
                    walker.Begin(counters);
                    residues.Begin();
                    stream.Restart();
                    recordStart = out.Size();
                    pendingRows = writtenRows = 0;
                }
                {
                    std::string_view description;
                    id = {};
                    if (record.HasHeader)
                        SplitHeader(record.Header, id, description);
                }
                walker.Feed(record.Body, !record.Continues);
                inRecord = record.Continues;
                if (!residues.Feed(record.Body, take))
                    return false;
                if (record.Continues)
                    continue;
                const TRecordWalk walk = walker.End();
                const int64_t headerLine = lineEnds + 1;
                const int64_t bodyLine = record.HasHeader ? headerLine + 1 : headerLine;
                lineEnds = bodyLine - 1 + walk.LineEnds;
                if (!record.HasHeader && !walk.Error && counters.ResidueCount == 0)
                    continue;
                ++records;
                limitReached = options.MaxRecords > 0 && ++total >= options.MaxRecords;
                std::string_view headerId, description;
                if (record.HasHeader)
                    SplitHeader(record.Header, headerId, description);
                else
                    description = SomeUnknownProtein;
                const std::string_view name = headerId.empty() ? description : headerId;
                if (walk.Error) {
                    ++refused;
                    out.Truncate(recordStart);
                    std::string text = walk.Error.Text() + "!";
                    if (writtenRows > 0)
                        text += " (its first " + std::to_string(writtenRows) + " rows were written before it)";
                    TRunMessage message{file, headerLine, 0, std::string(name), std::move(text)};
                    if (walk.ErrorOffset >= 0) {
                        message.Line = bodyLine + walk.ErrorAt.LineEnds;
                        message.Column = walk.ErrorAt.Column;
                    }
                    errors.Say(std::move(message));
                    if (limitReached)
                        return false; // the rows so far are written at the end
                    continue;
                }
                if (!residues.End(take))
                    return false;
                if (limitReached)
                    return false;
                if (out.Size() >= FlushAt && !flush())
                    return false;
            }
            // Within a record its rows stay until it ends (or pass PendingAt).
            return inRecord || out.Size() < FlushAt || flush();
        };
        TInputOptions progress;
        if (options.Progress)
            progress.ProgressTerminal = errors.Stream();
        TInputError read;
        try {
            read = ReadInput(*input, reader, drain, progress);
        } catch (const std::exception& e) {
            errors.Say(ResourceMessage(file, records + 1, e));
            fileError = true;
            break;
        }
        if (outputFailed)
            break;
        if (!read.Text.empty()) {
            errors.SayAbout(file, read.Text);
            fileError = true;
        } else if (records == 0) {
            errors.SayAbout(file, "no FASTA records");
        }
        if (!read.Warning.empty())
            errors.SayAbout(file, read.Warning);
    }
    if (limitReached)
        errors.Say("stopped after " + std::to_string(total) + " records (--max-records)");
    if (!flush() || !output.Close(error)) {
        if (!outputFailed)
            errors.Say(error);
        return ExitUsageOrFile;
    }
    if (fileError)
        return ExitUsageOrFile;
    return refused > 0 ? ExitInvalidRecord : ExitOk;
}

} // namespace

TRunOutcome RunProfileOutcome(const TProfileOptions& options, std::FILE* errors)
{
    TRunOutcome outcome;
    TRunMessages say(outcome, errors, "ormidex-stats");
    outcome.Status = Profile(options, say);
    return outcome;
}

int RunProfile(const TProfileOptions& options, std::FILE* errors)
{
    return RunProfileOutcome(options, errors).Status;
}
