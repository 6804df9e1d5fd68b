#pragma once
// The device manager's worker threads: a stop request that bounded waits check, and a thread
// that is started once and stopped by its flag, never killed.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace RavikNG {

// A stop request that bounded waits check; Notify wakes one wait without stopping it.
class CStopFlag {
public:
    void Set();
    void Reset();
    bool IsSet() const { return m_set.load(); }
    // Waits up to ms in slices of at most 100 ms; true when the flag is set. A Notify made
    // before or during the wait ends it early (false).
    bool WaitFor(uint32_t ms);
    void Notify();

private:
    std::atomic<bool> m_set{false};
    bool m_notified = false;
    std::mutex m_mutex;
    std::condition_variable m_cv;
};

// One worker thread, its stop flag, and whether its body has returned.
struct CWorker {
    std::thread thread;
    CStopFlag stop;
    std::atomic<bool> ended{false};

    // Runs body on a thread of its own, named in the log; nothing when one runs already. What
    // the thread writes into the store counts as caused by devices (saved less often).
    void Start(const char* name, std::function<void()> body);
    // Sets the stop flag, calls wake (to end a wait the thread may be in), waits up to
    // joinTimeoutMs for the body to return, and joins it (a thread still busy then is waited
    // for, never killed).
    void Stop(uint32_t joinTimeoutMs, const std::function<void()>& wake);
};

}  // namespace RavikNG
