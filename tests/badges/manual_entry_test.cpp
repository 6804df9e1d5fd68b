// The manual badge entry dialog, driven by keyboard and read through the accessibility layer.
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "badges/addmanualbadgedlg.h"
#include "controls/maskedit.h"
#include "ui_fixture.h"

namespace {

using namespace badgetest;

// Adds nothing to BadgeUi; the name only groups the tests below.
class ManualEntry : public BadgeUi {};

// Each case gets a fresh dialog, so nothing typed in one reaches the next. A refused case has one
// message and a focus name but no result; an accepted one has a result and neither of the others.
TEST_F(ManualEntry, ChecksAndResults) {
    struct Case {
        const char* what;
        const char* rfid;  // typed
        QString name;      // typed
        std::vector<std::string> boxes;
        const char* focus;  // object name with the focus after OK, nullptr: accepted
        const char* result;
    };
    const Case cases[] = {
        {"untouched RFID", "", "Anna", {"Missing RFID"}, "rfid", nullptr},
        {"no name", "12", "", {"Missing Badge Name"}, "name", nullptr},
        {"five digits", "a1b2c", "Anna", {}, nullptr, "A1B2C"},
        {"a character Windows-1252 cannot hold",
         "1",
         QString::fromUtf8("Ω"),
         {"Missing Badge Name"},
         "name",
         nullptr},
        {"twelve digits, blanks for a name", "123456789abcd", "  ", {}, nullptr, "123456789ABC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CAddManualBadgeDlg dialog(context);
        std::string focus;
        const int result = RunModal(dialog, [&](QDialog&) {
            Activate(&dialog);
            EXPECT_TRUE(dialog.NameEdit()->hasFocus());
            TypeText(dialog.NameEdit(), c.name);
            QTest::keyClick(dialog.NameEdit(), Qt::Key_Tab, Qt::ShiftModifier);
            EXPECT_TRUE(dialog.RfidEdit()->hasFocus());
            // In the last case thirteen characters are typed and twelve kept: 123456789abcd gives
            // 123456789ABC, the d being dropped and the letters raised to capitals.
            QTest::keyClicks(dialog.RfidEdit(), c.rfid);
            QTest::keyClick(dialog.RfidEdit(), Qt::Key_Return);  // Enter is OK
            // Read while the dialog is still open, since the focus is lost once it closes. Only a
            // refused OK leaves it visible, so focus stays empty for an accepted case.
            if (dialog.isVisible() && QApplication::focusWidget())
                focus = QApplication::focusWidget()->objectName().toStdString();
        });
        // Compared in accepted cases too, where the empty list proves that no message came up.
        EXPECT_EQ(prompter.TakeTexts(), c.boxes);
        EXPECT_EQ(result, c.result ? QDialog::Accepted : QDialog::Rejected);
        if (c.focus) {
            EXPECT_EQ(focus, c.focus);
        }
        if (c.result) {
            // The result is not padded to twelve digits: a1b2c comes back as A1B2C.
            EXPECT_EQ(dialog.m_rfid, c.result);
        }
    }
}

// A click anywhere into the empty RFID field, then typing: the digits fill the first slots.
TEST_F(ManualEntry, ClickIntoTheEmptyRfidThenType) {
    // Fractions of the field's width: near the right end, the middle and near the left end. The
    // result must be 1234 wherever the click puts the caret.
    for (const double at : {0.95, 0.5, 0.05}) {
        SCOPED_TRACE(at);
        CAddManualBadgeDlg dialog(context);
        const int result = RunModal(dialog, [&](QDialog&) {
            Activate(&dialog);
            TypeText(dialog.NameEdit(), "Anna");
            QWidget* rfid = dialog.RfidEdit();
            QTest::mouseClick(rfid, Qt::LeftButton, Qt::NoModifier,
                              QPoint(static_cast<int>(rfid->width() * at), rfid->height() / 2));
            QTest::keyClicks(rfid, "1234");
            QTest::mouseClick(dialog.findChild<QPushButton*>("ok"), Qt::LeftButton);
            // If OK refused the entry, this ends the modal loop, and the checks below report the
            // failure.
            if (dialog.isVisible()) dialog.reject();
        });
        EXPECT_EQ(prompter.TakeTexts(), std::vector<std::string>{});
        EXPECT_EQ(result, QDialog::Accepted);
        EXPECT_EQ(dialog.m_rfid, "1234");
    }
}

TEST_F(ManualEntry, NamesAndScreenshot) {
    CAddManualBadgeDlg dialog(context);
    RunModal(dialog, [&](QDialog&) {
        Activate(&dialog);
        EXPECT_EQ(AccessibleName(dialog.RfidEdit()), "RFID");
        EXPECT_EQ(AccessibleName(dialog.NameEdit()), "Badge Name");
        EXPECT_EQ(AccessibleName(dialog.OkButton()), "OK");
        EXPECT_EQ(dialog.windowTitle(), "Add Manual");
        QTest::keyClicks(dialog.NameEdit(), "Anna");
        // The name field has the focus first and RFID stands before it in the tab order, so
        // Shift+Tab gets there and the picture shows both fields filled.
        QTest::keyClick(dialog.NameEdit(), Qt::Key_Tab, Qt::ShiftModifier);
        QTest::keyClicks(dialog.RfidEdit(), "00a1");
        Screenshot(&dialog, "badges_manual_entry");
    });
}

}  // namespace
