// The rules page in slot 4 of the main sheet: a refused row keeps the program open, a heard badge
// reaches an open badge chooser, a master made by the sheet joins the master list.
#include <gtest/gtest.h>

#include <QTimer>

#include "controls/container.h"
#include "row_edit.h"
#include "sheet_fixture.h"
#include "support/scripted_chooser.h"

namespace sheettest {
namespace {

TEST(RulesPageSheet, ARefusedRowKeepsTheProgramOpen) {
    nettest::RunInNetns([](nettest::CNetBench& net) {
        SheetSite site(net);
        CCache& store = site.store;
        ASSERT_TRUE(site.Start("Ravik RF RDR"));
        site.ReadyRules(false);
        const uint32_t bad = pagetest::MakeAction(store, site.master, {{"Name", "Bad"}, {"Port", ""}});
        ASSERT_TRUE(site.Open());
        // Only looked at, the stored row the checks refuse holds nothing.
        EXPECT_TRUE(site.sheet->OnCloseRequest());
        EXPECT_EQ(site.Boxes(), std::vector<std::string>{});
        // Changed in this visit, it is refused: once for the press that asks to close and then
        // turns to another page, once more for the next press.
        rulestest::EditAction(*site.page->ActionTable(), 1, [](ActionRow& r) { r.duration = "6"; });
        EXPECT_FALSE(site.sheet->OnCloseRequest());
        EXPECT_FALSE(site.sheet->SetActivePage(kSettingsPageIndex));
        EXPECT_EQ(site.sheet->GetActiveIndex(), kRulesPageIndex);
        const std::string refusal = "Fail to save. Port can't be empty\nAction: Bad";
        EXPECT_EQ(site.Boxes(), std::vector<std::string>{refusal});
        QCoreApplication::processEvents();
        EXPECT_FALSE(site.sheet->SetActivePage(kSettingsPageIndex));
        EXPECT_EQ(site.Boxes(), std::vector<std::string>{refusal});
        rulestest::EditAction(*site.page->ActionTable(), 1, [](ActionRow& r) { r.port = 2; });
        EXPECT_TRUE(site.sheet->OnCloseRequest());
        EXPECT_EQ(pagetest::Field(store, bad, "Port"), "2");
    });
}

TEST(RulesPageSheet, AHeardBadgeReachesTheOpenBadgeChooser) {
    nettest::RunInNetns([](nettest::CNetBench& net) {
        SheetSite site(net);
        ASSERT_TRUE(site.Start("Ravik RF RDR"));
        site.ReadyRules(false);
        testsupport::CScriptedChoosers choosers;
        site.choosers = choosers.Factory();
        ASSERT_TRUE(site.Open());
        CListCtrlTriggers& rules = *site.page->RuleTable();
        ASSERT_EQ(rules.GetItemCount(), 1);
        QTimer::singleShot(0, [&] {
            auto* chooser = qobject_cast<CContainer*>(QApplication::activeModalWidget());
            ASSERT_NE(chooser, nullptr);
            RavikNG::BadgeEvent event;
            event.badgeId = 0x1A2B;
            site.sheet->BadgeHeard(event);  // as the receive thread reports it
            EXPECT_TRUE(WaitUntil([&] { return !choosers.badges.heard.empty(); }));
            chooser->reject();
        });
        rules.OnCellButton(0, Rules::kBadgesColumn);
        ASSERT_EQ(choosers.badges.heard.size(), 1u);
        EXPECT_EQ(choosers.badges.heard[0].badgeId, 0x1A2Bu);
    });
}

TEST(RulesPageSheet, AMasterMadeByTheSheetJoinsTheList) {
    nettest::RunInNetns([](nettest::CNetBench& net) {
        SheetSite site(net);
        ASSERT_TRUE(site.Start("Ravik RF RDR"));
        ASSERT_TRUE(site.Open());
        ASSERT_EQ(site.page->MasterList()->count(), 1);
        NewDeviceRecord record;
        std::snprintf(record.deviceNeuron, sizeof record.deviceNeuron, "0011223344AA");
        std::snprintf(record.deviceType, sizeof record.deviceType, "Ravik RF RDR");
        std::snprintf(record.ipAddress, sizeof record.ipAddress, "10.8.0.3");
        std::snprintf(record.name, sizeof record.name, "New Reader");
        site.sheet->OnAddNewDevice(record);
        ASSERT_EQ(site.page->MasterList()->count(), 2);
        EXPECT_EQ(site.page->MasterList()->itemText(1).toStdString(), "New Reader");
        EXPECT_EQ(site.page->CurrentMaster(), site.master);
    });
}

}  // namespace
}  // namespace sheettest
