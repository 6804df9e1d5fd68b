// An image whose references do not resolve (one field of a built image edited) is refused
// before the import changes anything: an unknown device, an empty group, a source with the
// "by location" bits, a time-zone mask naming no frame or free slots, an empty action slot, a
// reserved or unknown LF id, a free rule slot, and an FFFFFFFF device entry ahead of devices
// whose ids have bit 31 or 30 set. Before, each was pointed at the master, "By Location",
// "always" or "deactivate output 1", or left out.
#include <cstdlib>
#include <ctime>
#include <functional>

#include "image/espalocalprocdb.h"
#include "image/events.h"
#include "image/localprocdb.h"
#include "import_fixture.h"

namespace importrefs {

using namespace importtest;

class ImportReferences : public ImportTest {
protected:
    // A master with a slave "Door" (D01), an LF master (LF id 1a), a group of the door and the
    // master, a time frame; an action on the door, an action firing rule slot 1, and a button,
    // an LF and an input rule.
    void SetUp() override {
        ImportTest::SetUp();
        const std::string m = std::to_string(rfMaster);
        const auto make = [this](const char* type,
                                 std::initializer_list<std::pair<const char*, std::string>> f) {
            const uint32_t id = store.CreateRecord(type);
            for (const auto& [key, value] : f) store.SetString(id, key, value);
            return std::to_string(id);
        };
        const std::string door = make(RecordType::RfSlave, {{Key::Neuron, "D01"}, {Key::MasterId, m}});
        const std::string lf =
            make(RecordType::LfMaster, {{Key::Neuron, "D02"}, {Key::LFId, "1a"}, {Key::MasterId, m}});
        const std::string group = make(RecordType::Group, {{Key::MembersPID, RecordType::RfReader}});
        store.AddToGroup(std::stoul(group), std::stoul(door));
        store.AddToGroup(std::stoul(group), rfMaster);
        const std::string zone =
            make(RecordType::TimeZone, {{Key::Name, "Office"}, {Key::TimeEnd, "600"}, {Key::Days, "62"}});
        const std::string onDoor =
            make(RecordType::Output, {{Key::Master, m}, {Key::Port, "3"}, {Key::Devices, door}});
        const std::string onRule = make(RecordType::Output, {{Key::Master, m}, {Key::Port, "200"}});
        const std::string button = make(RecordType::Trigger, {{Key::Master, m},
                                                              {Key::Event, "1"},
                                                              {Key::Devices, group},
                                                              {Key::TimeZone, zone},
                                                              {Key::Outputs, onDoor + " " + onRule}});
        const std::string lfRule =
            make(RecordType::Trigger,
                 {{Key::Master, m}, {Key::Event, std::to_string(EVENT_LF)}, {Key::Devices, lf}});
        store.SetString(std::stoul(onRule), Key::Devices, lfRule);
        make(RecordType::Trigger,
             {{Key::Master, m}, {Key::Event, std::to_string(EVENT_INPUT)}, {Key::InputDevices, door + " 2"}});
        rf = BuildBytes<CLocalProcDB>(rfMaster);
        before = StoreText();
    }

    LPImage& Rf() { return *reinterpret_cast<LPImage*>(rf.data()); }

    std::vector<uint8_t> rf;
    std::string before;
};

TEST_F(ImportReferences, TheBuiltImageResolves) {
    ASSERT_EQ(Rf().triggerCount, 3u);
    EXPECT_EQ(Rf().triggers[0].source, kTargetGroupFlag | 1u);
    EXPECT_EQ(Rf().triggers[0].actionsMask, 0x3u);
    EXPECT_EQ(Rf().actions[1].target, 0x2u);
    EXPECT_EQ(CheckRFImage(Rf()), "");
    EXPECT_TRUE(ImportRF(Rf(), 1, 1, 1)) << (prompts.texts.empty() ? "" : prompts.texts[0]);
}

TEST_F(ImportReferences, AReferenceThatDoesNotResolveIsRefusedAndNothingChanges) {
    struct Case {
        const char* name;
        std::function<void(LPImage&)> edit;
        const char* named;
    };
    const Case cases[] = {
        {"ActionTargetUnknown", [](LPImage& i) { i.actions[0].target = 0x777; }, "action slot 0"},
        {"ActionTargetBit30", [](LPImage& i) { i.actions[0].target = 0x40000001; }, "action slot 0"},
        {"ActionTargetEmptyGroup", [](LPImage& i) { i.actions[0].target = kTargetGroupFlag | 0x20; },
         "action slot 0"},
        {"SourceUnknown", [](LPImage& i) { i.triggers[0].source = 0x777; }, "rule slot 0"},
        {"SourceEmptyGroup", [](LPImage& i) { i.triggers[0].source = kTargetGroupFlag | 0x4; },
         "rule slot 0"},
        {"Source40000001", [](LPImage& i) { i.triggers[0].source = 0x40000001; }, "rule slot 0"},
        {"SourceC0000000", [](LPImage& i) { i.triggers[0].source = kTargetByLocation; }, "rule slot 0"},
        {"TimeMask0", [](LPImage& i) { i.triggers[0].timeZoneMask = 0; }, "rule slot 0"},
        {"TimeMaskFreeSlot", [](LPImage& i) { i.triggers[0].timeZoneMask = 0x200; }, "rule slot 0"},
        {"ActionTimeMask0", [](LPImage& i) { i.actions[1].timeZoneMask = 0; }, "action slot 1"},
        {"EmptyActionSlot", [](LPImage& i) { i.triggers[0].actionsMask |= 1u << 20; }, "action slot 20"},
        {"RuleActionFreeRuleSlot", [](LPImage& i) { i.actions[1].target = 1u << 9; }, "action slot 1"},
        {"ReservedLfId", [](LPImage& i) { i.triggers[1].eventData = 19; }, "rule slot 1"},
        {"UnknownLfId", [](LPImage& i) { i.triggers[1].eventData = 0x33; }, "rule slot 1"},
        {"InputOfUnknownDevice", [](LPImage& i) { i.inputs[0].deviceId = 0x777; }, "rule slot 2"},
        // A device entry FFFFFFFF ahead of a device whose id has bit 31 set: the import read
        // the table only up to it, and took the rule naming the device for a group.
        {"DeviceFFFFFFFFAheadOfBit31",
         [](LPImage& i) {
             i.devices[i.deviceCount] = i.devices[0];
             i.devices[0].deviceId = 0xFFFFFFFFu;
             i.devices[i.deviceCount].deviceId = 0x80000D01u;
             ++i.deviceCount;
             i.triggers[0].source = 0x80000D01u;
         },
         "4294967295 (any device)"},
    };
    const std::vector<uint8_t> good = rf;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rf = good;
        c.edit(Rf());
        prompts.texts.clear();
        EXPECT_FALSE(ImportRF(Rf(), 1, 1, 1));
        EXPECT_EQ(StoreText(), before);
        ASSERT_EQ(prompts.texts.size(), 1u);
        EXPECT_NE(prompts.texts[0].find(c.named), std::string::npos) << prompts.texts[0];
        EXPECT_NE(prompts.texts[0].find("Nothing was changed"), std::string::npos) << prompts.texts[0];
    }
}

// The ESPA interface's rules: an unknown source key, a free time-zone slot, a reserved LF id.
TEST_F(ImportReferences, EspaRulesResolveOrAreRefused) {
    const std::string e = std::to_string(espaMaster);
    const uint32_t rule = store.CreateRecord(RecordType::EspaTrigger);
    store.SetString(rule, Key::Master, e);
    store.SetString(rule, Key::Event, "1");
    std::vector<uint8_t> good = BuildBytes<CEspaLocalProcDB>(espaMaster);
    before = StoreText();
    const std::function<void(EspaLPImage&)> edits[] = {
        [](EspaLPImage& i) { i.triggers[0].source = 0x777; },
        [](EspaLPImage& i) { i.triggers[0].timeZoneMask = 0x400; },
        [](EspaLPImage& i) { i.triggers[0].source = kTargetGroupFlag | 1u; },
        [](EspaLPImage& i) {
            i.triggers[0].event = EVENT_LF;
            i.triggers[0].eventData = 0;
        },
        // What the image holds but the store does not: the ESPA import creates no devices.
        [](EspaLPImage& i) {
            i.triggers[0].event = EVENT_LF;
            i.triggers[0].eventData = 0x3C;
        },
        [](EspaLPImage& i) {
            i.devices[i.deviceCount++] = {0x777777, 0, "Gone", 2, 0};
            i.triggers[0].source = 0x777777;
        },
        [](EspaLPImage& i) {
            i.groupMembers[0] = {0x777777, 0x1};
            i.triggers[0].source = kTargetGroupFlag | 0x1;
        },
        [](EspaLPImage& i) {
            i.triggers[0].event = EVENT_INPUT;
            i.inputs[0] = {0x123456, 0x1, 1, {}};
        },
    };
    for (const auto& edit : edits) {
        std::vector<uint8_t> bytes = good;
        edit(*reinterpret_cast<EspaLPImage*>(bytes.data()));
        prompts.texts.clear();
        EXPECT_FALSE(ImportEspa(*reinterpret_cast<EspaLPImage*>(bytes.data()), 1, 1, 1));
        EXPECT_EQ(StoreText(), before);
        ASSERT_EQ(prompts.texts.size(), 1u);
        EXPECT_NE(prompts.texts[0].find("rule slot 0"), std::string::npos) << prompts.texts[0];
    }
}

// Records of the store for the image's ids: a device of another master (the image is another
// master's) and a standalone LF unit whose LF id equals a slave's id refuse the import; before,
// the first made a group of both masters' devices, the second linked the slave's rules to the
// LF unit.
TEST_F(ImportReferences, AnotherMastersDeviceOrAnLfUnitIsNoDeviceOfTheImage) {
    // Master B, whose slave "Far door" the store holds, and its image with a group of both.
    const uint32_t other = MakeRecord(RecordType::RfReader, 0xB0B, "Master B");
    const uint32_t far = MakeRecord(RecordType::RfSlave, 0xF01, "Far door");
    store.SetULong(far, Key::MasterId, other);
    const uint32_t group = store.CreateRecord(RecordType::Group);
    store.SetString(group, Key::MembersPID, RecordType::RfReader);
    store.AddToGroup(group, far);
    store.AddToGroup(group, other);
    const uint32_t rule = store.CreateRecord(RecordType::Trigger);
    store.SetULong(rule, Key::Master, other);
    store.SetString(rule, Key::Event, "1");
    store.SetULong(rule, Key::Devices, group);
    std::vector<uint8_t> image = BuildBytes<CLocalProcDB>(other);
    before = StoreText();
    EXPECT_FALSE(ImportRF(*reinterpret_cast<LPImage*>(image.data()), 1, 1, 1));
    EXPECT_EQ(StoreText(), before);
    ASSERT_EQ(prompts.texts.size(), 1u);
    EXPECT_NE(prompts.texts[0].find("Far door"), std::string::npos) << prompts.texts[0];
    EXPECT_NE(prompts.texts[0].find("Master B"), std::string::npos) << prompts.texts[0];

    // A slave 4F of this master's image, and a store whose "Ravik LF" has the LF id 4f.
    ClearStore();
    rfMaster = MakeRecord(RecordType::RfReader, 0x00A1B2C3D4E5, "Master RF");
    const uint32_t slave = MakeRecord(RecordType::RfSlave, 0x4F, "Door");
    store.SetULong(slave, Key::MasterId, rfMaster);
    const uint32_t own = store.CreateRecord(RecordType::Trigger);
    store.SetULong(own, Key::Master, rfMaster);
    store.SetString(own, Key::Event, "1");
    store.SetULong(own, Key::Devices, slave);
    image = BuildBytes<CLocalProcDB>(rfMaster);
    store.RemoveObject(slave);
    MakeRecord(RecordType::Lf, 0x4F, "Ravik LF [4f]");
    before = StoreText();
    prompts.texts.clear();
    EXPECT_FALSE(ImportRF(*reinterpret_cast<LPImage*>(image.data()), 1, 1, 1));
    EXPECT_EQ(StoreText(), before);
    ASSERT_EQ(prompts.texts.size(), 1u);
    EXPECT_NE(prompts.texts[0].find("Ravik LF [4f]"), std::string::npos) << prompts.texts[0];
}

// An LF slave listed ahead of an LF master with the same LF id: the LF rule is the master's, and
// the imported LF master keeps the LF id the image carries (before, it came back with LF id 0
// or the rule went to the slave, and the next build wrote reserved id 0).
TEST_F(ImportReferences, AnLfRuleGoesToTheLfMasterWithItsLfId) {
    ClearStore();
    rfMaster = MakeRecord(RecordType::RfReader, 0x00A1B2C3D4E5, "Master RF");
    const auto lfDevice = [&](const char* type, uint64_t neuron, const char* name) {
        const uint32_t id = MakeRecord(type, neuron, name);
        store.SetULong(id, Key::MasterId, rfMaster);
        store.SetString(id, Key::LFId, "1a");
        return id;
    };
    lfDevice(RecordType::LfSlave, 0x504, "Pocket");
    const uint32_t bus = lfDevice(RecordType::LfMaster, 0x503, "LF bus");
    const uint32_t rule = store.CreateRecord(RecordType::Trigger);
    store.SetULong(rule, Key::Master, rfMaster);
    store.SetString(rule, Key::Event, std::to_string(EVENT_LF));
    store.SetULong(rule, Key::Devices, bus);
    store.SetString(rule, Key::EventData, "3");
    const std::vector<uint8_t> first = BuildBytes<CLocalProcDB>(rfMaster);
    ASSERT_EQ(reinterpret_cast<const LPImage*>(first.data())->triggers[0].eventData, 0x1Au);

    ClearStore();
    rfMaster = MakeRecord(RecordType::RfReader, 0x00A1B2C3D4E5, "Master RF");
    ASSERT_TRUE(ImportRF(*reinterpret_cast<const LPImage*>(first.data()), 1, 1, 1));
    const CDWordArray rules = RulesOf(rfMaster);
    ASSERT_EQ(rules.size(), 1u);
    const uint32_t source = Ids(rules[0], Key::Devices).at(0);
    EXPECT_TRUE(store.IsProgramId(source, RecordType::LfMaster));
    EXPECT_EQ(Field(source, Key::LFId), "1a");
    const std::vector<uint8_t> second = BuildBytes<CLocalProcDB>(rfMaster);
    const auto& again = *reinterpret_cast<const LPImage*>(second.data());
    EXPECT_EQ(again.triggers[0].eventData, 0x1Au);
    EXPECT_EQ(again.triggers[0].source, 3u);
}

// An expiry in the hour that the change back from summer time repeats: both instants of 02:30
// pack as 02:30. A stored badge keeps the instant it holds (the image means it too); a badge
// the import creates reads it as one instant (the earlier), which packs back to the same bytes;
// before, the import could move it by an hour.
TEST_F(ImportReferences, AnExpiryInTheRepeatedHourIsOneInstant) {
    const char* zone = std::getenv("TZ");
    const std::string saved = zone ? zone : "";
    ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    ::tzset();
    constexpr uint32_t kSummer = 1919291400;  // 27 October 2030 00:30 UTC, 02:30 summer time
    constexpr uint32_t kWinter = 1919295000;  // an hour later, 02:30 again
    ClearStore();
    rfMaster = MakeRecord(RecordType::RfReader, 0x00A1B2C3D4E5, "Master RF");
    std::string objects;
    uint64_t badgeId = 0xB0;
    for (uint32_t expiry : {kSummer, kWinter}) {
        const uint32_t badge = MakeRecord(RecordType::Badge, badgeId++, "");
        store.SetULong(badge, Key::Expiry, expiry);
        objects += std::to_string(badge) + " ";
    }
    const uint32_t rule = store.CreateRecord(RecordType::Trigger);
    store.SetULong(rule, Key::Master, rfMaster);
    store.SetString(rule, Key::Event, "1");
    store.SetString(rule, Key::Objects, objects);
    const std::vector<uint8_t> first = BuildBytes<CLocalProcDB>(rfMaster);
    ASSERT_TRUE(ImportRF(*reinterpret_cast<const LPImage*>(first.data()), 1, 1, 1));
    const CDWordArray badges = OfType(RecordType::Badge);
    ASSERT_EQ(badges.size(), 2u);
    EXPECT_EQ(Field(badges[0], Key::Expiry), std::to_string(kSummer));
    EXPECT_EQ(Field(badges[1], Key::Expiry), std::to_string(kWinter));
    for (uint32_t badge : badges) store.DeleteObject(badge);
    ASSERT_TRUE(ImportRF(*reinterpret_cast<const LPImage*>(first.data()), 0, 1, 1));
    for (uint32_t badge : OfType(RecordType::Badge))
        EXPECT_EQ(Field(badge, Key::Expiry), std::to_string(kSummer));
    store.SetIdList(rule, Key::Objects, OfType(RecordType::Badge));
    const std::vector<uint8_t> second = BuildBytes<CLocalProcDB>(rfMaster);
    const auto& a = *reinterpret_cast<const LPImage*>(first.data());
    const auto& b = *reinterpret_cast<const LPImage*>(second.data());
    EXPECT_EQ(a.expiries[0].expiry, b.expiries[b.badges[0].expirySlot].expiry);
    EXPECT_EQ(UnpackTime(a.expiries[0].expiry).hour, 2);
    if (zone)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

// Build, import into the same store with both categories, build: the bytes are the same, a rule
// keeps the badge group it named (not the single badge the group holds), rules and actions keep
// their names, a rule without a message gets none (not the text the builder writes in its
// place), and the store is as it was.
TEST_F(ImportReferences, ARoundTripKeepsBadgeGroupsAndAddsNoMessage) {
    const uint32_t badge = MakeRecord(RecordType::Badge, 0xB1, "Anna");
    const uint32_t group = store.CreateRecord(RecordType::Group);
    store.SetString(group, Key::MembersPID, RecordType::Badge);
    store.AddToGroup(group, badge);
    const uint32_t rule = RulesOf(rfMaster).at(0);
    store.SetULong(rule, Key::Objects, group);
    store.SetString(rule, Key::Name, "Button rule");
    store.SetString(ActionsOf(rfMaster).at(0), Key::Name, "Open door");
    const std::vector<uint8_t> first = BuildBytes<CLocalProcDB>(rfMaster);
    const std::string built = StoreText();
    ASSERT_TRUE(ImportRF(*reinterpret_cast<const LPImage*>(first.data()), 1, 1, 1));
    EXPECT_EQ(StoreText(), built);
    const CDWordArray rules = RulesOf(rfMaster);
    ASSERT_EQ(rules.size(), 3u);
    EXPECT_EQ(Ids(rules[0], Key::Objects), CDWordArray{group});
    EXPECT_EQ(Field(rules[0], Key::Name), "Button rule");
    EXPECT_EQ(Field(ActionsOf(rfMaster).at(0), Key::Name), "Open door");
    for (uint32_t r : rules) EXPECT_EQ(Field(r, Key::DisplayMsg), "") << r;
    EXPECT_TRUE(BuildBytes<CLocalProcDB>(rfMaster) == first);
}

}  // namespace importrefs
