// The transfer commands on the devices page, with a device manager that was never started (so
// no transfer ever answers unless the test sends its result): Upgrade's refusals, its label,
// the busy mark and the guard; Upload LP's label, its results and the wizard it opens; Import LP
// and Export LP copying rules and actions between masters.
#include <QAccessible>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>

#include "controls/iconbutton.h"
#include "controls/selectdevicesdlg.h"
#include "devices/devicestext.h"
#include "devices/importwizard.h"
#include "transfer_fixture.h"

namespace devicetest {
namespace {

using Controls::BoxIcon;

class TransferPage : public TransferTest {};

TEST_F(TransferPage, UpgradeRefusals) {
    Open(NoWaits());
    const std::string file = Firmware("Ravik RF RDR");
    const uint32_t orphan = Make(Type::RfSlave, {{"Name", "Orphan"}, {"MasterId", "0"}});
    page->AddDeviceRow(orphan);
    const struct {
        const char* what;
        std::function<void()> before;
        std::vector<uint32_t> selected;
        const char* text;
        BoxIcon icon;
        bool chooserOpened;
    } cases[] = {
        {"nothing selected", {}, {}, "First select device.", BoxIcon::None, false},
        {"two rows",
         {},
         {master, slave},
         "Upgrade Not support Multiline Select.\nPlease select single reader.",
         BoxIcon::None,
         false},
        {"standalone LF", {}, {lf}, "Can not upgrade LF device", BoxIcon::Error, false},
        {"slave without master", {}, {orphan}, "No master", BoxIcon::None, true},
        {"busy while choosing",
         [&] { prompter.whileChoosing = [&] { EXPECT_TRUE(page->Upgrade().Start(master, file)); }; },
         {slave},
         "Still in download firmware process...Please wait",
         BoxIcon::Warning,
         true},
        {"busy", {}, {slave}, "Still in download firmware process...Please wait", BoxIcon::Warning, false},
    };
    for (const auto& c : cases) {
        if (c.before) c.before();
        prompter.Clear();
        if (c.chooserOpened) prompter.QueueFile(file);
        Select(c.selected);
        page->OnUpgrade();
        prompter.whileChoosing = nullptr;
        const auto& calls = prompter.Calls();
        ASSERT_FALSE(calls.empty()) << c.what;
        EXPECT_EQ(calls.front().kind == "open", c.chooserOpened) << c.what;
        EXPECT_EQ(calls.back().text, c.text) << c.what;
        EXPECT_EQ(calls.back().icon, c.icon) << c.what;
        prompter.Clear();
    }
    // Synchronize while the transfer runs.
    Select({slave});
    page->OnSynchronize();
    EXPECT_EQ(prompter.TakeTexts(),
              std::vector<std::string>{"Still in download firmware process...Please wait"});
}

TEST_F(TransferPage, UpgradeWhileSynchronizing) {
    Open(NoWaits());
    Select({slave});
    page->OnSynchronize();
    page->OnUpgrade();
    EXPECT_EQ(prompter.TakeTexts(),
              std::vector<std::string>{"Still synchronizing... try again after device synchronization."});
}

// The chooser offers ".bin" files in any case; a file of another product shows the manager's
// text and starts nothing.
TEST_F(TransferPage, UpgradeOfAWrongFile) {
    Open(NoWaits());
    prompter.QueueFile(Firmware("Ravik ESPA", "espa.BIN"));
    Select({master});
    page->OnUpgrade();
    ASSERT_EQ(prompter.Calls().size(), 2u);
    EXPECT_EQ(prompter.Calls()[0].text, "Bin Files (*.[bB][iI][nN])");
    EXPECT_EQ(prompter.Calls()[1].text, "Wrong file type");
    EXPECT_EQ(prompter.Calls()[1].icon, BoxIcon::Error);
    EXPECT_EQ(Label("upgrade"), "Upgrade");
    EXPECT_FALSE(page->Busy());
}

// Started, the button reads "Downloading... " until the result; without one the guard ends it,
// and a result that comes later still shows its box.
TEST_F(TransferPage, UpgradeLabelGuardAndLateResult) {
    DevicePageTiming timing = NoWaits();
    timing.firmwareGuardMs = 0;
    Open(timing);
    const std::string file = Firmware("Ravik RF RDR");
    prompter.QueueFile(file);
    Select({master});
    page->OnUpgrade();
    prompter.Clear();
    EXPECT_EQ(Label("upgrade"), "Downloading... ");
    EXPECT_EQ(AccessibleName(Child<CIconButton>(page.get(), "upgrade")), "Downloading... ");
    EXPECT_TRUE(page->Busy());
    Screenshot(page.get(), "devices_page_downloading");
    ASSERT_TRUE(WaitUntil([&] { return Label("upgrade") == std::string("Upgrade"); }, 30000));
    EXPECT_FALSE(page->Busy());
    EXPECT_EQ(prompter.TakeTexts(),
              std::vector<std::string>{"Download firmware failed\nThe device did not answer."});
    page->OnOperationResult(master, Result(RavikNG::kStepFirmware, false));
    EXPECT_EQ(BoxesAfterEvents(), std::vector<std::string>{"Download firmware failed"});

    // A second Upgrade is allowed; its result ends it before the guard.
    prompter.QueueFile(file);
    page->OnUpgrade();
    EXPECT_EQ(Label("upgrade"), "Downloading... ");
    prompter.Clear();
    page->OnOperationResult(master, Result(RavikNG::kStepFirmware, true));
    EXPECT_EQ(Label("upgrade"), "Upgrade");
    EXPECT_TRUE(prompter.Calls().empty());  // the box waits for the notice to return
    EXPECT_EQ(BoxesAfterEvents(), std::vector<std::string>{"Successful"});
}

TEST_F(TransferPage, UploadLabelResultsAndWizard) {
    Open(NoWaits());
    for (const uint32_t refused : {slave, lf}) {
        Select({refused});
        page->OnUploadLP();
        EXPECT_EQ(prompter.Calls().back().icon, BoxIcon::Warning);
        EXPECT_EQ(prompter.TakeTexts(), std::vector<std::string>{"Upload is for master devices only"});
    }
    Select({master});
    page->OnUploadLP();
    EXPECT_EQ(Label("uploadLP"), "Uploading...");
    EXPECT_EQ(AccessibleName(Child<CIconButton>(page.get(), "uploadLP")), "Uploading...");
    Screenshot(page.get(), "devices_page_uploading");
    page->OnOperationResult(master, Result(RavikNG::kStepImageRead, false));
    EXPECT_EQ(Label("uploadLP"), "Upload LP");
    EXPECT_EQ(BoxesAfterEvents(), std::vector<std::string>{"Upload LP failed"});
    EXPECT_EQ(page->Upload().UploadDevice(), 0u);

    // A good read opens the wizard for the master; after it closes the list shows the devices
    // the import added.
    const std::string image = RfSiteImage(3);
    page->OnUploadLP();
    ASSERT_TRUE(manager.StoreLPImage(master, reinterpret_cast<const uint8_t*>(image.data()), image.size()));
    bool opened = false;
    WhenModalOpens([&](QDialog& d) {
        auto& wizard = dynamic_cast<CImportWizard&>(d);
        opened = true;
        EXPECT_EQ(wizard.windowTitle(), "LP Import Wizard");
        wizard.CategoryRow(0)->setCheckState(0, Qt::Checked);
        wizard.CategoryRow(1)->setCheckState(0, Qt::Checked);
        wizard.ImportButton()->click();
        wizard.CloseButton()->click();
    });
    page->OnOperationResult(master, Result(RavikNG::kStepImageRead, true));
    EXPECT_EQ(Label("uploadLP"), "Upload LP");
    ASSERT_TRUE(WaitUntil([&] { return opened; }, 30000));
    const uint32_t door = store.FindByNeuron(0xA1B2C3ULL);
    ASSERT_NE(door, 0u);
    EXPECT_GE(RowOf(door), 0);

    // An ESPA interface may be uploaded too.
    Select({espa});
    page->OnUploadLP();
    EXPECT_EQ(Label("uploadLP"), "Uploading...");
}

// One image is read at a time, and its result belongs to the master it was started for: a
// second Upload LP (of another master or the same) is refused with the name of the master being
// read (also while its wizard waits to open), a result of another master opens nothing, and the
// wizard opens once, for that master.
// A failure shows its reason under the first line. The test ends the wizard's delay itself.
TEST_F(TransferPage, UploadResultsBelongToTheirMaster) {
    DevicePageTiming timing = NoWaits();
    timing.wizardDelayMs = 3600 * 1000;
    Open(timing);
    Select({master});
    page->OnUploadLP();
    for (const uint32_t second : {espa, master}) {
        Select({second});
        page->OnUploadLP();
        EXPECT_EQ(prompter.Calls().back().icon, BoxIcon::Warning);
        EXPECT_EQ(prompter.TakeTexts(),
                  std::vector<std::string>{
                      "The image of Master is still being read. Please wait until it has arrived."});
        EXPECT_EQ(page->Upload().UploadDevice(), master);
    }
    EXPECT_EQ(manager.QueuedTransferCount(), 1u);  // the second press asked for nothing
    // Every wizard that opens is noted and closed.
    std::vector<uint32_t> wizards;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* wizard = dynamic_cast<CImportWizard*>(QApplication::activeModalWidget());
        if (!wizard) return;
        wizards.push_back(wizard->Master());
        wizard->CloseButton()->click();
        if (wizard->isVisible()) wizard->reject();
    });
    closer.start(10);
    page->OnOperationResult(espa, Result(RavikNG::kStepImageRead, true));
    page->OnOperationResult(espa, Result(RavikNG::kStepImageRead, false));
    EXPECT_EQ(Label("uploadLP"), "Uploading...");
    EXPECT_EQ(BoxesAfterEvents(), std::vector<std::string>{});
    EXPECT_FALSE(page->Upload().WizardPending());
    const std::string image = RfSiteImage(3);
    ASSERT_TRUE(manager.StoreLPImage(master, reinterpret_cast<const uint8_t*>(image.data()), image.size()));
    page->OnOperationResult(master, Result(RavikNG::kStepImageRead, true));
    page->OnOperationResult(
        master, Result(RavikNG::kStepImageRead, true));  // a repeated result opens no second wizard
    EXPECT_EQ(Label("uploadLP"), "Upload LP");
    ASSERT_TRUE(page->Upload().WizardPending());
    // While the wizard waits to open, another read is refused as well: it would take the
    // wizard for its own master before that image has arrived.
    const size_t queued = manager.QueuedTransferCount();
    Select({espa});
    page->OnUploadLP();
    EXPECT_EQ(prompter.TakeTexts(),
              std::vector<std::string>{
                  "The image of Master is still being read. Please wait until it has arrived."});
    EXPECT_EQ(manager.QueuedTransferCount(), queued);
    EXPECT_EQ(page->Upload().UploadDevice(), master);
    page->Upload().EndWizardDelay();
    EXPECT_EQ(wizards, std::vector<uint32_t>{master});
    EXPECT_FALSE(page->Upload().WizardPending());
    page->Upload().EndWizardDelay();  // a tick too many opens nothing
    EXPECT_EQ(BoxesAfterEvents(), std::vector<std::string>{});
    EXPECT_EQ(wizards, std::vector<uint32_t>{master});
    closer.stop();

    RavikNG::StepResult failed = Result(RavikNG::kStepImageRead, false);
    std::snprintf(failed.text, sizeof failed.text, "Fail to download firmaware\nThe device did not answer.");
    Select({master});
    page->OnUploadLP();
    page->OnOperationResult(master, failed);
    EXPECT_EQ(BoxesAfterEvents(), std::vector<std::string>{"Upload LP failed\nThe device did not answer."});
}

class RulesCopyPage : public TransferTest {
protected:
    // Three actions and two rules of the master.
    void MakeRules(uint32_t owner) {
        const std::string id = std::to_string(owner);
        for (const char* port : {"1", "2", "250"})
            Make(Type::Output, {{"Master", id}, {"Port", port}, {"Action", "255"}, {"Devices", "255"}});
        for (const char* event : {"1", "2"}) Make(Type::Trigger, {{"Master", id}, {"Event", event}});
    }
    std::vector<std::string> Ports(uint32_t owner) {
        std::vector<std::string> ports;
        for (const uint32_t action : Ravik2::Outputs(store, owner)) ports.push_back(Field(action, "Port"));
        std::sort(ports.begin(), ports.end());
        return ports;
    }
    size_t RuleCount(uint32_t owner) { return Ravik2::Triggers(store, owner).size(); }
    // Runs the command with the selection dialog acted on by choose; the labels it showed.
    std::string Run(bool exporting, std::function<void(CSelectDevicesDlg&)> choose) {
        std::string shown;
        OnNextModal([&](QDialog& d) {
            shown = Label(exporting ? "exportLP" : "importLP");
            choose(dynamic_cast<CSelectDevicesDlg&>(d));
        });
        exporting ? page->OnExportLP() : page->OnImportLP();
        EXPECT_EQ(Label(exporting ? "exportLP" : "importLP"), exporting ? "Export LP" : "Import LP");
        return shown;
    }
    static void Choose(CSelectDevicesDlg& d, std::initializer_list<uint32_t> ids, bool zeroFirst = false) {
        for (int row = 0; row < d.List()->topLevelItemCount(); ++row) {
            QTreeWidgetItem* item = d.List()->topLevelItem(row);
            const bool chosen =
                std::find(ids.begin(), ids.end(), item->data(0, Qt::UserRole).toUInt()) != ids.end();
            if (zeroFirst && row == 0) item->setData(0, Qt::UserRole, 0u);
            if (item->flags() & Qt::ItemIsUserCheckable)
                item->setCheckState(0, chosen || (zeroFirst && row == 0) ? Qt::Checked : Qt::Unchecked);
            item->setSelected(chosen || (zeroFirst && row == 0));
        }
        d.accept();
    }
};

TEST_F(RulesCopyPage, ImportAndExportCopyRulesAndActions) {
    const uint32_t second = Make(Type::RfReader, {{"Name", "Second"}, {"Neuron", "0000000000A2"}});
    const uint32_t third = Make(Type::RfReader, {{"Name", "Third"}, {"Neuron", "0000000000A3"}});
    MakeRules(master);
    Make(Type::Output, {{"Master", std::to_string(second)}, {"Port", "7"}});
    // An action that names no master: a copy to or from 0 would delete it.
    const uint32_t loose = Make(Type::Output, {{"Port", "4"}});
    Open(NoWaits());
    const std::vector<std::string> ports{"1", "2", "250"};

    Select({second});
    EXPECT_EQ(Run(false, [&](CSelectDevicesDlg& d) { Choose(d, {master}); }), "Importing ...");
    EXPECT_EQ(Ports(second), ports);
    EXPECT_EQ(RuleCount(second), 2u);

    // A cancelled choice and a chosen id of 0 change nothing.
    Select({third});
    EXPECT_EQ(Run(false, [](CSelectDevicesDlg& d) { d.reject(); }), "Importing ...");
    EXPECT_EQ(Run(false, [&](CSelectDevicesDlg& d) { Choose(d, {}, true); }), "Importing ...");
    Select({master});
    EXPECT_EQ(Run(true, [&](CSelectDevicesDlg& d) { Choose(d, {}, true); }), "Exporting...");
    EXPECT_TRUE(Ports(third).empty());
    EXPECT_EQ(Ports(master), ports);
    EXPECT_TRUE(store.Exists(loose));

    Make(Type::Output, {{"Master", std::to_string(third)}, {"Port", "9"}});
    EXPECT_EQ(Run(true, [&](CSelectDevicesDlg& d) { Choose(d, {second, third}); }), "Exporting...");
    for (const uint32_t target : {second, third}) {
        EXPECT_EQ(Ports(target), ports) << target;
        EXPECT_EQ(RuleCount(target), 2u) << target;
    }
    EXPECT_EQ(Ports(master), ports);
    EXPECT_EQ(RuleCount(master), 2u);
}

TEST_F(RulesCopyPage, OnlyRfReaderMasters) {
    Open(NoWaits());
    for (const bool exporting : {false, true}) {
        for (const uint32_t id : {espa, slave}) {
            Select({id});
            exporting ? page->OnExportLP() : page->OnImportLP();
            EXPECT_EQ(prompter.Calls().back().icon, BoxIcon::Warning);
            EXPECT_EQ(prompter.TakeTexts(),
                      std::vector<std::string>{exporting ? "Export LP  is for master devices only"
                                                         : "Import LP is for master devices only"});
        }
    }
}

// Every transfer button is reached by its name, as a screen reader reads it.
TEST_F(TransferPage, ButtonsHaveTheirNames) {
    Open(NoWaits());
    const std::pair<const char*, const char*> names[] = {{"upgrade", "Upgrade"},
                                                         {"uploadLP", "Upload LP"},
                                                         {"importLP", "Import LP"},
                                                         {"exportLP", "Export LP"}};
    for (const auto& [object, name] : names) {
        CIconButton* button = Child<CIconButton>(page.get(), object);
        EXPECT_TRUE(button->isEnabled()) << object;
        EXPECT_EQ(AccessibleName(button), name);
    }
}

}  // namespace
}  // namespace devicetest
