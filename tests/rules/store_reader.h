#pragma once
// The rules tests' name for the store reader, which lives in tests/support.
#include "support/store_reader.h"

namespace rulestest {

using testsupport::StoreFile;

inline StoreFile ReadSavedStore(CCache& store) {
    return testsupport::ReadSavedStore(store);
}

}  // namespace rulestest
