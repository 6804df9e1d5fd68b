// The manual entry and badge properties forms.
#include <gtest/gtest.h>

#include "badge_store.h"
#include "badges/badgeforms.h"
#include "badges/badgestext.h"
#include "core/storeread.h"

namespace {

using namespace Badges;

TEST(ManualBadgeForm, Checks) {
    struct Case {
        ManualBadge::Row row;
        int textId, column;
    };
    const Case cases[] = {
        {{"____________", "Anna"}, IDS_MISSING_RFID, ManualBadge::kRfid},
        {{"", ""}, IDS_MISSING_RFID, ManualBadge::kRfid},
        {{"12345_______", ""}, IDS_MISSING_NAME, ManualBadge::kName},
        {{"12345_______", "  "}, 0, -1},
    };
    for (const Case& c : cases) {
        const Forms::Refusal refusal = CManualBadgeForm().Check(c.row);
        EXPECT_EQ(refusal.textId, c.textId) << c.row.rfid << "/" << c.row.name;
        EXPECT_EQ(refusal.column, c.column);
    }
    EXPECT_EQ(CManualBadgeForm().Check({"_", "x"}).text, "Missing RFID");
    EXPECT_EQ(WithoutPlaceholders("12345_______"), "12345");
}

TEST(BadgePropertiesForm, ShownRfid) {
    const std::pair<std::string, std::string> cases[] = {
        {"000012345678", "12345678"}, {"0000000000AB", "000000AB"}, {"123456789ABC", "123456789ABC"},
        {"000000000000", "00000000"}, {"FFFFFFFF80001234", ""},     {"00AB", "000000AB"}};
    for (const auto& [neuron, shown] : cases) EXPECT_EQ(BadgeProperties::ShownRfid(neuron), shown) << neuron;
}

TEST(BadgePropertiesForm, LoadCheckSave) {
    CCache store;
    badgetest::BadgeStore ids;
    ids.Fill(store);
    const uint32_t badge = store.CreateRecord("RavikBadge");
    store.SetString(badge, "Name", "Anna");
    store.SetString(badge, "Neuron", "123456789ABC");
    store.SetULong(badge, "Expiry", 2000000000u);

    CBadgePropertiesForm form(store);
    BadgeProperties::Row row = form.Load(badge);
    EXPECT_EQ(row.name, "Anna");
    EXPECT_EQ(row.rfid, "123456789ABC");
    EXPECT_EQ(row.expiry, 2000000000u);
    Forms::Refusal refusal;
    EXPECT_TRUE(form.Save(badge, row, {}, refusal));  // the badge's own RFID
    EXPECT_EQ(Ravik2::Neuron(store, badge), "123456789ABC");

    row.rfid = "DEADBEEF____";
    EXPECT_FALSE(form.Save(badge, row, {}, refusal));
    EXPECT_EQ(refusal.textId, IDS_DUPLICATE_NEURON);
    EXPECT_EQ(refusal.text, "Duplicate neuron id, badge Stored already uses this neuron.");
    EXPECT_EQ(refusal.column, BadgeProperties::kRfid);

    // A stored text wider than the field: shown empty, kept by a save without a typed RFID.
    store.SetString(badge, "Neuron", "FFFFFFFF80001234");
    row = form.Load(badge);
    EXPECT_EQ(row.rfid, "");
    row.name = "Anna B";
    row.expiry = BadgeProperties::kNoExpiry;
    EXPECT_TRUE(form.Save(badge, row, {}, refusal));
    EXPECT_EQ(Ravik2::Neuron(store, badge), "FFFFFFFF80001234");
    EXPECT_EQ(Ravik2::Name(store, badge), "Anna B");
    EXPECT_EQ(Ravik2::Text(store, badge, "Expiry"), "255");
}

TEST(BadgePropertiesForm, PickerRangeHoldsTheStoredExpiry) {
    const int64_t now = 1700000000, tenYears = 2015000000;
    struct Case {
        uint32_t stored;
        int64_t first, last;
    };
    const Case cases[] = {{255, now, tenYears},
                          {1800000000, now, tenYears},
                          {1500000000, 1500000000, tenYears},
                          {2200000000u, now, 2200000000}};
    for (const Case& c : cases) {
        const BadgeProperties::Range range = BadgeProperties::PickerRange(now, tenYears, c.stored);
        EXPECT_EQ(range.first, c.first) << c.stored;
        EXPECT_EQ(range.last, c.last) << c.stored;
    }
}

}  // namespace
