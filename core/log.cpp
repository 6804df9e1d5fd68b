#include "core/log.h"

#include <cstdarg>
#include <cstdio>

#include "core/debugout.h"

namespace Ravik2 {

void Trace(const char* format, ...) {
    char buffer[500] = {};
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    OutputDebugString(std::string(buffer) + "\n");
}

}  // namespace Ravik2
