// The devices page against the device simulator, in network namespaces of its own: a master at
// 10.1.0.2 with a slave, the manager started with short waits, its notices passed to the page
// on the window's thread as the sheet passes them. Beep, outputs and Reset reach the devices;
// Synchronize shows the reply; the network scan lists, adds and synchronises the devices found.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "devices/ipnetworkscan.h"
#include "page_net_fixture.h"

namespace devicetest {
namespace {

TEST_F(NetPage, CommandsReachTheDevices) {
    nettest::RunInNetns([this](nettest::CNetBench& net) {
        ASSERT_TRUE(StartSite(net, true));
        OpenLive();
        Select({slave});
        page->OnBeep();
        ASSERT_TRUE(WaitUntil([&] { return !ReceivedWith({R"(["Port", "250"])"}).empty(); }, 30000));
        const std::string beep = ReceivedWith({R"(["Port", "250"])"}).front();
        EXPECT_NE(beep.find(R"(["State", "Close"])"), std::string::npos) << beep;
        EXPECT_NE(beep.find(R"(["Duration", "3000"])"), std::string::npos) << beep;
        for (int n = 1; n <= 7; ++n) page->OnOutput(n);
        for (int n = 1; n <= 7; ++n) {
            const std::string port = R"(["Port", ")" + std::to_string(n - 1) + R"("])";
            ASSERT_TRUE(WaitUntil(
                [&] {
                    return !ReceivedWith({port, R"(["Duration", "5000"])"}).empty();
                },
                30000));
        }
        // Reset of the master and its slave: the slave first, the master after the pause.
        Select({master, slave});
        page->OnReset();
        ASSERT_TRUE(
            WaitUntil([&] { return ReceivedWith({R"(["Subtype", "Reset"])"}).size() == size_t(2); }, 30000));
        const auto resets = ReceivedWith({R"(["Subtype", "Reset"])"});
        EXPECT_NE(resets[0].find(R"(["SlaveId")"), std::string::npos) << resets[0];
        EXPECT_EQ(resets[1].find(R"(["SlaveId")"), std::string::npos) << resets[1];
        for (const auto& line : resets) EXPECT_NE(line.find(R"(["Param", "All"])"), std::string::npos);
    });
}

TEST_F(NetPage, SynchronizeShowsTheDevicesReply) {
    nettest::RunInNetns([this](nettest::CNetBench& net) {
        ASSERT_TRUE(StartSite(net, true));
        DevicePageTiming timing = Quick();
        OpenLive(timing);
        // Wait for the start's own synchronisation, so its reply is not taken for ours.
        ASSERT_TRUE(WaitUntil([&] { return !Field(slave, "LastSync").empty(); }, 30000));
        store.DeleteField(slave, "LastSync");
        const size_t before = ReceivedWith({R"(["Type", "GetParams"])", kSlaveMac}).size();
        Select({slave});
        page->OnSynchronize();
        EXPECT_EQ(page->SyncLabel(), "Synchronizing...");
        ASSERT_TRUE(WaitUntil([&] { return page->SyncLabel() == QString("Succesfull"); }, 30000));
        EXPECT_GT(ReceivedWith({R"(["Type", "GetParams"])", kSlaveMac}).size(), before);
        // The good read-back step writes the time of the synchronisation.
        ASSERT_TRUE(WaitUntil([&] { return !Field(slave, "LastSync").empty(); }, 30000));
    });
}

// Device Info on a display: its start-up lines reach it when the page synchronises it, whole
// (up to the display's 20 characters), an empty one as four blanks.
TEST_F(NetPage, DeviceInfoSendsTheDisplaysLines) {
    nettest::RunInNetns([this](nettest::CNetBench& net) {
        ASSERT_TRUE(StartSite(net, true));
        const uint32_t rdu =
            Make(Type::Rdu,
                 {{"Name", "Display"}, {"Neuron", "000000A1B2C9"}, {"MasterId", std::to_string(master)}});
        store.SetStdString(rdu, "StartupText", "Welcome to the front\n\nLine 3\n");
        manager.CreateDevice(rdu, 0);  // its object, as the manager's start makes it
        OpenLive();
        Select({rdu});
        OnNextModal([](QDialog& d) { Child<QAbstractButton>(&d, "ok")->click(); });
        page->OnDeviceInfo();
        ASSERT_TRUE(WaitUntil([&] { return !ReceivedWith({"RduLine1"}).empty(); }, 30000));
        const std::string line = ReceivedWith({"RduLine1"}).back();
        EXPECT_NE(line.find(R"(["RduLine1", "Welcome to the front"])"), std::string::npos) << line;
        EXPECT_NE(line.find(R"(["RduLine3", "Line 3"])"), std::string::npos) << line;
        EXPECT_NE(line.find(R"(["RduLine4", "    "])"), std::string::npos) << line;
    });
}

TEST_F(NetPage, SilentDeviceFails) {
    nettest::RunInNetns([this](nettest::CNetBench& net) {
        ASSERT_TRUE(StartSite(net, true));
        EXPECT_NE(sim.Command(R"({"cmd": "mode", "device": "*", "mode": "silent"})"), "");
        DevicePageTiming timing = Quick();
        timing.syncWaitMs = 300;
        OpenLive(timing);
        Select({slave});
        page->OnSynchronize();
        ASSERT_TRUE(WaitUntil([&] { return page->SyncLabel() == QString("Failed"); }, 30000));
    });
}

TEST_F(NetPage, ScanAddsAndSynchronisesTheDevicesFound) {
    nettest::RunInNetns([this](nettest::CNetBench& net) {
        ASSERT_TRUE(StartSite(net, false, R"(, "server_ip": "10.9.9.9")",
                              R"(, {"id": "00:11:22:33:44:77", "type": "Ravik ESPA", "ip": "10.1.0.2"})"));
        OpenLive();
        std::vector<std::string> comments;
        OnNextModal([&](QDialog& d) {
            auto& scan = static_cast<CIPNetworkScan&>(d);
            // Both broadcasts are answered; each device is listed once.
            ASSERT_TRUE(WaitUntil([&] { return scan.Form().Rows().size() == size_t(3); }, 30000));
            for (const auto& row : scan.Form().Rows()) comments.push_back(row.comment);
            prompter.QueueAnswer(Controls::IDYES);  // the master registered elsewhere: go on
            EXPECT_TRUE(scan.CheckRow(0, true));
            EXPECT_TRUE(scan.CheckRow(1, true));
            // Every device answered both broadcasts; each is listed once.
            ASSERT_TRUE(WaitUntil([&] { return sink.scanResults == 6; }, 30000));
            EXPECT_EQ(scan.Form().Rows().size(), 3u);
            Child<QAbstractButton>(&d, "ok")->click();
        });
        page->OnNetworkScan();
        ASSERT_EQ(comments.size(), 3u);
        EXPECT_EQ(comments[0], "Registered\\LC");
        EXPECT_EQ(comments[1], "Unknown Master");
        EXPECT_EQ(comments[2], "");  // an ESPA interface is never LC
        EXPECT_EQ(ReceivedWith({R"(["Type", "DeviceScan"])"}).size(), 2u);
        const uint32_t newMaster = store.FindByNeuron(0x001122334455ULL);
        const uint32_t newSlave = store.FindByNeuron(0xA1B2C3ULL);
        ASSERT_NE(newMaster, 0u);
        ASSERT_NE(newSlave, 0u);
        EXPECT_EQ(Field(newSlave, "MasterId"), std::to_string(newMaster));
        EXPECT_EQ(sheet.saves, 1);
        EXPECT_EQ(RowOf(newSlave), RowOf(newMaster) + 1);
        // Both are synchronised: the slave gets its parameters.
        ASSERT_TRUE(WaitUntil(
            [&] {
                return !ReceivedWith({R"(["Type", "SetParams"])", kSlaveMac}).empty();
            },
            30000));
    });
}

// Tamper mode sends nothing and lists the scan answer a reader sends when its tamper switch is
// pressed.
TEST_F(NetPage, TamperIdentifyListsAnUnaskedAnswer) {
    nettest::RunInNetns([this](nettest::CNetBench& net) {
        ASSERT_TRUE(StartSite(net, false));
        OpenLive();
        size_t rows = 0;
        OnNextModal([&](QDialog& d) {
            auto& scan = static_cast<CIPNetworkScan&>(d);
            const std::string answer =
                std::string(R"({"cmd": "send", "device": ")") + kMasterMac +
                R"(", "pairs": [["Type", "DeviceInfo"], ["Subtype", "DeviceScan"], )"
                R"(["DeviceId", ")" +
                kMasterMac +
                R"("], ["DeviceType", "Ravik RF RDR"], ["DeviceIP", "10.1.0.2"], )"
                R"(["SoftwareVersion", "4.7"], ["LocalProc", "0"]], "to": "10.1.0.1:7777"})";
            EXPECT_NE(sim.Command(answer), "");
            ASSERT_TRUE(WaitUntil([&] { return scan.Form().Rows().size() == size_t(1); }, 30000));
            rows = scan.Form().Rows().size();
            d.reject();
        });
        page->OnTamperIdentify();
        EXPECT_EQ(rows, 1u);
        EXPECT_TRUE(ReceivedWith({R"(["Type", "DeviceScan"])"}).empty());
    });
}

}  // namespace
}  // namespace devicetest
