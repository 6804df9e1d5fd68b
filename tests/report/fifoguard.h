#pragma once
// Runs a step that is handed a FIFO in place of a file. A step that opens the FIFO and waits for
// a writer would wait for ever: should it not have returned after a wide margin, a writer opens
// the FIFO and ends its wait, so the test fails instead of hanging.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// True when the step returned on its own.
inline bool ReturnsWithoutAWriter(const std::string& fifo, const std::function<void()>& step) {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool unblocked = false;
    std::thread guard([&] {
        std::unique_lock lock(mutex);
        if (done.wait_for(lock, std::chrono::seconds(30), [&] { return finished; })) return;
        unblocked = true;
        lock.unlock();
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);  // meets the waiting reader
        if (fd >= 0) ::close(fd);
    });
    step();
    {
        std::lock_guard lock(mutex);
        finished = true;
    }
    done.notify_all();
    guard.join();
    return !unblocked;
}
