// Traces about one record of a store, named by its "Name" (core/trace.h).
#include "core/trace.h"

#include <cstdarg>
#include <string>

#include "core/cache.h"
#include "core/debugout.h"
#include "core/log.h"

namespace Ravik2 {

namespace {

void TraceRecord(CCache& cache, uint32_t id, const char* format, va_list args) {
    if (id == 0) return;
    std::string name;
    cache.GetRecordName(name, id);
    const std::string message = FormatMessage(format, args);
    OutputDebugString("[" + name + "][" + TimeOfDay() + "] " + message + "\n");
}

}  // namespace

void TraceObject(CCache& cache, uint32_t id, const char* format, ...) {
    va_list args;
    va_start(args, format);
    TraceRecord(cache, id, format, args);
    va_end(args);
}

}  // namespace Ravik2
