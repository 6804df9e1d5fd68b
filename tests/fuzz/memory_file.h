#pragma once
// A file of the fuzz target's process that lives in memory (a memfd), for readers that take a
// path: rewritten with the run's bytes at each call, so nothing is left behind.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <string>

// Makes the file hold exactly the bytes; its path.
inline const std::string& MemoryFile(const void* data, size_t size) {
    static const int fd = ::memfd_create("fuzz-input", 0);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0 ||
        (size > 0 && ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)))
        std::abort();
    return path;
}
