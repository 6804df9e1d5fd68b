// Editing a rule row: where a press opens an editor, what the end of an edit changes (same or
// another event, a new data value filtering the devices), the name edit with its question, and
// the check list that knows its devices by record id.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QTreeWidget>

#include "controls/checkcombobox.h"
#include "controls/inplacelist.h"
#include "controls/lsedit.h"
#include "controls/selectinputs.h"
#include "rule_fixture.h"
#include "rules/rulechoices.h"
#include "support/scripted_chooser.h"

namespace rulestest {
namespace {

using namespace Rules;

// Closes an open in-place editor and lets it report.
void CloseEditor(CListCtrlEx& table) {
    if (auto* combo = qobject_cast<QComboBox*>(table.GetInPlaceEditor())) {
        if (combo->view()->isVisible()) QTest::keyClick(combo->view(), Qt::Key_Escape);
    }
    Settle();
}

TEST(RuleTableEdit, OnlyAPressInTheMarkerOfAFocusedRowOpensAnEditor) {
    CCache store;
    const Site s = Site::Make(store);
    RfDialog d(store, s.readerA);
    d.Show();
    d.Add(MakeRule(store, s.readerA, {{"Name", "One"}, {"Event", "1"}, {"EventData", "1"}}));
    d.Add(MakeRule(store, s.readerA, {{"Name", "Two"}, {"Event", "1"}, {"EventData", "0"}}));
    auto press = [&](int row, int column, int dx, int dy) {
        const CCellRect cell = d.table->GetCellRect(row, column);
        QTest::mouseClick(d.Viewport(), Qt::LeftButton, {}, QPoint(cell.right + dx, cell.top + dy));
    };
    struct Case {
        const char* name;
        int dx, dy;
        bool opens;
    };
    const Case cases[] = {
        {"corner of the marker area", -15, 15, true},
        {"one pixel left of it", -16, 15, false},
        {"one pixel below it", -15, 16, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        d.table->SelectAndFocusRow(0);
        press(0, kEventColumn, c.dx, c.dy);
        EXPECT_EQ(qobject_cast<CInPlaceList*>(d.table->GetInPlaceEditor()) != nullptr, c.opens);
        CloseEditor(*d.table);
    }
    // The first press on a row that is not focused only selects it.
    press(1, kEventColumn, -15, 15);
    EXPECT_TRUE(d.table->IsRowFocused(1));
    EXPECT_TRUE(d.table->IsRowSelected(1));
    EXPECT_EQ(d.table->GetInPlaceEditor(), nullptr);
    // A "User" opens nothing, and what an editor reports is ignored.
    d.table->SetLoginUser("User");
    for (int column : {kNameColumn, kEventColumn, kDataColumn, kDeviceColumn}) {
        press(1, column, -5, 5);
        EXPECT_EQ(d.table->GetInPlaceEditor(), nullptr);
        EXPECT_FALSE(d.table->GetLabelEditor().IsEditing());
    }
    d.EndEdit(1, kEventColumn, "Motion", 4);
    d.EndEdit(1, kNameColumn, "Renamed");
    EXPECT_EQ(d.Row(1).event, "1");
    EXPECT_EQ(d.Text(1, kNameColumn), "Two");
    EXPECT_TRUE(d.Boxes().empty());
    EXPECT_TRUE(d.pageMessages.empty());
}

TEST(RuleTableEdit, EndOfAnEventOrDataEdit) {
    CCache store;
    const Site s = Site::Make(store);
    RfDialog d(store, s.readerA);
    d.Show();
    const uint32_t first = MakeRule(store, s.readerA, {{"Name", "First"}, {"Event", "6"}});
    const uint32_t button = MakeRule(store, s.readerA,
                                     {{"Name", "Button"},
                                      {"Event", "1"},
                                      {"EventData", "1"},
                                      {"Devices", std::to_string(s.slaveA)},
                                      {"DisplayMsg", "Hello"}});
    const uint32_t trouble = MakeRule(
        store, s.readerA, {{"Name", "Trouble"}, {"Event", "8"}, {"EventData", "1"}, {"Devices", "0"}});
    d.Add(first);
    d.Add(button);
    d.Add(trouble);
    // Trouble names three devices: the master and two slaves.
    d.EndEdit(2, kDeviceColumn, "Reader A,Slave A,IR A", -1, {s.readerA, s.slaveA, s.irA});
    EXPECT_EQ(Ids(d.Row(2).devices), Ids({s.readerA, s.slaveA, s.irA}));

    // The same event again changes nothing, also once the row above is gone.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        const int row = 1 - pass;
        d.EndEdit(row, kEventColumn, "Button1", 1);
        EXPECT_EQ(d.Row(row).data, "1");
        EXPECT_EQ(d.Text(row, kDeviceColumn), "Slave A");
        EXPECT_EQ(Field(store, button, "DisplayMsg"), "Hello");
        if (pass == 0) {
            ASSERT_TRUE(d.table->DeleteItem(0));
        }
    }
    // Another event empties Event Data, Device and the stored display message, and sets the
    // buttons for it; a data value chosen then is taken, whatever the old event's was.
    ASSERT_TRUE(d.Button(0, kBadgesColumn)->isEnabled());
    d.EndEdit(0, kEventColumn, "Input", kEventInput);
    EXPECT_EQ(d.Text(0, kEventColumn), "Input");
    EXPECT_EQ(d.Row(0).data, "");
    EXPECT_EQ(d.Text(0, kDeviceColumn), "");
    EXPECT_TRUE(d.Row(0).devices.empty());
    EXPECT_EQ(Field(store, button, "DisplayMsg"), "");
    EXPECT_FALSE(d.Button(0, kBadgesColumn)->isEnabled());
    d.EndEdit(0, kEventColumn, "Motion", 4);
    d.EndEdit(0, kDataColumn, "In Motion", 1);
    EXPECT_EQ(d.Row(0).data, "1");
    EXPECT_EQ(d.Text(0, kDataColumn), "In Motion");

    // Trouble data 1 to 5 (RS-485 error) keeps only the slaves; 8 (bus capacity) names no
    // device at all.
    d.EndEdit(1, kDataColumn, "RS-485 Error", 5);
    EXPECT_EQ(d.Text(1, kDeviceColumn), "Slave A,IR A");
    EXPECT_EQ(Ids(d.Row(1).devices), Ids({s.slaveA, s.irA}));
    d.EndEdit(1, kDataColumn, "Bus Capacity Exceeded", 8);
    EXPECT_EQ(d.Text(1, kDeviceColumn), "");
    EXPECT_TRUE(d.Row(1).devices.empty());
    // A device chosen for the grey Device cell does not stay.
    d.EndEdit(1, kDeviceColumn, "Reader A", -1, {s.readerA});
    EXPECT_EQ(d.Text(1, kDeviceColumn), "");
}

TEST(RuleTableEdit, NameEditAsksAboutATakenNameAndStoresAtOnce) {
    CCache store;
    const Site s = Site::Make(store);
    RfDialog d(store, s.readerA);
    d.Show();
    const uint32_t one = MakeRule(store, s.readerA, {{"Name", "One"}, {"Event", "1"}});
    d.Add(one);
    d.Add(MakeRule(store, s.readerA, {{"Name", "Two"}, {"Event", "1"}}));

    // The editor opens on the second press of the name's marker and ends with Enter.
    d.table->SelectAndFocusRow(0);
    const CCellRect cell = d.table->GetCellRect(0, kNameColumn);
    QTest::mouseClick(d.Viewport(), Qt::LeftButton, {}, QPoint(cell.right - 5, cell.top + 5));
    CLSEdit& editor = d.table->GetLabelEditor();
    ASSERT_TRUE(editor.IsEditing());
    EXPECT_EQ(editor.text(), "One");
    // Names are Windows-1252: a character it cannot hold is not taken.
    editor.selectAll();
    TypeText(editor, QString::fromUtf8("Tw\u0394o"));
    EXPECT_EQ(editor.text(), "Two");
    d.prompter.QueueAnswer(Controls::IDNO);
    QTest::keyClick(&editor, Qt::Key_Return);
    Settle();
    EXPECT_EQ(d.Boxes(),
              (std::vector<std::string>{
                  "The Trigger with name 'Two' already exist.\nAre you sure you want to continue?"}));
    EXPECT_EQ(d.Text(0, kNameColumn), "One");
    EXPECT_EQ(Field(store, one, "Name"), "One");
    EXPECT_TRUE(d.pageMessages.empty());

    d.prompter.QueueAnswer(Controls::IDYES);
    d.table->ArmLabelEdit(true);
    ASSERT_EQ(d.table->EditLabel(0), &editor);
    editor.setText("Two");
    QTest::keyClick(&editor, Qt::Key_Return);
    Settle();
    EXPECT_EQ(d.Boxes().size(), 1u);
    EXPECT_EQ(d.Text(0, kNameColumn), "Two");
    EXPECT_EQ(Field(store, one, "Name"), "Two");
    EXPECT_EQ(d.pageMessages, (std::vector<std::string>{"edited " + std::to_string(one), "reload"}));

    // The store keeps ESPA rule names unique: the row shows the name its record keeps.
    EspaDialog espa(store, s.espa);
    espa.Show();
    espa.Add(MakeRule(store, s.espa, {{"Name", "Same"}, {"Event", "1"}}, true));
    const uint32_t other = MakeRule(store, s.espa, {{"Name", "Other"}, {"Event", "1"}}, true);
    espa.Add(other);
    espa.prompter.QueueAnswer(Controls::IDYES);
    espa.table->ArmLabelEdit(true);
    CLSEdit* espaEditor = espa.table->EditLabel(1);
    ASSERT_NE(espaEditor, nullptr);
    espaEditor->setText("Same");
    QTest::keyClick(espaEditor, Qt::Key_Return);
    Settle();
    EXPECT_EQ(Field(store, other, "Name").rfind("Same_", 0), 0u);
    EXPECT_EQ(espa.Text(1, kNameColumn), Field(store, other, "Name"));
}

TEST(RuleTableEdit, DevicesAreKnownByRecordNotByName) {
    CCache store;
    const Site s = Site::Make(store);
    // Two devices of different types share a name; another name holds the list separator.
    store.SetString(s.slaveA, "Name", "Door");
    store.SetString(s.irA, "Name", "Door");
    store.SetString(s.proxA, "Name", "A,B");
    RfDialog d(store, s.readerA);
    d.Show();
    d.Add(MakeRule(
        store, s.readerA,
        {{"Name", "Voltage"}, {"Event", "8"}, {"EventData", "3"}, {"Devices", std::to_string(s.irA)}}));
    EXPECT_EQ(d.Text(0, kDeviceColumn), "Door");

    // The check list starts with the second "Door" checked, not the first.
    d.table->SelectAndFocusRow(0);
    const CCellRect cell = d.table->GetCellRect(0, kDeviceColumn);
    QTest::mouseClick(d.Viewport(), Qt::LeftButton, {}, QPoint(cell.right - 5, cell.top + 5));
    auto* list = qobject_cast<CCheckComboBox*>(d.table->GetInPlaceEditor());
    ASSERT_NE(list, nullptr);
    QStringList names;
    std::vector<bool> checks;
    for (int i = 0; i < list->count(); ++i) {
        names << list->itemText(i);
        checks.push_back(list->GetCheck(i));
    }
    EXPECT_EQ(names.join("|").toStdString(),
              "<Any Device>|Reader A|Door|Door|RDU A|A,B|Wiegand A|IO A|LFM A|LFS A");
    EXPECT_EQ(checks,
              (std::vector<bool>{false, false, false, true, false, false, false, false, false, false}));
    // The first "Door" and "A,B" are chosen instead.
    list->SetCheck(3, false);
    list->SetCheck(2, true);
    list->SetCheck(5, true);
    CloseEditor(*d.table);
    EXPECT_EQ(d.Text(0, kDeviceColumn), "Door,A,B");
    EXPECT_EQ(Ids(d.Row(0).devices), Ids({s.slaveA, s.proxA}));
    // A new data value keeps both (they are known by record, not by splitting the names).
    d.EndEdit(0, kDataColumn, "Low Voltage Restore", 4);
    EXPECT_EQ(Ids(d.Row(0).devices), Ids({s.slaveA, s.proxA}));
}

// Every editor and button of a row is reached from the keyboard: F2 acts on the current cell.
TEST(RuleTableEdit, F2OpensTheEditorOrPressesTheButtonOfTheCurrentCell) {
    CCache store;
    const Site s = Site::Make(store);
    testsupport::CScriptedChoosers choosers;
    RfDialog d(store, s.readerA, "Admin", kTableSize, choosers.Factory());
    d.Show();
    d.Add(MakeRule(store, s.readerA, {{"Name", "One"}, {"Event", "1"}, {"EventData", "1"}}));
    d.table->setFocus();
    d.table->setCurrentCell(0, kDeviceColumn);
    QTest::keyClick(d.table, Qt::Key_F2);
    EXPECT_NE(qobject_cast<CCheckComboBox*>(d.table->GetInPlaceEditor()), nullptr);
    CloseEditor(*d.table);
    bool opened = false;
    WhenModal([&opened](QWidget* modal) {
        opened = true;
        static_cast<QDialog*>(modal)->reject();
    });
    d.table->setCurrentCell(0, kBadgesColumn);
    QTest::keyClick(d.table, Qt::Key_F2);
    Settle();
    EXPECT_TRUE(opened);
    EXPECT_EQ(choosers.badges.made, 1);
}

// The Device cell of an input rule opens the inputs dialog: OK puts its value text and display
// into the cell, Cancel leaves them.
TEST(RuleTableEdit, InputRuleChoosesItsInputsInTheirDialog) {
    CCache store;
    const Site s = Site::Make(store);
    store.SetString(s.ioA, "InputEnable", "1");
    store.SetString(s.ioA, "Inputs", "2");
    store.SetString(s.ioA, "InputName_1", "Front");
    store.SetString(s.ioA, "InputName_2", "Back");
    RfDialog d(store, s.readerA);
    d.Show();
    const std::string any = "0 32";
    d.Add(MakeRule(store, s.readerA,
                   {{"Name", "In"}, {"Event", "7"}, {"EventData", "0"}, {"InputDevices", any}}));
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        std::vector<std::string> rows;
        WhenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<CSelectInputs*>(modal);
            ASSERT_NE(dialog, nullptr);
            QTreeWidget* list = dialog->List();
            for (int i = 0; i < list->topLevelItemCount(); ++i) {
                QTreeWidgetItem* item = list->topLevelItem(i);
                rows.push_back(item->text(0).toStdString() + ":" + item->text(1).toStdString() +
                               (item->checkState(0) == Qt::Checked ? " checked" : ""));
                // Any device off, the back door on.
                item->setCheckState(0, item->text(1) == "Back" ? Qt::Checked : Qt::Unchecked);
            }
            ok ? dialog->accept() : dialog->reject();
        });
        d.table->SelectAndFocusRow(0);
        const CCellRect cell = d.table->GetCellRect(0, kDeviceColumn);
        QTest::mouseClick(d.Viewport(), Qt::LeftButton, {}, QPoint(cell.right - 5, cell.top + 5));
        Settle();
        EXPECT_EQ(rows, (std::vector<std::string>{"<Any Device>:<Unknown Input> checked", "IO A:Front",
                                                  "IO A:Back"}));
        EXPECT_EQ(d.Row(0).inputs, ok ? std::to_string(s.ioA) + " 1" : any);
        EXPECT_EQ(d.Text(0, kDeviceColumn), ok ? "IO A:Back" : "<Any Device>:<Unknown Input>");
    }
}

}  // namespace
}  // namespace rulestest
