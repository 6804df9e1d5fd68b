// The device manager's start behind the open login: the login opens once the ports are up and
// the devices are loaded, each device's synchronisation goes on behind it, and closing the
// program during the start ends the start at its next pause (never after the pauses still to
// come) with the store saved.
#include <filesystem>
#include <mutex>
#include <set>

#include "core/debugout.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

constexpr uint32_t kLongPauseMs = 3600 * 1000;  // a pause nobody waits out

class StartSync : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        Ravik2::SetDebugOutputSink([this](const std::string& line) {
            // "[name][time] Sync device step N": a device retried later counts once.
            std::lock_guard<std::mutex> guard(m_mutex);
            if (line.find("Sync device step") != std::string::npos)
                m_devices.insert(line.substr(0, line.find(']')));
        });
    }
    void TearDown() override {
        ShellTest::TearDown();
        Ravik2::SetDebugOutputSink({});
    }
    void ResetSteps() {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_devices.clear();
    }
    int Steps() {
        std::lock_guard<std::mutex> guard(m_mutex);
        return static_cast<int>(m_devices.size());
    }
    // An RF master with its slaves, none of them on the network.
    void AddSite(int slaves) {
        const testsupport::CStoreBuilder make(store);
        const uint32_t master = make.Record(
            "Ravik RF RDR", {{"Neuron", "0000AB000001"}, {"IpAdress", "10.99.0.1"}, {"Name", "Master"}});
        for (int s = 0; s < slaves; ++s)
            make.Record("Ravik RF Slave", {{"Neuron", "0000AC0000" + std::to_string(10 + s)},
                                           {"MasterId", std::to_string(master)},
                                           {"Name", "Slave " + std::to_string(s)}});
    }

private:
    std::mutex m_mutex;
    std::set<std::string> m_devices;  // the devices that got a first step
};

// Whichever pause the start is in, the login is open and works; closing ends the start there:
// no device after the pause gets its first step, and the store is saved.
TEST_F(StartSync, LoginOpensAndCloseEndsTheStartAtItsPause) {
    struct Case {
        const char* name;
        uint32_t masterPauseMs, slavePauseMs;
        int steps;  // first steps sent before the pause that is cut short
    };
    const Case cases[] = {{"pause after the masters", kLongPauseMs, 0, 1},
                          {"pause after the first slave", 0, kLongPauseMs, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::EmptyStore(store);
        std::filesystem::remove("LPDB.txt");
        AddSite(20);  // the start makes the settings record with the default passwords
        RavikNG::ManagerTiming timing = ShortTiming();
        timing.masterPauseMs = c.masterPauseMs;
        timing.slavePauseMs = c.slavePauseMs;
        manager.SetTiming(timing);
        ResetSteps();
        OpenSheet();
        EXPECT_FALSE(sheet->IsDeviceSyncDone());
        LogIn(1, "wren");
        EXPECT_TRUE(Start().IsLoggedIn());
        ASSERT_TRUE(WaitUntil([&] { return Steps() >= c.steps; }));
        CloseSheet();  // returns: the long pause was cut short
        EXPECT_EQ(Steps(), c.steps);
        EXPECT_NE(ReadBytes("LPDB.txt").find("Ravik RF Slave"), std::string::npos) << "the store is saved";
    }
}

// With no pause to cut short, the start reaches every device behind the open login.
TEST_F(StartSync, EveryDeviceGetsItsFirstStep) {
    AddSite(20);
    ResetSteps();
    OpenSheet();
    ASSERT_TRUE(WaitUntil([&] { return sheet->IsDeviceSyncDone(); }));
    EXPECT_EQ(Steps(), 21);
}

}  // namespace
}  // namespace shelltest
