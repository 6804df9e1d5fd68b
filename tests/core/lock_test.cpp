// The process-wide re-entrant lock.
#include "core/lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "store_util.h"
#include "utils_tempdir.h"

TEST(Lock, ReentrantInOneThreadAndReleasedByTheOutermostObject) {
    // Owner 0 stands for a free lock. This and the last check of the test show that nothing is
    // left held on either side.
    EXPECT_EQ(CLPSingleLock::OwnerThreadId(), 0u);
    {
        CLPSingleLock never;
        EXPECT_FALSE(never.Unlock());  // never acquired: nothing changes
    }
    std::atomic<bool> otherGotIt{false};
    std::thread other;
    {
        CLPSingleLock outer(CLPSingleLock::kDefaultTimeoutMs);
        ASSERT_TRUE(outer.IsAcquired());
        EXPECT_EQ(CLPSingleLock::OwnerThreadId(), CLPSingleLock::CurrentThreadId());
        {
            CLPSingleLock inner;
            // The thread already holds the lock, so this succeeds at once even with no waiting
            // time. The inner object did not take it, though: it reports no acquisition, its
            // Unlock does nothing, and its end leaves the lock with outer.
            EXPECT_TRUE(inner.Lock(0));
            EXPECT_FALSE(inner.IsAcquired());
            EXPECT_FALSE(inner.Unlock());
        }
        EXPECT_EQ(CLPSingleLock::OwnerThreadId(), CLPSingleLock::CurrentThreadId());
        // Another thread is refused the lock while it is held here, then gets it once released.
        std::promise<bool> tried;
        // Waiting on this future keeps outer locked until the other thread has made its attempt.
        // Without it the unlock could come first and the attempt would succeed.
        std::future<bool> refused = tried.get_future();
        other = std::thread([&] {
            {
                CLPSingleLock attempt;
                tried.set_value(!attempt.Lock(0));
            }
            // The long limit only matters on a slow machine; the wait ends as soon as outer is
            // unlocked.
            CLPSingleLock waiting(30000);
            otherGotIt = waiting.IsLocked();
        });
        EXPECT_TRUE(refused.get());
        EXPECT_FALSE(otherGotIt);
        EXPECT_TRUE(outer.Unlock());
        EXPECT_FALSE(outer.Unlock());
    }
    other.join();
    EXPECT_TRUE(otherGotIt);
    EXPECT_EQ(CLPSingleLock::OwnerThreadId(), 0u);
}

TEST(Lock, TimesOutAfterTheGivenTimeAndSaysSo) {
    services_test::ScopedTestLog log;
    // The holder has to keep the lock in another thread, because in this one the lock would simply
    // be entered again.
    storetest::LockHolder holder;

    CLPSingleLock lock;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(lock.Lock(CLPSingleLock::kDefaultTimeoutMs));
    // Only the lower bound is checked, since a busy machine may wake the thread later.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    EXPECT_FALSE(lock.IsLocked());
    EXPECT_FALSE(lock.Unlock());
    holder.Release();

    const std::string tid = std::to_string(CLPSingleLock::CurrentThreadId());
    const std::string debug = log.Output();
    EXPECT_NE(debug.find("Fail to lock CLPSingleLock. Thread id [" + tid + "]\n"), std::string::npos)
        << debug;
    // The line in the log file.
    const std::string file = log.FileText();
    EXPECT_NE(file.find("] CLPSingleLock::Lock -- lock not had within 1000 ms, thread id [" + tid + "]\n"),
              std::string::npos)
        << file;
}
