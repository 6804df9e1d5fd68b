// The pager dialog's form: the number it shows for a stored one, what OK refuses, and the number
// it stores.
#include <gtest/gtest.h>

#include <optional>

#include "badges/badgestext.h"
#include "badges/enrolment.h"
#include "badges/pagerform.h"
#include "core/cache.h"
#include "core/store_util.h"
#include "core/storeread.h"
#include "image/imagecommon.h"

namespace {

using namespace Badges;

// The dialog shows the number the image builder pages, wherever the builder takes one the
// dialog can hold; a stored text the builder refuses shows as 0 (or as a number above 10000
// that OK then refuses).
TEST(PagerForm, LoadShowsTheNumberTheImagePages) {
    struct Case {
        const char* neuron;  // stored as it stands, not padded
        const char* shown;
        std::optional<uint32_t> paged;  // none: the image build refuses the pager
    };
    const Case cases[] = {
        {"000000000025", "25", 25u},
        {"000000000000", "0", 0u},
        {"", "0", std::nullopt},  // no number: the build names the pager as having none
        {"000000050000", "50000", 50000u},
        {"004294967295", "4294967295", 4294967295u},
        {"004294967296", "4294967296", std::nullopt},
        {"123456789012", "0", std::nullopt},
        {"0000000000AB", "0", std::nullopt},
        {"00000000 025", "0", std::nullopt},
    };
    CCache store;
    store.CreateRecord("System");
    const uint32_t pager = store.CreateRecord("Ravik ESPA Pager");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.neuron);
        ASSERT_TRUE(store.SetStdString(pager, "Neuron", c.neuron));
        EXPECT_EQ(CPagerForm(store).Load(pager).number, c.shown);
        uint32_t number = 0;
        const bool paged = *c.neuron != '\0' && Ravik2::ImageBuild::PagerNumber(c.neuron, number);
        EXPECT_EQ(paged ? std::optional<uint32_t>(number) : std::nullopt, c.paged);
    }
}

TEST(PagerForm, CheckTakesAWholeNumberUpTo10000) {
    const std::pair<const char*, int> cases[] = {
        {"0", 0},
        {"10000", 0},
        {"00000000005", 0},  // leading zeros, as a stored number has them
        {"10001", IDS_PAGER_NUMBER_RANGE},
        {"12345678901", IDS_PAGER_NUMBER_RANGE},
        {"99999999999999999999999", IDS_PAGER_NUMBER_RANGE},
        {"", IDS_PAGER_NUMBER_NOT_NUMBER},
        {" 5", IDS_PAGER_NUMBER_NOT_NUMBER},
        {"5 ", IDS_PAGER_NUMBER_NOT_NUMBER},
        {"-1", IDS_PAGER_NUMBER_NOT_NUMBER},
        {"+1", IDS_PAGER_NUMBER_NOT_NUMBER},
        {"1e3", IDS_PAGER_NUMBER_NOT_NUMBER},
    };
    CCache store;
    const CPagerForm form(store);
    for (const auto& [number, textId] : cases) {
        const Forms::Refusal refusal = form.Check({"Nurse", number});
        EXPECT_EQ(refusal.textId, textId) << number;
        EXPECT_EQ(refusal.column, textId ? PagerForm::kNumber : -1) << number;
    }
}

TEST(PagerForm, SaveStoresTheNumberWithoutTheTypedZeros) {
    CCache store;
    store.CreateRecord("System");
    CPagerForm form(store);
    uint32_t pager = 0;
    Forms::Refusal refusal;
    ASSERT_TRUE(form.Save(
        0, {"Nurse", "00000000025"}, [](const std::string&) { return true; }, refusal, pager));
    EXPECT_EQ(Ravik2::Text(store, pager, "Neuron"), "000000000025");
    EXPECT_EQ(form.Load(pager).number, "25");
}

// A store that stays busy (its lock held elsewhere) refuses a new pager and a new badge with a
// message, and nothing is written.
TEST(PagerForm, ABusyStoreRefusesNewPagersAndBadges) {
    CCache store;
    store.CreateRecord("System");
    std::string before;
    store.Serialize(before);
    Forms::Refusal pager, badge;
    uint32_t saved = 0, created = 0;
    {
        storetest::LockHolder holder;
        EXPECT_FALSE(CPagerForm(store).Save(0, {"Nurse", "25"}, {}, pager, saved));
        badge = Badges::Enrolment::AddCandidate(store, {"000000AB", "Anna", {}}, created);
    }
    EXPECT_EQ(pager.textId, Forms::IDS_STORE_BUSY_UNCHANGED);
    EXPECT_EQ(badge.textId, Forms::IDS_STORE_BUSY_UNCHANGED);
    EXPECT_FALSE(pager.text.empty());
    EXPECT_EQ(saved + created, 0u);
    std::string after;
    store.Serialize(after);
    EXPECT_EQ(after, before);
}

}  // namespace
