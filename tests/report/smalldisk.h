#pragma once
// A small file system of its own for one test: a tmpfs of a few pages, mounted in a mount
// namespace of a child process, so a full disk or a read-only folder is real and nothing
// outside the test sees it.
//
//   RunOnSmallDisk([](const std::string& folder) {
//       ...                        // write into folder; FillDisk, MakeReadOnly
//   });
//
// The body runs in a forked child; its GoogleTest failures are printed there and make the test
// fail in the parent. Needs root (CAP_SYS_ADMIN).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tempdir.h"

namespace smalldisk {

constexpr size_t kPage = 4096;
constexpr const char* kFiller = ".filler";

inline void RunOnSmallDisk(const std::function<void(const std::string& folder)>& body) {
    if (::geteuid() != 0) {
        ADD_FAILURE() << "this test mounts a tmpfs: run it as root (CAP_SYS_ADMIN)";
        return;
    }
    TempDir mountPoint;
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0) << std::strerror(errno);
    if (pid == 0) {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", mountPoint.path.c_str(), "tmpfs", 0, "size=256k,mode=0777") != 0) {
            std::fprintf(stderr, "smalldisk: cannot mount a tmpfs: %s\n", std::strerror(errno));
            ::_exit(2);
        }
        body(mountPoint.path);
        std::fflush(nullptr);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    if (WIFSIGNALED(status))
        ADD_FAILURE() << "the test body died of signal " << WTERMSIG(status);
    else if (WEXITSTATUS(status) == 2)
        ADD_FAILURE() << "could not mount the test's tmpfs (see above)";
    else if (WEXITSTATUS(status) != 0)
        ADD_FAILURE() << "the test body failed on its tmpfs (see above)";
}

// Fills the disk of folder with a file of its own, then leaves exactly `pages` pages free.
inline bool FillDisk(const std::string& folder, size_t pages) {
    const std::string path = folder + "/" + kFiller;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const std::vector<char> page(kPage, 'f');
    off_t size = 0;
    for (ssize_t n; (n = ::write(fd, page.data(), page.size())) > 0;) size += n;
    const bool full = errno == ENOSPC;
    size = size / static_cast<off_t>(kPage) * static_cast<off_t>(kPage) - static_cast<off_t>(pages * kPage);
    const bool ok = full && size >= 0 && ::ftruncate(fd, size) == 0;
    ::close(fd);
    return ok;
}

// Makes the tmpfs under folder read-only.
inline bool MakeReadOnly(const std::string& folder) {
    return ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

// The names in folder, without the filler, sorted.
inline std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename() != kFiller) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace smalldisk
