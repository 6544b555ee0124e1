#include "gzip_stream.h"

#include <cstdio>

#include <algorithm>
#include <cstdint>

#if ORMIDEX_WITH_ISAL
#include <isa-l/igzip_lib.h>
#else
#include <zlib.h>
#endif

namespace {

// Room asked for each decoding step; a sink may offer more.
constexpr std::size_t Chunk = std::size_t{64} << 10;
// Both decoders count in 32 bits.
constexpr std::size_t MaxStep = std::size_t{1} << 30;

} // namespace

#if ORMIDEX_WITH_ISAL

// ISA-L: about twice as fast as libdeflate and three times zlib on this data, and it decodes
// in pieces (libdeflate only whole members).
struct TGzipStream::TState {
    inflate_state stream{};

    TState()
    {
        isal_inflate_init(&stream);
        stream.crc_flag = ISAL_GZIP; // the gzip wrapper, its CRC and length checked
    }
    void NextMember()
    {
        isal_inflate_reset(&stream);
        stream.crc_flag = ISAL_GZIP;
    }
    void SetInput(std::string_view in)
    {
        stream.next_in = reinterpret_cast<uint8_t*>(const_cast<char*>(in.data()));
        stream.avail_in = static_cast<uint32_t>(in.size());
    }
    std::size_t InputLeft() const noexcept { return stream.avail_in; }
    void SetOutput(std::span<char> out)
    {
        stream.next_out = reinterpret_cast<uint8_t*>(out.data());
        stream.avail_out = static_cast<uint32_t>(out.size());
    }
    std::size_t OutputLeft() const noexcept { return stream.avail_out; }

    enum class TStep { Going, MemberEnd, Corrupt, NoMemory };
    TStep Step(std::string& detail)
    {
        const int status = isal_inflate(&stream);
        if (status < 0 || status == ISAL_NEED_DICT) {
            detail = ErrorName(status);
            return TStep::Corrupt;
        }
        return stream.block_state == ISAL_BLOCK_FINISH ? TStep::MemberEnd : TStep::Going;
    }
    bool Started() const noexcept { return true; }

    static const char* ErrorName(int status) noexcept
    {
        switch (status) {
        case ISAL_INVALID_BLOCK:
            return "invalid block";
        case ISAL_INVALID_SYMBOL:
            return "invalid code";
        case ISAL_INVALID_LOOKBACK:
            return "invalid distance too far back";
        case ISAL_INVALID_WRAPPER:
            return "incorrect header";
        case ISAL_UNSUPPORTED_METHOD:
            return "unknown compression method";
        case ISAL_INCORRECT_CHECKSUM:
            return "incorrect data check";
        default:
            return "cannot be decoded";
        }
    }
};

#else

struct TGzipStream::TState {
    z_stream stream{};
    bool started = false;

    TState() { started = inflateInit2(&stream, 15 + 16) == Z_OK; } // the gzip wrapper only
    ~TState()
    {
        if (started)
            inflateEnd(&stream);
    }
    TState(const TState&) = delete;
    TState& operator=(const TState&) = delete;

    void NextMember() { inflateReset(&stream); }
    void SetInput(std::string_view in)
    {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        stream.avail_in = static_cast<uInt>(in.size());
    }
    std::size_t InputLeft() const noexcept { return stream.avail_in; }
    void SetOutput(std::span<char> out)
    {
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = static_cast<uInt>(out.size());
    }
    std::size_t OutputLeft() const noexcept { return stream.avail_out; }

    enum class TStep { Going, MemberEnd, Corrupt, NoMemory };
    TStep Step(std::string& detail)
    {
        const int status = inflate(&stream, Z_NO_FLUSH);
        if (status == Z_STREAM_END)
            return TStep::MemberEnd;
        if (status == Z_OK || status == Z_BUF_ERROR)
            return TStep::Going;
        if (status == Z_MEM_ERROR)
            return TStep::NoMemory;
        detail = stream.msg ? stream.msg : "";
        return TStep::Corrupt;
    }
    bool Started() const noexcept { return started; }
};

#endif

TGzipStream::TGzipStream(TByteSink& sink) : m_sink(sink), m_state(std::make_unique<TState>())
{
    if (!m_state->Started())
        Fail("cannot start the gzip decoder");
}

TGzipStream::~TGzipStream() = default;

bool TGzipStream::Fail(std::string message)
{
    m_error = std::move(message);
    m_stopped = true;
    return false;
}

bool TGzipStream::Feed(std::string_view compressed)
{
    TState& state = *m_state;
    while (!m_stopped && !compressed.empty()) {
        const std::size_t take = std::min(compressed.size(), MaxStep);
        state.SetInput(compressed.substr(0, take));
        // A full output may leave decoded bytes inside the decoder with no input left.
        for (bool full = false; state.InputLeft() > 0 || full;) {
            if (m_memberEnded) {
                if (state.InputLeft() == 0)
                    break;
                state.NextMember();
                m_memberEnded = false;
                m_memberOut = 0;
            }
            const std::span<char> space = m_sink.Space(Chunk);
            const std::size_t room = std::min(space.size(), MaxStep);
            state.SetOutput(space.first(room));
            std::string detail;
            const auto step = state.Step(detail);
            const std::size_t produced = room - state.OutputLeft();
            full = produced == room;
            m_memberOut += produced;
            if (step == TState::TStep::Corrupt && m_afterMember && m_memberOut == 0)
                return Fail("data after the end of the gzip stream is not gzip");
            if (produced > 0 && !m_sink.Commit(produced)) {
                m_stopped = true;
                return false;
            }
            if (step == TState::TStep::MemberEnd)
                m_memberEnded = m_afterMember = true;
            else if (step == TState::TStep::NoMemory)
                return Fail("out of memory while decompressing");
            else if (step == TState::TStep::Corrupt)
                return Fail(std::string("corrupt gzip data") + (detail.empty() ? "" : " (" + detail + ")"));
        }
        compressed.remove_prefix(take);
    }
    return !m_stopped;
}

bool TGzipStream::Finish()
{
    if (m_stopped)
        return false;
    if (!m_memberEnded)
        return Fail("truncated gzip stream: the input ends inside compressed data");
    return true;
}

bool LooksGzip(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    unsigned char head[2] = {0, 0};
    const std::size_t got = std::fread(head, 1, 2, file);
    std::fclose(file);
    return got == 2 && head[0] == 0x1f && head[1] == 0x8b;
}
