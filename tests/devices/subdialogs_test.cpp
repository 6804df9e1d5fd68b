// The smaller device dialogs offscreen, opened from the properties dialog where it opens them:
// the RDU default message, the LF parameters, the input names; and alone: the LF set-up and
// the device group dialogs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <map>

#include "devices/devicegroupdlg.h"
#include "devices/deviceparamdlg.h"
#include "devices/lfsetupdlg.h"
#include "devices/manageinputs.h"
#include "devices_fixture.h"
#include "support/store_reader.h"

namespace devicetest {
namespace {

// Drives the small device dialogs offscreen through their child widgets, which are found by object
// name, and then checks what reached the store and which messages the prompter collected. The
// dialogs opened from the properties dialog go through ThroughProperties; the LF set-up and device
// group dialogs are built directly, and the input names are tested both ways. Actions run in
// callbacks while a dialog is modal, so a nested dialog's callback has to be armed with
// OnNextModal before the click or key that opens it. Texts and focus read inside a callback are
// copied to locals and compared once the dialogs have ended.
class SubDialogs : public DeviceTest {};

void Click(QDialog& dialog, const char* button) {
    // click() delivers the press at once, so when the button opens a modal dialog this call
    // returns after that dialog has ended.
    Child<QPushButton>(&dialog, button)->click();
}

// Opens the properties dialog of the record, presses its Set Default Message / Set LF
// Parameters button, acts on the dialog that opens, and ends the properties dialog with Cancel.
void ThroughProperties(const PageContext& context, uint32_t id, const char* button,
                       const std::function<void(QDialog&)>& act) {
    // The same setDefaultMessage button leads to different dialogs: the four message lines for an
    // Rdu record, the LF parameters for an LfMaster.
    CDeviceParamDlg properties(context, id);
    RunModal(properties, [&](QDialog& d) {
        // Armed before the click, because the click blocks in the nested dialog and nothing after
        // it runs until that dialog has closed.
        OnNextModal(act);
        Click(d, button);
        // The properties dialog ends with Cancel, so a change found in the store afterwards was
        // written by the nested dialog's own OK.
        Click(d, "cancel");
    });
}

TEST_F(SubDialogs, RduLinesStoredOnOkAndKeptAfterCancel) {
    // Five lines of text for four fields: the split stops after the third line feed, so the fourth
    // field receives the rest, "d\ne".
    const uint32_t id = Make(Type::Rdu, {{"Name", "Display"}, {"StartupText", "a\nb\nc\nd\ne"}});
    // Exactly the longest line accepted; one more character makes 21 and is refused.
    const std::string twenty(20, 'x');
    std::vector<std::string> shown;
    std::string focus;
    ThroughProperties(Context(), id, "setDefaultMessage", [&](QDialog& d) {
        for (const char* line : {"line1", "line2", "line3", "line4"})
            shown.push_back(Child<QLineEdit>(&d, line)->text().toStdString());
        Screenshot(&d, "device-rdu-message");
        Child<QLineEdit>(&d, "line2")->setText(QString::fromStdString(twenty + "y"));
        Child<QLineEdit>(&d, "line4")->setText(QString::fromStdString(twenty + "y"));
        Click(d, "ok");
        // Read straight after the refused OK, before the fields are corrected and the second OK
        // closes the dialog.
        focus = d.focusWidget()->objectName().toStdString();
        Child<QLineEdit>(&d, "line2")->setText(QString::fromStdString(twenty));
        Child<QLineEdit>(&d, "line4")->setText("d\ne");  // the line feed stays in the field
        Click(d, "ok");
    });
    // The texts as they stood on opening, collected before the callback changed a field.
    EXPECT_EQ(shown, (std::vector<std::string>{"a", "b", "c", "d\ne"}));
    EXPECT_EQ(focus, "line2");
    EXPECT_EQ(prompter.TakeTexts(),
              std::vector<std::string>{"Maximum number of characters in one line can not be more than 20."});
    // Stored at once; the properties dialog's Cancel keeps it.
    EXPECT_EQ(testsupport::ReadSavedStore(store)[std::to_string(id)]["StartupText"],
              "a\n" + twenty + "\nc\nd\ne");

    // Four empty lines store three line feeds; a missing text opens empty.
    const uint32_t bare = Make(Type::Rdu, {{"Name", "Bare"}});
    ThroughProperties(Context(), bare, "setDefaultMessage", [&](QDialog& d) {
        EXPECT_EQ(Child<QLineEdit>(&d, "line1")->text(), "");
        Click(d, "ok");
    });
    // Joining four empty lines puts a line feed between neighbours and none at the end, hence
    // three.
    EXPECT_EQ(Field(bare, "StartupText"), "\n\n\n");
}

// A character the code page cannot hold, typed or pasted, refuses OK naming the line and the
// character; the line is not stored empty in its place. Characters it holds (é, €) are kept.
TEST_F(SubDialogs, RduLineWithACharacterTheDisplayCannotShowIsRefused) {
    const uint32_t id = Make(Type::Rdu, {{"Name", "Display"}, {"StartupText", "a\nb\nc\nd"}});
    std::string focus;
    ThroughProperties(Context(), id, "setDefaultMessage", [&](QDialog& d) {
        Child<QLineEdit>(&d, "line1")->setText(QString::fromUtf8("Caf\u00e9 \u20ac"));
        Child<QLineEdit>(&d, "line3")->clear();
        Child<QLineEdit>(&d, "line3")->setFocus();
        // Typed: a key whose text is the snowman.
        QTest::keyClicks(Child<QLineEdit>(&d, "line3"), "Snow ");
        // The key code is 0 and the event carries the character in its text, which is what the
        // line edit inserts.
        QKeyEvent snowman(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("\u2603"));
        QApplication::sendEvent(Child<QLineEdit>(&d, "line3"), &snowman);
        // The field itself takes the character; the refusal comes later, on OK.
        EXPECT_EQ(Child<QLineEdit>(&d, "line3")->text(), QString::fromUtf8("Snow \u2603"));
        Child<QLineEdit>(&d, "line1")->setFocus();
        Click(d, "ok");
        focus = d.focusWidget()->objectName().toStdString();
        Screenshot(&d, "device-rdu-message-refused");
        Click(d, "cancel");
    });
    EXPECT_EQ(prompter.TakeTexts(),
              std::vector<std::string>{"Line 3 holds the character U+2603, which the "
                                       "display cannot show. Take it out of the line."});
    EXPECT_EQ(focus, "line3");
    EXPECT_EQ(Field(id, "StartupText"), "a\nb\nc\nd");
    ThroughProperties(Context(), id, "setDefaultMessage", [&](QDialog& d) {
        Child<QLineEdit>(&d, "line1")->setText(QString::fromUtf8("Caf\u00e9 \u20ac"));
        Click(d, "ok");
    });
    EXPECT_EQ(Field(id, "StartupText"), "Caf\xe9 \x80\nb\nc\nd");
}

TEST_F(SubDialogs, NewRduOpensWithTheDefaultLines) {
    const uint32_t id = Make(Type::Rdu, {{"Name", "Display"}});
    // This call is what brings in the default lines: a record that has merely been made, without a
    // StartupText, opens with empty fields.
    manager.CreateDevice(id, 1);
    std::vector<std::string> shown;
    ThroughProperties(Context(), id, "setDefaultMessage", [&](QDialog& d) {
        for (const char* line : {"line1", "line2", "line3", "line4"})
            shown.push_back(Child<QLineEdit>(&d, line)->text().toStdString());
    });
    // The fourth default line is empty, so the field is present but blank.
    EXPECT_EQ(shown, (std::vector<std::string>{"Dazizud Technologies", "RDU for Ravik2 4.7", "Ready", ""}));
}

TEST_F(SubDialogs, LFParametersWiegand) {
    // The id is hexadecimal and shown with three digits, and the dip switch shows the same value
    // as ten bits: 5 gives "005" and 0000000101.
    const uint32_t id =
        Make(Type::LfMaster, {{"Name", "LF"}, {"IsReader", "0"}, {"LFId", "5"}, {"Sensitivity", "3"}});
    ThroughProperties(Context(), id, "setDefaultMessage", [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "LF Parameters");
        EXPECT_EQ(Child<QLineEdit>(&d, "lfId")->text(), "005");
        EXPECT_EQ(Child<QLineEdit>(&d, "dipSwitch")->text(), "0000000101");
        EXPECT_EQ(Child<QLineEdit>(&d, "transmissionRange")->text(), "Normal");
        auto* code = Child<QLineEdit>(&d, "facilityCode");
        // The facility code stays hidden until Wiegand is checked, and then starts as "00".
        EXPECT_FALSE(code->isVisible());
        Child<QCheckBox>(&d, "wiegand")->click();
        EXPECT_TRUE(code->isVisible());
        EXPECT_EQ(code->text(), "00");
        EXPECT_EQ(Child<QComboBox>(&d, "bitLength")->currentText(), "26 bit");
        Screenshot(&d, "device-lf-parameters");
        // The typed 7 takes the place of the first digit of "00" instead of being inserted, so
        // "70" is stored.
        TypeText(code, "7");
        Click(d, "ok");
    });
    EXPECT_EQ(Field(id, "Wiegand"), "1");
    // The bit length is stored as a number, not as its text: "26 bit" is stored as 0.
    EXPECT_EQ(Field(id, "WigandBitLength"), "0");
    EXPECT_EQ(Field(id, "FacilityCode"), "70");

    // An id of 1024 or more is reported on opening; Wiegand off gives 0, -1, "0".
    const uint32_t illegal = Make(Type::LfMaster, {{"Name", "LF2"}, {"LFId", "400"}, {"FacilityCode", "7"}});
    ThroughProperties(Context(), illegal, "setDefaultMessage", [&](QDialog& d) {
        EXPECT_EQ(Child<QLineEdit>(&d, "dipSwitch")->text(), "");
        // OK is still accepted with the illegal id, and the single message expected below is the
        // one from opening.
        Click(d, "ok");
    });
    EXPECT_EQ(prompter.TakeTexts(),
              std::vector<std::string>{"Illegal LF Id , LF Id must be between 1 and 1023"});
    EXPECT_EQ(Field(illegal, "Wiegand"), "0");
    EXPECT_EQ(Field(illegal, "WigandBitLength"), "-1");
    // The stored facility code 7 is overwritten, because Wiegand is off when OK is pressed.
    EXPECT_EQ(Field(illegal, "FacilityCode"), "0");
}

// Renames through the prompt the double-click opens.
void Rename(QTreeWidget* list, int row, int column, const QString& name) {
    // The name is captured by value, so the callback does not depend on the caller's argument. A
    // failed ASSERT in it leaves the callback alone, not the test.
    OnNextModal([name](QDialog& prompt) {
        auto* value = Child<QLineEdit>(&prompt, "value");
        ASSERT_NE(value, nullptr);
        // Selecting the old text makes the typed name replace it instead of being added to it.
        value->selectAll();
        TypeText(value, name);
        Click(prompt, "ok");
    });
    QTreeWidgetItem* item = list->topLevelItem(row);
    const QRect cell = list->visualItemRect(item);
    // Ten pixels inside the wanted column; the height comes from the middle of the row, so the
    // click hits that cell.
    const int x = list->header()->sectionViewportPosition(column) + 10;
    // A mouse's double-click: press, release, then the double-click and its release.
    const QPoint at(x, cell.center().y());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
}

TEST_F(SubDialogs, InputNames) {
    // A second device whose names are already taken: input names must differ across devices, not
    // just within one.
    Make(Type::IoUnit,
         {{"InputEnable", "1"}, {"Inputs", "2"}, {"InputName_1", "Door"}, {"InputName_2", "Door*"}});
    // Three inputs but two names, so the third row starts without a stored name.
    const uint32_t id = Make(Type::IoUnit, {{"Name", "IO"},
                                            {"IsReader", "0"},
                                            {"InputEnable", "1"},
                                            {"Inputs", "3"},
                                            {"InputName_1", "Hall"},
                                            {"InputName_2", "Yard"}});
    std::vector<std::string> names;
    CManageInputs dialog(Context(), id);
    RunModal(dialog, [&](QDialog& d) {
        QTreeWidget* list = Child<QTreeWidget>(&d, "inputs");
        ASSERT_EQ(list->topLevelItemCount(), 3);
        // Names are compared without regard to case, and a taken one gets asterisks until it is
        // free. "hall" meets this device's "Hall" and becomes "hall*"; "door" meets "Door" and
        // "Door*" of the other device and becomes "door**".
        Rename(list, 1, 1, "hall");
        Rename(list, 2, 0, "door");  // from the Contact column: the name changes
        // Renamed last, so "Hall" was still in use when row 1 asked for "hall".
        Rename(list, 0, 1, "Hall2");
        Screenshot(&d, "device-input-names");
        for (int row = 0; row < 3; ++row) {
            // The first column numbers the inputs from 1, matching the suffix of InputName_1 and
            // its followers.
            EXPECT_EQ(list->topLevelItem(row)->text(0).toInt(), row + 1);
            names.push_back(list->topLevelItem(row)->text(1).toStdString());
        }
        Click(d, "ok");
    });
    EXPECT_EQ(names, (std::vector<std::string>{"Hall2", "hall*", "door**"}));
    auto record = testsupport::ReadSavedStore(store)[std::to_string(id)];
    EXPECT_EQ(record["InputName_1"], "Hall2");
    EXPECT_EQ(record["InputName_2"], "hall*");
    EXPECT_EQ(record["InputName_3"], "door**");

    // Cancel writes nothing; renaming back to the own stored name counts it as taken.
    CManageInputs again(Context(), id);
    RunModal(again, [&](QDialog& d) {
        QTreeWidget* list = Child<QTreeWidget>(&d, "inputs");
        Rename(list, 0, 1, "Other");
        // The row now reads "Other", but the store still holds "Hall2" for this input, so the name
        // gets an asterisk.
        Rename(list, 0, 1, "Hall2");
        EXPECT_EQ(list->topLevelItem(0)->text(1), "Hall2*");
        Click(d, "cancel");
    });
    EXPECT_EQ(Field(id, "InputName_1"), "Hall2");
}

TEST_F(SubDialogs, SetInputsNameOpensTheDevicesInputs) {
    const uint32_t id = Make(Type::IoUnit, {{"Name", "IO"},
                                            {"IsReader", "0"},
                                            {"InputEnable", "1"},
                                            {"Inputs", "2"},
                                            {"InputName_1", "Hall"},
                                            {"InputName_2", "Yard"}});
    // The properties dialog is cancelled here too, so "Yard2" reaches the store through the inputs
    // dialog's own OK.
    ThroughProperties(Context(), id, "setInputsName", [&](QDialog& d) {
        QTreeWidget* list = Child<QTreeWidget>(&d, "inputs");
        ASSERT_EQ(list->topLevelItemCount(), 2);
        EXPECT_EQ(list->topLevelItem(1)->text(1), "Yard");
        // F2 acts on the current row, so the row is chosen first.
        list->setCurrentItem(list->topLevelItem(1));
        // F2 renames the current row from the keyboard.
        OnNextModal([](QDialog& prompt) {
            auto* value = Child<QLineEdit>(&prompt, "value");
            ASSERT_NE(value, nullptr);
            // Moves the cursor to the end without selecting, so the typed 2 is appended: "Yard"
            // becomes "Yard2".
            value->end(false);
            TypeText(value, "2");
            QTest::keyClick(value, Qt::Key_Return);
        });
        QTest::keyClick(list, Qt::Key_F2);
        EXPECT_EQ(list->topLevelItem(1)->text(1), "Yard2");
        QTest::keyClick(list, Qt::Key_Return);  // Enter is OK
    });
    EXPECT_EQ(Field(id, "InputName_2"), "Yard2");
}

TEST_F(SubDialogs, LFSetup) {
    // An underscore in typed stands for the Right key, which skips a place. The id is compared
    // just for accepted cases; dip is the switch text before OK, and focus the field that holds
    // the focus after a refusal.
    struct Case {
        const char* name;
        std::string callerName, callerId;
        QString typed;  // typed into the id field after clearing it (nothing when empty)
        bool accepted;
        std::vector<std::string> boxes;
        std::string id, dip, focus;
    };
    // Ids are hexadecimal and shown as eight bits: 13 is 19, or 00010011, and is refused, while 14
    // is 20, or 00010100, and passes. A skipped first place reads back as 0, so "_5" returns "05"
    // but "5" returns "5". With both fields empty the name alone is reported.
    const Case cases[] = {
        {"blank then 5", "LF", "", "_5", true, {}, "05", "00000101", ""},
        {"5 then blank", "LF", "", "5", true, {}, "5", "00000101", ""},
        {"13 refused", "LF", "", "13", false, {"Invalid ID"}, "", "00010011", "lfId"},
        {"14", "LF", "", "14", true, {}, "14", "00010100", ""},
        {"00 refused", "LF", "", "00", false, {"Invalid ID"}, "", "00000000", "lfId"},
        {"FF refused", "LF", "", "FF", false, {"Invalid ID"}, "", "11111111", "lfId"},
        {"name before id", "", "", "", false, {"Name can not be empty"}, "", "00000000", "name"},
        {"empty id", "LF", "", "", false, {"Id can not be empty"}, "", "00000000", "lfId"},
        {"caller id 7", "LF", "7", "", true, {}, "07", "00000111", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new dialog for each case, filled through its setters before it is shown, as a caller
        // would do.
        CLFSetupDlg dialog(Context());
        dialog.SetName(c.callerName);
        dialog.SetId(c.callerId);
        std::string dip, focus;
        const int result = RunModal(dialog, [&](QDialog& d) {
            auto* id = Child<QLineEdit>(&d, "lfId");
            for (const QChar ch : c.typed) {
                if (ch == '_')
                    QTest::keyClick(id, Qt::Key_Right);
                else
                    TypeText(id, QString(ch));
            }
            // Read before OK, so refused ids have their switch text checked too.
            dip = Child<QLineEdit>(&d, "dipSwitch")->text().toStdString();
            if (std::string(c.name) == "blank then 5") Screenshot(&d, "device-lf-setup");
            Click(d, "ok");
            // An accepted dialog has closed by now, which leaves focus empty as the table expects.
            if (d.isVisible()) focus = d.focusWidget()->objectName().toStdString();
        });
        // After a refusal the dialog is still open when the callback ends, and the result must
        // then differ from Accepted.
        EXPECT_EQ(result == QDialog::Accepted, c.accepted);
        EXPECT_EQ(prompter.TakeTexts(), c.boxes);
        EXPECT_EQ(dip, c.dip);
        EXPECT_EQ(focus, c.focus);
        if (c.accepted) {
            EXPECT_EQ(dialog.GetId(), c.id);
        }
    }
}

TEST_F(SubDialogs, DeviceGroup) {
    // An empty store: OK keeps the dialog open.
    CDeviceGroupDlg empty(Context());
    RunModal(empty, [&](QDialog& d) {
        Click(d, "ok");
        EXPECT_TRUE(d.isVisible());
    });
    // Two devices share a name and the third has none; the list must still show three rows and
    // merge or drop none of them.
    Make(Type::RfReader, {{"Name", "Door"}});
    Make(Type::Rdu, {{"Name", "Door"}});
    Make(Type::IoUnit);
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        CDeviceGroupDlg dialog(Context());
        const int result = RunModal(dialog, [&](QDialog& d) {
            QTreeWidget* list = Child<QTreeWidget>(&d, "devices");
            ASSERT_EQ(list->topLevelItemCount(), 3);
            list->setCurrentItem(list->topLevelItem(row));
            if (row == 0) Screenshot(&d, "device-group");
            // Enter in the list accepts the current row, without a press of the OK button.
            QTest::keyClick(list, Qt::Key_Return);
        });
        EXPECT_EQ(result, QDialog::Accepted);
        // Rows 0 and 1 both return "Door", and the nameless device, in the last row, returns an
        // empty name.
        EXPECT_EQ(dialog.GetName(), row < 2 ? "Door" : "");
    }
}

TEST_F(SubDialogs, AccessibleNames) {
    // One input is set so that the same record serves both the message dialog and the inputs
    // dialog further down.
    const uint32_t id = Make(Type::Rdu, {{"Name", "Display"}, {"Inputs", "1"}});
    CLFSetupDlg setup(Context());
    RunModal(setup, [&](QDialog& d) {
        EXPECT_EQ(AccessibleName(Child<QWidget>(&d, "name")), "Name");
        EXPECT_EQ(AccessibleName(Child<QWidget>(&d, "lfId")), "ID (Hex)");
        EXPECT_EQ(AccessibleName(Child<QWidget>(&d, "dipSwitch")), "Dip Switch");
        EXPECT_EQ(AccessibleName(Child<QWidget>(&d, "ok")), "OK");
    });
    // Wiegand is on from the start, so the facility code is not hidden when its name is read.
    const uint32_t lf = Make(Type::LfMaster, {{"Name", "LF"}, {"Wiegand", "1"}});
    ThroughProperties(Context(), lf, "setDefaultMessage", [&](QDialog& d) {
        const std::map<std::string, std::string> names = {{"lfId", "LF Id (Hex)"},
                                                          {"dipSwitch", "Dip Switch"},
                                                          {"transmissionRange", "Transmission Range"},
                                                          {"wiegand", "Wiegand"},
                                                          {"facilityCode", "Wiegand Facility Code"},
                                                          {"bitLength", "Wiegand Bit Length"},
                                                          {"ok", "OK"},
                                                          {"cancel", "Cancel"}};
        // The object name is added to a failure, since the loop checks eight widgets with one
        // expectation.
        for (const auto& [object, name] : names)
            EXPECT_EQ(AccessibleName(Child<QWidget>(&d, object.c_str())).toStdString(), name) << object;
    });
    ThroughProperties(Context(), id, "setDefaultMessage", [&](QDialog& d) {
        EXPECT_EQ(AccessibleName(Child<QWidget>(&d, "line1")), "(first line)");
        EXPECT_EQ(AccessibleName(Child<QWidget>(&d, "line4")), "(fourth line)");
    });
    CManageInputs inputs(Context(), id);
    RunModal(inputs,
             [&](QDialog& d) { EXPECT_EQ(AccessibleName(Child<QWidget>(&d, "inputs")), "Set Inputs name"); });
    CDeviceGroupDlg group(Context());
    RunModal(group,
             [&](QDialog& d) { EXPECT_EQ(AccessibleName(Child<QWidget>(&d, "devices")), "Device Name"); });
}

}  // namespace
}  // namespace devicetest
