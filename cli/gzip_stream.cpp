/*
 * Decodes gzip data with zlib straight into space lent by a byte sink. Each decoding step asks the
 * sink for room, inflates into it and commits what was produced. Feed may be called many times,
 * and Finish once the input has ended, since only then can a cut-off stream be told from a pause.
 * A failure or a refusal by the sink stops decoding for good.
 */
#include "gzip_stream.h"

#include <zlib.h>

#include <algorithm>

namespace {

// Room asked for each decoding step; a sink may offer more.
constexpr std::size_t Chunk = std::size_t{64} << 10;

} // namespace

struct TGzipStream::TState {
    z_stream stream{};
    bool started = false;
    bool memberEnded = false; // the last member ended and no byte of another has come
    bool afterMember = false; // at least one member ended: a bad header here is trailing data
};

TGzipStream::TGzipStream(TByteSink& sink) : m_sink(sink), m_state(std::make_unique<TState>())
{
    m_state->started = inflateInit2(&m_state->stream, 15 + 16) == Z_OK; // the gzip wrapper only
    if (!m_state->started)
        Fail("cannot start the gzip decoder");
}

TGzipStream::~TGzipStream()
{
    if (m_state->started)
        inflateEnd(&m_state->stream);
}

bool TGzipStream::Fail(std::string message)
{
    m_error = std::move(message);
    m_stopped = true;
    return false;
}

bool TGzipStream::Feed(std::string_view compressed)
{
    z_stream& z = m_state->stream;
    while (!m_stopped && !compressed.empty()) {
        // zlib counts bytes in a uInt, so a larger input goes through in steps of at most 1 GiB.
        const std::size_t take = std::min<std::size_t>(compressed.size(), uInt{1} << 30);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
        z.avail_in = static_cast<uInt>(take);
        while (z.avail_in > 0) {
            // The reset waits for a further byte, so `memberEnded` is still true in Finish when
            // the input stops exactly at a member's end.
            if (m_state->memberEnded) {
                inflateReset(&z);
                m_state->memberEnded = false;
            }
            const std::span<char> space = m_sink.Space(Chunk);
            const std::size_t room = std::min<std::size_t>(space.size(), uInt{1} << 30);
            z.next_out = reinterpret_cast<Bytef*>(space.data());
            z.avail_out = static_cast<uInt>(room);
            const int status = inflate(&z, Z_NO_FLUSH);
            const std::size_t produced = room - z.avail_out;
            // total_out restarts at 0 with each member, so this is an error before the new member
            // gave any output.
            if (status == Z_DATA_ERROR && m_state->afterMember && z.total_out == 0)
                return Fail("data after the end of the gzip stream is not gzip");
            // Bytes decoded before an error are handed over before the status is judged. A
            // refusing sink leaves the error text unset.
            if (produced > 0 && !m_sink.Commit(produced)) {
                m_stopped = true;
                return false;
            }
            if (status == Z_STREAM_END) {
                m_state->memberEnded = m_state->afterMember = true;
            } else if (status == Z_MEM_ERROR) {
                return Fail("out of memory while decompressing");
            } else if (status != Z_OK && status != Z_BUF_ERROR) {
                return Fail(std::string("corrupt gzip data") + (z.msg ? std::string(" (") + z.msg + ")" : ""));
            }
        }
        compressed.remove_prefix(take);
    }
    return !m_stopped;
}

bool TGzipStream::Finish()
{
    if (m_stopped)
        return false;
    // Also true for input with no bytes at all, as no member has ended.
    if (!m_state->memberEnded)
        return Fail("truncated gzip stream: the input ends inside compressed data");
    return true;
}
