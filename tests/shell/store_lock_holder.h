#pragma once
// The store's process lock held by another thread for the holder's lifetime, so that every
// store operation of the test's thread runs into its time-out.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/lock.h"

namespace testsupport {

class CStoreLockHolder {
public:
    CStoreLockHolder() {
        m_thread = std::thread([this] {
            CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
            std::unique_lock<std::mutex> guard(m_mutex);
            m_held = lock.IsLocked() ? 1 : -1;
            m_changed.notify_all();
            m_changed.wait(guard, [this] { return m_release; });
        });
        std::unique_lock<std::mutex> guard(m_mutex);
        m_changed.wait(guard, [this] { return m_held != 0; });
        EXPECT_EQ(m_held, 1) << "the store lock was not had by the holder";
    }
    ~CStoreLockHolder() {
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_release = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    CStoreLockHolder(const CStoreLockHolder&) = delete;
    CStoreLockHolder& operator=(const CStoreLockHolder&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_held = 0;  // 1 held, -1 not had
    bool m_release = false;
    std::thread m_thread;
};

}  // namespace testsupport
