#include "stats_run.h"

#include "amino_acids.h"
#include "data_file.h"
#include "fasta_reader.h"
#include "ordered_parts.h"
#include "record_rows.h"
#include "residue_scales.h"
#include "safe_output.h"
#include "stats_input.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <limits>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t FlushAt = std::size_t{256} << 10;
// A longer body is handed over in pieces of this size: memory does not grow with a protein.
constexpr std::size_t BodyPiece = std::size_t{1} << 20;

// One line; a NUL from the input is written as \0, which a terminal shows and a pipe keeps whole.
void Say(std::FILE* errors, std::string_view line)
{
    std::string text = "ormidex-stats: ";
    for (const char c : line)
        if (c == '\0')
            text += "\\0";
        else
            text += c;
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), errors);
}

std::string InputName(const std::string& path)
{
    return path == "-" ? "standard input" : path;
}

// Every input opened and checked before any output, so that a mistyped name leaves no file with
// a header only; false after naming those that cannot be read. A FIFO, a device or standard
// input stays open in `opened` (read once, from the descriptor opened here); a regular file is
// closed and opened again in its turn, so that many inputs need not hold many descriptors.
bool OpenInputs(const std::vector<std::string>& paths, std::vector<std::unique_ptr<TOpenInput>>& opened,
                std::FILE* errors)
{
    opened.clear();
    opened.resize(paths.size());
    bool readable = true;
    for (std::size_t k = 0; k < paths.size(); ++k) {
        auto input = std::make_unique<TOpenInput>(paths[k]);
        if (!input->Unreadable().empty()) {
            Say(errors, paths[k] + ": " + input->Unreadable());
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
    TStatsRun(const TStatsOptions& options, const TAminoAcids& table, std::FILE* errors)
        : m_options(options), m_table(table), m_errors(errors), m_writer(options.Format, options.Columns),
          m_threads(options.Threads > 0 ? options.Threads : DefaultThreads())
    {
    }

    // One thread per core, at most 8. The load average is no guide: it trails by a minute, so it
    // counts work that has ended (a previous run's own) and leaves cores idle.
    static unsigned DefaultThreads() { return std::clamp(std::thread::hardware_concurrency(), 1u, 8u); }

    int Run()
    {
        std::vector<std::unique_ptr<TOpenInput>> opened;
        if (!OpenInputs(m_options.Inputs, opened, m_errors))
            return ExitUsageOrFile;

        std::string error;
        if (!m_options.Sink && !m_output.Open(m_options.Output, error))
            return Fail(error);
        TTextBuffer header;
        if (m_options.Header)
            m_writer.AppendHeader(header);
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
            std::string readError;
            try {
                std::unique_ptr<TSplitInput> split;
                std::unique_ptr<TMemberInput> members;
                if (m_threads > 1 && m_options.MaxRecords == 0 &&
                    !(split = TSplitInput::Open(*input, m_options.PartSize)))
                    members = m_options.MaxRecords == 0 ? TMemberInput::Open(*input, m_options.PartSize) : nullptr;
                readError = split ? ReadParts(*split) : members ? ReadMembers(*members) : ReadStream(*input);
            } catch (const std::exception& e) {
                // Memory or a thread refused: one line, the rows so far kept, and no further input.
                Say(m_errors, ResourceMessage(m_file, m_fileRecords + 1, e));
                m_fileError = m_stop = true;
            }
            if (m_stop)
                break;
            if (!readError.empty()) {
                Say(m_errors, readError);
                m_fileError = true;
            } else if (m_fileRecords == 0) {
                Say(m_errors, m_file + ": no FASTA records");
            }
            if (m_headerlessRefused)
                Say(m_errors, m_file +
                                  ": does not begin with a '>' header line; its text before the first "
                                  "header was read as one protein");
            if (!m_inputWarning.empty())
                Say(m_errors, m_inputWarning);
            if (m_limitReached)
                break;
        }

        if (m_outputFailed)
            return ExitUsageOrFile;
        if (!m_options.Sink && !m_output.Commit(error))
            return Fail(error);
        if (m_limitReached && !m_options.Quiet)
            Say(m_errors, "stopped after " + std::to_string(m_records) + " records (--max-records)");
        if (m_invalid > 0 && m_options.OnInvalid != TOnInvalid::Fail && !m_options.Quiet)
            Say(m_errors, std::to_string(m_invalid) + " of " + std::to_string(m_records) +
                              " records have an invalid code" +
                              (m_options.OnInvalid == TOnInvalid::Skip ? " and were skipped" : ""));
        if (m_fileError)
            return ExitUsageOrFile;
        return m_invalid > 0 ? ExitInvalidRecord : ExitOk;
    }

private:
    int Fail(const std::string& message)
    {
        Say(m_errors, message);
        return ExitUsageOrFile;
    }

    bool WriteOut(std::string_view text)
    {
        if (m_options.Sink) {
            if (text.empty() || m_options.Sink(text))
                return true;
            m_outputFailed = m_stop = true;
            return false;
        }
        std::string error;
        if (m_output.Write(text, error))
            return true;
        Say(m_errors, error);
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
            const int64_t line = firstLine + refused.Line - 1;
            if (m_options.OnInvalid == TOnInvalid::Fail) {
                std::string place = m_file + ":" + std::to_string(line);
                if (refused.Column > 0)
                    place += ":" + std::to_string(refused.Column);
                Say(m_errors,
                    place + ": " + (refused.Id.empty() ? refused.Description : refused.Id) + ": " + refused.Message);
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
                m_writer.AppendRow(row, m_refusedRow);
                if (!WriteOut(m_refusedRow.View()))
                    return false;
            }
        }
        m_records += out.Records;
        m_fileRecords += out.Records;
        m_headerlessRefused = m_headerlessRefused || out.HeaderlessRefused;
        return WriteOut(text.substr(from));
    }

    TInputOptions InputOptions() const
    {
        TInputOptions options;
        if (m_options.Progress && !m_options.Quiet)
            options.ProgressTerminal = m_errors;
        return options;
    }

    // The message for an input that broke off inside a record: the record's place and id first.
    std::string CutMessage(const TFastaReader& reader, const TRowsOut& out, const std::string& error) const
    {
        return CutMessage(reader, out.LineEnds + 1, error);
    }
    // The same, with the line where the reader's unfinished record starts.
    std::string CutMessage(const TFastaReader& reader, int64_t line, const std::string& error) const
    {
        TFastaRecord cut;
        if (!reader.Unfinished(cut))
            return m_file + ": " + error;
        std::string_view id, description;
        if (cut.HasHeader)
            SplitHeader(cut.Header, id, description);
        std::string message = m_file + ":" + std::to_string(line) + ": ";
        if (!id.empty() || !description.empty())
            message += std::string(id.empty() ? description : id) + ": ";
        return message + error;
    }

    // One thread, as the bytes arrive.
    std::string ReadStream(const TOpenInput& path)
    {
        TRecordRows rows(m_options, m_table, m_writer);
        rows.SetFile(m_file);
        TRowsOut out; // its line numbers run on over the whole input: its first line is 1
        TFastaReader reader(std::size_t{256} << 10);
        reader.SetPieceSize(BodyPiece);
        const auto drain = [&] {
            TFastaRecord record;
            while (reader.Next(record)) {
                const bool goOn = rows.Take(record, out);
                const bool full = m_options.MaxRecords > 0 && m_records + out.Records >= m_options.MaxRecords;
                if (!goOn || full || out.Text.Size() >= FlushAt) {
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
        return error.CutRecord ? CutMessage(reader, out, error.Text) : m_file + ": " + error.Text;
    }

    struct TPart {
        TRowsOut out;
        std::string error;
    };

    // A counting thread: takes parts of the file until none is left or the run stops.
    void CountParts(const TSplitInput& split, TOrderedParts<TPart>& parts)
    {
        TRecordRows rows(m_options, m_table, m_writer);
        rows.SetFile(m_file);
        TFastaReader reader(std::size_t{256} << 10);
        reader.SetPieceSize(BodyPiece);
        parts.CountEach(
            [&](std::size_t k, TPart& part) {
                reader.Restart();
                const auto drain = [&] {
                    TFastaRecord record;
                    while (reader.Next(record))
                        if (!rows.Take(record, part.out))
                            return false;
                    return true;
                };
                part.error = split.ReadPart(k, reader, drain);
            },
            [](TPart& part) { part.error = "out of memory"; });
    }

    // Parts of a file counted on several threads and written in order.
    std::string ReadParts(const TSplitInput& split)
    {
        TOrderedParts<TPart> parts(split.Parts(), 2 * m_threads + 2);
        std::vector<std::thread> workers;
        StartWorkers(workers, m_threads, [&] { CountParts(split, parts); });
        const TJoinOnThrow joined(workers, [&] { parts.Cancel(); });

        std::unique_ptr<TProgress> progress;
        if (m_options.Progress && !m_options.Quiet && split.Size() > InputOptions().ProgressFrom)
            progress = std::make_unique<TProgress>(m_errors, m_file, split.Size());
        std::string error;
        int64_t firstLine = 1;
        for (std::size_t k = 0; k < split.Parts(); ++k) {
            std::unique_ptr<TPart> part = parts.WaitFor(k);
            const bool goOn = Emit(part->out, firstLine);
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
        return error.empty() ? error : m_file + ": " + error;
    }

    struct TMemberPart {
        TDecodedPart bytes;
        TRowsOut out; // the rows of the records between the seams
    };

    // A decoding thread: decodes parts of the file and counts the records that lie wholly
    // inside each, until none is left or the run stops.
    void CountMembers(const TMemberInput& input, TOrderedParts<TMemberPart>& parts)
    {
        TRecordRows rows(m_options, m_table, m_writer);
        rows.SetFile(m_file);
        TFastaReader reader(std::size_t{256} << 10);
        reader.SetPieceSize(BodyPiece);
        parts.CountEach(
            [&](std::size_t k, TMemberPart& part) {
                part.bytes.Decode(input, k, reader);
                TFastaRecord record;
                while (reader.Next(record))
                    if (!rows.Take(record, part.out))
                        break;
            },
            [](TMemberPart& part) { part.bytes.OutOfMemory(); });
    }

    // A BGZF file: its parts decoded and counted on several threads; the records that span two
    // parts read here, between them, and every row written in order.
    std::string ReadMembers(const TMemberInput& input)
    {
        TOrderedParts<TMemberPart> parts(input.Parts(), 2 * m_threads + 2);
        std::vector<std::thread> workers;
        StartWorkers(workers, m_threads, [&] { CountMembers(input, parts); });
        const TJoinOnThrow joined(workers, [&] { parts.Cancel(); });

        std::unique_ptr<TProgress> progress;
        if (m_options.Progress && input.Size() > InputOptions().ProgressFrom)
            progress = std::make_unique<TProgress>(m_errors, m_file, input.Size());
        TRecordRows rows(m_options, m_table, m_writer);
        rows.SetFile(m_file);
        TFastaReader seam(std::size_t{256} << 10); // the record open between two parts
        seam.SetPieceSize(BodyPiece);
        TRowsOut seamOut;
        int64_t seamLine = 1; // the seam's first line in the file
        const auto drainSeam = [&] {
            TFastaRecord record;
            while (seam.Next(record))
                if (!rows.Take(record, seamOut))
                    return false;
            return true;
        };
        std::string error;
        bool cut = false; // the error broke off a part's data, inside the seam's record
        uint64_t decoded = 0;
        bool goOn = true;
        for (std::size_t k = 0; goOn && k < input.Parts(); ++k) {
            std::unique_ptr<TMemberPart> part = parts.WaitFor(k);
            const std::string_view bytes = part->bytes.Decoded.View();
            const TPartSeams seams = part->bytes.Seams;
            error = BinaryInputError(bytes, decoded);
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
                progress->Update(input.PartEnd(k));
            goOn = goOn && error.empty();
            part->out.Restart();
            parts.Written(k, std::move(part), !goOn);
        }
        if (goOn) {
            seam.Finish();
            drainSeam();
        }
        // The rows of the records completed before a stop or an error, as from a stream.
        if (!m_stop)
            Emit(seamOut, seamLine);
        for (std::thread& worker : workers)
            worker.join();
        if (error.empty())
            return error;
        return cut ? CutMessage(seam, seamLine + seamOut.LineEnds, error) : m_file + ": " + error;
    }

    const TStatsOptions& m_options;
    const TAminoAcids& m_table;
    std::FILE* m_errors;
    TTableWriter m_writer;
    unsigned m_threads;
    TSafeOutput m_output;
    TTextBuffer m_refusedRow;

    std::string m_file;
    int64_t m_fileRecords = 0;
    bool m_headerlessRefused = false;
    std::string m_inputWarning; // of the input being read
    int64_t m_records = 0;
    int64_t m_invalid = 0;
    bool m_fileError = false;
    bool m_outputFailed = false;
    bool m_stop = false;
    bool m_limitReached = false; // MaxRecords were read
};

} // namespace

namespace {

// The amino-acid table from `dataFile`, or as the window finds it; false after saying why.
bool LoadTable(std::string dataFile, TAminoAcids& table, std::FILE* errors)
{
    if (dataFile.empty()) {
        // As the window looks for it.
        std::error_code error;
        const std::filesystem::path executableDir = ExecutableDirectory();
        dataFile = FindDataFile(executableDir, std::filesystem::current_path(error));
        if (!std::filesystem::exists(std::filesystem::symlink_status(dataFile, error))) {
            const std::filesystem::path installed = InstalledDataDirectory(executableDir);
            Say(errors, "cannot find the amino-acid table aa.txt in the working directory" +
                            (installed.empty() ? std::string() : " or in " + installed.string()) +
                            "; give it with --data FILE");
            return false;
        }
    }
    WritePresetAminoAcids(table);
    if (const TLoadResult loaded = LoadAminoAcids(table, dataFile); !loaded.Ok) {
        Say(errors, dataFile + ": " + loaded.Message);
        return false;
    }
    return true;
}

bool OutputIsAnInput(const std::vector<std::string>& inputs, const std::string& output, std::FILE* errors)
{
    if (!output.empty())
        for (const std::string& input : inputs)
            if (input != "-" && SameFile(input, output)) {
                Say(errors, output + ": the output file is also an input");
                return true;
            }
    return false;
}

} // namespace

int RunStats(const TStatsOptions& options, std::FILE* errors)
{
    TAminoAcids table;
    if (!LoadTable(options.DataFile, table, errors) || OutputIsAnInput(options.Inputs, options.Output, errors))
        return ExitUsageOrFile;
    return TStatsRun(options, table, errors).Run();
}

int RunProfile(const TProfileOptions& options, std::FILE* errors)
{
    TAminoAcids table;
    if (!LoadTable(options.DataFile, table, errors) || OutputIsAnInput(options.Inputs, options.Output, errors))
        return ExitUsageOrFile;
    std::vector<std::unique_ptr<TOpenInput>> opened;
    if (!OpenInputs(options.Inputs, opened, errors))
        return ExitUsageOrFile;
    const TResidueScale& scale = options.Scale ? *options.Scale : KyteDoolittleScale;
    const TScaleRuns runs(scale, options.Window, options.Edge);
    TSafeOutput output;
    std::string error;
    if (!output.Open(options.Output, error)) {
        Say(errors, error);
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
            Say(errors, error);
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
        // Bodies come in pieces: what is held of a record is its residue codes (one byte each in
        // 1-letter coding), and only while a valid record could still need them; the points are
        // written as they are computed.
        reader.SetPieceSize(BodyPiece);
        int64_t lineEnds = 0;
        int64_t records = 0;
        TCounterBlock counters;
        std::string codes; // of the record being read, blanks and line ends dropped
        bool tooLong = false;
        const auto drain = [&] {
            TFastaRecord record;
            while (reader.Next(record)) {
                if (!record.Continued) {
                    counters = TCounterBlock();
                    walker.Begin(counters);
                    codes.clear();
                    tooLong = false;
                }
                walker.Feed(record.Body, !record.Continues);
                if (!tooLong) {
                    for (const char c : record.Body)
                        if (!IsDroppedFromSequence(c, TLineEnds::LfOrCr)) // as PrepareRecordSequence
                            codes.push_back(c);
                    // Longer than any record the walk counts: it refuses the record, so no byte
                    // more is kept.
                    if (codes.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
                        tooLong = true;
                        std::string().swap(codes);
                    }
                }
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
                std::string_view id, description;
                if (record.HasHeader)
                    SplitHeader(record.Header, id, description);
                else
                    description = SomeUnknownProtein;
                const std::string_view name = id.empty() ? description : id;
                if (walk.Error) {
                    ++refused;
                    std::string place = file + ":" + std::to_string(headerLine);
                    if (walk.ErrorOffset >= 0)
                        place = file + ":" + std::to_string(bodyLine + walk.ErrorAt.LineEnds) + ":" +
                                std::to_string(walk.ErrorAt.Column);
                    Say(errors, place + ": " + std::string(name) + ": " + walk.Error.Text() + "!");
                    if (limitReached)
                        return false; // the rows so far are written at the end
                    continue;
                }
                const std::string_view kept =
                    std::string_view(codes).substr(0, TrailingStopAt(codes, options.Walk.Residues));
                const std::string residues = DecodeResidues(kept, options.Walk, table);
                std::string().swap(codes);
                bool goOn = true;
                runs.Each(residues, [&](const TCurvePoint& point) {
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
                    goOn = out.Size() < FlushAt || flush();
                    return goOn;
                });
                if (!goOn || limitReached)
                    return false;
            }
            return out.Size() < FlushAt || flush();
        };
        TInputOptions progress;
        if (options.Progress)
            progress.ProgressTerminal = errors;
        TInputError read;
        try {
            read = ReadInput(*input, reader, drain, progress);
        } catch (const std::exception& e) {
            Say(errors, ResourceMessage(file, records + 1, e));
            fileError = true;
            break;
        }
        if (outputFailed)
            break;
        if (!read.Text.empty()) {
            Say(errors, file + ": " + read.Text);
            fileError = true;
        } else if (records == 0) {
            Say(errors, file + ": no FASTA records");
        }
        if (!read.Warning.empty())
            Say(errors, file + ": " + read.Warning);
    }
    if (limitReached)
        Say(errors, "stopped after " + std::to_string(total) + " records (--max-records)");
    if (!flush() || !output.Commit(error)) {
        if (!outputFailed)
            Say(errors, error);
        return ExitUsageOrFile;
    }
    if (fileError)
        return ExitUsageOrFile;
    return refused > 0 ? ExitInvalidRecord : ExitOk;
}
