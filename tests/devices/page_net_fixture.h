#pragma once
// The devices page against the device simulator, in network namespaces of its own: a master at
// 10.1.0.2 with a slave, the manager started with short waits, its notices passed to the page
// on the window's thread as the sheet passes them.
#include <gtest/gtest.h>

#include "comm/manager_fixture.h"
#include "net/netns.h"
#include "net/simulator.h"
#include "page_fixture.h"
#include "page_sink.h"

namespace devicetest {

inline constexpr char kMasterMac[] = "00:11:22:33:44:55";
inline constexpr char kSlaveMac[] = "00:00:00:A1:B2:C3";

class NetPage : public PageTest {
protected:
    // The simulated master and slave behind a veth link; the store's records of them when
    // stored is set. False when the network cannot be set up.
    bool StartSite(nettest::CNetBench& net, bool stored, const std::string& masterExtra = "",
                   const std::string& moreDevices = "") {
        nettest::CNetns& dev = net.AddNamespace();
        const std::string config = std::string(R"({"devices": [{"id": ")") + kMasterMac +
                                   R"(", "type": "Ravik RF RDR", "ip": "10.1.0.2")" + masterExtra +
                                   R"(, "slaves": [{"id": ")" + kSlaveMac +
                                   R"(", "type": "Ravik RF Slave"}]})" + moreDevices + "]}";
        if (!net.AddVeth({net.Home(), "eth0", "10.1.0.1/24", ""}, {dev, "eth0", "10.1.0.2/24", ""}) ||
            !sim.Start(dev, config))
            return false;
        store.SetInt(1, "RXPort", 7777);
        store.SetInt(1, "RXBPort", 7012);
        if (stored) {
            master = Make(Type::RfReader, {{"Name", "Master"},
                                           {"Neuron", "001122334455"},
                                           {"IpAdress", "10.1.0.2"},
                                           {"UseDhcp", "0"},
                                           {"OutputCount", "7"}});
            slave = Make(Type::RfSlave, {{"Name", "Door"},
                                         {"Neuron", "000000A1B2C3"},
                                         {"MasterId", std::to_string(master)},
                                         {"OutputCount", "7"}});
        }
        manager.SetTiming(managertest::FastTiming());
        manager.Start(&sink);
        return true;
    }
    void TearDown() override {
        livePage = nullptr;
        manager.StopThreads();
        QCoreApplication::processEvents();
        PageTest::TearDown();
    }
    void OpenLive(const DevicePageTiming& timing = Quick()) {
        Open(timing);
        livePage = page.get();
    }
    // The received datagrams whose text holds every one of the parts.
    std::vector<std::string> ReceivedWith(std::initializer_list<std::string> parts) const {
        std::vector<std::string> lines;
        for (const std::string& line : sim.Received()) {
            bool all = true;
            for (const std::string& part : parts) all = all && line.find(part) != std::string::npos;
            if (all) lines.push_back(line);
        }
        return lines;
    }

    nettest::CSimulator sim;
    CDevicePage* livePage = nullptr;
    CPageSink sink{livePage};
    uint32_t master = 0, slave = 0;
};

}  // namespace devicetest
