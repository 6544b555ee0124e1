#include "stream_parts.h"

#include "compressed_stream.h"
#include "input_kind.h"
#include "input_reads.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <new>

#include <sys/resource.h>
#include <unistd.h>

namespace {

bool IsLineEnd(char c) noexcept
{
    return c == '\n' || c == '\r';
}

} // namespace

bool StreamThreadsFit(unsigned threads)
{
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return true;
    // A thread's stack (8 MiB by default) and the heap glibc reserves for it (64 MiB), and the
    // parts in flight; what the process has mapped already is read from /proc.
    constexpr uint64_t PerThread = uint64_t{72} << 20, Parts = uint64_t{64} << 20;
    uint64_t mapped = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        unsigned long long pages = 0;
        if (std::fscanf(statm, "%llu", &pages) == 1)
            mapped = pages * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
        std::fclose(statm);
    }
    return mapped + Parts + (uint64_t{threads} + 1) * PerThread <= limit.rlim_cur;
}

TStreamParts::TStreamParts(const TOpenInput& input, uint64_t step, uint64_t inFlight)
    : m_input(input), m_step(static_cast<std::size_t>(std::clamp<uint64_t>(step, 1, uint64_t{1} << 30))),
      m_maxBuffers(static_cast<std::size_t>(std::clamp<uint64_t>(inFlight / m_step, 3, 256)))
{
    // The first part is cut no sooner than the bytes that tell a binary input.
    m_cutAt = std::max<std::size_t>(m_step, BinaryProbe);
    m_fill.Room(m_cutAt + ReadSize);
    m_free.reserve(m_maxBuffers); // giving memory back needs none
    m_thread = std::thread([this] { Produce(); });
}

TStreamParts::~TStreamParts()
{
    Cancel();
    m_thread.join();
}

void TStreamParts::Cancel()
{
    {
        const std::lock_guard lock(m_mutex);
        m_cancelled = true;
        m_stopping.store(true, std::memory_order_relaxed);
    }
    WakeAll();
}

void TStreamParts::WakeAll()
{
    for (std::condition_variable& arrived : m_arrived)
        arrived.notify_all();
    m_room.notify_all();
}

void TStreamParts::Take(std::size_t k, TDecodedPart& part)
{
    std::unique_lock lock(m_mutex);
    m_arrived[k % m_arrived.size()].wait(lock, [&] { return m_cancelled || m_ended || k < m_first + m_pieces.size(); });
    if (k < m_first || k >= m_first + m_pieces.size() || m_pieces[k - m_first].Taken) {
        // After the last part, or cancelled before this one was decoded.
        part.Past = true;
        part.InputEnd = m_raw.load(std::memory_order_relaxed);
        part.Decoded.Clear();
        part.Seams = {};
        part.Error = m_outOfMemory ? "out of memory" : "";
        return;
    }
    TPiece& piece = m_pieces[k - m_first];
    std::swap(part.Decoded, piece.Bytes);
    if (piece.Bytes.View().data() != nullptr) { // the part's memory from before, not given back
        piece.Bytes.Clear();
        m_free.push_back(std::move(piece.Bytes));
    }
    part.Stream = this;
    piece.Taken = true;
    part.Past = false;
    part.Seams = piece.Seams;
    part.InputEnd = piece.InputEnd;
    part.Error = std::move(piece.Error);
    while (!m_pieces.empty() && m_pieces.front().Taken) {
        m_pieces.pop_front();
        ++m_first;
    }
    lock.unlock();
    m_room.notify_one();
}

std::string TStreamParts::Warning()
{
    const std::lock_guard lock(m_mutex);
    return m_endWarning;
}

void TStreamParts::GiveBack(TTextBuffer bytes)
{
    bytes.Clear();
    {
        const std::lock_guard lock(m_mutex);
        m_free.push_back(std::move(bytes));
    }
    m_room.notify_one();
}

void TStreamParts::Produce()
{
    std::string error;
    try {
        error = Read();
    } catch (const std::bad_alloc&) {
        error = "out of memory";
    }
    try {
        End(error);
    } catch (const std::bad_alloc&) {
        // Not even the last part could be pushed: the parts after come back with the message.
        {
            const std::lock_guard lock(m_mutex);
            m_ended = m_outOfMemory = true;
        }
        WakeAll();
    }
}

std::string TStreamParts::Read()
{
    if (m_input.Fd() < 0)
        return m_input.Unreadable();
    TFile file(m_input.Fd());
    // The first bytes tell the format.
    std::array<char, 8> headBytes{};
    const ssize_t got = file.ReadFull(headBytes.data(), headBytes.size());
    if (got < 0)
        return ErrorText(errno);
    const std::string_view head(headBytes.data(), static_cast<std::size_t>(got));
    if (const std::string_view format = UnreadFormat(head); !format.empty())
        return std::string(format) +
               "-compressed data is not read; decompress it and give the result on standard input (-)";
    const TCompression compression = CompressionOf(head);
    if (compression != TCompression::None)
        return DecodeAll(file, head, compression, *this, m_raw, m_warning);
    // Plain text, read straight into the part being filled.
    std::span<char> space = Space(head.size());
    std::copy(head.begin(), head.end(), space.begin());
    for (std::size_t count = head.size(); count > 0;) {
        m_raw.fetch_add(count, std::memory_order_relaxed);
        if (!Commit(count))
            return {};
        space = Space(ReadSize);
        const ssize_t read = file.Read(space.data(), space.size());
        if (read < 0)
            return ErrorText(errno);
        count = static_cast<std::size_t>(read);
    }
    return {};
}

std::span<char> TStreamParts::Space(std::size_t atLeast)
{
    if (m_stopping.load(std::memory_order_relaxed)) {
        m_scratch.resize(std::max(atLeast, m_scratch.size()));
        return {m_scratch.data(), m_scratch.size()};
    }
    const std::size_t room = std::max(atLeast, m_cutAt > m_fill.Size() ? m_cutAt - m_fill.Size() : 0);
    return {m_fill.Room(room), room};
}

bool TStreamParts::Commit(std::size_t count)
{
    if (m_stopping.load(std::memory_order_relaxed))
        return false;
    m_fill.Advance(count);
    if (m_fill.Size() >= m_cutAt)
        Cut();
    return !m_stopping.load(std::memory_order_relaxed);
}

bool TStreamParts::StartsRecord(std::string_view bytes) const noexcept
{
    return m_alignedStart || (m_lineEndBefore && bytes.starts_with('>'));
}

void TStreamParts::Cut()
{
    const std::string_view bytes = m_fill.View();
    TPiece piece;
    piece.Seams = FindPartSeams(bytes, StartsRecord(bytes));
    piece.InputEnd = m_raw.load(std::memory_order_relaxed);
    TTextBuffer next;
    {
        // A buffer given back, or a new one while there are fewer than the most there may be.
        std::unique_lock lock(m_mutex);
        m_room.wait(lock, [&] { return m_cancelled || !m_free.empty() || m_buffers < m_maxBuffers; });
        if (m_cancelled)
            return;
        if (!m_free.empty()) {
            next = std::move(m_free.back());
            m_free.pop_back();
        } else {
            ++m_buffers;
        }
    }
    const std::size_t cut = piece.Seams.TailStart;
    const bool aligned = cut >= (m_made == 0 ? BinaryProbe : 1) && cut < bytes.size();
    // Room for all that the part will hold, so that it never grows by doubling.
    next.Room((aligned ? bytes.size() - cut : 0) + m_step + ReadSize);
    if (aligned) {
        // The last record goes on in the next part, which begins with it.
        next.Append(bytes.substr(cut));
        m_fill.Truncate(cut);
        m_alignedStart = true;
    } else {
        // No record starts where the part may end: its last record goes on into the next part,
        // whose first byte may begin a record only after a line end.
        m_alignedStart = false;
        m_lineEndBefore = IsLineEnd(bytes.back());
    }
    piece.Bytes = std::move(m_fill);
    m_fill = std::move(next);
    m_cutAt = m_fill.Size() + m_step;
    Push(std::move(piece));
}

void TStreamParts::End(const std::string& error)
{
    TPiece piece;
    const std::string_view bytes = m_fill.View();
    if (error.empty()) {
        // The stream's end ends its last record.
        piece.Seams = FindPartSeams(bytes, StartsRecord(bytes));
        piece.Seams.TailStart = bytes.size();
    } else {
        // What was decoded before the fault goes to the seam, which says which record it cut.
        piece.Seams = {bytes.size(), bytes.size()};
        piece.Error = error;
    }
    piece.InputEnd = m_raw.load(std::memory_order_relaxed);
    piece.Bytes = std::move(m_fill);
    m_fill = TTextBuffer();
    {
        const std::lock_guard lock(m_mutex);
        m_endWarning = m_warning;
    }
    if (piece.Bytes.Size() > 0 || !piece.Error.empty())
        Push(std::move(piece));
    {
        const std::lock_guard lock(m_mutex);
        m_ended = true;
    }
    WakeAll();
}

bool TStreamParts::Push(TPiece piece)
{
    std::unique_lock lock(m_mutex);
    m_room.wait(lock, [&] { return m_cancelled || m_pieces.size() < Queued; });
    if (m_cancelled)
        return false;
    m_pieces.push_back(std::move(piece));
    const std::size_t k = m_made++;
    lock.unlock();
    m_arrived[k % m_arrived.size()].notify_all();
    return true;
}

void TDecodedPart::Decode(TStreamParts& input, std::size_t k, TFastaReader& reader)
{
    input.Take(k, *this);
    const std::string_view bytes = Decoded.View();
    reader.Borrow(bytes.substr(Seams.HeadEnd, Seams.TailStart - Seams.HeadEnd));
    reader.Finish();
}

void TDecodedPart::Recycle()
{
    if (Stream == nullptr)
        return; // a BGZF part keeps its memory for the next
    Stream->GiveBack(std::move(Decoded));
    Decoded = TTextBuffer();
    Stream = nullptr;
}
