#include "report/zorede/tracelog.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/log.h"

namespace Zorede {

namespace {

constexpr int kKeptLogFiles = 10;

bool IsAbsolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

// The user's home folder: $HOME, else the password database's entry.
std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); IsAbsolute(home)) return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        IsAbsolute(found->pw_dir))
        return found->pw_dir;
    return {};
}

}  // namespace

std::string TraceFolder() {
    if (const char* state = std::getenv("XDG_STATE_HOME"); IsAbsolute(state))
        return std::string(state) + "/Zorede";
    // Without any home the folder hangs off the root, as Qt's home path does: usually it cannot
    // be made and the traces are lost, but none falls back into the report folder.
    return HomeFolder() + "/.local/state/Zorede";
}

bool OpenTraceLog() {
    const std::string folder = TraceFolder();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    AppLog().SetProgramName("Zorede application", "Zorede");
    AppLog().Open(folder + "/Zorede.log", kKeptLogFiles);
    if (error) {
        std::fprintf(stderr, "zorede: cannot create %s: %s\n", folder.c_str(), error.message().c_str());
        return false;
    }
    return true;
}

}  // namespace Zorede
