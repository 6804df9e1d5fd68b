#pragma once
// Empties a configuration store, for tests, fuzz targets and benchmarks that must start each
// case from nothing: a store of the test's own that a table of cases reuses.
#include <string>
#include <vector>

#include "core/cache.h"

namespace testsupport {

inline void EmptyStore(CCache& store) {
    std::vector<std::string> ids;
    store.GetAllIdTexts(ids);
    for (const std::string& id : ids) store.RemoveRecord(id);
}

}  // namespace testsupport
