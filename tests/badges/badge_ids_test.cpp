// Badge ids other records hold: a pager or device with the id, or a badge whose id has the same
// low 32 bits (a master knows badges by those alone). Enrolment, manual entry, properties,
// automatic enrolment and the import refuse such an id naming the holder; a heard badge whose id
// a pager holds is still offered. Deleting records that rules use asks first and takes them out.
#include <gtest/gtest.h>

#include <fstream>

#include "badges/badgeforms.h"
#include "badges/badgelist.h"
#include "badges/csvimport.h"
#include "badges/enrolment.h"
#include "comm/notices.h"
#include "core/badgeids.h"
#include "core/cache.h"
#include "core/records.h"
#include "sheet_fixture.h"
#include "support/store_builder.h"
#include "support/store_reader.h"

namespace {

using namespace Badges;

class BadgeIds : public ::testing::Test {
protected:
    void SetUp() override { make.System(); }
    // A record with its name and, unless empty, its Neuron.
    uint32_t Make(const char* type, const std::string& name, const std::string& neuron) {
        return make.Device(type, name,
                           neuron.empty() ? testsupport::Fields{} : testsupport::Fields{{"Neuron", neuron}});
    }
    std::string Text(uint32_t id, const char* key) {
        std::string text;
        store.GetStdString(id, key, text);
        return text;
    }
    CCache store;
    const testsupport::CStoreBuilder make{store};
};

const char kHeldByPager[] = "The id 00000025 is already used by the pager Pager 25.";
const char kHeldByUnit[] = "The id 00000026 is already used by the device Unit 26.";
const char kLowBitsAB[] =
    "The badge %s already has the badge id 000000AB in its last 8 digits: a master knows a badge by those "
    "only, so it could not tell the two apart.";

std::string LowBits(const std::string& name) {
    const std::string_view text = kLowBitsAB;
    const size_t at = text.find("%s");
    std::string line(text.substr(0, at));
    line += name;
    line += text.substr(at + 2);
    return line;
}

TEST_F(BadgeIds, EnrolmentAndManualEntryNameTheHolderAndWhatItIs) {
    Make(Ravik2::RecordType::Pager, "Pager 25", "25");
    Make(Ravik2::RecordType::IoUnit, "Unit 26", "26");
    const uint32_t shortBadge = Make(Ravik2::RecordType::Badge, "Short", "AB");
    // A heard badge whose id the pager holds is offered, not dropped.
    RavikNG::BadgeEvent event;
    event.badgeId = 0x25;
    event.buttons = 1;
    const Enrolment::Heard heard = Enrolment::OnBadgeHeard(store, event, true, {true, -1, false, false});
    ASSERT_TRUE(heard.candidate.has_value());
    EXPECT_EQ(heard.candidate->rfid, "00000025");
    struct Case {
        const char* rfid;
        std::string refusal;
    };
    const Case cases[] = {
        {"00000025", kHeldByPager},
        {"00000026", kHeldByUnit},
        {"1000000AB", LowBits("Short")},
        {"000000AB", "Duplicate id, badge Short already uses this neuron."},
        {"000000AC", ""},
    };
    for (const Case& c : cases) {
        uint32_t created = 0;
        const Forms::Refusal refusal =
            Enrolment::AddCandidate(store, {c.rfid, std::string("New ") + c.rfid, {}}, created);
        EXPECT_EQ(refusal.text.substr(0, c.refusal.size()), c.refusal) << c.rfid;
        EXPECT_EQ(created != 0, c.refusal.empty()) << c.rfid;
    }
    // The other way round: a short id whose low bits a long badge holds.
    store.RemoveObject(shortBadge);
    Make(Ravik2::RecordType::Badge, "Long", "2000000AB");
    uint32_t created = 0;
    EXPECT_EQ(Enrolment::AddCandidate(store, {"000000AB", "Short again", {}}, created).text, LowBits("Long"));
    EXPECT_EQ(created, 0u);
}

TEST_F(BadgeIds, PropertiesAndAutomaticEnrolmentRefuseAHeldId) {
    const uint32_t pager = Make(Ravik2::RecordType::Pager, "Pager 25", "25");
    const uint32_t badge = Make(Ravik2::RecordType::Badge, "Mine", "12");
    Make(Ravik2::RecordType::Badge, "Long", "1000000AB");
    const CBadgePropertiesForm form(store);
    BadgeProperties::Row row = form.Load(badge);
    row.expiry = BadgeProperties::kNoExpiry;
    row.rfid = "00000025";
    EXPECT_EQ(form.Check(badge, row).text, kHeldByPager);
    row.rfid = "000000AB";
    EXPECT_EQ(form.Check(badge, row).text, LowBits("Long"));
    row.rfid = "00000012";  // its own id
    EXPECT_FALSE(form.Check(badge, row));
    // Badges without an id do not hold one another's.
    const uint32_t blank = Make(Ravik2::RecordType::Badge, "Blank", "0");
    Make(Ravik2::RecordType::Badge, "Blank too", "");
    row = form.Load(blank);
    row.expiry = BadgeProperties::kNoExpiry;
    row.rfid = "00000000";
    EXPECT_FALSE(form.Check(blank, row));
    // Automatic enrolment neither takes the pager for the badge nor makes a badge without an id.
    store.SetInt(Ravik2::kSystemRecordId, "AutoEnroll", 1);
    CDWordArray before, after;
    store.GetIdsOfType(Ravik2::RecordType::Badge, before);
    for (uint32_t id : {0x25u, 0xABu}) {
        RavikNG::BadgeEvent event;
        event.badgeId = id;
        const BadgeList::Enrolled enrolled = BadgeList::OnHeard(store, event);
        EXPECT_EQ(enrolled.record, 0u);
        EXPECT_FALSE(enrolled.created);
    }
    store.GetIdsOfType(Ravik2::RecordType::Badge, after);
    EXPECT_EQ(after, before);
    EXPECT_EQ(Text(pager, "LastSeen"), "");
}

TEST_F(BadgeIds, TheImportSkipsBadgesWhoseLow32BitsAreTaken) {
    sheettest::TempDir dir;
    const std::string file = dir / "badges.csv";
    std::ofstream(file) << "A,AB\nB,1000000AB\nC,2000000AB\nD,25\nE,1000000AC\n";
    Make(Ravik2::RecordType::Pager, "Pager 25", "25");
    CCsvImport import;
    ASSERT_TRUE(import.Open(file)) << import.Reason();
    const ImportCounts counts = import.Run(store);
    EXPECT_EQ(counts.imported, 2);
    EXPECT_EQ(counts.skipped, 3);
    EXPECT_NE(store.FindByName("A", Ravik2::RecordType::Badge), 0u);
    EXPECT_NE(store.FindByName("E", Ravik2::RecordType::Badge), 0u);
    for (const char* name : {"B", "C", "D"}) EXPECT_EQ(store.FindByName(name, Ravik2::RecordType::Badge), 0u);
}

// An id whose last 8 digits are 0 is no badge's: enrolment makes nothing of it and the import
// skips its line, saying why.
TEST_F(BadgeIds, IdsWhoseLow32BitsAre0MakeNoBadge) {
    for (const char* rfid : {"100000000000", "00000000", "FFFF00000000"}) {
        uint32_t created = 0;
        const Forms::Refusal refusal = Enrolment::AddCandidate(store, {rfid, "New", {}}, created);
        EXPECT_EQ(refusal.textId, Ravik2::IDS_LOW_BITS_ZERO) << rfid;
        EXPECT_EQ(created, 0u);
    }
    sheettest::TempDir dir;
    const std::string file = dir / "badges.csv";
    std::ofstream(file) << "A,100000000000\nB,1000000AB\n";
    CCsvImport import;
    ASSERT_TRUE(import.Open(file)) << import.Reason();
    const ImportCounts counts = import.Run(store);
    EXPECT_EQ(counts.imported, 1);
    EXPECT_EQ(counts.skipped, 1);
    EXPECT_EQ(
        import.SkipReasons(),
        std::vector<std::string>{
            "line 1: \"100000000000\" is no badge RFID (1 to 12 hexadecimal digits, the last 8 not all 0)"});
    EXPECT_EQ(store.FindByName("A", Ravik2::RecordType::Badge), 0u);
}

// The store's index of the ids' low 32 bits follows every change of a badge's id: set, changed,
// removed with its field or its record, and a store file loaded.
TEST_F(BadgeIds, TheLowBitsFollowTheStore) {
    const uint32_t badge = Make(Ravik2::RecordType::Badge, "First", "1000000AB");
    const auto holder = [&](uint64_t id) { return Ravik2::BadgeIdHolder(store, id).record; };
    EXPECT_EQ(holder(0xAB), badge);
    store.SetString(badge, "Neuron", "1000000AC");
    EXPECT_EQ(holder(0xAB), 0u);
    EXPECT_EQ(holder(0x2000000AC), badge);
    store.DeleteField(badge, "Neuron");
    EXPECT_EQ(holder(0xAC), 0u);
    store.SetString(badge, "Neuron", "AD");
    EXPECT_EQ(holder(0x3000000AD), badge);
    EXPECT_EQ(holder(0x3000000AD), badge);
    // A pager with the low bits holds nothing but its own id.
    const uint32_t pager = Make(Ravik2::RecordType::Pager, "Pager", "5000000AE");
    EXPECT_EQ(holder(0xAE), 0u);
    EXPECT_EQ(holder(0x5000000AE), pager);
    store.RemoveObject(badge);
    EXPECT_EQ(holder(0xAD), 0u);
    sheettest::TempDir dir;
    const std::string file = dir / "LPDB.txt";
    std::ofstream(file) << "[5000]\nName=Loaded\nNeuron=7000000AF\nProgramId=RavikBadge\n";
    ASSERT_TRUE(store.Load(file));
    EXPECT_EQ(holder(0xAF), 5000u);
}

}  // namespace
