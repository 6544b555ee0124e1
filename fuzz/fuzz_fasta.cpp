// Any bytes as a FASTA stream. The first byte picks the coding, the two settings, the size of the
// pieces the stream arrives in and whether it arrives gzip-compressed:
//   bit 0: 3-letter coding   bit 1: lowercase 1-letter codes   bit 2: upper-case 3-letter codes
//   bits 3..5: piece size (1, 2, 3, 7, 64, 4096, 65536 or all at once)
//   bit 6: compressed: two gzip members, and BGZF members read in parts as on threads
//   bit 7: the bytes are also decoded as gzip data as they are
// The records must tile the stream, each residue byte must land in exactly one record, and each
// record's walk must be the window's walk of the same text.

#include "fasta_reader.h"
#include "fuzz_check.h"
#include "gzip_stream.h"
#include "protein.h"
#include "record_walk.h"
#include "shipped_table.h"
#include "stats_input.h"

#include <zlib.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct TRecordCopy {
    bool hasHeader;
    std::string header, body;
    uint64_t offset;

    friend bool operator==(const TRecordCopy&, const TRecordCopy&) = default;
};

void Drain(TFastaReader& reader, std::vector<TRecordCopy>& records, uint64_t base = 0)
{
    TFastaRecord r;
    while (reader.Next(r))
        records.push_back({r.HasHeader, std::string(r.Header), std::string(r.Body), base + r.Offset});
}

std::vector<TRecordCopy> ReadPlain(std::string_view stream, std::size_t piece)
{
    TFastaReader reader(64);
    std::vector<TRecordCopy> records;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
        reader.Feed(stream.substr(at, piece));
        Drain(reader, records);
    }
    reader.Finish();
    Drain(reader, records);
    return records;
}

std::string Gzip(std::string_view bytes)
{
    z_stream z{};
    FUZZ_REQUIRE(deflateInit2(&z, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) == Z_OK);
    std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    FUZZ_REQUIRE(deflate(&z, Z_FINISH) == Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// BGZF as bgzip writes it: members of at most `block` bytes, each naming its size, then an empty
// one. `ends` gets each member's end.
std::string Bgzf(std::string_view bytes, std::size_t block, std::vector<std::size_t>& ends)
{
    std::string out;
    const auto little = [&](uLong value, int count) {
        for (int i = 0; i < count; ++i)
            out += static_cast<char>(value >> (8 * i) & 0xFF);
    };
    for (std::size_t at = 0;; at += block) {
        const std::string_view piece = bytes.substr(std::min(at, bytes.size()), block);
        z_stream z{};
        FUZZ_REQUIRE(deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK);
        std::string deflated(deflateBound(&z, static_cast<uLong>(piece.size())) + 16, '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
        z.avail_in = static_cast<uInt>(piece.size());
        z.next_out = reinterpret_cast<Bytef*>(deflated.data());
        z.avail_out = static_cast<uInt>(deflated.size());
        FUZZ_REQUIRE(deflate(&z, Z_FINISH) == Z_STREAM_END);
        deflated.resize(z.total_out);
        deflateEnd(&z);
        out += std::string_view("\x1F\x8B\x08\x04\0\0\0\0\0\xFF\x06\0BC\x02\0", 16);
        little(deflated.size() + 25, 2);
        out += deflated;
        little(crc32(0, reinterpret_cast<const Bytef*>(piece.data()), static_cast<uInt>(piece.size())), 4);
        little(piece.size(), 4);
        ends.push_back(out.size());
        if (piece.empty())
            return out;
    }
}

// The records as ormidex-stats reads a BGZF file on threads: parts of whole members (`ends`),
// each decoded on its own and cut at its seams; the records inside a part read apart, those
// across its seams by one reader in between.
std::vector<TRecordCopy> ReadParts(std::string_view bgzf, const std::vector<std::size_t>& ends)
{
    std::vector<TRecordCopy> records;
    TFastaReader seam(64);
    uint64_t seamBase = 0;
    uint64_t decodedBefore = 0;
    std::size_t from = 0;
    for (std::size_t k = 0; k < ends.size(); ++k) {
        struct TBufferSink : TByteSink {
            TTextBuffer buffer;
            std::span<char> Space(std::size_t atLeast) override { return buffer.Space(atLeast); }
            bool Commit(std::size_t count) override
            {
                buffer.Advance(count);
                return true;
            }
        } sink;
        TGzipStream stream(sink);
        FUZZ_REQUIRE(stream.Feed(bgzf.substr(from, ends[k] - from)) && stream.Finish());
        from = ends[k];
        const std::string_view bytes = sink.buffer.View();
        const TPartSeams seams = FindPartSeams(bytes, k == 0);
        FUZZ_REQUIRE(seams.HeadEnd <= seams.TailStart && seams.TailStart <= bytes.size());
        FUZZ_REQUIRE(seams.HeadEnd < bytes.size() || seams.TailStart == bytes.size());
        seam.Feed(bytes.substr(0, seams.HeadEnd));
        Drain(seam, records, seamBase);
        if (seams.HeadEnd < bytes.size()) {
            seam.Finish();
            Drain(seam, records, seamBase);
            TFastaReader middle(64); // reads the part in place, as the threads do
            middle.Borrow(bytes.substr(seams.HeadEnd, seams.TailStart - seams.HeadEnd));
            middle.Finish();
            Drain(middle, records, decodedBefore + seams.HeadEnd);
            seam.Restart();
            seam.Feed(bytes.substr(seams.TailStart));
            seamBase = decodedBefore + seams.TailStart;
        }
        decodedBefore += bytes.size();
    }
    seam.Finish();
    Drain(seam, records, seamBase);
    return records;
}

// Decodes gzip data fed in pieces; `ok` tells whether it ended cleanly.
std::vector<TRecordCopy> ReadGzip(std::string_view compressed, std::size_t piece, bool& ok)
{
    struct TReaderSink : TByteSink {
        TFastaReader reader{64};
        std::vector<TRecordCopy> records;
        std::span<char> Space(std::size_t atLeast) override { return reader.Space(atLeast); }
        bool Commit(std::size_t count) override
        {
            reader.Commit(count);
            Drain(reader, records);
            return true;
        }
    } sink;
    TFastaReader& reader = sink.reader;
    std::vector<TRecordCopy>& records = sink.records;
    TGzipStream gzip(sink);
    ok = true;
    for (std::size_t at = 0; ok && at < compressed.size(); at += piece)
        ok = gzip.Feed(compressed.substr(at, piece));
    ok = ok && gzip.Finish();
    FUZZ_REQUIRE(ok == gzip.Error().empty());
    if (ok) {
        reader.Finish();
        Drain(reader, records);
    }
    return records;
}

bool IsLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

// Records follow each other without gap or overlap: '>' header, one line end, body.
void CheckTiling(std::string_view stream, const std::vector<TRecordCopy>& records)
{
    uint64_t at = 0;
    for (std::size_t k = 0; k < records.size(); ++k) {
        const TRecordCopy& r = records[k];
        FUZZ_REQUIRE(r.offset == at);
        FUZZ_REQUIRE(r.hasHeader || k == 0);
        const uint64_t end = k + 1 < records.size() ? records[k + 1].offset : stream.size();
        const std::string_view text = stream.substr(at, end - at);
        std::size_t bodyAt = 0;
        if (r.hasHeader) {
            FUZZ_REQUIRE(text.substr(0, 1 + r.header.size()) == ">" + r.header);
            FUZZ_REQUIRE(r.header.find_first_of("\r\n") == std::string::npos);
            const std::size_t lineEnd = text.size() - 1 - r.header.size() - r.body.size();
            const std::string_view ending = text.substr(1 + r.header.size(), lineEnd);
            FUZZ_REQUIRE(ending == "\n" || ending == "\r\n" || ending == "\r" ||
                         (ending.empty() && end == stream.size()));
            bodyAt = 1 + r.header.size() + lineEnd;
        } else {
            FUZZ_REQUIRE(!text.empty() && text[0] != '>');
        }
        FUZZ_REQUIRE(text.substr(bodyAt) == r.body);
        // No record starts inside a body.
        for (std::size_t i = 0; i < r.body.size(); ++i)
            if (r.body[i] == '>')
                FUZZ_REQUIRE(i > 0 && !IsLineEnd(r.body[i - 1]));
        at = end;
    }
    FUZZ_REQUIRE(at == stream.size());
}

// The residue codes of the stream counted line by line, apart from the reader: every byte of a
// line that does not start with '>', but blanks.
uint64_t ResidueBytes(std::string_view stream)
{
    uint64_t count = 0;
    bool lineStart = true;
    bool header = false;
    for (const char c : stream) {
        if (IsLineEnd(c)) {
            lineStart = true;
            header = false;
            continue;
        }
        if (lineStart)
            header = c == '>';
        lineStart = false;
        count += !header && c != ' ';
    }
    return count;
}

std::string WindowText(std::string_view body)
{
    std::string text = ">x\n";
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] == '\r' && i + 1 < body.size() && body[i + 1] == '\n')
            continue;
        text += body[i] == '\r' ? '\n' : body[i];
    }
    return text;
}

int64_t LineEnds(std::string_view body)
{
    int64_t count = 0;
    for (std::size_t i = 0; i < body.size(); ++i)
        count += body[i] == '\n' || (body[i] == '\r' && (i + 1 == body.size() || body[i + 1] != '\n'));
    return count;
}

void CheckWalks(const std::vector<TRecordCopy>& records, const TWalkOptions& options)
{
    TRecordWalker walker(options, ShippedTable()); // one walker for all, as the program has
    for (const TRecordCopy& r : records) {
        TCounterBlock counters;
        const TRecordWalk walk = walker.Walk(r.body, counters);
        const TPreparedProtein prepared = PrepareProtein(WindowText(r.body));
        FUZZ_REQUIRE(prepared.ProteinSeq == PrepareRecordSequence(r.body));
        TCounterBlock window;
        const TWalkError error = WalkProtein(prepared.ProteinSeq, options, ShippedTable(), TStatistic::Number, window);

        FUZZ_REQUIRE(walk.LineEnds == LineEnds(r.body));
        FUZZ_REQUIRE(walk.Error.Kind == error.Kind);
        FUZZ_REQUIRE(walk.Error.Text() == error.Text());
        if (error.Position >= 1) {
            // The refused code begins at the offset: the codes before it are Position - 1.
            FUZZ_REQUIRE(walk.ErrorOffset >= 0 && static_cast<std::size_t>(walk.ErrorOffset) < r.body.size());
            const auto offset = static_cast<std::size_t>(walk.ErrorOffset);
            FUZZ_REQUIRE(PrepareRecordSequence(r.body.substr(0, offset)).size() + 1 ==
                         static_cast<std::size_t>(error.Position));
            FUZZ_REQUIRE(PrepareRecordSequence(r.body.substr(offset, 1)).size() == 1);
        } else {
            FUZZ_REQUIRE(walk.ErrorOffset == -1);
        }
        if (!error) {
            FUZZ_REQUIRE(counters.ResidueCount == window.ResidueCount);
            FUZZ_REQUIRE(counters.TotalMolWeight == window.TotalMolWeight);
            FUZZ_REQUIRE(counters.AACounts == window.AACounts);
            FUZZ_REQUIRE(counters.AAMolWeights == window.AAMolWeights);
            FUZZ_REQUIRE(std::isfinite(ProteinMolWeight(counters)));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t choice = data[0];
    const TWalkOptions options{(choice & 1) != 0, (choice & 2) != 0, (choice & 4) != 0};
    constexpr std::size_t pieces[] = {1, 2, 3, 7, 64, 4096, 65536, SIZE_MAX};
    const std::size_t piece = pieces[(choice >> 3) & 7];
    const std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);

    const std::vector<TRecordCopy> records = ReadPlain(stream, std::max<std::size_t>(stream.size(), 1));
    FUZZ_REQUIRE(ReadPlain(stream, piece) == records);
    CheckTiling(stream, records);

    uint64_t residues = 0;
    for (const TRecordCopy& r : records)
        residues += PrepareRecordSequence(r.body).size();
    FUZZ_REQUIRE(residues == ResidueBytes(stream));
    CheckWalks(records, options);

    if ((choice & 64) != 0) {
        // Two members when there is room for a cut, as pigz and bgzip write them.
        const std::size_t cut = stream.size() / 2;
        const std::string compressed = Gzip(stream.substr(0, cut)) + Gzip(stream.substr(cut));
        bool ok = false;
        FUZZ_REQUIRE(ReadGzip(compressed, piece, ok) == records);
        FUZZ_REQUIRE(ok);
        // Cut short: an error, and only records that were whole before it.
        const std::vector<TRecordCopy> partial =
            ReadGzip(std::string_view(compressed).substr(0, compressed.size() - 1), piece, ok);
        FUZZ_REQUIRE(!ok);
        FUZZ_REQUIRE(partial.size() <= records.size());
        for (std::size_t k = 0; k < partial.size(); ++k)
            FUZZ_REQUIRE(partial[k] == records[k]);

        // BGZF members (at most about 64), one stream or each its own part.
        std::vector<std::size_t> ends;
        const std::string bgzf = Bgzf(stream, std::max(piece, stream.size() / 64 + 1), ends);
        FUZZ_REQUIRE(ReadGzip(bgzf, piece, ok) == records);
        FUZZ_REQUIRE(ok);
        FUZZ_REQUIRE(ReadParts(bgzf, ends) == records);
    }
    if ((choice & 128) != 0) {
        bool ok = false;
        ReadGzip(stream, piece, ok); // whatever it makes of them, it must not crash or hang
    }
    return 0;
}
