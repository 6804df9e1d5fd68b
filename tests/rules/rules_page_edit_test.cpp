// New rules and actions with their defaults and names, deleting selected rows (Admin only), and a
// rule renamed while an action row is refused.
#include "row_edit.h"
#include "trigger_page_fixture.h"

namespace pagetest {
namespace {

TEST_F(RulesPage, NewRowsTakeTheirDefaultsAndNames) {
    const PageSite s = PageSite::Make(store);
    // The master's own counter supplies the number that ends a new row's name, so it is set to 0
    // here to make the names below predictable.
    store.SetInt(s.a, "ObjectCount", 0);
    Open();
    Choose(s.a);
    // Rules and actions draw on the same counter, so this order decides the names: the rule takes
    // 0 and ends in _0, the action takes 1 and ends in _1, and the counter is left at 2.
    page->OnAddRule();
    page->OnAddAction();
    ASSERT_EQ(Rules().GetItemCount(), 1);
    ASSERT_EQ(Actions().GetItemCount(), 1);
    const uint32_t rule = Rules().GetItemData(0);
    const uint32_t action = Actions().GetItemData(0);
    EXPECT_EQ(Field(store, rule, "Name"), "Rule[4455]_0");
    EXPECT_EQ(Rules().GetItemText(0, 0).toStdString(), "Rule[4455]_0");
    EXPECT_EQ(Field(store, action, "Name"), "Action[4455]_1");
    EXPECT_EQ(Actions().GetItemText(0, CListCtrlOutputs::kName).toStdString(), "Action[4455]_1");
    EXPECT_EQ(Field(store, s.a, "ObjectCount"), "2");
    const Fields ruleDefaults = {
        {"ProgramId", "LPTrigger"}, {"TimeZone", "2"}, {"Master", std::to_string(s.a)}};
    for (const auto& [key, value] : ruleDefaults) EXPECT_EQ(Field(store, rule, key), value) << key;
    // A new action names its own master as its device, so it has a target before anyone picks one;
    // the cell then shows that record's name, not its number.
    const Fields actionDefaults = {{"Master", std::to_string(s.a)},
                                   {"TimeZone", "2"},
                                   {"Port", "0"},
                                   {"Action", "255"},
                                   {"Duration", "5"},
                                   {"Devices", std::to_string(s.a)}};
    for (const auto& [key, value] : actionDefaults) EXPECT_EQ(Field(store, action, key), value) << key;
    EXPECT_EQ(Actions().GetItemText(0, CListCtrlOutputs::kDevices).toStdString(), "Reader A");
    EXPECT_EQ(Text(page->RuleCount()), "Total Rules: 1");
    EXPECT_EQ(Text(page->ActionCount()), "Total Actions: 1");

    // An ESPA master's new rule is an ESPA rule.
    Choose(s.espa);
    page->OnAddRule();
    ASSERT_EQ(Espas().GetItemCount(), 1);
    EXPECT_EQ(Field(store, Espas().GetItemData(0), "ProgramId"), "EspaLPTrigger");
    // The suffix is 0 again although Reader A's counter stands at 2: each of the two masters
    // numbers its rows from its own record.
    EXPECT_EQ(Field(store, Espas().GetItemData(0), "Name"), "Rule[00E0]_0");
}

TEST_F(RulesPage, DeleteRemovesTheSelectedRowsForAdminOnly) {
    // Logged in as a user other than Admin, so the first half checks what is withheld and the
    // second half repeats it with the right granted.
    const PageSite s = PageSite::Make(store, "User");
    const uint32_t r1 = MakeRule(store, s.a, {{"Name", "One"}});
    const uint32_t r2 = MakeRule(store, s.a, {{"Name", "Two"}});
    const uint32_t r3 = MakeRule(store, s.a, {{"Name", "Three"}});
    const uint32_t a1 = MakeAction(store, s.a, {});
    Open();
    Choose(s.a);
    EXPECT_FALSE(page->findChild<CIconButton*>("deleteRules")->isEnabled());
    EXPECT_FALSE(page->findChild<CIconButton*>("addAction")->isEnabled());
    EXPECT_TRUE(page->DownloadButton()->isEnabled());
    // Rows 0 and 2 leave a gap, so a deletion that works by row number has to allow for the rows
    // moving up: once row 0 is gone, the third rule stands at row 1.
    Select(Rules(), {0, 2});
    // The key goes to the grid and not through the disabled button, so the grid's own path has to
    // hold back the deletion as well.
    QTest::keyClick(&Rules(), Qt::Key_Delete);
    EXPECT_EQ(Records(Rules()), (std::vector<uint32_t>{r1, r2, r3}));

    // Written in lower case on purpose: the user's name is matched without regard to case. The
    // page is then entered again under the new user before the rows are selected anew.
    store.SetString(1, "CurrentUser", "admin");
    Return();
    Select(Rules(), {0, 2});
    QTest::keyClick(&Rules(), Qt::Key_Delete);
    EXPECT_EQ(Records(Rules()), std::vector<uint32_t>{r2});
    EXPECT_FALSE(store.Exists(r1));
    EXPECT_FALSE(store.Exists(r3));
    EXPECT_EQ(Text(page->RuleCount()), "Total Rules: 1");
    Select(Actions(), {0});
    page->findChild<CIconButton*>("deleteActions")->click();
    EXPECT_EQ(Actions().GetItemCount(), 0);
    EXPECT_FALSE(store.Exists(a1));
    // Neither the withheld deletion nor the ones carried out put up a message box.
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
}

// A rule renamed while an action row is refused: the rows the save stored are read again, the
// refused row and the rows after it keep their edits (only the names of their devices are read
// again), and the refused row stays marked.
TEST_F(RulesPage, ARenamedRuleKeepsTheEditsOfUnsavedActionRows) {
    const PageSite s = PageSite::Make(store);
    const uint32_t rule = MakeRule(store, s.a, {{"Name", "Door"}});
    const uint32_t good = MakeAction(store, s.a, {{"Name", "Good"}});
    const uint32_t bad = MakeAction(store, s.a, {{"Name", "Bad"}, {"Devices", std::to_string(s.ioA1)}});
    const uint32_t later = MakeAction(store, s.a, {{"Name", "Later"}, {"Devices", std::to_string(s.ioA2)}});
    Open();
    Choose(s.a);
    // Row 0 can be saved, row 1 is refused for its missing port, and row 2 is valid but comes
    // after the refused one. Row 1 also gets a new duration, to show that its other edits survive
    // too.
    rulestest::EditAction(Actions(), 0, [](ActionRow& r) { r.duration = "7"; });
    rulestest::EditAction(Actions(), 1, [](ActionRow& r) { r.port = OutputPort::kNone; });
    rulestest::EditAction(Actions(), 1, [](ActionRow& r) { r.duration = "8"; });
    rulestest::EditAction(Actions(), 2, [](ActionRow& r) { r.duration = "9"; });
    // Changed in the store behind the grid's back, so the new name can show in row 2 only if the
    // reload reads device names again.
    store.SetString(s.ioA2, "Name", "IO Renamed");

    // The rename sets off the save, which stores row 0 and stops at row 1 with the message; the
    // reload signal comes after it, when the page has to tell stored rows from unsaved ones.
    emit Rules().listLabelEdited(rule);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Fail to save. Port can't be empty\nAction: Bad"});
    emit Rules().reloadActions();
    EXPECT_EQ(Field(store, good, "Duration"), "7");
    EXPECT_EQ(Actions().RowValues(0).duration, "7");
    EXPECT_EQ(Actions().RowValues(1).port, OutputPort::kNone);
    EXPECT_EQ(Actions().RowValues(1).duration, "8");
    EXPECT_EQ(Actions().RowValues(2).duration, "9");
    EXPECT_EQ(Actions().GetItemText(2, CListCtrlOutputs::kDevices).toStdString(), "IO Renamed");
    EXPECT_EQ(Field(store, bad, "Duration"), "5");
    // Valid as it is, this row was not written either: the save ends at the first refused row, so
    // the store keeps 5 while the grid shows 9.
    EXPECT_EQ(Field(store, later, "Duration"), "5");
    EXPECT_TRUE(Actions().TestRowFlags(1, CListCtrlEx::kMarked));
}

}  // namespace
}  // namespace pagetest

namespace pagetest {
namespace {

// Every control is named for screen readers and reachable by keys: the icon buttons say what they
// do and press on Enter or Space, the master list has its caption as buddy.
TEST_F(RulesPage, ControlsAreNamedAndWorkFromTheKeyboard) {
    const PageSite s = PageSite::Make(store);
    Open();
    // A master has to be chosen first, since without one the add buttons bring up a message
    // instead of a row.
    Choose(s.a);
    std::vector<std::string> names;
    for (const char* button : {"addRule", "deleteRules", "addAction", "deleteActions", "downloadLP"})
        names.push_back(page->findChild<CIconButton*>(button)->accessibleName().toStdString());
    EXPECT_EQ(names, (std::vector<std::string>{"Add Rule", "Delete Rules", "Add Action", "Delete Actions",
                                               "Download LP"}));
    bool hasBuddy = false;
    for (QLabel* label : page->findChildren<QLabel*>())
        hasBuddy |= label->buddy() == &Masters() && label->text() == "Master Device";
    EXPECT_TRUE(hasBuddy);
    // Keyboard focus takes effect in an active window, so the test waits for activation before it
    // moves the focus.
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    auto* add = page->findChild<CIconButton*>("addRule");
    add->setFocus();
    QTest::keyClick(add, Qt::Key_Return);
    QTest::keyClick(page->findChild<CIconButton*>("addAction"), Qt::Key_Space);
    // Exactly one row in each grid: a key that did nothing would leave 0, and one that pressed its
    // button twice would leave 2.
    EXPECT_EQ(Rules().GetItemCount(), 1);
    EXPECT_EQ(Actions().GetItemCount(), 1);
}

}  // namespace
}  // namespace pagetest
