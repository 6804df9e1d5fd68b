#pragma once
// The debugger output channel. The program writes diagnostic lines here that never reach the
// log file (lock time-outs, object traces). By default they go to standard error when
// CORVEL_DEBUG_OUTPUT is set in the environment, and nowhere otherwise; tests install a sink.
#include <functional>
#include <string>

namespace Ravik2 {

void OutputDebugString(const std::string& text);
// True when debugger output goes somewhere (a sink, or standard error), so a line need not be
// made for it otherwise.
bool DebugOutputWanted();

// Replaces the sink for debugger output; an empty function restores the default.
// Returns the previous sink.
using DebugSink = std::function<void(const std::string&)>;
DebugSink SetDebugOutputSink(DebugSink sink);

}  // namespace Ravik2
