// Records that a rule or action names must resolve to records the master's image can name: a
// missing device, group, action, time frame, rule or LF unit, another master's device, action
// or rule, and a group member the image cannot tell from another device refuse the build,
// naming the rule or action and what it names; nothing is left out in silence.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/cache.h"
#include "core/records.h"
#include "image/espalocalprocdb.h"
#include "image/events.h"
#include "image/localprocdb.h"
#include "tests/image/builder_fixture.h"

namespace builderrefs {

using namespace Ravik2;
using namespace buildertest;

// An id no record has.
constexpr uint32_t kNoRecord = 1998;
const std::string kNo = std::to_string(kNoRecord);

uint32_t DoorRule(Store& s, uint32_t master, bool espa,
                  std::initializer_list<std::pair<const char*, std::string>> more) {
    uint32_t rule = s.Rule(master, espa ? RecordType::EspaTrigger : RecordType::Trigger, more);
    s.cache.SetStdString(rule, Key::Name, "Door rule");
    return rule;
}

uint32_t Action(Store& s, uint32_t master, const char* port, const std::string& devices) {
    return s.Add(RecordType::Output, {{Key::Master, std::to_string(master)},
                                      {Key::Name, "Buzz"},
                                      {Key::Port, port},
                                      {Key::Devices, devices}});
}

uint32_t Group(Store& s, const char* type, std::initializer_list<uint32_t> members) {
    uint32_t group = s.Add(RecordType::Group, {{Key::MembersPID, type}, {Key::Name, "Doors"}});
    for (uint32_t member : members) s.cache.AddToGroup(group, member);
    return group;
}

// The RF reader master whose slaves an image of `master` lists.
uint32_t Reader(Store& s, uint32_t master, bool espa) {
    return espa ? s.RfMaster() : master;
}

struct RefCase {
    const char* name;
    bool espaToo;  // the ESPA builder has the same kind of reference
    std::function<void(Store&, uint32_t master, bool espa)> fill;
    std::vector<std::string> named;
};

void PrintTo(const RefCase& c, std::ostream* os) {
    *os << c.name;
}

const std::string kLf = std::to_string(EVENT_LF);
const std::string kInput = std::to_string(EVENT_INPUT);

const RefCase kCases[] = {
    // Missing records: each was left out of the image with exit 0.
    {"RuleSourceMissing",
     true,
     [](Store& s, uint32_t m, bool e) {
         DoorRule(s, m, e, {{Key::Devices, kNo}});
     },
     {"Door rule", kNo}},
    {"RuleSourceDeleted",
     true,
     [](Store& s, uint32_t m, bool e) {
         uint32_t gone = s.Slave(Reader(s, m, e), "Gone", "000000000777");
         DoorRule(s, m, e, {{Key::Devices, std::to_string(gone)}});
         s.cache.RemoveObject(gone);
     },
     {"Door rule", "device"}},
    {"ActionTargetMissing", false, [](Store& s, uint32_t m, bool) { Action(s, m, "3", kNo); }, {"Buzz", kNo}},
    {"RuleActionMissing",
     false,
     [](Store& s, uint32_t m, bool e) {
         DoorRule(s, m, e, {{Key::Outputs, kNo}});
     },
     {"Door rule", "action", kNo}},
    {"RuleTimeFrameMissing",
     true,
     [](Store& s, uint32_t m, bool e) {
         DoorRule(s, m, e, {{Key::TimeZone, kNo}});
     },
     {"Door rule", "time frame", kNo}},
    {"ActionTimeFrameMissing",
     false,
     [](Store& s, uint32_t m, bool) {
         uint32_t a = Action(s, m, "3", "");
         s.cache.SetStdString(a, Key::TimeZone, kNo);
     },
     {"Buzz", "time frame", kNo}},
    {"InputDeviceMissing",
     true,
     [](Store& s, uint32_t m, bool e) {
         DoorRule(s, m, e, {{Key::Event, kInput}, {Key::InputDevices, kNo + " 1"}});
     },
     {"Door rule", kNo}},
    {"LfUnitMissing",
     true,
     [](Store& s, uint32_t m, bool e) {
         DoorRule(s, m, e, {{Key::Event, kLf}, {Key::Devices, kNo}});
     },
     {"Door rule", "LF unit", kNo}},
    {"LfRuleWithoutUnit",
     true,
     [](Store& s, uint32_t m, bool e) {
         DoorRule(s, m, e, {{Key::Event, kLf}});
     },
     {"Door rule", "no LF master"}},
    {"LfRuleNamingASlave",
     true,
     [](Store& s, uint32_t m, bool e) {
         uint32_t door = s.Slave(Reader(s, m, e), "Door", "000000000D01");
         DoorRule(s, m, e, {{Key::Event, kLf}, {Key::Devices, std::to_string(door)}});
     },
     {"Door rule", "Door", "neither"}},
    {"RuleActionNamesMissingRule",
     false,
     [](Store& s, uint32_t m, bool) { Action(s, m, "200", kNo); },
     {"Buzz", "rule", kNo}},
    // Another master's records: the master cannot address them.
    {"RuleSourceOfAnotherMaster",
     false,
     [](Store& s, uint32_t m, bool e) {
         uint32_t other = s.Slave(s.RfMaster(), "Far door", "000000000F01");
         DoorRule(s, m, e, {{Key::Devices, std::to_string(other)}});
     },
     {"Door rule", "Far door"}},
    {"ActionTargetOfAnotherMaster",
     false,
     [](Store& s, uint32_t m, bool) {
         Action(s, m, "3", std::to_string(s.Slave(s.RfMaster(), "Far", "F01")));
     },
     {"Buzz", "Far"}},
    {"GroupMixingMasters",
     false,
     [](Store& s, uint32_t m, bool e) {
         uint32_t own = s.Slave(m, "Near door", "000000000D01");
         uint32_t far = s.Slave(s.RfMaster(), "Far door", "000000000F01");
         DoorRule(s, m, e, {{Key::Devices, std::to_string(Group(s, RecordType::RfReader, {own, far}))}});
     },
     {"Doors", "Door rule", "Far door"}},
    {"GroupOfAnotherMastersDevicesOnly",
     false,
     [](Store& s, uint32_t m, bool) {
         uint32_t far = s.Slave(s.RfMaster(), "Far door", "000000000F01");
         Action(s, m, "3", std::to_string(Group(s, RecordType::RfReader, {far})));
     },
     {"Doors", "Buzz", "Far door"}},
    {"InputDeviceOfAnotherMaster",
     false,
     [](Store& s, uint32_t m, bool e) {
         uint32_t far = s.Slave(s.RfMaster(), "Far door", "000000000F01");
         DoorRule(s, m, e, {{Key::Event, kInput}, {Key::InputDevices, std::to_string(far) + " 1"}});
     },
     {"Door rule", "Far door"}},
    {"ActionOfAnotherMaster",
     false,
     [](Store& s, uint32_t m, bool e) {
         uint32_t a = Action(s, s.RfMaster(), "3", "");
         DoorRule(s, m, e, {{Key::Outputs, std::to_string(a)}});
     },
     {"Door rule", "Buzz", "another master"}},
    {"RuleActionNamesRuleOfAnotherMaster",
     false,
     [](Store& s, uint32_t m, bool) {
         uint32_t other = s.RfMaster();
         uint32_t rule = s.Rule(other, RecordType::Trigger, {{Key::Name, "Far rule"}});
         Action(s, m, "200", std::to_string(rule));
     },
     {"Buzz", "Far rule", "another master"}},
    {"LfMasterOfAnotherMaster",
     false,
     [](Store& s, uint32_t m, bool e) {
         uint32_t lf = s.Slave(s.RfMaster(), "Far LF", "000000000F03", RecordType::LfMaster);
         s.cache.SetStdString(lf, Key::LFId, "1a");
         DoorRule(s, m, e, {{Key::Event, kLf}, {Key::Devices, std::to_string(lf)}});
     },
     {"Door rule", "Far LF"}},
    // Two of the master's devices equal in what the image keeps of their ids (32 bits in an RF
    // image, 24 in an ESPA one): the group member table would name both with one id.
    {"GroupMemberTwins",
     true,
     [](Store& s, uint32_t m, bool e) {
         uint32_t reader = Reader(s, m, e);
         uint32_t upper = s.Slave(reader, "Upper", "000100ABCDEF");
         s.Slave(reader, "Lower", "000000ABCDEF");
         uint32_t group = Group(s, e ? RecordType::Espa : RecordType::RfReader, {upper});
         DoorRule(s, m, e, {{Key::Devices, std::to_string(group)}});
     },
     {"Door rule", "Upper", "Lower", "00ABCDEF"}},
};

class BuilderReferences : public testing::TestWithParam<RefCase> {};

TEST_P(BuilderReferences, RefuseNamingTheRuleOrActionAndWhatItNames) {
    const RefCase& c = GetParam();
    for (bool espa : {false, true}) {
        if (espa && !c.espaToo) continue;
        SCOPED_TRACE(espa ? "ESPA" : "RF");
        Store s;
        uint32_t master = espa ? s.EspaMaster() : s.RfMaster();
        c.fill(s, master, espa);
        std::string error;
        EXPECT_EQ(BuildAny(s, master, espa, error), "");
        EXPECT_EQ(error.rfind("Fail to build image.", 0), 0u) << error;
        for (const std::string& part : c.named)
            EXPECT_NE(error.find(part), std::string::npos) << part << ": " << error;
        EXPECT_TRUE(s.FolderEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(References, BuilderReferences, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<RefCase>& info) { return info.param.name; });

// What does resolve still builds: the master itself, any device, the default frame's id, a
// standalone LF unit, the master's own group and a group holding the master; and a deleted
// time frame beside one that exists (the time-frame page leaves such ids in the lists).
TEST(BuilderReferences, ReferencesThatResolveBuild) {
    Store s;
    uint32_t master = s.RfMaster();
    uint32_t door = s.Slave(master, "Door", "000000000D01");
    uint32_t lf = s.Add(RecordType::Lf, {{Key::Name, "Standalone"}, {Key::Neuron, "4f"}});
    uint32_t group = Group(s, RecordType::RfReader, {door, master});
    uint32_t action = Action(s, master, "3", std::to_string(group));
    uint32_t frame =
        s.Add(RecordType::TimeZone, {{Key::Name, "Day"}, {Key::TimeEnd, "600"}, {Key::Days, "1"}});
    s.cache.SetStdString(action, Key::TimeZone, kNo + " " + std::to_string(frame));
    DoorRule(s, master, false,
             {{Key::Devices, std::to_string(master)},
              {Key::TimeZone, std::to_string(kDefaultTimeZoneId)},
              {Key::Outputs, std::to_string(action)}});
    s.Rule(master, RecordType::Trigger, {{Key::Devices, "4294967295"}});
    s.Rule(master, RecordType::Trigger, {{Key::Event, kLf}, {Key::Devices, std::to_string(lf)}});
    CLocalProcDB db(s.cache);
    std::string error;
    ASSERT_NE(Build(s, master, error, db), "") << error;
    EXPECT_EQ(db.GetImage().triggerCount, 3u);
    EXPECT_EQ(db.GetImage().actions[0].target, kTargetGroupFlag | 1u);
    EXPECT_EQ(db.GetImage().actions[0].timeZoneMask, 0x1u);
}

// The refusals say what is wrong: a pager number past 32 bits is too large (not "not a decimal
// pager number"); a time frame without a slot is named with the rule, and the ESPA text says
// that the built-in frame takes a slot.
TEST(BuilderMessages, NameWhatIsWrong) {
    for (const char* neuron : {"4294967296", "99999999999999999999", "00AB"}) {
        Store s;
        uint32_t master = s.EspaMaster();
        uint32_t pager = s.Add(RecordType::Pager, {{Key::Name, "P2"}, {Key::Neuron, neuron}});
        s.Rule(master, RecordType::EspaTrigger, {{Key::EspaPagers, std::to_string(pager)}});
        std::string error;
        EXPECT_EQ(BuildAny(s, master, true, error), "");
        const bool letters = std::string(neuron) == "00AB";
        EXPECT_NE(error.find(letters ? "not a decimal pager number" : "is too large"), std::string::npos)
            << error;
        EXPECT_NE(error.find(neuron), std::string::npos) << error;
    }
    for (bool espa : {false, true}) {
        Store s;
        uint32_t master = espa ? s.EspaMaster() : s.RfMaster();
        std::string last;
        for (int n = 1; n <= 17; ++n) {
            last = std::to_string(s.Add(RecordType::TimeZone, {{Key::Name, "Frame " + std::to_string(n)},
                                                               {Key::TimeEnd, std::to_string(100 + n)},
                                                               {Key::Days, "1"}}));
        }
        DoorRule(s, master, espa, {{Key::TimeZone, last}});
        std::string error;
        EXPECT_EQ(BuildAny(s, master, espa, error), "");
        EXPECT_NE(
            error.find(espa ? "can't exceed 15: the time frame Frame 17, which the rule or action Door rule"
                            : "can't exceed 16: the time frame Frame 17, which the rule or action Door rule"),
            std::string::npos)
            << error;
        EXPECT_EQ(error.find("built-in") != std::string::npos, espa) << error;
    }
}

}  // namespace builderrefs
