// The ESPA interface's image import: links to what the store holds, pagers, and what it leaves out.
#include "image/events.h"
#include "import_fixture.h"

namespace {

using namespace importtest;

TEST_F(ImportTest, EspaLinksOnlyWhatTheStoreHoldsAndCreatesPagers) {
    const uint32_t known = MakeRecord(RecordType::Badge, 0xB1, "Anna");
    const uint32_t pager = MakeRecord(RecordType::Pager, 0, "Old name");
    store.SetString(pager, Key::Neuron, "77");
    const uint32_t keptRule = store.CreateRecord(RecordType::EspaTrigger);
    store.SetULong(keptRule, Key::Master, espaMaster);

    auto image = NewImage<EspaLPImage>();
    image->badgeCount = 2;
    image->badges[0] = {0xB1, 0x1};
    image->badges[1] = {0xB2, 0x1};  // not in the store
    CopyFixed(image->badgeNames[0], kBadgeNameWidth, "Renamed");
    image->triggerCount = 3;
    image->triggers[0] = {EVENT_BUTTON1, 1, 0x0001, 0, 0};  // the interface itself
    image->triggers[1] = {EVENT_INPUT, 0, 0x0000, 0, 0};
    image->triggers[2] = {EVENT_TROUBLE, 0, 0x0001, 0, 0};
    image->header.timeZones[1] = PackTimeZone(3600, 7200, 0x3E, 0);  // no rule names it
    image->inputs[0] = {0xA00001, 0x2, 5, {}};  // the interface's own input (its device key)
    image->pagers[0] = {1234, {}, 1, 0x5};
    image->pagers[1] = {77, {}, 1, 0x2};
    image->pagers[2] = {0, {}, 0, 0x7};  // free

    // Without rules: names change, rules stay.
    ASSERT_TRUE(ImportEspa(*image, 0, 1, 1));
    EXPECT_EQ(Field(known, Key::Name), "Renamed");
    EXPECT_EQ(RulesOf(espaMaster), CDWordArray{keptRule});
    EXPECT_EQ(progress.texts[3], "Importing Badges : Created 0 Imported 2 out of 2 ");
    EXPECT_EQ(OfType(RecordType::Badge).size(), 1u);

    ASSERT_TRUE(ImportEspa(*image, 1, 1, 0));
    const CDWordArray rules = RulesOf(espaMaster);
    ASSERT_EQ(rules.size(), 3u);
    EXPECT_EQ(Ids(rules[0], Key::Objects), CDWordArray{known});
    EXPECT_FALSE(store.HasField(rules[0], Key::Devices));
    EXPECT_EQ(Ids(rules[0], Key::TimeZone), CDWordArray{kDefaultTimeZoneId});
    EXPECT_EQ(Ids(rules[1], Key::InputDevices), (CDWordArray{espaMaster, 5}));
    EXPECT_FALSE(store.HasField(rules[1], Key::Devices));  // source 0
    EXPECT_TRUE(Ids(rules[1], Key::TimeZone).empty());
    EXPECT_TRUE(OfType(RecordType::TimeZone).empty());
    EXPECT_FALSE(store.HasField(rules[2], Key::Devices));

    const uint32_t created = store.FindByNeuron(0x1234);
    ASSERT_NE(created, 0u);
    EXPECT_EQ(Field(created, Key::Neuron), "000000001234");
    EXPECT_EQ(Field(created, Key::Name), "Ravik ESPA Pager[1234]");
    EXPECT_EQ(Field(pager, Key::Name), "Old name");  // names were not chosen: a stored pager keeps its name
    EXPECT_EQ(OfType(RecordType::Pager), (CDWordArray{pager, created}));
    EXPECT_EQ(Ids(rules[0], Key::EspaPagers), CDWordArray{created});
    EXPECT_EQ(Ids(rules[1], Key::EspaPagers), CDWordArray{pager});
    EXPECT_EQ(Ids(rules[2], Key::EspaPagers), CDWordArray{created});

    // An ESPA import creates no badges: without the badge choice (the wizard has no such row
    // for ESPA) the rules are still linked to the badges the store holds, and pagers are
    // renamed when names are chosen.
    ASSERT_TRUE(ImportEspa(*image, 1, 0, 0));
    EXPECT_EQ(Ids(RulesOf(espaMaster).at(0), Key::Objects), CDWordArray{known});
    EXPECT_EQ(Field(pager, Key::Name), "Old name");
    ASSERT_TRUE(ImportEspa(*image, 1, 0, 1));
    EXPECT_EQ(Field(pager, Key::Name), "Ravik ESPA Pager[77]");
}

TEST_F(ImportTest, EspaFindsLFMastersByTheirLFIdAndStandaloneLFByNeuron) {
    const uint32_t lfMaster = MakeRecord(RecordType::LfMaster, 0x603, "LF bus");
    store.SetString(lfMaster, Key::LFId, "1a3");  // the image holds its low 8 bits
    const uint32_t lf = MakeRecord(RecordType::Lf, 0x4F, "Standalone");
    auto image = NewImage<EspaLPImage>();
    image->triggerCount = 2;
    image->triggers[0] = {EVENT_LF, 0xA3, 0x0001, 0, 2};
    image->triggers[1] = {EVENT_LF, 0x4F, 0x0001, 0, 0};
    ASSERT_TRUE(ImportEspa(*image, 1, 0, 0));
    const CDWordArray rules = RulesOf(espaMaster);
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(Ids(rules[0], Key::Devices), CDWordArray{lfMaster});
    EXPECT_EQ(Field(rules[0], Key::EventData), "2");
    EXPECT_EQ(Ids(rules[1], Key::Devices), CDWordArray{lf});
}

}  // namespace
