// The page's gzip decoder (web/gunzip.cpp) against zlib on every input: members one after another
// as gzip -d reads them, the input fed in pieces whose size the first byte picks. Where zlib
// decodes the whole input, the page's decoder must give the same bytes; where zlib refuses it,
// the page's decoder must refuse it too, having handed on no byte that zlib did not decode.

#include "fuzz_check.h"
#include "gunzip.h"

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// Inputs of a few kilobytes can still inflate a thousandfold; past this the comparison stops.
constexpr std::size_t MostOutput = std::size_t{64} << 20;

struct TDecoded {
    std::string Bytes;
    bool Ok = false;
    bool Capped = false;
};

// gzip -d's reading with zlib: a member, then the next while input is left; a member must end.
TDecoded Zlib(const uint8_t* data, std::size_t size)
{
    TDecoded result;
    z_stream z{};
    if (inflateInit2(&z, 15 + 16) != Z_OK)
        std::abort();
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    std::string chunk(1 << 16, '\0');
    for (;;) {
        z.next_out = reinterpret_cast<Bytef*>(chunk.data());
        z.avail_out = static_cast<uInt>(chunk.size());
        const int status = inflate(&z, Z_NO_FLUSH);
        result.Bytes.append(chunk.data(), chunk.size() - z.avail_out);
        if (result.Bytes.size() > MostOutput) {
            result.Capped = true;
            break;
        }
        if (status == Z_STREAM_END) {
            if (z.avail_in == 0) {
                result.Ok = true;
                break;
            }
            inflateReset(&z);
            continue;
        }
        if (status == Z_OK)
            continue;
        // Z_BUF_ERROR: the input ended inside a member; anything else: damaged data.
        break;
    }
    inflateEnd(&z);
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t piece = 1 + data[0] % 97 * (data[0] >= 128 ? 61 : 1);
    ++data;
    --size;
    const TDecoded expected = Zlib(data, size);
    if (expected.Capped)
        return 0;

    std::string got;
    bool tooMuch = false;
    TGunzip gunzip([&](std::string_view bytes) {
        got.append(bytes);
        tooMuch = tooMuch || got.size() > expected.Bytes.size();
    });
    bool ok = true;
    for (std::size_t at = 0; at < size && ok; at += piece)
        ok = gunzip.Feed({data + at, std::min(piece, size - at)});
    ok = ok && gunzip.Finish();

    FUZZ_REQUIRE(!tooMuch);
    FUZZ_REQUIRE(ok == expected.Ok);
    if (ok)
        FUZZ_REQUIRE(got == expected.Bytes);
    else
        FUZZ_REQUIRE(!gunzip.Error().empty() && expected.Bytes.compare(0, got.size(), got) == 0);
    return 0;
}
