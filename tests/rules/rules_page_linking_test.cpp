// Linking actions to rules with the action checks: the checks show the actions every selected
// rule starts, unchecking removes an action from all of them, checking adds it to all, whatever
// changed the selection (mouse or keys); no check without a rule; a rule whose "Outputs" cannot be
// read is not overwritten.
#include <QApplication>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/lock.h"
#include "trigger_page_fixture.h"

namespace pagetest {
namespace {

struct Linked {
    uint32_t actionA = 0, actionB = 0, both = 0, onlyA = 0;
};

Linked MakeLinks(CCache& store, const PageSite& s) {
    Linked l;
    l.actionA = MakeAction(store, s.a, {{"Name", "A"}});
    l.actionB = MakeAction(store, s.a, {{"Name", "B"}});
    l.both = MakeRule(store, s.a, {{"Name", "Both"}, {"Outputs", Ids({l.actionA, l.actionB})}});
    l.onlyA = MakeRule(store, s.a, {{"Name", "Only A"}, {"Outputs", std::to_string(l.actionA)}});
    return l;
}

TEST_F(RulesPage, ChecksShowAndSetTheActionsOfTheSelectedRules) {
    const PageSite s = PageSite::Make(store);
    const Linked l = MakeLinks(store, s);
    Open();
    Choose(s.a);
    ASSERT_EQ(Records(Actions()), (std::vector<uint32_t>{l.actionA, l.actionB}));
    Select(Rules(), {0});
    EXPECT_EQ(Checks(Actions()), (std::vector<bool>{true, true}));
    Select(Rules(), {0, 1});
    EXPECT_EQ(Checks(Actions()), (std::vector<bool>{true, false}));

    // Unchecked: A leaves both rules at the next change of the selection.
    Actions().SetCheck(0, false);
    EXPECT_EQ(Field(store, l.onlyA, "Outputs"), std::to_string(l.actionA));
    Select(Rules(), {1});
    EXPECT_EQ(Field(store, l.both, "Outputs"), std::to_string(l.actionB));
    EXPECT_EQ(Field(store, l.onlyA, "Outputs"), "");
    EXPECT_EQ(Checks(Actions()), (std::vector<bool>{false, false}));

    // Checked: B joins both selected rules, here at the save.
    Select(Rules(), {0, 1});
    EXPECT_EQ(Checks(Actions()), (std::vector<bool>{false, false}));
    Actions().SetCheck(1, true);
    EXPECT_TRUE(page->SaveMasterRules(0));
    EXPECT_EQ(Field(store, l.both, "Outputs"), std::to_string(l.actionB));
    EXPECT_EQ(Field(store, l.onlyA, "Outputs"), std::to_string(l.actionB));
}

// The keyboard moves the selection as the mouse does, and the checks follow.
TEST_F(RulesPage, KeyboardSelectionLinksToo) {
    const PageSite s = PageSite::Make(store);
    const Linked l = MakeLinks(store, s);
    Open();
    Choose(s.a);
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    Rules().setFocus();
    Rules().SelectAndFocusRow(0);
    EXPECT_EQ(Checks(Actions()), (std::vector<bool>{true, true}));
    QTest::keyClick(&Rules(), Qt::Key_Down);
    ASSERT_TRUE(Rules().IsRowSelected(1));
    EXPECT_EQ(Checks(Actions()), (std::vector<bool>{true, false}));
    QTest::keyClick(&Rules(), Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(Checks(Actions()), (std::vector<bool>{true, false}));
    // Space in the action table's check column checks B for both rules.
    Actions().setFocus();
    Actions().setCurrentCell(1, 0);
    QTest::keyClick(&Actions(), Qt::Key_Space);
    ASSERT_EQ(Checks(Actions()), (std::vector<bool>{true, true}));
    QTest::keyClick(&Rules(), Qt::Key_Down);
    EXPECT_EQ(Field(store, l.onlyA, "Outputs"), Ids({l.actionA, l.actionB}));
    EXPECT_EQ(Field(store, l.both, "Outputs"), Ids({l.actionA, l.actionB}));
}

TEST_F(RulesPage, NoCheckWithoutARule) {
    const PageSite s = PageSite::Make(store);
    MakeLinks(store, s);
    Open();
    Choose(s.a);
    Rules().clearSelection();
    EXPECT_FALSE(Actions().SetCheck(0, true));
    EXPECT_FALSE(Actions().GetCheck(0));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"You must select a rule first"});
}

// Another thread holds the store while the first rule's "Outputs" is read; it lets go once that
// read has timed out, so the write that follows would go through.
TEST_F(RulesPage, AnOutputsListThatCannotBeReadIsNotOverwritten) {
    const PageSite s = PageSite::Make(store);
    const uint32_t kept = MakeAction(store, s.a, {{"Name", "Kept"}});
    const uint32_t added = MakeAction(store, s.a, {{"Name", "Added"}});
    const uint32_t first = MakeRule(store, s.a, {{"Outputs", std::to_string(kept)}});
    const uint32_t second = MakeRule(store, s.a, {});
    std::mutex mutex;
    std::condition_variable changed;
    bool release = false, released = false, holding = false;
    std::thread holder([&] {
        CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
        std::unique_lock<std::mutex> guard(mutex);
        holding = true;
        changed.notify_all();
        changed.wait(guard, [&] { return release; });
        lock.Unlock();
        released = true;
        changed.notify_all();
    });
    {
        std::unique_lock<std::mutex> guard(mutex);
        changed.wait(guard, [&] { return holding; });
    }
    Ravik2::SetDebugOutputSink([&](const std::string& line) {
        if (line.find("lock not had") == std::string::npos) return;
        std::unique_lock<std::mutex> guard(mutex);
        release = true;
        changed.notify_all();
        changed.wait(guard, [&] { return released; });
    });
    CTriggerForm(store).ApplyActionCheck({first, second}, added, true);
    holder.join();
    EXPECT_EQ(Field(store, first, "Outputs"), std::to_string(kept));
    EXPECT_EQ(Field(store, second, "Outputs"), std::to_string(added));
}

}  // namespace
}  // namespace pagetest
