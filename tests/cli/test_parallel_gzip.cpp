// Decoding gzip from a deflate block start with the window before it unknown, against zlib: zlib
// tells where its blocks start (inflate with Z_BLOCK) and what they decode to.

#include "deflate_chunk.h"
#include "parallel_gzip.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<uint8_t> Gzip(const std::string& text, int level, int strategy)
{
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, 15 + 16, 9, strategy), Z_OK);
    std::vector<uint8_t> out(deflateBound(&z, static_cast<uLong>(text.size())) + 64);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

struct TBlockStart {
    uint64_t Bit;       // in the gzip data
    std::size_t Output; // bytes decoded before it
};

// Where zlib finds each block of a one-member gzip file to start, and every byte it decodes.
std::vector<TBlockStart> ZlibBlockStarts(const std::vector<uint8_t>& gzip, std::string& decoded)
{
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, 15 + 16), Z_OK);
    z.next_in = const_cast<Bytef*>(gzip.data());
    z.avail_in = static_cast<uInt>(gzip.size());
    std::vector<TBlockStart> starts;
    std::string room(1 << 16, '\0');
    for (int status = Z_OK; status == Z_OK;) {
        z.next_out = reinterpret_cast<Bytef*>(room.data());
        z.avail_out = static_cast<uInt>(room.size());
        status = inflate(&z, Z_BLOCK);
        decoded.append(room.data(), room.size() - z.avail_out);
        // After a block's end (or the header), before the next block: unless the last one ended.
        if (status == Z_OK && (z.data_type & 128) != 0 && (z.data_type & 64) == 0)
            starts.push_back({uint64_t{z.total_in} * 8 - static_cast<unsigned>(z.data_type & 7), decoded.size()});
        EXPECT_TRUE(status == Z_OK || status == Z_STREAM_END) << z.msg;
    }
    inflateEnd(&z);
    return starts;
}

// Protein-like text: random residues under repeated headers.
std::string Proteins(int records)
{
    std::mt19937 random(11);
    std::string text;
    for (int i = 0; i < records; ++i) {
        text += ">sp|P" + std::to_string(10000 + i) + "|PROT_HUMAN Protein " + std::to_string(i) + " OS=Homo sapiens\n";
        for (int k = 0; k < 300; ++k)
            text += "ACDEFGHIKLMNPQRSTVWY"[random() % 20];
        text += '\n';
    }
    return text;
}

struct TCase {
    const char* Name;
    std::string Text;
    int Level;
    int Strategy;
};

std::vector<TCase> Cases()
{
    // A run of more matches than a block holds: a block starts inside it.
    const std::string runs = Proteins(300) + ">run\n" + std::string(std::size_t{12} << 20, 'A') + "\n" + Proteins(300);
    return {
        {"level 6", Proteins(2000), 6, Z_DEFAULT_STRATEGY},
        {"level 1", Proteins(2000), 1, Z_DEFAULT_STRATEGY},
        {"stored", Proteins(1200), 0, Z_DEFAULT_STRATEGY},
        {"long run", runs, 6, Z_DEFAULT_STRATEGY},
    };
}

// The symbols of `chunk` as bytes, its markers taken from the 32 KiB of `before` that end it.
std::string Resolve(const TDeflateChunk& chunk, std::string_view before, int& markers)
{
    std::string bytes;
    markers = 0;
    for (std::size_t i = chunk.Base; i < chunk.Out.size(); ++i) {
        const uint16_t symbol = chunk.Out[i];
        if (symbol < DeflateMarker) {
            bytes += static_cast<char>(symbol);
            continue;
        }
        ++markers;
        const std::size_t back = DeflateWindow - (symbol - DeflateMarker);
        if (back > before.size())
            return "a marker before the data";
        bytes += before[before.size() - back];
    }
    return bytes;
}

// The type of the block whose header is at `bit`: 0 stored, 1 fixed, 2 dynamic.
unsigned BlockType(const std::vector<uint8_t>& data, uint64_t bit)
{
    unsigned bits = 0;
    for (unsigned i = 0; i < 3; ++i)
        bits |= (data[(bit + i) / 8] >> ((bit + i) % 8) & 1u) << i;
    return bits >> 1;
}

} // namespace

// Every block start zlib finds (but for one followed by a fixed block, which the search does not
// take as proof) is found from itself, and none is passed over from the block before.
TEST(DeflateChunk, FindsTheBlockStartsZlibFinds)
{
    for (const TCase& c : Cases()) {
        const std::vector<uint8_t> gzip = Gzip(c.Text, c.Level, c.Strategy);
        std::string decoded;
        const std::vector<TBlockStart> starts = ZlibBlockStarts(gzip, decoded);
        ASSERT_EQ(decoded, c.Text) << c.Name;
        ASSERT_GT(starts.size(), 3u) << c.Name;
        const uint64_t end = uint64_t{gzip.size()} * 8;
        for (std::size_t k = 1; k < starts.size(); ++k) {
            if (BlockType(gzip, starts[k].Bit) == 1 ||
                (k + 1 < starts.size() && BlockType(gzip, starts[k + 1].Bit) == 1))
                continue;
            EXPECT_TRUE(LooksLikeBlockStart(gzip, starts[k].Bit)) << c.Name << ", block " << k;
            EXPECT_LE(FindBlockStart(gzip, starts[k - 1].Bit + 1, end), starts[k].Bit) << c.Name << ", block " << k;
        }
    }
}

// Decoded from any block start with the window unknown, then resolved with zlib's bytes before
// it: zlib's bytes from there, with the trailer's CRC and length. Back-references that reach
// before the start leave markers (in a long run, a marker copied on and on).
TEST(DeflateChunk, MarkersResolveToZlibsBytes)
{
    for (const TCase& c : Cases()) {
        const std::vector<uint8_t> gzip = Gzip(c.Text, c.Level, c.Strategy);
        std::string decoded;
        const std::vector<TBlockStart> starts = ZlibBlockStarts(gzip, decoded);
        int withMarkers = 0;
        TDeflateChunk chunk;
        for (std::size_t k = 1; k < starts.size(); k += std::max<std::size_t>(1, starts.size() / 7)) {
            DecodeChunk(gzip, starts[k].Bit, UINT64_MAX, nullptr, std::size_t{1} << 30, chunk);
            ASSERT_EQ(chunk.End, TChunkEnd::StreamEnd) << c.Name << ", block " << k;
            int markers = 0;
            const std::string bytes = Resolve(chunk, std::string_view(decoded).substr(0, starts[k].Output), markers);
            EXPECT_TRUE(bytes == decoded.substr(starts[k].Output)) << c.Name << ", block " << k;
            withMarkers += markers > 0;
            ASSERT_EQ(chunk.Trailers.size(), 1u);
            EXPECT_EQ(chunk.Trailers[0].Size, static_cast<uint32_t>(c.Text.size()));
            EXPECT_EQ(chunk.Trailers[0].Crc,
                      static_cast<uint32_t>(
                          crc32(0, reinterpret_cast<const Bytef*>(c.Text.data()), static_cast<uInt>(c.Text.size()))));
            // Stopped at the next block start instead, it decodes what zlib decodes up to there.
            if (k + 1 < starts.size()) {
                DecodeChunk(gzip, starts[k].Bit, starts[k].Bit + 1, nullptr, std::size_t{1} << 30, chunk);
                EXPECT_EQ(chunk.End, TChunkEnd::Stop);
                EXPECT_EQ(chunk.EndBit, starts[k + 1].Bit);
                EXPECT_EQ(chunk.Decoded(), starts[k + 1].Output - starts[k].Output);
            }
        }
        if (c.Level > 0) {
            EXPECT_GT(withMarkers, 0) << c.Name;
        }
    }
}

// A known window: what zlib decodes; one that is too short for a reference: refused, as zlib
// refuses a distance too far back.
TEST(DeflateChunk, AKnownWindowDecodesAsZlibAndBoundsReferences)
{
    const std::string text = Proteins(2000);
    const std::vector<uint8_t> gzip = Gzip(text, 6, Z_DEFAULT_STRATEGY);
    std::string decoded;
    const std::vector<TBlockStart> starts = ZlibBlockStarts(gzip, decoded);
    ASSERT_GT(starts.size(), 3u);
    const TBlockStart& start = starts[2];
    const std::vector<uint8_t> window(decoded.begin() + static_cast<std::ptrdiff_t>(start.Output - DeflateWindow),
                                      decoded.begin() + static_cast<std::ptrdiff_t>(start.Output));
    TDeflateChunk chunk;
    DecodeChunk(gzip, start.Bit, UINT64_MAX, &window, std::size_t{1} << 30, chunk);
    ASSERT_EQ(chunk.End, TChunkEnd::StreamEnd);
    std::string bytes;
    for (std::size_t i = chunk.Base; i < chunk.Out.size(); ++i) {
        ASSERT_LT(chunk.Out[i], DeflateMarker);
        bytes += static_cast<char>(chunk.Out[i]);
    }
    EXPECT_TRUE(bytes == decoded.substr(start.Output));
    const std::vector<uint8_t> none;
    DecodeChunk(gzip, start.Bit, UINT64_MAX, &none, std::size_t{1} << 30, chunk);
    EXPECT_EQ(chunk.End, TChunkEnd::Corrupt);
}

// The parts of a file, decoded on several threads (each begun after the one before, as the
// ordered pool begins them), give zlib's bytes: parts far smaller than a block, which find no
// block start of their own, parts across references, runs and two members.
TEST(ParallelGzip, PartsOnThreadsGiveZlibsBytes)
{
    std::vector<TCase> cases = Cases();
    cases.push_back({"huffman only", Proteins(1500), 6, Z_HUFFMAN_ONLY});
    for (const TCase& c : cases)
        for (const bool twoMembers : {false, true})
            for (const uint64_t step : {1000u, 20000u}) {
                std::vector<uint8_t> gzip = Gzip(c.Text, c.Level, c.Strategy);
                std::string expected = c.Text;
                if (twoMembers) {
                    const std::vector<uint8_t> second = Gzip(c.Text.substr(c.Text.size() / 3), 6, Z_DEFAULT_STRATEGY);
                    gzip.insert(gzip.end(), second.begin(), second.end());
                    expected += c.Text.substr(c.Text.size() / 3);
                }
                const int fd = memfd_create("gzip", MFD_CLOEXEC);
                ASSERT_GE(fd, 0);
                ASSERT_EQ(write(fd, gzip.data(), gzip.size()), static_cast<ssize_t>(gzip.size()));
                const auto parallel = TParallelGzip::Open(fd, gzip.size(), step);
                ASSERT_TRUE(parallel);
                std::vector<std::string> parts(parallel->Parts());
                std::vector<std::string> errors(parallel->Parts());
                std::atomic<std::size_t> next{0};
                std::vector<std::thread> threads;
                for (int t = 0; t < 3; ++t)
                    threads.emplace_back([&] {
                        TTextBuffer bytes;
                        for (std::size_t k; (k = next++) < parts.size();) {
                            errors[k] = parallel->InflatePart(k, bytes);
                            parts[k] = bytes.View();
                        }
                    });
                for (std::thread& thread : threads)
                    thread.join();
                std::string got;
                for (std::size_t k = 0; k < parts.size(); ++k) {
                    EXPECT_EQ(errors[k], "") << c.Name << ", part " << k;
                    got += parts[k];
                }
                EXPECT_TRUE(got == expected) << c.Name << (twoMembers ? ", two members" : "") << ", parts of " << step;
                EXPECT_EQ(parallel->Warning(), "");
            }
}
