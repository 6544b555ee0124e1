/*
 * Decodes xz, zstd and bzip2 through their libraries behind one push interface, and tells the
 * formats apart by their first bytes. Compressed pieces go in through Feed; each decoder writes
 * straight into memory lent by the sink's Space and confirms the written part with Commit. Finish,
 * called once the input is used up, tells a complete stream from a truncated one. The first error
 * or a refusal by the sink stops a decoder for good. DecodeAll runs the whole loop from a file,
 * for gzip as well.
 */
#include "compressed_stream.h"

#include <bzlib.h>
#include <lzma.h>
#include <zstd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The room asked of the sink for each decoder call. The loops go by the size of the span they get
// back, not by this number.
constexpr std::size_t OutPiece = std::size_t{64} << 10;

// What the three decoders share: the sink, the error, and whether the sink stopped them.
class TStreamBase : public TDecodeStream {
public:
    explicit TStreamBase(TByteSink& sink) : m_sink(sink) {}
    const std::string& Error() const noexcept override { return m_error; }

protected:
    // Keeps the first message and ignores later ones. The false it returns lets a caller fail and
    // leave in one statement.
    bool Fail(std::string message)
    {
        if (m_error.empty())
            m_error = std::move(message);
        m_stopped = true;
        return false;
    }

    // Held by reference, so the sink must outlive the decoder.
    TByteSink& m_sink;
    std::string m_error;
    // Set by Fail, and also when Commit refuses bytes; in that second case m_error stays empty.
    bool m_stopped = false;
};

class TXzStream final : public TStreamBase {
public:
    // UINT64_MAX means no memory limit. With LZMA_CONCATENATED the library reports the end of the
    // stream only under LZMA_FINISH, so a decode is complete only after Finish.
    explicit TXzStream(TByteSink& sink) : TStreamBase(sink)
    {
        // Concatenated streams are one, as xz -d reads them.
        if (lzma_stream_decoder(&m_stream, UINT64_MAX, LZMA_CONCATENATED) != LZMA_OK)
            Fail("cannot start the xz decoder");
    }
    ~TXzStream() override { lzma_end(&m_stream); }

    bool Feed(std::string_view compressed) override { return Run(compressed, LZMA_RUN); }
    bool Finish() override
    {
        if (m_stopped)
            return false;
        return Run({}, LZMA_FINISH) && m_ended;
    }

private:
    // Calls the decoder until it wants more input or, when finishing, until it reports the end or
    // an error.
    bool Run(std::string_view in, lzma_action action)
    {
        if (m_stopped)
            return false;
        m_stream.next_in = reinterpret_cast<const uint8_t*>(in.data());
        m_stream.avail_in = in.size();
        while (true) {
            const std::span<char> space = m_sink.Space(OutPiece);
            m_stream.next_out = reinterpret_cast<uint8_t*>(space.data());
            m_stream.avail_out = space.size();
            const lzma_ret ret = lzma_code(&m_stream, action);
            const std::size_t made = space.size() - m_stream.avail_out;
            // The bytes go to the sink before ret is looked at, so what was decoded ahead of an
            // error or the end is still delivered.
            if (made > 0 && !m_sink.Commit(made)) {
                m_stopped = true;
                return false;
            }
            if (ret == LZMA_STREAM_END) {
                m_ended = true;
                return true;
            }
            // The library could make no progress. While feeding, this only means that more input
            // is needed and decoding can go on; when finishing, no more will come, so the stream
            // is cut short.
            if (ret == LZMA_BUF_ERROR) {
                if (action == LZMA_FINISH)
                    return Fail("truncated xz stream: the input ends inside compressed data");
                return true; // no input to make progress with
            }
            if (ret == LZMA_MEM_ERROR)
                return Fail("out of memory while decompressing");
            if (ret != LZMA_OK)
                return Fail(ret == LZMA_FORMAT_ERROR ? "not xz data"
                            : ret == LZMA_DATA_ERROR ? "corrupt xz data"
                                                     : "corrupt xz data (" + std::to_string(ret) + ")");
            // A full output span may mean the decoder holds more, so the loop goes round again
            // even with no input left.
            if (m_stream.avail_in == 0 && m_stream.avail_out != 0 && action == LZMA_RUN)
                return true;
        }
    }

    // This initializer makes lzma_end valid in the destructor even if the decoder failed to start.
    lzma_stream m_stream = LZMA_STREAM_INIT;
    bool m_ended = false;
};

class TZstdStream final : public TStreamBase {
public:
    explicit TZstdStream(TByteSink& sink) : TStreamBase(sink), m_context(ZSTD_createDStream())
    {
        if (!m_context)
            Fail("cannot start the zstd decoder");
    }
    ~TZstdStream() override { ZSTD_freeDStream(m_context); }

    bool Feed(std::string_view compressed) override
    {
        // Also keeps a context that could not be created from being used, since the constructor's
        // Fail sets m_stopped.
        if (m_stopped)
            return false;
        ZSTD_inBuffer in{compressed.data(), compressed.size(), 0};
        while (true) {
            const std::span<char> space = m_sink.Space(OutPiece);
            ZSTD_outBuffer out{space.data(), space.size(), 0};
            const std::size_t inBefore = in.pos;
            const std::size_t ret = ZSTD_decompressStream(m_context, &out, &in);
            if (ZSTD_isError(ret))
                return Fail(std::string("corrupt zstd data (") + ZSTD_getErrorName(ret) + ")");
            if (out.pos > 0 && !m_sink.Commit(out.pos)) {
                m_stopped = true;
                return false;
            }
            // 0: a frame has just ended and its bytes are all out. A call that moved nothing
            // tells nothing of the frame.
            if (in.pos != inBefore || out.pos > 0)
                m_frameOpen = ret != 0;
            // Done when the input is used up and the decoder had room to spare.
            if (in.pos == in.size && out.pos < out.size)
                return true;
        }
    }
    bool Finish() override
    {
        if (m_stopped)
            return false;
        // The flag starts true, so input with no bytes at all counts as truncated too. With
        // several frames, the first bytes of the next one set it again.
        if (m_frameOpen)
            return Fail("truncated zstd stream: the input ends inside compressed data");
        return true;
    }

private:
    ZSTD_DStream* m_context;
    bool m_frameOpen = true; // until a frame has ended
};

// The library decodes a single bzip2 stream at a time, so this class ends and restarts it at each
// stream boundary.
class TBzip2Stream final : public TStreamBase {
public:
    explicit TBzip2Stream(TByteSink& sink) : TStreamBase(sink) { Start(); }
    ~TBzip2Stream() override
    {
        if (m_started)
            BZ2_bzDecompressEnd(&m_stream);
    }

    bool Feed(std::string_view compressed) override
    {
        // bzip2 counts its input in unsigned ints: a huge piece goes in turns.
        constexpr std::size_t turn = std::size_t{1} << 30;
        // With 2.5 GiB, for example, the turns are 1, 1 and 0.5 GiB; substr shortens the last one.
        for (std::size_t at = 0; at < compressed.size(); at += turn)
            if (!FeedSome(compressed.substr(at, turn)))
                return false;
        // An empty piece runs no turn, so the answer comes from the stopped flag.
        return !m_stopped;
    }
    bool Finish() override
    {
        if (m_stopped)
            return false;
        if (!m_streamEnded)
            return Fail("truncated bzip2 stream: the input ends inside compressed data");
        return true;
    }

private:
    bool FeedSome(std::string_view compressed)
    {
        if (m_stopped)
            return false;
        m_stream.next_in = const_cast<char*>(compressed.data());
        m_stream.avail_in = static_cast<unsigned>(compressed.size());
        while (true) {
            // The restart waits until there is input. Starting at once would leave a new, empty
            // stream open, and Finish would call complete data truncated.
            if (m_streamEnded) {
                if (m_stream.avail_in == 0)
                    return true;
                // Another stream follows, as pbzip2 writes them.
                char* next = m_stream.next_in;
                const unsigned avail = m_stream.avail_in;
                BZ2_bzDecompressEnd(&m_stream);
                // Cleared before Start, so that if the new decoder fails to start, the destructor
                // does not end the old one twice.
                m_started = false;
                if (!Start())
                    return false;
                // Start resets the whole bz_stream, so the unread input has to be put back.
                m_stream.next_in = next;
                m_stream.avail_in = avail;
            }
            const std::span<char> space = m_sink.Space(OutPiece);
            m_stream.next_out = space.data();
            // avail_out is an unsigned int, hence the cap on a larger span.
            m_stream.avail_out = static_cast<unsigned>(std::min<std::size_t>(space.size(), std::size_t{1} << 30));
            const unsigned room = m_stream.avail_out;
            const int ret = BZ2_bzDecompress(&m_stream);
            const std::size_t made = room - m_stream.avail_out;
            if (made > 0 && !m_sink.Commit(made)) {
                m_stopped = true;
                return false;
            }
            if (ret == BZ_STREAM_END) {
                m_streamEnded = true;
                // Back to the top, which either returns or opens the next stream, depending on the
                // input left.
                continue;
            }
            if (ret == BZ_MEM_ERROR)
                return Fail("out of memory while decompressing");
            if (ret != BZ_OK)
                return Fail(ret == BZ_DATA_ERROR_MAGIC && m_afterStream
                                ? "data after the end of the bzip2 stream is not bzip2"
                                : "corrupt bzip2 data");
            if (m_stream.avail_in == 0 && m_stream.avail_out != 0)
                return true;
        }
    }

    bool Start()
    {
        // Must be worked out before m_streamEnded is cleared below: false for the first stream,
        // true for a later one.
        m_afterStream = m_started || m_streamEnded;
        m_stream = bz_stream{};
        if (BZ2_bzDecompressInit(&m_stream, 0, 0) != BZ_OK)
            return Fail("cannot start the bzip2 decoder");
        m_started = true;
        m_streamEnded = false;
        return true;
    }

    bz_stream m_stream{};
    bool m_started = false;
    bool m_streamEnded = false;
    bool m_afterStream = false; // a stream has ended: a bad header now is trailing data
};

} // namespace

TCompression CompressionOf(std::string_view head) noexcept
{
    if (head.size() >= 2 && head[0] == '\x1F' && head[1] == '\x8B')
        return TCompression::Gzip;
    // The literal is in two parts because the 7 would otherwise be read as a further digit of the
    // hex escape. The length is given because the signature ends in a zero byte.
    if (head.starts_with(std::string_view("\xFD"
                                          "7zXZ\0",
                                          6)))
        return TCompression::Xz;
    if (head.starts_with("\x28\xB5\x2F\xFD"))
        return TCompression::Zstd;
    // "BZh" and the block size digit 1..9.
    if (head.size() >= 4 && head.starts_with("BZh") && head[3] >= '1' && head[3] <= '9')
        return TCompression::Bzip2;
    return TCompression::None;
}

std::string_view CompressionName(TCompression compression) noexcept
{
    switch (compression) {
    case TCompression::Gzip:
        return "gzip";
    case TCompression::Xz:
        return "xz";
    case TCompression::Zstd:
        return "zstd";
    case TCompression::Bzip2:
        return "bzip2";
    case TCompression::None:
        break;
    }
    return {};
}

// A file that cannot be opened counts as not compressed.
bool LooksCompressed(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    std::array<char, 8> head{};
    const std::size_t got = std::fread(head.data(), 1, head.size(), file);
    std::fclose(file);
    // Only the bytes really read are looked at, so the zero filling of a short file's array plays
    // no part.
    return CompressionOf(std::string_view(head.data(), got)) != TCompression::None;
}

// Gives null for Gzip and None. A library decoder that fails to start still yields an object,
// whose first Feed returns false with the reason in Error.
std::unique_ptr<TDecodeStream> MakeDecodeStream(TCompression compression, TByteSink& sink)
{
    switch (compression) {
    case TCompression::Xz:
        return std::make_unique<TXzStream>(sink);
    case TCompression::Zstd:
        return std::make_unique<TZstdStream>(sink);
    case TCompression::Bzip2:
        return std::make_unique<TBzip2Stream>(sink);
    case TCompression::Gzip:
    case TCompression::None:
        break;
    }
    return nullptr;
}

namespace {

// A decoder of gzip or of the other formats.
class TAnyStream {
public:
    // Exactly one of the two pointers is set for a real format. None sets neither, so it must not
    // be passed: the methods use m_other whenever m_gzip is null.
    TAnyStream(TCompression compression, TByteSink& sink)
    {
        if (compression == TCompression::Gzip)
            m_gzip = std::make_unique<TGzipStream>(sink);
        else
            m_other = MakeDecodeStream(compression, sink);
    }
    bool Feed(std::string_view compressed) { return m_gzip ? m_gzip->Feed(compressed) : m_other->Feed(compressed); }
    bool Finish() { return m_gzip ? m_gzip->Finish() : m_other->Finish(); }
    const std::string& Error() const { return m_gzip ? m_gzip->Error() : m_other->Error(); }
    // What the decoder read past and kept going (gzip: data after the last member).
    std::string Warning() const { return m_gzip ? m_gzip->Warning() : std::string(); }

private:
    std::unique_ptr<TGzipStream> m_gzip;
    std::unique_ptr<TDecodeStream> m_other;
};

} // namespace

// The head must fit in the 1 MiB input buffer. `warning` is written only when the input was read
// to its end; an earlier return leaves it as it was.
std::string DecodeAll(TFile& file, std::string_view head, TCompression compression, TByteSink& sink,
                      std::atomic<uint64_t>& raw, std::string& warning)
{
    TAnyStream stream(compression, sink);
    std::vector<char> input(std::size_t{1} << 20);
    std::memcpy(input.data(), head.data(), head.size());
    // The sniffed bytes go to the decoder with the first read, not on their own.
    const ssize_t first = file.Read(input.data() + head.size(), input.size() - head.size());
    if (first < 0)
        return ErrorText(errno);
    // The first round counts the head too: 8 sniffed bytes and a read of 1000 give 1008. A first
    // read of 0 still feeds the head, and a later read of 0 ends the loop.
    for (std::size_t have = head.size() + static_cast<std::size_t>(first); have > 0;) {
        // Relaxed order is enough for a plain counter, which publishes no other data. Bytes are
        // counted before they are decoded, so a piece that fails is included.
        raw.fetch_add(have, std::memory_order_relaxed);
        if (!stream.Feed(std::string_view(input.data(), have)))
            return stream.Error();
        const ssize_t got = file.Read(input.data(), input.size());
        if (got < 0)
            return ErrorText(errno);
        have = static_cast<std::size_t>(got);
    }
    const bool ended = stream.Finish();
    warning = stream.Warning();
    return ended ? std::string() : stream.Error();
}
