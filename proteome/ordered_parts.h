#pragma once

// Parts of one input counted on several threads and handed on in their order. At most `ahead`
// parts are counted before the first part not yet handed on, and, with a byte window, at most
// about that many bytes are held by the parts counted or being counted: memory stays bounded
// however slow the writing is, and however large the parts turn out (a part's bytes are known
// only once it is counted). Parts handed on come back to be filled again (fresh memory costs a
// page fault per page). A stream, whose number of parts is known only at its end, counts Unbounded
// parts until its writing thread cancels the rest.

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

// The bytes a part may hold while it waits to be handed on: `Bytes` in all, a part weighed by
// `Weigh` once counted; before any is counted, a part is taken to weigh `Guess`.
template <typename TPart>
struct TPartWindow {
    uint64_t Bytes = 0; // 0: no byte window
    uint64_t Guess = 0;
    std::function<uint64_t(const TPart&)> Weigh;
};

template <typename TPart>
class TOrderedParts {
public:
    static constexpr std::size_t Unbounded = SIZE_MAX;

    // The parts in the window are held in `ahead` slots, whatever their number: part k in slot
    // k % slots (the window keeps the parts in flight within `ahead` of each other).
    TOrderedParts(std::size_t parts, std::size_t ahead) : TOrderedParts(parts, ahead, {}) {}
    TOrderedParts(std::size_t parts, std::size_t ahead, TPartWindow<TPart> window)
        : m_parts(parts), m_ahead(std::max<std::size_t>(ahead, 1)),
          m_done(std::max<std::size_t>(std::min(parts, m_ahead), 1)), m_window(std::move(window)),
          m_weights(m_window.Bytes > 0 ? m_done.size() : 0), m_estimate(m_window.Guess)
    {
    }

    // A counting thread: the next part to count (`k`) and a spare part to count it into (null
    // when none is spare). False when every part is taken or the run was cancelled.
    bool Take(std::size_t& k, std::unique_ptr<TPart>& part)
    {
        std::unique_lock lock(m_mutex);
        ++m_waiting;
        m_room.wait(lock, [&] { return m_cancelled || m_next >= m_parts || HasRoom(); });
        --m_waiting;
        if (m_cancelled || m_next >= m_parts)
            return false;
        k = m_next++;
        ++m_counting;
        if (!m_spare.empty()) {
            part = std::move(m_spare.back());
            m_spare.pop_back();
        }
        return true;
    }
    // A counting thread's whole loop: every part it takes, made or reused, goes to
    // `count(k, part)`; when memory runs out there, `outOfMemory(part)` says so in the part.
    template <typename TCount, typename TOutOfMemory>
    void CountEach(TCount count, TOutOfMemory outOfMemory)
    {
        std::size_t k;
        std::unique_ptr<TPart> part;
        while (Take(k, part)) {
            try {
                if (!part)
                    part = std::make_unique<TPart>();
                count(k, *part);
            } catch (const std::bad_alloc&) {
                if (!part)
                    part = std::make_unique<TPart>(); // no use going on: the part says why
                outOfMemory(*part);
            }
            Done(k, std::move(part));
        }
    }
    // A counting thread: part `k` is counted.
    void Done(std::size_t k, std::unique_ptr<TPart> part)
    {
        bool room = false;
        {
            const std::lock_guard lock(m_mutex);
            --m_counting;
            if (m_window.Bytes > 0) {
                const uint64_t weight = m_window.Weigh(*part);
                m_weights[k % m_weights.size()] = weight;
                m_held += weight;
                m_estimate = std::max(m_estimate, weight);
                room = m_waiting > 0 && HasRoom();
            }
            m_done[k % m_done.size()] = std::move(part);
        }
        m_ready.notify_one();
        if (room)
            m_room.notify_all();
    }

    // The writing thread: waits for part `k`, the one after the part handed back last.
    std::unique_ptr<TPart> WaitFor(std::size_t k)
    {
        std::unique_lock lock(m_mutex);
        std::unique_ptr<TPart>& done = m_done[k % m_done.size()];
        m_ready.wait(lock, [&] { return done != nullptr; });
        return std::move(done);
    }
    // The writing thread gave up (an exception on its way out): the counting threads stop
    // before their next part.
    void Cancel()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_cancelled = true;
        }
        m_room.notify_all();
    }
    // The writing thread: part `k` is written and comes back for reuse; `cancel` stops the
    // counting threads before their next part.
    void Written(std::size_t k, std::unique_ptr<TPart> part, bool cancel)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_written = k + 1;
            m_cancelled = m_cancelled || cancel;
            if (m_window.Bytes > 0)
                m_held -= m_weights[k % m_weights.size()];
            m_spare.push_back(std::move(part));
        }
        m_room.notify_all();
    }

    // Once every counting thread has ended: the parts that came back and were not filled again,
    // for what the writing thread left in them.
    template <typename TEach>
    void EachSpare(TEach each)
    {
        const std::lock_guard lock(m_mutex);
        for (const std::unique_ptr<TPart>& part : m_spare)
            each(*part);
    }

private:
    // The next part may be taken: always when none is in flight, so that a part larger than the
    // window still gets counted.
    bool HasRoom() const noexcept
    {
        if (m_next >= m_written + m_ahead)
            return false;
        return m_window.Bytes == 0 || m_next == m_written || m_held + (m_counting + 1) * m_estimate <= m_window.Bytes;
    }

    std::mutex m_mutex;
    std::condition_variable m_room;  // the counting threads wait here for room in the window
    std::condition_variable m_ready; // the writing thread waits here for its next part
    std::size_t m_parts;
    std::size_t m_ahead;
    std::vector<std::unique_ptr<TPart>> m_done; // counted, not yet written: part k in slot k % size
    std::vector<std::unique_ptr<TPart>> m_spare;
    TPartWindow<TPart> m_window;
    std::vector<uint64_t> m_weights; // of the parts counted and not yet written
    uint64_t m_estimate = 0;         // the most a part was found to weigh
    uint64_t m_held = 0;             // by the parts counted and not yet written
    std::size_t m_counting = 0;      // parts taken and not yet counted
    std::size_t m_waiting = 0;       // counting threads waiting for room
    std::size_t m_next = 0;
    std::size_t m_written = 0;
    bool m_cancelled = false;
};

// Starts `count` threads running `work`, or as many as the system gives: fewer threads only make
// the run slower. Throws std::system_error when not one can start.
template <typename TWork>
void StartWorkers(std::vector<std::thread>& workers, unsigned count, const TWork& work)
{
    for (unsigned i = 0; i < count; ++i) {
        try {
            workers.emplace_back(work);
        } catch (const std::system_error&) {
            if (workers.empty())
                throw;
            return;
        }
    }
}

// Left by an exception (memory that ran out on the writing thread), a scope first calls `cancel`
// and then joins `workers`: a std::thread still joinable when destroyed ends the process.
template <typename TCancel>
class TJoinOnThrow {
public:
    TJoinOnThrow(std::vector<std::thread>& workers, TCancel cancel)
        : m_workers(workers), m_cancel(cancel), m_exceptions(std::uncaught_exceptions())
    {
    }
    ~TJoinOnThrow()
    {
        if (std::uncaught_exceptions() <= m_exceptions)
            return;
        m_cancel();
        for (std::thread& worker : m_workers)
            if (worker.joinable())
                worker.join();
    }
    TJoinOnThrow(const TJoinOnThrow&) = delete;
    TJoinOnThrow& operator=(const TJoinOnThrow&) = delete;

private:
    std::vector<std::thread>& m_workers;
    TCancel m_cancel;
    int m_exceptions;
};
