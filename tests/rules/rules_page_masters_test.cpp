// The rules page's choice of master: the first opening, the remembered master, the two layouts,
// leaving and coming back, masters that come and go, and a refused row that holds the operator
// on its master.
#include "row_edit.h"
#include "trigger_page_fixture.h"

namespace pagetest {
namespace {

TEST_F(RulesPage, OneMasterOpensSelectedAndLoaded) {
    store.CreateRecord("System");
    store.SetString(1, "CurrentUser", "Admin");
    const uint32_t only = Make(store, "Ravik RF RDR", {{"Name", "Only"}});
    const uint32_t rule = MakeRule(store, only, {});
    const uint32_t action = MakeAction(store, only, {});
    Open();
    EXPECT_EQ(SelectedMaster(), only);
    EXPECT_EQ(Records(Rules()), std::vector<uint32_t>{rule});
    EXPECT_EQ(Records(Actions()), std::vector<uint32_t>{action});
    EXPECT_EQ(Text(page->RuleCount()), "Total Rules: 1");
    EXPECT_EQ(Text(page->ActionCount()), "Total Actions: 1");
    EXPECT_TRUE(Rules().isVisible());
    EXPECT_FALSE(Espas().isVisible());
}

TEST_F(RulesPage, TheRememberedEspaMasterOpensInTheEspaLayout) {
    const PageSite s = PageSite::Make(store);
    MakeRule(store, s.espa, {}, true);
    MakeRule(store, s.espa, {{"Name", "Second"}}, true);
    store.SetInt(1, "SelectLastMaster", 1);
    store.SetULong(1, "LastMaster", s.espa);
    Open();
    std::vector<std::string> entries;
    for (int i = 0; i < Masters().count(); ++i) entries.push_back(Masters().itemText(i).toStdString());
    EXPECT_EQ(entries, (std::vector<std::string>{"Reader A", "Reader B", "Pager Hub"}));
    EXPECT_EQ(SelectedMaster(), s.espa);
    EXPECT_TRUE(Espas().isVisible());
    for (QWidget* hidden : std::initializer_list<QWidget*>{&Rules(), &Actions(), page->ActionCount()})
        EXPECT_FALSE(hidden->isVisible());
    EXPECT_EQ(Espas().GetItemCount(), 2);
    EXPECT_EQ(Text(page->RuleCount()), "Total Rules: 2");
    // The rule count stands where the action count is laid out.
    EXPECT_EQ(page->RuleCount()->geometry(), page->ActionCount()->geometry());

    // Leaving and coming back keeps it; so it does for an RF reader master.
    Leave();
    Return();
    EXPECT_EQ(SelectedMaster(), s.espa);
    EXPECT_EQ(Espas().GetItemCount(), 2);
    Choose(s.b);
    EXPECT_TRUE(Rules().isVisible());
    EXPECT_NE(page->RuleCount()->geometry(), page->ActionCount()->geometry());
    Leave();
    Return();
    EXPECT_EQ(SelectedMaster(), s.b);
    EXPECT_EQ(Field(store, 1, "LastMaster"), std::to_string(s.b));
}

TEST_F(RulesPage, ADeletedLastMasterSelectsNothing) {
    const PageSite s = PageSite::Make(store);
    const uint32_t gone = Make(store, "Ravik RF RDR", {{"Name", "Gone"}});
    store.SetInt(1, "SelectLastMaster", 1);
    store.SetULong(1, "LastMaster", gone);
    store.DeleteObject(gone);
    MakeRule(store, s.a, {});
    Open();
    EXPECT_EQ(Masters().currentIndex(), -1);
    EXPECT_EQ(Rules().GetItemCount(), 0);
    EXPECT_EQ(page->CurrentMaster(), 0u);
    // Without a master nothing can be added.
    page->OnAddRule();
    page->OnAddAction();
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Please select master", "Please select master"}));
    EXPECT_EQ(OfType("LPTrigger").size(), 1u);
}

TEST_F(RulesPage, AMasterRemovedWhileSelectedEmptiesTheTablesAndSavesNothing) {
    const PageSite s = PageSite::Make(store);
    MakeRule(store, s.a, {});
    const uint32_t action = MakeAction(store, s.a, {{"Name", "Door"}});
    Open();
    Choose(s.a);
    ASSERT_EQ(Actions().GetItemCount(), 1);
    rulestest::EditAction(Actions(), 0, [](ActionRow& r) { r.name = "Edited"; });
    store.SetULong(1, "LastMaster", s.b);
    store.DeleteObject(s.a);
    page->OnDeviceListChanged(s.a, RavikNG::kDeviceRemoved);
    EXPECT_EQ(Masters().count(), 2);
    EXPECT_EQ(Masters().currentIndex(), -1);
    EXPECT_EQ(Rules().GetItemCount() + Actions().GetItemCount() + Espas().GetItemCount(), 0);
    EXPECT_TRUE(page->SaveMasterRules(0));
    EXPECT_EQ(Field(store, 1, "LastMaster"), std::to_string(s.b));
    (void)action;

    // A master that comes joins the list; the first of an empty list is selected.
    testsupport::EmptyStore(store);
    store.CreateRecord("System");
    Open();
    EXPECT_EQ(Masters().count(), 0);
    const uint32_t added = Make(store, "Ravik ESPA", {{"Name", "New Hub"}});
    const uint32_t slave = Make(store, "Ravik I/O Unit", {{"Name", "No Master"}});
    page->OnDeviceListChanged(slave, RavikNG::kDeviceAdded);
    page->OnDeviceListChanged(added, RavikNG::kDeviceAdded);
    page->OnDeviceListChanged(added, RavikNG::kDeviceAdded);
    EXPECT_EQ(Masters().count(), 1);
    EXPECT_EQ(SelectedMaster(), added);
    EXPECT_TRUE(Espas().isVisible());
}

// A row refused by the save holds the operator on its master, marked; when it is mended the
// master can be left.
TEST_F(RulesPage, ARefusedRowKeepsTheMaster) {
    const PageSite s = PageSite::Make(store);
    MakeRule(store, s.a, {});
    MakeAction(store, s.a, {{"Name", "Good"}});
    const uint32_t bad =
        MakeAction(store, s.a, {{"Name", "Bad"}, {"Port", "3"}, {"Devices", std::to_string(s.ioA1)}});
    store.SetString(s.ioA1, "OutputCount", "2");
    Open();
    Choose(s.a);
    rulestest::EditAction(Actions(), 1,
                          [](ActionRow& r) { r.duration = "6"; });  // a change makes the row checked
    Choose(s.b);
    EXPECT_EQ(SelectedMaster(), s.a);
    EXPECT_EQ(page->CurrentMaster(), s.a);
    EXPECT_EQ(Boxes(),
              std::vector<std::string>{"Fail to save.One of the devices doesn't have port 3\nAction: Bad"});
    EXPECT_TRUE(Actions().TestRowFlags(1, CListCtrlEx::kMarked));
    EXPECT_FALSE(Actions().TestRowFlags(0, CListCtrlEx::kMarked));
    EXPECT_TRUE(Actions().IsRowSelected(1));
    EXPECT_FALSE(page->OnKillActive());
    Boxes();

    rulestest::EditAction(Actions(), 1, [](ActionRow& r) { r.port = 1; });
    Choose(s.b);
    EXPECT_EQ(page->CurrentMaster(), s.b);
    EXPECT_EQ(Field(store, bad, "Port"), "1");
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
}

}  // namespace
}  // namespace pagetest
