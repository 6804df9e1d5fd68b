#pragma once
// The badge dialogs' tests: a store with the small installation of badge_store.h, the page
// context over it with a scripted prompter, typing and dragging as a person does.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QTest>
#include <QWidget>

#include "badge_store.h"
#include "badges/groupedlistpage.h"
#include "comm/readermanager.h"
#include "controls/pagecontext.h"
#include "support/modal_run.h"
#include "support/scripted_prompter.h"
#include "support/wait_until.h"
#include "support/widgets.h"

namespace badgetest {

using testsupport::AccessibleName;
using testsupport::RunModal;
using testsupport::Screenshot;
using testsupport::Settle;
using testsupport::WaitUntil;

// The services a page or dialog gets, over a store of the test's own.
struct PageServices {
    CCache store;
    const testsupport::CStoreBuilder make{store};
    testsupport::CScriptedPrompter prompter;
    RavikNG::CReaderManager manager{store};
    PageContext context{store, manager, prompter};
};

class BadgeUi : public ::testing::Test, protected PageServices {
protected:
    void SetUp() override { ids.Fill(store); }

    BadgeStore ids;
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

// Drags records into the page's group list as the platform does: the pointer enters the list
// at one point, moves to another and drops there; the move and the drop come only when the
// enter was accepted, the drop only when the move was. True when the drop was taken.
inline bool DragRecordsInto(CGroupedListPage& page, QPoint enter, QPoint over,
                            const std::vector<uint32_t>& records) {
    QMimeData data;
    data.setData(QLatin1String(CGroupedListPage::kRecordsMime),
                 QByteArray(reinterpret_cast<const char*>(records.data()),
                            static_cast<qsizetype>(records.size() * sizeof(uint32_t))));
    QWidget* viewport = page.GroupList()->viewport();
    QDragEnterEvent entered(enter, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    entered.setAccepted(false);
    QCoreApplication::sendEvent(viewport, &entered);
    if (!entered.isAccepted()) return false;
    QDragMoveEvent moved(over, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    moved.setAccepted(false);
    QCoreApplication::sendEvent(viewport, &moved);
    if (!moved.isAccepted()) return false;
    QDropEvent dropped(QPointF(over), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    dropped.setAccepted(false);
    QCoreApplication::sendEvent(viewport, &dropped);
    return dropped.isAccepted();
}

}  // namespace badgetest
