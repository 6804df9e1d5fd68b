// Start and stop of the device manager, its device objects, and device removal. Tests that start
// the threads run in a network namespace of their own (the receive ports are fixed).
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "comm/udpsocket.h"
#include "core/debugout.h"
#include "core/lock.h"
#include "manager_fixture.h"
#include "net/netns.h"

using namespace managertest;
using RavikNG::CReaderManager;

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// True when a UDP socket can be bound to the port now.
bool PortFree(uint16_t port) {
    RavikNG::CUcp socket;
    return socket.OpenRx(port);
}

std::string TempStorePath() {
    char path[] = "/tmp/corvel-manager-XXXXXX";
    const int fd = mkstemp(path);
    close(fd);
    unlink(path);
    return std::string(path) + ".txt";
}

// A first start on an empty store creates the settings record with its defaults and saves it at
// once, creates both all-groups, and registers the device types; a second start creates nothing
// and reads the settings.
TEST(ManagerStart, FirstAndSecondStart) {
    nettest::RunInNetns([](nettest::CNetBench&) {
        CCache store;
        const std::string path = TempStorePath();
        ASSERT_TRUE(store.Load(path));
        testsupport::CNoticeRecorder sink;
        {
            CReaderManager manager{store};
            manager.SetTiming(FastTiming());
            manager.Start(&sink);
            manager.StopThreads();
        }
        EXPECT_EQ(Field(store, 1, "ProgramId"), "System");
        EXPECT_EQ(Field(store, 1, "UseDhcp"), "1");
        EXPECT_EQ(Field(store, 1, "RXPort"), "7777");
        EXPECT_EQ(Field(store, 1, "RXBPort"), "7012");
        EXPECT_EQ(Field(store, 1, "AutoEnroll"), "0");
        EXPECT_FALSE(Field(store, 1, "AdminPassword").empty());
        EXPECT_FALSE(Field(store, 1, "UserPassword").empty());
        EXPECT_NE(Field(store, 1, "AdminPassword"), Field(store, 1, "UserPassword"));
        const std::string saved = ReadFile(path);
        EXPECT_NE(saved.find("RXBPort=7012"), std::string::npos) << saved;
        EXPECT_EQ(saved.find("Group"), std::string::npos) << "the groups are not saved with the settings";

        const uint32_t badges = store.GetAllBadgesGroup();
        const uint32_t pagers = store.GetAllPagersGroup();
        ASSERT_NE(badges, 0u);
        ASSERT_NE(pagers, 0u);
        EXPECT_EQ(Field(store, badges, "Name"), "All Badges");
        EXPECT_EQ(Field(store, badges, "MembersPID"), "RavikBadge");
        EXPECT_EQ(Field(store, badges, "IsAll"), "1");
        EXPECT_EQ(Field(store, pagers, "Name"), "All Pagers");
        EXPECT_EQ(Field(store, pagers, "MembersPID"), "Ravik ESPA Pager");
        EXPECT_TRUE(store.IsDeviceType("Ravik Wiegand IF"));

        store.SetInt(1, "RXPort", 7800);
        store.SetInt(1, "AutoEnroll", 1);
        CDWordArray groups;
        store.GetIdsOfType("Group", groups);
        {
            CReaderManager manager{store};
            manager.SetTiming(FastTiming());
            manager.Start(&sink);
            EXPECT_EQ(manager.GetRxPort(), 7800);
            EXPECT_EQ(manager.GetRxbPort(), 7012);
            EXPECT_EQ(manager.GetAutoEnroll(), 1);
            EXPECT_EQ(manager.GetUseDhcp(), 1);
            manager.StopThreads();
        }
        CDWordArray after;
        store.GetIdsOfType("Group", after);
        EXPECT_EQ(Ids(after), Ids(groups));
        unlink(path.c_str());
        unlink((path + ".tmp").c_str());
    });
}

// Start creates one object per device of a driven type, resets what the last run left behind,
// and starts each device's synchronisation; StopThreads ends every thread in time.
TEST(ManagerStart, DeviceObjectsAndFirstSteps) {
    nettest::RunInNetns([](nettest::CNetBench&) {
        CCache store;
        store.CreateRecord("System");
        store.SetInt(1, "UseDhcp", 0);
        struct Case {
            const char* type;
            bool object;
        };
        const std::vector<Case> cases = {
            {"Ravik RF RDR", true},       {"Ravik IR RDR", true},    {"Ravik RF Slave", true},
            {"Ravik I/O Unit", true},     {"Ravik RDU", true},       {"Ravik LF Master", true},
            {"Ravik LF Slave", true},     {"Ravik Proximity", true}, {"Ravik ESPA", true},
            {"Ravik Wiegand IF", true},   {"Ravik LF", false},       {"Ravik IR Eth", false},
            {"Ravik I/O Unit Et", false}, {"Ravik RDU Eth", false},  {"Ravik Proximity Wiegand", false},
        };
        std::vector<uint32_t> ids;
        int n = 0;
        for (const Case& c : cases) {
            char neuron[24];
            std::snprintf(neuron, sizeof neuron, "0000000001%02X", ++n);
            ids.push_back(
                MakeRecord(store, c.type, {{"Neuron", neuron}, {"SyncAttempt", "3"}, {"Name", c.type}}));
        }
        store.SetString(ids[0], "ApbFile", "old.apb");
        store.SetInt(ids[0], "ChangeFirmware", 1);
        const uint32_t badge =
            MakeRecord(store, "RavikBadge", {{"Neuron", "000000000999"}, {"LastSeen", "12345"}});
        const uint32_t second =
            MakeRecord(store, "RavikBadge", {{"Neuron", "000000000998"}, {"LastSeen", "678"}});

        // The threads trace while the test reads: the lines are copied under a lock. The badges'
        // step holds the process lock once for all badges, from its line on.
        std::mutex debugMutex;
        std::vector<std::string> debugLines;
        bool badgeStepLocked = false;
        Ravik2::SetDebugOutputSink([&](const std::string& line) {
            std::lock_guard<std::mutex> guard(debugMutex);
            debugLines.push_back(line);
            if (line.find("Load Badges") != std::string::npos)
                badgeStepLocked = CLPSingleLock::OwnerThreadId() == CLPSingleLock::CurrentThreadId();
        });
        const auto debug = [&] {
            std::lock_guard<std::mutex> guard(debugMutex);
            return debugLines;
        };
        testsupport::CNoticeRecorder sink;
        CReaderManager manager{store};
        manager.SetTiming(FastTiming());
        manager.Start(&sink);
        for (size_t i = 0; i < cases.size(); ++i) {
            EXPECT_EQ(manager.DeviceExists(ids[i]), cases[i].object) << cases[i].type;
            if (cases[i].object) {
                EXPECT_EQ(Field(store, ids[i], "SyncAttempt"), "0") << cases[i].type;
            }
        }
        EXPECT_EQ(Field(store, ids[0], "ApbFile"), "");
        EXPECT_EQ(Field(store, ids[0], "ChangeFirmware"), "0");
        EXPECT_EQ(Field(store, badge, "LastSeen"), "0");
        EXPECT_EQ(Field(store, second, "LastSeen"), "0");
        {
            std::lock_guard<std::mutex> guard(debugMutex);
            EXPECT_TRUE(badgeStepLocked);
        }
        // One first step per device record (15): the ESPA interface is a master and is not loaded
        // a second time with the slaves.
        int steps = 0;
        for (const std::string& line : debug())
            if (line.find("Sync device step 5") != std::string::npos) ++steps;
        EXPECT_EQ(steps, 15);
        manager.StopThreads();
        Ravik2::SetDebugOutputSink({});
        EXPECT_FALSE(manager.DeviceExists(ids[0])) << "objects are deleted at stop";
        for (const std::string& line : debug())
            EXPECT_EQ(line.find("did not end"), std::string::npos) << line;
    });
}

// A receive port held by another socket: the status text names it, and the other port is not
// kept open.
TEST(ManagerStart, PortConflict) {
    for (uint16_t held : {uint16_t(7012), uint16_t(7777)}) {
        nettest::RunInNetns([held](nettest::CNetBench&) {
            CCache store;
            store.CreateRecord("System");
            RavikNG::CUcp holder;
            ASSERT_TRUE(holder.OpenRx(held));
            testsupport::CNoticeRecorder sink;
            CReaderManager manager{store};
            manager.SetTiming(FastTiming());
            manager.Start(&sink);
            const auto status = sink.Lines("status");
            ASSERT_EQ(status.size(), 1u);
            EXPECT_NE(status[0].find("Fail to open port " + std::to_string(held) + "."), std::string::npos)
                << status[0];
            EXPECT_TRUE(PortFree(held == 7012 ? 7777 : 7012));
            manager.StopThreads();
        });
    }
}

// The receive thread listens on the ports the settings name.
TEST(ManagerStart, ReceivePortsFromSettings) {
    nettest::RunInNetns([](nettest::CNetBench&) {
        CCache store;
        store.CreateRecord("System");
        store.SetInt(1, "RXPort", 17777);
        store.SetInt(1, "RXBPort", 17012);
        testsupport::CNoticeRecorder sink;
        CReaderManager manager{store};
        manager.SetTiming(FastTiming());
        manager.Start(&sink);
        EXPECT_TRUE(sink.Lines("status").empty());
        EXPECT_FALSE(PortFree(17777));
        EXPECT_FALSE(PortFree(17012));
        EXPECT_TRUE(PortFree(7777));
        EXPECT_TRUE(PortFree(7012));
        manager.StopThreads();
        EXPECT_TRUE(PortFree(17777));
    });
}

class RemoveTest : public ManagerTest {};

// Removing a device unregisters it by broadcast, unlinks it from its master or its slaves, and
// removes its record; a device without an object loses its record and links too.
TEST_F(RemoveTest, RemoveDevice) {
    manager->RemoveDevice(ir);
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].GetString("Type"), "Unregister");
    EXPECT_EQ(destinations[0].sin_addr.s_addr, htonl(INADDR_BROADCAST));
    EXPECT_FALSE(store.Exists(ir));
    EXPECT_FALSE(manager->DeviceExists(ir));
    CDWordArray slaves;
    store.GetSlaves(master, slaves);
    EXPECT_EQ(std::find(slaves.begin(), slaves.end(), ir), slaves.end());

    manager->RemoveDevice(master);
    EXPECT_FALSE(store.Exists(master));
    EXPECT_EQ(Get(rfSlave, "MasterId"), "0");
    EXPECT_EQ(Get(io, "MasterId"), "0");

    const uint32_t standalone =
        Add("Ravik LF", {{"Neuron", "000A0B0000C1"}, {"MasterId", std::to_string(espa)}});
    manager->CreateDevice(standalone, 0);
    EXPECT_FALSE(manager->DeviceExists(standalone));
    manager->RemoveDevice(standalone);
    EXPECT_FALSE(store.Exists(standalone));
    slaves.clear();
    store.GetSlaves(espa, slaves);
    EXPECT_EQ(std::find(slaves.begin(), slaves.end(), standalone), slaves.end());

    EXPECT_EQ(sink.Lines(), (std::vector<std::string>{"list " + std::to_string(ir) + " 1",
                                                      "list " + std::to_string(master) + " 1",
                                                      "list " + std::to_string(standalone) + " 1"}));
}

// Creating a device that has an object replaces the object and deletes the old one (the
// sanitizer build reports a leak otherwise); the new object is read from the store.
TEST_F(RemoveTest, CreatingAgainReplacesTheObject) {
    const std::pair<uint32_t, const char*> cases[] = {
        {espa, "000A0B0000E1"}, {master, "000A0B0000E2"}, {ir, "000A0B0000E3"}};
    for (const auto& [id, neuron] : cases) {
        ASSERT_NE(manager->GetDevice(id), nullptr);
        Set(id, "Neuron", neuron);
        manager->CreateDevice(id, 0);
        const RavikNG::CNGDevice* after = manager->GetDevice(id);
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(after->GetDeviceId(), "00:0A:0B:00:00:" + std::string(neuron + 10));
    }
    EXPECT_TRUE(sink.Lines().empty());
}

// Image blocks are handed out only for masters that keep one; a short upload is kept zero-filled
// and reported as incomplete.
TEST_F(RemoveTest, ImageBlocks) {
    std::vector<uint8_t> image(131072, 0xAB);
    EXPECT_TRUE(manager->StoreLPImage(master, image.data(), image.size()));
    const uint8_t* block = manager->GetRFReaderImage(master);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[RavikNG::kLPImageSize - 1], 0xAB);
    EXPECT_EQ(manager->GetEspaImage(master), nullptr);
    EXPECT_EQ(manager->GetRFReaderImage(rfSlave), nullptr);
    EXPECT_FALSE(manager->StoreLPImage(rfSlave, image.data(), image.size()));

    EXPECT_FALSE(manager->StoreLPImage(espa, image.data(), 1000));
    block = manager->GetEspaImage(espa);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[999], 0xAB);
    EXPECT_EQ(block[1000], 0);
    EXPECT_EQ(manager->GetRFReaderImage(espa), nullptr);
}

// Look-ups answer by the device objects the manager holds.
TEST_F(RemoveTest, LookUps) {
    EXPECT_TRUE(manager->IsKnownSlave(ir));
    EXPECT_FALSE(manager->IsKnownSlave(master));
    EXPECT_FALSE(manager->IsKnownSlave(424242));
    EXPECT_TRUE(manager->IsMaster(espa));
    EXPECT_EQ(manager->GetMasterIdOf(ir), master);
    EXPECT_EQ(manager->GetMasterIdOf(424242), 0u);
    in_addr address{};
    EXPECT_TRUE(manager->GetDeviceIpAddress(prox, address));
    EXPECT_EQ(address.s_addr, inet_addr("192.0.2.50"));
    Set(io, "MasterId", std::to_string(espa));
    EXPECT_FALSE(manager->GetDeviceIpAddress(io, address)) << "a slave's master must be an RF reader";
    std::unique_ptr<RavikNG::CNGDevice> copy(manager->GetDevice(ir, 1));
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), manager->GetDevice(ir, 0));
    EXPECT_EQ(manager->GetDeviceByNeuron(0x000A0B000002ull), manager->GetDevice(ir, 0));
}

}  // namespace
