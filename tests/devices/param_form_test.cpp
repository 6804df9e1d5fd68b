// The device properties form without widgets: what each type shows, what a record shows and
// hands back, the checks of OK in their order, and "MasterId" written only by a passing OK.
#include <gtest/gtest.h>

#include "core/store_util.h"
#include "devices/deviceparamform.h"
#include "devices/devicestext.h"
#include "devices/lfsetupform.h"
#include "param_cases.h"

namespace devicetest {
namespace {

using namespace Devices;

class ParamForm : public DeviceFormTest {};

TEST_F(ParamForm, EachTypeShowsItsControls) {
    for (const ViewCase& c : ViewCases()) {
        SCOPED_TRACE(c.name);
        const uint32_t id = Make(c.type, {{"Name", "D"}, {"IsReader", c.isReader}});
        const DeviceView v = CDeviceParamForm(store, offline).Load(id).view;
        EXPECT_EQ(v.rssi, c.rssi);
        EXPECT_EQ(v.buzzer, c.buzzer);
        EXPECT_EQ(v.sensitivity, c.sensitivity);
        EXPECT_EQ(v.readerGroup, c.readerGroup);
        EXPECT_EQ(v.longRead, c.longRead);
        EXPECT_EQ(v.ipGroup, c.ipGroup);
        EXPECT_EQ(v.eventServerGroup, c.eventServerGroup);
        EXPECT_EQ(v.masterList, c.masterList);
        EXPECT_EQ(v.inputEnableEnabled, c.inputEnableEnabled);
        EXPECT_EQ(v.eventServerIpEnabled, c.eventServerIpEnabled);
        EXPECT_EQ(v.defaultMessage, c.defaultMessage != nullptr);
        if (c.defaultMessage) {
            EXPECT_EQ(GetResourceString(v.defaultMessageText), c.defaultMessage);
        }
    }
}

TEST_F(ParamForm, OpeningAndResults) {
    CDeviceParamForm form(store, offline);
    for (const OpenCase& c : OpenCases()) {
        SCOPED_TRACE(c.name);
        const uint32_t id = MakeCase(make, c);
        const DeviceParamRow row = form.Load(id);
        EXPECT_EQ(row.deviceId, c.shownId);
        EXPECT_EQ(row.idMask.size(), c.shownId.size());
        EXPECT_FALSE(form.Check(row));
        const auto results = ResultFields(form.Results(row));
        ASSERT_EQ(results.size(), 16u);
        std::map<std::string, std::string> handed(results.begin(), results.end());
        for (const auto& [key, value] : c.results) EXPECT_EQ(handed[key], value) << key;
        if (c.results.size() == 16) {
            // The order the devices page writes them in.
            const char* const order[] = {
                "Neuron",        "Name",        "RSSIThreshold", "BuzzerStyle",     "Sensitivity",
                "UseDhcp",       "IpAdress",    "Subnet",        "Gateway",         "ManualGateway",
                "InputEnable",   "EventServer", "EventServerIP", "EventServerPort", "LongRead",
                "EnableLongRead"};
            for (size_t i = 0; i < 16; ++i) EXPECT_EQ(results[i].first, order[i]);
        }
    }
}

TEST_F(ParamForm, OkChecksInOrder) {
    struct Case {
        const char* name;
        std::string typedName, rssi, port;
        int textId;
        int field;
        Forms::Shown shown = Forms::Shown::Error;
    };
    const Case cases[] = {
        {"plain name", "Door 1", "0", "0", 0, -1},
        {"comma", "Door,1", "0", "0", IDS_NAME_INVALID, kFieldName},
        {"colon", "Door:1", "0", "0", IDS_NAME_INVALID, kFieldName},
        {"erased name", "", "0", "0", IDS_NAME_EMPTY, kFieldName},
        {"blanks only", "  \t ", "0", "0", IDS_NAME_EMPTY, kFieldName},
        {"zeros", "Door", "000", "7012", 0, -1},
        {"pasted x5", "Door", "x5", "0", 0, kFieldRssi, Forms::Shown::Silent},
        {"pasted -3", "Door", "-3", "0", 0, kFieldRssi, Forms::Shown::Silent},
        {"silent before the name", "", "-3", "0", 0, kFieldRssi, Forms::Shown::Silent},
        {"empty rssi", "Door", "", "0", IDS_NUMBER_UNREADABLE, kFieldRssi},
        {"empty port", "Door", "5", "", IDS_NUMBER_UNREADABLE, kFieldPort},
        {"name before an empty field", "", "", "0", IDS_NAME_EMPTY, kFieldName},
        {"too large", "Door", "4294967296", "0", IDS_NUMBER_UNREADABLE, kFieldRssi},
        {"largest a reader and a port take", "Door", "255", "65535", 0, -1},
        {"a 32-bit RSSI filter the reader never gets", "Door", "4294967295", "0", IDS_RSSI_INVALID,
         kFieldRssi},
        {"a port above 16 bits", "Door", "0", "65536", IDS_PORT_INVALID, kFieldPort},
        {"trailing letters", "Door", "5x", "0", IDS_NUMBER_UNREADABLE, kFieldRssi},
    };
    CDeviceParamForm form(store, offline);
    const uint32_t id =
        Make(Type::RfReader, {{"Name", "Gate"}, {"Neuron", "0012AB34CD56"}, {"UseDhcp", "1"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceParamRow row = form.Load(id);
        row.name = c.typedName;
        row.rssi = c.rssi;
        row.port = c.port;
        const Forms::Refusal refusal = form.Check(row);
        EXPECT_EQ(refusal.textId, c.textId);
        EXPECT_EQ(refusal.column, c.field);
        EXPECT_EQ(static_cast<bool>(refusal), c.field >= 0);
        EXPECT_EQ(refusal.shown, c.shown);
        if (c.textId > 0) {
            EXPECT_EQ(refusal.text, GetResourceString(c.textId));
        }
    }
}

// Ids and addresses no device can have are refused on OK, naming the field, and Save writes
// nothing: an id of zeros (the store's "no id"; a bus device's last 24 bits are its key in the
// master's image, where 0 is the master), an address a master cannot live at, no address without
// DHCP, port 0 while the event server is on.
TEST_F(ParamForm, IdsAndAddressesNoDeviceCanHave) {
    struct Case {
        const char* name;
        bool master;
        std::vector<std::pair<std::string DeviceParamRow::*, std::string>> typed;
        bool useDhcp, eventServer;
        int textId, field;
        const char* text = nullptr;  // the box's text, where it names what was typed
    };
    using R = DeviceParamRow;
    const Case cases[] = {
        {"slave id of zeros",
         false,
         {{&R::deviceId, "000000"}},
         false,
         false,
         IDS_DEVICE_ID_INCOMPLETE,
         kFieldDeviceId,
         "The Device ID is empty or incomplete: please enter all of its digits."},
        {"slave id whose last 24 bits are zeros",
         false,
         {{&R::deviceId, "01000000"}},
         false,
         false,
         IDS_DEVICE_ID_INCOMPLETE,
         kFieldDeviceId},
        {"master id of zeros",
         true,
         {{&R::deviceId, "00:00:00:00:00:00"}},
         false,
         false,
         IDS_DEVICE_ID_INCOMPLETE,
         kFieldDeviceId},
        {"slave id", false, {{&R::deviceId, "A1B2C3"}}, false, false, 0, -1},
        // Last 8 digits all F: a master reads the id as any device.
        {"master id ending in FFFFFFFF",
         true,
         {{&R::deviceId, "00:01:FF:FF:FF:FF"}},
         false,
         false,
         IDS_DEVICE_ID_ANY,
         kFieldDeviceId,
         "The Device ID 0001FFFFFFFF ends in FFFFFFFF, which a master reads as any device. Give the device "
         "another Device ID."},
        {"broadcast of the subnet",
         true,
         {{&R::ip, "10.77.255.255"}, {&R::subnet, "255.255.0.0"}},
         false,
         false,
         IDS_BROADCAST_ADDRESS,
         kFieldIp,
         "IP Address: 10.77.255.255 is a broadcast address: no device can have it."},
        {"broadcast to all",
         true,
         {{&R::ip, "255.255.255.255"}},
         true,
         false,
         IDS_BROADCAST_ADDRESS,
         kFieldIp},
        {"network address",
         true,
         {{&R::ip, "10.77.0.0"}, {&R::subnet, "255.255.0.0"}},
         false,
         false,
         IDS_NETWORK_ADDRESS,
         kFieldIp,
         "IP Address: 10.77.0.0 is the network address of its subnet: no device can have it."},
        {"mask with a gap",
         true,
         {{&R::subnet, "255.0.255.0"}},
         false,
         false,
         IDS_MASK_INVALID,
         kFieldSubnet,
         "Subnet Mask: 255.0.255.0 is no subnet mask: its ones must all come first, as in 255.255.255.0."},
        {"no address without DHCP",
         true,
         {{&R::ip, "0.0.0.0"}},
         false,
         false,
         IDS_MASTER_ADDRESS_NONE,
         kFieldIp},
        {"blank address without DHCP", true, {{&R::ip, ""}}, false, false, IDS_MASTER_ADDRESS_NONE, kFieldIp},
        {"blank address with DHCP", true, {{&R::ip, ""}}, true, false, 0, -1},
        {"last host of the subnet",
         true,
         {{&R::ip, "10.77.255.254"}, {&R::subnet, "255.255.0.0"}},
         false,
         false,
         0,
         -1},
        {"port 0 with the event server on",
         true,
         {{&R::port, "0"}},
         false,
         true,
         IDS_EVENT_PORT_NONE,
         kFieldPort,
         "Event Server Port: please enter a number from 1 to 65535 while Set Event Server is on."},
        {"port 0 with the event server off", true, {{&R::port, "0"}}, false, false, 0, -1},
    };
    CDeviceParamForm form(store, offline);
    const uint32_t master = Make(Type::RfReader, {{"Name", "Gate"},
                                                  {"Neuron", "0012AB34CD56"},
                                                  {"IpAdress", "10.77.68.5"},
                                                  {"Subnet", "255.255.255.0"},
                                                  {"EventServerPort", "7012"}});
    const uint32_t slave =
        Make(Type::RfSlave, {{"Name", "Door"}, {"IsReader", "1"}, {"Neuron", "000000A1B2C4"}});
    const char* const keys[] = {"Neuron", "IpAdress", "Subnet", "UseDhcp", "EventServer", "EventServerPort"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t id = c.master ? master : slave;
        DeviceParamRow row = form.Load(id);
        for (const auto& [field, text] : c.typed) row.*field = text;
        row.useDhcp = c.useDhcp;
        row.eventServer = c.eventServer;
        const Forms::Refusal refusal = form.Check(row);
        EXPECT_EQ(refusal.textId, c.textId);
        EXPECT_EQ(refusal.column, c.field);
        if (c.text) {
            EXPECT_EQ(refusal.text, c.text);
        }
        if (!c.textId) continue;
        std::vector<std::string> before;
        for (const char* key : keys) before.push_back(Field(id, key));
        Forms::Refusal saved;
        EXPECT_FALSE(form.Save(id, row, {}, saved));
        EXPECT_EQ(saved.textId, c.textId);
        for (size_t i = 0; i < std::size(keys); ++i) EXPECT_EQ(Field(id, keys[i]), before[i]) << keys[i];
    }
}

// A port of 0 left as shown keeps the event server as stored: a freshly scanned ESPA interface
// (its box shown ticked, no event server stored) is renamed without a port and stays without
// an event server, so no port 0 is sent. A port or box the operator changes, or an event server
// already on, is checked as the device would be sent it.
TEST_F(ParamForm, AnEventServerNeverSetNeedsNoPortToRename) {
    struct Case {
        const char* name;
        bool espa;
        const char* storedServer;  // the record's "EventServer"
        const char* port;          // typed, nullptr: left as shown
        bool untick, tick;
        int textId;
        const char* eventServer = nullptr;  // written
        const char* eventPort = nullptr;
    };
    const Case cases[] = {
        {"scanned ESPA renamed", true, nullptr, nullptr, false, false, 0, "0", "0"},
        {"scanned ESPA given a port", true, nullptr, "7012", false, false, 0, "1", "7012"},
        {"scanned ESPA, port typed as 0", true, nullptr, "00", false, false, IDS_EVENT_PORT_NONE},
        {"scanned ESPA, port erased", true, nullptr, "", false, false, IDS_NUMBER_UNREADABLE},
        {"ESPA whose box is unticked", true, "1", nullptr, true, false, 0, "0", "0"},
        {"ESPA with an event server and no port", true, "1", nullptr, false, false, IDS_EVENT_PORT_NONE},
        {"reader with an event server and no port", false, "1", nullptr, false, false, IDS_EVENT_PORT_NONE},
        {"reader ticked without a port", false, "0", nullptr, false, true, IDS_EVENT_PORT_NONE},
        {"reader renamed", false, "0", nullptr, false, false, 0, "0", "0"},
    };
    CDeviceParamForm form(store, offline);
    int neuron = 0x10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // As the scan adds a master: its id, address and DHCP setting, a name made of them.
        const std::string hex = "000A0B0000" + std::to_string(++neuron), scanned = "[" + hex + "]";
        testsupport::Fields fields = {{"Name", scanned},
                                      {"Neuron", hex},
                                      {"IpAdress", "10.0.0." + std::to_string(neuron)},
                                      {"Subnet", "255.255.255.0"},
                                      {"UseDhcp", "0"}};
        if (c.storedServer) fields.push_back({"EventServer", c.storedServer});
        const uint32_t id = Make(c.espa ? Type::Espa : Type::RfReader, fields);
        DeviceParamRow row = form.Load(id);
        EXPECT_EQ(row.eventServer, c.espa || std::string(c.storedServer) == "1");
        row.name = "Paging " + hex;
        if (c.port) row.port = c.port;
        if (c.untick) row.eventServer = false;
        if (c.tick) row.eventServer = true;
        Forms::Refusal refusal;
        EXPECT_EQ(form.Save(id, row, {}, refusal), c.textId == 0);
        EXPECT_EQ(refusal.textId, c.textId);
        if (c.textId) {
            EXPECT_EQ(refusal.column, kFieldPort);
            EXPECT_EQ(Field(id, "Name"), scanned);
            continue;
        }
        EXPECT_EQ(Field(id, "Name"), "Paging " + hex);
        EXPECT_EQ(Field(id, "EventServer"), c.eventServer);
        EXPECT_EQ(Field(id, "EventServerPort"), c.eventPort);
    }
}

// Two bus devices whose ids differ only above their last 24 bits would be one device in the
// master's image: the second is refused, naming the first, whichever master each is on.
TEST_F(ParamForm, AnIdWhoseLast24BitsAnotherBusDeviceHasIsRefused) {
    CDeviceParamForm form(store, offline);
    const uint32_t north = Make(Type::RfReader, {{"Name", "North"}, {"Neuron", "0012AB34CD56"}});
    const uint32_t south = Make(Type::RfReader, {{"Name", "South"}, {"Neuron", "0012AB34CD57"}});
    Make(Type::RfSlave, {{"Name", "Door"}, {"Neuron", "000000ABCDEF"}, {"MasterId", std::to_string(north)}});
    const uint32_t id = Make(
        Type::IoUnit, {{"Name", "Relay"}, {"Neuron", "000100ABCDE0"}, {"MasterId", std::to_string(south)}});
    DeviceParamRow row = form.Load(id);
    EXPECT_EQ(row.deviceId, "100ABCDE0");
    row.deviceId = "100ABCDEF";
    Forms::Refusal refusal;
    EXPECT_FALSE(form.Save(id, row, {}, refusal));
    EXPECT_EQ(
        refusal.text,
        "The device Door already has an id ending in ABCDEF: a master's image knows a device by the last 6 "
        "digits of its id only, so it could not tell the two apart.");
    EXPECT_EQ(refusal.column, kFieldDeviceId);
    EXPECT_EQ(Field(id, "Neuron"), "000100ABCDE0");
    // Another ending, and a master (which has no such key), are taken.
    row.deviceId = "100ABCDEE";
    EXPECT_TRUE(form.Save(id, row, {}, refusal));
    DeviceParamRow masterRow = form.Load(south);
    masterRow.deviceId = "00:00:00:AB:CD:EF";
    masterRow.useDhcp = true;
    EXPECT_FALSE(form.CheckDeviceKey(south, masterRow));
}

TEST_F(ParamForm, DuplicateIdIsNamedAndOkGoesOn) {
    CDeviceParamForm form(store, offline);
    Make(Type::RfSlave, {{"Name", "Other"}, {"Neuron", "000000A1B2C3"}});
    const uint32_t id = Make(Type::RfSlave, {{"Name", "Mine"}, {"Neuron", "000000000001"}});
    DeviceParamRow row = form.Load(id);
    EXPECT_EQ(form.DuplicateNotice(id, row), "");
    row.deviceId = "A1B2C3";
    EXPECT_EQ(form.DuplicateNotice(id, row),
              "Duplicate neuron id, badge Other already uses this neuron.\n\nItem was deleted");
    Forms::Refusal refusal;
    EXPECT_TRUE(form.Save(id, row, {}, refusal));
}

// "MasterId" is written only by an OK that passes every check, and only from an enabled list.
TEST_F(ParamForm, MasterIdWrittenOnlyByAPassingOk) {
    CDeviceParamForm form(store, offline);
    const uint32_t first = Make(Type::RfReader, {{"Name", "First"}});
    Make(Type::RfReader);  // no name: not listed
    const uint32_t second = Make(Type::RfReader, {{"Name", "Second"}});
    const uint32_t slave = Make(
        Type::RfSlave,
        {{"Name", "S"}, {"IsReader", "1"}, {"Neuron", "000000A1B2C3"}, {"MasterId", std::to_string(first)}});
    DeviceParamRow row = form.Load(slave);
    ASSERT_EQ(row.masters.size(), 2u);
    EXPECT_EQ(row.masterIndex, 0);
    EXPECT_FALSE(row.masterListEnabled);
    Forms::Refusal refusal;
    row.masterIndex = 1;  // a disabled list writes nothing
    EXPECT_TRUE(form.Save(slave, row, {}, refusal));
    EXPECT_EQ(Field(slave, "MasterId"), std::to_string(first));
    row.masterListEnabled = true;
    row.name = "Moved";
    row.rssi = "";  // refused at the last check: nothing is written
    EXPECT_FALSE(form.Save(slave, row, {}, refusal));
    EXPECT_EQ(refusal.textId, IDS_NUMBER_UNREADABLE);
    EXPECT_EQ(Field(slave, "MasterId"), std::to_string(first));
    EXPECT_EQ(Field(slave, "Name"), "S");
    row.rssi = "7";
    EXPECT_TRUE(form.Save(slave, row, {}, refusal));
    EXPECT_EQ(Field(slave, "MasterId"), std::to_string(second));
    EXPECT_EQ(Field(slave, "Name"), "Moved");
    EXPECT_EQ(Field(slave, "RSSIThreshold"), "7");

    // A master that is no stored RF reader: the list is enabled with nothing chosen, and OK
    // without a choice leaves "MasterId" alone.
    const uint32_t orphan =
        Make(Type::RfSlave, {{"Name", "O"}, {"Neuron", "000000A1B2C4"}, {"MasterId", "99999"}});
    row = form.Load(orphan);
    EXPECT_TRUE(row.masterListEnabled);
    EXPECT_EQ(row.masterIndex, -1);
    EXPECT_TRUE(form.Save(orphan, row, {}, refusal));
    EXPECT_EQ(Field(orphan, "MasterId"), "99999");
}

// A store that stays busy (its lock held elsewhere) refuses the whole OK of the device
// properties and of an LF device's set-up: no field is written, no record made.
TEST_F(ParamForm, ABusyStoreRefusesAndWritesNothing) {
    const uint32_t master =
        Make(Type::RfReader, {{"Name", "M"}, {"Neuron", "0012AB34CD56"}, {"IpAdress", "10.1.0.2"}});
    CDeviceParamForm form(store, offline);
    DeviceParamRow row = form.Load(master);
    row.name = "Renamed";
    std::string before;
    store.Serialize(before);
    Forms::Refusal properties, setUp;
    uint32_t made = 0;
    {
        storetest::LockHolder holder;
        EXPECT_FALSE(form.Save(master, row, {}, properties));
        EXPECT_FALSE(CLFSetupForm(store).Save(0, {"LF", "05"}, {}, setUp, made));
    }
    EXPECT_EQ(properties.textId, Forms::IDS_STORE_BUSY_UNCHANGED);
    EXPECT_EQ(setUp.textId, Forms::IDS_STORE_BUSY_UNCHANGED);
    EXPECT_EQ(made, 0u);
    std::string after;
    store.Serialize(after);
    EXPECT_EQ(after, before);
}

}  // namespace
// A slave moved to another master: OK names the old master's rules and actions that use it and
// asks; No leaves everything, Yes moves it and takes it out of them (the new master's stay).
TEST_F(ParamForm, MovingASlaveAsksAndTakesItOutOfTheOldMastersRules) {
    CDeviceParamForm form(store, offline);
    const uint32_t first = Make(Type::RfReader, {{"Name", "First"}});
    const uint32_t second = Make(Type::RfReader, {{"Name", "Second"}});
    const uint32_t slave = Make(
        Type::RfSlave,
        {{"Name", "S"}, {"IsReader", "1"}, {"Neuron", "000000A1B2C3"}, {"MasterId", std::to_string(first)}});
    const std::string s = std::to_string(slave);
    const uint32_t rule =
        Make("LPTrigger", {{"Name", "Gate"}, {"Master", std::to_string(first)}, {"Devices", s}});
    const uint32_t action =
        Make("LPOutput", {{"Name", "Door"}, {"Master", std::to_string(first)}, {"Devices", s}});
    const uint32_t kept =
        Make("LPTrigger", {{"Name", "Hall"}, {"Master", std::to_string(second)}, {"Devices", s}});
    DeviceParamRow row = form.Load(slave);
    row.masterListEnabled = true;
    row.masterIndex = 1;
    std::vector<std::string> questions;
    Forms::Refusal refusal;
    for (const bool yes : {false, true}) {
        const Forms::Ask ask = [&](const std::string& question) {
            questions.push_back(question);
            return yes;
        };
        EXPECT_EQ(form.Save(slave, row, ask, refusal), yes);
        EXPECT_FALSE(refusal);
        if (!yes) {
            EXPECT_EQ(Field(slave, "MasterId"), std::to_string(first));
            EXPECT_EQ(Field(rule, "Devices"), s);
        }
    }
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(
        questions[0],
        "S moves away from master First, whose 2 rules and actions use it:\n\nRule Gate of master "
        "First\nAction Door of master First\n\nIf you go on, it is taken out of them; a rule or action "
        "left with nothing it needs must be completed on the Rules page before the next Download LP. Are "
        "you sure?");
    EXPECT_EQ(Field(slave, "MasterId"), std::to_string(second));
    EXPECT_EQ(Field(rule, "Devices"), "");
    EXPECT_EQ(Field(action, "Devices"), "");
    EXPECT_EQ(Field(kept, "Devices"), s);
}

}  // namespace devicetest
