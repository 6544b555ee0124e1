#pragma once

// One stream (standard input, a pipe, gzip that is not BGZF, xz, zstd, bzip2, a small file) read
// and decoded on a thread of its own, which cuts the text into parts for other threads to count.

#include "gzip_stream.h"
#include "member_input.h"
#include "open_input.h"
#include "text_buffer.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Whether `threads` counting threads and a reading one fit in the address space that a limit
// (ulimit -v) leaves: each takes a stack and an allocator heap of its own. Where they do not, a
// stream is better read on one thread, as it always could be.
bool StreamThreadsFit(unsigned threads);

// A part ends where a record starts, so that it is FASTA of its own; a record longer than a part
// goes on into the parts after it, which the counting threads leave to their seams as with BGZF
// parts. The first part holds at least the bytes that tell a binary input, so that nothing is
// counted before that is known. The decoded bytes in flight are bounded: the reading waits for a
// part's memory to be given back (TDecodedPart::Recycle) once about `inFlight` bytes are out.
class TStreamParts final : private TByteSink {
public:
    // Starts reading `input`, which outlives this, from where its descriptor stands, in parts of
    // about `step` bytes.
    TStreamParts(const TOpenInput& input, uint64_t step, uint64_t inFlight = uint64_t{16} << 20);
    ~TStreamParts() override;
    TStreamParts(const TStreamParts&) = delete;
    TStreamParts& operator=(const TStreamParts&) = delete;

    // How many there are is known only at the stream's end (a part then comes back Past).
    static constexpr std::size_t Parts() noexcept { return SIZE_MAX; }
    // Its parts are bounded by their count (and the bytes in flight by the reading), not
    // weighed as members are.
    static constexpr bool OfMembers() noexcept { return false; }
    // The input's size, for the progress: a regular file's, else 0 (unknown).
    uint64_t Size() const noexcept { return m_input.Size(); }

    // A counting thread: part `k` (each taken once) into `part`, whose old bytes are kept for a
    // later part.
    void Take(std::size_t k, TDecodedPart& part);
    // The counting has stopped: the reading stops too, and parts not yet decoded come back Past.
    void Cancel();
    // A part's memory, done with.
    void GiveBack(TTextBuffer bytes);
    // Once the stream has ended: what was read past and ignored (gzip: data after the last
    // member), as gzip -d warns of it; or empty.
    std::string Warning();

private:
    struct TPiece {
        TTextBuffer Bytes;
        TPartSeams Seams;
        uint64_t InputEnd = 0;
        std::string Error;
        bool Taken = false;
    };

    void Produce();
    std::string Read();
    // The buffer being filled becomes a part, cut at its last record start when it has one.
    void Cut();
    // The stream ended, in `error` when not well: what is left becomes the last part.
    void End(const std::string& error);
    // False when cancelled.
    bool Push(TPiece piece);
    void WakeAll();
    bool StartsRecord(std::string_view bytes) const noexcept;

    std::span<char> Space(std::size_t atLeast) override;
    bool Commit(std::size_t count) override;

    // Parts decoded ahead of the counting threads: enough that none waits for the next.
    static constexpr std::size_t Queued = 4;

    const TOpenInput& m_input;
    const std::size_t m_step;
    const std::size_t m_maxBuffers; // of a part's size or a little more each

    // The reading thread's own.
    TTextBuffer m_fill;          // the part being filled
    std::size_t m_cutAt = 0;     // its size to cut at
    std::size_t m_made = 0;      // parts pushed
    bool m_alignedStart = true;  // m_fill begins at a record start (or the stream's start)
    bool m_lineEndBefore = true; // the part before ended a line
    std::string m_warning;
    std::atomic<uint64_t> m_raw{0}; // input bytes read
    std::vector<char> m_scratch;    // where a cancelled decoder writes

    std::mutex m_mutex;
    // A counting thread waits for part k on m_arrived[k % size], so that a part wakes only the
    // thread that waits for it, not every one; the reading thread waits on m_room.
    std::array<std::condition_variable, 64> m_arrived;
    std::condition_variable m_room;
    std::atomic<bool> m_stopping{false}; // m_cancelled, for the reading thread to look at often
    std::deque<TPiece> m_pieces;         // part m_first on, decoded and not all taken
    std::size_t m_first = 0;
    std::vector<TTextBuffer> m_free;
    std::size_t m_buffers = 1; // made: m_fill and those since
    bool m_ended = false;
    bool m_cancelled = false;
    bool m_outOfMemory = false; // the end could not be pushed
    std::string m_endWarning;

    std::thread m_thread;
};
