/*
 * Decodes gzip data that arrives in pieces and hands the decoded bytes to a sink, with ISA-L or
 * zlib chosen at build time behind the same inner state type. Feed takes the pieces in order and
 * Finish comes after the last one. Feed sets aside a member header cut off by the end of a piece,
 * and FeedMembers runs the decoder from member to member, writing straight into the space the sink
 * offers. An error or a sink that refuses bytes is final: Feed and Finish then return false. Bytes
 * after the last member that do not begin as gzip are skipped and show up only in Warning.
 */
#include "gzip_stream.h"

#include <cstdio>

#include <algorithm>
#include <cstdint>
#include <cstring>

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
// A member header split between two pieces is gathered, with this much of what follows it, and
// fed whole: ISA-L refuses a header with a CRC (FHCRC) that arrives in pieces. A longer header (a
// file name or comment of more than a mebibyte) is fed as it comes.
constexpr std::size_t HeadGather = std::size_t{64} << 10;
constexpr std::size_t HeadLimit = std::size_t{1} << 20;
// Cannot be mistaken for a length or for the 0 that asks for more bytes, since a whole header has
// at least 10.
constexpr std::size_t NotGzip = static_cast<std::size_t>(-1);

// The length of the gzip member header at the start of `bytes`: 0 while it needs more bytes,
// NotGzip when they do not begin as gzip does.
std::size_t GzipHeaderLength(std::string_view bytes) noexcept
{
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
    // Each magic byte is tested only once it is there, so an empty view or a lone 0x1F counts as
    // unfinished rather than as not gzip.
    if ((!bytes.empty() && byte(0) != 0x1F) || (bytes.size() > 1 && byte(1) != 0x8B))
        return NotGzip;
    if (bytes.size() < 10)
        return 0;
    const unsigned flags = byte(3);
    std::size_t at = 10;
    if (flags & 4) { // FEXTRA
        if (bytes.size() < at + 2)
            return 0;
        // The two length bytes are little-endian and not counted in their own value: 06 00 at
        // offset 10 moves `at` to 10 + 2 + 6 = 18.
        at += 2 + (byte(at) | std::size_t{byte(at + 1)} << 8);
        if (bytes.size() < at)
            return 0;
    }
    for (const unsigned zeroEnded : {8u, 16u}) // FNAME, FCOMMENT
        if (flags & zeroEnded) {
            const std::size_t end = bytes.find('\0', at);
            if (end == std::string_view::npos)
                return 0;
            at = end + 1;
        }
    // The header's CRC is only counted here; checking it is left to the decoder.
    if (flags & 2) // FHCRC
        at += 2;
    return bytes.size() >= at ? at : 0;
}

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
        // The reset leaves the input pointer and count alone, so the next member goes on from
        // where the last one ended in the same piece.
        isal_inflate_reset(&stream);
        stream.crc_flag = ISAL_GZIP;
    }
    void SetInput(std::string_view in)
    {
        stream.next_in = reinterpret_cast<uint8_t*>(const_cast<char*>(in.data()));
        // The narrowing is harmless because FeedMembers passes at most MaxStep bytes at a time.
        stream.avail_in = static_cast<uint32_t>(in.size());
    }
    std::size_t InputLeft() const noexcept { return stream.avail_in; }
    const char* NextIn() const noexcept { return reinterpret_cast<const char*>(stream.next_in); }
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
        // Errors are negative, but the request for a preset dictionary is not, so it is tested by
        // name; there is none to give.
        if (status < 0 || status == ISAL_NEED_DICT) {
            detail = ErrorName(status);
            return TStep::Corrupt;
        }
        // The status does not tell the end of a member from a pause for input or room; the block
        // state does.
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
            // FeedMembers compares this text to look closer at the trailer, so the two must change
            // together.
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
    // zlib's inner state points back to its z_stream, so a copy could not be used and would free
    // the same memory twice.
    TState(const TState&) = delete;
    TState& operator=(const TState&) = delete;

    void NextMember() { inflateReset(&stream); }
    void SetInput(std::string_view in)
    {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        stream.avail_in = static_cast<uInt>(in.size());
    }
    std::size_t InputLeft() const noexcept { return stream.avail_in; }
    const char* NextIn() const noexcept { return reinterpret_cast<const char*>(stream.next_in); }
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
        // Z_BUF_ERROR means only that no progress was possible. It comes up when the loop asks
        // again after a full output and nothing was left to give.
        if (status == Z_OK || status == Z_BUF_ERROR)
            return TStep::Going;
        if (status == Z_MEM_ERROR)
            return TStep::NoMemory;
        // zlib may leave msg null, as when it asks for a dictionary.
        detail = stream.msg ? stream.msg : "";
        return TStep::Corrupt;
    }
    bool Started() const noexcept { return started; }
};

#endif

// A decoder that fails to start leaves the object stopped with its message set, so the first Feed
// returns false instead of touching it.
TGzipStream::TGzipStream(TByteSink& sink) : m_sink(sink), m_state(std::make_unique<TState>())
{
    if (!m_state->Started())
        Fail("cannot start the gzip decoder");
}

// Defined here because TState is complete only in this file.
TGzipStream::~TGzipStream() = default;

bool TGzipStream::Fail(std::string message)
{
    m_error = std::move(message);
    m_stopped = true;
    return false;
}

bool TGzipStream::Feed(std::string_view compressed)
{
    // Also reached after the sink refused bytes, in which case no message was set.
    if (m_stopped)
        return false;
    if (m_trailing) {
        m_trailingNonZero = m_trailingNonZero || compressed.find_first_not_of('\0') != std::string_view::npos;
        return true;
    }
    if (!m_head.empty()) {
        const std::size_t add = std::min(compressed.size(), HeadGather);
        m_head.append(compressed.substr(0, add));
        compressed.remove_prefix(add);
        // Waits only while the header is unfinished, under the limit and the whole piece was
        // taken. With a piece of 100 KiB, 64 KiB are gathered and fed, and the other 36 KiB follow
        // through the call below.
        if (GzipHeaderLength(m_head) == 0 && m_head.size() < HeadLimit && compressed.empty())
            return true; // still not whole
        // Moved to a local because FeedMembers may write m_head while it is still reading these
        // bytes.
        const std::string head = std::move(m_head);
        m_head.clear();
        if (!FeedMembers(head, true))
            return false;
    }
    return FeedMembers(compressed, false);
}

// Keeps the last bytes the decoder consumed, across steps and pieces, so that a trailer split
// between them can still be read. With a tail of 8 and 3 new bytes, the newest 5 old ones move to
// the front and the new ones fill places 5 to 7.
void TGzipStream::KeepTail(const char* from, const char* to) noexcept
{
    const auto count = static_cast<std::size_t>(to - from);
    if (count >= m_tail.size()) {
        std::memcpy(m_tail.data(), to - m_tail.size(), m_tail.size());
    } else if (count > 0) {
        std::memmove(m_tail.data(), m_tail.data() + count, m_tail.size() - count);
        std::memcpy(m_tail.data() + m_tail.size() - count, from, count);
    }
}

// `gathered` says that the header at the start has already been waited for and must be fed even if
// unfinished. It holds for that first header only; later members in the same bytes are judged
// afresh.
bool TGzipStream::FeedMembers(std::string_view compressed, bool gathered)
{
    TState& state = *m_state;
    while (!m_stopped && !m_trailing && !compressed.empty()) {
        const std::size_t take = std::min(compressed.size(), MaxStep);
        state.SetInput(compressed.substr(0, take));
        // A full output may leave decoded bytes inside the decoder with no input left.
        for (bool full = false; state.InputLeft() > 0 || full;) {
            // The next member is begun only when a byte of it is there. Otherwise m_memberEnded
            // stays set, which is how Finish knows that the stream ended cleanly.
            if (m_memberEnded) {
                if (state.InputLeft() == 0)
                    break;
                state.NextMember();
                m_memberEnded = false;
                m_memberOut = 0;
                m_atStart = true;
            }
            if (m_atStart) {
                // Everything not yet consumed, including what lies beyond this step's `take`. With
                // 1000 bytes taken and 300 left, it starts at offset 700.
                const std::string_view rest = compressed.substr(take - state.InputLeft());
                const std::size_t header = GzipHeaderLength(rest);
                // Before any member has ended, bytes that are not gzip go on to the decoder, which
                // reports them as an error.
                if (header == NotGzip && m_afterMember) {
                    // As gzip -d: what follows the last member is ignored, with a warning.
                    m_trailing = true;
                    m_trailingNonZero = rest.find_first_not_of('\0') != std::string_view::npos;
                    return true;
                }
                if (header == 0 && !gathered) {
                    // m_atStart stays set, so the header is examined again once Feed has added to
                    // it.
                    m_head.assign(rest);
                    return true;
                }
                gathered = false;
                m_atStart = false;
            }
            // The loop relies on at least one byte of space: with none, `full` would stay true and
            // the loop would not end.
            const std::span<char> space = m_sink.Space(Chunk);
            const std::size_t room = std::min(space.size(), MaxStep);
            state.SetOutput(space.first(room));
            std::string detail;
            const char* before = state.NextIn();
            const auto step = state.Step(detail);
            KeepTail(before, state.NextIn());
            const std::size_t produced = room - state.OutputLeft();
            full = produced == room;
            m_memberOut += produced;
            if (step == TState::TStep::Corrupt && m_afterMember && m_memberOut == 0)
                return Fail("data after the end of the gzip stream is not gzip");
            // Committed before the step's result is looked at, so bytes decoded ahead of an error
            // still reach the sink.
            if (produced > 0 && !m_sink.Commit(produced)) {
                m_stopped = true;
                return false;
            }
            if (step == TState::TStep::MemberEnd) {
                m_memberEnded = m_afterMember = true;
            } else if (step == TState::TStep::NoMemory) {
                return Fail("out of memory while decompressing");
            } else if (step == TState::TStep::Corrupt) {
                if (detail == "incorrect data check") {
                    // One code for both checks of the trailer: its length (ISIZE) tells which.
                    const uint32_t length = static_cast<uint32_t>(m_tail[4] | m_tail[5] << 8 | m_tail[6] << 16 |
                                                                  static_cast<uint32_t>(m_tail[7]) << 24);
                    if (m_memberOut == 0)
                        detail = "incorrect header check";
                    else if (length != static_cast<uint32_t>(m_memberOut))
                        detail = "incorrect length check";
                }
                return Fail(std::string("corrupt gzip data") + (detail.empty() ? "" : " (" + detail + ")"));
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
    if (!m_head.empty()) {
        // A header that never became whole: fed as it is, for the decoder's own message.
        const std::string head = std::move(m_head);
        m_head.clear();
        if (!FeedMembers(head, true))
            return false;
    }
    // Must come before the test below: m_memberEnded was cleared when the trailing bytes were
    // first taken for a new member.
    if (m_trailing)
        return true;
    if (!m_memberEnded)
        return Fail("truncated gzip stream: the input ends inside compressed data");
    return true;
}

// Empty when nothing was ignored. Later pieces can still turn zero bytes into garbage, so the text
// is final only after the last Feed.
std::string TGzipStream::Warning() const
{
    if (!m_trailing)
        return {};
    return m_trailingNonZero ? "trailing garbage after the gzip data ignored"
                             : "trailing zero bytes after the gzip data ignored";
}

// Only the two magic bytes are looked at. A file that cannot be opened or is shorter than that
// gives false, so the caller gets no error from here.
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
