// Any bytes as a FASTA stream whose bodies are handed over in pieces, as ormidex-stats reads a
// long protein. The first byte picks the coding and the residue set, the second how the stream
// is cut:
//   byte 0, bit 0: 3-letter coding   bit 1: lowercase 1-letter codes   bit 2: upper-case 3-letter
//           codes   bit 3: the extended residue set   bit 4: only the columns of --statistics number
//   byte 1, bits 0..3: the size of the body pieces (1 .. 16 bytes)   bits 4..7: the size of the
//           pieces the stream arrives in (1 .. 16 bytes)
// The rows, refused records and line numbers must be byte for byte those of every record read
// whole and computed as the window computes it (prepared, walked, decoded, its pairs counted from
// the decoded residues); and each body cut in two at every point (at 64 points for a long one)
// must walk as the whole body. The same bytes, after a first record that fills the first part,
// are cut into parts as a stream's reading thread cuts them (parts of 1 .. 16 bytes, from byte 1
// bits 0..3): together they are the stream, each ends where a record starts unless none starts
// in it, and its seams are its first and last record starts (for inputs of a size divisible by 8).

#include "fasta_reader.h"
#include "fuzz_check.h"
#include "input_kind.h"
#include "properties.h"
#include "protein.h"
#include "record_rows.h"
#include "record_walk.h"
#include "shipped_table.h"
#include "stats_table.h"
#include "stream_parts.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

struct TRows {
    std::string text;
    std::vector<std::string> refused; // message, line and column of each, with where it goes
    int64_t records = 0;
    int64_t lineEnds = 0;
};

std::string Describe(const TRowsOut& out)
{
    std::string refused;
    for (const TRefusedRecord& r : out.Refused)
        refused += std::to_string(r.At) + " " + r.Id + " " + r.Description + " " + r.Message + " " +
                   std::to_string(r.Line) + ":" + std::to_string(r.Column) + "\n";
    return refused;
}

// The body offset of the 1-based position among its kept bytes.
int64_t OffsetOfPosition(std::string_view body, int32_t position)
{
    int32_t kept = 0;
    for (std::size_t i = 0; i < body.size(); ++i)
        if (!IsDroppedFromSequence(body[i], TLineEnds::LfOrCr) && ++kept == position)
            return static_cast<int64_t>(i);
    return -1;
}

// One record as the window computes it, its row or its refusal in `out`, as TRecordRows does.
void ReferenceRow(const TFastaRecord& record, const TStatsOptions& options, const TTableWriter& writer, TRowsOut& out)
{
    const TAminoAcids& table = ShippedTable();
    const int64_t headerLine = out.LineEnds + 1;
    const int64_t bodyLine = record.HasHeader ? headerLine + 1 : headerLine;
    const std::size_t stop = TrailingStopAt(record.Body, options.Walk.Residues);
    const std::string_view walked = record.Body.substr(0, stop);
    const std::string prepared = PrepareRecordSequence(walked);
    TCounterBlock counters;
    const TWalkError error = WalkProtein(prepared, options.Walk, table, TStatistic::Number, counters);
    out.LineEnds = bodyLine - 1 + LineColumnAt(record.Body, record.Body.size()).LineEnds;
    if (!record.HasHeader && !error && counters.ResidueCount == 0)
        return;
    ++out.Records;
    TRow row;
    if (record.HasHeader)
        SplitHeader(record.Header, row.Id, row.Description);
    else
        row.Description = SomeUnknownProtein;
    if (error) {
        TRefusedRecord& refused = out.Refused.emplace_back();
        refused.At = out.Text.Size();
        refused.Id = row.Id;
        refused.Description = row.Description;
        refused.Message = error.Text() + "!";
        refused.Line = headerLine;
        if (error.Position >= 1) {
            const int64_t offset = OffsetOfPosition(walked, error.Position);
            FUZZ_REQUIRE(offset >= 0);
            const TLineColumn at = LineColumnAt(record.Body, static_cast<std::size_t>(offset));
            refused.Line = bodyLine + at.LineEnds;
            refused.Column = at.Column;
        }
        out.HeaderlessRefused = out.HeaderlessRefused || !record.HasHeader;
        return;
    }
    if (options.Columns.AnyClass())
        TallyClassesFromLetters(table, counters);
    row.Counters = &counters;
    row.Stop = stop != std::string_view::npos;
    TProteinProperties properties;
    if (options.Columns.Properties) {
        properties = ComputeProperties(DecodeResidues(prepared, options.Walk, table), table, options.Properties);
        row.Properties = &properties;
    }
    TPeptideProperties peptide;
    if (options.Columns.Peptide) {
        TPeptideOptions peptideOptions;
        peptideOptions.HMomentWindow = options.HMomentWindow;
        peptideOptions.Extended = options.Properties.Residues == TResidueSet::Extended;
        peptide = ComputePeptideProperties(DecodeResidues(prepared, options.Walk, table), ProteinMolWeight(counters),
                                           peptideOptions);
        row.Peptide = &peptide;
    }
    writer.AppendRow(row, out.Text);
}

// Every cut of the body in two walks as the whole body, the pairs included.
void CheckCuts(std::string_view body, const TWalkOptions& options, std::size_t seed)
{
    TRecordWalker walker(options, ShippedTable());
    TCounterBlock whole;
    TPairFacts wholePairs;
    walker.Begin(whole, &wholePairs, options.Residues);
    walker.Feed(body, true);
    const TRecordWalk expected = walker.End();
    const std::size_t step = body.size() <= 256 ? 1 : body.size() / 64 + seed % 7;
    for (std::size_t cut = 0; cut <= body.size(); cut += step) {
        TCounterBlock counters;
        TPairFacts pairs;
        walker.Begin(counters, &pairs, options.Residues);
        walker.Feed(body.substr(0, cut));
        walker.Feed(body.substr(cut), true);
        const TRecordWalk walk = walker.End();
        FUZZ_REQUIRE(walk.Error.Kind == expected.Error.Kind);
        FUZZ_REQUIRE(walk.Error.Text() == expected.Error.Text());
        FUZZ_REQUIRE(walk.Stop == expected.Stop);
        FUZZ_REQUIRE(walk.LineEnds == expected.LineEnds);
        FUZZ_REQUIRE(walk.ErrorOffset == expected.ErrorOffset);
        FUZZ_REQUIRE(walk.ErrorAt.LineEnds == expected.ErrorAt.LineEnds);
        FUZZ_REQUIRE(walk.ErrorAt.Column == expected.ErrorAt.Column);
        if (expected.Error)
            continue;
        FUZZ_REQUIRE(counters.ResidueCount == whole.ResidueCount);
        FUZZ_REQUIRE(counters.TotalMolWeight == whole.TotalMolWeight); // the same sums in the same order
        FUZZ_REQUIRE(counters.AACounts == whole.AACounts);
        FUZZ_REQUIRE(counters.AAMolWeights == whole.AAMolWeights);
        FUZZ_REQUIRE(counters.ExtendedCounts == whole.ExtendedCounts);
        FUZZ_REQUIRE(pairs == wholePairs);
    }
}

bool StartsRecord(std::string_view text, std::size_t at)
{
    return at < text.size() && text[at] == '>' && (at == 0 || text[at - 1] == '\n' || text[at - 1] == '\r');
}

// `stream` after a first record of 64 KiB, as a reading thread cuts it in parts of `step` bytes.
void CheckStreamParts(std::string_view stream, std::size_t step)
{
    const std::string text = ">first\n" + std::string(BinaryProbe, 'A') + "\n" + std::string(stream);
    const int fd = ::memfd_create("stream", 0);
    FUZZ_REQUIRE(fd >= 0);
    FUZZ_REQUIRE(::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()));
    FUZZ_REQUIRE(::lseek(fd, 0, SEEK_SET) == 0);
    {
        const TOpenInput input("/proc/self/fd/" + std::to_string(fd));
        TStreamParts parts(input, step);
        std::size_t begin = 0;
        for (std::size_t k = 0;; ++k) {
            TDecodedPart part;
            parts.Take(k, part);
            if (part.Past)
                break;
            const std::string_view bytes = part.Decoded.View();
            const std::size_t end = begin + bytes.size();
            FUZZ_REQUIRE(!bytes.empty() && end <= text.size() && part.Error.empty());
            FUZZ_REQUIRE(bytes == std::string_view(text).substr(begin, bytes.size()));
            std::size_t first = bytes.size(), last = bytes.size();
            for (std::size_t at = begin; at < end; ++at)
                if (StartsRecord(text, at)) {
                    first = std::min(first, at - begin);
                    last = at - begin;
                }
            const std::size_t headEnd = k == 0 ? 0 : first;
            const std::size_t lastStart = last < bytes.size() && last > headEnd ? last : headEnd;
            FUZZ_REQUIRE(part.Seams.HeadEnd == headEnd);
            if (end < text.size()) {
                FUZZ_REQUIRE(part.Seams.TailStart == (StartsRecord(text, end) ? bytes.size() : lastStart));
                // Not cut at a record start only when none past the first part's minimum was there.
                for (std::size_t at = begin + (k == 0 ? BinaryProbe : 1); !StartsRecord(text, end) && at < end; ++at)
                    FUZZ_REQUIRE(!StartsRecord(text, at));
            } else {
                FUZZ_REQUIRE(part.Seams.TailStart == bytes.size() || part.Seams.TailStart == lastStart);
            }
            begin = end;
            part.Recycle();
        }
        FUZZ_REQUIRE(begin == text.size());
    }
    ::close(fd);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    TStatsOptions options;
    options.Walk.Code3 = (data[0] & 1) != 0;
    options.Walk.LowercaseCode1 = (data[0] & 2) != 0;
    options.Walk.UppercaseCode3 = (data[0] & 4) != 0;
    options.Walk.Residues = (data[0] & 8) != 0 ? TResidueSet::Extended : TResidueSet::Standard;
    options.Properties.Residues = options.Walk.Residues;
    if ((data[0] & 16) == 0) {
        FUZZ_REQUIRE(!ParseStatistics("all", options.Columns));
        options.Columns.ChargePHs = {4.5};
    }
    options.Columns.Extended = options.Walk.Residues == TResidueSet::Extended;
    const std::size_t bodyPiece = (data[1] & 15u) + 1;
    const std::size_t feed = (data[1] >> 4) + 1u;
    const std::string_view stream(reinterpret_cast<const char*>(data) + 2, size - 2);
    const TTableWriter writer(TFormat::Tsv, options.Columns);

    // Every record whole, computed as the window computes it.
    TRowsOut expected;
    {
        TFastaReader reader(64);
        reader.Feed(stream);
        reader.Finish();
        TFastaRecord record;
        std::size_t seed = 0;
        while (reader.Next(record)) {
            ReferenceRow(record, options, writer, expected);
            CheckCuts(record.Body, options.Walk, seed++);
        }
    }

    // The stream in small pieces, each body handed over in pieces.
    TRowsOut streamed;
    {
        TRecordRows rows(options, ShippedTable(), writer);
        TFastaReader reader(16);
        reader.SetPieceSize(bodyPiece);
        const auto drain = [&] {
            TFastaRecord record;
            while (reader.Next(record))
                rows.Take(record, streamed);
        };
        std::size_t longestLine = 0;
        for (std::size_t at = 0; at < stream.size();) {
            const std::size_t end = std::min(stream.find_first_of("\r\n", at), stream.size());
            longestLine = std::max(longestLine, end - at);
            at = end + 1;
        }
        for (std::size_t at = 0; at < stream.size(); at += feed) {
            reader.Feed(stream.substr(at, feed));
            drain();
            // Only a header, the open piece and what arrived last are held, never a whole body.
            FUZZ_REQUIRE(reader.Capacity() <= 4 * (longestLine + bodyPiece + feed + 16));
        }
        reader.Finish();
        drain();
    }
    FUZZ_REQUIRE(streamed.Text.View() == expected.Text.View());
    FUZZ_REQUIRE(Describe(streamed) == Describe(expected));
    FUZZ_REQUIRE(streamed.Records == expected.Records);
    FUZZ_REQUIRE(streamed.LineEnds == expected.LineEnds);
    FUZZ_REQUIRE(streamed.HeaderlessRefused == expected.HeaderlessRefused);
    // Slow (a thread hands over each part): for one input in eight.
    if (size % 8 == 0)
        CheckStreamParts(stream, bodyPiece);
    return 0;
}
