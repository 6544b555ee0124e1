#pragma once

// xz, zstd and bzip2 data, fed in pieces of any size and decoded into a TByteSink as TGzipStream
// decodes gzip: concatenated streams or frames (as pxz, zstd -T and pbzip2 write them) form one.
// Each is known by its first bytes.

#include "gzip_stream.h"
#include "input_reads.h"

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

enum class TCompression { None, Gzip, Xz, Zstd, Bzip2 };

// The compression the first bytes of an input announce (at least 6 bytes tell every one).
TCompression CompressionOf(std::string_view head) noexcept;
// Its name in messages: "gzip", "xz", "zstd", "bzip2".
std::string_view CompressionName(TCompression compression) noexcept;
// Whether a file begins as compressed data of any kind read here: its decoded size is unknown.
bool LooksCompressed(const std::string& path);

class TDecodeStream {
public:
    virtual ~TDecodeStream() = default;
    // False once decoding has stopped: on an error (see Error()) or when the sink said so.
    virtual bool Feed(std::string_view compressed) = 0;
    // The input has ended; false when it ended inside a stream.
    virtual bool Finish() = 0;
    virtual const std::string& Error() const noexcept = 0;
};

// A decoder of xz, zstd or bzip2 (not gzip, which TGzipStream decodes) into `sink`.
std::unique_ptr<TDecodeStream> MakeDecodeStream(TCompression compression, TByteSink& sink);

// Decodes the compressed data that `file` gives after `head` (its first bytes, read already) into
// `sink`, counting in `raw` the bytes read. Why it stopped short of the data's end, or empty; a
// sink that stops the decoder leaves the decoder's message. `warning` is then what was ignored
// (gzip: data after the last member).
std::string DecodeAll(TFile& file, std::string_view head, TCompression compression, TByteSink& sink,
                      std::atomic<uint64_t>& raw, std::string& warning);
