// Linked into every test program, the test kit and the fuzz targets (not into the support
// library, whose unreferenced objects the linker would drop): before main, the program's log is
// sent to a scratch folder, removed when the process that made it ends, so that no run leaves a
// log file in the folder it was started from. A test that reads traces captures them itself (a
// debugger-output sink, or a log opened in its own folder).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/log.h"

namespace {

// Names the folder to the processes a test program starts (a death test runs the program anew,
// and may end without its destructors): they log into it too and leave its removal to its maker.
constexpr const char* kFolderVariable = "CORVEL_SCRATCH_LOG";

class CScratchLog {
public:
    CScratchLog() : m_owner(::getpid()) {
        if (const char* inherited = std::getenv(kFolderVariable); inherited != nullptr && *inherited == '/') {
            AppLog().Open(std::string(inherited) + "/LP.log", 10);
            return;
        }
        std::error_code error;
        std::filesystem::path base = std::filesystem::temp_directory_path(error);
        if (error) base = "/tmp";
        std::string pattern = (base / "corvel-log-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("scratch log folder");
            return;
        }
        m_folder = pattern;
        ::setenv(kFolderVariable, m_folder.c_str(), 1);
        AppLog().Open(m_folder + "/LP.log", 10);
    }
    ~CScratchLog() {
        // A forked child (namespace tests, death tests) ends without taking its parent's folder.
        if (m_folder.empty() || ::getpid() != m_owner) return;
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    CScratchLog(const CScratchLog&) = delete;
    CScratchLog& operator=(const CScratchLog&) = delete;

private:
    pid_t m_owner;
    std::string m_folder;
};

CScratchLog g_scratchLog;

}  // namespace
