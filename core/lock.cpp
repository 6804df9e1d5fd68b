#include "core/lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>

#include "core/debugout.h"
#include "core/log.h"

namespace {

// The process mutex lives for the whole process, also past the destruction of other globals
// that may still take it.
std::recursive_timed_mutex& ProcessMutex() {
    static auto* mutex = new std::recursive_timed_mutex;
    return *mutex;
}

// The thread that holds the mutex through CLPSingleLock, 0 when none. Written only by the
// holder (after acquiring, before releasing).
std::atomic<uint32_t> g_owner{0};

}  // namespace

uint32_t CLPSingleLock::CurrentThreadId() {
    thread_local const uint32_t id = static_cast<uint32_t>(::syscall(SYS_gettid));
    return id;
}

uint32_t CLPSingleLock::OwnerThreadId() {
    return g_owner.load();
}

bool CLPSingleLock::Lock(unsigned timeoutMs) {
    const uint32_t self = CurrentThreadId();
    if (m_acquired || g_owner.load() == self) {
        m_locked = true;
        return true;
    }
    if (ProcessMutex().try_lock_for(std::chrono::milliseconds(timeoutMs))) {
        g_owner.store(self);
        m_acquired = true;
        m_locked = true;
        return true;
    }
    m_locked = false;
    char text[100];
    std::snprintf(text, sizeof text, "Fail to lock CLPSingleLock. Thread id [%lu]\n",
                  static_cast<unsigned long>(self));
    Ravik2::OutputDebugString(text);
    Ravik2::Trace("CLPSingleLock::Lock -- lock not had within %u ms, thread id [%lu]\n", timeoutMs,
                  static_cast<unsigned long>(self));
    return false;
}

bool CLPSingleLock::Unlock() {
    m_locked = false;
    if (!m_acquired) return false;
    m_acquired = false;
    g_owner.store(0);
    ProcessMutex().unlock();
    return true;
}

CFileLock::Result CFileLock::Take(const std::string& path, mode_t mode) {
    Release();
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0 && errno == EACCES) {
        fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) errno = EACCES;  // the file may not be made (or read): denied
    }
    if (fd < 0) {
        m_error = errno;
        return Result::Failed;
    }
    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        m_error = errno;
        ::close(fd);
        return m_error == EWOULDBLOCK ? Result::Held : Result::Failed;
    }
    m_fd = fd;
    return Result::Owned;
}

void CFileLock::Release() {
    if (m_fd < 0) return;
    ::close(m_fd);
    m_fd = -1;
}
