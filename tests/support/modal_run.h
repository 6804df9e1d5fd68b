#pragma once
// Runs a dialog modally in a UI test, as its caller runs it, and acts on it from a single-shot
// timer once it runs. Whatever the action leaves open is closed afterwards, so a failed step
// never leaves the test hanging in the dialog's event loop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>

namespace testsupport {

inline int RunModal(QDialog& dialog, const std::function<void(QDialog&)>& act) {
    QTimer::singleShot(0, [&] {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!modal) {
            ADD_FAILURE() << "no modal dialog runs";
            dialog.reject();
            return;
        }
        act(*modal);
        if (modal->isVisible()) modal->reject();
    });
    return dialog.exec();
}

// Acts on the modal dialog that the code under test opens next (from a single-shot timer, once
// it runs); whatever the action leaves open is closed afterwards. Without a modal dialog the
// test fails.
inline void OnNextModal(std::function<void(QDialog&)> act) {
    QTimer::singleShot(0, [act = std::move(act)] {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!modal) {
            ADD_FAILURE() << "no modal dialog runs";
            return;
        }
        act(*modal);
        if (modal->isVisible()) modal->reject();
    });
}

}  // namespace testsupport
