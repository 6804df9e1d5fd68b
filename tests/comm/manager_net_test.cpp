// The device manager against the device simulator over veth links, each test in network
// namespaces of its own: synchronisation, time-outs, the device scan, badge reports and stop.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <atomic>
#include <thread>

#include "core/debugout.h"
#include "manager_fixture.h"
#include "net/netns.h"
#include "net/simulator.h"

using namespace managertest;
using RavikNG::CReaderManager;

namespace {

const char kMasterId[] = "00:11:22:33:44:55";
const char kSlaveId[] = "00:11:22:33:44:66";

// The store of a master (DHCP on, so its chain starts with the address) and one slave reader.
struct Installation {
    uint32_t master = 0;
    uint32_t slave = 0;
};
Installation MakeInstallation(CCache& store) {
    store.CreateRecord("System");
    store.SetInt(1, "UseDhcp", 1);
    store.SetInt(1, "RXPort", 7777);
    store.SetInt(1, "RXBPort", 7012);
    Installation site;
    site.master = MakeRecord(store, "Ravik RF RDR",
                             {{"Name", "Master"},
                              {"Neuron", "001122334455"},
                              {"IpAdress", "10.1.0.2"},
                              {"Subnet", "255.255.255.0"},
                              {"UseDhcp", "1"},
                              {"RSSIThreshold", "5"},
                              {"MaxNoise", "100"}});
    site.slave = MakeRecord(store, "Ravik RF Slave",
                            {{"Name", "Door"},
                             {"Neuron", "001122334466"},
                             {"MasterId", std::to_string(site.master)},
                             {"RSSIThreshold", "7"},
                             {"MaxNoise", "90"},
                             {"BuzzerStyle", "1"}});
    return site;
}

// The home namespace at 10.1.0.1 with the simulated master and slave at 10.1.0.2.
std::string SimulatorConfig() {
    return std::string(R"({"devices": [{"id": ")") + kMasterId +
           R"(", "type": "Ravik RF RDR", "ip": "10.1.0.2", "slaves": [{"id": ")" + kSlaveId +
           R"(", "type": "Ravik RF Slave"}]}]})";
}

// The device namespace linked to the home namespace, with the simulator playing master and
// slave; nullptr when it cannot be set up.
nettest::CNetns* StartDevices(nettest::CNetBench& net, nettest::CSimulator& sim) {
    nettest::CNetns& dev = net.AddNamespace();
    const bool ready =
        net.AddVeth({net.Home(), "eth0", "10.1.0.1/24", ""}, {dev, "eth0", "10.1.0.2/24", ""}) &&
        sim.Start(dev, SimulatorConfig());
    return ready ? &dev : nullptr;
}

// Starts the manager with the test's clock and without the product's pauses.
void StartWithClock(CReaderManager& manager, testsupport::CNoticeRecorder& sink, std::atomic<uint32_t>& now,
                    const RavikNG::ManagerTiming& timing = FastTiming()) {
    manager.SetClock([&now] { return now.load(); });
    manager.SetTiming(timing);
    manager.Start(&sink);
}

// The timing of a test that runs the expiry of pending requests itself: the transfer thread,
// which runs it otherwise, does not wake within a test.
RavikNG::ManagerTiming SteppedExpiryTiming() {
    RavikNG::ManagerTiming timing = FastTiming();
    timing.transferPeriodMs = 24 * 60 * 60 * 1000;
    return timing;
}

// How the answer to the test command of MarkTheWire begins in the notice lines.
const char kMarkReply[] = "reply <Ravik> <Type>Command</Type>";

// Sends a test command to the master and waits for its answer. Requests leave in the order sent
// through one queue and socket, the simulator logs and answers them in the order received, and
// the receive thread handles one port's datagrams in order: once that answer is here, whatever
// the manager sent before it was logged by the simulator, and whatever the simulator sent before
// it was handled. Returns the notice lines before the answer.
std::vector<std::string> MarkTheWire(CReaderManager& manager, testsupport::CNoticeRecorder& sink,
                                     uint32_t master) {
    const size_t marks = sink.Lines(kMarkReply).size();
    manager.TestDevice(master, 0, 0);
    std::vector<std::string> lines;
    if (!sink.WaitFor(kMarkReply, marks + 1, 60000)) {
        ADD_FAILURE() << "no answer to the test command";
        return lines;
    }
    for (const auto& line : sink.Lines()) {
        if (line.rfind(kMarkReply, 0) == 0) break;
        lines.push_back(line);
    }
    return lines;
}

// The requests of the type for the device that the simulator received.
size_t CountReceived(const nettest::CSimulator& sim, const char* type, const char* device) {
    size_t count = 0;
    for (const auto& line : sim.Received())
        if (line.find(std::string("\"") + type + '"') != std::string::npos &&
            line.find(device) != std::string::npos)
            ++count;
    return count;
}

// Master and slave synchronise step by step: the master 4, 5, 6, the slave 5, 6. A reading back
// that differs from the configuration gives the reader's mismatch text.
TEST(ManagerNet, SynchronisationOfMasterAndSlave) {
    nettest::RunInNetns([](nettest::CNetBench& net) {
        CCache store;
        nettest::CSimulator sim;
        ASSERT_TRUE(StartDevices(net, sim));
        const Installation site = MakeInstallation(store);

        testsupport::CNoticeRecorder sink;
        CReaderManager manager{store};
        manager.SetTiming(FastTiming());
        manager.Start(&sink);
        ASSERT_TRUE(sink.WaitFor("result", 5));
        const std::string m = std::to_string(site.master), s = std::to_string(site.slave);
        auto results = sink.Lines("result");
        std::vector<std::string> masterSteps, slaveSteps;
        for (const auto& line : results) {
            if (line.rfind("result " + m + " ", 0) == 0)
                masterSteps.push_back(line.substr(line.find("step")));
            if (line.rfind("result " + s + " ", 0) == 0) slaveSteps.push_back(line.substr(line.find("step")));
        }
        EXPECT_EQ(masterSteps, (std::vector<std::string>{"step=4 result=1 text=Successful",
                                                         "step=5 result=1 text=Successful",
                                                         "step=6 result=1 text=Successful"}));
        EXPECT_EQ(slaveSteps, (std::vector<std::string>{"step=5 result=1 text=Successful",
                                                        "step=6 result=1 text=Successful"}));
        EXPECT_EQ(Field(store, site.slave, "SoftwareVersion"), "1.0.0");

        // The slave's configuration changes behind its back: reading back fails with the text.
        store.SetInt(site.slave, "RSSIThreshold", 8);
        sink.Clear();
        manager.SyncDevice(site.slave, RavikNG::kStepParametersRead);
        ASSERT_TRUE(sink.WaitFor("result", 1));
        EXPECT_EQ(sink.Lines("result")[0], "result " + s + " step=6 result=0 text=Fail to synchronize Rssi");
        manager.StopThreads();

        // The requests reached the devices over the wire as sent.
        EXPECT_GT(CountReceived(sim, "SetParams", kSlaveId), 0u);
    });
}

// A silent slave: its step is tried four times, each time-out reported once 10 s of the injected
// clock have passed, and then the chain ends: no fifth request, and no further report however
// much later. The test runs the expiry pass itself after each step of the clock.
TEST(ManagerNet, SilentDeviceGetsItsTriesAndTimeOuts) {
    nettest::RunInNetns([](nettest::CNetBench& net) {
        CCache store;
        nettest::CSimulator sim;
        ASSERT_TRUE(StartDevices(net, sim));
        ASSERT_NE(
            sim.Command(std::string(R"({"cmd": "mode", "device": ")") + kSlaveId + R"(", "mode": "silent"})"),
            "");
        const Installation site = MakeInstallation(store);

        std::atomic<uint32_t> now{5000};
        testsupport::CNoticeRecorder sink;
        CReaderManager manager{store};
        StartWithClock(manager, sink, now, SteppedExpiryTiming());
        ASSERT_TRUE(sink.WaitFor("result " + std::to_string(site.master) + " step=6", 1));

        const std::string failure =
            "result " + std::to_string(site.slave) + " step=5 result=0 text=Fail to get response from reader";
        for (size_t tries = 1; tries <= 4; ++tries) {
            now += 10000;  // exactly the time-out: not yet expired
            manager.ExpirePendingRequests();
            ASSERT_EQ(sink.Lines(failure).size(), tries - 1) << "failure " << tries;
            now += 1;
            manager.ExpirePendingRequests();
            ASSERT_EQ(sink.Lines(failure).size(), tries) << "failure " << tries;
        }
        now += 20000;
        manager.ExpirePendingRequests();
        EXPECT_EQ(sink.Lines(failure).size(), 4u);
        EXPECT_EQ(Field(store, site.slave, "SyncAttempt"), "3");

        // A retry leaves before its failure is told: a fifth request would have reached the
        // simulator before the mark.
        MarkTheWire(manager, sink, site.master);
        manager.StopThreads();
        EXPECT_EQ(CountReceived(sim, "SetParams", kSlaveId), 4u);
    });
}

// The kind of each notice line ("reply" for a reply, the whole line for the rest).
std::vector<std::string> NoticeKinds(const std::vector<std::string>& lines) {
    std::vector<std::string> kinds;
    for (const auto& line : lines) kinds.push_back(line.rfind("reply ", 0) == 0 ? "reply" : line);
    return kinds;
}

// Against the simulator: a doubled reply and a late one are handled once, a power-up after new
// firmware resynchronises the device, and the loader's power-up readdresses its master. Every
// notice reaches the sink once, in order.
TEST(ManagerNet, DoubledAndLateRepliesAndPowerUps) {
    nettest::RunInNetns([](nettest::CNetBench& net) {
        CCache store;
        nettest::CSimulator sim;
        ASSERT_TRUE(StartDevices(net, sim));
        const Installation site = MakeInstallation(store);
        std::atomic<uint32_t> now{5000};
        testsupport::CNoticeRecorder sink;
        CReaderManager manager{store};
        StartWithClock(manager, sink, now);
        ASSERT_TRUE(sink.WaitFor("result", 5));
        const std::string m = "result " + std::to_string(site.master),
                          s = "result " + std::to_string(site.slave);
        // A late answer comes 3 s after its request: long after the time-out the test brings
        // about at once (by the clock) has been seen, however loaded the machine.
        const auto mode = [&](const char* device, const char* how) {
            return sim.Command(std::string(R"({"cmd": "mode", "device": ")") + device + R"(", "mode": ")" +
                               how + R"(", "delay_ms": 3000})");
        };
        // What the manager told until the simulator answered everything before a later request.
        const auto told = [&] { return NoticeKinds(MarkTheWire(manager, sink, site.master)); };

        // Answered twice: one reply, one result.
        ASSERT_NE(mode(kSlaveId, "twice"), "");
        sink.Clear();
        manager.SyncDevice(site.slave, RavikNG::kStepParametersRead);
        ASSERT_TRUE(sink.WaitFor(s + " step=6", 1));
        EXPECT_EQ(told(), (std::vector<std::string>{"reply", s + " step=6 result=1 text=Successful"}));

        // Answered after the request timed out: the late answer is dropped, the retry's counts.
        ASSERT_NE(mode(kSlaveId, "late"), "");
        sink.Clear();
        manager.SyncDevice(site.slave, RavikNG::kStepParametersRead);
        now += 10001;
        ASSERT_TRUE(sink.WaitFor(s + " step=6 result=1", 1));
        EXPECT_EQ(told(),
                  (std::vector<std::string>{s + " step=6 result=0 text=Fail to get response from reader",
                                            "reply", s + " step=6 result=1 text=Successful"}));

        // New firmware runs: the slave reads back, the master starts again from its address.
        ASSERT_NE(mode("*", "normal"), "");
        store.SetInt(site.slave, "ChangeFirmware", 1);
        store.SetInt(site.master, "ChangeFirmware", 1);
        sink.Clear();
        ASSERT_NE(sim.Command(std::string(R"({"cmd": "powerup", "device": ")") + kSlaveId +
                              R"(", "software": "2.0", "to": "10.1.0.1:7777"})"),
                  "");
        ASSERT_TRUE(sink.WaitFor(s, 1));
        ASSERT_NE(sim.Command(std::string(R"({"cmd": "powerup", "device": ")") + kMasterId +
                              R"(", "software": "2.0", "to": "10.1.0.1:7777"})"),
                  "");
        ASSERT_TRUE(sink.WaitFor(m + " step=6", 1));
        EXPECT_EQ(told(), (std::vector<std::string>{"reply", s + " step=6 result=1 text=Successful", "reply",
                                                    m + " step=4 result=1 text=Successful", "reply",
                                                    m + " step=5 result=1 text=Successful", "reply",
                                                    m + " step=6 result=1 text=Successful"}));
        EXPECT_EQ(Field(store, site.slave, "ChangeFirmware"), "0");
        EXPECT_EQ(Field(store, site.master, "ChangeFirmware"), "0");

        // The loader runs: the master is told its fixed address, by broadcast and without a
        // request id, so its answer reports nothing.
        const size_t before = sim.Received().size();
        sink.Clear();
        ASSERT_NE(sim.Command(std::string(R"({"cmd": "powerup", "device": ")") + kMasterId +
                              R"(", "software": "IAP 1.0", "to": "10.1.0.1:7777"})"),
                  "");
        const auto received = sim.WaitReceived(before + 1);
        ASSERT_GT(received.size(), before);
        const std::string& request = received[before];
        EXPECT_NE(request.find(R"(["Type", "IPChangeRequest"])"), std::string::npos) << request;
        EXPECT_NE(request.find(R"(["NewIP", "10.1.0.2"])"), std::string::npos) << request;
        EXPECT_EQ(request.find("RequestId"), std::string::npos) << request;
        EXPECT_NE(request.find("\"port\": 7011"), std::string::npos) << request;
        EXPECT_TRUE(told().empty());
        manager.StopThreads();
    });
}

// Two scans, the second once the first is answered, leave through both adapters of a computer
// without a default route, and every device's answers become scan results. The devices on the
// second link have no route to the first: each copy of a broadcast that names the address to
// answer to (the scan, and the address request of an interface that takes its address by DHCP)
// names its own link's address.
TEST(ManagerNet, ScanThroughEveryAdapter) {
    nettest::RunInNetns([](nettest::CNetBench& net) {
        CCache store;
        nettest::CNetns& dev1 = net.AddNamespace();
        nettest::CNetns& dev2 = net.AddNamespace();
        ASSERT_TRUE(net.AddVeth({net.Home(), "eth0", "10.1.0.1/24", ""}, {dev1, "eth0", "10.1.0.2/24", ""}));
        ASSERT_TRUE(net.AddVeth({net.Home(), "eth1", "10.2.0.1/24", ""}, {dev2, "eth0", "10.2.0.2/24", ""}));
        nettest::CSimulator sim1, sim2;
        ASSERT_TRUE(sim1.Start(dev1, SimulatorConfig()));
        ASSERT_TRUE(sim2.Start(
            dev2, R"({"devices": [{"id": "00:11:22:33:44:77", "type": "Ravik ESPA", "ip": "10.2.0.2"}]})"));
        store.CreateRecord("System");
        // Its address is not known yet: the start asks for it by broadcast (step 4).
        const uint32_t espa = MakeRecord(store, "Ravik ESPA",
                                         {{"Name", "Pagers"}, {"Neuron", "001122334477"}, {"UseDhcp", "1"}});

        testsupport::CNoticeRecorder sink;
        CReaderManager manager{store};
        manager.SetTiming(FastTiming());
        manager.Start(&sink);
        manager.DeviceScan();
        ASSERT_TRUE(sink.WaitFor("scan", 3));
        manager.DeviceScan();
        ASSERT_TRUE(sink.WaitFor("scan", 6));
        const std::string address = "result " + std::to_string(espa) + " step=4";
        ASSERT_TRUE(sink.WaitFor(address, 1));
        manager.StopThreads();
        EXPECT_EQ(sink.Lines(address), std::vector<std::string>{address + " result=1 text=Successful"});
        EXPECT_EQ(Field(store, espa, "IpAdress"), "10.2.0.2");

        const struct {
            nettest::CSimulator& sim;
            const char* reply;
        } links[] = {{sim1, R"(["ReplyIP", "10.1.0.1"])"}, {sim2, R"(["ReplyIP", "10.2.0.1"])"}};
        for (const auto& link : links) {
            size_t scans = 0, addressRequests = 0;
            for (const auto& line : link.sim.WaitReceived(3)) {
                const bool scan = line.find(R"(["Type", "DeviceScan"])") != std::string::npos;
                const bool addressRequest = line.find(R"(["Type", "IPChangeRequest"])") != std::string::npos;
                scans += scan;
                addressRequests += addressRequest;
                if (scan || addressRequest) {
                    EXPECT_NE(line.find("\"port\": 7011"), std::string::npos) << line;
                    EXPECT_NE(line.find(link.reply), std::string::npos) << line;
                }
            }
            EXPECT_EQ(scans, 2u) << link.reply;
            EXPECT_EQ(addressRequests, 1u) << link.reply;
        }
        std::map<std::string, int> seen;
        for (const auto& line : sink.Lines("scan")) ++seen[line];
        EXPECT_EQ(seen["scan id=00:11:22:33:44:55 mac=00:11:22:33:44:55 ip=10.1.0.2 type=Ravik RF RDR "
                       "version=1.0.0 lp=1 foreign=0"],
                  2);
        EXPECT_EQ(seen["scan id=00:11:22:33:44:66 mac=00:11:22:33:44:55 ip=10.1.0.2 type=Ravik RF Slave "
                       "version=1.0.0 lp=0 foreign=0"],
                  2);
        EXPECT_EQ(seen["scan id=00:11:22:33:44:77 mac=00:11:22:33:44:77 ip=10.2.0.2 type=Ravik ESPA "
                       "version=1.0.0 lp=1 foreign=0"],
                  2);
    });
}

// Badge reports arrive through the receive thread; stopping while a device floods the port ends
// every thread in time.
TEST(ManagerNet, BadgeReportsAndStopUnderFlood) {
    nettest::RunInNetns([](nettest::CNetBench& net) {
        CCache store;
        nettest::CSimulator sim;
        nettest::CNetns* dev = StartDevices(net, sim);
        ASSERT_TRUE(dev);
        const Installation site = MakeInstallation(store);
        const uint32_t badge = MakeRecord(store, "RavikBadge", {{"Neuron", "000000001A2B"}});

        std::vector<std::string> debug;
        std::mutex debugMutex;
        Ravik2::SetDebugOutputSink([&](const std::string& line) {
            std::lock_guard<std::mutex> guard(debugMutex);
            if (line.find("did not end") != std::string::npos) debug.push_back(line);
        });
        testsupport::CNoticeRecorder sink;
        CReaderManager manager{store};
        manager.SetTiming(FastTiming());
        manager.Start(&sink);
        const CStoreChanges started = store.GetChangeCount();
        ASSERT_NE(sim.Command(std::string(R"({"cmd": "badge", "device": ")") + kSlaveId +
                              R"(", "badge": "1A2B", "buttons": 2, "to": "10.1.0.1:7777"})"),
                  "");
        ASSERT_TRUE(sink.WaitFor("badge", 1));
        // The badge's "LastSeen" the receive thread wrote counts as caused by the device.
        EXPECT_GT(store.GetChangeCount().device, started.device);
        EXPECT_EQ(store.GetChangeCount().committed, started.committed);
        ASSERT_NE(sim.Command(std::string(R"({"cmd": "badge", "device": ")") + kMasterId +
                              R"(", "badge": "FFFF", "to": "10.1.0.1:7012"})"),
                  "");
        ASSERT_TRUE(sink.WaitFor("badge", 2));
        const auto badges = sink.Badges();
        EXPECT_EQ(badges[0].reader, site.slave);
        EXPECT_EQ(badges[0].badgeRecord, badge);
        EXPECT_EQ(badges[0].buttons, 2u);
        EXPECT_EQ(badges[1].reader, site.master);
        EXPECT_EQ(badges[1].badgeRecord, 0u);

        // A flood of badge reports from the device's side.
        std::atomic<bool> flooding{true};
        const std::string report =
            Message({{"Type", "BadgeMessage"}, {"DeviceId", kSlaveId}, {"Id", "1A2B"}});
        const int fd = dev->Enter([] { return socket(AF_INET, SOCK_DGRAM, 0); });
        ASSERT_GE(fd, 0);
        std::thread flood([&] {
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(7777);
            inet_pton(AF_INET, "10.1.0.1", &to.sin_addr);
            while (flooding)
                sendto(fd, report.c_str(), report.size() + 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        });
        ASSERT_TRUE(sink.WaitFor("badge", 200));
        manager.StopThreads();
        flooding = false;
        flood.join();
        close(fd);
        Ravik2::SetDebugOutputSink({});
        EXPECT_TRUE(debug.empty()) << debug.front();
        EXPECT_FALSE(manager.DeviceExists(site.master));
    });
}

}  // namespace
