#pragma once
// Helpers of the device dialogs' tests: device records in the page tests' store or a form's
// own store, the page context with a scripted prompter, modal runs acted on from single-shot calls,
// accessible names and screenshots into the build's test-output folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "comm/readermanager.h"
#include "controls/pagecontext.h"
#include "core/cache.h"
#include "core/records.h"
#include "core/texts.h"
#include "support/modal_run.h"
#include "support/scripted_prompter.h"
#include "support/store_builder.h"
#include "support/wait_until.h"
#include "support/widgets.h"

namespace devicetest {

namespace Type = Ravik2::RecordType;

// The scripted prompter with a hook that runs while a file chooser is open.
class CDevicePrompter : public testsupport::CScriptedPrompter {
public:
    bool ChooseOpenFile(const std::string& filter, const std::string& extension, std::string& path) override {
        if (whileChoosing) whileChoosing();
        return CScriptedPrompter::ChooseOpenFile(filter, extension, path);
    }
    std::function<void()> whileChoosing;
};

// A store of the test's own with its "System" record and the registered device types, a
// manager over it that was never started and a prompter that answers from its queue: the
// pages' tests.
class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        make.System();
        make.RegisterDeviceTypes();
    }
    PageContext Context() { return {store, manager, prompter}; }
    // A record of the type with the fields, and a field's value.
    uint32_t Make(const std::string& type, const testsupport::Fields& fields = {}) const {
        return make.Record(type, fields);
    }
    std::string Field(uint32_t id, const std::string& key) const { return make.Field(id, key); }

    CCache store;
    const testsupport::CStoreBuilder make{store};
    RavikNG::CReaderManager manager{store};
    CDevicePrompter prompter;
};

// A store of the test's own with its "System" record and the registered device types: the
// forms' tests, which hand the forms that store.
class DeviceFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        make.System();
        make.RegisterDeviceTypes();
    }
    uint32_t Make(const std::string& type, const testsupport::Fields& fields = {}) const {
        return make.Record(type, fields);
    }
    std::string Field(uint32_t id, const std::string& key) const { return make.Field(id, key); }

    CCache store;
    const testsupport::CStoreBuilder make{store};
    // A computer without adapters: what a form checks of an address rests on what was typed,
    // whatever network the test runs in.
    const RavikNG::MasterNetwork offline = [] {
        RavikNG::MasterNetwork network;
        network.adapters = [] { return std::vector<RavikNG::MasterNetwork::Adapter>{}; };
        return network;
    }();
};

using testsupport::RunModal;

using testsupport::OnNextModal;

// Acts on the modal dialog once one opens later (looked for every 10 ms, up to 30 s), then
// closes it when the action left it open.
inline void WhenModalOpens(std::function<void(QDialog&)> act) {
    auto* poll = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [poll, tries, act = std::move(act)] {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!modal && ++*tries < 3000) return;
        poll->stop();
        poll->deleteLater();
        if (!modal) return ADD_FAILURE() << "no modal dialog opened";
        act(*modal);
        if (modal->isVisible()) modal->reject();
    });
    poll->start(10);
}

using testsupport::WaitUntil;

template <typename Widget>
Widget* Child(QWidget* parent, const char* name) {
    auto* child = parent->findChild<Widget*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// Typed one character at a time, as a keyboard does.
inline void TypeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
    }
}

using testsupport::AccessibleName;
// The files of the forking tests sort before the first file that takes screenshots (net_*,
// page_net, page_sheet), so they run first (see Screenshot).
using testsupport::Screenshot;

}  // namespace devicetest
