/*
 * Fills a store with a small installation of linked device records before a test and deletes those
 * records after it, with the clock and network replaced by functions the test controls. SetUp
 * builds the devices through Add, which notes each id in m_records; TearDown walks that list. The
 * master comes first because most later records store its id as text in MasterId. The two message
 * helpers stand apart from the store and turn a key-value message into plain text that a test can
 * compare.
 */
#include "device_fixture.h"

#include <cstdlib>

#include "comm/ngdevice.h"
#include "core/cache.h"
#include "core/storeread.h"

namespace devicetest {

// The message name is element 0, and the pairs follow in slot order. Slots with an empty key are
// skipped wherever they lie, so a gap does not end the list; a key with an empty value still
// appears, as "key=".
std::vector<std::string> Pairs(const RavikNG::CKeyValueMessage& message) {
    std::vector<std::string> pairs{message.GetName()};
    for (size_t i = 0; i < RavikNG::CKeyValueMessage::SlotCount; ++i)
        if (!message.KeyAt(i).empty()) pairs.push_back(message.KeyAt(i) + "=" + message.ValueAt(i));
    return pairs;
}

std::string Joined(const RavikNG::CKeyValueMessage& message) {
    std::string text;
    std::vector<std::string> pairs = Pairs(message);
    // Starts at 1 to leave out the name. The bar goes in front of each pair but the first: pairs
    // A=1 and B=2 give "A=1|B=2", and a message without pairs gives an empty text.
    for (size_t i = 1; i < pairs.size(); ++i) text += (i > 1 ? "|" : "") + pairs[i];
    return text;
}

void DeviceStoreTest::SetUp() {
    setenv("TZ", "Europe/Berlin", 1);
    // Reads deviceTime at each call, so a test can move the time on after SetUp.
    services.clock = [this] { return deviceTime.load(); };
    RavikNG::ResetRequestCounter();

    // Hands out the adapters as they are at the call; a test may change the list after SetUp.
    network.adapters = [this] { return adapters; };
    network.preferredSource = [](uint32_t) { return std::string(); };
    // Nothing reaches the system's ARP table: the entry is noted as "ip mac" and reported as
    // added.
    network.addArpEntry = [this](const std::string& ip, const std::string& mac, uint32_t) {
        arpEntries.push_back(ip + " " + mac);
        return true;
    };
    network.hostName = [](std::string& name) {
        name = "corvel-test";
        return true;
    };

    // Record 1 is not entered in m_records, so TearDown leaves it and its port in place.
    if (!store.Exists(1)) store.CreateRecord("System");
    store.SetInt(1, "RXPort", 7777);

    master = Add("Ravik RF RDR", {{"Name", "Master"},
                                  {"Neuron", "000A0B000001"},
                                  {"IpAdress", "192.0.2.50"},
                                  {"UseDhcp", "0"},
                                  {"RSSIThreshold", "5"},
                                  {"MaxNoise", "100"},
                                  {"EventsOnly", "0"},
                                  {"BuzzerStyle", "1"},
                                  {"Sensitivity", "1"},
                                  {"EventServer", "0"}});
    const std::string m = std::to_string(master);
    // Threshold, noise, events and buzzer values differ from the master's, so a value read from
    // the wrong record shows.
    ir = Add("Ravik IR RDR", {{"Neuron", "000A0B000002"},
                              {"MasterId", m},
                              {"RSSIThreshold", "10"},
                              {"MaxNoise", "200"},
                              {"EventsOnly", "1"},
                              {"BuzzerStyle", "2"},
                              {"Sensitivity", "1"}});
    rfSlave = Add("Ravik RF Slave", {{"Neuron", "000A0B000003"},
                                     {"MasterId", m},
                                     {"RSSIThreshold", "0"},
                                     {"MaxNoise", "255"},
                                     {"EventsOnly", "0"},
                                     {"BuzzerStyle", "0"},
                                     {"Sensitivity", "1"}});
    prox = Add("Ravik Proximity", {{"Neuron", "000A0B000004"},
                                   {"MasterId", m},
                                   {"FacilityCode", "1A"},
                                   {"WigandBitLength", "26"},
                                   {"Shabbat", "1"},
                                   {"LongRead", "5"},
                                   {"EnableLongRead", "1"}});
    wiegand = Add("Ravik Wiegand IF", {{"Neuron", "000A0B000005"}, {"MasterId", m}});
    io = Add("Ravik I/O Unit", {{"Neuron", "000A0B000006"}, {"MasterId", m}});
    rdu = Add(
        "Ravik RDU",
        {{"Neuron", "000A0B000007"}, {"MasterId", m}, {"BuzzerStyle", "2"}, {"StartupText", "Hello\nWorld"}});
    lfPrimary = Add("Ravik LF Master", {{"Neuron", "00000B000008"},
                                        {"MasterId", m},
                                        {"Wiegand", "1"},
                                        {"FacilityCode", "1A"},
                                        {"WigandBitLength", "26"},
                                        {"LFId", "12"},
                                        {"Sensitivity", "2"}});
    lfSecondary = Add("Ravik LF Slave", {{"Neuron", "000A0B000009"}, {"MasterId", m}});
    // Has no MasterId, unlike the devices above, and carries its own address and event server.
    espa = Add("Ravik ESPA", {{"Name", "Pager interface"},
                              {"Neuron", "000A0B00000A"},
                              {"IpAdress", "192.0.2.60"},
                              {"UseDhcp", "1"},
                              {"EventServer", "1"},
                              {"EventServerIP", "192.0.2.99"},
                              {"EventServerPort", "4464"}});
    badge = Add("RavikBadge", {{"Neuron", "000080000001"}});
}

void DeviceStoreTest::TearDown() {
    for (uint32_t id : m_records) store.DeleteObject(id);
    m_records.clear();
}

uint32_t DeviceStoreTest::Add(const std::string& type,
                              std::vector<std::pair<std::string, std::string>> fields) {
    uint32_t id = store.CreateRecord(type);
    EXPECT_NE(id, 0u) << type;
    // Noted before the fields are set: the expectations do not stop the function, so a record with
    // a failed field is still deleted.
    m_records.push_back(id);
    for (const auto& [key, value] : fields)
        EXPECT_TRUE(store.SetStdString(id, key, value)) << type << " " << key;
    return id;
}

void DeviceStoreTest::Set(uint32_t id, const std::string& key, const std::string& value) {
    EXPECT_TRUE(store.SetStdString(id, key, value));
}

std::string DeviceStoreTest::Get(uint32_t id, const std::string& key) {
    return Ravik2::Text(store, id, key);
}

}  // namespace devicetest
