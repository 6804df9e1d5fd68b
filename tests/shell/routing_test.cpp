// The device manager's notices through the running sheet to the pages of its slots, with the
// real manager and the device simulator over a veth link: each notice reaches the pages that
// have a window, once and in order; a held port shows on the start page; closing while badge
// reports flood in stops the threads and saves the store.
#include <arpa/inet.h>
#include <sys/socket.h>

#include <QCoreApplication>
#include <QLabel>
#include <algorithm>

#include "comm/message.h"
#include "device_network.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

class Routing : public ShellTest {
protected:
    // The installation, the devices and the sheet with test pages in slots 1, 3 and 4; the
    // administrator logged in and the given pages shown once, so their windows exist.
    void OpenWithPages(std::initializer_list<int> shown) {
        ASSERT_TRUE(network.Start());
        slave = CDeviceNetwork::MakeInstallation(store, master);
        OpenSheet([&](CLCPropertySheet& s) {
            AddTestPage(s, kBadgesPageIndex, "badges");
            AddTestPage(s, kDevicesPageIndex, "devices");
            AddTestPage(s, kRulesPageIndex, "rules");
        });
        LogIn(0, "]`");
        ASSERT_TRUE(Start().IsLoggedIn());
        for (int page : shown) QTest::mouseClick(sheet->GetNavigation()->PageButton(page), Qt::LeftButton);
        QTest::mouseClick(sheet->GetNavigation()->PageButton(kStartPageIndex), Qt::LeftButton);
    }
    void Badge(const char* id) {
        const std::string answer = network.sim.Command(std::string(R"({"cmd": "badge", "device": ")") +
                                                       kSlaveMac + R"(", "badge": ")" + id + R"("})");
        ASSERT_NE(answer.find("true"), std::string::npos) << answer;
    }
    // Sends one more badge report and waits for its notice on the rules page: the manager takes
    // reports in the order they come and the sheet passes its notices on in order, so by then
    // every notice of the reports before it has arrived, a second one of any of them included.
    // The last report's own lines leave the journal.
    void AwaitEarlierNotices() {
        Badge("FFFF");
        const auto last = [](const std::string& line) { return line.ends_with(" 65535"); };
        ASSERT_TRUE(WaitUntil([&] { return !Lines(journal, "rules item 65535").empty(); }));
        journal.erase(std::remove_if(journal.begin(), journal.end(), last), journal.end());
    }
    // The journal without the page changes.
    std::vector<std::string> Notices() {
        std::vector<std::string> out;
        for (const auto& line : journal)
            if (line.find(" leave") == std::string::npos) out.push_back(line);
        return out;
    }

    CDeviceNetwork network;
    uint32_t master = 0;
    uint32_t slave = 0;
};

// A badge report reaches the badges page, then the rules page, once each; a page whose window
// was never made gets nothing.
TEST_F(Routing, BadgeReports) {
    OpenWithPages({kBadgesPageIndex, kRulesPageIndex});
    journal.clear();
    Badge("1A2B");
    ASSERT_TRUE(WaitUntil([&] { return !Lines(journal, "rules item").empty(); }));
    Badge("1A2C");
    ASSERT_TRUE(WaitUntil([&] { return Lines(journal, "rules item").size() == 2; }));
    AwaitEarlierNotices();
    EXPECT_EQ(Lines(journal, "badges badge"),
              (std::vector<std::string>{"badges badge 6699", "badges badge 6700"}));
    const std::vector<std::string> badgeNotices = [&] {
        std::vector<std::string> out;
        for (const auto& line : Notices())
            if (line.find(" badge ") != std::string::npos || line.find(" item ") != std::string::npos)
                out.push_back(line);
        return out;
    }();
    EXPECT_EQ(badgeNotices, (std::vector<std::string>{"badges badge 6699", "rules item 6699",
                                                      "badges badge 6700", "rules item 6700"}));
}

TEST_F(Routing, BadgeReportWithTheBadgesPageNeverShown) {
    OpenWithPages({kRulesPageIndex});
    journal.clear();
    Badge("1A2B");
    ASSERT_TRUE(WaitUntil([&] { return !Lines(journal, "rules item").empty(); }));
    AwaitEarlierNotices();
    EXPECT_EQ(Lines(journal, "rules item"), std::vector<std::string>{"rules item 6699"});
    EXPECT_TRUE(Lines(journal, "badges").empty());
}

// Scan results, replies and step results go to the devices page (step results then to the
// rules page); a device-list change to the devices, rules and badges pages in that order.
TEST_F(Routing, DeviceNotices) {
    OpenWithPages({kBadgesPageIndex, kDevicesPageIndex, kRulesPageIndex});
    journal.clear();
    manager.DeviceScan();
    ASSERT_TRUE(WaitUntil([&] { return Lines(journal, "devices scan").size() >= 2; }));
    EXPECT_EQ(Lines(journal, "devices scan " + std::string(kMasterMac)).size(), 1u);
    EXPECT_EQ(Lines(journal, "devices scan " + std::string(kSlaveMac)).size(), 1u);

    journal.clear();
    manager.SyncDevice(slave, RavikNG::kStepParametersRead);
    const std::string result = " " + std::to_string(slave) + " 6";
    ASSERT_TRUE(WaitUntil([&] { return !Lines(journal, "rules download" + result).empty(); }));
    EXPECT_EQ(Notices(), (std::vector<std::string>{"devices reply GetParams", "devices result" + result,
                                                   "rules download" + result}));

    journal.clear();
    manager.RemoveDevice(slave);
    const std::string change = " list " + std::to_string(slave) + " 1";
    ASSERT_TRUE(WaitUntil([&] { return !Lines(journal, "badges" + change).empty(); }));
    EXPECT_EQ(Notices(), (std::vector<std::string>{"devices" + change, "rules" + change, "badges" + change}));
}

// Another program holds the tool's port: the receive thread's status text shows on the start
// page.
TEST_F(Routing, HeldPortOnTheStartPage) {
    const int held = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(7777);
    ASSERT_EQ(bind(held, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    OpenSheet();
    auto* status = Child<QLabel>(&Start(), "status");
    ASSERT_TRUE(WaitUntil([&] { return !status->text().isEmpty(); }));
    EXPECT_EQ(status->text().toStdString(), FormatResourceString(62846, {"7777"}));
    close(held);
}

// Closing while badge reports flood in from the device namespace: the threads stop within
// their bounded waits, the store is saved, and notices still queued are dropped.
TEST_F(Routing, CloseDuringABadgeFlood) {
    OpenWithPages({kBadgesPageIndex, kRulesPageIndex});
    RavikNG::CKeyValueMessage report;
    report.SetName("Ravik");
    report.SetString("Type", "BadgeMessage");
    report.SetString("DeviceId", kSlaveMac);
    report.SetString("Id", "1A2B");
    report.SetString("RSSI", "120");
    nettest::CProcess flood =
        network.Devices().Spawn({"python3", "-c",
                                 "import socket, sys\n"
                                 "s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\n"
                                 "report = sys.argv[1].encode('latin-1')\n"
                                 "print('ready', flush=True)\n"
                                 "while True:\n"
                                 "    s.sendto(report, ('10.1.0.1', 7777))\n",
                                 report.ToText()});
    ASSERT_EQ(flood.ReadLine(nettest::CProcess::kStartMs), "ready");
    ASSERT_TRUE(WaitUntil([&] { return Lines(journal, "rules item").size() >= 200; }));
    store.SetString(1, "CurrentUser", "flooded");
    QTest::mouseClick(sheet->findChild<QWidget*>("closeButton"), Qt::LeftButton);
    EXPECT_FALSE(sheet->isVisible());
    sheet->OnDestroy();
    // The manager's threads have ended: the notices they queued are all waiting now, and each
    // is dropped when it runs.
    const size_t handled = journal.size();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(journal.size(), handled);
    EXPECT_NE(ReadBytes(scratch / "LPDB.txt").find("CurrentUser=flooded"), std::string::npos);
    const std::string log = ReadBytes(scratch / "LPLogs/LP.log");
    EXPECT_NE(log.find("Stopping TX thread"), std::string::npos);
    EXPECT_EQ(log.find("did not end"), std::string::npos);
    EXPECT_GE(sheet->GetMaxQueuedNotices(), 1u);
}

}  // namespace
}  // namespace shelltest
