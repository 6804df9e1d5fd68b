#pragma once
// Application log. (Placeholder until the rotating log lands: Trace writes to the debugger
// output only.)
namespace Ravik2 {

// printf-style; writes one line, prefixed with the local time, to the log file and the
// debugger output.
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace Ravik2
