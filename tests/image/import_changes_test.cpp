// An image imported into the store it was built from: where the store still means what the
// image does, nothing is asked and nothing changes; where the store has changed since, an
// import with badges and rules lists the stored records it would change and changes nothing
// on No.
#include "core/texts.h"
#include "image/espalocalprocdb.h"
#include "image/events.h"
#include "image/localprocdb.h"
#include "import_fixture.h"

namespace {

using namespace importtest;

class ImportChanges : public ImportTest {
protected:
    // A master with a slave "Door" and an I/O unit "Lift", the device group "Doors" (the door
    // and the master), the badges Anna and Ben, the badge group "Staff" (Anna), the action
    // "Open door" on "Doors", the rule "Button rule" (button 1 of "Doors", badges "Staff",
    // fires "Open door") and the rule "Lift rule" (button 2 of the lift, Ben).
    void SetUp() override {
        ImportTest::SetUp();
        door = Device(RecordType::RfSlave, 0xD01, "Door");
        lift = Device(RecordType::IoUnit, 0xD02, "Lift");
        doors = Group(RecordType::RfReader, "Doors", {door, rfMaster});
        anna = MakeRecord(RecordType::Badge, 0xB1, "Anna");
        ben = MakeRecord(RecordType::Badge, 0xB2, "Ben");
        for (uint32_t badge : {anna, ben}) store.SetULong(badge, Key::Expiry, kExpiryNone);
        staff = Group(RecordType::Badge, "Staff", {anna});
        openDoor = Record(RecordType::Output, "Open door", {{Key::Port, "3"}, {Key::Action, "255"}});
        store.SetIdList(openDoor, Key::Devices, {doors});
        buttonRule = Record(RecordType::Trigger, "Button rule", {{Key::Event, "1"}});
        store.SetIdList(buttonRule, Key::Devices, {doors});
        store.SetIdList(buttonRule, Key::Objects, {staff});
        store.SetIdList(buttonRule, Key::Outputs, {openDoor});
        liftRule = Record(RecordType::Trigger, "Lift rule", {{Key::Event, "2"}});
        store.SetIdList(liftRule, Key::Devices, {lift});
        store.SetIdList(liftRule, Key::Objects, {ben});
        image = BuildBytes<CLocalProcDB>(rfMaster);
    }

    uint32_t Device(const char* type, uint64_t id, const char* name) {
        const uint32_t device = MakeRecord(type, id, name);
        store.SetULong(device, Key::MasterId, rfMaster);
        return device;
    }
    uint32_t Group(const char* members, const char* name, std::initializer_list<uint32_t> ids) {
        const uint32_t group = MakeRecord(RecordType::Group, 0, name);
        store.SetString(group, Key::MembersPID, members);
        for (uint32_t id : ids) store.AddToGroup(group, id);
        return group;
    }
    uint32_t Record(const char* type, const char* name,
                    std::initializer_list<std::pair<const char*, const char*>> fields) {
        const uint32_t id = MakeRecord(type, 0, name);
        store.SetULong(id, Key::Master, rfMaster);
        for (const auto& [key, value] : fields) store.SetString(id, key, value);
        return id;
    }
    bool Import(int rules, int badges, int names) {
        return ImportRF(*reinterpret_cast<const LPImage*>(image.data()), rules, badges, names);
    }

    uint32_t door = 0, lift = 0, doors = 0, anna = 0, ben = 0, staff = 0;
    uint32_t openDoor = 0, buttonRule = 0, liftRule = 0;
    std::vector<uint8_t> image;
};

// The store still means what its image does: whatever the categories chosen, no question, and
// the store stays as it was, byte for byte (ids, names, groups, field order).
TEST_F(ImportChanges, AnImageTheStoreStillMeansChangesNothing) {
    store.SetString(buttonRule, Key::Name, "Renamed since");  // a name is not in the image
    const std::string before = StoreText();
    const struct { int rules, badges, names; } choices[] = {{1, 1, 1}, {1, 1, 0}, {1, 0, 0}, {0, 1, 1}};
    for (const auto& [rules, badges, names] : choices) {
        ASSERT_TRUE(Import(rules, badges, names)) << rules << badges << names;
        EXPECT_EQ(StoreText(), before) << rules << badges << names;
    }
    EXPECT_TRUE(prompts.questions.empty());
    EXPECT_TRUE(prompts.texts.empty());
}

// Since the build, Ben joined "Staff", "Open door" moved to port 4, the lift joined "Doors" and
// a rule was added (never built, so it lacks the fields a build reads). The import with badges
// and rules lists the button rule (its badges and source), the new rule, the action (renamed,
// as its output differs) and the device group, not the lift rule, which the image still means.
// No: the store stays as it was, byte for byte. Yes: the store takes the image's meaning, and
// builds that image again.
TEST_F(ImportChanges, AnImageTheStoreNoLongerMeansAsksFirst) {
    store.AddToGroup(staff, ben);
    store.SetString(openDoor, Key::Port, "4");
    store.AddToGroup(doors, lift);
    store.SetIdList(Record(RecordType::Trigger, "New rule", {{Key::Event, "2"}}), Key::Devices, {lift});
    const std::string before = StoreText();
    const std::string expected = FormatResourceString(
        IDS_IMPORT_CHANGES,
        {"The rule \"Button rule\" becomes rule 1 of the image (" + GetEventName(EVENT_BUTTON1) + " - " +
         GetEventDataName(EVENT_BUTTON1, 0) +
         "), naming the image's 1 badges in place of the group \"Staff\".\n"
         "The rule \"New rule\" is removed: nothing of the image takes its place.\n"
         "The action \"Open door\" becomes action 1 of the image (port 3, activate), under a new name.\n"
         "The device group \"Doors\" is removed: nothing of the image takes its place.\n"});

    prompts.answer = false;
    EXPECT_FALSE(Import(1, 1, 0));
    ASSERT_EQ(prompts.questions.size(), 1u);
    EXPECT_EQ(prompts.questions[0], expected);
    EXPECT_TRUE(prompts.texts.empty());  // No is no failure to show
    EXPECT_TRUE(progress.texts.empty());
    EXPECT_EQ(StoreText(), before);

    prompts.answer = true;
    ASSERT_TRUE(Import(1, 1, 0));
    EXPECT_EQ(prompts.questions.size(), 2u);
    const CDWordArray rules = RulesOf(rfMaster), actions = ActionsOf(rfMaster);
    ASSERT_EQ(rules.size(), 2u);
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(Field(rules[0], Key::Name), "Button rule");
    EXPECT_EQ(Ids(rules[0], Key::Objects), CDWordArray{anna});
    EXPECT_EQ(Field(rules[1], Key::Name), "Lift rule");
    EXPECT_EQ(Ids(rules[1], Key::Objects), CDWordArray{ben});
    EXPECT_NE(Field(actions[0], Key::Name), "Open door");
    EXPECT_FALSE(store.Exists(doors));
    EXPECT_TRUE(store.Exists(staff));  // no rule names it, but it is the operator's
    for (uint32_t rule : rules) EXPECT_EQ(Field(rule, Key::DisplayMsg), "") << rule;
    EXPECT_TRUE(BuildBytes<CLocalProcDB>(rfMaster) == image);
}

// A device group the image still holds is named again, not made anew: it keeps its id and its
// name while the rules around it are replaced.
TEST_F(ImportChanges, AReplacedRuleNamesTheSameDeviceGroupAgain) {
    store.SetString(liftRule, Key::Event, "4");  // motion, where the image has button 2
    BuildBytes<CLocalProcDB>(rfMaster);
    ASSERT_TRUE(Import(1, 1, 0));
    ASSERT_EQ(prompts.questions.size(), 1u);
    EXPECT_EQ(prompts.questions[0].find("Doors"), std::string::npos) << prompts.questions[0];
    EXPECT_NE(prompts.questions[0].find("\"Lift rule\" becomes rule 2 of the image"), std::string::npos);
    const CDWordArray rules = RulesOf(rfMaster);
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(Ids(rules[0], Key::Devices), CDWordArray{doors});
    EXPECT_EQ(Field(doors, Key::Name), "Doors");
    EXPECT_EQ(Ids(rules[0], Key::Objects), CDWordArray{staff});
    EXPECT_TRUE(BuildBytes<CLocalProcDB>(rfMaster) == image);
}

// An ESPA interface's own image imported back changes nothing either, its time frames in
// another order than the store's included.
TEST_F(ImportTest, AnEspaImageTheStoreStillMeansChangesNothing) {
    const uint32_t pager = MakeRecord(RecordType::Pager, 0x1234, "Nurse");
    const auto zone = [this](const char* name, const char* start) {
        const uint32_t id = MakeRecord(RecordType::TimeZone, 0, name);
        store.SetString(id, Key::TimeStart, start);
        store.SetString(id, Key::TimeEnd, "86000");
        return id;
    };
    const uint32_t late = zone("Late", "7200"), early = zone("Early", "3600");
    const uint32_t rule = MakeRecord(RecordType::EspaTrigger, 0, "Trouble");
    store.SetULong(rule, Key::Master, espaMaster);
    store.SetString(rule, Key::Event, std::to_string(EVENT_TROUBLE));
    store.SetString(rule, Key::EventData, "254");
    store.SetString(rule, Key::Devices, "4294967295");
    store.SetIdList(rule, Key::TimeZone, {late, early});
    store.SetIdList(rule, Key::EspaPagers, {pager});
    const std::vector<uint8_t> image = BuildBytes<CEspaLocalProcDB>(espaMaster);
    const std::string before = StoreText();
    ASSERT_TRUE(ImportEspa(*reinterpret_cast<const EspaLPImage*>(image.data()), 1, 0, 0));
    EXPECT_EQ(StoreText(), before);
    EXPECT_TRUE(prompts.questions.empty());
}

}  // namespace
