/*
 * Reads a FASTA file into a table of columns with a row of protein properties for each accepted
 * record, and goes back to a file for single records by offset or for a count. ReadProteome
 * chooses between parts read apart (ReadParts), decoded parts whose border records are joined on
 * the calling thread (ReadMembers) and one plain pass (ReadStream). In these a TFastaReader yields
 * records, TTableRows makes rows of them, and refused ones collect in a TRowsOut. Workers fill
 * tables of their own, which the calling thread appends in part order, so rows stay in file order.
 */
#include "proteome_table.h"

#include "compressed_stream.h"
#include "row_options.h"
#include "fasta_reader.h"
#include "gzip_stream.h"
#include "ordered_parts.h"
#include "properties.h"
#include "record_rows.h"
#include "stats_input.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The walk and properties of ormidex-stats --statistics number,properties; class counts follow
// from the 20 letter counts whenever they are wanted.
TStatsOptions RowOptions(const TProteomeReadOptions& options)
{
    TStatsOptions stats;
    stats.Walk = options.Walk;
    stats.Properties.Residues = options.Walk.Residues;
    stats.Properties.PKSet = options.PKSet;
    stats.Columns.Properties = true;
    stats.Format = TFormat::Typed;
    stats.OnInvalid = TOnInvalid::Report;
    return stats;
}

// Ids and descriptions share one text, told apart by their running ends. Id P1 and description
// Kinase in an empty table make the text P1Kinase with ends 2 and 8, and the next id begins at 8.
// Counts holds 20 values a row, so those of row r begin at 20 * r; the other columns grow by one
// entry to stay in step.
void AddRow(const TRow& row, uint64_t offset, TProteomeTable& table)
{
    table.Text.append(row.Id);
    table.IdEnd.push_back(table.Text.size());
    table.Text.append(row.Description);
    table.DescEnd.push_back(table.Text.size());
    table.Offset.push_back(offset);
    const TCounterBlock& counters = *row.Counters;
    const TProteinProperties& p = *row.Properties;
    table.Length.push_back(counters.ResidueCount);
    table.MolWeight.push_back(p.MolWeight);
    table.Pi.push_back(p.IsoelectricPoint);
    table.Charge.push_back(p.ChargeAtPH7);
    table.Gravy.push_back(p.Gravy);
    table.Instability.push_back(p.InstabilityIndex);
    table.Aliphatic.push_back(p.AliphaticIndex);
    table.Aromaticity.push_back(p.Aromaticity);
    table.Extinction.push_back(p.ExtinctionCystines);
    for (std::size_t i = 1; i <= 20; ++i)
        table.Counts.push_back(counters.AACounts[i]);
}

// Rows of the records a reader gives, and the refused ones aside.
class TTableRows {
public:
    TTableRows(const TStatsOptions& options, const TAminoAcids& table)
        : m_writer(options.Format, options.Columns), m_rows(options, table, m_writer)
    {
    }

    void Take(const TFastaRecord& record, uint64_t partBegin, TRowsOut& out, TProteomeTable& into)
    {
        bool goOn = true;
        if (const TRow* row = m_rows.Make(record, out, goOn))
            AddRow(*row, partBegin + record.Offset, into);
    }

private:
    TTableWriter m_writer;
    TRecordRows m_rows;
};

// The refused records of `out`, their lines after `lineEnds` line ends.
void AddRefused(const TRowsOut& out, int64_t lineEnds, TProteomeTable& table)
{
    for (const TRefusedRecord& refused : out.Refused)
        table.Refused.push_back({refused.Id.empty() ? refused.Description : refused.Id, refused.Message,
                                 lineEnds + refused.Line, refused.Column});
    table.Records += out.Records;
    table.HeaderlessRefused = table.HeaderlessRefused || out.HeaderlessRefused;
}

// 0 stands for a size not known: the call failed, or the path is no regular file, as with a pipe.
uint64_t FileSize(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? static_cast<uint64_t>(info.st_size) : 0;
}

TProteomeRead ReadStream(const std::string& path, const TStatsOptions& stats, const TAminoAcids& aminoAcids,
                         const TProteomeProgress& progress)
{
    TProteomeRead result;
    TTableRows rows(stats, aminoAcids);
    TRowsOut out;
    TFastaReader reader(std::size_t{256} << 10);
    // Record offsets count decoded bytes, which cannot be set against a compressed file's size, so
    // the progress callback gets a total of 0 there.
    const uint64_t total = LooksCompressed(path) ? 0 : FileSize(path);
    uint64_t lastOffset = 0;
    int64_t taken = 0;
    const auto drain = [&] {
        TFastaRecord record;
        while (reader.Next(record)) {
            rows.Take(record, 0, out, result.Table);
            lastOffset = record.Offset;
            // The callback is asked once per 4096 records; rows taken before it answers false stay
            // in the table.
            if (++taken % 4096 == 0 && progress && !progress(lastOffset, total)) {
                result.Cancelled = true;
                return false;
            }
        }
        return true;
    };
    const TInputError error = ReadInput(path, reader, drain);
    AddRefused(out, 0, result.Table);
    result.Error = error.Text;
    if (!result.Cancelled && progress && !progress(total, total))
        result.Cancelled = true;
    return result;
}

struct TPart {
    TProteomeTable Table;
    TRowsOut Out;
    std::string Error;
};

// Parts may finish in any order, but this thread waits for them as k = 0, 1, 2 and so on, which
// keeps the rows in file order and makes the running count of line ends right for each part.
TProteomeRead ReadParts(const TSplitInput& split, const TStatsOptions& stats, const TAminoAcids& aminoAcids,
                        unsigned threads, const TProteomeProgress& progress)
{
    TProteomeRead result;
    TOrderedParts<TPart> parts(split.Parts(), 2 * threads + 2);
    const auto count = [&] {
        TTableRows rows(stats, aminoAcids);
        TFastaReader reader(std::size_t{256} << 10);
        parts.CountEach(
            [&](std::size_t k, TPart& part) {
                reader.Restart();
                uint64_t begin = 0; // set before the first drain
                const auto drain = [&] {
                    TFastaRecord record;
                    while (reader.Next(record))
                        rows.Take(record, begin, part.Out, part.Table);
                    return true;
                };
                part.Error = split.ReadPart(k, reader, drain, &begin);
            },
            [](TPart& part) { part.Error = "out of memory"; });
    };
    std::vector<std::thread> workers;
    StartWorkers(workers, threads, count);
    // Destroying a std::thread that was not joined ends the program, so if the loop below throws,
    // the workers must be stopped and joined first. Declared after them, this guard is destroyed
    // before them.
    const TJoinOnThrow joined(workers, [&] { parts.Cancel(); });

    int64_t lineEnds = 0;
    for (std::size_t k = 0; k < split.Parts(); ++k) {
        std::unique_ptr<TPart> part = parts.WaitFor(k);
        bool stop = false;
        try {
            result.Table.Append(part->Table, 0, 0);
            AddRefused(part->Out, lineEnds, result.Table);
        } catch (const std::bad_alloc&) {
            part->Error = "out of memory";
        }
        lineEnds += part->Out.LineEnds;
        // Looked at after the append, so the rows read before the error are kept.
        if (!part->Error.empty()) {
            result.Error = part->Error;
            stop = true;
        } else if (progress && !progress(split.PartEnd(k), split.Size())) {
            result.Cancelled = stop = true;
        }
        part->Table.Clear();
        part->Out.Restart();
        part->Error.clear();
        parts.Written(k, std::move(part), stop);
        if (stop)
            break;
    }
    for (std::thread& worker : workers)
        worker.join();
    return result;
}

// What a worker makes of one decoded part. The bytes travel with the rows because the calling
// thread still has to read those before the first seam and after the last.
struct TMemberPart {
    TDecodedPart Bytes;
    TProteomeTable Table; // the records between the seams, their offsets from the first seam
    TRowsOut Out;
};

// A BGZF file, or one stream decoded on a thread of its own: its parts counted on several threads,
// the records that span two parts read here between them, and every offset and line shifted by
// what the parts before it decoded.
template <typename TInput>
TProteomeRead ReadMembers(TInput& input, const TStatsOptions& stats, const TAminoAcids& aminoAcids, unsigned threads,
                          const TProteomeProgress& progress)
{
    TProteomeRead result;
    TOrderedParts<TMemberPart> parts(input.Parts(), 2 * threads + 2);
    const auto count = [&] {
        TTableRows rows(stats, aminoAcids);
        TFastaReader reader(std::size_t{256} << 10);
        parts.CountEach(
            [&](std::size_t k, TMemberPart& part) {
                part.Bytes.Decode(input, k, reader);
                TFastaRecord record;
                while (reader.Next(record))
                    rows.Take(record, 0, part.Out, part.Table);
            },
            [](TMemberPart& part) { part.Bytes.OutOfMemory(); });
    };
    std::vector<std::thread> workers;
    StartWorkers(workers, threads, count);
    const auto cancel = [&] {
        parts.Cancel();
        input.Cancel();
    };
    const TJoinOnThrow joined(workers, cancel);

    TTableRows seamRows(stats, aminoAcids);
    TFastaReader seam(std::size_t{256} << 10); // the record open between two parts
    TProteomeTable seamTable;
    TRowsOut seamOut;
    // If part 0 has 1000 bytes and its last start at 900, the seam takes bytes 900 to 999 and
    // seamBase is 900. If part 1, as long, has seams at 50 and 950, its first 50 bytes complete
    // that record, whose row gets offset 900; its own rows are shifted by 1050, and the seam
    // starts anew at 1950.
    uint64_t seamBase = 0;    // the seam's first byte in the decoded file
    int64_t seamLineEnds = 0; // line ends before the seam's first line
    const auto drainSeam = [&] {
        TFastaRecord record;
        while (seam.Next(record))
            seamRows.Take(record, 0, seamOut, seamTable);
    };
    uint64_t decoded = 0; // bytes decoded before part k
    for (std::size_t k = 0; k < input.Parts(); ++k) {
        std::unique_ptr<TMemberPart> part = parts.WaitFor(k);
        const std::string_view bytes = part->Bytes.Decoded.View();
        const TPartSeams seams = part->Bytes.Seams;
        const uint64_t partBase = decoded;
        // The '@' test is for the file's first byte alone, so `decoded` must be advanced after
        // this check, not before.
        std::string error =
            decoded == 0 && bytes.starts_with('@') ? std::string(FastqInputError) : BinaryInputError(bytes, decoded);
        decoded += bytes.size();
        if (error.empty()) {
            // The seam takes the head bytes before the part's own error is looked at, so records
            // these bytes complete are kept even when the part broke off.
            seam.Feed(bytes.substr(0, seams.HeadEnd));
            drainSeam();
            error = part->Bytes.Error;
        }
        // With HeadEnd at the part's size no record starts here: the open record runs on, the seam
        // stays open and seamBase keeps pointing at its start.
        if (error.empty() && seams.HeadEnd < bytes.size()) {
            // A record starts in this part: the seam's record is complete.
            seam.Finish();
            drainSeam();
            result.Table.Append(seamTable, 0, seamBase);
            AddRefused(seamOut, seamLineEnds, result.Table);
            // The seam's lines come before the part's. If 40 line ends precede the seam, it holds
            // 6 and the part 100, the part's lines are shifted by 46 and the next seam's by 146.
            const int64_t partLineEnds = seamLineEnds + seamOut.LineEnds;
            result.Table.Append(part->Table, 0, partBase + seams.HeadEnd);
            AddRefused(part->Out, partLineEnds, result.Table);
            seamLineEnds = partLineEnds + part->Out.LineEnds;
            seamTable.Clear();
            seamOut.Restart();
            seam.Restart();
            seam.Feed(bytes.substr(seams.TailStart));
            seamBase = partBase + seams.TailStart;
        }
        bool stop = !error.empty();
        if (stop)
            result.Error = std::move(error);
        else if (progress && !progress(part->Bytes.InputEnd, input.Size()))
            result.Cancelled = stop = true;
        stop = stop || part->Bytes.Past;
        part->Bytes.Recycle();
        part->Table.Clear();
        part->Out.Restart();
        parts.Written(k, std::move(part), stop);
        if (stop)
            break;
    }
    cancel();
    // After an error or a cancel the open record is cut short, and finishing it would put a row of
    // a partial sequence in the table. Past ends the loop as neither of these, so the last record
    // is still finished then.
    if (result.Error.empty() && !result.Cancelled) {
        seam.Finish();
        drainSeam();
    }
    // The records completed before an error, as a stream read keeps them.
    result.Table.Append(seamTable, 0, seamBase);
    AddRefused(seamOut, seamLineEnds, result.Table);
    for (std::thread& worker : workers)
        worker.join();
    return result;
}

} // namespace

void TProteomeTable::Append(const TProteomeTable& other, int64_t lineEnds, uint64_t offset)
{
    // The old length has to be taken before the text grows. Appending Q2Ligase, with ends 2 and 8,
    // to a text of 8 bytes gives ends 10 and 16.
    const uint64_t textBase = Text.size();
    Text.append(other.Text);
    for (const uint64_t end : other.IdEnd)
        IdEnd.push_back(textBase + end);
    for (const uint64_t end : other.DescEnd)
        DescEnd.push_back(textBase + end);
    for (const uint64_t at : other.Offset)
        Offset.push_back(offset + at);
    // A column has to be filled in AddRow, appended here and emptied in Clear, or its entries no
    // longer line up with the rows of the others.
    const auto add = [](auto& to, const auto& from) { to.insert(to.end(), from.begin(), from.end()); };
    add(Length, other.Length);
    add(MolWeight, other.MolWeight);
    add(Pi, other.Pi);
    add(Charge, other.Charge);
    add(Gravy, other.Gravy);
    add(Instability, other.Instability);
    add(Aliphatic, other.Aliphatic);
    add(Aromaticity, other.Aromaticity);
    add(Extinction, other.Extinction);
    add(Counts, other.Counts);
    for (TProteomeRefused refused : other.Refused) {
        refused.Line += lineEnds;
        Refused.push_back(std::move(refused));
    }
    Records += other.Records;
    HeaderlessRefused = HeaderlessRefused || other.HeaderlessRefused;
}

void TProteomeTable::Clear()
{
    Text.clear();
    for (auto* column : {&IdEnd, &DescEnd, &Offset})
        column->clear();
    Length.clear();
    for (auto* column : {&MolWeight, &Pi, &Charge, &Gravy, &Instability, &Aliphatic, &Aromaticity})
        column->clear();
    Extinction.clear();
    Counts.clear();
    Refused.clear();
    Records = 0;
    HeaderlessRefused = false;
}

// With more than one thread the split input is tried first, the member input only when that gives
// nothing, then the stream in parts if the threads allow it; otherwise ReadStream does the work.
// Threads of 0 means the default number. An exception caught here replaces the result, so the rows
// read up to it are lost.
TProteomeRead ReadProteome(const std::string& path, const TAminoAcids& table, const TProteomeReadOptions& options,
                           const TProteomeProgress& progress)
{
    const TStatsOptions stats = RowOptions(options);
    const unsigned threads = options.Threads > 0 ? options.Threads : DefaultThreads();
    try {
        std::unique_ptr<TSplitInput> split;
        std::unique_ptr<TMemberInput> members;
        if (threads > 1 && !(split = TSplitInput::Open(path, options.PartSize)))
            members = TMemberInput::Open(path, options.PartSize);
        if (split)
            return ReadParts(*split, stats, table, threads, progress);
        if (members)
            return ReadMembers(*members, stats, table, threads, progress);
        if (threads > 1 && StreamThreadsFit(threads)) {
            const TOpenInput input(path);
            TStreamParts stream(input, options.PartSize);
            return ReadMembers(stream, stats, table, threads, progress);
        }
        return ReadStream(path, stats, table, progress);
    } catch (const std::bad_alloc&) {
        TProteomeRead failed;
        failed.Error = "out of memory";
        return failed;
    } catch (const std::system_error& e) {
        TProteomeRead failed; // not one thread could start
        failed.Error = e.what();
        return failed;
    }
}

// A plain file is read from the offset on, so the record wanted is at the reader's 0; a compressed
// one is decoded from its start and searched. For offset 5000, want is thus 0 or 5000. An empty
// result comes with `error` set.
std::string ReadRecordAt(const std::string& path, uint64_t offset, std::string& error)
{
    TFastaReader reader(std::size_t{64} << 10);
    std::string text;
    bool found = false;
    const bool gzip = LooksCompressed(path);
    const uint64_t want = gzip ? offset : 0; // a plain file is read from the record on
    const auto take = [&] {
        TFastaRecord record;
        while (reader.Next(record)) {
            if (record.Offset < want)
                continue;
            // HasHeader matters in a plain file: reading starts at the offset whatever is there
            // now, and sequence without a header must not pass for the record.
            if (record.Offset == want && record.HasHeader) {
                text.reserve(record.Header.size() + record.Body.size() + 2);
                text.append(">").append(record.Header).append("\n").append(record.Body);
                found = true;
            }
            return false;
        }
        return true;
    };
    if (!gzip) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            error = std::generic_category().message(errno);
            return {};
        }
        for (uint64_t at = offset;;) {
            const std::span<char> space = reader.Space(std::size_t{64} << 10);
            const ssize_t got = ::pread(fd, space.data(), space.size(), static_cast<off_t>(at));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                // Read before close, which may change errno.
                error = std::generic_category().message(errno);
                ::close(fd);
                return {};
            }
            if (got == 0)
                reader.Finish();
            else
                reader.Commit(static_cast<std::size_t>(got));
            at += static_cast<uint64_t>(got);
            // take runs once more after Finish, since the file's last record is complete only
            // then; the test for the end therefore comes second.
            if (!take() || got == 0)
                break;
        }
        ::close(fd);
    } else {
        const TInputError read = ReadInput(path, reader, take);
        // An error met once the record is in hand does not matter.
        if (!read.Text.empty() && !found) {
            error = read.Text;
            return {};
        }
    }
    if (!found)
        error = "no FASTA record begins at byte " + std::to_string(offset) + "; the file has changed";
    return text;
}

// Sorting the offsets lets one pass over the file serve them all, while each keeps its place in
// the answer. Offsets 900, 0, 900 become (0, 1), (900, 0), (900, 2), and the record at 900 fills
// Texts[0] and Texts[2]. Without columns the record's own text is given, with them a row in the
// format asked for.
TRecordsAt ReadRecordsAt(const std::string& path, const TAminoAcids& table, const TProteomeReadOptions& options,
                         const TColumnChoice* columns, TFormat format, const std::vector<uint64_t>& offsets)
{
    TRecordsAt result;
    result.Texts.resize(offsets.size());
    // Offset, then where it goes: a record asked for twice is written twice.
    std::vector<std::pair<uint64_t, std::size_t>> wanted(offsets.size());
    for (std::size_t i = 0; i < offsets.size(); ++i)
        wanted[i] = {offsets[i], i};
    std::sort(wanted.begin(), wanted.end());
    if (wanted.empty())
        return result;
    try {
        TStatsOptions stats = RowOptions(options);
        if (columns)
            stats.Columns = *columns;
        stats.Format = format;
        const TTableWriter writer(format, stats.Columns);
        TRecordRows rows(stats, table, writer);
        TRowsOut out;
        TTextBuffer row;
        TFastaReader reader(std::size_t{256} << 10);
        std::size_t next = 0;                // in `wanted`: the first offset not passed yet
        std::size_t made = 0;                // offsets whose record was found
        std::size_t skipped = wanted.size(); // the first offset passed without a record there
        const auto drain = [&] {
            TFastaRecord record;
            while (reader.Next(record)) {
                // Offsets before this record that no record began at.
                while (next < wanted.size() && wanted[next].first < record.Offset) {
                    // Keeps the lowest index without a record, for the message: with records at 0
                    // and 900 and offsets 0, 300 and 900 asked for, it becomes 1 and byte 300 is
                    // named.
                    skipped = std::min(skipped, next);
                    ++next;
                }
                if (next == wanted.size() || wanted[next].first != record.Offset)
                    continue;
                std::string text;
                if (columns) {
                    // Only the rows asked for are made: their line numbers are not written.
                    bool goOn = true;
                    out.Clear();
                    // A record that gives no row leaves its text empty, yet counts as found below.
                    if (const TRow* counted = rows.Make(record, out, goOn)) {
                        row.Clear();
                        writer.AppendRow(*counted, row);
                        text = std::string(row.View());
                    }
                } else {
                    text.reserve(record.Header.size() + record.Body.size() + 3);
                    if (record.HasHeader)
                        text.append(">").append(record.Header).append("\n");
                    text.append(record.Body);
                    if (!text.empty() && text.back() != '\n' && text.back() != '\r')
                        text += '\n'; // the file's last record may end without a line end
                }
                for (; next < wanted.size() && wanted[next].first == record.Offset; ++next, ++made)
                    result.Texts[wanted[next].second] = text;
                if (next == wanted.size())
                    return false;
            }
            return true;
        };
        const TInputError error = ReadInput(path, reader, drain);
        // Offsets past the last record read were not stepped over by the loop: next is the first
        // of them.
        skipped = std::min(skipped, next);
        if (made < wanted.size())
            result.Error = !error.Text.empty() ? error.Text
                                               : "no FASTA record begins at byte " +
                                                     std::to_string(wanted[skipped].first) + "; the file has changed";
    } catch (const std::bad_alloc&) {
        result.Error = "out of memory";
    }
    return result;
}

// Counts headers, so sequence before the first header is no record here, and the continued pieces
// of a long body add nothing. Reading ends when atMost is reached; with 0 or less the count never
// equals it and the whole file is read. -1 means a read error.
int64_t CountFastaRecords(const std::string& path, int64_t atMost)
{
    TFastaReader reader(std::size_t{256} << 10);
    // Bodies pass in pieces and headers are dropped as they come: nothing of a record is held.
    reader.SetPieceSize(std::size_t{1} << 20);
    reader.CutHeadersAt(0);
    int64_t records = 0;
    const auto drain = [&] {
        TFastaRecord record;
        while (reader.Next(record))
            if (record.HasHeader && !record.Continued && ++records == atMost)
                return false;
        return true;
    };
    const TInputError error = ReadInput(path, reader, drain);
    return error.Text.empty() ? records : -1;
}
