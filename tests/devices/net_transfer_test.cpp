// The transfer commands against a simulated master and its slave, with the device's TFTP
// service beside them, in network namespaces of their own: Upgrade sends the chosen firmware
// (to a slave through its master), Upload LP reads the master's image and the wizard imports it.
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "comm/manager_fixture.h"
#include "devices/importwizard.h"
#include "net/simulator.h"
#include "page_sink.h"
#include "shell/closetransfer.h"
#include "transfer_fixture.h"

namespace devicetest {
namespace {

const char kSiteMasterMac[] = "00:11:22:33:44:55";
const char kSiteSlaveMac[] = "00:00:00:A1:B2:C5";

// The 32-bit sum of the bytes as a signed decimal: the name a firmware file arrives under.
std::string SumName(const std::string& body) {
    uint32_t sum = 0;
    for (const unsigned char c : body) sum += c;
    return std::to_string(static_cast<int32_t>(sum));
}

class TransferNet : public PageTest {
protected:
    bool StartSite(nettest::CNetBench& net, const std::vector<std::string>& tftpMode = {}) {
        link = std::make_unique<tftptest::DeviceLink>(net);
        const std::string config = std::string(R"({"devices": [{"id": ")") + kSiteMasterMac +
                                   R"(", "type": "Ravik RF RDR", "ip": ")" + tftptest::kDeviceIp +
                                   R"(", "slaves": [{"id": ")" + kSiteSlaveMac +
                                   R"(", "type": "Ravik RF Slave"}]}]})";
        if (!link->Link(kSiteMasterMac) || !sim.Start(link->Device(), config) ||
            !tftp.Start(link->Device(), link->Root().string(), tftpMode))
            return false;
        store.SetInt(1, "RXPort", 7777);
        store.SetInt(1, "RXBPort", 7012);
        master = Make(Type::RfReader, {{"Name", "Master"},
                                       {"Neuron", Ravik2::UInt64ToHex12(kMasterNeuron)},
                                       {"IpAdress", tftptest::kDeviceIp},
                                       {"UseDhcp", "0"}});
        slave = Make(Type::RfSlave,
                     {{"Name", "Door"}, {"Neuron", "000000A1B2C5"}, {"MasterId", std::to_string(master)}});
        manager.SetTiming(managertest::FastTiming());
        manager.Start(&sink);
        DevicePageTiming timing = Quick();
        timing.wizardDelayMs = 0;
        timing.importPause = Ravik2::ImportPause();
        Open(timing);
        livePage = page.get();
        return true;
    }
    void TearDown() override {
        livePage = nullptr;
        manager.StopThreads();
        QCoreApplication::processEvents();
        PageTest::TearDown();
    }
    std::string Label(const char* button) {
        return Child<CIconButton>(page.get(), button)->text().toStdString();
    }
    // Upgrades the device with a firmware of the product; the boxes shown after its end.
    std::vector<std::string> Upgrade(uint32_t id, const std::string& product, const std::string& body) {
        const fs::path file = link->Work() / "firmware.bin";
        tftptest::WriteFile(file, tftptest::FirmwareFile(product, body));
        prompter.QueueFile(file.string());
        Select({id});
        page->OnUpgrade();
        EXPECT_EQ(Label("upgrade"), "Downloading... ");
        prompter.Clear();
        EXPECT_TRUE(WaitUntil([&] { return Label("upgrade") == "Upgrade"; }));
        QCoreApplication::processEvents();
        return prompter.TakeTexts();
    }

    std::unique_ptr<tftptest::DeviceLink> link;
    nettest::CSimulator sim;
    tftptest::TftpResponder tftp;
    CDevicePage* livePage = nullptr;
    CPageSink sink{livePage};
    uint32_t master = 0, slave = 0;
};

// A firmware file that holds its header and nothing after it is refused before the device hears
// of an update; the good files of the master and its slave then go out, and the master's is the
// only update of the master the device ever heard of.
TEST_F(TransferNet, UpgradeSendsTheFirmware) {
    nettest::RunInNetns([this](nettest::CNetBench& net) {
        ASSERT_TRUE(StartSite(net));
        const fs::path headerOnly = link->Work() / "header.bin";
        tftptest::WriteFile(headerOnly, tftptest::FirmwareFile("Ravik RF RDR", ""));
        prompter.QueueFile(headerOnly.string());
        Select({master});
        page->OnUpgrade();
        EXPECT_EQ(Label("upgrade"), "Upgrade");
        EXPECT_EQ(prompter.TakeTexts(),
                  (std::vector<std::string>{
                      "Bin Files (*.[bB][iI][nN])",
                      "Wrong file type\nThe file holds a firmware header but no firmware after it."}));
        for (const uint32_t id : {master, slave}) {
            const std::string body = tftptest::RandomBytes(2000, id);
            EXPECT_EQ(Upgrade(id, id == master ? "Ravik RF RDR" : "Ravik RF Slave", body),
                      std::vector<std::string>{"Successful"});
            const auto written = tftp.WaitFor("\"written\"");
            ASSERT_TRUE(written);
            EXPECT_NE(written->find("\"name\": \"" + SumName(body) + "\""), std::string::npos) << *written;
            EXPECT_NE(written->find("\"checksum_ok\": true"), std::string::npos) << *written;
            EXPECT_EQ(tftptest::ReadFile(link->Root() / SumName(body)), body);
            EXPECT_FALSE(page->Busy());
        }
        // The master heard one update request of its own: the good one.
        size_t updates = 0;
        for (const std::string& line : sim.Received())
            updates += line.find(R"(["Type", "FieldUpdate"])") != std::string::npos &&
                               line.find(R"(["Subtype", "ARM"])") != std::string::npos
                           ? 1
                           : 0;
        EXPECT_EQ(updates, 1u);
    });
}

TEST_F(TransferNet, UploadAndImport) {
    nettest::RunInNetns([this](nettest::CNetBench& net) {
        ASSERT_TRUE(StartSite(net));
        tftptest::WriteFile(link->Root() / "AA52", RfSiteImage(3));
        bool imported = false;
        WhenModalOpens([&](QDialog& d) {
            auto& wizard = dynamic_cast<CImportWizard&>(d);
            wizard.CategoryRow(0)->setCheckState(0, Qt::Checked);
            wizard.CategoryRow(1)->setCheckState(0, Qt::Checked);
            wizard.ImportButton()->click();
            imported = wizard.Log()->toPlainText().endsWith("Successfully imported master data");
            wizard.CloseButton()->click();
        });
        Select({master});
        page->OnUploadLP();
        EXPECT_EQ(Label("uploadLP"), "Uploading...");
        ASSERT_TRUE(WaitUntil([&] { return imported; }, 60000));
        EXPECT_EQ(Label("uploadLP"), "Upload LP");
        EXPECT_NE(store.FindByNeuron(0xB000), 0u);
        EXPECT_EQ(Ravik2::Triggers(store, master).size(), 1u);
        // The slave the image names is listed after the wizard closed.
        const uint32_t door = store.FindByNeuron(0xA1B2C3ULL);
        ASSERT_NE(door, 0u);
        EXPECT_GE(page->Model()->FindDeviceRow(door), 0);
    });
}

// A master whose TFTP service never answers: the read fails, "Upload LP failed" with the reason,
// the label back.
TEST_F(TransferNet, SilentUploadFails) {
    nettest::RunInNetns([this](nettest::CNetBench& net) {
        ASSERT_TRUE(StartSite(net, {"--mode", "silent"}));
        Select({master});
        page->OnUploadLP();
        ASSERT_TRUE(WaitUntil([&] { return Label("uploadLP") == std::string("Upload LP"); }, 120000));
        QCoreApplication::processEvents();
        EXPECT_EQ(prompter.TakeTexts(),
                  std::vector<std::string>{"Upload LP failed\nThe device did not answer."});
    });
}

// Closing while a transfer runs asks first: a device that takes the firmware's write request and
// then answers slowly (not at all) keeps the update running; No keeps the program, Yes lets it
// close. Deleting the device meanwhile says that the transfer will be cut. The same for an image read, during
// which Upload LP of another master is refused.
TEST_F(TransferNet, ClosingDuringATransferAsksFirst) {
    nettest::RunInNetns([this](nettest::CNetBench& net) {
        const uint32_t other = Make(Type::RfReader, {{"Name", "Other"}, {"Neuron", "000000000B0B"}});
        ASSERT_TRUE(StartSite(net, {"--mode", "mute"}));
        EXPECT_TRUE(ConfirmCloseDuringTransfer(store, manager, prompter));  // nothing runs
        EXPECT_TRUE(prompter.TakeTexts().empty());
        const fs::path file = link->Work() / "firmware.bin";
        tftptest::WriteFile(file, tftptest::FirmwareFile("Ravik RF RDR", tftptest::RandomBytes(20000, 1)));
        prompter.QueueFile(file.string());
        Select({master});
        page->OnUpgrade();
        ASSERT_EQ(Label("upgrade"), "Downloading... ");
        prompter.Clear();
        ASSERT_TRUE(tftp.WaitFor("\"request\""));
        const std::string question =
            "A firmware update of Master is running. Closing now leaves the device with a partial firmware.\n"
            "Close anyway?";
        prompter.QueueAnswer(Controls::IDNO);
        EXPECT_FALSE(ConfirmCloseDuringTransfer(store, manager, prompter));
        EXPECT_EQ(prompter.TakeTexts(), std::vector<std::string>{question});
        prompter.QueueAnswer(Controls::IDYES);
        EXPECT_TRUE(ConfirmCloseDuringTransfer(store, manager, prompter));
        EXPECT_EQ(prompter.TakeTexts(), std::vector<std::string>{question});
        // Deleting the master now cuts the update: its question says so (No keeps it).
        prompter.QueueAnswer(Controls::IDNO);
        page->OnDelete();
        const std::vector<std::string> asked = prompter.TakeTexts();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0],
                  "A transfer to Master is running and will be cut: deleting it now leaves the device with a "
                  "partial copy.\nYou are about to delete one device. Are you sure?");
        EXPECT_TRUE(store.Exists(master));
        // The update ends (the device stays silent); then Upload LP reads the image slowly.
        EXPECT_TRUE(WaitUntil([&] { return Label("upgrade") == "Upgrade"; }, 120000));
        QCoreApplication::processEvents();
        prompter.Clear();
        Select({master});
        page->OnUploadLP();
        ASSERT_TRUE(WaitUntil([&] {
            uint32_t device = 0, kind = 0;
            return manager.RunningTransfer(device, kind) && kind == RavikNG::kTransferImageRead;
        }));
        prompter.QueueAnswer(Controls::IDNO);
        EXPECT_FALSE(ConfirmCloseDuringTransfer(store, manager, prompter));
        EXPECT_EQ(prompter.TakeTexts(),
                  std::vector<std::string>{"The image of Master is being read. Closing now stops the read.\n"
                                           "Close anyway?"});
        Select({other});
        page->OnUploadLP();
        EXPECT_EQ(prompter.TakeTexts(),
                  std::vector<std::string>{
                      "The image of Master is still being read. Please wait until it has arrived."});
        EXPECT_EQ(page->Upload().UploadDevice(), master);
    });
}

}  // namespace
}  // namespace devicetest
