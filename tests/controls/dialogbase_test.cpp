// The dialog base: the first-show hook runs once, and OK and Cancel end the dialog only through
// accept() and reject(), from the mouse and from the keyboard.
#include "controls/dialogbase.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <functional>

#include "controls_fixture.h"
#include "support/modal_run.h"

namespace {

// A dialog with one field whose OK refuses an empty field, as the real dialogs check theirs.
class CFieldDlg : public CDialogBase {
public:
    // The field starts empty here because the caller can set value only once the object exists;
    // OnInitDialog copies it in later.
    CFieldDlg() {
        m_edit = new QLineEdit(this);
        m_edit->setGeometry(10, 10, 200, 24);
        MakeOkCancel(220, 44);
        setFixedSize(230, 80);
    }
    // Counts every attempt before the check, so a refused OK also raises accepts. Returning
    // without the base call is what keeps the dialog open.
    void accept() override {
        ++accepts;
        if (m_edit->text().isEmpty()) return;
        CDialogBase::accept();
    }
    void OnInitDialog() override {
        ++inits;
        m_edit->setText(value);  // what the caller set after construction
        m_edit->setFocus(Qt::OtherFocusReason);
    }
    QLineEdit* Edit() const { return m_edit; }
    // Looks the button up by its object name, so the tests depend on the names "ok" and "cancel".
    QPushButton* Button(const char* name) const { return findChild<QPushButton*>(name); }

    QString value;
    int inits = 0;
    int accepts = 0;

private:
    QLineEdit* m_edit = nullptr;
};

TEST(DialogBase, OnInitDialogRunsOnceOnTheFirstShowWithTheCallersSettings) {
    CFieldDlg dialog;
    dialog.value = QStringLiteral("set after construction");
    EXPECT_EQ(dialog.inits, 0);
    dialog.show();
    EXPECT_EQ(dialog.inits, 1);
    EXPECT_EQ(dialog.Edit()->text(), "set after construction");
    dialog.Edit()->setText(QStringLiteral("typed"));
    // Running the hook again on the second show would put value back over "typed", so the text
    // below proves as much as the counter.
    dialog.hide();
    dialog.show();
    EXPECT_EQ(dialog.inits, 1);
    EXPECT_EQ(dialog.Edit()->text(), "typed");  // a second show keeps what was typed
}

TEST(DialogBase, OkAndCancelAreMadeOnceAndEndTheDialogThroughAcceptAndReject) {
    struct Case {
        const char* name;
        // An empty value makes accept() refuse. The OK click then gives accepts 1, stillOpen true
        // and the result Rejected, while "x" gives 1, false and Accepted.
        QString value;
        std::function<void(CFieldDlg&)> act;
        int accepts;
        bool stillOpen;
        int result;
    } cases[] = {
        {"OK clicked", "x", [](CFieldDlg& d) { d.Button("ok")->click(); }, 1, false, QDialog::Accepted},
        {"OK refused by the check", "", [](CFieldDlg& d) { d.Button("ok")->click(); }, 1, true,
         QDialog::Rejected},
        {"Enter in the field presses OK", "x",
         [](CFieldDlg& d) { QTest::keyClick(d.Edit(), Qt::Key_Return); }, 1, false, QDialog::Accepted},
        {"Enter refused stays open", "", [](CFieldDlg& d) { QTest::keyClick(d.Edit(), Qt::Key_Enter); }, 1,
         true, QDialog::Rejected},
        {"Cancel clicked", "x", [](CFieldDlg& d) { d.Button("cancel")->click(); }, 0, false,
         QDialog::Rejected},
        {"Escape is Cancel", "x", [](CFieldDlg& d) { QTest::keyClick(d.Edit(), Qt::Key_Escape); }, 0, false,
         QDialog::Rejected},
        {"Space on Cancel presses Cancel", "x",
         [](CFieldDlg& d) {
             // Space presses the button that has the focus, so the focus has to leave the field
             // first.
             d.Button("cancel")->setFocus();
             QTest::keyClick(d.Button("cancel"), Qt::Key_Space);
         },
         0, false, QDialog::Rejected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFieldDlg dialog;
        dialog.value = c.value;
        bool open = false;
        const int result = testsupport::RunModal(dialog, [&](QDialog&) {
            // A failed ASSERT leaves only this lambda: the action is then skipped, open stays
            // false, and the checks after RunModal still run.
            ASSERT_EQ(dialog.findChildren<QPushButton*>().size(), 2);
            EXPECT_TRUE(dialog.Button("ok")->isDefault());
            EXPECT_FALSE(dialog.Button("cancel")->isDefault());
            c.act(dialog);
            // Read inside the callback, because the dialog is no longer running once RunModal has
            // returned.
            open = dialog.isVisible();
        });
        EXPECT_EQ(dialog.accepts, c.accepts);
        EXPECT_EQ(open, c.stillOpen);
        EXPECT_EQ(result, c.result);
    }
}

}  // namespace
