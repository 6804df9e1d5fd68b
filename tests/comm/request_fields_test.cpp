// Every key a request builder sends is either a protocol key (its type, ids, the clock, this
// computer's address, what the caller asked for) or a stored field read through its
// declaration. A builder that sends a stored value without its declaration fails here, so a
// field added later cannot skip the check.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

#include "comm/espadevice.h"
#include "comm/iounit.h"
#include "comm/lfdevice.h"
#include "comm/readers.h"
#include "comm/rfmaster.h"
#include "core/cache.h"
#include "core/fielddecl.h"
#include "core/storeread.h"
#include "device_fixture.h"

namespace devicetest {
namespace {

using RavikNG::CKeyValueMessage;
using RavikNG::CNGDevice;

// Keys whose values come from no stored field.
const std::set<std::string> kProtocolKeys = {
    "Type",       "RequestId", "Subtype",    "State",      "Param",  // the request itself
    "Port",       "Duration",  "Repeat",     "ClearStats",           // what the caller asked for
    "Date",       "Time",                                            // the clock
    "ServerIP",   "ReplyIP",   "Source",                             // this computer
    "FileLength", "CheckSum",  "DeviceType",                         // the firmware file, the type
};

class RequestFieldsTest : public DeviceStoreTest {
protected:
    // Every optional part on, so that every stored key a builder can send is sent.
    void SetUp() override {
        DeviceStoreTest::SetUp();
        for (uint32_t m : {master, espa}) {
            Set(m, "UseDhcp", "0");
            Set(m, "Subnet", "255.255.255.0");
            Set(m, "ManualGateway", "1");
            Set(m, "Gateway", "192.0.2.1");
            Set(m, "EventServer", "1");
            Set(m, "EventServerIP", "192.0.2.99");
            Set(m, "EventServerPort", "7012");
        }
    }

    std::vector<std::unique_ptr<CNGDevice>> Devices() {
        std::vector<std::unique_ptr<CNGDevice>> all;
        all.push_back(std::make_unique<RavikNG::CRFReader>(store, master, services));
        all.push_back(std::make_unique<RavikNG::CIRReader>(store, ir, services));
        all.push_back(std::make_unique<RavikNG::CSlaveRFReader>(store, rfSlave, services));
        all.push_back(std::make_unique<RavikNG::CProxReader>(store, prox, services, 1));
        all.push_back(std::make_unique<RavikNG::CWIReader>(store, wiegand, services));
        all.push_back(std::make_unique<RavikNG::CSlaveIOUnit>(store, io, services));
        all.push_back(std::make_unique<RavikNG::CSlaveRDU>(store, rdu, services));
        all.push_back(std::make_unique<RavikNG::CRavikLFPrimary>(store, lfPrimary, services));
        all.push_back(std::make_unique<RavikNG::CRavikLFSecondary>(store, lfSecondary, services));
        all.push_back(std::make_unique<RavikNG::CEspaDevice>(store, espa, services));
        for (auto& device : all) device->LoadFromDatabase();
        return all;
    }
};

using Build = std::function<bool(CNGDevice&, CKeyValueMessage&)>;

std::vector<std::pair<const char*, Build>> Builders() {
    const auto master = [](CNGDevice& d) { return dynamic_cast<RavikNG::CNetworkMaster*>(&d); };
    return {
        {"GetParams", [](CNGDevice& d, CKeyValueMessage& m) { return d.GetParametersRequest(m); }},
        {"SetParams", [](CNGDevice& d, CKeyValueMessage& m) { return d.SetParametersRequest(m); }},
        {"DateTime", [](CNGDevice& d, CKeyValueMessage& m) { return d.SetDateTimeRequest(m); }},
        {"Unregister", [](CNGDevice& d, CKeyValueMessage& m) { return d.UnregisterRequest(m); }},
        {"Activate",
         [](CNGDevice& d, CKeyValueMessage& m) { return d.ActivateOutputRequest(2, 1, 50, "", m); }},
        {"Pulse", [](CNGDevice& d, CKeyValueMessage& m) { return d.PulseOutputRequest("", m); }},
        {"Reset", [](CNGDevice& d, CKeyValueMessage& m) { return d.ResetRequest("", m); }},
        {"Test", [](CNGDevice& d, CKeyValueMessage& m) { return d.TestRequest("", m, 2, 1); }},
        {"BeginUpdate",
         [](CNGDevice& d, CKeyValueMessage& m) {
             d.BeginUpdateFirmware("", "", m);
             return true;
         }},
        {"EndUpdate",
         [](CNGDevice& d, CKeyValueMessage& m) { return d.EndUpdateFirmware("/nonexistent", m); }},
        {"Display",
         [](CNGDevice& d, CKeyValueMessage& m) {
             auto* rdu = dynamic_cast<RavikNG::CSlaveRDU*>(&d);
             return rdu && rdu->DisplayRequest(m);
         }},
        {"ServerAddress",
         [master](CNGDevice& d, CKeyValueMessage& m) {
             return master(d) && master(d)->SetServerAddressRequest(m);
         }},
        {"Address",
         [master](CNGDevice& d, CKeyValueMessage& m) {
             std::string error;
             return master(d) && master(d)->SetReaderAddress(error, m, 1, 1);
         }},
    };
}

TEST_F(RequestFieldsTest, EveryKeySentIsAProtocolKeyOrADeclaredStoredField) {
    size_t built = 0, stored = 0;
    for (auto& device : Devices()) {
        for (const auto& [name, build] : Builders()) {
            SCOPED_TRACE(Ravik2::Text(store, device->GetRecordId(), "ProgramId") + " " + name);
            CKeyValueMessage message;
            if (!build(*device, message)) {
                EXPECT_EQ(device->TakeRefusal(), "")
                    << "the fixture's values are all within their declarations";
                continue;
            }
            ++built;
            for (size_t i = 0; i < CKeyValueMessage::SlotCount; ++i) {
                const std::string key = message.KeyAt(i);
                if (key.empty()) continue;
                if (message.IsStored(key)) {
                    ++stored;
                    continue;
                }
                EXPECT_TRUE(kProtocolKeys.count(key))
                    << key << "=" << message.ValueAt(i) << " is sent without a declaration";
            }
        }
    }
    EXPECT_GT(built, 60u);
    EXPECT_GT(stored, 60u);
}

// Every stored field the builders read has a declaration for every record type that has it.
TEST_F(RequestFieldsTest, EveryDeviceFieldSentIsDeclaredForItsType) {
    const std::pair<const char*, std::vector<const char*>> fields[] = {
        {"Ravik RF RDR",
         {"Neuron", "RSSIThreshold", "MaxNoise", "EventsOnly", "BuzzerStyle", "Sensitivity", "UseDhcp",
          "IpAdress", "Subnet", "ManualGateway", "Gateway", "EventServer", "EventServerIP",
          "EventServerPort"}},
        {"Ravik ESPA",
         {"Neuron", "UseDhcp", "IpAdress", "Subnet", "ManualGateway", "Gateway", "EventServer",
          "EventServerIP", "EventServerPort"}},
        {"Ravik Proximity",
         {"Neuron", "Shabbat", "LongRead", "WigandBitLength", "FacilityCode", "RSSIThreshold"}},
        {"Ravik RDU", {"Neuron", "BuzzerStyle", "StartupText"}},
        {"Ravik LF Master", {"Neuron", "FacilityCode", "WigandBitLength", "LFId"}},
        {"System", {"RXPort", "RXBPort"}},
    };
    for (const auto& [type, keys] : fields)
        for (const char* key : keys)
            EXPECT_NE(Ravik2::FindFieldDecl(type, key), nullptr) << type << " " << key;
}

// Telling a master where the tool listens (before a download or an upgrade) adds a neighbour
// entry for its stored address: never for a broadcast, network or zero address, whose entry
// would outlive the program and turn every broadcast into a unicast to one device.
TEST_F(RequestFieldsTest, NoNeighbourEntryForABroadcastNetworkOrZeroAddress) {
    const std::pair<const char*, const char*> cases[] = {
        {"192.0.2.255", "broadcast address"},     {"192.0.2.0", "network address"},
        {"255.255.255.255", "broadcast address"}, {"0.0.0.0", "no address of its own stored"},
        {"", "no address of its own stored"},
    };
    for (const char* subnet : {"", "255.255.255.0"}) {
        for (const auto& [address, reason] : cases) {
            SCOPED_TRACE(std::string(address) + " behind " + subnet);
            Set(master, "Subnet", subnet);
            Set(master, "IpAdress", address);
            RavikNG::CRFReader reader(store, master, services);
            reader.LoadFromDatabase();
            CKeyValueMessage message;
            EXPECT_FALSE(reader.SetServerAddressRequest(message));
            EXPECT_EQ(message.Count(), 0u);
            EXPECT_NE(reader.TakeRefusal().find(reason), std::string::npos);
            EXPECT_TRUE(arpEntries.empty());
        }
    }
    Set(master, "IpAdress", "192.0.2.50");
    RavikNG::CRFReader reader(store, master, services);
    reader.LoadFromDatabase();
    CKeyValueMessage message;
    EXPECT_TRUE(reader.SetServerAddressRequest(message));
    EXPECT_EQ(arpEntries, std::vector<std::string>{"192.0.2.50 00:0A:0B:00:00:01"});
}

}  // namespace
}  // namespace devicetest
