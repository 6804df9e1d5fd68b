// Replies, events, badge reports and defaults of the device objects.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

#include "comm/espadevice.h"
#include "comm/iounit.h"
#include "comm/lfdevice.h"
#include "comm/readers.h"
#include "comm/rfmaster.h"
#include "core/cache.h"
#include "core/debugout.h"
#include "device_fixture.h"

namespace devicetest {
namespace {

using RavikNG::BadgeEvent;
using RavikNG::CKeyValueMessage;
using Fields = std::vector<std::pair<std::string, std::string>>;

// Builds a reply the way a device would send it, with the fields set in the order given. The name
// is the same for every message, so what tells the cases apart is their fields.
CKeyValueMessage Message(const Fields& fields) {
    CKeyValueMessage message;
    message.SetName("Ravik");
    for (const auto& [key, value] : fields) message.SetString(key, value);
    return message;
}

// The fields with some replaced, added (value set) or removed (value nullptr).
Fields With(Fields fields, const std::vector<std::pair<std::string, const char*>>& changes) {
    // The changes run in order on the function's own copy, so the caller's good reply stays intact
    // for the next case.
    for (const auto& [key, value] : changes) {
        // Only the first field with the key is found and erased, which is enough because the base
        // replies hold no key twice. A replaced field moves to the end of the list rather than
        // keeping its place.
        auto it = std::find_if(fields.begin(), fields.end(), [&](const auto& f) { return f.first == key; });
        if (it != fields.end()) fields.erase(it);
        // A null value stops after the erase, which is how a case leaves a field out. A null for a
        // key that is not there changes nothing, while an empty string would still be added as a
        // field.
        if (value) fields.emplace_back(key, value);
    }
    return fields;
}

// One variation of a good reply. The error is compared only when ok is false; it also serves as
// the trace text, so accepted cases leave it empty.
struct SyncCase {
    std::vector<std::pair<std::string, const char*>> changes;
    bool ok;
    std::string error;
};

// Each case starts again from goodReply, but the device object is shared by the whole list. A
// check that altered the device would therefore show up in the cases after it.
void RunSyncCases(RavikNG::CNGDevice& device, const Fields& goodReply, const std::vector<SyncCase>& cases) {
    for (const SyncCase& c : cases) {
        SCOPED_TRACE(c.error);
        // The preset text makes a write to the error visible. An empty string could not show the
        // difference between an error left alone and one that was cleared.
        std::string error = "untouched";
        EXPECT_EQ(device.CheckSynchronization(Message(With(goodReply, c.changes)), error), c.ok);
        // An accepted reply must leave the caller's text as it was; a refused one must replace it
        // with the exact message.
        EXPECT_EQ(error, c.ok ? "untouched" : c.error);
    }
}

using DeviceReplyTest = DeviceStoreTest;

// The settings are compared in a fixed order and the first difference ends the check. With both
// RSSIThreshold and NoiseFilter wrong, the reply is refused with the Rssi text alone.
TEST_F(DeviceReplyTest, ReaderSynchronizationNamesTheFirstMismatch) {
    RavikNG::CIRReader reader(store, ir, services);
    reader.LoadFromDatabase();
    // These values have to agree with the reader's record. The case without changes proves that
    // they do, so each later refusal comes from its own change.
    const Fields good = {{"DeviceId", "00:0A:0B:00:00:02"},
                         {"RSSIThreshold", "10"},
                         {"NoiseFilter", "200"},
                         {"EventsOnly", "1"},
                         {"BuzzerType", "2"},
                         {"Sensitivity", "9"}};
    // The id is compared as text including its case, so 0a does not match 0A. A missing field or
    // one that is not a number counts as a mismatch too, as the cases without NoiseFilter and with
    // BuzzerType "x" show.
    RunSyncCases(reader, good,
                 {
                     {{}, true, ""},
                     {{{"DeviceId", "00:0a:0b:00:00:02"}}, false, "Fail to synchronize Mac address"},
                     {{{"DeviceId", nullptr}}, false, "Fail to synchronize Mac address"},
                     {{{"RSSIThreshold", "11"}, {"NoiseFilter", "0"}}, false, "Fail to synchronize Rssi"},
                     {{{"NoiseFilter", nullptr}}, false, "Fail to synchronize Noise"},
                     {{{"EventsOnly", "0"}}, false, "Fail to synchronize Events Only"},
                     {{{"BuzzerType", "x"}}, false, "Fail to synchronize Buzzer style"},
                     // Numbers beyond 32 bits whose low bits match (10 + 2^32, 1 + 2^32).
                     {{{"RSSIThreshold", "4294967306"}}, false, "Fail to synchronize Rssi"},
                     {{{"EventsOnly", "4294967297"}}, false, "Fail to synchronize Events Only"},
                 });
}

// The last constructor argument switches the Wiegand comparison on: with 1 the length and facility
// code must match, with 0 they are ignored. Id, Shabbat mode and long read are compared in this
// order around them, and an id mismatch hides a wrong Wiegand length.
TEST_F(DeviceReplyTest, ProximitySynchronization) {
    RavikNG::CProxReader reader(store, prox, services, 1);
    reader.LoadFromDatabase();
    // The proximity reader reports its facility code in hexadecimal and letter case does not
    // matter: "1a" matches the expected 1A, while "26", the same number in decimal, is refused.
    // The LF primary further down reports the code in decimal instead.
    const Fields good = {{"DeviceId", "00:0A:0B:00:00:04"},
                         {"WiegandType", "26"},
                         {"FacilityCode", "1a"},
                         {"ShabbatMode", "1"},
                         {"LongRead", "5"},
                         {"RSSIThreshold", "77"}};
    RunSyncCases(
        reader, good,
        {
            {{}, true, ""},
            {{{"DeviceId", "00:0A:0B:00:00:05"}, {"WiegandType", "0"}},
             false,
             "Fail to synchronize Mac address"},
            {{{"WiegandType", "24"}}, false, "Fail to synchronize Wiegand length expected 26 result 24"},
            {{{"FacilityCode", "26"}}, false, "Fail to synchronize facility code expected 1A result 26"},
            {{{"ShabbatMode", "0"}}, false, "Fail to synchronize Mode shabat code expected 1 result 0"},
            {{{"LongRead", "3"}}, false, "Fail to synchronize Long Read Duration expected 5 result 3"},
            // Numbers beyond 32 bits whose low bits match: read as the largest int, never equal.
            {{{"WiegandType", "4294967322"}},
             false,
             "Fail to synchronize Wiegand length expected 26 result 2147483647"},
            {{{"ShabbatMode", "4294967297"}},
             false,
             "Fail to synchronize Mode shabat code expected 1 result 2147483647"},
            {{{"LongRead", "4294967301"}},
             false,
             "Fail to synchronize Long Read Duration expected 5 result 2147483647"},
        });

    // Long read disabled: the reader must report 0; the Wiegand values are not compared without the flag.
    Set(prox, "EnableLongRead", "0");
    // A second reader is built and loaded after the record has changed, so that it starts with
    // long read disabled. Its good reply carries Wiegand length 8 instead of 26 and still passes,
    // which shows that the length is skipped.
    RavikNG::CProxReader plain(store, prox, services, 0);
    plain.LoadFromDatabase();
    RunSyncCases(
        plain, With(good, {{"LongRead", "0"}, {"WiegandType", "8"}}),
        {
            {{}, true, ""},
            {{{"LongRead", "5"}}, false, "Fail to synchronize Long Read Duration expected 5 result 5"},
        });
}

// The reply carries a BuzzerType of 9 and is still accepted, so settings of a display do not lead
// to a refusal. A different id does.
TEST_F(DeviceReplyTest, DisplayComparesOnlyItsId) {
    RavikNG::CSlaveRDU display(store, rdu, services);
    display.LoadFromDatabase();
    RunSyncCases(
        display, {{"DeviceId", "00:0A:0B:00:00:07"}, {"BuzzerType", "9"}},
        {{{}, true, ""}, {{{"DeviceId", "00:00:0B:00:00:08"}}, false, "Fail to synchronize Mac address"}});
}

// Here the check also writes: an accepted reply may change the record's "LFId" and "Sensitivity".
// A change to this check therefore has to keep both sides, the refusal and what is left in the
// store.
TEST_F(DeviceReplyTest, LFPrimaryTakesOverReportedValuesAndRefusesReservedIds) {
    RavikNG::CRavikLFPrimary unit(store, lfPrimary, services);
    unit.LoadFromDatabase();
    // The reply has neither LFId nor Sensitivity, so the unchanged case also shows that missing
    // values leave the record alone.
    const Fields good = {{"DeviceId", "00:00:0B:00:00:08"}, {"WiegandType", "26"}, {"FacilityCode", "26"}};
    struct Case {
        std::vector<std::pair<std::string, const char*>> changes;
        bool ok;
        std::string error;
        std::string lfId;         // the record's "LFId" afterwards
        std::string sensitivity;  // the record's "Sensitivity" afterwards
    };
    // The reply gives the LF id in decimal and the record keeps it in hexadecimal. So 18 equals
    // the stored "12" and changes nothing, while 20 is stored as "14". The ids 19 and 255,
    // negative numbers, text and numbers beyond 32 bits are refused without an error text. The
    // facility code is decimal as well: 26 matches 1A, 27 does not, and a missing code is
    // accepted.
    const Case cases[] = {
        {{}, true, "", "12", "2"},
        {{{"LFId", "18"}}, true, "", "12", "2"},
        {{{"LFId", "20"}, {"Sensitivity", "4"}}, true, "", "14", "4"},
        {{{"LFId", "19"}}, false, "untouched", "12", "2"},
        {{{"LFId", "255"}}, false, "untouched", "12", "2"},
        {{{"LFId", "4294967314"}}, false, "untouched", "12", "2"},  // 0x12 beyond 32 bits
        {{{"LFId", "-5"}}, false, "untouched", "12", "2"},
        {{{"LFId", "abc"}}, false, "untouched", "12", "2"},
        {{{"WiegandType", "24"}},
         false,
         "Fail to synchronize Wiegand length  expected 26 result 24",
         "12",
         "2"},
        {{{"FacilityCode", "27"}},
         false,
         "Fail to synchronize Facility code expected 1A result 27",
         "12",
         "2"},
        {{{"FacilityCode", nullptr}}, true, "", "12", "2"},
        // 26 + 2^32: not the configured length.
        {{{"WiegandType", "4294967322"}},
         false,
         "Fail to synchronize Wiegand length  expected 26 result 2147483647",
         "12",
         "2"},
        // A sensitivity beyond the int range is not stored (4 + 2^32 once read as 4).
        {{{"Sensitivity", "4294967300"}}, true, "", "12", "2"},
    };
    std::string log;
    // The sink appends to the local log by reference, and the call hands back the sink that was
    // set before. That one has to be put back before log goes out of scope, or later output would
    // write to a destroyed string.
    Ravik2::DebugSink previous = Ravik2::SetDebugOutputSink([&](const std::string& line) { log += line; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error + " " + c.lfId);
        // An accepted case can overwrite both fields, as 20 and 4 do, so they are put back before
        // each reply. The unit itself is not loaded again between the cases.
        Set(lfPrimary, "LFId", "12");
        Set(lfPrimary, "Sensitivity", "2");
        log.clear();
        std::string error = "untouched";
        EXPECT_EQ(unit.CheckSynchronization(Message(With(good, c.changes)), error), c.ok);
        // For a refused LF id the expected text is "untouched" itself: the caller gets false and
        // no reason, and only the log names the cause.
        EXPECT_EQ(error, c.ok ? "untouched" : c.error);
        EXPECT_EQ(Get(lfPrimary, "LFId"), c.lfId);
        EXPECT_EQ(Get(lfPrimary, "Sensitivity"), c.sensitivity);
        // A refused LF id is logged; so is a sensitivity that is not stored.
        EXPECT_EQ(log.find("ERROR!!! Invalid LF ID") != std::string::npos, !c.ok && c.error == "untouched");
        // The condition picks the one case that changes Sensitivity alone, with the value beyond
        // the int range. The case that sets LFId and Sensitivity together has two changes, so
        // there the log must stay free of this line.
        EXPECT_EQ(log.find("Invalid sensitivity") != std::string::npos,
                  c.changes.size() == 1 && c.changes[0].first == "Sensitivity");
    }
    // The loop above uses only EXPECT checks, which do not leave the function on failure, so this
    // line is reached even when a case fails.
    Ravik2::SetDebugOutputSink(previous);
    // Without Wiegand the Wiegand values are not compared.
    Set(lfPrimary, "Wiegand", "0");
    std::string error;
    // The unit was loaded while Wiegand was on and is not loaded again, so the changed record has
    // to take effect on the next check by itself. Length 1 and facility code "x" would otherwise
    // both be refused.
    EXPECT_TRUE(
        unit.CheckSynchronization(Message(With(good, {{"WiegandType", "1"}, {"FacilityCode", "x"}})), error));
}

// A reply is taken over only if type and id belong to the device and address and subnet are valid.
// Then address, subnet and gateway go to the record and the object uses the new address at once; a
// refused reply changes none of them.
TEST_F(DeviceReplyTest, AddressReplyIsCheckedAndTakenOver) {
    // The base reply is that of the RF master. An ESPA case must replace both type and id, and the
    // last case replaces only the id to show that the wrong type alone is enough for a refusal.
    const Fields good = {{"DeviceType", "Ravik RF RDR"},
                         {"DeviceId", "00:0A:0B:00:00:01"},
                         {"DeviceIP", "192.0.2.77"},
                         {"DeviceIPSubnet", "255.255.255.0"},
                         {"Gateway", "192.0.2.1"}};
    struct Case {
        const char* kind;
        std::vector<std::pair<std::string, const char*>> changes;
        bool ok;
        std::string error;  // "untouched" when none is set
        bool stored;
    };
    const Case cases[] = {
        {"master", {}, true, "untouched", true},
        {"master", {{"DeviceIPSubnet", "255.255.255.252"}}, true, "untouched", true},
        {"master", {{"DeviceIP", "10.9.9.9"}}, true, "Diffrent subnet", true},
        {"master", {{"DeviceIPSubnet", "255.255.255.254"}}, false, "Invalid subnet", false},
        {"master", {{"DeviceIPSubnet", "0.0.0.0"}}, false, "Invalid subnet", false},
        {"master", {{"DeviceIPSubnet", nullptr}}, false, "Invalid subnet", false},
        {"master", {{"DeviceIP", "192.0.2"}}, false, "Invalid ip address", false},
        {"master", {{"DeviceType", "Ravik ESPA"}}, false, "untouched", false},
        {"master", {{"DeviceId", "00:0A:0B:00:00:0A"}}, false, "untouched", false},
        {"espa", {{"DeviceType", "Ravik ESPA"}, {"DeviceId", "00:0A:0B:00:00:0A"}}, true, "untouched", true},
        {"espa", {{"DeviceId", "00:0A:0B:00:00:0A"}}, false, "untouched", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.error);
        uint32_t id = std::string(c.kind) == "master" ? master : espa;
        // The record is reset before the device is built and loaded, because the object takes its
        // starting address from it. With the order reversed, a refused case would compare against
        // the address of the case before. The key is spelled with one d in the records.
        Set(id, "IpAdress", "192.0.2.50");
        Set(id, "Subnet", "");
        Set(id, "Gateway", "");
        std::unique_ptr<RavikNG::CNGDevice> device;
        if (id == master)
            device = std::make_unique<RavikNG::CRFReader>(store, id, services);
        else
            device = std::make_unique<RavikNG::CEspaDevice>(store, id, services);
        device->LoadFromDatabase();
        // The address check belongs to the network masters, not to the common device base. The
        // cast to a reference throws if the object is of another kind, so a wrong setup cannot
        // pass unnoticed.
        auto& netMaster = dynamic_cast<RavikNG::CNetworkMaster&>(*device);
        Fields reply = With(good, c.changes);
        std::string error = "untouched";
        EXPECT_EQ(netMaster.CheckAddressReply(Message(reply), error), c.ok);
        EXPECT_EQ(error, c.error);
        std::string ip = c.stored ? Message(reply).GetString("DeviceIP") : "192.0.2.50";
        EXPECT_EQ(Get(id, "IpAdress"), ip);
        EXPECT_EQ(Get(id, "Subnet"), c.stored ? Message(reply).GetString("DeviceIPSubnet") : "");
        EXPECT_EQ(Get(id, "Gateway"), c.stored ? "192.0.2.1" : "");
        in_addr expected{};
        inet_pton(AF_INET, ip.c_str(), &expected);
        EXPECT_EQ(netMaster.GetIpAddress(), expected.s_addr);
    }
}

// One raw message goes through SendRawData of each reader kind. The result is either a filled
// event, with the badge's record marked as seen, or a refusal. RSSI above 255 is refused, but RSSI
// below 0 and noise on either side of 0 to 255 are clamped.
TEST_F(DeviceReplyTest, BadgeReports) {
    // Numbers that a case leaves out are expected to be 0. badgeRecord is only a flag: nonzero
    // means that the event must name the fixture's badge record, whatever id that has in the
    // store.
    struct Case {
        const char* reader;  // "master", "ir", "rfslave", "prox", "wiegand"
        Fields message;
        bool ok = false;
        uint32_t badgeId = 0, badgeRecord = 0, buttons = 0, motion = 0, battery = 0, rssi = 0, noise = 0,
                 kind = 0;
        bool fromLF = false;
    };
    // These are the last eight hexadecimal digits of the LF primary's id: 00:00:0B:00:00:08
    // without colons is 00000B000008, which ends in 0B000008.
    const std::string lfData = "0B000008";
    // Badge ids are hexadecimal: "80000001" is the fixture's badge, and "0000012345" becomes
    // 0x12345, which has no record. Buttons 3 passes and 4 does not; motion and battery pass as 1.
    // "Group" is hexadecimal too, so 19 marks a relayed report and 25, its decimal value, is an
    // ordinary one. For card readers Data 255 gives buttons 2 and other data gives 1, with motion
    // 1 in both cases.
    const Case cases[] = {
        {"master",
         {{"Id", "80000001"}, {"Buttons", "3"}, {"RSSI", "255"}, {"Noise", "40"}},
         true,
         0x80000001u,
         1,
         3,
         0,
         0,
         255,
         40,
         1},
        {"master", {{"Id", "0000012345"}}, true, 0x12345, 0, 0, 0, 0, 0, 0, 1},
        {"master", {{"Id", "1"}, {"Buttons", "4"}}, false},
        {"master", {{"Id", "1"}, {"Buttons", "-1"}}, false},
        {"master", {{"Id", "1"}, {"Motion", "2"}}, false},
        {"master", {{"Id", "1"}, {"Battery", "-1"}}, false},
        {"master", {{"Id", "1"}, {"RSSI", "256"}}, false},
        {"master", {{"Id", "1"}, {"RSSI", "99999999999999"}}, false},
        // Beyond 32 bits: out of range, not wrapped to 1 or 0.
        {"master", {{"Id", "1"}, {"Buttons", "4294967297"}}, false},
        {"master", {{"Id", "1"}, {"Buttons", "4294967296"}}, false},
        {"master", {{"Id", "1"}, {"Motion", "4294967297"}}, false},
        {"master", {{"Id", "1"}, {"Battery", "4294967297"}}, false},
        {"master", {{"Id", "1"}, {"Battery", "-4294967295"}}, false},
        {"master", {{"Id", "0"}}, false},
        {"master", {{"Id", "zz"}}, false},
        {"master", {{"Id", "100000000"}}, false},  // low 32 bits are 0
        // Out of range values a reader reports are clamped, the report kept.
        {"master", {{"Id", "1"}, {"RSSI", "-5"}, {"Noise", "300"}}, true, 1, 0, 0, 0, 0, 0, 255, 1},
        {"master",
         {{"Id", "1"}, {"Noise", "-7"}, {"Motion", "1"}, {"Battery", "1"}},
         true,
         1,
         0,
         0,
         1,
         1,
         0,
         0,
         1},
        {"ir", {{"Id", "2"}}, true, 2, 0, 0, 0, 0, 0, 0, 2},
        {"rfslave", {{"Id", "2"}}, true, 2, 0, 0, 0, 0, 0, 0, 1},
        // Relayed by an LF unit ("Group" 19 hexadecimal).
        {"ir", {{"Id", "2"}, {"Group", "19"}, {"Data", lfData.c_str()}}, true, 2, 0, 0, 0, 0, 0, 0, 3, true},
        {"master",
         {{"Id", "2"}, {"Group", "19"}, {"Data", lfData.c_str()}},
         true,
         2,
         0,
         0,
         0,
         0,
         0,
         0,
         3,
         true},
        {"ir", {{"Id", "2"}, {"Group", "19"}, {"Data", "0A0B0000FF"}}, false},
        {"ir", {{"Id", "2"}, {"Group", "25"}, {"Data", lfData.c_str()}}, true, 2, 0, 0, 0, 0, 0, 0, 2},
        // Card readers: no buttons or motion of their own.
        {"prox", {{"Id", "3"}, {"Data", "255"}}, true, 3, 0, 2, 1, 0, 0, 0, 0},
        {"wiegand", {{"Id", "3"}, {"Data", "x"}}, true, 3, 0, 1, 1, 0, 0, 0, 0},
        {"prox", {{"Id", "3"}, {"Data", "4294967551"}}, true, 3, 0, 1, 1, 0, 0, 0, 0},  // 255 + 2^32
        {"wiegand", {{"Id", "3"}, {"Buttons", "9"}, {"Data", "255"}}, false, 3, 0, 2, 1},
    };
    for (const Case& c : cases) {
        // The trace reads the first field without a check, so every case needs at least one field
        // in its message.
        SCOPED_TRACE(std::string(c.reader) + " " + c.message[0].second +
                     (c.message.size() > 1 ? " " + c.message[1].first : ""));
        std::string kind = c.reader;
        // A new reader for each case keeps the noise setting of one report out of the next. The
        // readers are not loaded from the store first; the record id they report comes from the
        // constructor. A kind that matches none of the names would leave the pointer null for the
        // calls below.
        std::unique_ptr<RavikNG::CNGReader> reader;
        if (kind == "master") reader = std::make_unique<RavikNG::CRFReader>(store, master, services);
        if (kind == "ir") reader = std::make_unique<RavikNG::CIRReader>(store, ir, services);
        if (kind == "rfslave") reader = std::make_unique<RavikNG::CSlaveRFReader>(store, rfSlave, services);
        if (kind == "prox") reader = std::make_unique<RavikNG::CProxReader>(store, prox, services, 0);
        if (kind == "wiegand") reader = std::make_unique<RavikNG::CWIReader>(store, wiegand, services);
        // The reset makes the write of this one report visible: "LastSeen" may change only when
        // the badge has a record.
        Set(badge, "LastSeen", "0");
        BadgeEvent event;
        EXPECT_EQ(reader->SendRawData(Message(c.message), event), c.ok);
        // The size is checked before the refused cases leave the loop, so it has to be 52 for a
        // refused report as well.
        EXPECT_EQ(event.size, 52u);
        if (!c.ok) {
            // The Wiegand reader sets buttons and motion from Data before the report is refused
            // for its Buttons value of 9. The event therefore holds 2 and 1 although the call
            // returns false, and callers must go by the return value.
            if (kind == "wiegand") {
                EXPECT_EQ(event.buttons, c.buttons);
                EXPECT_EQ(event.motion, c.motion);
            }
            continue;
        }
        EXPECT_EQ(event.time, static_cast<uint32_t>(kFixedNow));
        // A report relayed by an LF unit names that unit as the reader, not the RF or IR reader
        // that received the message.
        EXPECT_EQ(event.reader, c.fromLF ? lfPrimary : reader->GetRecordId());
        EXPECT_EQ(event.badgeId, c.badgeId);
        EXPECT_EQ(event.badgeRecord, c.badgeRecord ? badge : 0u);
        EXPECT_EQ(Get(badge, "LastSeen"), c.badgeRecord ? std::to_string(kFixedNow) : "0");
        EXPECT_EQ(event.buttons, c.buttons);
        EXPECT_EQ(event.motion, c.motion);
        EXPECT_EQ(event.battery, c.battery);
        EXPECT_EQ(event.rssi, c.rssi);
        // Both RSSI fields carry the same value at this stage, after clamping: a reported -5 gives
        // 0 in each.
        EXPECT_EQ(event.rssiReceived, c.rssi);
        EXPECT_EQ(event.noise, c.noise);
        // The reader keeps the noise of the last accepted report as its setting, and it keeps the
        // clamped value: 300 in the message reads back as 255.
        EXPECT_EQ(reader->GetReaderSetting(), c.noise);
        EXPECT_EQ(event.readerKind, c.kind);
    }
}

// Values a reader reports out of range are clamped or refused with a log line each.
TEST_F(DeviceReplyTest, OutOfRangeBadgeValuesAreLogged) {
    struct Case {
        Fields message;
        bool ok;
        const char* logged;
    };
    // A clamped value is logged as the reader sent it. Buttons 4294967297 is different: it is cut
    // to the largest int when it is read, so the log shows 2147483647 instead of the text in the
    // message.
    const Case cases[] = {
        {{{"Id", "1"}, {"RSSI", "-5"}}, true, "RSSI -5 in badge message taken as 0"},
        {{{"Id", "1"}, {"Noise", "300"}}, true, "Noise 300 in badge message taken as 255"},
        {{{"Id", "1"}, {"Noise", "-7"}}, true, "Noise -7 in badge message taken as 0"},
        {{{"Id", "1"}, {"RSSI", "256"}}, false, "Invalid RSSI  in badge message 256"},
        {{{"Id", "1"}, {"Buttons", "4294967297"}},
         false,
         "Invalid buutons status in badge message 2147483647"},
        {{{"Id", "0"}}, false, "Invalid badge id [0]"},
    };
    std::string log;
    // The same capture as in the LF test: the sink refers to the local log and is replaced by the
    // previous one at the end.
    Ravik2::DebugSink previous = Ravik2::SetDebugOutputSink([&](const std::string& line) { log += line; });
    RavikNG::CRFReader reader(store, master, services);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        log.clear();
        BadgeEvent event;
        EXPECT_EQ(reader.SendRawData(Message(c.message), event), c.ok);
        // Only part of the log is compared, so other lines or a prefix do not matter. The whole
        // log is printed when the text is missing.
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    }
    Ravik2::SetDebugOutputSink(previous);
}

// Events go through HandleEvent, which returns nothing that is checked here; their effect is read
// back from the record. An event that is not recognised, or a value that is refused, leaves the
// old field in place.
TEST_F(DeviceReplyTest, EventsUpdateTheRecord) {
    RavikNG::CRavikLFPrimary unit(store, lfPrimary, services);
    unit.LoadFromDatabase();
    struct Case {
        Fields message;
        std::vector<std::pair<std::string, std::string>> expected;  // record fields afterwards
    };
    // System events and LF feedback are recognised in either letter case, but the lower-case
    // command test leaves the voltage at 7. A voltage of -3 is ignored, while "abc" is stored as
    // 0. In feedback the event decides what is stored: Supervision takes LF id and sensitivity,
    // SetupModeEnd only the id, ConfigChanged only the sensitivity. The id comes in decimal and is
    // stored in hexadecimal, 255 as "ff". Unlike in the synchronization reply, 19 and 255 are
    // accepted here; 256 and "1x" are not.
    const Case cases[] = {
        {{{"Type", "systemevent"},
          {"Subtype", "SUPERVISION"},
          {"MessagesSent", "10"},
          {"CRC Errors", "2"},
          {"No Answer", "1"}},
         {{"LastSeen", std::to_string(kFixedNow)},
          {"TotalMsg", "10"},
          {"CRCErrors", "2"},
          {"NoAnswer", "1"}}},
        {{{"Type", "SystemEvent"}, {"Subtype", "Supervision"}, {"MessagesSent", "-4"}},
         {{"TotalMsg", "0"}, {"CRCErrors", "0"}, {"NoAnswer", "0"}}},
        // Counts beyond the int range are stored as the largest int (or 0 below), not wrapped.
        {{{"Type", "SystemEvent"},
          {"Subtype", "Supervision"},
          {"MessagesSent", "99999999999999"},
          {"CRC Errors", "4294967297"},
          {"No Answer", "-4294967297"}},
         {{"TotalMsg", "2147483647"}, {"CRCErrors", "2147483647"}, {"NoAnswer", "0"}}},
        {{{"Type", "Command"}, {"Subtype", "Test"}, {"Voltage", "12.5"}}, {{"Voltage", "12.5"}}},
        {{{"Type", "command"}, {"Subtype", "test"}, {"Voltage", "11"}}, {{"Voltage", "7"}}},
        {{{"Type", "Command"}, {"Subtype", "Test"}, {"Voltage", "-3"}}, {{"Voltage", "7"}}},
        {{{"Type", "Command"}, {"Subtype", "Test"}, {"Voltage", "abc"}}, {{"Voltage", "0"}}},
        {{{"Type", "feedback"},
          {"Subtype", "lf"},
          {"Event", "supervision"},
          {"LFId", "255"},
          {"Sensitivity", "5"}},
         {{"LFId", "ff"}, {"Sensitivity", "5"}}},
        {{{"Type", "Feedback"},
          {"Subtype", "LF"},
          {"Event", "SetupModeEnd"},
          {"LFId", "19"},
          {"Sensitivity", "5"}},
         {{"LFId", "13"}, {"Sensitivity", "2"}}},
        {{{"Type", "Feedback"},
          {"Subtype", "LF"},
          {"Event", "ConfigChanged"},
          {"LFId", "20"},
          {"Sensitivity", "5"}},
         {{"LFId", "12"}, {"Sensitivity", "5"}}},
        {{{"Type", "Feedback"}, {"Subtype", "LF"}, {"Event", "Supervision"}, {"LFId", "256"}},
         {{"LFId", "12"}}},
        {{{"Type", "Feedback"}, {"Subtype", "LF"}, {"Event", "ConfigChanged"}, {"Sensitivity", "4294967300"}},
         {{"Sensitivity", "2"}}},
        {{{"Type", "Feedback"}, {"Subtype", "LF"}, {"Event", "Supervision"}, {"LFId", "1x"}},
         {{"LFId", "12"}}},
        {{{"Type", "Feedback"}, {"Subtype", "IR"}, {"Event", "Supervision"}, {"LFId", "20"}},
         {{"LFId", "12"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message[0].second + " " + c.message[1].second);
        // The starting values differ from what the cases write, so a missing write is noticed.
        // CRCErrors and NoAnswer are not reset: the second case finds 2 and 1 left by the first
        // and expects 0, which shows that counts missing from a supervision event are written as
        // 0.
        Set(lfPrimary, "LFId", "12");
        Set(lfPrimary, "Sensitivity", "2");
        Set(lfPrimary, "Voltage", "7");
        Set(lfPrimary, "TotalMsg", "99");
        unit.HandleEvent(Message(c.message));
        for (const auto& [key, value] : c.expected) EXPECT_EQ(Get(lfPrimary, key), value) << key;
    }
}

TEST_F(DeviceReplyTest, NewRecordsGetTheDefaultsOfTheirKind) {
    // The factory hides the different constructors, such as the extra flag of the proximity
    // reader, behind a record id. Fields listed as absent must read back empty.
    struct Case {
        std::string type;
        std::function<std::unique_ptr<RavikNG::CNGDevice>(uint32_t)> make;
        std::vector<std::pair<std::string, std::string>> expected;
        std::vector<std::string> absent;
    };
    // The input names run up to the number of inputs: the RF master has 7 and no InputName_8, the
    // IR reader 1 and no InputName_2, the Wiegand interface none. On the RF master only the first
    // name is plain; from the second on they start with "EX_". The proximity reader gets facility
    // code and Wiegand length only when its flag is 1.
    const Case cases[] = {
        {"Ravik RF RDR",
         [this](uint32_t id) { return std::make_unique<RavikNG::CRFReader>(store, id, services); },
         {{"Inputs", "7"},
          {"OutputCount", "5"},
          {"ObjectCount", "7"},
          {"IsReader", "1"},
          {"MaxNoise", "255"},
          {"InputName_1", "Input #1"},
          {"InputName_2", "EX_Input #2"},
          {"InputName_7", "EX_Input #7"}},
         {"InputName_8"}},
        {"Ravik Proximity",
         [this](uint32_t id) { return std::make_unique<RavikNG::CProxReader>(store, id, services, 0); },
         {{"Shabbat", "0"},
          {"LongRead", "3"},
          {"EnableLongRead", "0"},
          {"OutputCount", "7"},
          {"Inputs", "2"},
          {"InputName_2", "Input #2"}},
         {"FacilityCode", "WigandBitLength", "InputName_3"}},
        {"Ravik Proximity",
         [this](uint32_t id) { return std::make_unique<RavikNG::CProxReader>(store, id, services, 1); },
         {{"FacilityCode", "0"}, {"WigandBitLength", "0"}},
         {}},
        {"Ravik IR RDR",
         [this](uint32_t id) { return std::make_unique<RavikNG::CIRReader>(store, id, services); },
         {{"Inputs", "1"}, {"OutputCount", "2"}, {"IsReader", "1"}, {"InputName_1", "Input #1"}},
         {"InputName_2"}},
        {"Ravik Wiegand IF",
         [this](uint32_t id) { return std::make_unique<RavikNG::CWIReader>(store, id, services); },
         {{"Inputs", "0"}, {"OutputCount", "2"}},
         {"InputName_1"}},
        {"Ravik I/O Unit",
         [this](uint32_t id) { return std::make_unique<RavikNG::CSlaveIOUnit>(store, id, services); },
         {{"Inputs", "6"}, {"OutputCount", "6"}, {"IsReader", "0"}, {"InputName_6", "Input #6"}},
         {}},
        {"Ravik RDU",
         [this](uint32_t id) { return std::make_unique<RavikNG::CSlaveRDU>(store, id, services); },
         {{"Inputs", "1"}, {"OutputCount", "1"}, {"StartupText", RavikNG::CSlaveRDU::kDefaultStartupText}},
         {}},
        {"Ravik LF Master",
         [this](uint32_t id) { return std::make_unique<RavikNG::CRavikLFPrimary>(store, id, services); },
         {{"Sensitivity", "2"},
          {"LFId", "0"},
          {"FacilityCode", ""},
          {"WigandBitLength", "0"},
          {"Wiegand", "0"},
          {"Inputs", "2"},
          {"OutputCount", "3"},
          {"IsReader", "0"}},
         {}},
        {"Ravik LF Slave",
         [this](uint32_t id) { return std::make_unique<RavikNG::CRavikLFSecondary>(store, id, services); },
         {{"Inputs", "2"}, {"OutputCount", "3"}},
         {}},
        {"Ravik ESPA",
         [this](uint32_t id) { return std::make_unique<RavikNG::CEspaDevice>(store, id, services); },
         {{"Inputs", "0"}, {"OutputCount", "0"}, {"IsReader", "0"}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The record is created without fields, so the values found afterwards come from the
        // device object and not from the fixture.
        uint32_t id = Add(c.type, {});
        std::unique_ptr<RavikNG::CNGDevice> device = c.make(id);
        device->LoadParameters();
        device->LoadInputNames();
        for (const auto& [key, value] : c.expected) EXPECT_EQ(Get(id, key), value) << key;
        for (const std::string& key : c.absent) EXPECT_EQ(Get(id, key), "") << key;
    }
    // The default display text shows its first two lines as given.
    EXPECT_EQ(std::string(RavikNG::CSlaveRDU::kDefaultStartupText).substr(0, 40),
              "Dazizud Technologies\nRDU for Ravik2 4.7\n");
}

// A bus reader is both a slave and a reader, and the two sides must share a single device part.
// With two copies, a firmware file or id set through one side would be missing on the other.
TEST_F(DeviceReplyTest, ReadersOnTheBusHaveOneDeviceBase) {
    RavikNG::CIRReader reader(store, ir, services);
    reader.LoadFromDatabase();
    reader.SetFirmwareFile("fw.bin");
    RavikNG::CNGSlaveDevice& asSlave = reader;
    RavikNG::CNGReader& asReader = reader;
    // Both references are converted up to the device base and the addresses compared; equal
    // addresses mean one shared object.
    EXPECT_EQ(&static_cast<RavikNG::CNGDevice&>(asSlave), &static_cast<RavikNG::CNGDevice&>(asReader));
    EXPECT_EQ(asSlave.GetFirmwareFile(), "fw.bin");
    EXPECT_EQ(asReader.GetDeviceId(), "00:0A:0B:00:00:02");
    EXPECT_EQ(reader.GetMasterId(), master);
    EXPECT_TRUE(reader.IsSlave());

    // A slave whose record names no master still names itself.
    Set(ir, "MasterId", "0");
    // The master id follows the changed record without loading the reader again, and 0 means that
    // no master is named.
    EXPECT_EQ(reader.GetMasterId(), 0u);
    RavikNG::CKeyValueMessage message;
    reader.ResetRequest("1", message);
    EXPECT_EQ(message.GetString("SlaveId"), "00:0A:0B:00:00:02");
}

// Building a device object on a record sets its message count back to 0 in the store. Clone must
// not go the same way, since copying a running device would then wipe its statistics.
TEST_F(DeviceReplyTest, ConstructionRestartsStatisticsButCloningDoesNot) {
    Set(io, "TotalMsg", "42");
    RavikNG::CSlaveIOUnit unit(store, io, services);
    EXPECT_EQ(Get(io, "TotalMsg"), "0");
    unit.LoadFromDatabase();
    // The count is set again because the constructor has just cleared it. With 0 in the record, a
    // clone that clears it could not be told from one that does not.
    Set(io, "TotalMsg", "42");
    std::unique_ptr<RavikNG::CNGDevice> copy = unit.Clone();
    EXPECT_EQ(Get(io, "TotalMsg"), "42");
    EXPECT_EQ(copy->GetDeviceId(), "00:0A:0B:00:00:06");
    // The clone is returned as the common base, so the cast checks that it is still an I/O unit
    // underneath.
    EXPECT_NE(dynamic_cast<RavikNG::CSlaveIOUnit*>(copy.get()), nullptr);
}

// The image is a block of fixed size that belongs to one master. Short data is filled up with
// zeros, longer data is cut, and a clone gets a block of its own. Both kinds of master are put
// through the same steps.
TEST_F(DeviceReplyTest, MasterClonesOwnTheirImage) {
    for (bool isEspa : {false, true}) {
        SCOPED_TRACE(isEspa ? "espa" : "rf");
        std::unique_ptr<RavikNG::CNGDevice> device;
        if (isEspa)
            device = std::make_unique<RavikNG::CEspaDevice>(store, espa, services);
        else
            device = std::make_unique<RavikNG::CRFReader>(store, master, services);
        device->LoadFromDatabase();
        device->SetLPImageFile("image.bin");
        auto& netMaster = dynamic_cast<RavikNG::CNetworkMaster&>(*device);
        EXPECT_EQ(netMaster.GetImage(), nullptr);

        std::vector<uint8_t> shortImage(1000, 0xAB);
        netMaster.SetImage(shortImage.data(), shortImage.size());
        // The check has to be an ASSERT, because the next lines read through the pointer.
        ASSERT_NE(netMaster.GetImage(), nullptr);
        EXPECT_EQ(netMaster.GetImage()[999], 0xAB);
        // Byte 999 is the last one copied from the 1000 given. From byte 1000 to the end of the
        // block there must be zeros, not leftover memory.
        EXPECT_EQ(netMaster.GetImage()[1000], 0);
        EXPECT_EQ(netMaster.GetImage()[Ravik2::kImageSize - 1], 0);

        std::unique_ptr<RavikNG::CNGDevice> copy = device->Clone();
        auto& copyMaster = dynamic_cast<RavikNG::CNetworkMaster&>(*copy);
        EXPECT_NE(copyMaster.GetImage(), netMaster.GetImage());
        EXPECT_EQ(copyMaster.GetIpAddress(), netMaster.GetIpAddress());
        EXPECT_EQ(copy->GetLPImageFile(), "image.bin");
        // Destroying the original before reading the copy's image shows that the copy does not
        // depend on it. From here on netMaster refers to a destroyed object and must not be used.
        device.reset();
        EXPECT_EQ(copyMaster.GetImage()[0], 0xAB);

        // A longer buffer is cut to the block.
        std::vector<uint8_t> longImage(Ravik2::kImageSize + 536, 0x11);
        copyMaster.SetImage(longImage.data(), longImage.size());
        // The last byte of the block was 0 after the short image, so 0x11 proves that the second
        // call refilled the block up to its end.
        EXPECT_EQ(copyMaster.GetImage()[Ravik2::kImageSize - 1], 0x11);
    }
}

// The flag is set by the begin call and cleared by either the end call or a reload from the store.
// A clone made during an update carries it along.
TEST_F(DeviceReplyTest, FirmwareUpdateFlagFollowsBeginEndAndReload) {
    RavikNG::CRFReader reader(store, master, services);
    reader.LoadFromDatabase();
    RavikNG::CKeyValueMessage message;
    reader.BeginUpdateFirmware("", "", message);
    EXPECT_TRUE(reader.IsUpdatingFirmware());
    EXPECT_TRUE(dynamic_cast<RavikNG::CRFReader&>(*reader.Clone()).IsUpdatingFirmware());
    reader.LoadFromDatabase();
    EXPECT_FALSE(reader.IsUpdatingFirmware());
    // The reload has already cleared the flag, so the update is begun again; otherwise the end
    // call would have nothing to clear.
    reader.BeginUpdateFirmware("", "", message);
    RavikNG::CKeyValueMessage end;
    EXPECT_TRUE(reader.EndUpdateFirmware("", end));
    EXPECT_FALSE(reader.IsUpdatingFirmware());
}

// A badge report is matched against badge records only: a pager or device whose id reads the
// same is no badge, gets no "LastSeen" and does not hide the badge from enrolment.
TEST_F(DeviceReplyTest, BadgeReportsFindBadgesOnly) {
    // Both records carry a "Neuron" that reads the same as a badge id in the reports below. A
    // lookup by id alone, without regard to the record type, would find them.
    const uint32_t pager =
        Add("Ravik ESPA Pager", {{"Name", "Pager 25"}, {"Neuron", "25"}, {"LastSeen", "0"}});
    const uint32_t unit = Add("Ravik I/O Unit", {{"Name", "Unit 26"}, {"Neuron", "26"}, {"LastSeen", "0"}});
    RavikNG::CRFReader reader(store, master, services);
    for (const auto& [id, holder] : {std::pair{"25", pager}, std::pair{"26", unit}}) {
        BadgeEvent event;
        // The report itself is valid and must be accepted; only the search for its record comes up
        // empty. The ASSERT keeps the following checks from reading an event that was refused.
        ASSERT_TRUE(reader.SendRawData(Message({{"Id", id}, {"Buttons", "1"}}), event));
        EXPECT_EQ(event.badgeRecord, 0u) << id;
        EXPECT_EQ(Get(holder, "LastSeen"), "0") << id;
    }
}

}  // namespace
}  // namespace devicetest
