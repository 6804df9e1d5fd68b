// The devices page offscreen: the fill and its columns, the refresh, the selection's key, the
// Synchronize button's states, Device Info, Delete, Add Standalone LF, the context menu and
// Add New Device.
#include <gtest/gtest.h>

#include <QIcon>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <map>

#include "controls/iconbutton.h"
#include "core/debugout.h"
#include "devices/ipnetworkscan.h"
#include "page_fixture.h"

namespace devicetest {
namespace {

class DevicePage : public PageTest {};

TEST_F(DevicePage, FillColumnsAndRefresh) {
    const uint32_t reader =
        Make(Type::RfReader, {{"Name", "Gate"}, {"Neuron", "001A2B3C4D5E"}, {"IpAdress", "10.0.0.5"}});
    Make(Type::RfSlave,
         {{"Name", "first"}, {"Neuron", "0000000A1B2C"}, {"MasterId", std::to_string(reader)}});
    const uint32_t second = Make(Type::RfSlave, {{"Name", "second"}, {"MasterId", std::to_string(reader)}});
    Make(Type::RfSlave,
         {{"Name", "third"}, {"Neuron", "000123456789"}, {"MasterId", std::to_string(reader)}});
    Make(Type::Lf, {{"Name", "LF"}, {"Neuron", "5"}});
    Make(Type::Espa, {{"Name", "Paging"}, {"IpAdress", "10.0.0.7"}});
    const uint32_t lost = Make(Type::IoUnit, {{"Name", "lost"}, {"MasterId", "99999"}});
    Open();
    EXPECT_EQ(Names(),
              (std::vector<std::string>{"Gate", "third", "second", "first", "LF", "lost", "Paging"}));
    const auto cell = [this](int row, int column) {
        return page->Model()->index(row, column).data().toString().toStdString();
    };
    EXPECT_EQ(cell(0, 1), "00:1A:2B:3C:4D:5E");
    EXPECT_EQ(cell(1, 1), "123456789");
    EXPECT_EQ(cell(2, 1), "000000");
    EXPECT_EQ(cell(3, 1), "0A1B2C");
    EXPECT_EQ(cell(1, 3), "10.0.0.5");
    EXPECT_EQ(cell(4, 3), "");
    EXPECT_EQ(cell(5, 3), "");
    EXPECT_EQ(cell(6, 3), "10.0.0.7");
    EXPECT_EQ(cell(0, 2), "RF Reader IP");
    // Each row shows its type's icon.
    for (int row = 0; row < page->Model()->rowCount(); ++row)
        EXPECT_FALSE(page->Model()->index(row, 0).data(Qt::DecorationRole).value<QIcon>().isNull()) << row;
    Screenshot(page.get(), "devices-page");

    // The refresh reads names again, and never lists a device made behind its back.
    store.SetString(second, "Name", "renamed");
    Make(Type::RfSlave, {{"Name", "behind"}, {"MasterId", std::to_string(reader)}});
    store.SetString(lost, "MasterId", "0");
    page->RefreshRows();
    EXPECT_EQ(Names(),
              (std::vector<std::string>{"Gate", "third", "renamed", "first", "LF", "lost", "Paging"}));
    EXPECT_EQ(cell(5, 3), "No Master");
}

// The refresh runs on its own from the page's timer.
TEST_F(DevicePage, RefreshTimer) {
    const uint32_t reader = Make(Type::RfReader, {{"Name", "Gate"}});
    DevicePageTiming timing = Quick();
    timing.refreshMs = 10;
    Open(timing);
    store.SetString(reader, "Name", "Gate 2");
    ASSERT_TRUE(WaitUntil([&] { return Names() == std::vector<std::string>{"Gate 2"}; }, 30000));
}

// Results of synchronisation steps: a good read-back writes "LastSync", a failed one does not;
// a good address step shows the address now stored.
TEST_F(DevicePage, OperationResults) {
    const uint32_t reader = Make(Type::RfReader, {{"Name", "Gate"}, {"IpAdress", "10.0.0.5"}});
    Open();
    const auto result = [](uint32_t step, uint32_t ok) {
        RavikNG::StepResult r;
        r.step = step;
        r.result = ok;
        return r;
    };
    page->OnOperationResult(reader, result(RavikNG::kStepParametersRead, 0));
    EXPECT_FALSE(store.HasField(reader, "LastSync"));
    page->OnOperationResult(reader, result(RavikNG::kStepParametersRead, 1));
    EXPECT_FALSE(Field(reader, "LastSync").empty());
    store.SetString(reader, "IpAdress", "10.0.0.6");
    page->OnOperationResult(reader, result(RavikNG::kStepAddress, 0));
    EXPECT_EQ(page->Model()->index(0, 3).data().toString(), "10.0.0.5");
    page->OnOperationResult(reader, result(RavikNG::kStepAddress, 1));
    EXPECT_EQ(page->Model()->index(0, 3).data().toString(), "10.0.0.6");
}

// Selecting a row remembers it under a key of the page's own; the operator's switch
// "SelectLastMaster" stays as it was.
TEST_F(DevicePage, SelectionIsRememberedApartFromSelectLastMaster) {
    store.SetString(1, "SelectLastMaster", "0");
    Make(Type::RfReader, {{"Name", "A"}});
    const uint32_t b = Make(Type::RfReader, {{"Name", "B"}});
    Open();
    page->List()->setFocus();
    QTest::mouseClick(page->List()->viewport(), Qt::LeftButton, {},
                      page->List()->visualRect(page->Model()->index(RowOf(b), 1)).center());
    EXPECT_EQ(Field(1, "LastSelectedDevice"), std::to_string(b));
    EXPECT_EQ(Field(1, "SelectLastMaster"), "0");
}

TEST_F(DevicePage, SynchronizeShowsItsState) {
    const uint32_t slave = Make(Type::RfSlave, {{"Name", "S"}, {"Neuron", "000000A1B2C3"}});
    DevicePageTiming timing = Quick();
    Open(timing);
    auto* button = Child<CIconButton>(page.get(), "synchronize");
    EXPECT_EQ(AccessibleName(button), "Synchronize");
    Select({slave});
    QTest::keyClick(button, Qt::Key_Space);  // the icon buttons take Enter and Space
    EXPECT_EQ(page->SyncLabel(), "Synchronizing...");
    EXPECT_EQ(AccessibleName(button), "Synchronizing...");
    // Another device's reply, or one of another type, changes nothing.
    page->OnDeviceReply(GetParamsReply("00:00:00:A1:B2:C4"));
    page->OnDeviceReply("not a message");
    EXPECT_EQ(page->SyncLabel(), "Synchronizing...");
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_EQ(prompter.TakeTexts(),
              std::vector<std::string>{"Still synchronizing... try again after device synchronization."});
    page->OnDeviceReply(GetParamsReply("00:00:00:A1:B2:C3"));
    EXPECT_EQ(page->SyncLabel(), "Succesfull");
    Screenshot(page.get(), "devices-page-sync-succesfull");
    // Pressed again while the result shows: the old show time no longer ends the new run.
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(page->SyncLabel(), "Synchronizing...");
    EXPECT_FALSE(page->findChild<QTimer*>("syncShowTimer")->isActive());
}

TEST_F(DevicePage, TabWalksTheButtonsAndTheFocusedOneShowsIt) {
    Open();
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    auto* scan = Child<CIconButton>(page.get(), "networkScan");
    auto* remove = Child<CIconButton>(page.get(), "delete");
    const QImage plain = remove->grab().toImage();
    scan->setFocus(Qt::TabFocusReason);
    QTest::keyClick(scan, Qt::Key_Tab);
    ASSERT_TRUE(remove->hasFocus());
    EXPECT_NE(remove->grab().toImage(), plain);  // the focus mark
    Screenshot(page.get(), "devices-page-button-focus");
    // Escape on a button ends nothing: the page stays.
    QTest::keyClick(remove, Qt::Key_Escape);
    EXPECT_TRUE(page->isVisible());
}

TEST_F(DevicePage, SynchronizeFailsAfterTheWait) {
    const uint32_t slave = Make(Type::RfSlave, {{"Name", "S"}, {"Neuron", "000000A1B2C3"}});
    DevicePageTiming timing = Quick();
    timing.syncWaitMs = 0;  // the result's show time stays the quick timing's hour
    Open(timing);
    Select({slave});
    Child<CIconButton>(page.get(), "synchronize")->click();
    ASSERT_TRUE(WaitUntil([&] { return page->SyncLabel() == "Failed"; })) << page->SyncLabel().toStdString();
    auto* show = page->findChild<QTimer*>("syncShowTimer");
    ASSERT_NE(show, nullptr);
    EXPECT_TRUE(show->isActive());
    Screenshot(page.get(), "devices-page-sync-failed");
    // The caption is drawn in red.
    const QImage look = Child<CIconButton>(page.get(), "synchronize")->grab().toImage();
    int red = 0;
    for (int y = 0; y < look.height(); ++y) {
        for (int x = 0; x < look.width(); ++x) {
            const QColor c = look.pixelColor(x, y);
            red += c.red() > 200 && c.green() < 80 && c.blue() < 80;
        }
    }
    EXPECT_GT(red, 0);
    EXPECT_EQ(page->SyncLabel(), "Failed");
    show->start(0);  // the show time ends now
    EXPECT_TRUE(WaitUntil([&] { return page->SyncLabel() == "Synchronize"; }))
        << page->SyncLabel().toStdString();
}

// A network device starts with the address step, any other with the parameter step.
TEST_F(DevicePage, SynchronizeStartsWithTheTypesStep) {
    const uint32_t rduEth = Make(Type::RduEth, {{"Name", "Display"}});
    const uint32_t slave = Make(Type::RfSlave, {{"Name", "S"}});
    Open();
    std::vector<std::string> trace;
    Ravik2::SetDebugOutputSink([&trace](const std::string& line) { trace.push_back(line); });
    for (const uint32_t id : {rduEth, slave}) {
        Select({id});
        page->OnSynchronize();
        EXPECT_EQ(page->SyncLabel(), "Synchronizing...");
        page->OnDeviceReply(GetParamsReply("00:00:00:00:00:00"));  // a zero id never matches
        EXPECT_EQ(page->SyncLabel(), "Synchronizing...");
        // The wait and the show time end now, so the next device may start.
        page->findChild<QTimer*>("syncWaitTimer")->start(0);
        ASSERT_TRUE(WaitUntil([&] { return page->SyncLabel() == "Failed"; }));
        page->findChild<QTimer*>("syncShowTimer")->start(0);
        ASSERT_TRUE(WaitUntil([&] { return page->SyncLabel() == "Synchronize"; }));
    }
    Ravik2::SetDebugOutputSink({});
    std::vector<std::string> steps;
    for (const std::string& line : trace)
        if (line.find("Sync device step") != std::string::npos)
            steps.push_back(line.substr(line.find("Sync")));
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].substr(0, 18), "Sync device step 4");
    EXPECT_EQ(steps[1].substr(0, 18), "Sync device step 5");
    EXPECT_EQ(Field(rduEth, "SyncAttempt"), "0");
}

TEST_F(DevicePage, SynchronizeRefusals) {
    const uint32_t slave = Make(Type::RfSlave, {{"Name", "S"}});
    const uint32_t lf = Make(Type::Lf, {{"Name", "LF"}});
    Open();
    const struct {
        std::vector<uint32_t> selected;
        const char* box;
    } cases[] = {{{}, "First select device."},
                 {{slave, lf}, "Synchronize Not support Multiline Select.\nPlease select single reader."},
                 {{lf}, "LF device can not synchronize"}};
    for (const auto& c : cases) {
        page->List()->clearSelection();
        for (const uint32_t id : c.selected)
            page->List()->selectionModel()->select(page->Model()->index(RowOf(id), 0),
                                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
        Child<CIconButton>(page.get(), "synchronize")->click();
        EXPECT_EQ(prompter.TakeTexts(), std::vector<std::string>{c.box});
        EXPECT_EQ(page->SyncLabel(), "Synchronize");
    }
}

TEST_F(DevicePage, DeviceInfoWritesTheResults) {
    const uint32_t slave =
        Make(Type::RfSlave,
             {{"Name", "S"}, {"IsReader", "1"}, {"Neuron", "000000A1B2C3"}, {"RSSIThreshold", "7"}});
    const uint32_t lf = Make(Type::Lf, {{"Name", "LF"}, {"Neuron", "000000000007"}});
    Open();
    Select({slave});
    OnNextModal([](QDialog& d) {
        auto* name = Child<QLineEdit>(&d, "name");
        name->setText("Door 2");
        Child<QPushButton>(&d, "ok")->click();
    });
    page->OnDeviceInfo();
    EXPECT_EQ(Field(slave, "Name"), "Door 2");
    EXPECT_EQ(Field(slave, "RSSIThreshold"), "7");
    EXPECT_EQ(Field(slave, "LongRead"), "");
    EXPECT_EQ(Field(slave, "SyncAttempt"), "0");
    EXPECT_EQ(Names()[static_cast<size_t>(RowOf(slave))], "Door 2");
    // A standalone LF device opens the LF set-up dialog with its id.
    Select({lf});
    std::string shownId;
    OnNextModal([&](QDialog& d) {
        shownId = Child<QLineEdit>(&d, "lfId")->text().toStdString();
        Child<QLineEdit>(&d, "name")->setText("LF 2");
        Child<QPushButton>(&d, "ok")->click();
    });
    page->OnDeviceInfo();
    EXPECT_EQ(shownId, "07");
    EXPECT_EQ(Field(lf, "Name"), "LF 2");
    EXPECT_FALSE(store.HasField(lf, "SyncAttempt"));
}

TEST_F(DevicePage, AddStandaloneLFRefusesAnotherRecordsId) {
    Make(Type::Pager, {{"Name", "Pager 5"}, {"Neuron", "5"}});
    Open();
    const auto add = [this](const char* id) {
        OnNextModal([id](QDialog& d) {
            Child<QLineEdit>(&d, "name")->setText("LF");
            TypeText(Child<QLineEdit>(&d, "lfId"), id);
            Child<QPushButton>(&d, "ok")->click();
        });
        page->OnAddStandaloneLF();
    };
    add("05");
    EXPECT_EQ(prompter.TakeTexts(),
              std::vector<std::string>{"Duplicate id, Device Pager 5 already uses this id."});
    CDWordArray lf;
    store.GetIdsOfType(Type::Lf, lf);
    EXPECT_TRUE(lf.empty());
    add("06");
    store.GetIdsOfType(Type::Lf, lf);
    ASSERT_EQ(lf.size(), 1u);
    EXPECT_EQ(Field(lf[0], "Neuron"), "000000000006");
    EXPECT_GE(RowOf(lf[0]), 0);
}

TEST_F(DevicePage, Delete) {
    const uint32_t master = Make(Type::RfReader, {{"Name", "M"}});
    const uint32_t slave = Make(Type::RfSlave, {{"Name", "S"}, {"MasterId", std::to_string(master)}});
    const uint32_t lf = Make(Type::Lf, {{"Name", "LF"}});
    const uint32_t rduEth = Make(Type::RduEth, {{"Name", "RDU"}, {"MasterId", "0"}});
    Open();
    // A master with slaves answered No: nothing is deleted.
    Select({master, lf});
    prompter.QueueAnswer(Controls::IDYES);
    prompter.QueueAnswer(Controls::IDNO);
    page->OnDelete();
    EXPECT_EQ(prompter.TakeTexts(),
              (std::vector<std::string>{
                  "You are about to delete numerous devices. Are you sure?",
                  "This master is connected to slave devices. If you delete this master those "
                  "slaves will stop working.\nAre you sure you want to continue?"}));
    EXPECT_TRUE(store.Exists(master));
    EXPECT_TRUE(store.Exists(lf));
    EXPECT_EQ(Field(slave, "MasterId"), std::to_string(master));
    // One row at a time: a bus device leaves its master's list, an LF device and a type without
    // a device object go.
    for (const uint32_t id : {slave, lf, rduEth}) {
        SCOPED_TRACE(id);
        Select({id});
        prompter.QueueAnswer(Controls::IDYES);
        QTest::keyClick(page->List(), Qt::Key_Delete);  // the Delete key in the list
        EXPECT_EQ(prompter.TakeTexts(),
                  std::vector<std::string>{"You are about to delete one device. Are you sure?"});
        EXPECT_FALSE(store.Exists(id));
        EXPECT_EQ(RowOf(id), -1);
    }
    CDWordArray slaves;
    store.GetSlaves(master, slaves);
    EXPECT_TRUE(slaves.empty());
    page->FillDeviceList();
    EXPECT_EQ(Names(), std::vector<std::string>{"M"});
}

// Devices that rules or actions use are named in the question with those users; on Yes the
// devices (and their inputs) leave them, on No nothing changes.
TEST_F(DevicePage, DeletingDevicesThatRulesUseNamesTheRules) {
    const uint32_t master = Make(Type::RfReader, {{"Name", "M"}});
    const uint32_t slave = Make(Type::IoUnit, {{"Name", "S"}, {"MasterId", std::to_string(master)}});
    const uint32_t other = Make(Type::IoUnit, {{"Name", "T"}, {"MasterId", std::to_string(master)}});
    const std::string s = std::to_string(slave), t = std::to_string(other);
    const uint32_t rule =
        Make("LPTrigger", {{"Name", "Gate"}, {"Master", std::to_string(master)}, {"Devices", s}});
    const uint32_t inputs =
        Make("LPTrigger",
             {{"Name", "Alarm"}, {"Master", std::to_string(master)}, {"InputDevices", s + " 1 " + t + " 2"}});
    const uint32_t action =
        Make("LPOutput", {{"Name", "Door"}, {"Master", std::to_string(master)}, {"Devices", s}});
    Open();
    const std::string question =
        "S is used by 3 rules and actions:\n\nRule Gate of master M\nRule Alarm of master M\nAction Door of "
        "master M\n\nIf you go on, it is taken out of them; a rule or action left with nothing it needs must "
        "be "
        "completed on the Rules page before the next Download LP. Are you sure?";
    for (const int answer : {Controls::IDNO, Controls::IDYES}) {
        Select({slave});
        prompter.QueueAnswer(answer);
        page->OnDelete();
        EXPECT_EQ(prompter.TakeTexts(), std::vector<std::string>{question});
    }
    EXPECT_FALSE(store.Exists(slave));
    EXPECT_EQ(Field(rule, "Devices"), "");
    EXPECT_EQ(Field(inputs, "InputDevices"), t + " 2");
    EXPECT_EQ(Field(action, "Devices"), "");
}

TEST_F(DevicePage, ContextMenu) {
    const uint32_t three = Make(Type::IoUnit, {{"Name", "three"}, {"OutputCount", "3"}});
    const uint32_t five = Make(Type::IoUnit, {{"Name", "five"}, {"OutputCount", "5"}});
    Open();
    Select({three, five});
    std::unique_ptr<QMenu> menu(page->BuildContextMenu(true));
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 3);
    QMenu* command = items[0]->menu();
    std::vector<bool> enabled;
    for (QAction* action : command->actions()) enabled.push_back(action->isEnabled());
    EXPECT_EQ(enabled, (std::vector<bool>{true, true, true, true, false, false, false, false}));
    EXPECT_FALSE(items[2]->isEnabled());
    // On empty space: no commands; the new-device items show their types' texts.
    menu.reset(page->BuildContextMenu(false));
    EXPECT_FALSE(menu->actions()[0]->isEnabled());
    EXPECT_FALSE(menu->actions()[1]->isEnabled());
    QMenu* add = menu->actions()[2]->menu();
    EXPECT_EQ(add->actions()[6]->text(), "Ravik Display Panel Bus");
    EXPECT_EQ(add->actions()[9]->text(), "Wiegand IF");
    add->popup(page->mapToGlobal(QPoint(100, 100)));
    Screenshot(add, "devices-page-menu");
    add->hide();
    // Add New Device: the sheet names it after its type and record id.
    add->actions()[6]->trigger();
    CDWordArray rdus;
    store.GetIdsOfType(Type::Rdu, rdus);
    ASSERT_EQ(rdus.size(), 1u);
    EXPECT_EQ(Field(rdus[0], "Name"), "Ravik Display Panel Bus [" + std::to_string(rdus[0]) + "]");
    EXPECT_GE(RowOf(rdus[0]), 0);
}

TEST_F(DevicePage, AccessibleNames) {
    Open();
    const std::map<std::string, std::string> names = {{"networkScan", "Network Scan"},
                                                      {"delete", "Delete"},
                                                      {"synchronize", "Synchronize"},
                                                      {"deviceInfo", "Device Info"},
                                                      {"addStandaloneLF", "Add Standalone LF"},
                                                      {"tamperIdentify", "Tamper Identify"},
                                                      {"deviceList", "Devices"}};
    for (const auto& [object, name] : names)
        EXPECT_EQ(AccessibleName(Child<QWidget>(page.get(), object.c_str())).toStdString(), name) << object;
    // A caption says what its button does: no tip repeats it.
    EXPECT_EQ(Child<QWidget>(page.get(), "networkScan")->toolTip(), QString());
}

}  // namespace
}  // namespace devicetest
