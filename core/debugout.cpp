#include "core/debugout.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace Ravik2 {
namespace {
std::mutex g_sinkMutex;
DebugSink g_sink;
}  // namespace

void OutputDebugString(const std::string& text) {
    std::lock_guard<std::mutex> guard(g_sinkMutex);
    if (g_sink) {
        g_sink(text);
        return;
    }
    static const bool toStderr = std::getenv("CORVEL_DEBUG_OUTPUT") != nullptr;
    if (toStderr) std::fputs(text.c_str(), stderr);
}

DebugSink SetDebugOutputSink(DebugSink sink) {
    std::lock_guard<std::mutex> guard(g_sinkMutex);
    DebugSink previous = std::move(g_sink);
    g_sink = std::move(sink);
    return previous;
}

}  // namespace Ravik2
