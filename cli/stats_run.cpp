/*
 * Computes the statistics of the inputs' records and writes them as one table to standard output
 * or a file. RunStats finds and loads the amino-acid table, refuses an output that is also an
 * input, and hands over to TStatsRun. There Run passes each input to ReadInput, whose drain gives
 * the completed records to Take; Take walks a record, fills a row and appends it to m_rows, which
 * is written out when it reaches FlushAt and at the end. Take sets m_stop to end the whole run
 * early, and the failure flags and the invalid count decide the exit status.
 */
#include "stats_run.h"

#include "amino_acids.h"
#include "fasta_reader.h"
#include "properties.h"
#include "record_walk.h"
#include "stats_input.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t FlushAt = std::size_t{1} << 20;

void Say(std::FILE* errors, const std::string& line)
{
    std::fprintf(errors, "ormidex-stats: %s\n", line.c_str());
}

std::string InputName(const std::string& path)
{
    return path == "-" ? "standard input" : path;
}

std::string ErrorText(int errorNumber)
{
    return std::generic_category().message(errorNumber);
}

// Standard output or a file, written in large pieces.
class TOutput {
public:
    TOutput() = default;
    ~TOutput()
    {
        // Descriptors 0 to 2 belong to the process, and -1 means closed or not opened, so only a
        // file opened here is closed.
        if (m_fd > STDOUT_FILENO)
            ::close(m_fd);
    }
    TOutput(const TOutput&) = delete;
    TOutput& operator=(const TOutput&) = delete;

    bool Open(const std::string& path, std::string& error)
    {
        m_name = path.empty() ? "standard output" : path;
        // O_TRUNC empties an existing file at once, which is why RunStats compares the output with
        // the inputs before this runs.
        if (!path.empty())
            m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (m_fd < 0)
            error = m_name + ": " + ErrorText(errno);
        return m_fd >= 0;
    }

    // Writes and empties the text.
    bool Write(TTextBuffer& text, std::string& error)
    {
        const std::string_view bytes = text.View();
        std::size_t done = 0;
        // write may take only part of the bytes, for example 64 KiB of 1 MiB into a pipe, so the
        // loop goes on from where it stopped.
        while (done < bytes.size()) {
            const ssize_t wrote = ::write(m_fd, bytes.data() + done, bytes.size() - done);
            if (wrote < 0 && errno == EINTR)
                continue;
            // A return of 0 sets no errno, so EIO stands in to keep the loop from spinning and the
            // message from naming a stale error.
            if (wrote <= 0) {
                error = m_name + ": " + ErrorText(wrote < 0 ? errno : EIO);
                return false;
            }
            done += static_cast<std::size_t>(wrote);
        }
        text.Clear();
        return true;
    }

    bool Close(std::string& error)
    {
        if (m_fd > STDOUT_FILENO) {
            const int fd = m_fd;
            // Cleared before the close, so the destructor does not close the same number again
            // even when the close fails. The result matters because some file systems report a
            // failed write only now.
            m_fd = -1;
            if (::close(fd) != 0) {
                error = m_name + ": " + ErrorText(errno);
                return false;
            }
        }
        return true;
    }

private:
    int m_fd = STDOUT_FILENO;
    std::string m_name;
};

// Compares device and inode, so links and different spellings of one path are recognised. An
// output that does not exist yet fails stat and matches nothing.
bool SameFile(const std::string& a, const std::string& b)
{
    struct stat sa{};
    struct stat sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

class TStatsRun {
public:
    TStatsRun(const TStatsOptions& options, const TAminoAcids& table, std::FILE* errors)
        : m_options(options), m_table(table), m_errors(errors), m_walker(options.Walk, table),
          m_writer(options.Format, options.Columns)
    {
        // Room for 64 KiB beyond the flush mark: the row that crosses the mark usually fits
        // without the buffer having to grow.
        m_rows.Room(FlushAt + 64 * 1024);
    }

    int Run()
    {
        std::string error;
        if (!m_output.Open(m_options.Output, error))
            return Fail(error);
        m_writer.AppendHeader(m_rows);

        TInputOptions inputOptions;
        if (m_options.Progress)
            inputOptions.ProgressTerminal = m_errors;
        for (const std::string& path : m_options.Inputs) {
            m_file = InputName(path);
            // Line numbers, the record count and the headerless note are per input; m_records and
            // m_invalid run on over the inputs.
            m_line = 1;
            m_fileRecords = 0;
            m_headerlessRefused = false;
            TFastaReader reader;
            const auto drain = [&] {
                TFastaRecord record;
                while (!m_stop && reader.Next(record))
                    Take(record);
                return !m_stop;
            };
            const std::string readError = ReadInput(path, reader, drain, inputOptions);
            // After a stop the input was not read to its end, so a message such as "no FASTA
            // records" could be untrue, and the remaining inputs are not opened.
            if (m_stop)
                break;
            if (!readError.empty()) {
                Say(m_errors, m_file + ": " + readError);
                // An unreadable input does not end the run: the rows of records completed before
                // the error stay, the next input follows, and the exit status tells of it.
                m_fileError = true;
            } else if (m_fileRecords == 0) {
                Say(m_errors, m_file + ": no FASTA records");
            }
            if (m_headerlessRefused)
                Say(m_errors, m_file + ": does not begin with a '>' header line; its text before the first "
                                       "header was read as one protein");
        }

        // Also reached after a stop at an invalid record, so the rows before that record are still
        // written. After a failed write nothing more is tried, and Take has already given the
        // reason.
        if (!m_outputFailed && (!m_output.Write(m_rows, error) || !m_output.Close(error)))
            return Fail(error);
        if (m_outputFailed)
            return ExitUsageOrFile;
        // Under Fail the one bad record has been reported with its place, so no summary is needed.
        if (m_invalid > 0 && m_options.OnInvalid != TOnInvalid::Fail)
            Say(m_errors, std::to_string(m_invalid) + " of " + std::to_string(m_records) +
                              " records have an invalid code" +
                              (m_options.OnInvalid == TOnInvalid::Skip ? " and were skipped" : ""));
        // An unreadable input outranks invalid records in the exit status.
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

    void Take(const TFastaRecord& record)
    {
        const int64_t headerLine = m_line;
        const int64_t bodyLine = record.HasHeader ? m_line + 1 : m_line;
        m_counters.Zero();
        const TRecordWalk walk = m_walker.Walk(record.Body, m_counters);
        m_line = bodyLine + walk.LineEnds;
        // Blank lines before the first header are no protein.
        if (!record.HasHeader && !walk.Error && m_counters.ResidueCount == 0)
            return;
        ++m_records;
        ++m_fileRecords;

        // Id and Description are views into the record's header, so the row must be appended
        // before this call returns.
        TRow row;
        row.File = m_file;
        if (record.HasHeader)
            SplitHeader(record.Header, row.Id, row.Description);
        else
            row.Description = SomeUnknownProtein;

        std::string message;
        if (walk.Error) {
            ++m_invalid;
            m_headerlessRefused = m_headerlessRefused || !record.HasHeader;
            message = walk.Error.Text() + "!";
            row.Error = message;
            row.Line = headerLine;
            // A negative offset means the error has no single position: the row then names the
            // header's line and no column.
            if (walk.ErrorOffset >= 0) {
                const TLineColumn at = LineColumnAt(record.Body, static_cast<std::size_t>(walk.ErrorOffset));
                row.Line = bodyLine + at.LineEnds;
                row.Column = at.Column;
            }
            // Skip leaves no row and Fail stops the run; in the remaining mode the row is written
            // with its error and without counters, which empties its count columns.
            if (m_options.OnInvalid == TOnInvalid::Skip)
                return;
            if (m_options.OnInvalid == TOnInvalid::Fail) {
                std::string place = m_file + ":" + std::to_string(row.Line);
                if (row.Column > 0)
                    place += ":" + std::to_string(row.Column);
                Say(m_errors, place + ": " + std::string(record.HasHeader ? row.Id : row.Description) + ": " +
                                  message);
                m_stop = true;
                return;
            }
        } else {
            // The class counts are derived from the counters already filled, and only when a class
            // column is wanted.
            if (m_options.Columns.AnyClass())
                TallyClassesFromLetters(m_table, m_counters);
            row.Counters = &m_counters;
            // Properties need the decoded residues, a further pass over the body, so they are
            // computed only on request.
            if (m_options.Columns.Properties) {
                m_properties = ComputeProperties(
                    DecodeResidues(PrepareRecordSequence(record.Body), m_options.Walk, m_table), m_table);
                row.Properties = &m_properties;
            }
        }
        m_writer.AppendRow(row, m_rows);
        if (m_rows.Size() >= FlushAt) {
            std::string error;
            if (!m_output.Write(m_rows, error)) {
                Say(m_errors, error);
                // m_stop ends the reading, while m_outputFailed keeps Run from writing the same
                // buffer again.
                m_outputFailed = m_stop = true;
            }
        }
    }

    // The options and the table are held by reference and must outlive the run; in RunStats both
    // do.
    const TStatsOptions& m_options;
    const TAminoAcids& m_table;
    std::FILE* m_errors;
    TRecordWalker m_walker;
    TTableWriter m_writer;
    TOutput m_output;
    TTextBuffer m_rows;
    TCounterBlock m_counters;
    TProteinProperties m_properties;

    std::string m_file;
    int64_t m_line = 1; // where the next record begins
    int64_t m_fileRecords = 0;
    bool m_headerlessRefused = false;
    int64_t m_records = 0;
    int64_t m_invalid = 0;
    bool m_fileError = false;
    bool m_outputFailed = false;
    bool m_stop = false;
};

} // namespace

// The working directory comes first, then the share directory beside the program's own:
// /usr/bin/ormidex-stats gives /usr/share/ormidex/aa.txt. If the /proc link cannot be read, only
// the first remains.
std::vector<std::string> DataFileCandidates()
{
    std::vector<std::string> candidates{"aa.txt"};
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error)
        candidates.push_back((exe.parent_path() / ".." / "share" / "ormidex" / "aa.txt").lexically_normal().string());
    return candidates;
}

int RunStats(const TStatsOptions& options, std::FILE* errors)
{
    std::string dataFile = options.DataFile;
    if (dataFile.empty()) {
        const std::vector<std::string> candidates = DataFileCandidates();
        for (const std::string& candidate : candidates) {
            std::error_code error;
            // The overload with an error code returns false instead of throwing when a place
            // cannot be examined, so the search goes on.
            if (std::filesystem::exists(candidate, error)) {
                dataFile = candidate;
                break;
            }
        }
        if (dataFile.empty()) {
            std::string places;
            for (const std::string& candidate : candidates)
                places += (places.empty() ? "" : ", ") + candidate;
            Say(errors, "cannot find the amino-acid table (looked for " + places + "); give it with --data FILE");
            return ExitUsageOrFile;
        }
    }
    TAminoAcids table;
    // The presets go in first and the file is loaded over them.
    WritePresetAminoAcids(table);
    if (const TLoadResult loaded = LoadAminoAcids(table, dataFile); !loaded.Ok) {
        Say(errors, dataFile + ": " + loaded.Message);
        return ExitUsageOrFile;
    }

    // Must come before TStatsRun opens the output, which would empty the input. "-" is not a path
    // and is left out.
    if (!options.Output.empty())
        for (const std::string& input : options.Inputs)
            if (input != "-" && SameFile(input, options.Output)) {
                Say(errors, options.Output + ": the output file is also an input");
                return ExitUsageOrFile;
            }

    return TStatsRun(options, table, errors).Run();
}
