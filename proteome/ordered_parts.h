#pragma once

// Parts of one input counted on several threads and handed on in their order. At most `ahead`
// parts are counted before the first part not yet handed on, so memory stays bounded however
// slow the writing is; parts handed on come back to be filled again (fresh memory costs a page
// fault per page). A stream, whose number of parts is known only at its end, counts Unbounded
// parts until its writing thread cancels the rest.

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

template <typename TPart>
class TOrderedParts {
public:
    static constexpr std::size_t Unbounded = SIZE_MAX;

    // The parts in the window are held in `ahead` slots, whatever their number.
    TOrderedParts(std::size_t parts, std::size_t ahead)
        : m_parts(parts), m_done(std::min(parts, ahead)), m_ahead(ahead)
    {
    }

    // A counting thread: the next part to count (`k`) and a spare part to count it into (null
    // when none is spare). False when every part is taken or the run was cancelled.
    bool Take(std::size_t& k, std::unique_ptr<TPart>& part)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_cancelled || m_next >= m_parts || m_next < m_written + m_ahead; });
        if (m_cancelled || m_next >= m_parts)
            return false;
        k = m_next++;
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
        {
            const std::lock_guard lock(m_mutex);
            m_done[k % m_done.size()] = std::move(part);
        }
        m_changed.notify_all();
    }

    // The writing thread: waits for part `k`, the one after the part handed back last.
    std::unique_ptr<TPart> WaitFor(std::size_t k)
    {
        std::unique_lock lock(m_mutex);
        std::unique_ptr<TPart>& done = m_done[k % m_done.size()];
        m_changed.wait(lock, [&] { return done != nullptr; });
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
        m_changed.notify_all();
    }
    // The writing thread: part `k` is written and comes back for reuse; `cancel` stops the
    // counting threads before their next part.
    void Written(std::size_t k, std::unique_ptr<TPart> part, bool cancel)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_written = k + 1;
            m_cancelled = m_cancelled || cancel;
            m_spare.push_back(std::move(part));
        }
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::size_t m_parts;
    std::vector<std::unique_ptr<TPart>> m_done; // counted, not yet written: part k in slot k % size
    std::vector<std::unique_ptr<TPart>> m_spare;
    std::size_t m_ahead;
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
