#pragma once
// Helpers of the rules' tests: records in the emptied global store, modal runs driven from a
// timer, and screenshots into the build's test-output folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QWidget>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

#include "core/cache.h"
#include "core/records.h"
#include "core/texts.h"
#include "support/global_store.h"
#include "support/modal_run.h"

namespace rulestest {

using Fields = std::initializer_list<std::pair<const char*, std::string>>;

// A new record of the type with the fields, in the global store.
inline uint32_t Make(const char* type, Fields fields = {}) {
    const uint32_t id = g_Cache.CreateRecord(type);
    for (const auto& [key, value] : fields) g_Cache.SetString(id, key, value);
    return id;
}

inline std::string Field(uint32_t id, const char* key) {
    std::string value;
    g_Cache.GetStdString(id, key, value);
    return value;
}

// An empty store with its "System" record and the given user logged in.
inline void FreshStore(const std::string& user = "Admin") {
    testsupport::EmptyGlobalStore();
    g_Cache.CreateRecord(Ravik2::RecordType::System);
    g_Cache.SetString(Ravik2::kSystemRecordId, Ravik2::Key::CurrentUser, user);
}

using testsupport::RunModal;

// Runs the queued work (deferred focus moves and deletions).
inline void Settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

inline QString TestOutputDir() {
    const QString out = QStringLiteral(CORVEL_BINARY_DIR) + "/test-output";
    QDir().mkpath(out);
    return out;
}

inline void Screenshot(QWidget* widget, const char* name) {
    const QString file = TestOutputDir() + "/" + name + ".png";
    ASSERT_TRUE(widget->grab().save(file)) << file.toStdString();
}

}  // namespace rulestest
