// The gzip reader in parts (parallel_gzip.h) against the one-thread stream reader and zlib: the
// parts of a few dozen bytes each, so that block starts are searched for, back-references cross
// parts and members end inside them. The parts up to the first that fails must give the stream's
// bytes and the stream's message; where zlib decodes the input whole, the same bytes.
//
// The first byte picks what the rest becomes: the bytes themselves, or them compressed by zlib
// (a level and a strategy picked, one member or two, bits flipped, bytes cut or added).

#include "fuzz_check.h"
#include "gzip_stream.h"
#include "parallel_gzip.h"

#include <zlib.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

std::string Compress(std::string_view data, int level, int strategy)
{
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, 15 + 16, 8, strategy) != Z_OK)
        std::abort();
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    // Flushes now and then make stored and short blocks in the middle.
    while (z.avail_in > 0) {
        const uInt step = std::min<uInt>(z.avail_in, 997);
        const uInt left = z.avail_in - step;
        z.avail_in = step;
        if (deflate(&z, left == 0 ? Z_FINISH : (step % 3 == 0 ? Z_FULL_FLUSH : Z_NO_FLUSH)) == Z_STREAM_ERROR)
            std::abort();
        z.avail_in = left;
    }
    while (deflate(&z, Z_FINISH) == Z_OK) {}
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    return out;
}

// zlib's gzip -d: the members one after another; empty when it refuses the input.
bool Zlib(std::string_view in, std::string& out)
{
    z_stream z{};
    if (inflateInit2(&z, 15 + 16) != Z_OK)
        std::abort();
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    std::string chunk(1 << 16, '\0');
    bool ok = false;
    for (;;) {
        z.next_out = reinterpret_cast<Bytef*>(chunk.data());
        z.avail_out = static_cast<uInt>(chunk.size());
        const int status = inflate(&z, Z_NO_FLUSH);
        out.append(chunk.data(), chunk.size() - z.avail_out);
        if (status == Z_STREAM_END) {
            if (z.avail_in == 0) {
                ok = true;
                break;
            }
            inflateReset(&z);
        } else if (status != Z_OK) {
            break;
        }
    }
    inflateEnd(&z);
    return ok;
}

struct TStreamRead {
    std::string Bytes;
    std::string Error;
};

TStreamRead Stream(std::string_view in)
{
    struct TSink : TByteSink {
        std::string Bytes;
        std::string Room;
        std::span<char> Space(std::size_t atLeast) override
        {
            Room.resize(atLeast);
            return Room;
        }
        bool Commit(std::size_t count) override
        {
            Bytes.append(Room.data(), count);
            return true;
        }
    } sink;
    TGzipStream stream(sink);
    TStreamRead read;
    if (!stream.Feed(in) || !stream.Finish())
        read.Error = stream.Error();
    read.Bytes = std::move(sink.Bytes);
    return read;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    const uint8_t mode = data[0];
    const uint64_t step = 8 + data[1] % 64 * (data[1] >= 128 ? 16 : 1);
    const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
    std::string input;
    if (mode % 4 == 0) {
        input.assign(rest);
    } else {
        const int level = mode / 4 % 10;
        constexpr int strategies[] = {Z_DEFAULT_STRATEGY, Z_FIXED, Z_HUFFMAN_ONLY, Z_RLE, Z_FILTERED};
        const int strategy = strategies[mode / 40 % 5];
        input = Compress(rest, level, strategy);
        if (mode % 4 >= 2) // two members
            input += Compress(rest.substr(rest.size() / 3), 9 - level, Z_DEFAULT_STRATEGY);
        if (mode % 4 == 3 && !rest.empty()) {
            // Damage: a flipped bit where the input's last bytes point, or bytes cut off.
            const std::size_t at = (static_cast<unsigned char>(rest.back()) * 131u + rest.size()) % input.size();
            if (rest.size() % 5 == 0)
                input.resize(at);
            else if (rest.size() % 5 == 1)
                input += std::string(rest.size() % 7, '\0');
            else
                input[at] = static_cast<char>(input[at] ^ (1 << (rest.size() % 8)));
        }
    }

    const int fd = memfd_create("fuzz_parallel_gzip", MFD_CLOEXEC);
    FUZZ_REQUIRE(fd >= 0);
    FUZZ_REQUIRE(write(fd, input.data(), input.size()) == static_cast<ssize_t>(input.size()));
    const auto parallel = TParallelGzip::Open(fd, input.size(), step);
    if (!parallel)
        return 0;

    const TStreamRead expected = Stream(input);
    std::string got;
    std::string error;
    std::string sizes; // of each part, for a finding's report
    TTextBuffer decoded;
    for (std::size_t k = 0; k < parallel->Parts() && error.empty(); ++k) {
        error = parallel->InflatePart(k, decoded);
        got.append(decoded.View());
        sizes += " " + std::to_string(decoded.Size());
    }
    if (error != expected.Error || got != expected.Bytes) {
        std::size_t same = 0;
        while (same < got.size() && same < expected.Bytes.size() && got[same] == expected.Bytes[same])
            ++same;
        std::fprintf(stderr, "parts (%s): %zu bytes, \"%s\"; stream: %zu bytes, \"%s\"; alike for %zu\n", sizes.c_str(),
                     got.size(), error.c_str(), expected.Bytes.size(), expected.Error.c_str(), same);
    }
    FUZZ_REQUIRE(error == expected.Error);
    FUZZ_REQUIRE(got == expected.Bytes);
    std::string zlib;
    if (Zlib(input, zlib) && expected.Error.empty())
        FUZZ_REQUIRE(got == zlib);
    if (mode % 4 == 1 || mode % 4 == 2)
        FUZZ_REQUIRE(error.empty() && got.starts_with(rest));
    return 0;
}
