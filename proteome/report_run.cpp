#include "report_run.h"

#include "amino_acids.h"
#include "fasta_reader.h"
#include "compressed_stream.h"
#include "gzip_stream.h"
#include "ordered_parts.h"
#include "output_file.h"
#include "pk_sets.h"
#include "report.h"
#include "row_options.h"
#include "run_table.h"
#include "safe_output.h"
#include "stats_input.h"
#include "stats_run.h"

#include "input_reads.h"
#include "protein.h"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Longer bodies reach the summary in pieces of this size, which keeps only what it must.
constexpr std::size_t BodyPiece = std::size_t{1} << 20;

std::string InputName(const std::string& path)
{
    return path == "-" ? "standard input" : path;
}

bool SameFile(const std::string& a, const std::string& b)
{
    struct stat sa {};
    struct stat sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// Both name one regular file, or one path that is not there yet.
bool SameOutput(const std::string& a, const std::string& b)
{
    struct stat sa {};
    struct stat sb {};
    const bool aThere = ::stat(a.c_str(), &sa) == 0, bThere = ::stat(b.c_str(), &sb) == 0;
    if (aThere && bThere)
        return S_ISREG(sa.st_mode) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    std::error_code error;
    return !aThere && !bThere &&
           std::filesystem::weakly_canonical(a, error) == std::filesystem::weakly_canonical(b, error);
}

// An output that would overwrite an input (the background too) or another output: said, and true.
// Devices and FIFOs are outputs as often as one likes (-o /dev/null --json /dev/null).
bool Clash(const TReportOptions& options, const std::vector<std::string>& outputs, TRunMessages& errors)
{
    std::vector<std::string> inputs = options.Inputs;
    if (!options.Background.empty())
        inputs.push_back(options.Background);
    for (std::size_t k = 0; k < outputs.size(); ++k) {
        struct stat info {};
        const bool regular = ::stat(outputs[k].c_str(), &info) == 0 && S_ISREG(info.st_mode);
        for (const std::string& input : inputs)
            if (regular && input != "-" && SameFile(input, outputs[k])) {
                errors.SayAbout(outputs[k], "the output file is also an input");
                return true;
            }
        for (std::size_t j = 0; j < k; ++j)
            if (SameOutput(outputs[j], outputs[k])) {
                errors.SayAbout(outputs[k], "the same file is given for two outputs");
                return true;
            }
    }
    return false;
}

// Writes the whole text or says why not; the target is replaced only once it is complete, and
// nothing the program did not create is removed.
bool WriteFile(const std::string& path, const std::string& text, TRunMessages& errors)
{
    std::string error;
    if (WriteWholeFile(path, text, error))
        return true;
    errors.Say(error);
    return false;
}

// An output: "-" is standard output; NAME.gz and NAME.bgz are written compressed.
bool WriteOutput(const std::string& path, const std::string& text, TRunMessages& errors)
{
    if (IsStandardOutput(path)) {
        std::string error;
        TOutputFile out;
        if (out.Open(path, error) && out.Write(text, error) && out.Close(error))
            return true;
        errors.Say(error);
        return false;
    }
    const TOutputCoding coding = OutputCodingOf(path);
    return WriteFile(path, coding == TOutputCoding::Plain ? text : CompressedText(text, coding), errors);
}

// A summary by position names a record by its input (the top bits) and its offset in the file.
constexpr int PositionShift = 48;
constexpr uint64_t OffsetMask = (uint64_t{1} << PositionShift) - 1;

// Plain regular files are read again by the identical-sequence search, which then keeps no id in
// memory; anything else (standard input, pipes, compressed data) keeps its ids as it is read.
bool ReadableAgain(const std::vector<std::string>& inputs)
{
    if (inputs.size() >= (std::size_t{1} << (64 - PositionShift)))
        return false;
    return std::all_of(inputs.begin(), inputs.end(), [](const std::string& path) {
        // Looked at before it is opened: opening and closing a pipe would lose what it holds.
        struct stat info {};
        if (path == "-" || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
            static_cast<uint64_t>(info.st_size) > OffsetMask)
            return false;
        return !LooksCompressed(path);
    });
}

// One record of a plain file read again from its offset, as the counter read it: its residues
// decoded piece by piece as the counter decodes a long record.
class TFileRecord final : public TRecordSource::TRecord {
public:
    TFileRecord(int fd, uint64_t at, const std::string& file, const TWalkOptions& walk, const TAminoAcids& table)
        : m_fd(fd), m_at(at), m_file(file), m_walk(walk), m_table(table), m_reader(std::size_t{4} << 10)
    {
        m_reader.SetPieceSize(BodyPiece);
    }

    std::string Name() override
    {
        Start();
        return m_file + ": " + m_id;
    }

    bool More(std::string& residues) override
    {
        Start();
        if (m_done)
            return false;
        if (!m_walk.Code3) {
            // A counted record's 1-letter codes are all accepted ones: decoded, they are its
            // letters in upper case (a record changed since is caught by its hash).
            for (const char c : m_piece.Body)
                if (!IsDroppedFromSequence(c, TLineEnds::LfOrCr) && c != '*')
                    residues.push_back(AsciiUpper(c));
            return Advance();
        }
        for (const char c : m_piece.Body)
            if (!IsDroppedFromSequence(c, TLineEnds::LfOrCr) && c != '*')
                m_pending.push_back(c);
        const std::size_t whole = m_pending.size() / 3 * 3; // a code cut by the piece's end waits
        if (whole > 0)
            residues += DecodeResidues(std::string_view(m_pending).substr(0, whole), m_walk, m_table);
        m_pending.erase(0, whole);
        return Advance();
    }

private:
    static constexpr const char* Changed = "the input changed while it was read";

    // Past the piece just decoded.
    bool Advance()
    {
        if (!m_piece.Continues)
            m_done = true;
        else if (!NextPiece())
            throw std::runtime_error(m_file + ": " + Changed);
        return true;
    }

    void Start()
    {
        if (m_started)
            return;
        m_started = true;
        if (!NextPiece())
            throw std::runtime_error(m_file + ": " + Changed);
        const std::string_view header = m_piece.Header;
        m_id = m_piece.HasHeader ? std::string(header.substr(0, header.find(' ')).substr(0, TProteomeSummary::IdKeep))
                                 : std::string(SomeUnknownProtein);
    }

    // The next piece of the record at the offset.
    bool NextPiece()
    {
        for (;;) {
            if (m_reader.Next(m_piece))
                return true;
            if (m_atEnd)
                return false;
            // Most records are short: a small first read, then doubling ones for a long record.
            const std::span<char> space = m_reader.Space(m_read);
            const ssize_t got = ReadAt(m_fd, space.data(), std::min(space.size(), m_read), m_at);
            m_read = std::min(2 * m_read, BodyPiece);
            if (got < 0)
                throw std::runtime_error(m_file + ": " + ErrorText(errno));
            if (got == 0) {
                m_reader.Finish();
                m_atEnd = true;
            } else {
                m_reader.Commit(static_cast<std::size_t>(got));
                m_at += static_cast<uint64_t>(got);
            }
        }
    }

    int m_fd;
    uint64_t m_at;
    const std::string& m_file;
    const TWalkOptions& m_walk;
    const TAminoAcids& m_table;
    TFastaReader m_reader;
    TFastaRecord m_piece;
    std::string m_id;
    std::string m_pending;                     // codes not yet decoded: a 3-letter code cut by the piece's end
    std::size_t m_read = std::size_t{2} << 10; // bytes the next read asks for
    bool m_started = false, m_done = false, m_atEnd = false;
};

// The inputs of a report, read again by position.
class TFileSource final : public TRecordSource {
public:
    TFileSource(const TWalkOptions& walk, const TAminoAcids& table) : m_walk(walk), m_table(table) {}
    ~TFileSource() override
    {
        for (const TInput& input : m_inputs)
            if (input.Fd >= 0)
                ::close(input.Fd);
    }
    TFileSource(const TFileSource&) = delete;
    TFileSource& operator=(const TFileSource&) = delete;

    // The next input, by its own descriptor (-1: it cannot be read again, which its first record
    // read back reports) and its name in the groups.
    void Add(int fd, std::string name) { m_inputs.push_back({fd, std::move(name)}); }

    std::unique_ptr<TRecord> Open(uint64_t position) const override
    {
        const std::size_t k = position >> PositionShift;
        if (k >= m_inputs.size())
            throw std::logic_error("a position of no input");
        if (m_inputs[k].Fd < 0)
            throw std::runtime_error(m_inputs[k].Name + ": cannot be opened again to compare its identical sequences");
        return std::make_unique<TFileRecord>(m_inputs[k].Fd, position & OffsetMask, m_inputs[k].Name, m_walk, m_table);
    }

private:
    struct TInput {
        int Fd;
        std::string Name;
    };
    const TWalkOptions& m_walk;
    const TAminoAcids& m_table;
    std::vector<TInput> m_inputs;
};

// The identical-sequence search of a summary by position, its hash ranges on `threads` threads.
void SearchIdentical(TProteomeSummary& summary, const TRecordSource& source, unsigned threads)
{
    TIdenticalSearch search(summary, std::size_t{4} * std::max(threads, 1U), &source);
    std::atomic<std::size_t> next{0};
    std::mutex failedMutex;
    std::exception_ptr failed;
    const auto work = [&] {
        try {
            for (std::size_t r; (r = next.fetch_add(1)) < search.Ranges();)
                search.Search(r);
        } catch (...) {
            const std::lock_guard<std::mutex> lock(failedMutex);
            if (!failed)
                failed = std::current_exception();
            next = search.Ranges();
        }
    };
    if (threads > 1) {
        std::vector<std::thread> workers;
        StartWorkers(workers, threads, work);
        const TJoinOnThrow joined(workers, [&] { next = search.Ranges(); });
        for (std::thread& worker : workers)
            worker.join();
    } else {
        work();
    }
    if (failed)
        std::rethrow_exception(failed);
    summary.KeepIdentical(search.Finish());
}

class TReader {
public:
    TReader(const TReportOptions& options, const TAminoAcids& table, const TReportProgress& progress = {})
        : m_options(options), m_table(table), m_threads(options.Threads > 0 ? options.Threads : DefaultThreads()),
          m_progress(progress)
    {
    }

    // One input into `summary`; the reason it could not be read to its end, or an empty text.
    // For a summary by position, its records' positions start at `positionBase`, and `again` is
    // given a descriptor of its own to read it again (-1 when there is none).
    std::string Read(const std::string& path, TProteomeSummary& summary, uint64_t positionBase = 0,
                     int* again = nullptr)
    {
        m_warning.clear();
        m_limitReached = false;
        m_positionBase = positionBase;
        m_byPosition = summary.IdenticalByPosition();
        // Opened once: a FIFO or a device is read as one stream from this descriptor.
        const TOpenInput input(path);
        if (again)
            *again = input.DuplicateRegular();
        if (!input.Unreadable().empty())
            return input.Unreadable();
        std::unique_ptr<TSplitInput> split;
        std::unique_ptr<TMemberInput> members;
        std::unique_ptr<TStreamParts> stream;
        // BGZF parts of half the compressed size: about as much text as a plain part. A stream's
        // parts are smaller, so that more of them are out in the same memory.
        if (m_threads > 1 && m_recordLimit == 0 && !(split = TSplitInput::Open(input, m_options.PartSize)) &&
            !(members = TMemberInput::Open(input, std::max<uint64_t>(m_options.PartSize / 2, 1))) && !m_byPosition &&
            StreamThreadsFit(m_threads))
            stream = std::make_unique<TStreamParts>(input, std::max<uint64_t>(m_options.PartSize / 4, 1));
        if (split)
            return ReadParts(*split, InputName(path), summary);
        if (members && m_byPosition)
            return "the input changed while it was read"; // it was plain when the run began
        if (members)
            return ReadMembers(*members, InputName(path), summary);
        return stream ? ReadMembers(*stream, InputName(path), summary) : ReadStream(input, summary);
    }

    // The progress function asked to stop.
    bool Cancelled() const noexcept { return m_cancelled; }
    // The next Read stops after `records` records (read as one stream); 0: no limit.
    void LimitRecords(int64_t records) noexcept { m_recordLimit = records; }
    // The last Read stopped at its limit.
    bool LimitReached() const noexcept { return m_limitReached; }
    // What the last Read ignored of its input (as gzip -d warns of trailing data), or empty.
    const std::string& Warning() const noexcept { return m_warning; }

private:
    bool GoOn(uint64_t done, uint64_t total)
    {
        if (m_progress && !m_cancelled && !m_progress(done, total))
            m_cancelled = true;
        return !m_cancelled;
    }

    std::string ReadStream(const TOpenInput& input, TProteomeSummary& summary)
    {
        TProteomeCounter counter(m_options.Summary, m_table);
        counter.Start(InputName(input.Path()));
        counter.SetPositionBase(m_positionBase);
        TFastaReader reader(std::size_t{256} << 10);
        reader.SetPieceSize(BodyPiece);
        counter.SetPieceSize(BodyPiece);
        const uint64_t total = m_progress && input.Regular() && !LooksCompressed(input.Path()) ? input.Size() : 0;
        int64_t taken = 0;
        const auto drain = [&] {
            TFastaRecord record;
            while (reader.Next(record)) {
                counter.TakePiece(record, summary);
                if (m_recordLimit > 0 && !record.Continues && summary.Records() >= m_recordLimit) {
                    m_limitReached = true;
                    return false;
                }
                if (++taken % 4096 == 0 && !GoOn(record.Offset, total))
                    return false;
            }
            return true;
        };
        TInputOptions inputOptions;
        inputOptions.ProgressTerminal = m_options.ProgressTerminal;
        TInputError read = ReadInput(input, reader, drain, inputOptions);
        if (read.Text.empty() && !m_cancelled)
            GoOn(total, total);
        m_warning = std::move(read.Warning);
        return std::move(read.Text);
    }

    // Parts counted on several threads, merged in order so that the result is one pass's.
    std::string ReadParts(const TSplitInput& split, const std::string& name, TProteomeSummary& summary)
    {
        struct TPart {
            TProteomeSummary summary;
            int64_t lineEnds = 0;
            std::string error;
        };
        // Parts counted but not yet merged: at most one more than there are threads.
        TOrderedParts<TPart> parts(split.Parts(), m_threads + 1);
        const auto work = [&] {
            TProteomeCounter counter(m_options.Summary, m_table);
            TFastaReader reader(std::size_t{256} << 10);
            reader.SetPieceSize(BodyPiece);
            counter.SetPieceSize(BodyPiece);
            parts.CountEach(
                [&](std::size_t k, TPart& part) {
                    part = TPart();
                    if (m_byPosition)
                        part.summary.SetIdenticalByPosition();
                    reader.Restart();
                    counter.Start(name);
                    uint64_t begin = 0; // the part's first byte, set before the first drain
                    const auto drain = [&] {
                        counter.SetPositionBase(m_positionBase + begin);
                        TFastaRecord record;
                        while (reader.Next(record))
                            counter.TakePiece(record, part.summary);
                        return true;
                    };
                    part.error = split.ReadPart(k, reader, drain, &begin);
                    part.lineEnds = counter.LineEnds();
                    // Sorted here, on the part's thread, so that the search only merges.
                    part.summary.SortKeys();
                },
                [](TPart& part) { part.error = "out of memory"; });
        };
        std::vector<std::thread> workers;
        StartWorkers(workers, m_threads, work);
        const TJoinOnThrow joined(workers, [&] { parts.Cancel(); });

        std::unique_ptr<TProgress> progress;
        if (m_options.ProgressTerminal && split.Size() > TInputOptions().ProgressFrom)
            progress = std::make_unique<TProgress>(m_options.ProgressTerminal, name, split.Size());
        std::string error;
        int64_t lineShift = 0;
        for (std::size_t k = 0; k < split.Parts(); ++k) {
            std::unique_ptr<TPart> part = parts.WaitFor(k);
            summary.Merge(part->summary, lineShift);
            lineShift += part->lineEnds;
            if (!part->error.empty())
                error = part->error;
            if (progress)
                progress->Update(split.PartEnd(k));
            const bool stop = !error.empty() || !GoOn(split.PartEnd(k), split.Size());
            parts.Written(k, std::move(part), stop);
            if (stop)
                break;
        }
        for (std::thread& worker : workers)
            worker.join();
        return error;
    }

    // A BGZF file, or one stream decoded on a thread of its own: its parts counted on several
    // threads; the records that span two parts counted here, between them; everything merged in
    // the file's order.
    template <typename TInput>
    std::string ReadMembers(TInput& input, const std::string& name, TProteomeSummary& summary)
    {
        struct TPart {
            TDecodedPart bytes;
            TProteomeSummary summary; // of the records between the seams
            int64_t lineEnds = 0;
        };
        TOrderedParts<TPart> parts(input.Parts(), m_threads + 1);
        const auto work = [&] {
            TProteomeCounter counter(m_options.Summary, m_table);
            counter.SetPieceSize(BodyPiece); // as the stream's counter, though these come whole
            TFastaReader reader(16);
            parts.CountEach(
                [&](std::size_t k, TPart& part) {
                    part.summary = TProteomeSummary();
                    part.bytes.Decode(input, k, reader);
                    counter.Start(name);
                    TFastaRecord record;
                    while (reader.Next(record))
                        counter.Take(record, part.summary);
                    part.lineEnds = counter.LineEnds();
                },
                [](TPart& part) { part.bytes.OutOfMemory(); });
        };
        std::vector<std::thread> workers;
        StartWorkers(workers, m_threads, work);
        const auto cancel = [&] {
            parts.Cancel();
            input.Cancel();
        };
        const TJoinOnThrow joined(workers, cancel);

        TProteomeCounter seamCounter(m_options.Summary, m_table);
        seamCounter.Start(name);
        TFastaReader seam(std::size_t{256} << 10); // the record open between two parts
        seam.SetPieceSize(BodyPiece);
        seamCounter.SetPieceSize(BodyPiece);
        TProteomeSummary seamSummary;
        const auto countSeam = [&] {
            TFastaRecord record;
            while (seam.Next(record))
                seamCounter.TakePiece(record, seamSummary);
        };
        std::unique_ptr<TProgress> progress;
        if (m_options.ProgressTerminal && input.Size() > TInputOptions().ProgressFrom)
            progress = std::make_unique<TProgress>(m_options.ProgressTerminal, name, input.Size());
        std::string error;
        int64_t lineShift = 0;
        uint64_t decoded = 0;
        for (std::size_t k = 0; k < input.Parts(); ++k) {
            std::unique_ptr<TPart> part = parts.WaitFor(k);
            const std::string_view bytes = part->bytes.Decoded.View();
            const TPartSeams seams = part->bytes.Seams;
            error = decoded == 0 && bytes.starts_with('@') ? std::string(FastqInputError)
                                                           : BinaryInputError(bytes, decoded);
            decoded += bytes.size();
            if (error.empty())
                error = part->bytes.Error;
            if (error.empty()) {
                seam.Feed(bytes.substr(0, seams.HeadEnd));
                countSeam(); // a record longer than a part goes by in pieces, not held whole
                if (seams.HeadEnd < bytes.size()) {
                    // A record starts in this part: the seam's record is complete.
                    seam.Finish();
                    countSeam();
                    summary.Merge(seamSummary, lineShift);
                    lineShift += seamCounter.LineEnds();
                    summary.Merge(part->summary, lineShift);
                    lineShift += part->lineEnds;
                    seamSummary = TProteomeSummary();
                    seamCounter.Start(name);
                    seam.Restart();
                    seam.Feed(bytes.substr(seams.TailStart));
                }
            }
            if (progress)
                progress->Update(part->bytes.InputEnd);
            const bool stop = !error.empty() || !GoOn(part->bytes.InputEnd, input.Size()) || part->bytes.Past;
            part->bytes.Recycle();
            parts.Written(k, std::move(part), stop);
            if (stop)
                break;
        }
        cancel();
        if (error.empty() && !m_cancelled) {
            seam.Finish();
            countSeam();
            summary.Merge(seamSummary, lineShift);
        }
        for (std::thread& worker : workers)
            worker.join();
        if (error.empty())
            m_warning = input.Warning();
        return error;
    }

    const TReportOptions& m_options;
    const TAminoAcids& m_table;
    unsigned m_threads;
    TReportProgress m_progress;
    bool m_cancelled = false;
    std::string m_warning;
    int64_t m_recordLimit = 0;
    bool m_limitReached = false;
    uint64_t m_positionBase = 0;
    bool m_byPosition = false;
};

} // namespace

std::string ReportDate()
{
    // SOURCE_DATE_EPOCH pins the date for reproducible builds of a report.
    std::time_t now = std::time(nullptr);
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch && *epoch)
        now = static_cast<std::time_t>(std::strtoll(epoch, nullptr, 10));
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &utc);
    return text;
}

uint64_t ReportInputBytes(const std::string& path)
{
    struct stat info {};
    return path != "-" && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)
               ? static_cast<uint64_t>(info.st_size)
               : 0;
}

TReportRead ReadReportSummary(const std::string& path, const TReportOptions& options, const TAminoAcids& table,
                              TProteomeSummary& summary, const TReportProgress& progress)
{
    TReader reader(options, table, progress);
    TReportRead read;
    try {
        read.Error = reader.Read(path, summary);
    } catch (const std::bad_alloc&) {
        read.Error = "record " + std::to_string(summary.Records() + 1) + ": out of memory";
    } catch (const std::system_error& e) {
        read.Error = std::string("cannot start a thread (") + e.what() + ")";
    }
    read.Cancelled = reader.Cancelled();
    return read;
}

namespace {

int Report(const TReportOptions& options, TRunMessages& errors, std::string* summaryJson)
{
    TAminoAcids table;
    TTableSource tableSource;
    if (const TLoadResult loaded = LoadRunTable(options.DataFile, table, tableSource); !loaded.Ok) {
        errors.Say(loaded.Message);
        return ExitUsageOrFile;
    }
    if (!options.SampleNames.empty() && options.SampleNames.size() != options.Inputs.size()) {
        errors.Say("give one --sample-name for each input (" + std::to_string(options.Inputs.size()) + "), or none");
        return ExitUsageOrFile;
    }
    std::vector<std::string> outputs;
    for (const std::string* output : {&options.Html, &options.Json})
        if (!output->empty() && *output != "-")
            outputs.push_back(*output);
    if (Clash(options, outputs, errors))
        return ExitUsageOrFile;
    if (std::count(options.Inputs.begin(), options.Inputs.end(), "-") + (options.Background == "-" ? 1 : 0) > 1) {
        errors.Say("standard input (-) can be read only once");
        return ExitUsageOrFile;
    }
    if (options.Html == "-" && options.Json == "-") {
        errors.Say("only one of -o and --json can be standard output (-)");
        return ExitUsageOrFile;
    }

    TReader reader(options, table);
    const bool byPosition = options.MaxIdentical > 0 && ReadableAgain(options.Inputs);
    TFileSource source(options.Summary.Walk, table);
    std::vector<std::unique_ptr<TProteomeSummary>> summaries;
    TReportInput input;
    input.Table = &table;
    input.Options = options.Summary;
    input.Program = options.Program;
    input.Version = options.Version;
    input.CommandLine = options.CommandLine;
    input.TableFile = tableSource.File;
    input.TableSha256 = tableSource.Sha256;
    input.Date = ReportDate();
    bool failed = false;
    int64_t records = 0; // of the inputs read so far
    bool limitReached = false;
    for (const std::string& path : options.Inputs) {
        if (limitReached)
            break;
        if (options.MaxRecords > 0)
            reader.LimitRecords(options.MaxRecords - records);
        auto summary = std::make_unique<TProteomeSummary>();
        summary->SetIdenticalLimit(options.MaxIdentical);
        const std::size_t k = static_cast<std::size_t>(&path - options.Inputs.data());
        std::string error;
        try {
            if (byPosition) {
                summary->SetIdenticalByPosition();
                int again = -1;
                error = reader.Read(path, *summary, static_cast<uint64_t>(k) << PositionShift, &again);
                source.Add(again, InputName(path));
            } else {
                error = reader.Read(path, *summary);
            }
        } catch (const std::exception& e) {
            errors.Say(ResourceMessage(InputName(path), summary->Records() + 1, e));
            return ExitUsageOrFile;
        }
        if (!error.empty()) {
            errors.SayAbout(InputName(path), error);
            failed = true;
            continue;
        }
        records += summary->Records();
        limitReached = reader.LimitReached();
        if (summary->Records() == 0)
            errors.SayAbout(InputName(path), "no FASTA records");
        if (!reader.Warning().empty())
            errors.SayAbout(InputName(path), reader.Warning());
        TReportSeries series;
        series.Name = InputName(path);
        series.Summary = summary.get();
        series.InputBytes = ReportInputBytes(path);
        input.Samples.push_back(!options.SampleNames.empty() ? options.SampleNames[k] : path == "-" ? "stdin" : "");
        input.Series.push_back(series);
        summaries.push_back(std::move(summary));
    }
    if (failed)
        return ExitUsageOrFile;
    if (limitReached)
        errors.Say("stopped after " + std::to_string(records) + " records (--max-records)");

    TProteomeSummary all;
    all.SetIdenticalLimit(options.MaxIdentical);
    if (summaries.size() == 1) {
        input.All = summaries.front().get();
    } else {
        for (const auto& summary : summaries)
            all.Merge(*summary);
        input.All = &all;
    }
    if (byPosition) {
        // The groups of each series and of all together, checked against the inputs read again.
        const unsigned threads = options.Threads > 0 ? options.Threads : DefaultThreads();
        std::vector<TProteomeSummary*> searched;
        searched.reserve(summaries.size() + 1);
        for (const auto& summary : summaries)
            searched.push_back(summary.get());
        if (summaries.size() > 1)
            searched.push_back(&all);
        for (TProteomeSummary* summary : searched) {
            try {
                SearchIdentical(*summary, source, threads);
            } catch (const std::bad_alloc&) {
                errors.Say("the identical-sequence search: out of memory");
                return ExitUsageOrFile;
            } catch (const std::system_error& e) {
                errors.Say(std::string("cannot start a thread (") + e.what() + ")");
                return ExitUsageOrFile;
            } catch (const std::exception& e) {
                errors.Say(e.what());
                return ExitUsageOrFile;
            }
        }
    }

    TProteomeSummary background;
    background.SetIdenticalLimit(0); // its composition alone is compared
    if (!options.Background.empty()) {
        reader.LimitRecords(0);
        std::string error;
        try {
            error = reader.Read(options.Background, background);
        } catch (const std::exception& e) {
            errors.Say(ResourceMessage(InputName(options.Background), background.Records() + 1, e));
            return ExitUsageOrFile;
        }
        if (!error.empty()) {
            errors.SayAbout(InputName(options.Background), error);
            return ExitUsageOrFile;
        }
        if (!reader.Warning().empty())
            errors.SayAbout(InputName(options.Background), reader.Warning());
        if (background.Residues() == 0) {
            errors.SayAbout(InputName(options.Background), "no residues to compare with");
            return ExitUsageOrFile;
        }
        input.Background = &background;
        input.BackgroundName = InputName(options.Background);
    }

    if (const TIdenticalSequences& identical = input.All->Identical(); identical.Stopped)
        errors.Say("the search for identical sequences stopped after " + std::to_string(identical.Compared) + " of " +
                   std::to_string(input.All->Counted()) + " records (--max-identical); the report covers those");

    // Every output checked before the first is written.
    std::vector<std::pair<std::string, std::string>> multiqc;
    if (!options.MultiqcDir.empty()) {
        multiqc = ReportMultiqc(input);
        for (auto& [name, text] : multiqc) {
            name = (std::filesystem::path(options.MultiqcDir) / name).string();
            outputs.push_back(name);
        }
        if (Clash(options, outputs, errors))
            return ExitUsageOrFile;
    }
    if (!options.Html.empty() && !WriteOutput(options.Html, ReportHtml(input), errors))
        return ExitUsageOrFile;
    if (!options.Json.empty() || summaryJson) {
        std::string json = ReportJson(input);
        if (!options.Json.empty() && !WriteOutput(options.Json, json, errors))
            return ExitUsageOrFile;
        if (summaryJson)
            *summaryJson = std::move(json);
    }
    if (!options.MultiqcDir.empty()) {
        std::error_code error;
        std::filesystem::create_directories(options.MultiqcDir, error);
        if (error) {
            errors.SayAbout(options.MultiqcDir, error.message());
            return ExitUsageOrFile;
        }
        for (const auto& [path, text] : multiqc)
            if (!WriteFile(path, text, errors))
                return ExitUsageOrFile;
    }
    if (input.All->Refused() > 0 && !options.Quiet)
        errors.Say(std::to_string(input.All->Refused()) + " of " + std::to_string(input.All->Records()) +
                   " records have an invalid code; they are listed in the report" +
                   (input.All->RefusedExtendedCodes() > 0 ? "; " + std::string(ExtendedSetHint) : ""));
    return ExitOk;
}

} // namespace

TRunOutcome RunReportOutcome(const TReportOptions& options, std::FILE* errors, std::string* summaryJson)
{
    TRunOutcome outcome;
    TRunMessages say(outcome, errors, "ormidex-stats report");
    outcome.Status = Report(options, say, summaryJson);
    return outcome;
}

int RunReport(const TReportOptions& options, std::FILE* errors, std::string* summaryJson)
{
    return RunReportOutcome(options, errors, summaryJson).Status;
}

std::string ShellQuoted(std::string_view word)
{
    if (!word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                                                "-_./=:,+@%") == std::string_view::npos)
        return std::string(word);
    std::string quoted = "'";
    for (const char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}
