// Pictures of the rules page in the main sheet, kept in the build's test-output folder for a person
// to look at: the RF-reader layout with a marked row and linked checks, the ESPA layout, and the
// Download LP button while downloading, after a success and after a failure.
#include <gtest/gtest.h>

#include "row_edit.h"
#include "sheet_fixture.h"

namespace sheettest {
namespace {

TEST(RulesPageScreens, LayoutsAndTheDownloadButton) {
    nettest::RunInNetns([](nettest::CNetBench& net) {
        SheetSite site(net);
        CCache& store = site.store;
        ASSERT_TRUE(site.Start("Ravik RF RDR"));
        const uint32_t m = site.master;
        const uint32_t slave = pagetest::Make(store, "Ravik I/O Unit",
                                              {{"Name", "Door I/O"},
                                               {"MasterId", std::to_string(m)},
                                               {"Neuron", "000000000D10"},
                                               {"OutputCount", "4"}});
        const uint32_t badge = pagetest::Make(store, "RavikBadge", {{"Name", "Guard"}});
        const uint32_t lamp = pagetest::MakeAction(store, m, {{"Name", "Lamp"}, {"Port", "1"}});
        const uint32_t doorDevices = pagetest::Make(store, "Group", {{"MembersPID", "Ravik RF RDR"}});
        store.AddToGroup(doorDevices, m);
        store.AddToGroup(doorDevices, slave);
        const uint32_t door = pagetest::MakeAction(
            store, m,
            {{"Name", "Door"}, {"Port", "0"}, {"Duration", "2.5"}, {"Devices", std::to_string(doorDevices)}});
        pagetest::MakeAction(store, m, {{"Name", "Siren"}, {"Port", ""}});
        pagetest::MakeRule(store, m,
                           {{"Name", "Entry"},
                            {"Objects", std::to_string(badge)},
                            {"Outputs", pagetest::Ids({lamp, door})}});
        pagetest::MakeRule(
            store, m,
            {{"Name", "Exit"}, {"Objects", std::to_string(badge)}, {"Outputs", std::to_string(lamp)}});
        const uint32_t hub =
            pagetest::Make(store, "Ravik ESPA", {{"Name", "Pager Hub"}, {"Neuron", "0000000000E0"}});
        pagetest::MakeRule(store, hub, {{"Name", "Call nurse"}, {"Objects", std::to_string(badge)}}, true);
        pagetest::MakeRule(store, hub, {{"Name", "Call porter"}, {"Objects", std::to_string(badge)}}, true);
        // No timer of the button runs while the master may still answer: the reset and the
        // guard wait far longer than any test, until the silent master below.
        constexpr int kNever = 3600000;
        ASSERT_TRUE(site.Open(kNever, kNever));
        CTriggerPage& page = *site.page;
        page.MasterList()->setCurrentIndex(0);

        // A refused row (changed in this visit), marked, and the rules selected: Lamp checked
        // for both, Door not.
        rulestest::EditAction(*page.ActionTable(), 2, [](ActionRow& r) { r.duration = "3"; });
        EXPECT_FALSE(page.SaveMasterRules(0));
        pagetest::RulesPage::Select(*page.RuleTable(), {0, 1});
        EXPECT_TRUE(page.ActionTable()->TestRowFlags(2, CListCtrlEx::kMarked));
        EXPECT_EQ(pagetest::RulesPage::Checks(*page.ActionTable()), (std::vector<bool>{true, false, false}));
        shelltest::Screenshot(site.sheet.get(), "rules-page-rf");
        rulestest::EditAction(*page.ActionTable(), 2, [](ActionRow& r) { r.port = 2; });

        page.MasterList()->setCurrentIndex(1);
        ASSERT_TRUE(page.EspaTable()->isVisible());
        shelltest::Screenshot(site.sheet.get(), "rules-page-espa");
        page.MasterList()->setCurrentIndex(0);
        site.Boxes();

        site.prompter.QueueAnswer(Controls::IDYES);  // the rules' outputs question, if asked
        page.DownloadButton()->click();
        ASSERT_EQ(page.Download().GetState(), Look::Downloading);
        shelltest::Screenshot(site.sheet.get(), "rules-download-downloading");
        ASSERT_TRUE(site.WaitForLook(Look::Successful, 120000));
        EXPECT_EQ(site.Caption(), "Successful");
        shelltest::Screenshot(site.sheet.get(), "rules-download-successful");

        // A master that answers nothing: only the guard can end the download, so its short
        // time races with no reply.
        site.sim.Command(R"({"cmd": "mode", "device": "*", "mode": "silent"})");
        page.Download().SetTimes(kNever, 50);
        page.DownloadButton()->click();
        ASSERT_TRUE(site.WaitForLook(Look::TimedOut, 120000));
        EXPECT_EQ(site.Caption(), "Failed");
        shelltest::Screenshot(site.sheet.get(), "rules-download-failed");
    });
}

}  // namespace
}  // namespace sheettest
