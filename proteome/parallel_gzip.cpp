#include "parallel_gzip.h"

#include "deflate_chunk.h"
#include "gzip_stream.h"
#include "input_reads.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include <unistd.h>

namespace {

// Read past a part's last byte, for the block that ends after it; more when that is not enough.
constexpr uint64_t Margin = uint64_t{1} << 20;
constexpr uint64_t MostMargin = uint64_t{64} << 20;
// Blocks that gzip and its kind write hold tens of kilobytes: a part with no start this far into
// it (a block far longer) decodes from where the part before ended, rather than search it all.
constexpr uint64_t SearchLimit = uint64_t{2} << 20;
constexpr uint64_t NoBit = std::numeric_limits<uint64_t>::max();
// What is left to the stream reader is fed in the pieces it reads a file in (stats_input.cpp), at
// the same offsets: where a stream is cut short, how many of its last bytes it gives depends on
// them.
constexpr std::size_t StreamPiece = std::size_t{1} << 20;
constexpr uint64_t EndGuard = 1024;

} // namespace

// What part k hands to part k + 1. Its window and end come first, its checks later; each is
// written once, before its flag is set under the mutex.
struct TParallelGzip::TLink {
    bool WindowReady = false;
    bool Done = false;
    // Filled when WindowReady is set:
    uint64_t EndBit = 0;         // where the next part's first block begins, in the file
    std::vector<uint8_t> Window; // the last bytes decoded (32 KiB at most), of the member open
    bool Ended = false;          // the last member ended in this part or before it
    // Filled when Done is set:
    bool Stream = false;         // read by the stream reader: every later part is too
    bool Failed = false;         // with an error: later parts are not read
    uint64_t DecodedThrough = 0; // bytes decoded by the parts up to this one
    uint32_t Crc = 0;            // of the member open at the part's end, so far
    uint64_t MemberBytes = 0;
};

// The one-thread reader of what the parts could not settle, fed in order, part after part.
struct TParallelGzip::TStream {
    struct TSink : TByteSink {
        TTextBuffer* Into = nullptr;
        uint64_t Skip = 0; // bytes the parts before already decoded
        std::span<char> Space(std::size_t atLeast) override { return Into->Space(atLeast); }
        bool Commit(std::size_t count) override
        {
            if (Skip >= count) {
                Skip -= count;
                return true;
            }
            const std::span<char> at = Into->Space(0);
            const std::size_t keep = count - static_cast<std::size_t>(Skip);
            if (Skip > 0)
                std::memmove(at.data(), at.data() + Skip, keep);
            Skip = 0;
            Into->Advance(keep);
            return true;
        }
    } Sink;
    std::unique_ptr<TGzipStream> Gzip;
    uint64_t Fed = 0;
    std::vector<char> Piece;
};

std::unique_ptr<TParallelGzip> TParallelGzip::Open(int fd, uint64_t size, uint64_t step)
{
    std::vector<uint8_t> head(std::min<uint64_t>(size, 1 << 16));
    const ssize_t got = ReadAt(fd, reinterpret_cast<char*>(head.data()), head.size(), 0);
    const std::size_t header = got == static_cast<ssize_t>(head.size()) ? PlainGzipHeader(head, 0) : 0;
    if (step == 0 || header == 0 || size / step < 2) {
        ::close(fd);
        return nullptr;
    }
    std::vector<uint64_t> cuts;
    for (uint64_t at = 0; at + step / 2 < size; at += step)
        cuts.push_back(at);
    cuts.push_back(size);
    return std::unique_ptr<TParallelGzip>(new TParallelGzip(fd, size, std::move(cuts), uint64_t{header} * 8));
}

TParallelGzip::TParallelGzip(int fd, uint64_t size, std::vector<uint64_t> cuts, uint64_t firstBit)
    : m_fd(fd), m_size(size), m_cuts(std::move(cuts)), m_links(std::make_unique<TLink[]>(m_cuts.size())),
      m_stream(std::make_unique<TStream>())
{
    TLink& before = m_links[0]; // before the first part: the first member's first block
    before.WindowReady = before.Done = true;
    before.EndBit = firstBit;
}

TParallelGzip::~TParallelGzip()
{
    ::close(m_fd);
}

bool TParallelGzip::ReadRange(uint64_t from, uint64_t to, std::vector<uint8_t>& into) const
{
    into.resize(static_cast<std::size_t>(to - from));
    const ssize_t got = ReadAt(m_fd, reinterpret_cast<char*>(into.data()), into.size(), from);
    return got == static_cast<ssize_t>(into.size());
}

std::string TParallelGzip::StreamPart(std::size_t k, uint64_t skip, TTextBuffer& decoded) const
{
    TStream& stream = *m_stream;
    if (!stream.Gzip) {
        stream.Gzip = std::make_unique<TGzipStream>(stream.Sink);
        stream.Sink.Skip = skip;
        stream.Piece.resize(StreamPiece);
    }
    stream.Sink.Into = &decoded;
    const bool last = k + 1 == Parts();
    const uint64_t end =
        last ? m_size : std::min(m_size, (m_cuts[k + 1] + StreamPiece - 1) / StreamPiece * StreamPiece);
    while (stream.Fed < end) {
        const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(StreamPiece, end - stream.Fed));
        const ssize_t got = ReadAt(m_fd, stream.Piece.data(), want, stream.Fed);
        if (got < 0)
            return ErrorText(errno);
        if (got == 0)
            return "the file became shorter while it was read";
        stream.Fed += static_cast<uint64_t>(got);
        if (!stream.Gzip->Feed(std::string_view(stream.Piece.data(), static_cast<std::size_t>(got))))
            return stream.Gzip->Error();
        if (!last && decoded.Size() > PartLimit)
            break; // the next part goes on from here
    }
    if (last && !stream.Gzip->Finish())
        return stream.Gzip->Error();
    return {};
}

std::string TParallelGzip::Warning() const
{
    return m_stream->Gzip ? m_stream->Gzip->Warning() : std::string();
}

std::string TParallelGzip::InflatePart(std::size_t k, TTextBuffer& decoded) const
{
    try {
        return Inflate(k, decoded);
    } catch (...) {
        // The parts after this one wait for it: they learn that it failed.
        TLink& link = m_links[k + 1];
        {
            const std::lock_guard lock(m_mutex);
            if (!link.Done) {
                link.WindowReady = link.Done = true;
                link.Failed = true;
            }
        }
        m_changed.notify_all();
        throw;
    }
}

std::string TParallelGzip::Inflate(std::size_t k, TTextBuffer& decoded) const
{
    decoded.Clear();
    thread_local TDeflateChunk chunk;
    thread_local std::vector<uint8_t> data;
    const bool last = k + 1 == Parts();
    const uint64_t from = m_cuts[k];
    const uint64_t to = m_cuts[k + 1];
    const uint64_t fromBit = from * 8;
    const uint64_t stop = last ? NoBit : (to - from) * 8; // in `data`
    uint64_t margin = Margin;
    bool readable = ReadRange(from, std::min(m_size, to + margin), data);

    // Before the window is known: from the first block start found in the part, markers for it.
    uint64_t guess = NoBit;
    // The data read ends before the file's: a member that ends there is not the last.
    const auto ended = [&] {
        if (chunk.End == TChunkEnd::StreamEnd && from + data.size() < m_size)
            chunk.End = TChunkEnd::Short;
    };
    // A start that looked right but does not decode to the part's end was none: the next one.
    const uint64_t searchEnd = std::min({stop, uint64_t{data.size()} * 8, SearchLimit * 8});
    for (uint64_t after = 0, tries = 0; k > 0 && readable && after < searchEnd && tries < 8; ++tries) {
        const uint64_t start = FindBlockStart(data, after, searchEnd);
        if (start >= searchEnd)
            break;
        DecodeChunk(data, start, stop, nullptr, PartLimit, chunk);
        ended();
        if (chunk.End == TChunkEnd::Stop || chunk.End == TChunkEnd::StreamEnd) {
            guess = fromBit + start;
            break;
        }
        after = start + 1;
    }

    const TLink& before = m_links[k];
    TLink& link = m_links[k + 1];
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return before.WindowReady; });
    }
    const auto publishWindow = [&] {
        {
            const std::lock_guard lock(m_mutex);
            link.WindowReady = true;
        }
        m_changed.notify_all();
    };
    const auto waitBefore = [&] {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return before.Done; });
    };
    const auto publishDone = [&] {
        {
            const std::lock_guard lock(m_mutex);
            link.Done = true;
        }
        m_changed.notify_all();
    };
    // The stream reader takes this part, and every later one.
    const auto streamed = [&] {
        if (!link.WindowReady)
            publishWindow();
        waitBefore();
        std::string error;
        if (before.Failed)
            error = "an earlier part could not be read";
        else
            error = StreamPart(k, before.Stream ? 0 : before.DecodedThrough, decoded);
        link.Stream = true;
        link.Failed = !error.empty();
        link.DecodedThrough = before.DecodedThrough + decoded.Size();
        publishDone();
        return error;
    };

    const std::vector<uint8_t>& window = before.Window;
    if (before.Ended || (!last && before.EndBit >= to * 8)) {
        // Decoded by the parts before: nothing of its own.
        link.EndBit = before.EndBit;
        link.Window = window;
        link.Ended = before.Ended;
        publishWindow();
        waitBefore();
        if (before.Stream || before.Failed)
            return streamed();
        link.DecodedThrough = before.DecodedThrough;
        link.Crc = before.Crc;
        link.MemberBytes = before.MemberBytes;
        publishDone();
        return {};
    }
    if (!readable || before.EndBit < fromBit)
        return streamed();
    if (guess != before.EndBit) {
        // The start found was no block start (or none was found): decoded again from where the
        // part before ended, with its window.
        for (;;) {
            DecodeChunk(data, before.EndBit - fromBit, stop, &window, PartLimit, chunk);
            ended();
            // A block longer than the margin: read on, up to a limit.
            if (chunk.End != TChunkEnd::Short || from + data.size() >= m_size || margin >= MostMargin)
                break;
            margin *= 4;
            if (!ReadRange(from, std::min(m_size, to + margin), data))
                return streamed();
        }
    }
    if (chunk.End != TChunkEnd::Stop && chunk.End != TChunkEnd::StreamEnd)
        return streamed();
    // A stream cut short ends near here: the stream reader's bytes before that end are not
    // quite every byte decodable, and they are the ones to give.
    if (chunk.End == TChunkEnd::Stop && fromBit + chunk.EndBit + EndGuard * 8 > m_size * 8)
        return streamed();

    // The marker of byte i of the 32 KiB before the part: the window's byte, when the window
    // holds it (a member that began less than 32 KiB before has fewer).
    const std::size_t missing = DeflateWindow - window.size();
    bool resolved = true;
    const auto byteOf = [&](uint16_t symbol) -> uint8_t {
        if (symbol < DeflateMarker)
            return static_cast<uint8_t>(symbol);
        const std::size_t index = symbol - DeflateMarker;
        if (index < missing) {
            resolved = false;
            return 0;
        }
        return window[index - missing];
    };
    const TSymbols& out = chunk.Out;
    // Markers stand for the whole 32 KiB before the part; a known window is all there is.
    const std::size_t prefixValid = guess == before.EndBit ? window.size() : chunk.Base;
    const std::size_t validFrom = chunk.MemberBegan ? chunk.MemberStart : chunk.Base - prefixValid;
    const std::size_t windowFrom = std::max(validFrom, out.size() - std::min(out.size(), DeflateWindow));
    link.Window.resize(out.size() - windowFrom);
    for (std::size_t i = windowFrom; i < out.size(); ++i)
        link.Window[i - windowFrom] = byteOf(out[i]);
    link.EndBit = fromBit + chunk.EndBit;
    link.Ended = chunk.End == TChunkEnd::StreamEnd;
    if (!resolved)
        return streamed();
    publishWindow();

    const std::size_t count = chunk.Decoded();
    char* const bytes = decoded.Room(count);
    const uint16_t* const symbols = out.data() + chunk.Base;
    // Four symbols a word: without a marker among them they narrow to bytes at once.
    std::size_t at4 = 0;
    for (; at4 + 4 <= count; at4 += 4) {
        uint64_t word;
        std::memcpy(&word, symbols + at4, 8);
        if ((word & 0xFF00FF00FF00FF00u) == 0) {
            word = (word | word >> 8) & 0x0000FFFF0000FFFFu;
            const auto four = static_cast<uint32_t>(word | word >> 16);
            std::memcpy(bytes + at4, &four, 4);
        } else {
            for (std::size_t j = at4; j < at4 + 4; ++j)
                bytes[j] = static_cast<char>(byteOf(symbols[j]));
        }
    }
    for (; at4 < count; ++at4)
        bytes[at4] = static_cast<char>(byteOf(symbols[at4]));
    decoded.Advance(count);
    if (!resolved) {
        decoded.Clear();
        return streamed();
    }
    // Each member's CRC and length, from the pieces of it in this part and the parts before.
    std::vector<std::pair<uint32_t, std::size_t>> pieces; // CRC and length of each member's piece
    std::size_t at = 0;
    const auto crcOf = [&](std::size_t end) {
        const auto* p = reinterpret_cast<const Bytef*>(bytes + at);
        uLong crc = crc32(0, Z_NULL, 0);
        for (std::size_t left = end - at; left > 0;) {
            const auto take = static_cast<uInt>(std::min<std::size_t>(left, 1u << 30));
            crc = crc32(crc, p, take);
            p += take;
            left -= take;
        }
        pieces.emplace_back(static_cast<uint32_t>(crc), end - at);
        at = end;
    };
    for (const TMemberTrailer& trailer : chunk.Trailers)
        crcOf(trailer.OutAt - chunk.Base);
    crcOf(count);
    waitBefore();
    if (before.Stream || before.Failed) {
        decoded.Clear();
        return streamed();
    }
    uLong crc = before.Crc;
    uint64_t memberBytes = before.MemberBytes;
    bool checked = true;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        crc = crc32_combine(crc, pieces[i].first, static_cast<z_off_t>(pieces[i].second));
        memberBytes += pieces[i].second;
        if (i < chunk.Trailers.size()) {
            const TMemberTrailer& trailer = chunk.Trailers[i];
            checked = checked && trailer.Crc == static_cast<uint32_t>(crc) &&
                      trailer.Size == static_cast<uint32_t>(memberBytes);
            crc = crc32(0, Z_NULL, 0);
            memberBytes = 0;
        }
    }
    if (!checked) {
        decoded.Clear();
        return streamed();
    }
    link.Crc = static_cast<uint32_t>(crc);
    link.MemberBytes = memberBytes;
    link.DecodedThrough = before.DecodedThrough + count;
    publishDone();
    return {};
}
