#pragma once
// Helpers of the rules' tests: records in the test's own store, modal runs driven from a
// timer, and screenshots into the build's test-output folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QWidget>
#include <functional>
#include <string>
#include <utility>

#include "core/cache.h"
#include "core/records.h"
#include "core/texts.h"
#include "support/global_store.h"
#include "support/modal_run.h"
#include "support/store_builder.h"
#include "support/widgets.h"

namespace rulestest {

using testsupport::Fields;

// A new record of the type with the fields, in the store.
inline uint32_t Make(CCache& store, const std::string& type, const Fields& fields = {}) {
    return testsupport::CStoreBuilder(store).Record(type, fields);
}

inline std::string Field(CCache& store, uint32_t id, const std::string& key) {
    return testsupport::CStoreBuilder(store).Field(id, key);
}

// An emptied store with its "System" record and the given user logged in.
inline void FreshStore(CCache& store, const std::string& user = "Admin") {
    testsupport::EmptyStore(store);
    testsupport::CStoreBuilder(store).System(user);
}

using testsupport::RunModal;

using testsupport::Screenshot;
using testsupport::Settle;
using testsupport::TestOutputDir;

}  // namespace rulestest
