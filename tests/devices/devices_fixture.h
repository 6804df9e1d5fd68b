#pragma once
// Helpers of the device dialogs' tests: device records in the emptied global store, the page
// context with a scripted prompter, modal runs acted on from single-shot calls, accessible
// names and screenshots into the build's test-output folder.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QDir>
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
#include "rules/rules_fixture.h"
#include "support/global_store.h"
#include "support/modal_run.h"
#include "support/scripted_prompter.h"

namespace devicetest {

namespace Type = Ravik2::RecordType;

using rulestest::Field;
using rulestest::Make;

// The scripted prompter with a hook that runs while a file chooser is open.
class CDevicePrompter : public testsupport::CScriptedPrompter {
public:
    bool ChooseOpenFile(const std::string& filter, const std::string& extension, std::string& path) override {
        if (whileChoosing) whileChoosing();
        return CScriptedPrompter::ChooseOpenFile(filter, extension, path);
    }
    std::function<void()> whileChoosing;
};

// An emptied store with its "System" record, a manager that was never started and a prompter
// that answers from its queue.
class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::EmptyGlobalStore();
        g_Cache.CreateRecord(Ravik2::RecordType::System);
        // The registered device types, as the manager's start registers them.
        for (const char* type : Ravik2::kDeviceTypeNames) g_Cache.AddTypeName(type);
    }
    PageContext Context() { return {g_Cache, manager, prompter}; }

    RavikNG::CReaderManager manager{g_Cache};
    CDevicePrompter prompter;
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

// Handles events until the condition holds, up to the time given; false when it never did. A
// test asserts on the result: the QTRY_ macros report to QTest's log, which a GoogleTest
// program never reads, and a QTRY_ that times out only returns.
inline bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 30000) {
    return QTest::qWaitFor(condition, timeoutMs);
}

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

// What a screen reader reads as the control's name: the label naming it (a combo box's own
// name is its current text), else its own name.
inline QString AccessibleName(QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    if (!accessible) return QStringLiteral("(none)");
    const auto labels = accessible->relations(QAccessible::Label);
    if (!labels.isEmpty()) return labels.front().first->text(QAccessible::Name);
    return accessible->text(QAccessible::Name);
}

// Qt paints a grab on a pool of threads; a test that forks (the network tests) soon after could
// copy a lock one of them holds into its child. The files of the forking tests therefore sort
// before the first file that takes screenshots (net_*, page_net, page_sheet), so they run first.
inline void Screenshot(QWidget* widget, const char* name) {
    const QString folder = QStringLiteral(CORVEL_BINARY_DIR) + "/test-output";
    QDir().mkpath(folder);
    const QString file = folder + "/" + name + ".png";
    EXPECT_TRUE(widget->grab().save(file)) << file.toStdString();
}

}  // namespace devicetest
