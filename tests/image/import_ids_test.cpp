// How an import matches the ids of an image to the store: a badge id is the low 32 bits of a
// stored badge's id, and an id that a record of another kind holds refuses the whole import
// before anything changes (it would otherwise be left out of the rules without a word).
#include <functional>

#include "image/espalocalprocdb.h"
#include "image/events.h"
#include "image/localprocdb.h"
#include "import_fixture.h"

namespace {

using namespace importtest;

class ImportIdsTest : public ImportTest {
protected:
    // The master's rule that a refused rules import would delete.
    void AddRule(uint32_t master, const char* type) {
        const uint32_t rule = g_Cache.CreateRecord(type);
        g_Cache.SetULong(rule, Key::Master, master);
        g_Cache.SetString(rule, Key::Event, "1");
    }
};

TEST_F(ImportIdsTest, IdHeldByAnotherKindRefusesTheImport) {
    struct Case {
        const char* what;
        std::function<void()> store;  // the records holding the image's ids
        std::function<bool()> import;
        std::string named;  // in the refusal's text
    };
    const auto espaPagers = [this] {
        auto image = NewImage<EspaLPImage>();
        image->triggerCount = 1;
        image->triggers[0] = {EVENT_BUTTON1, 1, 0x0001, 0, kSourceAnyDevice};
        image->pagers[0] = {25, {}, 1, 0x1};
        image->pagers[1] = {10001, {}, 1, 0x1};
        return ImportEspa(*image, 1, 0, 0);
    };
    const auto rfBadge = [this] {
        auto image = NewImage<LPImage>();
        image->badgeCount = 2;
        image->badges[0] = {0x10, 0x1, kExpiryNone};
        image->badges[1] = {0x25, 0x1, kExpiryNone};
        image->triggerCount = 1;
        image->triggers[0] = {EVENT_BUTTON1, 1, kTimeZoneAlways, 0, kSourceAnyDevice};
        return ImportRF(*image, 1, 1, 1);
    };
    const auto espaBadge = [this] {
        auto image = NewImage<EspaLPImage>();
        image->badgeCount = 1;
        image->badges[0] = {0x25, 0x1};
        return ImportEspa(*image, 0, 1, 1);
    };
    // A rule on the I/O unit 502 of the device table and one on the standalone LF device 4F.
    const auto rfDevices = [this] {
        auto image = NewImage<LPImage>();
        image->deviceCount = 2;
        image->devices[0] = {0x502, 0, {}, 3, 0};
        image->devices[1] = {0, 0, {}, 11, 0x4F};
        image->triggerCount = 2;
        image->triggers[0] = {EVENT_BUTTON1, 1, kTimeZoneAlways, 0, 0x502};
        image->triggers[1] = {EVENT_LF, 0x4F, kTimeZoneAlways, 0, 1};
        return ImportRF(*image, 1, 0, 0);
    };
    const std::vector<Case> cases = {
        {"badges hold the ESPA image's pager numbers",
         [] {
             MakeRecord(RecordType::Badge, 0x25, "Anna");
             MakeRecord(RecordType::Badge, 0x10001, "Ben");
         },
         espaPagers, "the pager 25, but the badge Anna"},
        {"a device holds a pager number", [] { MakeRecord(RecordType::RfSlave, 0x10001, "Door"); },
         espaPagers, "the pager 10001, but the device Door"},
        {"a pager holds the RF image's badge id",
         [] { MakeRecord(RecordType::Pager, 0x25, "Nurse"); },  // pager number 25
         rfBadge, "the badge 00000025, but the pager Nurse"},
        {"a device holds the RF image's badge id", [] { MakeRecord(RecordType::IoUnit, 0x25, "Lift"); },
         rfBadge, "the badge 00000025, but the device Lift"},
        {"a pager holds the ESPA image's badge id",
         [] { MakeRecord(RecordType::Pager, 0x25, "Nurse"); },  // pager number 25
         espaBadge, "the badge 00000025, but the pager Nurse"},
        {"a badge holds the id of a device a rule names",
         [] { MakeRecord(RecordType::Badge, 0x502, "Carla"); }, rfDevices,
         "the device 00000502, but the badge Carla"},
        {"a badge holds the LF id of a standalone LF device",
         [] { MakeRecord(RecordType::Badge, 0x4F, "Dan"); }, rfDevices, "the device 4f, but the badge Dan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        progress.texts.clear();
        prompts.texts.clear();
        AddRule(rfMaster, RecordType::Trigger);
        AddRule(espaMaster, RecordType::EspaTrigger);
        c.store();
        const std::string before = StoreText();
        EXPECT_FALSE(c.import());
        EXPECT_EQ(StoreText(), before);
        EXPECT_TRUE(progress.texts.empty());
        ASSERT_EQ(prompts.texts.size(), 1u);
        EXPECT_EQ(prompts.texts[0].rfind("The image was not imported: it holds ", 0), 0u) << prompts.texts[0];
        EXPECT_NE(prompts.texts[0].find(c.named), std::string::npos) << prompts.texts[0];
    }
}

// What the image does not bring in cannot be lost: without rules no pager is read, without
// badges no badge, and a badge the store holds under a wider id is that badge.
TEST_F(ImportIdsTest, OnlyWhatIsImportedIsCheckedAndLowBitsMatchFirst) {
    MakeRecord(RecordType::Badge, 0x25, "Anna");
    const uint32_t pager = MakeRecord(RecordType::Pager, 0, "Nurse");
    g_Cache.SetString(pager, Key::Neuron, "77");
    const uint32_t wide = MakeRecord(RecordType::Badge, 0x123400000077, "Wide");
    auto espa = NewImage<EspaLPImage>();
    espa->pagers[0] = {25, {}, 1, 0};
    espa->badgeCount = 1;
    espa->badges[0] = {0x77, 0};  // "Wide": the pager's id is the whole twelve digits
    CopyFixed(espa->badgeNames[0], kBadgeNameWidth, "Renamed");
    EXPECT_TRUE(ImportEspa(*espa, 0, 1, 1));
    EXPECT_EQ(Field(wide, Key::Name), "Renamed");
    auto rf = NewImage<LPImage>();
    rf->badgeCount = 1;
    rf->badges[0] = {0x77, 0, kExpiryNone};
    EXPECT_TRUE(ImportRF(*rf, 0, 1, 0));
    EXPECT_TRUE(prompts.texts.empty()) << prompts.texts.front();
    EXPECT_EQ(OfType(RecordType::Badge).size(), 2u);
}

// A master's own image imported back creates nothing: its badge 1234FFFFFFFF is in the image
// as FFFFFFFF and its slave 00A1AB34CD56 as AB34CD56, which name them, and the image built
// again is the same.
TEST_F(ImportIdsTest, OwnImageBackMatchesIdsByTheirLowBits) {
    const uint32_t wide = MakeRecord(RecordType::Badge, 0x1234FFFFFFFF, "Wide");
    const uint32_t narrow = MakeRecord(RecordType::Badge, 0x00000000ABCD, "Narrow");
    for (uint32_t badge : {wide, narrow}) g_Cache.SetULong(badge, Key::Expiry, kExpiryNone);
    MakeRecord(RecordType::RfSlave, 0x00B2AB34CD56, "Elsewhere");  // another master's
    const uint32_t slave = MakeRecord(RecordType::RfSlave, 0x00A1AB34CD56, "Door");
    g_Cache.SetULong(slave, Key::MasterId, rfMaster);
    const uint32_t rule = g_Cache.CreateRecord(RecordType::Trigger);
    g_Cache.SetULong(rule, Key::Master, rfMaster);
    g_Cache.SetString(rule, Key::Event, "1");
    g_Cache.SetIdList(rule, Key::Objects, CDWordArray{wide, narrow});
    g_Cache.SetIdList(rule, Key::Devices, CDWordArray{slave});
    const std::vector<uint8_t> built = BuildBytes<CLocalProcDB>(rfMaster);
    const size_t badges = OfType(RecordType::Badge).size();

    ASSERT_TRUE(ImportRF(*reinterpret_cast<const LPImage*>(built.data()), 1, 1, 1));
    EXPECT_TRUE(prompts.texts.empty()) << prompts.texts.front();
    EXPECT_EQ(OfType(RecordType::Badge).size(), badges);
    EXPECT_EQ(OfType(RecordType::RfSlave).size(), 2u);
    EXPECT_EQ(Field(wide, Key::Neuron), "1234FFFFFFFF");
    const CDWordArray rules = RulesOf(rfMaster);
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(Ids(rules[0], Key::Objects), (CDWordArray{narrow, wide}));
    EXPECT_EQ(Ids(rules[0], Key::Devices), CDWordArray{slave});
    EXPECT_EQ(BuildBytes<CLocalProcDB>(rfMaster), built);

    // The ESPA import links the same badge.
    const uint32_t espaRule = g_Cache.CreateRecord(RecordType::EspaTrigger);
    g_Cache.SetULong(espaRule, Key::Master, espaMaster);
    g_Cache.SetString(espaRule, Key::Event, "1");
    g_Cache.SetIdList(espaRule, Key::Objects, CDWordArray{wide});
    const std::vector<uint8_t> espa = BuildBytes<CEspaLocalProcDB>(espaMaster);
    ASSERT_TRUE(ImportEspa(*reinterpret_cast<const EspaLPImage*>(espa.data()), 1, 1, 0));
    ASSERT_EQ(RulesOf(espaMaster).size(), 1u);
    EXPECT_EQ(Ids(RulesOf(espaMaster)[0], Key::Objects), CDWordArray{wide});
}

}  // namespace
