// The viewer's window by keyboard: Tab walks it from top to bottom, and every button it stops at
// shows that it has the focus.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QTest>

#include "support/qt_print.h"
#include "support/widgets.h"
#include "viewer_fixture.h"

namespace zoredetest {
namespace {

QString FocusName() {
    QWidget* focus = QApplication::focusWidget();
    return focus != nullptr ? focus->objectName() : QStringLiteral("(none)");
}

TEST_F(ViewerTest, TabWalksTheWindowFromTopToBottomAndShowsTheFocus) {
    auto& dlg = Open();
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    Ip()->setFocus(Qt::TabFocusReason);

    // The two radio buttons are one stop (the checked one); the arrow keys move between them.
    const QStringList expected = {"ipAddress",   "useDevice", "path",  "browse", "makeDefinitions",
                                  "makeHistory", "about",     "close", "cancel", "ipAddress"};
    QStringList walked;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        walked.append(FocusName());
        if (i + 1 < expected.size()) {
            testsupport::Screenshot(&dlg, "zorede-focus-" + FocusName());
        }
        auto* button = qobject_cast<Zorede::CReportButton*>(QApplication::focusWidget());
        if (button != nullptr) {
            // The same button with and without the focus must not look the same.
            const QImage focused = button->grab().toImage();
            button->clearFocus();
            EXPECT_NE(button->grab().toImage(), focused)
                << button->objectName().toStdString() << " shows no focus";
            button->setFocus(Qt::TabFocusReason);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(walked, expected);
}

// Every control Tab reaches has a name of its own for screen readers and test robots: the two
// "Make Report" buttons are named by their reports.
TEST_F(ViewerTest, EveryControlHasItsOwnAccessibleName) {
    auto& dlg = Open();
    QStringList names;
    for (QWidget* widget : dlg.findChildren<QWidget*>()) {
        if (!(widget->focusPolicy() & Qt::TabFocus)) continue;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        const QString name = accessible != nullptr ? accessible->text(QAccessible::Name) : QString();
        EXPECT_FALSE(name.isEmpty()) << widget->objectName().toStdString();
        names.append(name);
    }
    EXPECT_EQ(names.removeDuplicates(), 0) << names.join(", ").toStdString();
    const auto nameOf = [this](const char* object) {
        return QAccessible::queryAccessibleInterface(Child<QWidget>(object))->text(QAccessible::Name);
    };
    EXPECT_EQ(nameOf("makeDefinitions"), "Make Local Proc Definitions Report");
    EXPECT_EQ(nameOf("makeHistory"), "Make History Report");
}

}  // namespace
}  // namespace zoredetest
