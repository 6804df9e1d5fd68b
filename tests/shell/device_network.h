#pragma once
// Simulated devices for the shell's tests: a device namespace joined to the test's own by a
// veth link (10.1.0.1 here, 10.1.0.2 there) with the device simulator playing an RF reader
// master and its slave reader, and the store records of that installation.
#include <string>

#include "core/cache.h"
#include "core/crypto.h"
#include "net/netns.h"
#include "net/simulator.h"
#include "support/store_builder.h"

namespace shelltest {

constexpr char kMasterMac[] = "00:11:22:33:44:55";
constexpr char kSlaveMac[] = "00:11:22:33:44:66";

class CDeviceNetwork {
public:
    // The link and the simulator; false when either could not be set up.
    bool Start() {
        // Interface names differ from test to test: a link of an earlier test may still be
        // going away with its namespace.
        static int links = 0;
        m_devices = &m_bench.AddNamespace();
        const std::string home = "lan" + std::to_string(links++);
        return m_bench.AddVeth({m_bench.Home(), home, "10.1.0.1/24", ""},
                               {*m_devices, "eth0", "10.1.0.2/24", ""}) &&
               sim.Start(*m_devices,
                         std::string(R"({"server": "10.1.0.1:7777", "devices": [{"id": ")") + kMasterMac +
                             R"(", "type": "Ravik RF RDR", "ip": "10.1.0.2", "slaves": [{"id": ")" +
                             kSlaveMac + R"(", "type": "Ravik RF Slave"}]}]})");
    }
    nettest::CNetns& Devices() { return *m_devices; }

    // The System record and the master and slave records; the slave's record id.
    static uint32_t MakeInstallation(CCache& store, uint32_t& master) {
        store.CreateRecord("System");
        store.SetInt(1, "UseDhcp", 1);
        store.SetInt(1, "RXPort", 7777);
        store.SetInt(1, "RXBPort", 7012);
        store.SetString(1, "AdminPassword", Ravik2::EncryptPassword(Ravik2::kDefaultAdminPassword));
        const testsupport::CStoreBuilder make(store);
        master =
            make.Device("Ravik RF RDR", "Master",
                        {{"Neuron", "001122334455"}, {"IpAdress", "10.1.0.2"}, {"Subnet", "255.255.255.0"}});
        return make.Record(
            "Ravik RF Slave",
            {{"Name", "Door"}, {"Neuron", "001122334466"}, {"MasterId", std::to_string(master)}});
    }

    nettest::CSimulator sim;

private:
    nettest::CNetBench m_bench;
    nettest::CNetns* m_devices = nullptr;
};

}  // namespace shelltest
