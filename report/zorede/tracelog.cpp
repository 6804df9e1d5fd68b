/*
 * Points the program's one log at a folder in the user's state directory, making the folder first.
 */
#include "report/zorede/tracelog.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/log.h"
#include "report/zorede/profile.h"

namespace Zorede {

namespace {

constexpr int kKeptLogFiles = 10;

}  // namespace

std::string TraceFolder() {
    return UserFolder("XDG_STATE_HOME", ".local/state") + "/Zorede";
}

bool OpenTraceLog() {
    const std::string folder = TraceFolder();
    // With an error code the call does not throw, so the log is set up below before the failure is
    // reported.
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
