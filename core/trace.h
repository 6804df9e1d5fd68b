#pragma once
// Traces about one record of a store: the line names the record by its "Name" and goes to the
// debugger output only (core/debugout.h), never to the log file.
#include <cstdint>

class CCache;

namespace Ravik2 {

// printf-style line about one record of the store, prefixed with the record's "Name" and the
// local time: "[<name>][H:M:S.ms] <message>". Nothing happens for id 0. The name is read under
// the store's lock; when the lock is not had the name is empty.
void TraceObject(CCache& cache, uint32_t id, const char* format, ...) __attribute__((format(printf, 3, 4)));

}  // namespace Ravik2
