// Stored values that used to be cut to fit, read as 0 or left out of the image without a word:
// each refuses the build naming the record, the field and the value, and nothing is written.
// Values at their limits are written as stored, and the image passes the import check.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/cache.h"
#include "core/records.h"
#include "image/espalocalprocdb.h"
#include "image/import.h"
#include "image/localprocdb.h"
#include "tests/image/builder_fixture.h"

namespace {

using namespace Ravik2;
using namespace buildertest;
using Fields = std::initializer_list<std::pair<const char*, std::string>>;

// A record that stands for the site: the master being built, or for an ESPA build the RF reader
// whose slaves its image lists.
struct Site {
    Store& s;
    uint32_t master;
    bool espa;
    uint32_t reader;

    uint32_t Rule(Fields more) {
        uint32_t rule = s.Rule(master, espa ? RecordType::EspaTrigger : RecordType::Trigger, more);
        s.cache.SetStdString(rule, Key::Name, "Door rule");
        return rule;
    }
    uint32_t Slave(const char* type, const char* name, Fields more) {
        uint32_t id = s.Add(type, {{Key::MasterId, std::to_string(reader)}, {Key::Name, name}});
        for (const auto& [key, value] : more) s.cache.SetStdString(id, key, value);
        return id;
    }
    uint32_t LfRule(uint32_t lf) { return Rule({{Key::Event, "3"}, {Key::Devices, std::to_string(lf)}}); }
    uint32_t Action(const char* port, const char* action, const std::string& devices = "") {
        return s.Add(RecordType::Output, {{Key::Master, std::to_string(master)},
                                          {Key::Name, "Buzz"},
                                          {Key::Port, port},
                                          {Key::Action, action},
                                          {Key::Devices, devices}});
    }
    uint32_t Badge(const char* neuron) {
        return s.Add(RecordType::Badge, {{Key::Name, "Zoe"}, {Key::Neuron, neuron}, {Key::Expiry, "255"}});
    }
};

struct ValueCase {
    const char* name;
    std::function<void(Site&)> fill;
    std::vector<const char*> named;  // texts the refusal must hold
    bool rfOnly = false;             // actions: the ESPA image has none
};

void PrintTo(const ValueCase& c, std::ostream* os) {
    *os << c.name;
}

const ValueCase kCases[] = {
    // Port and action are one byte: 257 was port 1, 456 the rule port, -1 port 255.
    {"ActionPort257", [](Site& t) { t.Action("257", "255"); }, {"Buzz", "Port", "257"}, true},
    {"ActionPort456", [](Site& t) { t.Action("456", "255"); }, {"Buzz", "Port", "456"}, true},
    {"ActionPortNegative", [](Site& t) { t.Action("-1", "255"); }, {"Buzz", "Port", "-1"}, true},
    {"ActionAction256", [](Site& t) { t.Action("3", "256"); }, {"Buzz", "Action", "256"}, true},
    {"ActionAction300", [](Site& t) { t.Action("3", "300"); }, {"Buzz", "Action", "300"}, true},
    // LF ids past a byte were cut to another unit's id or a reserved one; reserved ids too.
    {"LfMasterId1a5",
     [](Site& t) {
         t.LfRule(t.Slave(RecordType::LfMaster, "LF bus", {{Key::LFId, "1a5"}}));
     },
     {"Door rule", "LF bus", "1a5"}},
    {"LfMasterId100",
     [](Site& t) {
         t.LfRule(t.Slave(RecordType::LfMaster, "LF bus", {{Key::LFId, "100"}}));
     },
     {"Door rule", "LF bus", "100"}},
    {"LfMasterReservedId",
     [](Site& t) {
         t.LfRule(t.Slave(RecordType::LfMaster, "LF bus", {{Key::LFId, "0"}}));
     },
     {"Door rule", "LF bus", "0"}},
    {"LfUnit1A7",
     [](Site& t) {
         t.LfRule(t.s.Add(RecordType::Lf, {{Key::Name, "Tag"}, {Key::Neuron, "1A7"}}));
     },
     {"Door rule", "Tag", "1A7"}},
    {"LfUnitReserved5C",
     [](Site& t) {
         t.LfRule(t.s.Add(RecordType::Lf, {{Key::Name, "Tag"}, {Key::Neuron, "5C"}}));
     },
     {"Door rule", "Tag", "5C"}},
    {"LfRuleOnNoLfDevice",
     [](Site& t) {
         t.LfRule(t.Slave(RecordType::RfSlave, "Door", {{Key::Neuron, "000000000D01"}}));
     },
     {"Door rule", "Door"}},
    // An LF slave's entry whose id no rule names.
    {"LfSlaveEntryId",
     [](Site& t) {
         t.Slave(RecordType::LfSlave, "Pocket", {{Key::Neuron, "000000000D02"}, {Key::LFId, "zz"}});
     },
     {"Pocket", "LFId", "zz"}},
    // A device id of all ones in its low 32 bits is "any device".
    {"SourceAnyDeviceId",
     [](Site& t) {
         uint32_t ghost = t.Slave(RecordType::RfSlave, "Ghost", {{Key::Neuron, "0001FFFFFFFF"}});
         t.Rule({{Key::Devices, std::to_string(ghost)}});
     },
     {"Door rule", "Ghost", "FFFFFFFF"}},
    {"InputDeviceAnyDeviceId",
     [](Site& t) {
         uint32_t ghost = t.Slave(RecordType::IoUnit, "Ghost", {{Key::Neuron, "0000FFFFFFFF"}});
         t.Rule({{Key::Event, "7"}, {Key::InputDevices, std::to_string(ghost) + " 1"}});
     },
     {"Door rule", "Ghost", "FFFFFFFF"}},
    {"ActionTargetAnyDeviceId",
     [](Site& t) {
         uint32_t ghost = t.Slave(RecordType::IoUnit, "Ghost", {{Key::Neuron, "0000FFFFFFFF"}});
         t.Action("3", "255", std::to_string(ghost));
     },
     {"Buzz", "Ghost", "FFFFFFFF"},
     true},
    // Badge ids that are not hexadecimal digits alone read as 0: the badge was left out.
    {"BadgeIdSign",
     [](Site& t) {
         t.Rule({{Key::Objects, std::to_string(t.Badge("+1234"))}});
     },
     {"Zoe", "+1234"}},
    {"BadgeIdBlank",
     [](Site& t) {
         t.Rule({{Key::Objects, std::to_string(t.Badge(" 1234"))}});
     },
     {"Zoe", " 1234"}},
    {"BadgeId0x",
     [](Site& t) {
         t.Rule({{Key::Objects, std::to_string(t.Badge("0x1234"))}});
     },
     {"Zoe", "0x1234"}},
    {"BadgeIdMinus1",
     [](Site& t) {
         t.Rule({{Key::Objects, std::to_string(t.Badge("-1"))}});
     },
     {"Zoe", "-1"}},
    // Objects other than badges were written into the badge table.
    {"ObjectIsPager",
     [](Site& t) {
         uint32_t pager = t.s.Add(RecordType::Pager, {{Key::Name, "Nurse"}, {Key::Neuron, "1234"}});
         t.Rule({{Key::Objects, std::to_string(t.Badge("00000000B001")) + " " + std::to_string(pager)}});
     },
     {"Door rule", "Nurse"}},
    {"ObjectIsPagerGroup",
     [](Site& t) {
         uint32_t group =
             t.s.Add(RecordType::Group, {{Key::Name, "Nurses"}, {Key::MembersPID, RecordType::Pager}});
         t.Rule({{Key::Objects, std::to_string(group)}});
     },
     {"Door rule", "Nurses"}},
    {"ObjectIsTheMaster",
     [](Site& t) {
         t.Rule({{Key::Objects, std::to_string(t.master)}});
     },
     {"Door rule"}},
    {"ObjectIsADevice",
     [](Site& t) {
         uint32_t door = t.Slave(RecordType::RfSlave, "Door", {{Key::Neuron, "000000000D01"}});
         t.Rule({{Key::Objects, std::to_string(door)}});
     },
     {"Door rule", "Door"}},
    // Values the field cannot read were read as 0 (Button Up for Button Down).
    {"EventData0x1",
     [](Site& t) {
         t.Rule({{Key::EventData, "0x1"}});
     },
     {"Door rule", "EventData", "0x1"}},
    {"EventCode0x1",
     [](Site& t) {
         t.Rule({{Key::Event, "0x1"}});
     },
     {"Door rule", "Event", "0x1"}},
    {"HoldTimeWithBlank",
     [](Site& t) {
         t.Rule({{Key::TimeRequired, " 4"}});
     },
     {"Door rule", "TimeRequired"}},
    {"LfEventData0x1",
     [](Site& t) {
         uint32_t lf = t.s.Add(RecordType::Lf, {{Key::Name, "Tag"}, {Key::Neuron, "4F"}});
         t.Rule({{Key::Event, "3"}, {Key::Devices, std::to_string(lf)}, {Key::EventData, "0x1"}});
     },
     {"Door rule", "EventData", "0x1"}},
    // A holiday on no day of any year marked nothing.
    {"HolidayNoDay",
     [](Site& t) {
         t.s.Add(RecordType::Holiday, {{Key::Name, "Feast"}, {Key::Date, "2 30 2 31"}, {Key::Calendar, "1"}});
     },
     {"Feast", "Date", "2 30 2 31"}},
    {"HolidayTypePast4",
     [](Site& t) {
         t.s.Add(RecordType::Holiday, {{Key::Name, "Feast"}, {Key::Date, "3 1 3 2"}, {Key::Calendar, "16"}});
     },
     {"Feast", "Calendar", "16"}},
};

class BuilderValues : public testing::TestWithParam<ValueCase> {};

TEST_P(BuilderValues, AreRefusedNamingRecordFieldAndValue) {
    const ValueCase& c = GetParam();
    for (bool espa : {false, true}) {
        if (espa && c.rfOnly) continue;
        SCOPED_TRACE(espa ? "ESPA" : "RF");
        Store s;
        uint32_t master = espa ? s.EspaMaster() : s.RfMaster();
        Site site{s, master, espa, espa ? s.RfMaster() : master};
        c.fill(site);
        std::string error;
        EXPECT_EQ(BuildAny(s, master, espa, error), "");
        for (const char* part : c.named)
            EXPECT_NE(error.find(part), std::string::npos) << part << ": " << error;
        EXPECT_TRUE(s.FolderEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(StoredValues, BuilderValues, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ValueCase>& info) { return info.param.name; });

// Values at their limits are written as stored: LF ids of a byte (padded as the store keeps
// them), a unit not heard from (LF id 0) in the device table, a badge without id left out, a
// holiday on 29 February in a common year, port and action 255. The image passes the import check.
TEST(ImageBuilders, WriteValuesAtTheirLimitsAsStored) {
    for (bool espa : {false, true}) {
        SCOPED_TRACE(espa ? "ESPA" : "RF");
        Store s;
        uint32_t master = espa ? s.EspaMaster() : s.RfMaster();
        Site t{s, master, espa, espa ? s.RfMaster() : master};
        t.LfRule(t.Slave(RecordType::LfMaster, "LF bus", {{Key::Neuron, "000000000D03"}, {Key::LFId, "fd"}}));
        t.LfRule(s.Add(RecordType::Lf, {{Key::Name, "Tag"}, {Key::Neuron, "4f"}}));
        t.Slave(RecordType::LfSlave, "New unit", {{Key::Neuron, "000000000D04"}, {Key::LFId, "0"}});
        s.Add(RecordType::Holiday, {{Key::Name, "Leap"}, {Key::Date, "2 29 2 29"}, {Key::Calendar, "15"}});
        t.Rule({{Key::Objects,
                 std::to_string(t.Badge("000000000000")) + " " + std::to_string(t.Badge("FFFFFFFE"))},
                {Key::EventData, "255"}});
        if (!espa) t.Action("255", "255");
        std::string error;
        if (espa) {
            CEspaLocalProcDB db(s.cache);
            ASSERT_NE(Build(s, master, error, db), "") << error;
            const EspaLPImage& img = db.GetImage();
            EXPECT_EQ(CheckEspaImage(img), "");
            EXPECT_EQ(img.triggers[0].eventData, 0xFD);
            EXPECT_EQ(img.triggers[1].eventData, 0x4F);
            ASSERT_EQ(img.badgeCount, 1u);
            EXPECT_EQ(img.badges[0].badgeId, 0xFFFFFFFEu);
        } else {
            CLocalProcDB db(s.cache);
            ASSERT_NE(Build(s, master, error, db), "") << error;
            const LPImage& img = db.GetImage();
            EXPECT_EQ(CheckRFImage(img), "");
            EXPECT_EQ(img.triggers[0].eventData, 0xFD);
            EXPECT_EQ(img.triggers[1].eventData, 0x4F);
            EXPECT_EQ(img.triggers[2].eventData, 0xFF);
            ASSERT_EQ(img.badgeCount, 1u);
            EXPECT_EQ(img.badges[0].badgeId, 0xFFFFFFFEu);
            EXPECT_EQ(img.actions[0].port, 255);
            EXPECT_EQ(img.actions[0].action, 255);
        }
    }
}

// The import check refuses what the builders never write: a device, group member or input named
// by all ones, which a master reads as any device.
TEST(ImportCheck, RefusesADeviceNamedByAllOnes) {
    auto rf = std::make_unique<LPImage>();
    rf->header.magic = kImageMagic;
    for (InputRecord& input : rf->inputs) input.inputNumber = kInputUnused;
    EXPECT_EQ(CheckRFImage(*rf), "");
    rf->deviceCount = 1;
    rf->devices[0].deviceId = 0xFFFFFFFF;
    EXPECT_NE(CheckRFImage(*rf).find("device entry 0"), std::string::npos);

    auto espa = std::make_unique<EspaLPImage>();
    espa->header.magic = kImageMagic;
    for (InputRecord& input : espa->inputs) input.inputNumber = kInputUnused;
    espa->groupMembers[7].deviceId = 0xFFFFFFFF;
    EXPECT_NE(CheckEspaImage(*espa).find("group member 7"), std::string::npos);
    espa->groupMembers[7].deviceId = 0;
    espa->inputs[2] = {0xFFFFFFFF, 1, 0, {}};
    EXPECT_NE(CheckEspaImage(*espa).find("input slot 2"), std::string::npos);
}

// A rule message holding a character no device shows (which the builders refuse to write from
// the store) is refused before the import makes a rule of it; the characters a built image
// holds pass.
TEST(ImportCheck, RefusesARuleMessageADeviceCannotShow) {
    auto rf = std::make_unique<LPImage>();
    rf->header.magic = kImageMagic;
    for (InputRecord& input : rf->inputs) input.inputNumber = kInputUnused;
    constexpr char kShown[] = "Caf\xE9 - Door 1";
    std::memcpy(rf->triggerMessages[3], kShown, sizeof kShown - 1);
    EXPECT_EQ(CheckRFImage(*rf), "");
    for (const char bad : {'\x08', '<', '&', '\x81'}) {
        rf->triggerMessages[3][4] = bad;
        EXPECT_NE(CheckRFImage(*rf).find("rule slot 3"), std::string::npos) << int(bad);
    }
    auto espa = std::make_unique<EspaLPImage>();
    espa->header.magic = kImageMagic;
    for (InputRecord& input : espa->inputs) input.inputNumber = kInputUnused;
    std::memset(espa->triggerMessages[0], 'A', kTriggerMessageWidth);  // full width, no terminator
    EXPECT_EQ(CheckEspaImage(*espa), "");
    espa->triggerMessages[0][kTriggerMessageWidth - 1] = '\n';
    EXPECT_NE(CheckEspaImage(*espa).find("rule slot 0"), std::string::npos);
}

}  // namespace
