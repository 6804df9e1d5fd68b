// The device manager and its device objects read and write the store they are given, and no
// other: a page working on a store of its own sees what the manager does to it.
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>

#include "comm/ngdevice.h"
#include "core/debugout.h"
#include "core/storeread.h"
#include "manager_fixture.h"

using namespace managertest;

namespace {

TEST(ManagerStore, DevicesBadgesAndTracesUseTheStoreGiven) {
    CCache store;
    store.CreateRecord("System");
    store.SetInt(1, "RXPort", 7777);
    const uint32_t master = store.CreateRecord("Ravik RF RDR");
    store.SetString(master, "Neuron", "000A0B000001");
    store.SetString(master, "IpAdress", "192.0.2.50");
    const uint32_t ir = store.CreateRecord("Ravik IR RDR");
    store.SetString(ir, "Name", "Side door");
    store.SetString(ir, "Neuron", "000A0B000002");
    store.SetULong(ir, "MasterId", master);
    const uint32_t badge = store.CreateRecord("RavikBadge");
    store.SetString(badge, "Neuron", "000080000001");
    // The same installation in another store, its door named apart: a device object that
    // reached that store would change it, or name its traces from it.
    CCache other;
    std::string text;
    store.Serialize(text);
    const std::string file = ::testing::TempDir() + "manager-store-global.txt";
    std::ofstream(file, std::ios::binary) << text;
    ASSERT_TRUE(other.Load(file));
    other.SetString(ir, "Name", "Other door");
    std::string global;
    other.Serialize(global);

    std::mutex linesMutex;
    std::vector<std::string> traces;
    Ravik2::SetDebugOutputSink([&](const std::string& line) {
        std::lock_guard<std::mutex> guard(linesMutex);
        traces.push_back(line);
    });
    testsupport::CNoticeRecorder sink;
    {
        RavikNG::CReaderManager manager(store);
        manager.SetNotifyWindow(&sink);
        manager.CreateDevice(master, 0);
        manager.CreateDevice(ir, 1);  // writes the reader's defaults into its record
        EXPECT_EQ(Ravik2::Int(store, ir, "IsReader"), 1);
        std::unique_ptr<RavikNG::CNGDevice> copy(manager.GetDevice(ir, 1));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(&copy->Store(), &store);

        Deliver(manager,
                Message({{"Type", "BadgeMessage"}, {"DeviceId", "00:0A:0B:00:00:02"}, {"Id", "80000001"}}));
        EXPECT_EQ(sink.Lines(), std::vector<std::string>{"badge reader=" + std::to_string(ir) +
                                                         " badge=" + std::to_string(badge) +
                                                         " id=2147483649 buttons=0 kind=2"});
        EXPECT_NE(Ravik2::Int(store, badge, "LastSeen"), 0);

        manager.SyncDevice(ir, RavikNG::kStepParametersSent);
        manager.RemoveDevice(ir);
        EXPECT_FALSE(store.Exists(ir));
        manager.SetNotifyWindow(nullptr);
    }
    Ravik2::SetDebugOutputSink({});
    // The manager's traces about a device are named from the store given.
    bool named = false;
    for (const std::string& line : traces) {
        named = named || (line.rfind("[Side door][", 0) == 0 &&
                          line.find("] Sync device step 5") != std::string::npos);
        EXPECT_EQ(line.find("Other door"), std::string::npos) << line;
    }
    EXPECT_TRUE(named);
    std::string after;
    other.Serialize(after);
    EXPECT_EQ(after, global);
}

}  // namespace
