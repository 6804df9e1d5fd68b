/*
 * Sends debugger lines to the installed sink or else to standard error, with one mutex guarding
 * the sink.
 */
#include "core/debugout.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace Ravik2 {
namespace {
std::mutex g_sinkMutex;
DebugSink g_sink;
bool ToStderr() {
    // Read once, at the first call; later changes to the environment have no effect.
    static const bool toStderr = std::getenv("CORVEL_DEBUG_OUTPUT") != nullptr;
    return toStderr;
}
}  // namespace

void OutputDebugString(const std::string& text) {
    // Held while the sink runs, so a sink must not call these functions itself.
    std::lock_guard<std::mutex> guard(g_sinkMutex);
    if (g_sink) {
        g_sink(text);
        return;
    }
    if (ToStderr()) std::fputs(text.c_str(), stderr);
}

bool DebugOutputWanted() {
    std::lock_guard<std::mutex> guard(g_sinkMutex);
    return g_sink || ToStderr();
}

DebugSink SetDebugOutputSink(DebugSink sink) {
    std::lock_guard<std::mutex> guard(g_sinkMutex);
    DebugSink previous = std::move(g_sink);
    g_sink = std::move(sink);
    return previous;
}

}  // namespace Ravik2
