#include "core/filewriter.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/files.h"

namespace Ravik2 {
namespace {

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes the folder's new entries lasting; a folder that cannot be synced is no failure.
void SyncFolder(const std::string& path) {
    const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool CFileWriter::Fail(const std::string& what) {
    if (m_error == 0) {
        m_error = errno != 0 ? errno : EIO;
        m_reason = what + ": " + std::strerror(m_error);
    }
    Discard();
    return false;
}

bool CFileWriter::Open(const std::string& path, const WriteOptions& options) {
    Discard();
    m_options = options;
    m_error = 0;
    m_reason.clear();
    m_target = LinkTarget(path);
    // The name is the target's own with this process and a count: no other writer of this or
    // another target ever takes it, and one planted in advance is never followed or reused.
    static std::atomic<unsigned> count{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[48];
        std::snprintf(suffix, sizeof suffix, ".%d-%u.tmp", static_cast<int>(::getpid()), count++);
        m_temp = m_target + suffix;
        m_fd = ::open(m_temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (m_fd >= 0) return true;
        if (errno != EEXIST) break;
    }
    m_temp.clear();
    return Fail("cannot create a temporary file for " + m_target);
}

bool CFileWriter::Write(std::string_view bytes) {
    if (m_fd < 0) return false;
    while (!bytes.empty()) {
        const ssize_t n = ::write(m_fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return Fail("cannot write " + m_target);
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool CFileWriter::Commit() {
    if (m_fd < 0) return false;
    struct stat old {};
    const bool exists = ::stat(m_target.c_str(), &old) == 0;
    if (exists && !m_options.replace) {
        errno = EEXIST;
        return Fail("cannot create " + m_target);
    }
    if (::fchmod(m_fd, exists ? old.st_mode & 07777 : m_options.newMode) != 0)
        return Fail("cannot set the mode of " + m_target);
    if (exists && m_options.keepOwner && (old.st_uid != ::geteuid() || old.st_gid != ::getegid()))
        [[maybe_unused]]
        const int kept = ::fchown(m_fd, old.st_uid, old.st_gid);
    if (::fsync(m_fd) != 0) return Fail("cannot write " + m_target);
    if (m_options.holdLock && ::flock(m_fd, LOCK_EX | LOCK_NB) != 0) return Fail("cannot lock " + m_target);
    const int fd = m_fd;
    m_fd = -1;
    if (!m_options.holdLock && ::close(fd) != 0) return Fail("cannot write " + m_target);
    const int placed = m_options.replace ? ::rename(m_temp.c_str(), m_target.c_str())
                                         : ::renameat2(AT_FDCWD, m_temp.c_str(), AT_FDCWD, m_target.c_str(),
                                                       RENAME_NOREPLACE);
    if (placed != 0) {
        const int error = errno;
        if (m_options.holdLock) ::close(fd);
        errno = error;
        return Fail((m_options.replace ? "cannot replace " : "cannot create ") + m_target);
    }
    m_temp.clear();
    if (m_options.holdLock) m_keptFd = fd;
    SyncFolder(m_target);
    return true;
}

void CFileWriter::Discard() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temp.empty()) {
        ::unlink(m_temp.c_str());
        m_temp.clear();
    }
    if (m_keptFd >= 0) {
        ::close(m_keptFd);
        m_keptFd = -1;
    }
}

int CFileWriter::TakeFd() {
    const int fd = m_keptFd;
    m_keptFd = -1;
    return fd;
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string& reason,
                         const WriteOptions& options) {
    CFileWriter writer;
    if (writer.Open(path, options) && writer.Write(bytes) && writer.Commit()) return true;
    reason = writer.Reason();
    return false;
}

std::string NextFreeName(const std::string& path) {
    std::string name = path;
    struct stat info {};
    for (int n = 2; n <= 999 && ::lstat(name.c_str(), &info) == 0; ++n) name = path + "." + std::to_string(n);
    return name;
}

}  // namespace Ravik2
