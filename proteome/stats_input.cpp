#include "stats_input.h"

#include "compressed_stream.h"
#include "gzip_stream.h"
#include "ordered_parts.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Bytes asked of each read of a plain file: large enough that system calls cost nothing, small
// enough that the buffers stay in the cache and few fresh pages need faulting in.
constexpr std::size_t ReadSize = std::size_t{256} << 10;

std::string ErrorText(int errorNumber)
{
    return std::generic_category().message(errorNumber);
}

// Calls `readSome(at, count, done)` (a read that retries EINTR) until `size` bytes are in or it
// gives 0; -1 with errno on failure.
template <typename ReadSome>
ssize_t ReadUntilFull(char* into, std::size_t size, ReadSome&& readSome) noexcept
{
    std::size_t total = 0;
    while (total < size) {
        const ssize_t got = readSome(into + total, size - total, total);
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        total += static_cast<std::size_t>(got);
    }
    return static_cast<ssize_t>(total);
}

// An open descriptor, read in order.
class TFile {
public:
    explicit TFile(int fd) : m_fd(fd) {}

    int Fd() const noexcept { return m_fd; }

    // Up to `size` bytes; 0 at the end; -1 with errno on failure.
    ssize_t Read(void* into, std::size_t size) noexcept
    {
        ssize_t got;
        do
            got = ::read(m_fd, into, size);
        while (got < 0 && errno == EINTR);
        return got;
    }
    // Reads until `size` bytes are in or the input ends.
    ssize_t ReadFull(char* into, std::size_t size) noexcept
    {
        return ReadUntilFull(into, size, [this](char* at, std::size_t n, std::size_t) { return Read(at, n); });
    }

private:
    int m_fd;
};

// Archives that are recognised but not read.
std::string_view UnreadFormat(std::string_view head) noexcept
{
    return head.starts_with("PK\x03\x04") ? "zip" : "";
}

// Looks at decoded bytes, already fed to the reader, and lets the caller take the records they
// complete.
class TDecodedBytes {
public:
    explicit TDecodedBytes(const std::function<bool()>& drain) : m_drain(drain) {}

    // False when reading is to stop: the caller asked, or the bytes are binary (then Error()).
    bool Take(std::string_view bytes)
    {
        if (m_count == 0 && bytes.starts_with('@'))
            m_error = std::string(FastqInputError);
        else
            m_error = BinaryInputError(bytes, m_count);
        if (!m_error.empty()) {
            m_stopped = true;
            return false;
        }
        m_count += bytes.size();
        m_stopped = !m_drain();
        return !m_stopped;
    }
    const std::string& Error() const noexcept { return m_error; }
    // Take said to stop.
    bool Stopped() const noexcept { return m_stopped; }

private:
    const std::function<bool()>& m_drain;
    uint64_t m_count = 0;
    std::string m_error;
    bool m_stopped = false;
};

// Decoded pieces on their way from the reading thread to the records, and back empty.
class TPieceQueue {
public:
    struct TPiece {
        std::unique_ptr<char[]> data;
        std::size_t size = 0;
    };
    static constexpr std::size_t PieceSize = std::size_t{1} << 20;

    explicit TPieceQueue(std::size_t pieces)
    {
        for (std::size_t i = 0; i < pieces; ++i)
            m_free.push_back({std::make_unique_for_overwrite<char[]>(PieceSize), 0});
    }

    // The reading side. TakeFree waits for an empty piece; false once the records side stopped.
    bool TakeFree(TPiece& piece)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_cancelled || !m_free.empty(); });
        if (m_cancelled)
            return false;
        piece = std::move(m_free.back());
        m_free.pop_back();
        piece.size = 0;
        return true;
    }
    void PushFull(TPiece piece)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_full.push_back(std::move(piece));
        }
        m_changed.notify_all();
    }
    // No more pieces; `error` says why when the input did not end well.
    void Close(std::string error)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_closed = true;
            m_error = std::move(error);
        }
        m_changed.notify_all();
    }
    bool Cancelled()
    {
        const std::lock_guard lock(m_mutex);
        return m_cancelled;
    }
    void AddRaw(std::size_t bytes) noexcept { m_raw.fetch_add(bytes, std::memory_order_relaxed); }

    // The records side. TakeFull waits for a piece; false once the reading side closed and
    // every piece was taken.
    bool TakeFull(TPiece& piece)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_closed || !m_full.empty(); });
        if (m_full.empty())
            return false;
        piece = std::move(m_full.front());
        m_full.pop_front();
        return true;
    }
    void GiveBack(TPiece piece)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_free.push_back(std::move(piece));
        }
        m_changed.notify_all();
    }
    void Cancel()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_cancelled = true;
        }
        m_changed.notify_all();
    }
    std::string Error()
    {
        const std::lock_guard lock(m_mutex);
        return m_error;
    }
    uint64_t Raw() const noexcept { return m_raw.load(std::memory_order_relaxed); }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<TPiece> m_free;
    std::deque<TPiece> m_full;
    bool m_closed = false;
    bool m_cancelled = false;
    std::string m_error;
    std::atomic<uint64_t> m_raw{0};
};

// Decoded gzip bytes, written into the queue's pieces.
class TPieceSink : public TByteSink {
public:
    explicit TPieceSink(TPieceQueue& queue) : m_queue(queue) {}

    std::span<char> Space(std::size_t atLeast) override
    {
        if (!m_piece.data || TPieceQueue::PieceSize - m_piece.size < atLeast) {
            Flush();
            if (!m_queue.TakeFree(m_piece)) // stopped: somewhere to write what Commit then refuses
                return {m_scratch.data(), m_scratch.size()};
        }
        return {m_piece.data.get() + m_piece.size, TPieceQueue::PieceSize - m_piece.size};
    }
    bool Commit(std::size_t count) override
    {
        if (!m_piece.data)
            return false;
        m_piece.size += count;
        return !m_queue.Cancelled();
    }
    void Flush()
    {
        if (m_piece.data && m_piece.size > 0)
            m_queue.PushFull(std::move(m_piece));
        m_piece = {};
    }

private:
    TPieceQueue& m_queue;
    TPieceQueue::TPiece m_piece;
    std::array<char, std::size_t{64} << 10> m_scratch{};
};

// A decoder of gzip or of the other formats, as Produce drives it.
class TAnyStream {
public:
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

// The reading thread: the file's compressed data, decompressed into the queue.
std::string Produce(TFile& file, std::string_view head, TCompression compression, TPieceQueue& queue,
                    std::string& warning)
{
    TPieceSink sink(queue);
    TAnyStream stream(compression, sink);
    std::vector<char> raw(TPieceQueue::PieceSize);
    std::memcpy(raw.data(), head.data(), head.size());
    // The sniffed bytes go to the decoder with the first read, not on their own.
    const ssize_t first = file.Read(raw.data() + head.size(), raw.size() - head.size());
    if (first < 0)
        return ErrorText(errno);
    // What was decoded before an error goes on too: the records it completes get their rows,
    // however much of the last piece was filled.
    for (std::size_t have = head.size() + static_cast<std::size_t>(first); have > 0;) {
        queue.AddRaw(have);
        if (!stream.Feed(std::string_view(raw.data(), have))) {
            sink.Flush();
            return stream.Error();
        }
        const ssize_t got = file.Read(raw.data(), raw.size());
        if (got < 0) {
            sink.Flush();
            return ErrorText(errno);
        }
        have = static_cast<std::size_t>(got);
    }
    const bool ended = stream.Finish();
    sink.Flush();
    warning = stream.Warning();
    return ended ? std::string() : stream.Error();
}

} // namespace

std::string BinaryInputError(std::string_view bytes, uint64_t seen)
{
    if (seen < BinaryProbe &&
        std::memchr(bytes.data(), '\0', std::min<uint64_t>(bytes.size(), BinaryProbe - seen)) != nullptr)
        return "binary data (NUL bytes), not a FASTA file";
    return {};
}

TProgress::TProgress(std::FILE* terminal, std::string name, uint64_t total)
    : m_terminal(terminal), m_name(std::move(name)), m_total(total), m_start(std::chrono::steady_clock::now()),
      m_shown(m_start)
{
}

TProgress::~TProgress()
{
    if (m_shown != m_start) {
        std::fputs("\r\x1B[K", m_terminal);
        std::fflush(m_terminal);
    }
}

void TProgress::Update(uint64_t done)
{
    using namespace std::chrono;
    const auto now = steady_clock::now();
    if (now - m_shown < milliseconds(200))
        return;
    m_shown = now;
    const double seconds = duration<double>(now - m_start).count();
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0.0;
    const double mb = 1e6;
    const auto left =
        rate > 0 ? static_cast<long long>(static_cast<double>(m_total - std::min(done, m_total)) / rate) : 0LL;
    const double fraction = m_total ? std::min(1.0, static_cast<double>(done) / static_cast<double>(m_total)) : 1.0;
    constexpr int width = 24;
    const int filled = static_cast<int>(fraction * width);
    const std::string bar =
        std::string(static_cast<std::size_t>(filled), '#') + std::string(static_cast<std::size_t>(width - filled), '.');
    std::fprintf(m_terminal, "\r%s [%s] %3.0f%%  %.1f of %.1f MB  %.1f MB/s  %lld:%02lld left\x1B[K", m_name.c_str(),
                 bar.c_str(), 100.0 * fraction, static_cast<double>(done) / mb, static_cast<double>(m_total) / mb,
                 rate / mb, left / 60, left % 60);
    std::fflush(m_terminal);
}

namespace {

// Plain text, read straight into the reader: no copy. `head` is the input's first bytes, already
// read. Empty when the input was read to its end or the caller asked to stop.
TInputError ReadPlain(TFile& file, std::string_view head, TFastaReader& reader, TDecodedBytes& decoded,
                      TProgress* progress)
{
    uint64_t rawRead = 0;
    std::span<char> space = reader.Space(ReadSize);
    std::memcpy(space.data(), head.data(), head.size());
    for (std::size_t count = head.size(); count > 0;) {
        if (progress)
            progress->Update(rawRead += count);
        reader.Commit(count);
        if (!decoded.Take(std::string_view(space.data(), count)))
            return {decoded.Error()}; // empty when the caller asked to stop
        space = reader.Space(ReadSize);
        const ssize_t read = file.Read(space.data(), space.size());
        if (read < 0)
            return {ErrorText(errno), true};
        count = static_cast<std::size_t>(read);
    }
    return {};
}

// Compressed data: a second thread reads and decompresses while this one takes the records apart.
TInputError ReadCompressed(TFile& file, std::string_view head, TCompression compression, TFastaReader& reader,
                           TDecodedBytes& decoded, TProgress* progress)
{
    TPieceQueue queue(4);
    std::string warning;
    std::vector<std::thread> readers;
    readers.reserve(1);
    readers.emplace_back([&] {
        std::string error;
        try {
            error = Produce(file, head, compression, queue, warning);
        } catch (const std::bad_alloc&) {
            error = "out of memory";
        }
        queue.Close(std::move(error));
    });
    // Memory that runs out here stops the reading thread before the error goes on.
    const TJoinOnThrow joined(readers, [&] { queue.Cancel(); });
    bool stopped = false;
    TPieceQueue::TPiece piece;
    while (queue.TakeFull(piece)) {
        if (progress)
            progress->Update(queue.Raw());
        const std::string_view bytes(piece.data.get(), piece.size);
        reader.Feed(bytes);
        const bool goOn = decoded.Take(bytes);
        queue.GiveBack(std::move(piece));
        if (!goOn) {
            stopped = true;
            queue.Cancel();
            break;
        }
    }
    readers.front().join();
    if (stopped)
        return {decoded.Error()};
    std::string error = queue.Error();
    const bool cut = !error.empty();
    return {std::move(error), cut, std::move(warning)};
}

} // namespace

TOpenInput::TOpenInput(const std::string& path) : m_path(path)
{
    if (path == "-") {
        m_fd = STDIN_FILENO;
    } else {
        m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        m_owned = m_fd >= 0;
    }
    struct stat info {};
    if (m_fd < 0) {
        m_unreadable = ErrorText(errno);
    } else if (::fstat(m_fd, &info) == 0) {
        if (S_ISDIR(info.st_mode))
            m_unreadable = ErrorText(EISDIR);
        // Standard input is a stream even when it is a file: its offset is not ours to move.
        m_regular = S_ISREG(info.st_mode) && path != "-";
        m_size = m_regular ? static_cast<uint64_t>(info.st_size) : 0;
    }
}

TOpenInput::~TOpenInput()
{
    if (m_owned)
        ::close(m_fd);
}

TInputError ReadInput(const std::string& path, TFastaReader& reader, const std::function<bool()>& drain,
                      const TInputOptions& options)
{
    const TOpenInput input(path);
    if (input.Fd() < 0)
        return {input.Unreadable()};
    return ReadInput(input, reader, drain, options);
}

TInputError ReadInput(const TOpenInput& input, TFastaReader& reader, const std::function<bool()>& drain,
                      const TInputOptions& options)
{
    if (input.Fd() < 0)
        return {input.Unreadable()};
    TFile file(input.Fd());

    std::unique_ptr<TProgress> progress;
    if (options.ProgressTerminal && input.Regular() && input.Size() > options.ProgressFrom)
        progress = std::make_unique<TProgress>(options.ProgressTerminal, input.Path(), input.Size());

    // The first bytes tell the format.
    std::array<char, 8> headBytes{};
    const ssize_t got = file.ReadFull(headBytes.data(), headBytes.size());
    if (got < 0)
        return {ErrorText(errno)};
    const std::string_view head(headBytes.data(), static_cast<std::size_t>(got));
    if (const std::string_view format = UnreadFormat(head); !format.empty())
        return {std::string(format) +
                "-compressed data is not read; decompress it and give the result on "
                "standard input (-)"};

    TDecodedBytes decoded(drain);
    const TCompression compression = CompressionOf(head);
    TInputError error = compression != TCompression::None
                            ? ReadCompressed(file, head, compression, reader, decoded, progress.get())
                            : ReadPlain(file, head, reader, decoded, progress.get());
    if (!error.Text.empty() || decoded.Stopped())
        return error;
    reader.Finish();
    drain();
    return error;
}

namespace {

// pread until `size` bytes are in or the file ends.
ssize_t ReadAt(int fd, char* into, std::size_t size, uint64_t at) noexcept
{
    return ReadUntilFull(into, size, [fd, at](char* to, std::size_t count, std::size_t done) {
        ssize_t got;
        do
            got = ::pread(fd, to, count, static_cast<off_t>(at + done));
        while (got < 0 && errno == EINTR);
        return got;
    });
}

// The first record start (a '>' after a line end) at or after `from`; `size` when there is none.
uint64_t RecordStartFrom(int fd, uint64_t from, uint64_t size)
{
    std::vector<char> window(std::size_t{64} << 10);
    for (uint64_t at = from - 1; at + 1 < size; at += window.size() - 1) {
        const ssize_t got = ReadAt(fd, window.data(), window.size(), at);
        if (got < 2)
            break;
        const std::size_t start = FindRecordStart(std::string_view(window.data(), static_cast<std::size_t>(got)), 1);
        if (start != std::string_view::npos)
            return at + start;
    }
    return size;
}

} // namespace

std::unique_ptr<TSplitInput> TSplitInput::Open(const std::string& path, uint64_t step)
{
    if (path == "-" || step == 0)
        return nullptr;
    const TOpenInput input(path);
    return Open(input, step);
}

std::unique_ptr<TSplitInput> TSplitInput::Open(const TOpenInput& input, uint64_t step)
{
    // Only a regular file is read at offsets of its own; anything else is one stream.
    if (step == 0 || input.Fd() < 0 || !input.Regular())
        return nullptr;
    const int fd = ::fcntl(input.Fd(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return nullptr;
    struct stat info {};
    std::array<char, 8> head{};
    std::vector<char> probe(BinaryProbe);
    ssize_t probed = 0;
    const bool splittable = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                            static_cast<uint64_t>(info.st_size) >= 2 * step &&
                            (probed = ReadAt(fd, probe.data(), probe.size(), 0)) >= static_cast<ssize_t>(head.size()) &&
                            std::memchr(probe.data(), '\0', static_cast<std::size_t>(probed)) == nullptr;
    const std::string_view start(probe.data(), probed > 0 ? static_cast<std::size_t>(probed) : 0);
    if (!splittable || CompressionOf(start) != TCompression::None || !UnreadFormat(start).empty() ||
        start.starts_with('@')) {
        ::close(fd);
        return nullptr;
    }
    const auto size = static_cast<uint64_t>(info.st_size);
    std::vector<uint64_t> cuts{0};
    for (uint64_t at = step; at < size; at += step) {
        const uint64_t cut = RecordStartFrom(fd, std::max(at, cuts.back() + 1), size);
        if (cut >= size)
            break;
        cuts.push_back(cut);
        at = std::max(at, cut);
    }
    cuts.push_back(size);
    return std::unique_ptr<TSplitInput>(new TSplitInput(fd, std::move(cuts)));
}

TSplitInput::~TSplitInput()
{
    ::close(m_fd);
}

std::string TSplitInput::ReadPart(std::size_t part, TFastaReader& reader, const std::function<bool()>& drain) const
{
    const uint64_t end = m_cuts[part + 1];
    for (uint64_t at = m_cuts[part]; at < end;) {
        const std::span<char> space = reader.Space(ReadSize);
        const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(space.size(), end - at));
        const ssize_t got = ReadAt(m_fd, space.data(), want, at);
        if (got < 0)
            return ErrorText(errno);
        if (got == 0)
            return "the file became shorter while it was read";
        reader.Commit(static_cast<std::size_t>(got));
        if (!drain())
            return {};
        at += static_cast<uint64_t>(got);
    }
    reader.Finish();
    drain();
    return {};
}

namespace {

uint16_t Little16(const unsigned char* at) noexcept
{
    return static_cast<uint16_t>(at[0] | at[1] << 8);
}

// The size of the BGZF member at `at` from its header, or 0 when no BGZF member starts there.
uint64_t MemberSize(int fd, uint64_t at)
{
    // The fixed header, then the extra field; bgzip writes 6 bytes of it, holding only "BC".
    std::array<unsigned char, 12 + 64> head{};
    const ssize_t got = ReadAt(fd, reinterpret_cast<char*>(head.data()), head.size(), at);
    constexpr unsigned char FlagExtra = 4;
    if (got < 18 || head[0] != 0x1F || head[1] != 0x8B || head[2] != 8 || (head[3] & FlagExtra) == 0)
        return 0;
    const std::size_t extraLength = Little16(&head[10]);
    if (12 + extraLength > static_cast<std::size_t>(got))
        return 0; // a longer extra field than any BGZF writer makes: read as a plain stream
    for (std::size_t field = 12; field + 4 <= 12 + extraLength;) {
        const std::size_t length = Little16(&head[field + 2]);
        if (head[field] == 'B' && head[field + 1] == 'C' && length == 2 && field + 6 <= 12 + extraLength) {
            const uint64_t size = uint64_t{Little16(&head[field + 4])} + 1;
            return size >= 12 + extraLength + 8 ? size : 0; // room for the trailer
        }
        field += 4 + length;
    }
    return 0;
}

} // namespace

std::unique_ptr<TMemberInput> TMemberInput::Open(const std::string& path, uint64_t step)
{
    if (path == "-" || step == 0)
        return nullptr;
    const TOpenInput input(path);
    return Open(input, step);
}

std::unique_ptr<TMemberInput> TMemberInput::Open(const TOpenInput& input, uint64_t step)
{
    if (step == 0 || input.Fd() < 0 || !input.Regular())
        return nullptr;
    const int fd = ::fcntl(input.Fd(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return nullptr;
    struct stat info {};
    std::vector<uint64_t> cuts{0};
    bool whole = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<uint64_t>(info.st_size) >= 2 * step;
    const auto size = whole ? static_cast<uint64_t>(info.st_size) : 0;
    // Every member's header read once (one small read per 64 KiB member): the chain must end
    // exactly at the file's end, or the file is read as one stream, as any other gzip.
    for (uint64_t at = 0; whole && at < size;) {
        const uint64_t member = MemberSize(fd, at);
        whole = member > 0 && member <= size - at;
        at += member;
        if (whole && (at - cuts.back() >= step || at == size))
            cuts.push_back(at);
    }
    if (!whole || cuts.size() < 3) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<TMemberInput>(new TMemberInput(fd, std::move(cuts)));
}

TMemberInput::~TMemberInput()
{
    ::close(m_fd);
}

std::string TMemberInput::InflatePart(std::size_t part, std::vector<char>& compressed, TTextBuffer& decoded) const
{
    decoded.Clear();
    compressed.resize(static_cast<std::size_t>(m_cuts[part + 1] - m_cuts[part]));
    const ssize_t got = ReadAt(m_fd, compressed.data(), compressed.size(), m_cuts[part]);
    if (got < 0)
        return ErrorText(errno);
    if (static_cast<std::size_t>(got) < compressed.size())
        return "the file became shorter while it was read";
    struct TBufferSink : TByteSink {
        explicit TBufferSink(TTextBuffer& into) : buffer(into) {}
        std::span<char> Space(std::size_t atLeast) override { return buffer.Space(atLeast); }
        bool Commit(std::size_t count) override
        {
            buffer.Advance(count);
            return true;
        }
        TTextBuffer& buffer;
    } sink(decoded);
    TGzipStream stream(sink);
    if (!stream.Feed(std::string_view(compressed.data(), compressed.size())) || !stream.Finish())
        return stream.Error();
    return {};
}

TPartSeams FindPartSeams(std::string_view decoded, bool firstPart) noexcept
{
    TPartSeams seams;
    seams.HeadEnd = firstPart ? 0 : std::min(FindRecordStart(decoded, 1), decoded.size());
    seams.TailStart = seams.HeadEnd;
    // The last record start, searched from the end.
    for (std::size_t end = decoded.size(); end > seams.HeadEnd + 1;) {
        const auto* found =
            static_cast<const char*>(::memrchr(decoded.data() + seams.HeadEnd + 1, '>', end - seams.HeadEnd - 1));
        if (found == nullptr)
            break;
        const auto at = static_cast<std::size_t>(found - decoded.data());
        if (FindRecordStart(decoded.substr(0, at + 1), at) == at) {
            seams.TailStart = at;
            break;
        }
        end = at;
    }
    return seams;
}

void TDecodedPart::Decode(const TMemberInput& input, std::size_t k, TFastaReader& reader)
{
    Error = input.InflatePart(k, Compressed, Decoded);
    const std::string_view bytes = Decoded.View();
    Seams = Error.empty() ? FindPartSeams(bytes, k == 0) : TPartSeams{bytes.size(), bytes.size()};
    reader.Borrow(bytes.substr(Seams.HeadEnd, Seams.TailStart - Seams.HeadEnd));
    reader.Finish();
}

void TDecodedPart::OutOfMemory() noexcept
{
    Decoded.Clear();
    Seams = {};
    Error = "out of memory";
}
