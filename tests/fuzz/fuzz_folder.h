#pragma once
// A folder of the fuzz target's process for the files a run writes, made at first use under
// /dev/shm (in memory) where there is one, else the temporary folder: runs side by side never
// share a file, and nothing is left behind. The folder goes when the process ends normally; a
// target that finds a fault removes it before it aborts (FailRun); and a process that ended
// without either (a crash the sanitizers report ends it with _Exit, past every exit handler; a
// kill) leaves a folder named with its process id, which the next target process that makes a
// folder removes (scripts/test sweeps once more after the fuzz stage).
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace FuzzFolder {

constexpr char kPrefix[] = "corvel-fuzz-";

inline std::string& Path() {
    static std::string path;
    return path;
}

// Removes the folders "corvel-fuzz-NAME-PID-XXXXXX" of processes that no longer run.
inline void SweepLeftOvers(const std::filesystem::path& base) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(base, error)) {
        const std::string name = entry.path().filename();
        const size_t last = name.rfind('-');
        if (name.rfind(kPrefix, 0) != 0 || last == std::string::npos || last == 0) continue;
        const size_t before = name.rfind('-', last - 1);
        if (before == std::string::npos) continue;
        const long pid = std::strtol(name.c_str() + before + 1, nullptr, 10);
        if (pid <= 0 || pid == ::getpid()) continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        std::error_code ignored;
        std::filesystem::remove_all(entry.path(), ignored);
    }
}

inline void Remove() {
    std::error_code ignored;
    if (!Path().empty()) std::filesystem::remove_all(Path(), ignored);
}

}  // namespace FuzzFolder

inline const std::string& ProcessFolder(const char* name) {
    std::string& path = FuzzFolder::Path();
    if (path.empty()) {
        const std::filesystem::path base = ::access("/dev/shm", W_OK) == 0
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        FuzzFolder::SweepLeftOvers(base);
        std::string pattern =
            base / (FuzzFolder::kPrefix + std::string(name) + "-" + std::to_string(::getpid()) + "-XXXXXX");
        if (!::mkdtemp(pattern.data())) std::abort();
        path = pattern;
        std::atexit(FuzzFolder::Remove);
    }
    return path;
}

// A fault found by the target's own check: the folder goes, then the run aborts (libFuzzer
// keeps the input).
[[noreturn]] inline void FailRun() {
    FuzzFolder::Remove();
    std::abort();
}
