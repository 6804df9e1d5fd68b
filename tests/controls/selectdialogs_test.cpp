// The inputs dialog, the device choice dialog and the one-field prompt, run modally from a
// timer as their callers run them, with screenshots for a person to look at.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <functional>

#include "controls/dialogart.h"
#include "controls/selectdevicesdlg.h"
#include "controls/selectinputs.h"
#include "controls/setparamsdlg.h"
#include "controls_fixture.h"
#include "core/cache.h"
#include "core/records.h"
#include "core/texts.h"
#include "support/modal_run.h"
#include "support/scripted_prompter.h"
#include "support/store_builder.h"

namespace {

using namespace Ravik2;

// A fixture over a store of its own, with a record maker for it.
class StoreTest : public testing::Test {
protected:
    // Each call wraps the member store in a fresh builder, so the records pile up in the one store
    // the dialogs read. The returned id links a slave to its master through MasterId, and the
    // order of calls matters wherever a test checks row order.
    uint32_t Make(const char* type, const testsupport::Fields& fields) {
        return testsupport::CStoreBuilder(store).Record(type, fields);
    }
    CCache store;
};

using testsupport::RunModal;

// Types text as a keyboard does, whatever its characters.
void Type(QWidget* widget, const QString& text) {
    // Each UTF-16 unit goes out as a press with key code 0, so the widget has only the text to go
    // by. sendEvent delivers at once, and the caller can check the widget's text on its next line.
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
    }
}

using testsupport::Screenshot;

// Reads top-level items from the top down, so an expected list also states the order of the rows.
QStringList Rows(const QTreeWidget& list, int column) {
    QStringList rows;
    for (int row = 0; row < list.topLevelItemCount(); ++row) rows << list.topLevelItem(row)->text(column);
    return rows;
}

// Gives one digit per row, so a position in the string is a row number: "001001" means rows 2 and
// 5 are checked. A partly checked row would count as '0'.
QString Checked(const QTreeWidget& list) {
    QString checked;
    for (int row = 0; row < list.topLevelItemCount(); ++row)
        checked += list.topLevelItem(row)->checkState(0) == Qt::Checked ? '1' : '0';
    return checked;
}

// The row must exist, as the item is used without a null test.
void Check(QTreeWidget& list, int row, bool on) {
    list.topLevelItem(row)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

// An RF master with two inputs and two slaves: "Door" with three inputs and one with its inputs
// switched off.
class Inputs : public StoreTest {
protected:
    // The master has to be made before the slaves, whose MasterId holds its id. Names are numbered
    // from 1 but the pairs in a dialog value count inputs from 0, so InputName_2 "Alarm" is the
    // pair "H 1" in the tests below.
    void SetUp() override {
        store.CreateRecord(RecordType::System);
        master = Make(
            RecordType::RfReader,
            {{Key::Name, "Hall"}, {Key::InputEnable, "1"}, {Key::Inputs, "2"}, {"InputName_2", "Alarm"}});
        // Has four inputs but InputEnable "0", so four extra rows would show up if that switch
        // were ignored.
        off = Make(RecordType::IoUnit, {{Key::Name, "Off"},
                                        {Key::MasterId, std::to_string(master)},
                                        {Key::InputEnable, "0"},
                                        {Key::Inputs, "4"}});
        // The record is disabled, yet its inputs are still offered when its own RF master is the
        // dialog's master; with an Espa master they are left out. Input 2 has no name, which gives
        // a row with an empty second column.
        door = Make(RecordType::IoUnit, {{Key::Name, "Door"},
                                         {Key::MasterId, std::to_string(master)},
                                         {Key::InputEnable, "1"},
                                         {Key::Inputs, "3"},
                                         {Key::Enabled, "0"},
                                         {"InputName_1", "Front"},
                                         {"InputName_3", "Back"}});
    }
    uint32_t master = 0, off = 0, door = 0;
};

TEST_F(Inputs, TheValueChecksItsPairsAndOkGivesTheCheckedInRowOrder) {
    // The record ids as texts: "H" the master's, "D" the slave's.
    auto ids = [this](std::string text) {
        // The search starts again from the front after each replacement. It ends because the ids
        // put in are plain digits and never bring back an H or a D. If the slave's id were 3, "D
        // 2" would become "3 2".
        for (size_t at; (at = text.find_first_of("HD")) != std::string::npos;)
            text.replace(at, 1, std::to_string(text[at] == 'H' ? master : door));
        return text;
    };
    const QString any = QString::fromStdString(GetResourceString(62859));
    // value opens the dialog, checked is the state expected before any edit, and edit may be
    // empty. out and display are what the dialog must return after OK.
    struct Case {
        const char* name;
        std::string value;
        QString checked;
        std::function<void(QTreeWidget&)> edit;
        std::string out;
        std::string display;
    } cases[] = {
        {"any device alone", "0 32", "100000", {}, "0 32", "<Any Device>:<Unknown Input>"},
        {"stale pairs are lost",
         ids("D 2 D 9 4242 0 H 1 7"),
         "001001",
         {},
         ids("H 1 D 2"),
         "Hall:Alarm,Door:Back"},
        {"pairs in row order", ids("D 2"), "000001",
         [](QTreeWidget& list) {
             // Row 3 is Door's input 0 and row 0 is the any-device row. They are checked from the
             // bottom up, and D 2 was checked from the start, so the expected "0 32 D 0 D 2" can
             // only come from walking the rows, not from the order of the clicks.
             Check(list, 3, true);
             Check(list, 0, true);
         },
         ids("0 32 D 0 D 2"), "<Any Device>:<Unknown Input>,Door:Front,Door:Back"},
    };
    // In the stale case D 2 and H 1 survive. D 9 lies beyond Door's three inputs, 4242 is no
    // candidate device and the final 7 has no partner. Rows 2 and 5 stay checked, and the result
    // puts the master's pair first because its row comes first.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSelectInputs dialog(store, c.value);
        dialog.SetMasterId(master);
        // The lambda runs while the dialog is open and must close it itself, here through the OK
        // button. The result texts are read only after the modal run has ended.
        const int result = RunModal(dialog, [&](QDialog&) {
            QTreeWidget& list = *dialog.List();
            // The master (the last candidate) first, then its slave; "Off" gives no rows.
            EXPECT_EQ(Rows(list, 0), (QStringList{any, "Hall", "Hall", "Door", "Door", "Door"}));
            // The empty cells are Hall's input 0 and Door's input 1, which have no InputName
            // entry; the rows are kept all the same.
            EXPECT_EQ(Rows(list, 1), (QStringList{"<Unknown Input>", "", "Alarm", "Front", "", "Back"}));
            EXPECT_EQ(Checked(list), c.checked);
            // An empty std::function tests false; calling it would throw.
            if (c.edit) c.edit(list);
            dialog.findChild<QPushButton*>("ok")->click();
        });
        EXPECT_EQ(result, QDialog::Accepted);
        EXPECT_EQ(dialog.GetValueText(), c.out);
        EXPECT_EQ(dialog.GetDisplayText(), c.display);
    }
    // After a cancel the value is the text passed in, untouched by the newly checked row and not
    // cleaned of stale pairs. The display text stays empty because it is only built on OK.
    CSelectInputs cancelled(store, "1 0");
    cancelled.SetMasterId(master);
    RunModal(cancelled, [&](QDialog& modal) {
        Check(*cancelled.List(), 0, true);
        modal.reject();
    });
    EXPECT_EQ(cancelled.GetValueText(), "1 0");
    EXPECT_EQ(cancelled.GetDisplayText(), "");
}

TEST_F(Inputs, AnEspaMasterListsOnlyEnabledReadersAndSlaves) {
    // Yard and its slave Gate are both enabled with one input each, so each adds exactly one row.
    const uint32_t second =
        Make(RecordType::RfReader, {{Key::Name, "Yard"}, {Key::InputEnable, "1"}, {Key::Inputs, "1"}});
    Make(RecordType::IoUnit, {{Key::Name, "Gate"},
                              {Key::MasterId, std::to_string(second)},
                              {Key::InputEnable, "1"},
                              {Key::Inputs, "1"}});
    // Shed is disabled but its slave is not. Neither may appear, which shows that a slave is
    // dropped together with its disabled reader.
    const uint32_t third =
        Make(RecordType::RfReader,
             {{Key::Name, "Shed"}, {Key::InputEnable, "1"}, {Key::Inputs, "1"}, {Key::Enabled, "0"}});
    Make(RecordType::IoUnit, {{Key::Name, "Shed door"},
                              {Key::MasterId, std::to_string(third)},
                              {Key::InputEnable, "1"},
                              {Key::Inputs, "1"}});
    const uint32_t espa = Make(RecordType::Espa, {{Key::Name, "Pager"}});
    CSelectInputs dialog(store, "");
    dialog.SetMasterId(espa);
    // Showing the dialog is enough here, since only the rows are checked and no result is read.
    dialog.show();
    // Candidates: Hall (its slave Door is disabled), then Gate and Yard; shown in reverse.
    EXPECT_EQ(Rows(*dialog.List(), 0).mid(1), (QStringList{"Yard", "Gate", "Hall", "Hall"}));
    Screenshot(&dialog, "inputs-dialog-espa");
    // Another kind of master has no inputs to offer.
    CSelectInputs none(store, "0 32");
    // The slave's id stands in as master. With neither an RF reader nor an Espa record behind it,
    // only one row is left.
    none.SetMasterId(door);
    none.show();
    EXPECT_EQ(none.List()->topLevelItemCount(), 1);
}

TEST_F(Inputs, AHandEditedInputCountIsHeldToThirtyTwo) {
    // The three counts are far too large, negative, and one above the limit. 4000000000 does not
    // fit a signed 32-bit number: wrapped, it would turn negative and give no rows like "-5", but
    // 32 rows are expected.
    for (const char* count : {"4000000000", "-5", "33"}) {
        SCOPED_TRACE(count);
        store.SetString(door, Key::Inputs, count);
        // With no inputs on the master, every row after the first belongs to Door.
        store.SetString(master, Key::Inputs, "0");
        CSelectInputs dialog(store, std::to_string(door) + " 31");
        dialog.SetMasterId(master);
        dialog.show();
        const int rows = std::string(count) == "-5" ? 0 : 32;
        // The 1 is the any-device row, which is there even when the count is negative. This has to
        // hold before the row numbers below mean anything.
        ASSERT_EQ(dialog.List()->topLevelItemCount(), 1 + rows);
        if (rows) {
            // Row 0 is the any-device row, so Door's input n sits in row n + 1 and input 31 in row
            // 32. indexOf finds the first checked row, so this also shows that no earlier row is
            // checked.
            EXPECT_EQ(Checked(*dialog.List()).indexOf(QLatin1Char('1')), 32);  // input 31, the last
        }
    }
}

TEST_F(Inputs, Screenshot) {
    // Checks the any-device row and Door's third input, so the picture has both checked and
    // unchecked rows.
    CSelectInputs dialog(store, "0 32 " + std::to_string(door) + " 2");
    dialog.SetMasterId(master);
    dialog.show();
    // The window must be on screen before it is captured.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    Screenshot(&dialog, "inputs-dialog");
}

class Devices : public StoreTest {
protected:
    // The Espa record is made between the readers on purpose of order: the row test can then tell
    // grouping by type from plain creation order. "Self" has the same type as its neighbours, so
    // only its id can keep it out of the list.
    void SetUp() override {
        store.CreateRecord(RecordType::System);
        first = Make(RecordType::RfReader, {{Key::Name, "North"}, {Key::Neuron, "0000000A0001"}});
        espa = Make(RecordType::Espa, {{Key::Name, "Pager IF"}, {Key::Neuron, "0000000E0001"}});
        excluded = Make(RecordType::RfReader, {{Key::Name, "Self"}, {Key::Neuron, "0000000A0002"}});
        second = Make(RecordType::RfReader, {{Key::Name, "South"}, {Key::Neuron, "0000000A0003"}});
    }
    // Types, exclusions and mode are all set before the dialog is shown. No IoUnit record exists
    // in this store, so that type is asked for but adds no row.
    void Fill(CSelectDevicesDlg& dialog, bool checkBoxes) {
        dialog.SetDeviceTypes({RecordType::RfReader, RecordType::Espa, RecordType::IoUnit});
        dialog.SetExcludedIds({excluded});
        dialog.SetCheckBoxMode(checkBoxes);
    }
    uint32_t first = 0, espa = 0, excluded = 0, second = 0;
};

TEST_F(Devices, RowsComeInReverseReadingOrderWithoutTheExcluded) {
    CSelectDevicesDlg dialog(store);
    Fill(dialog, true);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QTreeWidget& list = *dialog.List();
    // Reading goes type by type, North and South first and then Pager IF, and the list shows that
    // backwards. Creation order reversed would have put Pager IF between South and North.
    EXPECT_EQ(Rows(list, 0), (QStringList{"Pager IF", "South", "North"}));
    EXPECT_EQ(Rows(list, 1), (QStringList{"0000000E0001", "0000000A0003", "0000000A0001"}));
    for (int row = 0; row < list.topLevelItemCount(); ++row)
        EXPECT_FALSE(list.topLevelItem(row)->icon(0).isNull());
    EXPECT_EQ(list.headerItem()->text(1), "Device Neuron");
    Screenshot(&dialog, "device-choice-dialog");
}

TEST_F(Devices, ADoubleClickChoosesInSelectionModeOnly) {
    struct Case {
        bool checkBoxes;
        bool closes;
        std::vector<uint32_t> chosen;
    } cases[] = {{false, true, {}}, {true, false, {}}};
    // The double click hits row 1, which is South.
    cases[0].chosen = {second};
    // Rows 0 and 2 are checked in the order 2, 0, but the ids come back in row order. South is
    // clicked and current too, yet it is not returned, as only check marks count in this mode.
    cases[1].chosen = {espa, first};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.checkBoxes);
        CSelectDevicesDlg dialog(store);
        Fill(dialog, c.checkBoxes);
        const int result = RunModal(dialog, [&](QDialog& modal) {
            QTreeWidget& list = *dialog.List();
            if (c.checkBoxes) {
                Check(list, 2, true);
                Check(list, 0, true);
            }
            QTreeWidgetItem* south = list.topLevelItem(1);
            list.setCurrentItem(south);
            // visualItemRect gives viewport coordinates, so the mouse events below go to the
            // viewport and not to the tree widget itself.
            const QPoint point = list.visualItemRect(south).center() + QPoint(30, 0);
            QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, point);
            QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, point);
            QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, point);  // a double click ends so
            // In selection mode the dialog is already hidden at this point, although the modal run
            // has not returned yet. In check box mode it is still open and needs the OK button.
            EXPECT_EQ(modal.isVisible(), !c.closes);
            if (!c.closes) dialog.findChild<QPushButton*>("ok")->click();
        });
        EXPECT_EQ(result, QDialog::Accepted);
        EXPECT_EQ(dialog.GetChosenIds(), c.chosen);
    }
    // Making a row current is not a choice by itself: without an accept the chosen ids stay empty.
    CSelectDevicesDlg cancelled(store);
    Fill(cancelled, false);
    RunModal(cancelled, [&](QDialog& modal) {
        cancelled.List()->setCurrentItem(cancelled.List()->topLevelItem(0));
        modal.reject();
    });
    EXPECT_TRUE(cancelled.GetChosenIds().empty());
}

TEST(DeviceImages, ElevenTypesHaveAnImage) {
    // Walks the whole name table, so a type added there is tested as well.
    for (size_t i = 0; i < std::size(kDeviceTypeNames); ++i) {
        const std::string type = kDeviceTypeNames[i];
        const bool without = type == RecordType::IrEth || type == RecordType::IoUnitEth ||
                             type == RecordType::RduEth || type == RecordType::ProximityWiegand;
        // Comparing two truth values checks both directions: the four types named above must give
        // 0, and every other type must give something else.
        EXPECT_EQ(DeviceTypeArt(type) == 0, without) << type;
        // Every type has an icon to paint in the device list, the RF reader's for those without.
        EXPECT_FALSE(DeviceTypeIcon(type).pixmap(18, 18).isNull()) << type;
    }
    EXPECT_EQ(DeviceTypeArt(RecordType::RfReader), kRfReaderIcon);
    EXPECT_EQ(DeviceTypeArt(RecordType::LfSlave), DeviceTypeArt(RecordType::LfMaster));
    EXPECT_EQ(DeviceTypeArt(RecordType::WiegandIf), kWiegandIcon);
    EXPECT_EQ(DeviceTypeArt("ravik rf rdr"), 0u);  // the store's spelling only
    // The icons are compared pixel by pixel as images, because QIcon has no comparison of its own.
    EXPECT_EQ(DeviceTypeIcon(RecordType::IrEth).pixmap(18, 18).toImage(),
              DeviceTypeIcon(RecordType::RfReader).pixmap(18, 18).toImage());
}

class Prompt : public testing::Test {
protected:
    // Replaces any earlier dialog and returns the new one, so a test can chain SetValue onto it.
    // Edit() may be called only after this, as it uses the dialog without a null test.
    CSetParamsDlg& Open() {
        dialog = std::make_unique<CSetParamsDlg>(prompter);
        dialog->SetCaption(QString::fromStdString(GetResourceString(62574)));
        dialog->SetPrompt(QString::fromStdString(GetResourceString(152)));
        return *dialog;
    }
    QLineEdit* Edit() { return dialog->ValueEdit(); }
    // Declared before the dialog, so it is destroyed after the dialog that was given it.
    testsupport::CScriptedPrompter prompter;
    std::unique_ptr<CSetParamsDlg> dialog;
};

TEST_F(Prompt, AnEmptyValueIsRefusedAndBlanksAreAccepted) {
    Open().SetValue("Staff");
    const int result = RunModal(*dialog, [&](QDialog& modal) {
        modal.activateWindow();
        // Keyboard focus can only be checked in an active window. A failed ASSERT in here leaves
        // the lambda, not the test.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&modal));
        EXPECT_EQ(modal.windowTitle(), "Add Group Name");
        EXPECT_EQ(modal.findChild<QLabel*>("prompt")->text(), "Name:");
        EXPECT_EQ(Edit()->text(), "Staff");
        EXPECT_TRUE(Edit()->hasFocus());
        Edit()->clear();
        // Return in the cleared field takes the same way as OK: the dialog stays open, exactly one
        // message is recorded, and the focus is back in the field.
        QTest::keyClick(Edit(), Qt::Key_Return);
        EXPECT_TRUE(modal.isVisible());
        ASSERT_EQ(prompter.Calls().size(), 1u);
        EXPECT_EQ(prompter.Calls()[0].text, "Value Can not be empty");
        EXPECT_EQ(prompter.Calls()[0].icon, Controls::BoxIcon::None);
        EXPECT_TRUE(Edit()->hasFocus());
        // Five characters are typed and four arrive: the Cyrillic letter is dropped, while the
        // euro sign and the three blanks stay.
        Type(Edit(), "  \u0436\u20ac ");  // a character Windows-1252 lacks is refused
        EXPECT_EQ(Edit()->text(), "  \u20ac ");
        dialog->findChild<QPushButton*>("ok")->click();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    // The blanks around the euro sign come back untrimmed.
    EXPECT_EQ(dialog->GetValue(), "  \u20ac ");
    // Still only the message from the empty field: the dropped character and the accepted value
    // added none.
    EXPECT_EQ(prompter.Calls().size(), 1u);
}

TEST_F(Prompt, CancelClosesWithoutAMessage) {
    Open().SetValue("Old");
    const int result = RunModal(*dialog, [&](QDialog&) {
        // The same empty field that OK refuses does not hold up Cancel, and GetValue still gives
        // the text set before, so the edited text is not taken over.
        Edit()->clear();
        dialog->findChild<QPushButton*>("cancel")->click();
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_TRUE(prompter.Calls().empty());
    EXPECT_EQ(dialog->GetValue(), "Old");
}

TEST_F(Prompt, Screenshot) {
    Open().SetValue("Night shift");
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    ::Screenshot(dialog.get(), "prompt-dialog");
}

}  // namespace
