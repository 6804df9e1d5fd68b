// The RF reader master's image import: failures, progress, badges, holidays, rules and actions.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <future>
#include <thread>
#include <vector>

#include "core/store_util.h"
#include "image/events.h"
#include "import_fixture.h"

namespace {

using namespace importtest;

TEST_F(ImportTest, NoImageOrBadMagicLeavesTheStoreAndShowsTheText) {
    const std::string before = StoreText();
    CLocalProcImport none(store, devices, &prompts, ImportPause());
    EXPECT_FALSE(none.ImportImage(rfMaster, 1, 1, 1, &progress));

    auto image = NewImage<LPImage>();
    image->header.magic = 0xAA55AA56u;
    image->badgeCount = 1;
    image->badges[0] = {0x1234, 0, kExpiryNone};
    EXPECT_FALSE(ImportRF(*image, 1, 1, 1));

    EXPECT_EQ(StoreText(), before);
    EXPECT_TRUE(progress.texts.empty());
    EXPECT_EQ(prompts.texts,
              (std::vector<std::string>{"Fail to read local processing image",
                                        "Fail to read local processing image.LC image is Invalid."}));
}

TEST_F(ImportTest, BadgeProgressTextsInOrder) {
    struct Case {
        uint32_t badges;
        std::vector<int> steps;  // badges after which a step text comes
    };
    for (const Case& c : {Case{3, {1, 2, 3}}, Case{10, {2, 4, 6, 8, 10}}}) {
        SetUp();
        progress.texts.clear();
        auto image = NewImage<LPImage>();
        image->badgeCount = c.badges;
        for (uint32_t i = 0; i < c.badges; ++i) image->badges[i] = {0x100 + i, 0, kExpiryNone};
        int pauses = 0;
        devices.Give(devices.rf, rfMaster, *image);
        CLocalProcImport import(store, devices, &prompts, [&](unsigned ms) {
            EXPECT_EQ(ms, kImportStepPauseMs);
            ++pauses;
        });
        ASSERT_TRUE(import.ImportImage(rfMaster, 0, 1, 0, &progress));

        const int n = static_cast<int>(c.badges);
        std::vector<std::string> expected{"Importing Badges : Total number of badges " + std::to_string(n)};
        for (int k : c.steps)
            expected.push_back("Importing Badges : Imported " + std::to_string(k) + " out of " +
                               std::to_string(n) + " ");
        expected.push_back("Importing Badges : Created " + std::to_string(n) + " Imported " +
                           std::to_string(n) + " out of " + std::to_string(n) + " ");
        expected.push_back("Importing Holidays : Created 0 ");
        expected.push_back("Importing Actions : Total number of Actions 0");
        EXPECT_EQ(progress.texts, expected) << c.badges;
        EXPECT_EQ(pauses, static_cast<int>(c.steps.size()));
    }
}

TEST_F(ImportTest, BadgesCreatedRenamedOnlyOnRequestWithExpiry) {
    const uint32_t known = MakeRecord(RecordType::Badge, 0x00000000BEEF, "Kept");
    auto image = NewImage<LPImage>();
    image->badgeCount = 5;
    image->badges[0] = {0x0000BEEF, 0, 255};          // known, slot 255: no expiry
    image->badges[1] = {0x9000000Au, 0, 0};           // new; ids widen with zeros
    image->badges[2] = {0x0000CAFF, 0, kExpiryNone};  // new, expiry slot 255
    image->badges[3] = {0, 0, kExpiryNone};           // no id
    image->badges[4] = {0x00000042, 0, 1};            // expiry record 1 holds 0: no expiry
    CopyFixed(image->badgeNames[0], kBadgeNameWidth, "Image name");
    CopyFixed(image->badgeNames[1], kBadgeNameWidth, "ThirteenChars+");  // 13 bytes, no NUL
    image->expiries[0].expiry = PackTime({2025, 12, 31, 23, 59, 58});

    ASSERT_TRUE(ImportRF(*image, 0, 1, 0));
    EXPECT_EQ(Field(known, Key::Name), "Kept");
    EXPECT_EQ(Field(known, Key::Expiry), "");  // it had none, which is what the image means
    const uint32_t created = store.FindByNeuron(0x9000000Au);
    ASSERT_NE(created, 0u);
    EXPECT_EQ(Field(created, Key::Neuron), "00009000000A");
    EXPECT_EQ(Field(created, Key::Name), "ThirteenChars");
    std::tm tm{};
    tm.tm_year = 125, tm.tm_mon = 11, tm.tm_mday = 31, tm.tm_hour = 23, tm.tm_min = 59, tm.tm_sec = 58;
    tm.tm_isdst = -1;
    EXPECT_EQ(Field(created, Key::Expiry), std::to_string(std::mktime(&tm)));
    EXPECT_EQ(Field(store.FindByNeuron(0x42), Key::Expiry), "255");
    EXPECT_EQ(OfType(RecordType::Badge).size(), 4u);
    EXPECT_EQ(progress.texts[6], "Importing Badges : Created 3 Imported 5 out of 5 ");

    ASSERT_TRUE(ImportRF(*image, 0, 1, 1));
    EXPECT_EQ(Field(known, Key::Name), "Image name");
    EXPECT_EQ(OfType(RecordType::Badge).size(), 4u);
}

TEST_F(ImportTest, HolidaysOneDayRecordsForTypesNotYetCovered) {
    const uint32_t existing = store.CreateRecord(RecordType::Holiday);
    store.SetIdList(existing, Key::Date, CDWordArray{1, 30, 2, 2});
    store.SetULong(existing, Key::Calendar, 0x2);
    const uint32_t yearEnd = store.CreateRecord(RecordType::Holiday);  // both parts of the year
    store.SetIdList(yearEnd, Key::Date, CDWordArray{12, 24, 1, 2});
    store.SetULong(yearEnd, Key::Calendar, 0x4);
    const uint32_t noDays = store.CreateRecord(RecordType::Holiday);  // covers nothing
    store.SetIdList(noDays, Key::Date, CDWordArray{5, 10, 0, 0});
    store.SetULong(noDays, Key::Calendar, 0x8);
    auto image = NewImage<LPImage>();
    AddHolidayTypes(image->header.holidays, 1, 31, 0x2);  // covered
    AddHolidayTypes(image->header.holidays, 2, 1, 0x3);   // type 0 left
    AddHolidayTypes(image->header.holidays, 3, 4, 0x8);
    AddHolidayTypes(image->header.holidays, 12, 24, 0x4);  // covered by the year-end range
    AddHolidayTypes(image->header.holidays, 12, 31, 0x4);
    AddHolidayTypes(image->header.holidays, 1, 1, 0x4);
    AddHolidayTypes(image->header.holidays, 1, 2, 0x4);
    AddHolidayTypes(image->header.holidays, 1, 3, 0x4);  // the day after it
    AddHolidayTypes(image->header.holidays, 6, 1, 0x8);  // not covered by the no-day range
    image->header.holidays[1][14] = 0x10;                // 29 February: kept

    ASSERT_TRUE(ImportRF(*image, 0, 0, 0));
    EXPECT_EQ(progress.texts.front(), "Importing Holidays : Created 5 ");
    const CDWordArray holidays = OfType(RecordType::Holiday);
    struct Expected {
        CDWordArray date;
        const char* calendar;
        const char* name;
    };
    const Expected expected[] = {{{1, 3, 1, 3}, "4", "Holiday_0"},
                                 {{2, 1, 2, 1}, "1", "Holiday_1"},
                                 {{2, 29, 2, 29}, "1", "Holiday_2"},
                                 {{3, 4, 3, 4}, "8", "Holiday_3"},
                                 {{6, 1, 6, 1}, "8", "Holiday_4"}};
    const size_t stored = 3;
    ASSERT_EQ(holidays.size(), stored + std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(Ids(holidays[stored + i], Key::Date), expected[i].date);
        EXPECT_EQ(Field(holidays[stored + i], Key::Calendar), expected[i].calendar);
        EXPECT_EQ(Field(holidays[stored + i], Key::Name), expected[i].name);
    }
    // A second import finds every day covered.
    ASSERT_TRUE(ImportRF(*image, 0, 0, 0));
    EXPECT_EQ(OfType(RecordType::Holiday).size(), stored + std::size(expected));
}

// A master with a rule, an action and a device group of its own, and a second master whose
// rule names the same group.
struct TwoMasters {
    uint32_t slave, group, rule, action, otherMaster, otherRule;
};

TwoMasters MakeTwoMasters(CCache& store, uint32_t master) {
    TwoMasters t{};
    t.slave = MakeRecord(store, RecordType::RfSlave, 0x111, "Slave");
    store.SetULong(t.slave, Key::MasterId, master);
    t.group = store.CreateRecord(RecordType::Group);
    store.SetString(t.group, Key::MembersPID, RecordType::RfReader);
    store.AddToGroup(t.group, t.slave);
    t.rule = store.CreateRecord(RecordType::Trigger);
    store.SetULong(t.rule, Key::Master, master);
    store.SetIdList(t.rule, Key::Devices, CDWordArray{t.group});
    t.action = store.CreateRecord(RecordType::Output);
    store.SetULong(t.action, Key::Master, master);
    t.otherMaster = MakeRecord(store, RecordType::RfReader, 0x222, "Other");
    t.otherRule = store.CreateRecord(RecordType::Trigger);
    store.SetULong(t.otherRule, Key::Master, t.otherMaster);
    store.SetIdList(t.otherRule, Key::Devices, CDWordArray{t.group});
    return t;
}

TEST_F(ImportTest, ImportWithoutRulesKeepsTheMastersRulesActionsAndGroups) {
    const TwoMasters t = MakeTwoMasters(store, rfMaster);
    auto image = NewImage<LPImage>();
    image->triggerCount = 1;
    image->triggers[0] = {EVENT_BUTTON1, 1, kTimeZoneAlways, 0, 0};
    ASSERT_TRUE(ImportRF(*image, 0, 1, 0));
    EXPECT_EQ(RulesOf(rfMaster), CDWordArray{t.rule});
    EXPECT_EQ(ActionsOf(rfMaster), CDWordArray{t.action});
    EXPECT_TRUE(store.Exists(t.group));
}

// A rules import that cannot have the store lock fails and deletes nothing: a list it could not
// read must not count as empty, or another master's groups would go with this master's.
TEST_F(ImportTest, BusyStoreRefusesARulesImportBeforeDeletingAnything) {
    MakeTwoMasters(store, rfMaster);
    const std::string before = StoreText();
    auto image = NewImage<LPImage>();
    {
        storetest::LockHolder holder;
        EXPECT_FALSE(ImportRF(*image, 1, 1, 0));
    }
    EXPECT_EQ(StoreText(), before);
}

TEST_F(ImportTest, RulesImportReplacesOnlyWhatIsTheMastersAlone) {
    const TwoMasters t = MakeTwoMasters(store, rfMaster);
    const uint32_t ownGroup = store.CreateRecord(RecordType::Group);
    store.SetString(ownGroup, Key::MembersPID, RecordType::RfReader);
    store.AddToGroup(ownGroup, t.slave);
    store.SetIdList(t.action, Key::Devices, CDWordArray{ownGroup});
    auto image = NewImage<LPImage>();
    ASSERT_TRUE(ImportRF(*image, 1, 0, 0));
    EXPECT_TRUE(RulesOf(rfMaster).empty());
    EXPECT_TRUE(ActionsOf(rfMaster).empty());
    EXPECT_FALSE(store.Exists(ownGroup));
    EXPECT_TRUE(store.Exists(t.group));  // the other master's rule still names it
    EXPECT_EQ(RulesOf(t.otherMaster), CDWordArray{t.otherRule});
    EXPECT_EQ(progress.texts.back(), "Successfully imported master data");
}

// An image with two slaves (one in group bit 0), an LF master and a standalone LF device in
// its device table, and rules that use them.
std::unique_ptr<LPImage> RulesImage() {
    auto image = NewImage<LPImage>();
    image->header.timeZones[0] = PackTimeZone(0, 86399, 127, 0);
    image->header.timeZones[1] = PackTimeZone(8 * 3600, 17 * 3600, 0x3E, 0x1);
    image->header.timeZones[3] = PackTimeZone(3600, 7200, 0x41, 0);  // no mask names it
    image->deviceCount = 6;
    image->devices[0] = {0x00501, 0, "Door", 2, 0};
    image->devices[1] = {0x00502, 0, "Lift", 3, 0};
    image->devices[2] = {0x00503, 0, "LF bus", 9, 0x1A3};
    image->devices[3] = {0, 0, "Master RF", 0, 0};
    image->devices[4] = {0, 0, "Ravik LF", 11, 0x4F};
    image->devices[5] = {0x00502, 1 | 2 << 1, "Lift input 3", 3, 0};
    image->groupMembers[0] = {0x00501, 0x1};
    image->groupMembers[1] = {0x00502, 0x0};
    image->groupMembers[2] = {0x00503, 0x0};
    image->groupMembers[3] = {0, 0x1};
    // Actions: 0 on the group, 1 by location, 3 a Rule action on rules 1 and 2.
    image->actions[0] = {kTargetGroupFlag | 0x1, 5, 255, 0x0002, 2500};
    image->actions[1] = {kTargetByLocation, kPortBuzzer, 0, kTimeZoneAlways, 1234};
    image->actions[3] = {0x6, kPortRule, 255, 0x0001, 0};
    image->triggerCount = 4;
    image->triggers[0] = {EVENT_BUTTON1, 1, 0x0003, 0x1 | 0x8, 0x00501};
    image->triggers[1] = {EVENT_LF, 0xA3, kTimeZoneAlways, 0x8, 2};  // LF master by its LF id
    image->triggers[2] = {EVENT_INPUT, 1, kTimeZoneAlways, 0x2, 0};
    image->triggers[3] = {EVENT_LF, 0x4F, kTimeZoneAlways, 0, 0};  // a standalone LF device
    CopyFixed(image->triggerMessages[0], kTriggerMessageWidth, "Door open now please!");
    image->triggerHoldTimes[0] = 6;
    image->inputs[0] = {0x00502, 0x4, 2, {}};
    image->inputs[1] = {0, 0x4, 0, {}};
    image->inputs[2] = {0, 0x4, 32, {}};
    return image;
}

TEST_F(ImportTest, RulesActionsDevicesAndTimeFrames) {
    // An identical time frame exists: it is found, not duplicated.
    const uint32_t office = store.CreateRecord(RecordType::TimeZone);
    store.SetULong(office, Key::TimeStart, 8 * 3600);
    store.SetULong(office, Key::TimeEnd, 17 * 3600);
    store.SetULong(office, Key::Days, 0x3E);
    store.SetULong(office, Key::Holidays, 1);
    store.SetInt(rfMaster, Key::ObjectCount, 7);
    auto image = RulesImage();
    ASSERT_TRUE(ImportRF(*image, 1, 0, 0));

    const CDWordArray zones = OfType(RecordType::TimeZone);
    ASSERT_EQ(zones.size(), 2u);  // slot 3 is named by no rule or action
    EXPECT_EQ(zones[0], office);
    EXPECT_EQ(Field(zones[1], Key::Name), "TZ_0");
    EXPECT_EQ(Field(zones[1], Key::TimeEnd), "86399");

    const uint32_t door = store.FindByNeuron(0x501), lift = store.FindByNeuron(0x502);
    const uint32_t lfMaster = store.FindByNeuron(0x503), lf = store.FindByNeuron(0x4F);
    ASSERT_TRUE(door && lift && lfMaster && lf);
    EXPECT_TRUE(store.IsProgramId(door, RecordType::RfSlave));
    EXPECT_EQ(Field(door, Key::Name), "Door [501]");
    EXPECT_EQ(Field(door, Key::MasterId), std::to_string(rfMaster));
    EXPECT_TRUE(store.IsProgramId(lift, RecordType::IoUnit));
    EXPECT_EQ(Field(lift, Key::InputEnable), "1");
    EXPECT_EQ(Field(rfMaster, Key::InputEnable), "1");
    EXPECT_TRUE(store.IsProgramId(lfMaster, RecordType::LfMaster));
    EXPECT_EQ(Field(lfMaster, Key::LFId), "1a3");
    EXPECT_EQ(Field(lfMaster, Key::Wiegand), "1");
    EXPECT_EQ(Field(lfMaster, Key::MasterId), std::to_string(rfMaster));
    EXPECT_TRUE(store.IsProgramId(lf, RecordType::Lf));
    EXPECT_EQ(Field(lf, Key::Name), "Ravik LF [4f]");
    EXPECT_EQ(devices.created, (std::vector<uint32_t>{door, lift, lfMaster}));  // not the standalone LF

    const CDWordArray rules = RulesOf(rfMaster);
    const CDWordArray actions = ActionsOf(rfMaster);
    ASSERT_EQ(rules.size(), 4u);
    ASSERT_EQ(actions.size(), 3u);  // slots 0, 1 and 3; slot 3 shared by rules 0 and 1
    const uint32_t onGroup = actions[0], byLocation = actions[1], ruleAction = actions[2];

    // Names count on from the master's object number, actions first.
    EXPECT_EQ(Field(onGroup, Key::Name), "Action[D4E5]_7");
    EXPECT_EQ(Field(rules[0], Key::Name), "Rule[D4E5]_10");
    EXPECT_EQ(Field(rules[3], Key::Name), "Rule[D4E5]_13");
    EXPECT_EQ(Field(rfMaster, Key::ObjectCount), "14");
    EXPECT_EQ(Field(rules[0], Key::DisplayMsg), "Door open now please");
    EXPECT_EQ(Field(rules[0], Key::TimeRequired), "6");
    EXPECT_EQ(Field(rules[0], Key::EventData), "1");
    EXPECT_EQ(Ids(rules[0], Key::Devices), CDWordArray{door});
    EXPECT_EQ(Ids(rules[0], Key::TimeZone), (CDWordArray{zones[1], office}));
    EXPECT_EQ(Ids(rules[0], Key::Outputs), (CDWordArray{onGroup, ruleAction}));
    EXPECT_EQ(Ids(rules[1], Key::Outputs), CDWordArray{ruleAction});

    // Actions: group of the slave and the master, by location, Rule targets.
    const CDWordArray group = Ids(onGroup, Key::Devices);
    ASSERT_EQ(group.size(), 1u);
    EXPECT_EQ(Field(group[0], Key::MembersPID), RecordType::RfReader);
    CDWordArray members;
    store.GetGroupMembers(group[0], members);
    EXPECT_EQ(members, (CDWordArray{door, rfMaster}));
    EXPECT_EQ(Field(onGroup, Key::Port), "5");
    EXPECT_EQ(Field(onGroup, Key::Duration), "2.5");
    EXPECT_EQ(Field(byLocation, Key::Duration), "1.234");
    EXPECT_EQ(Ids(byLocation, Key::Devices), CDWordArray{255});
    EXPECT_TRUE(Ids(byLocation, Key::TimeZone).empty());  // always
    EXPECT_EQ(Ids(ruleAction, Key::Devices), (CDWordArray{rules[1], rules[2]}));

    // The LF rule names the LF master found by its LF id and keeps its LF event.
    EXPECT_EQ(Ids(rules[1], Key::Devices), CDWordArray{lfMaster});
    EXPECT_EQ(Field(rules[1], Key::EventData), "2");
    EXPECT_TRUE(Ids(rules[1], Key::TimeZone).empty());
    // The input rule: inputs of the I/O unit, the master and any device.
    EXPECT_EQ(Ids(rules[2], Key::InputDevices), (CDWordArray{lift, 2, rfMaster, 0, 0, 32}));
    EXPECT_EQ(Ids(rules[2], Key::Devices), CDWordArray{rfMaster});
    EXPECT_TRUE(Ids(rules[2], Key::TimeZone).empty());
    EXPECT_EQ(Ids(rules[3], Key::Devices), CDWordArray{lf});
    EXPECT_EQ(Field(rules[3], Key::EventData), "0");
}

// A slave is named after the image's device entry and its id, an LF slave too (with its LF id);
// only an LF master is named after its type.
TEST_F(ImportTest, LFSlaveIsNamedLikeEverySlave) {
    auto image = NewImage<LPImage>();
    image->deviceCount = 3;
    image->devices[0] = {0x00504, 0, "Pocket", 5, 0x1B7};
    image->devices[1] = {0x00503, 0, "LF bus", 10, 0x1A3};
    image->devices[2] = {0, 0, "Master RF", 0, 0};
    image->triggerCount = 3;
    // An LF rule names LF masters and standalone LF units alone, never an LF slave's LF id.
    image->triggers[0] = {EVENT_LF, 0xA3, kTimeZoneAlways, 0, 1};
    image->triggers[1] = {EVENT_BUTTON1, 0, kTimeZoneAlways, 0, 0x00504};
    image->triggers[2] = {EVENT_BUTTON2, 0, kTimeZoneAlways, 0, 0x00503};
    ASSERT_TRUE(ImportRF(*image, 1, 0, 0));

    const uint32_t slave = store.FindByNeuron(0x504), lfMaster = store.FindByNeuron(0x503);
    ASSERT_TRUE(slave && lfMaster);
    EXPECT_TRUE(store.IsProgramId(slave, RecordType::LfSlave));
    EXPECT_EQ(Field(slave, Key::Name), "Pocket [504]");
    EXPECT_EQ(Field(slave, Key::LFId), "1b7");
    EXPECT_EQ(Field(slave, Key::Wiegand), "0");
    EXPECT_EQ(Field(slave, Key::MasterId), std::to_string(rfMaster));
    EXPECT_EQ(Field(lfMaster, Key::Name), "Ravik LF Master [503]");
    EXPECT_EQ(devices.created, (std::vector<uint32_t>{slave, lfMaster}));
    const CDWordArray rules = RulesOf(rfMaster);
    ASSERT_EQ(rules.size(), 3u);
    EXPECT_EQ(Ids(rules[0], Key::Devices), CDWordArray{lfMaster});
    EXPECT_EQ(Ids(rules[1], Key::Devices), CDWordArray{slave});
    EXPECT_EQ(Ids(rules[2], Key::Devices), CDWordArray{lfMaster});
}

TEST_F(ImportTest, EventDataComesBackForEveryEventCode) {
    auto image = NewImage<LPImage>();
    image->deviceCount = 1;
    image->devices[0] = {0, 0, "Ravik LF", 11, EVENT_LF + 40};  // the LF rule's LF unit
    image->triggerCount = 13;
    for (int code = 1; code <= 13; ++code)
        image->triggers[code - 1] = {static_cast<uint8_t>(code), static_cast<uint8_t>(code + 40),
                                     kTimeZoneAlways, 0, kSourceAnyDevice};
    ASSERT_TRUE(ImportRF(*image, 1, 0, 0));
    const CDWordArray rules = RulesOf(rfMaster);
    ASSERT_EQ(rules.size(), 13u);
    for (int code = 1; code <= 13; ++code) {
        if (code == EVENT_LF) continue;
        EXPECT_EQ(Field(rules[code - 1], Key::EventData), std::to_string(code + 40)) << code;
        EXPECT_EQ(Ids(rules[code - 1], Key::Devices), CDWordArray{kSourceAnyDevice}) << code;
    }
}

TEST_F(ImportTest, TenBadgesListedElevenGrouped) {
    auto image = NewImage<LPImage>();
    image->triggerCount = 2;
    image->triggers[0] = {EVENT_BADGE_MESSAGE, 0, kTimeZoneAlways, 0, kSourceAnyDevice};
    image->triggers[1] = {EVENT_BADGE_MESSAGE, 0, kTimeZoneAlways, 0, kSourceAnyDevice};
    image->badgeCount = 11;
    for (uint32_t i = 0; i < 11; ++i) image->badges[i] = {0x700 + i, i < 10 ? 0x3u : 0x2u, kExpiryNone};
    ASSERT_TRUE(ImportRF(*image, 1, 1, 0));
    const CDWordArray rules = RulesOf(rfMaster);
    const CDWordArray badges = OfType(RecordType::Badge);
    ASSERT_EQ(badges.size(), 11u);
    EXPECT_EQ(Ids(rules[0], Key::Objects), CDWordArray(badges.begin(), badges.begin() + 10));
    const CDWordArray group = Ids(rules[1], Key::Objects);
    ASSERT_EQ(group.size(), 1u);
    EXPECT_EQ(Field(group[0], Key::Name), "Group_" + Field(rules[1], Key::Name));
    EXPECT_EQ(Field(group[0], Key::MembersPID), RecordType::Badge);
    CDWordArray members;
    store.GetGroupMembers(group[0], members);
    EXPECT_EQ(members, badges);
}

TEST(ImportText, FormatCountsFillsOnlyNumberConversions) {
    EXPECT_EQ(FormatCounts("Imported %d out of %d ", {2, 10}), "Imported 2 out of 10 ");
    EXPECT_EQ(FormatCounts("%s %d%% %x %d", {7}), "%s 7% %x ");
    EXPECT_EQ(FormatCounts("trailing %", {1}), "trailing %");
}

// The image block belongs to the device manager, whose transfer thread may replace it at any
// moment while holding the process lock; the import copies it under that lock. The transfer
// thread first tries the lock while the import asks for the block (it must be held then), then
// waits for it and replaces the block once the copy is done.
struct CReplacingManager {
    std::vector<uint8_t> image = std::vector<uint8_t>(kImageSize, 0x11);
    std::thread transfer;
    bool lockedOutWhileAsked = false;
    const uint8_t* GetRFReaderImage(uint32_t) {
        std::promise<bool> tried;
        std::future<bool> lockedOut = tried.get_future();
        transfer = std::thread([this, &tried] {
            {
                CLPSingleLock attempt;
                tried.set_value(!attempt.Lock(0));
            }
            CLPSingleLock lock(30000);  // waits out the copy, however slow the machine
            if (lock.IsLocked()) std::fill(image.begin(), image.end(), 0xEE);
        });
        lockedOutWhileAsked = lockedOut.get();
        return image.data();
    }
    const uint8_t* GetEspaImage(uint32_t) { return nullptr; }
    void CreateDevice(uint32_t, int) {}
};

TEST(ImportDevices, ImageIsCopiedUnderTheProcessLock) {
    CReplacingManager manager;
    CManagerImportDevices<CReplacingManager> devices(manager);
    std::vector<uint8_t> block(kImageSize);
    ASSERT_TRUE(devices.CopyRFReaderImage(1, block.data()));
    manager.transfer.join();
    EXPECT_TRUE(manager.lockedOutWhileAsked);                          // held for the copy
    EXPECT_EQ(block, std::vector<uint8_t>(kImageSize, 0x11));          // the copy is whole
    EXPECT_EQ(manager.image, std::vector<uint8_t>(kImageSize, 0xEE));  // replaced after it
    EXPECT_FALSE(devices.CopyEspaImage(1, block.data()));
}

}  // namespace
