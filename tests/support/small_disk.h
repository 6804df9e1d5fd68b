#pragma once
// A small file system of a test's own: a tmpfs of a few pages on a folder, so a full disk or a
// read-only folder is real. Mounting needs root (CAP_SYS_ADMIN) and a mount namespace that
// nobody else sees: a test program may move into one at its start and mount a CSmallDisk
// directly, or run its body through RunOnSmallDisk, which makes one in a forked child.
//
//   RunOnSmallDisk([](CSmallDisk& disk) {
//       ...                        // write into disk.Folder(); disk.Fill(), disk.MakeReadOnly()
//   });
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

class CSmallDisk {
public:
    static constexpr size_t kPage = 4096;

    // Mounts a tmpfs of `kib` KiB on the folder (made when missing) for the object's life.
    CSmallDisk(std::string folder, size_t kib) : m_folder(std::move(folder)) {
        std::filesystem::create_directory(m_folder);
        const std::string options = "size=" + std::to_string(kib) + "k,mode=0777";
        if (::mount("tmpfs", m_folder.c_str(), "tmpfs", 0, options.c_str()) != 0)
            m_error = std::strerror(errno);
    }
    ~CSmallDisk() {
        if (m_error.empty()) ::umount2(m_folder.c_str(), MNT_DETACH);
    }
    CSmallDisk(const CSmallDisk&) = delete;
    CSmallDisk& operator=(const CSmallDisk&) = delete;

    // "" once mounted, else why not.
    const std::string& Error() const { return m_error; }
    const std::string& Folder() const { return m_folder; }

    // Fills the disk with a file of its own until no page more fits, then leaves exactly
    // `pages` pages free; MakeRoom removes that file.
    bool Fill(size_t pages = 0) const {
        const int fd = ::open(FillerPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        const std::vector<char> page(kPage, 'f');
        off_t size = 0;
        for (ssize_t n; (n = ::write(fd, page.data(), page.size())) > 0;) size += n;
        const bool full = errno == ENOSPC;
        const off_t pageSize = static_cast<off_t>(kPage);
        size = size / pageSize * pageSize - static_cast<off_t>(pages) * pageSize;
        const bool ok = full && size >= 0 && ::ftruncate(fd, size) == 0;
        ::close(fd);
        return ok;
    }
    void MakeRoom() const { std::filesystem::remove(FillerPath()); }
    bool MakeReadOnly() const {
        return ::mount(nullptr, m_folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

    // The names in the folder, without the filler, sorted.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder))
            if (entry.path().filename() != kFiller) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    static constexpr const char* kFiller = ".filler";
    std::string FillerPath() const { return m_folder + "/" + kFiller; }

    std::string m_folder;
    std::string m_error;
};

// Runs the body on a small disk of `kib` KiB in a forked child, in a mount namespace of its own;
// the child's GoogleTest failures are printed there and make the test fail in the parent.
inline void RunOnSmallDisk(const std::function<void(CSmallDisk& disk)>& body, size_t kib = 256) {
    if (::geteuid() != 0) {
        ADD_FAILURE() << "this test mounts a tmpfs: run it as root (CAP_SYS_ADMIN)";
        return;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "small_disk_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
    const std::string mountPoint = pattern;
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            std::fprintf(stderr, "cannot make a mount namespace: %s\n", std::strerror(errno));
            ::_exit(2);
        }
        CSmallDisk disk(mountPoint, kib);
        if (!disk.Error().empty()) {
            std::fprintf(stderr, "cannot mount a tmpfs: %s\n", disk.Error().c_str());
            ::_exit(2);
        }
        body(disk);
        std::fflush(nullptr);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    const bool forked = pid > 0 && ::waitpid(pid, &status, 0) == pid;
    std::filesystem::remove_all(mountPoint);
    ASSERT_TRUE(forked) << std::strerror(errno);
    if (WIFSIGNALED(status))
        ADD_FAILURE() << "the test body died of signal " << WTERMSIG(status);
    else if (WEXITSTATUS(status) == 2)
        ADD_FAILURE() << "could not mount the test's tmpfs (see above)";
    else if (WEXITSTATUS(status) != 0)
        ADD_FAILURE() << "the test body failed on its tmpfs (see above)";
}

}  // namespace testsupport
