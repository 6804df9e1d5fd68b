#pragma once
// Helpers of the store tests: a scratch folder, whole-file reads and writes, and (from
// tests/support) a child process that runs without root's right to ignore file permissions.
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/lock.h"
#include "support/unprivileged.h"

namespace storetest {

struct TempDir {
    std::filesystem::path path;
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "corvel-store-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path, ignored);
    }
    std::string operator/(const std::string& name) const { return (path / name).string(); }
};

inline std::string ReadAll(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::string& file, const std::string& data) {
    std::ofstream(file, std::ios::binary) << data;
}

inline std::string Fixture(const std::string& name) {
    return ReadAll(std::string(CORVEL_SOURCE_DIR) + "/tests/fixtures/store/" + name);
}

using testsupport::RunUnprivileged;

// The temporary files ("*.tmp") left in the folder: none once a save has ended, well or not.
inline std::vector<std::string> TemporaryFiles(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().extension() == ".tmp") names.push_back(entry.path().filename().string());
    return names;
}

// Holds the process lock on another thread from construction until destruction.
class LockHolder {
public:
    LockHolder()
        : m_thread([this] {
              CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
              m_held = true;
              while (!m_release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }) {
        while (!m_held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LockHolder() { Release(); }
    void Release() {
        m_release = true;
        if (m_thread.joinable()) m_thread.join();
    }

private:
    std::atomic<bool> m_held{false}, m_release{false};
    std::thread m_thread;
};

// Runs the calls on threads of their own at the same time and waits for all of them, so calls
// that each wait out the lock's time-out take that time once.
inline void RunTogether(std::initializer_list<std::function<void()>> calls) {
    std::vector<std::thread> threads;
    for (const auto& call : calls) threads.emplace_back(call);
    for (auto& thread : threads) thread.join();
}

}  // namespace storetest
