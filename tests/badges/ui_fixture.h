#pragma once
// The badge dialogs' tests: a store with the small installation of badge_store.h, the page
// context over it with a scripted prompter, accessible names and screenshots into the build's
// test-output folder.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <QWidget>

#include "badge_store.h"
#include "comm/readermanager.h"
#include "controls/pagecontext.h"
#include "support/modal_run.h"
#include "support/scripted_prompter.h"

namespace badgetest {

using testsupport::RunModal;

class BadgeUi : public ::testing::Test {
protected:
    void SetUp() override { ids.Fill(store); }

    CCache store;
    BadgeStore ids;
    testsupport::CScriptedPrompter prompter;
    PageContext context{store, RavikNG::GetReaderManager(), prompter};
};

// Makes the window active, so focus and typing reach its controls.
inline void Activate(QWidget* window) {
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
}

// Types the text into the widget as key presses; characters outside ASCII arrive as a keyboard
// layout gives them (no key code, the character as the event's text).
inline void TypeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(widget, c.toLatin1());
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &press);
        QCoreApplication::sendEvent(widget, &release);
    }
}

// Runs the queued work (deferred focus moves and deletions).
inline void Settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// What a screen reader reads for the control: its own name, else its label's.
inline QString AccessibleName(QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    if (!accessible) return "(none)";
    const QString name = accessible->text(QAccessible::Name);
    if (!name.isEmpty()) return name;
    const auto labels = accessible->relations(QAccessible::Label);
    return labels.isEmpty() ? QString() : labels[0].first->text(QAccessible::Name);
}

inline void Screenshot(QWidget* widget, const char* name) {
    const QString out = QStringLiteral(CORVEL_BINARY_DIR) + "/test-output";
    QDir().mkpath(out);
    const QString file = out + "/" + name + ".png";
    ASSERT_TRUE(widget->grab().save(file)) << file.toStdString();
}

// Records the texts a label shows each time it is painted.
class PaintedTexts : public QObject {
public:
    explicit PaintedTexts(QLabel* label) : m_label(label) { label->installEventFilter(this); }
    QStringList texts;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && (texts.isEmpty() || texts.back() != m_label->text()))
            texts << m_label->text();
        return false;
    }

private:
    QLabel* m_label;
};

}  // namespace badgetest
