/*
 * Runs a body on its own thread and ends it by request. Start clears the flag and launches the
 * body, WaitFor gives the body a pause that a stop cuts short, and Stop sets the flag and joins.
 * Set and Notify write under the mutex that WaitFor holds while testing, so a wake cannot fall
 * between a waiter's test and its sleep.
 */
#include "comm/worker.h"

#include <unistd.h>

#include <chrono>
#include <system_error>

#include "core/cache.h"
#include "core/log.h"

namespace RavikNG {

// ---- stop flag

void CStopFlag::Set() {
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_set = true;
    }
    m_cv.notify_all();
}

void CStopFlag::Reset() {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_set = false;
}

void CStopFlag::Notify() {
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_notified = true;
    }
    m_cv.notify_all();
}

bool CStopFlag::WaitFor(uint32_t ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::unique_lock<std::mutex> guard(m_mutex);
    // A stop is tested before a notify, so it wins when both are pending. With ms = 250 and no
    // signal the slices are 100, 100 and 50 ms.
    while (!m_set) {
        if (m_notified) {
            // Consumed here, so one Notify ends one wait.
            m_notified = false;
            return false;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= end) return false;
        const auto slice =
            std::min<std::chrono::steady_clock::duration>(end - now, std::chrono::milliseconds(100));
        m_cv.wait_for(guard, slice);
    }
    return true;
}

// ---- worker

void CWorker::Start(const char* name, std::function<void()> body) {
    // A thread whose body has returned stays joinable until Stop joins it, so a restart needs a
    // Stop first.
    if (thread.joinable()) return;
    // Must precede the launch, or the flag left by an earlier Stop would end the new body's first
    // wait.
    stop.Reset();
    ended = false;
    try {
        // The lambda keeps only the name pointer, so the text must outlive the log line below.
        thread = std::thread([this, name, body = std::move(body)] {
            const CCache::DeviceChangeScope deviceChanges;
            const int tid = static_cast<int>(gettid());
            Ravik2::Trace("Adding Thread '%s', Id: %d (0x%X)\n", name, tid, static_cast<unsigned>(tid));
            body();
            ended = true;
        });
    } catch (const std::system_error& error) {
        Ravik2::Trace("CReaderManager::Start -- fail to start thread '%s': %s", name, error.what());
    }
}

void CWorker::Stop(uint32_t joinTimeoutMs, const std::function<void()>& wake) {
    if (!thread.joinable()) return;
    stop.Set();
    if (wake) wake();
    // Every wait of the threads is bounded and checks the stop flag, so the thread ends on its
    // own.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(joinTimeoutMs);
    while (!ended.load() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The timeout only decides whether this line is logged; the join below has no limit.
    if (!ended.load())
        Ravik2::Trace("CReaderManager::StopThreads -- thread did not end within %u ms",
                      static_cast<unsigned>(joinTimeoutMs));
    thread.join();
}

}  // namespace RavikNG
