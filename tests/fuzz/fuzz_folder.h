#pragma once
// A folder of the fuzz target's process for the files a run writes, made at first use under
// /dev/shm (in memory) where there is one, else the temporary folder, and removed when the
// process ends: runs side by side never share a file, and nothing is left behind.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

inline const std::string& ProcessFolder(const char* name) {
    static std::string path;
    if (path.empty()) {
        const std::filesystem::path base = ::access("/dev/shm", W_OK) == 0
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        std::string pattern = base / (std::string(name) + "-XXXXXX");
        if (!::mkdtemp(pattern.data())) std::abort();
        path = pattern;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        });
    }
    return path;
}
