// The rule text message dialog: the 20 Windows-1252 characters of the message, the time field of
// an input rule (0 to 65535 half seconds), and what a double click on a rule's name writes.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "rule_fixture.h"
#include "rules/rulechoices.h"
#include "rules/rulemessagedlg.h"

namespace rulestest {
namespace {

using namespace Rules;

// Runs the message dialog in two ways: directly, with exec and typed text, and through a double
// click on a cell of a rule table. Since a modal dialog blocks its caller, each test first queues
// a handler with WhenModal that fills the fields and ends the dialog, and then opens it. What the
// handler saw is kept in local variables and compared after the dialog has closed. The two texts
// are the refusals expected from the prompter.
const std::string kTooLong = "Rule message can not contain more than 20 characters ";
const std::string kBadTime = "Time Required must be a whole number from 0 to 65535";

// Each case gets a new prompter and dialog, so the boxes counted belong to that case alone.
TEST(RuleMessageDialog, FieldsAreCheckedOnOk) {
    CCache store;
    struct Case {
        const char* name;
        bool showTime;
        QString typedMessage;
        QString typedTime;
        bool accepted;
        std::vector<std::string> boxes;
        // One byte per character: the accented case types 20 characters, which would take 22 bytes
        // in UTF-8, and stores 20 bytes with E9 at both ends.
        std::string message;  // as stored (Windows-1252)
        // Stays at the preset 9 where the time field is hidden. The message and time of refused
        // cases are not compared.
        uint32_t time;
    };
    const Case cases[] = {
        {"20 characters", false, "12345678901234567890", "", true, {}, "12345678901234567890", 9},
        {"21 characters", false, "123456789012345678901", "", false, {kTooLong}, "", 9},
        {"an accented letter counts one",
         false,
         QString::fromUtf8("\u00e9234567890123456789\u00e9"),
         "",
         true,
         {},
         "\xe9"
         "234567890123456789\xe9",
         9},
        {"a character Windows-1252 cannot hold is not taken",
         false,
         QString::fromUtf8("Door \u03a9"),
         "",
         true,
         {},
         "Door ",
         9},
        {"empty", false, "", "", true, {}, "", 9},
        {"time 6", true, "Hold", "6", true, {}, "Hold", 6},
        {"time 65535", true, "Hold", "65535", true, {}, "Hold", 65535},
        {"time 65536", true, "Hold", "65536", false, {kBadTime}, "", 9},
        {"time x", true, "Hold", "x", false, {kBadTime}, "", 9},
        {"time empty", true, "Hold", "", false, {kBadTime}, "", 9},
        {"message refused before the time", true, "123456789012345678901", "x", false, {kTooLong}, "", 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::CScriptedPrompter prompter;
        RavikNG::CReaderManager manager{store};
        CLPRuleTextMessageDlg dialog(PageContext{store, manager, prompter});
        // No case types 9, so finding it afterwards means that the dialog left the time alone.
        dialog.m_time = 9;
        dialog.m_showTime = c.showTime;
        bool stayedOpen = false;
        QWidget* focused = nullptr;
        WhenModal([&](QWidget*) {
            dialog.MessageEdit()->clear();
            // Typed as key events, because setText would bypass the filtering of typed characters.
            // This is how "Door " remains when the last character is not taken.
            TypeText(*dialog.MessageEdit(), c.typedMessage);
            if (dialog.m_showTime) {
                dialog.TimeEdit()->clear();
                TypeText(*dialog.TimeEdit(), c.typedTime);
            }
            dialog.OkButton()->click();
            // Visibility and focus have to be read before Cancel closes the dialog.
            stayedOpen = dialog.isVisible();
            focused = dialog.focusWidget();
            // A refused dialog stays open, and exec would not return without this Cancel.
            if (stayedOpen) dialog.CancelButton()->click();
        });
        const bool accepted = dialog.exec() == QDialog::Accepted;
        EXPECT_EQ(accepted, c.accepted);
        EXPECT_EQ(stayedOpen, !c.accepted);
        std::vector<std::string> boxes;
        for (const auto& call : prompter.Calls()) {
            boxes.push_back(call.text);
            EXPECT_EQ(call.icon, Controls::BoxIcon::None);
        }
        // The last case has both fields wrong and expects one box, so the message is checked first
        // and the time is not reached.
        EXPECT_EQ(boxes, c.boxes);
        // A refusal puts the focus on the field it is about.
        if (!c.boxes.empty()) {
            EXPECT_EQ(focused, c.boxes.front() == kTooLong ? static_cast<QWidget*>(dialog.MessageEdit())
                                                           : static_cast<QWidget*>(dialog.TimeEdit()));
        }
        if (accepted) {
            EXPECT_EQ(dialog.m_message, c.message);
            EXPECT_EQ(dialog.m_time, c.time);
        }
    }
}

// Row 0 holds a rule with event 1, row 1 one with event 7, which counts as an input rule and gets
// the time field.
TEST(RuleMessageDialog, DoubleClickOnANameWritesTheRecord) {
    CCache store;
    const Site s = Site::Make(store);
    RfDialog d(store, s.readerA);
    d.Show();
    const uint32_t button = MakeRule(
        store, s.readerA, {{"Name", "Button"}, {"Event", "1"}, {"DisplayMsg", "Old"}, {"TimeRequired", "9"}});
    // 70000 is above the limit of 65535, but the dialog must still show it so that the user can
    // correct it.
    const uint32_t input =
        MakeRule(store, s.readerA,
                 {{"Name", "Input"}, {"Event", "7"}, {"DisplayMsg", "Old"}, {"TimeRequired", "70000"}});
    d.Add(button);
    d.Add(input);
    struct Case {
        int row;
        uint32_t record;
        bool timeShown;
        std::string shownTime;
        const char* message;
        const char* time;
        std::string storedTime;
    };
    const Case cases[] = {
        // Not an input rule: the time field is hidden and OK stores 0.
        {0, button, false, "9", "Ring", "", "0"},
        // An input rule stored before the time had a limit shows it and must correct it.
        {1, input, true, "70000", "Hold", "6", "6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        bool timeShown = false;
        std::string shownTime, shownMessage;
        WhenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<CLPRuleTextMessageDlg*>(modal);
            // ASSERT leaves only this handler, not the test; the checks after the double click
            // still run.
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle().toStdString(), "Rule Text Message");
            timeShown = dialog->TimeEdit()->isVisible() && dialog->TimeLabel()->isVisible();
            shownTime = dialog->TimeEdit()->text().toStdString();
            shownMessage = dialog->MessageEdit()->text().toStdString();
            EXPECT_EQ(dialog->focusWidget(), dialog->MessageEdit());
            dialog->MessageEdit()->setText(c.message);
            // For row 0 this empties a hidden field. An empty time would be refused if it were
            // shown, but here OK passes and 0 is stored.
            dialog->TimeEdit()->setText(c.time);
            dialog->OkButton()->click();
        });
        const CCellRect cell = d.table->GetCellRect(c.row, kNameColumn);
        // Ten pixels in from the corner lies inside the name cell. The call returns after the
        // handler above has ended the dialog.
        QTest::mouseDClick(d.Viewport(), Qt::LeftButton, {}, QPoint(cell.left + 10, cell.top + 10));
        Settle();
        EXPECT_EQ(timeShown, c.timeShown);
        EXPECT_EQ(shownTime, c.shownTime);
        EXPECT_EQ(shownMessage, "Old");
        EXPECT_EQ(Field(store, c.record, "DisplayMsg"), c.message);
        EXPECT_EQ(Field(store, c.record, "TimeRequired"), c.storedTime);
    }
    // Cancel writes nothing; a "User" opens no dialog.
    WhenModal([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
    // Called directly, without a mouse event, so the result depends only on the table's own
    // handling.
    d.table->OnCellDoubleClick(0, kNameColumn);
    EXPECT_EQ(Field(store, button, "DisplayMsg"), "Ring");
    d.table->SetLoginUser("User");
    bool opened = false;
    // IfModal suits a dialog that should not appear; WhenModal would wait for 30 seconds and then
    // report a failure.
    IfModal([&opened](QWidget* modal) {
        opened = true;
        static_cast<QDialog*>(modal)->reject();
    });
    d.table->OnCellDoubleClick(0, kNameColumn);
    Settle();
    EXPECT_FALSE(opened);
}

// A double-click in the middle of any other cell opens that cell's editor, as a press on its
// marker does, on a row that was not focused before.
TEST(RuleMessageDialog, DoubleClickOnAnotherCellOpensItsEditor) {
    CCache store;
    const Site s = Site::Make(store);
    RfDialog d(store, s.readerA);
    d.Show();
    d.Add(MakeRule(store, s.readerA, {{"Name", "Button"}, {"Event", "1"}}));
    d.Add(MakeRule(store, s.readerA, {{"Name", "Other"}, {"Event", "1"}}));
    // Row 0 gets the focus first, so the double click has to move it to row 1 before the editor
    // opens.
    d.table->SelectAndFocusRow(0);
    const CCellRect cell = d.table->GetCellRect(1, Rules::kEventColumn);
    QTest::mouseDClick(d.Viewport(), Qt::LeftButton, {}, cell.ToQRect().center());
    Settle();
    EXPECT_TRUE(d.table->IsRowFocused(1));
    ASSERT_NE(d.table->GetInPlaceEditor(), nullptr);
    // The editor need not match the cell exactly; overlapping it is enough to tell that it opened
    // over this cell.
    EXPECT_TRUE(d.table->GetInPlaceEditor()->geometry().intersects(cell.ToQRect()));
}

}  // namespace
}  // namespace rulestest
