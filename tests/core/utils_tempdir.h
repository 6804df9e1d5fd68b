#pragma once
// A scratch directory for one test, removed with everything in it afterwards, and small file
// helpers the services tests share.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace services_test {

class TempDir {
public:
    TempDir() {
        std::string templ = (std::filesystem::temp_directory_path() / "corvel-services-XXXXXX").string();
        char* made = mkdtemp(templ.data());
        m_path = made ? made : "";
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Runs in the given directory for its lifetime, then returns to the previous one.
class ScopedChdir {
public:
    explicit ScopedChdir(const std::string& dir) : m_previous(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~ScopedChdir() {
        std::error_code ignored;
        std::filesystem::current_path(m_previous, ignored);
    }

private:
    std::filesystem::path m_previous;
};

inline void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace services_test

#include "core/debugout.h"
#include "core/log.h"

namespace services_test {

// Sends the program's log into a scratch directory and collects the debugger output while it
// lives, so that tests leave no log file behind and can read what was traced.
class ScopedTestLog {
public:
    ScopedTestLog() : m_previousLog(AppLog().GetFileNamePattern()) {
        AppLog().Open(m_dir / "LP.log", 10);
        m_previous = Ravik2::SetDebugOutputSink([this](const std::string& text) { m_output += text; });
    }
    ~ScopedTestLog() {
        Ravik2::SetDebugOutputSink(m_previous);
        AppLog().Open(m_previousLog, 10);
    }
    const std::string& Output() const { return m_output; }
    // What the log file holds.
    std::string FileText() const { return ReadFile(m_dir / "LP.log"); }

private:
    std::string m_previousLog;  // the program's scratch log, never the current directory
    TempDir m_dir;
    std::string m_output;
    Ravik2::DebugSink m_previous;
};

}  // namespace services_test
