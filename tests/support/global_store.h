#pragma once
// Empties the process's configuration store, for tests, fuzz targets and benchmarks that work on
// the global store and must start each case from nothing.
#include <string>
#include <vector>

#include "core/cache.h"

namespace testsupport {

inline void EmptyGlobalStore() {
    std::vector<std::string> ids;
    g_Cache.GetAllIdTexts(ids);
    for (const std::string& id : ids) g_Cache.RemoveRecord(id);
}

}  // namespace testsupport
