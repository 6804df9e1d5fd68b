// The badge picker opened from the rules page of the running sheet, the sheet filled as the
// program fills it: a badge heard through the sheet while the picker is open is enrolled into
// it and can be picked.
#include <gtest/gtest.h>

#include <QTimer>

#include "badges/badgepage.h"
#include "controls/container.h"
#include "rules/sheet_fixture.h"
#include "shell/pageslots.h"

namespace badgetest {
namespace {

using testsupport::WaitUntil;

TEST(PickerInSheet, AHeardBadgeCanBePicked) {
    nettest::RunInNetns([](nettest::CNetBench& net) {
        sheettest::SheetSite site(net);
        CCache& store = site.store;
        ASSERT_TRUE(site.Start("Ravik RF RDR"));
        site.ReadyRules(false);
        store.SetInt(1, "AutoEnroll", 1);
        auto app = std::make_unique<CCorvelApp>(store, site.manager, site.prompter, "");
        auto sheet = std::make_unique<CLCPropertySheet>(store, site.manager, site.prompter, *app);
        FillSheetSlots(*sheet, PageContext{store, site.manager, site.prompter, &MakeProgramChooser});
        ASSERT_TRUE(sheet->OnInitDialog());
        sheet->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
        ASSERT_TRUE(sheet->SetActivePage(kRulesPageIndex));
        auto* rulesPage = sheet->findChild<CTriggerPage*>();
        ASSERT_NE(rulesPage, nullptr);
        CListCtrlTriggers& rules = *rulesPage->RuleTable();
        ASSERT_EQ(rules.GetItemCount(), 1);
        const uint32_t rule = static_cast<uint32_t>(rules.GetItemData(0));
        uint32_t enrolled = 0;
        QTimer::singleShot(0, [&] {
            auto* chooser = qobject_cast<CContainer*>(QApplication::activeModalWidget());
            ASSERT_NE(chooser, nullptr);
            auto* page = dynamic_cast<CBadgePage*>(chooser->GetPage());
            ASSERT_NE(page, nullptr);
            RavikNG::BadgeEvent event;
            event.badgeId = 0x1A2B;
            sheet->BadgeHeard(event);  // as the receive thread reports it
            ASSERT_TRUE(WaitUntil([&] { return store.FindByNeuron(0x1A2B) != 0; }));
            enrolled = store.FindByNeuron(0x1A2B);
            const int row = page->Form().Entries().Find(enrolled);
            ASSERT_GE(row, 0);
            EXPECT_EQ(page->Form().Entries().GetFlag(row), 0u);
            page->OnRecordCheckClick(row);
            chooser->OkButton()->click();
        });
        rules.OnCellButton(0, Rules::kBadgesColumn);
        ASSERT_NE(enrolled, 0u);
        std::string objects;
        store.GetString(rule, "Objects", objects);
        EXPECT_NE(objects.find(std::to_string(enrolled)), std::string::npos) << objects;
        sheet->OnDestroy();
        sheet.reset();
    });
}

}  // namespace
}  // namespace badgetest
