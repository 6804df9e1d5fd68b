// The devices page in slot 3 of the main sheet, against the device simulator: the sheet passes
// the scan answers to the open scan dialog and creates the chosen devices, which the page lists.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <memory>

#include "devices/devicelistmodel.h"
#include "devices/devicepage.h"
#include "devices/ipnetworkscan.h"
#include "devices_fixture.h"
#include "net/netns.h"
#include "net/simulator.h"
#include "shell/corvelapp.h"
#include "shell/lcpropertysheet.h"
#include "shell/shell_fixture.h"

namespace devicetest {
namespace {

class DevicesInSheet : public DeviceTest {};

TEST_F(DevicesInSheet, ScanThroughTheMainSheet) {
    nettest::RunInNetns([this](nettest::CNetBench& net) {
        nettest::CNetns& dev = net.AddNamespace();
        nettest::CSimulator sim;
        ASSERT_TRUE(net.AddVeth({net.Home(), "eth0", "10.1.0.1/24", ""}, {dev, "eth0", "10.1.0.2/24", ""}));
        ASSERT_TRUE(sim.Start(dev, R"({"devices": [{"id": "00:11:22:33:44:55", "type": "Ravik RF RDR", )"
                                   R"("ip": "10.1.0.2", "slaves": [{"id": "00:00:00:A1:B2:C3"}]}]})"));
        shelltest::CScratch scratch;
        testsupport::EmptyGlobalStore();
        manager.SetTiming(shelltest::ShortTiming());
        CCorvelApp app(g_Cache, manager, prompter, "");
        CLCPropertySheet sheet(g_Cache, manager, prompter, app);
        auto* page = new CDevicePage(Context());
        sheet.SetPage(kDevicesPageIndex, page);
        ASSERT_TRUE(sheet.OnInitDialog());
        ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.IsDeviceManagerStarted(); }, 30000));
        g_Cache.SetString(1, "CurrentUser", "Admin");
        sheet.show();
        ASSERT_TRUE(sheet.SetActivePage(kDevicesPageIndex));
        OnNextModal([&](QDialog& d) {
            auto& scan = static_cast<CIPNetworkScan&>(d);
            QTRY_COMPARE_WITH_TIMEOUT(scan.Form().Rows().size(), size_t(2), 30000);
            for (int row = 0; row < 2; ++row) EXPECT_TRUE(scan.CheckRow(row, true));
            Child<QPushButton>(&d, "ok")->click();
        });
        page->OnNetworkScan();
        const uint32_t master = g_Cache.FindByNeuron(0x001122334455ULL);
        const uint32_t slave = g_Cache.FindByNeuron(0xA1B2C3ULL);
        ASSERT_NE(master, 0u);
        ASSERT_NE(slave, 0u);
        EXPECT_EQ(page->Model()->FindDeviceRow(master), 0);
        EXPECT_EQ(page->Model()->FindDeviceRow(slave), 1);
        EXPECT_EQ(page->Model()->Row(1).name, Field(slave, "Name"));
        sheet.OnDestroy();
    });
}

}  // namespace
}  // namespace devicetest
