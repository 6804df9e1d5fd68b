// The devices page in slot 3 of the main sheet, against the device simulator and the device's
// TFTP service: the sheet passes the scan answers to the open scan dialog and creates the chosen
// devices, which the page lists and synchronises; Beep reaches the slave; Upgrade updates the
// master's firmware; Upload LP reads its image and the wizard imports it.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <memory>

#include "controls/iconbutton.h"
#include "devices/devicelistmodel.h"
#include "devices/devicepage.h"
#include "devices/importwizard.h"
#include "devices/ipnetworkscan.h"
#include "net/netns.h"
#include "net/simulator.h"
#include "shell/corvelapp.h"
#include "shell/lcpropertysheet.h"
#include "shell/shell_fixture.h"
#include "transfer_fixture.h"

namespace devicetest {
namespace {

class DevicesInSheet : public DeviceTest {};

TEST_F(DevicesInSheet, WholePageThroughTheMainSheet) {
    nettest::RunInNetns([this](nettest::CNetBench& net) {
        nettest::CNetns& dev = net.AddNamespace();
        nettest::CSimulator sim;
        TempFolder tftpRoot;
        tftptest::TftpResponder tftp;
        ASSERT_TRUE(net.AddVeth({net.Home(), "eth0", "10.1.0.1/24", ""},
                                {dev, "eth0", "10.1.0.2/24", "00:11:22:33:44:55"}));
        ASSERT_TRUE(sim.Start(dev, R"({"devices": [{"id": "00:11:22:33:44:55", "type": "Ravik RF RDR", )"
                                   R"("ip": "10.1.0.2", "slaves": [{"id": "00:00:00:A1:B2:C3"}]}]})"));
        ASSERT_TRUE(tftp.Start(dev, tftpRoot.path.string()));
        shelltest::CScratch scratch;
        manager.SetTiming(shelltest::ShortTiming());
        CCorvelApp app(store, manager, prompter, "");
        CLCPropertySheet sheet(store, manager, prompter, app);
        auto* page = new CDevicePage(Context());
        DevicePageTiming timing;
        timing.wizardDelayMs = 0;
        timing.importPause = Ravik2::ImportPause();
        page->SetTiming(timing);
        sheet.SetPage(kDevicesPageIndex, page);
        ASSERT_TRUE(sheet.OnInitDialog());
        ASSERT_TRUE(WaitUntil([&] { return sheet.IsDeviceManagerStarted(); }));
        store.SetString(1, "CurrentUser", "Admin");
        sheet.show();
        ASSERT_TRUE(sheet.SetActivePage(kDevicesPageIndex));
        OnNextModal([&](QDialog& d) {
            auto& scan = static_cast<CIPNetworkScan&>(d);
            ASSERT_TRUE(WaitUntil([&] { return scan.Form().Rows().size() == size_t(2); }, 30000));
            for (int row = 0; row < 2; ++row) EXPECT_TRUE(scan.CheckRow(row, true));
            Child<QAbstractButton>(&d, "ok")->click();
        });
        page->OnNetworkScan();
        const uint32_t master = store.FindByNeuron(0x001122334455ULL);
        const uint32_t slave = store.FindByNeuron(0xA1B2C3ULL);
        ASSERT_NE(master, 0u);
        ASSERT_NE(slave, 0u);
        EXPECT_EQ(page->Model()->FindDeviceRow(master), 0);
        EXPECT_EQ(page->Model()->FindDeviceRow(slave), 1);
        EXPECT_EQ(page->Model()->Row(1).name, Field(slave, "Name"));
        // Both are synchronised.
        ASSERT_TRUE(WaitUntil([&] { return !Field(slave, "LastSync").empty(); }));

        const auto received = [&](const char* part) {
            size_t n = 0;
            for (const std::string& line : sim.Received()) n += line.find(part) != std::string::npos;
            return n;
        };
        page->List()->selectRow(1);
        page->OnBeep();
        EXPECT_TRUE(WaitUntil([&] { return received(R"(["Port", "250"])") > 0; }));

        const auto label = [&](const char* name) {
            return Child<CIconButton>(page, name)->text().toStdString();
        };
        const std::string body = tftptest::RandomBytes(1500, 21);
        const fs::path firmware = tftpRoot.path / "master.bin";
        tftptest::WriteFile(firmware, tftptest::FirmwareFile("Ravik RF RDR", body));
        prompter.QueueFile(firmware.string());
        page->List()->selectRow(0);
        page->OnUpgrade();
        EXPECT_EQ(label("upgrade"), "Downloading... ");
        EXPECT_TRUE(WaitUntil([&] { return label("upgrade") == "Upgrade"; }));
        const auto written = tftp.WaitFor("\"written\"");
        ASSERT_TRUE(written);
        EXPECT_NE(written->find("\"checksum_ok\": true"), std::string::npos) << *written;

        tftptest::WriteFile(tftpRoot.path / "AA52", RfSiteImage(3));
        bool imported = false;
        WhenModalOpens([&](QDialog& d) {
            auto& wizard = dynamic_cast<CImportWizard&>(d);
            wizard.CategoryRow(0)->setCheckState(0, Qt::Checked);
            wizard.CategoryRow(1)->setCheckState(0, Qt::Checked);
            wizard.DoImport();
            imported = true;
        });
        page->OnUploadLP();
        EXPECT_TRUE(WaitUntil([&] { return imported; }));
        EXPECT_NE(store.FindByNeuron(0xB000), 0u);
        EXPECT_EQ(Ravik2::Triggers(store, master).size(), 1u);
        sheet.OnDestroy();
    });
}

}  // namespace
}  // namespace devicetest
