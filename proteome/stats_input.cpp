#include "stats_input.h"

#include "compressed_stream.h"
#include "gzip_stream.h"
#include "input_kind.h"
#include "input_reads.h"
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
#include <thread>
#include <vector>

namespace {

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
    std::atomic<uint64_t>& Raw() noexcept { return m_raw; }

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

// The reading thread: the file's compressed data, decompressed into the queue. What was decoded
// before an error goes on too: the records it completes get their rows, however much of the last
// piece was filled.
std::string Produce(TFile& file, std::string_view head, TCompression compression, TPieceQueue& queue,
                    std::string& warning)
{
    TPieceSink sink(queue);
    std::string error = DecodeAll(file, head, compression, sink, queue.Raw(), warning);
    sink.Flush();
    return error;
}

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
            progress->Update(queue.Raw().load(std::memory_order_relaxed));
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
