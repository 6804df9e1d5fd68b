// The row buttons of the rule tables: how many rows, which control ids, which buttons a user may
// press after a load, the tool tip of a rule's name, and the badge and pager choosers behind the
// buttons (scripted choosers): written at once on OK, untouched on Cancel, not opened when the
// rule's list cannot be read, and heard badges reaching only an open badge chooser.
#include <gtest/gtest.h>

#include <QPushButton>
#include <atomic>
#include <mutex>
#include <thread>

#include "controls/container.h"
#include "core/debugout.h"
#include "core/lock.h"
#include "rule_fixture.h"
#include "rules/listctrltz.h"
#include "rules/rulechoices.h"
#include "rules/timemanagementpage.h"
#include "support/scripted_chooser.h"

namespace rulestest {
namespace {

using namespace Rules;

// Debugger output lines (the log's lines go there too) while the object lives.
struct LogLines {
    // The sink keeps a pointer to this object, so the object must stay where it is until its
    // destructor has removed the sink.
    LogLines() {
        Ravik2::SetDebugOutputSink([this](const std::string& line) {
            std::lock_guard<std::mutex> guard(mutex);
            lines.push_back(line);
        });
    }
    // Taking the sink out first means that no later line reaches members that are already
    // destroyed.
    ~LogLines() { Ravik2::SetDebugOutputSink({}); }
    // Counts lines that contain the part, not occurrences: a line holding it twice counts once.
    size_t Count(const std::string& part) {
        std::lock_guard<std::mutex> guard(mutex);
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& line) { return line.find(part) != std::string::npos; });
    }
    // Guards lines, because output may come from a thread other than the one that counts.
    std::mutex mutex;
    std::vector<std::string> lines;
};

// Presses a row button; the chooser it opens is ended by pressing its OK or Cancel.
struct ModalRun {
    // Stays false until a modal window has come up and the handler has run.
    bool opened = false;
    std::string caption;
};
// The result comes back through run because ASSERT needs a function that returns void. Use it only
// where a window is expected: with none, WhenModal reports a failure after its wait.
void PressButton(CListEXIconButton* button, bool ok, ModalRun& run) {
    ASSERT_NE(button, nullptr);
    // Queued before the click, because the click does not return while the chooser is open. The
    // handler refers to run, which therefore has to live until the window has closed.
    WhenModal([&run, ok](QWidget* modal) {
        run.opened = true;
        run.caption = modal->windowTitle().toStdString();
        auto* container = qobject_cast<CContainer*>(modal);
        ASSERT_NE(container, nullptr);
        (ok ? container->OkButton() : container->CancelButton())->click();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    Settle();
}

// The two tables differ in both respects: 500 rows go into the ESPA table without a box, while the
// RF table takes 32 and refuses the next.
TEST(RuleTableButtons, RowLimitsAndControlIds) {
    CCache store;
    const Site s = Site::Make(store);
    EspaDialog espa(store, s.espa);
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ(espa.Add(MakeRule(store, s.espa, {{"Name", "R"}, {"Event", "1"}}, true)), i);
    EXPECT_TRUE(espa.Boxes().empty());
    std::vector<int> ids;
    for (int row : {0, 1})
        for (int column : {kBadgesColumn, kTimeFrameColumn, kPagersColumn})
            ids.push_back(espa.Button(row, column)->ControlId());
    // ESPA ids start at 1001 and use three numbers per row, in the order badges, time frame,
    // pagers: the pagers button of row 1 gets 1001 + 3 + 2 = 1006.
    EXPECT_EQ(ids, (std::vector<int>{1001, 1002, 1003, 1004, 1005, 1006}));

    RfDialog rf(store, s.readerA);
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ(rf.Add(MakeRule(store, s.readerA, {{"Name", "R"}, {"Event", "1"}})), i);
    // InsertItem refuses the 33rd row, and Add hands back its negative result before any controls
    // or values are set for it.
    EXPECT_EQ(rf.Add(MakeRule(store, s.readerA, {{"Name", "R33"}})), -1);
    EXPECT_EQ(rf.Boxes(), (std::vector<std::string>{"Exceeded items maximum limit"}));
    // The RF table counts from 1000, one lower than the ESPA table.
    EXPECT_EQ(rf.Button(0, kBadgesColumn)->ControlId(), 1000);
    EXPECT_EQ(rf.Button(0, kTimeFrameColumn)->ControlId(), 1001);
    EXPECT_EQ(rf.Button(0, kBadgesColumn)->accessibleName(), "Badges");
}

// Whether badges can be chosen depends on the rule's event and, for event 5, on its data too: data
// 0 allows them, 1 and 2 do not.
TEST(RuleTableButtons, WhatAUserMayPressAfterALoad) {
    CCache store;
    const Site s = Site::Make(store);
    struct Rule {
        const char* event;
        const char* data;
        bool badges;  // for "Admin"
    };
    const Rule rules[] = {{"1", "1", true},  {"5", "0", true},  {"5", "1", false}, {"5", "2", false},
                          {"6", "", true},   {"7", "0", false}, {"8", "1", false}, {"11", "1", false},
                          {"12", "", false}, {"13", "", true}};
    // Generic, so that the same rules and expectations run on both table types. Row numbers double
    // as indexes into rules, which requires a table that is empty at the start.
    auto check = [&](auto& d, uint32_t master, bool espa) {
        for (const Rule& r : rules)
            d.Add(MakeRule(store, master, {{"Name", "R"}, {"Event", r.event}, {"EventData", r.data}}, espa));
        // The second pass reloads the same rows as an administrator, so buttons that were disabled
        // for "User" have to be enabled again by the load.
        for (int pass = 0; pass < 2; ++pass) {
            const bool admin = pass == 1;
            SCOPED_TRACE(admin ? "Admin" : "User");
            // The page gives the user before it loads the rows.
            d.table->SetLoginUser(admin ? "ADMIN" : "User");
            for (int row = 0; row < d.table->GetItemCount(); ++row) d.table->LoadRow(row);
            for (int row = 0; row < d.table->GetItemCount(); ++row) {
                SCOPED_TRACE(row);
                EXPECT_EQ(d.Button(row, kTimeFrameColumn)->isEnabled(), admin);
                // Two conditions must hold together: the right user and an event that works with
                // badges.
                EXPECT_EQ(d.Button(row, kBadgesColumn)->isEnabled(), admin && rules[row].badges);
                if (espa) {
                    // The pagers button is enabled in both passes, as it does not depend on the
                    // user.
                    EXPECT_TRUE(d.Button(row, kPagersColumn)->isEnabled());
                }
            }
        }
    };
    RfDialog rf(store, s.readerA, "User");
    check(rf, s.readerA, false);
    EspaDialog espa(store, s.espa, "User");
    check(espa, s.espa, true);
}

TEST(RuleTableButtons, ToolTipOfTheName) {
    CCache store;
    const Site s = Site::Make(store);
    // The same fields go into both tables, so the different tips come from the table and not from
    // the record.
    const Fields message = {{"Name", "Front"}, {"Event", "1"}, {"DisplayMsg", "Hello, you"}};
    RfDialog rf(store, s.readerA);
    rf.Add(MakeRule(store, s.readerA, message));
    rf.Add(MakeRule(store, s.readerA, {{"Name", "Back"}, {"Event", "1"}}));
    EXPECT_EQ(rf.table->GetCellToolTipText(0, kNameColumn).toStdString(), "Rule Message: Hello, you");
    // A rule without a message still gets a tip, with "Empty" in place of the text.
    EXPECT_EQ(rf.table->GetCellToolTipText(1, kNameColumn).toStdString(), "Rule Message: Empty");
    EspaDialog espa(store, s.espa);
    espa.Add(MakeRule(store, s.espa, message, true));
    // The ESPA table shows the rule's name here, although its record holds a message as well.
    EXPECT_EQ(espa.table->GetCellToolTipText(0, kNameColumn).toStdString(), "Front");
    for (int column : {kNameColumn, kDeviceColumn, kTimeFrameColumn})
        EXPECT_TRUE(espa.table->HasCellToolTip(column)) << column;
    EXPECT_FALSE(espa.table->HasCellToolTip(kEventColumn));
}

// Runs both choosers through the same steps: Cancel, then OK, with the stored field read after
// each. SaveRow is not called, so a changed field was written by the button press itself.
TEST(RuleTableButtons, BadgeAndPagerChoosersWriteOnOkOnly) {
    CCache store;
    const Site s = Site::Make(store);
    // Declared before the dialog so that it outlives the table, which uses its factory and its
    // journals.
    testsupport::CScriptedChoosers choosers;
    const uint32_t pager = Make(store, "Ravik ESPA Pager", {{"Name", "P1"}});
    const uint32_t pagerGroup =
        Make(store, "Group", {{"Name", "Pagers"}, {"MembersPID", "Ravik ESPA Pager"}});
    const uint32_t rule = MakeRule(store, s.espa,
                                   {{"Name", "Call"},
                                    {"Event", "1"},
                                    {"EventData", "1"},
                                    {"Objects", std::to_string(s.allBadges)},
                                    {"EspaPagers", std::to_string(pager)}},
                                   true);
    EspaDialog d(store, s.espa, "Admin", kTableSize, choosers.Factory());
    d.Show();
    d.Add(rule);
    d.Add(MakeRule(store, s.espa, {{"Name", "Other"}, {"Event", "1"}}, true));
    struct Case {
        int column;
        testsupport::ChooserJournal* journal;
        const char* key;
        const char* caption;
        // What the record holds before the press: the chooser has to start from it, and Cancel has
        // to leave it.
        std::string before;
        std::vector<uint32_t> answer;
    };
    // Both answers differ from the stored value, so a write can be told from no write. The pagers
    // answer also holds a bare id 7, and the whole list is expected back in the field.
    const Case cases[] = {
        {kBadgesColumn,
         &choosers.badges,
         "Objects",
         "Select Badges",
         std::to_string(s.allBadges),
         {s.badge, s.allBadges}},
        {kPagersColumn,
         &choosers.pagers,
         "EspaPagers",
         "Select Pagers",
         std::to_string(pager),
         {pager, pagerGroup, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        c.journal->answer = c.answer;
        // Moves the focus away from row 0, so that the check after Cancel proves the press brought
        // it back.
        d.table->SelectAndFocusRow(1);
        ModalRun cancelled;
        PressButton(d.Button(0, c.column), false, cancelled);
        EXPECT_TRUE(cancelled.opened);
        EXPECT_EQ(cancelled.caption, c.caption);
        EXPECT_TRUE(c.journal->choosing);
        // The chooser received the stored ids as its starting list.
        EXPECT_EQ(Ids(c.journal->given), c.before);
        EXPECT_EQ(Field(store, rule, c.key), c.before);
        // The row of the button is selected afterwards.
        EXPECT_TRUE(d.table->IsRowFocused(0));
        ModalRun accepted;
        PressButton(d.Button(0, c.column), true, accepted);
        EXPECT_TRUE(accepted.opened);
        EXPECT_EQ(Field(store, rule, c.key), Ids(c.answer));
    }
    // Every user chooses pagers; only "Admin" badges.
    d.table->SetLoginUser("User");
    choosers.pagers.answer = {pager};
    ModalRun byUser;
    PressButton(d.Button(0, kPagersColumn), true, byUser);
    EXPECT_TRUE(byUser.opened);
    EXPECT_EQ(Field(store, rule, "EspaPagers"), std::to_string(pager));
    // The chooser's count is compared, not the stored field, because a chooser that opened and was
    // cancelled would leave the field unchanged as well.
    const int badgeChoosers = choosers.badges.made;
    // Goes past the disabled button straight to the table, which must check the user itself.
    d.table->OnCellButton(0, kBadgesColumn);  // as F2 on the disabled button
    EXPECT_EQ(choosers.badges.made, badgeChoosers);
}

// Both tables share one set of scripted choosers, so the badge journal adds up what was heard
// through either table.
TEST(RuleTableButtons, HeardBadgesReachOnlyAnOpenBadgeChooser) {
    CCache store;
    const Site s = Site::Make(store);
    testsupport::CScriptedChoosers choosers;
    RfDialog rf(store, s.readerA, "Admin", kTableSize, choosers.Factory());
    EspaDialog espa(store, s.espa, "Admin", kTableSize, choosers.Factory());
    rf.Show();
    rf.Add(MakeRule(store, s.readerA, {{"Name", "R"}, {"Event", "1"}}));
    espa.Add(MakeRule(store, s.espa, {{"Name", "E"}, {"Event", "1"}}, true));
    RavikNG::BadgeEvent heard;
    heard.badgeId = 0x101;
    heard.reader = s.readerA;
    // Must have no effect: the count of one further down would be two if this event were kept and
    // delivered later.
    rf.table->NotifyOpenSelector(heard);  // nothing is open
    // Sends the event from inside the modal handler, the time when the table has an open chooser.
    // Cancel then ends it, and the table must have forgotten it afterwards.
    auto hearWhileOpen = [&](auto& d, int column) {
        WhenModal([&](QWidget* modal) {
            EXPECT_EQ(d.table->GetOpenChooser(), modal);
            d.table->NotifyOpenSelector(heard);
            static_cast<CContainer*>(modal)->CancelButton()->click();
        });
        QTest::mouseClick(d.Button(0, column), Qt::LeftButton);
        Settle();
        EXPECT_EQ(d.table->GetOpenChooser(), nullptr);
    };
    hearWhileOpen(rf, kBadgesColumn);
    ASSERT_EQ(choosers.badges.heard.size(), 1u);
    EXPECT_EQ(choosers.badges.heard[0].badgeId, 0x101u);
    espa.Show();
    hearWhileOpen(espa, kPagersColumn);
    // Still one: the event sent while the pager chooser was open did not reach the badge journal.
    EXPECT_EQ(choosers.badges.heard.size(), 1u);
    // Shows that the pager chooser really was made, so the unchanged count above is not due to a
    // press that did nothing.
    EXPECT_EQ(choosers.pagers.made, 1);
}

// Covers two reasons for a chooser to stay closed: the table was given no factory, or the rule's
// list cannot be read because the store is locked.
TEST(RuleTableButtons, NoChooserOpensWithoutAListToStartFrom) {
    CCache store;
    const Site s = Site::Make(store);
    const uint32_t rule =
        MakeRule(store, s.espa, {{"Name", "E"}, {"Event", "1"}, {"Objects", "5"}, {"EspaPagers", "6"}}, true);
    // Made without a chooser factory, so the table has nothing with which to build a badge
    // chooser.
    EspaDialog d(store, s.espa);
    d.Show();
    d.Add(rule);
    // Starts listening only now, so lines written while the dialog was set up are not counted.
    LogLines log;
    // A press with no chooser to make: nothing opens, one log line.
    ModalRun none;
    IfModal([&none](QWidget* modal) {
        none.opened = true;
        static_cast<QDialog*>(modal)->reject();
    });
    QTest::mouseClick(d.Button(0, kBadgesColumn), Qt::LeftButton);
    Settle();
    EXPECT_FALSE(none.opened);
    EXPECT_EQ(log.Count("no badge chooser"), 1u);

    // Another thread holds the store: the lists cannot be read, so nothing opens or is written.
    testsupport::CScriptedChoosers choosers;
    // The answers differ from the stored 5 and 6, so a wrongly opened chooser would show in the
    // record.
    choosers.badges.answer = {s.badge};
    choosers.pagers.answer = {1};
    EspaDialog chosen(store, s.espa, "Admin", kTableSize, choosers.Factory());
    chosen.Show();
    chosen.Add(rule);
    // held tells the test that the lock is taken, release tells the thread to give it back. Both
    // are atomic because two threads use them.
    std::atomic<bool> held{false}, release{false};
    // The lock has to be taken on another thread, so that the table's read on this one meets a
    // lock held by someone else.
    std::thread holder([&] {
        CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
        held = lock.IsLocked();
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    while (!held) std::this_thread::yield();
    for (int column : {kBadgesColumn, kPagersColumn}) {
        ModalRun run;
        IfModal([&run](QWidget* modal) {
            run.opened = true;
            // Accepts instead of rejecting, so a chooser that opened by mistake would also try to
            // write its answer.
            static_cast<QDialog*>(modal)->accept();
        });
        QTest::mouseClick(chosen.Button(0, column), Qt::LeftButton);
        Settle();
        EXPECT_FALSE(run.opened) << column;
    }
    // Has to come before join, since the thread ends only once it sees release.
    release = true;
    holder.join();
    EXPECT_EQ(Field(store, rule, "Objects"), "5");
    EXPECT_EQ(Field(store, rule, "EspaPagers"), "6");
    // One line for each of the two buttons. The earlier "no badge chooser" line has a different
    // text and is not counted here.
    EXPECT_EQ(log.Count("chooser stays closed"), 2u);
}

// The Time Frame button opens the time-management page for the rule: OK writes the checked
// frames at once, Cancel nothing, and a page that could not read the rule's list hands back
// nothing to write.
TEST(RuleTableButtons, TimeFramesAreChosenOnTheTimeManagementPage) {
    CCache store;
    const Site s = Site::Make(store);
    const uint32_t night = Make(
        store, "LPTimeZone",
        {{"Name", "Night"}, {"TimeStart", "0"}, {"TimeEnd", "3600"}, {"Days", "127"}, {"Holidays", "0"}});
    // The rule starts with the "Night" frame alone, which the page shows in row 1 below "Default".
    const uint32_t rule =
        MakeRule(store, s.readerA, {{"Name", "R"}, {"Event", "1"}, {"TimeZone", std::to_string(night)}});
    RfDialog d(store, s.readerA);
    d.Show();
    d.Add(rule);
    struct Case {
        const char* name;
        bool ok;
        bool lockHeld;
        // Row 0 is the "Default" frame, row 1 "Night".
        int checkRow;  // the one frame checked before OK or Cancel
        std::string stored;
    };
    // The cases run on one record and depend on their order. The second stores "Default"; the
    // third checks "Night" and presses OK, and "Default" must still be there because the page had
    // not read the list.
    const Case cases[] = {
        {"cancel", false, false, 0, std::to_string(night)},
        {"ok", true, false, 0, std::to_string(s.timeFrame)},
        {"ok, the list unreadable when the page opened", true, true, 1, std::to_string(s.timeFrame)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a lock to hold, release starts as true and the thread returns at once, so the
        // same code serves all cases.
        std::atomic<bool> held{false}, release{!c.lockHeld};
        std::thread holder([&] {
            if (!c.lockHeld) return;
            CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
            held = lock.IsLocked();
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        });
        while (c.lockHeld && !held) std::this_thread::yield();
        std::string caption;
        std::vector<bool> preselected;
        WhenModal([&](QWidget* modal) {
            // The page is already up, so its attempt to read the list has failed. Giving the lock
            // back now means that a held lock cannot be what stops the write on OK.
            release = true;
            auto* container = qobject_cast<CContainer*>(modal);
            ASSERT_NE(container, nullptr);
            caption = container->windowTitle().toStdString();
            auto* page = dynamic_cast<CTimeManagementPage*>(container->GetPage());
            ASSERT_NE(page, nullptr);
            CListCtrlTZ& frames = *page->TimeFrameGrid();
            for (int row = 0; row < frames.GetItemCount(); ++row) preselected.push_back(frames.GetCheck(row));
            // Leaves exactly one frame checked, whatever the page had checked when it opened.
            for (int row = 0; row < frames.GetItemCount(); ++row) frames.SetCheck(row, row == c.checkRow);
            (c.ok ? container->OkButton() : container->CancelButton())->click();
            // If OK was refused the page is still open; rejecting it lets the click below return,
            // and the test fails instead of hanging.
            if (container->isVisible()) {
                ADD_FAILURE() << "the page refused OK";
                container->reject();
            }
        });
        QTest::mouseClick(d.Button(0, kTimeFrameColumn), Qt::LeftButton);
        Settle();
        // Joined only after the click has returned, because the handler that sets release runs
        // during the click.
        holder.join();
        EXPECT_EQ(caption, "Time Management");
        if (!c.lockHeld) {
            // Row 1 is checked from the rule's own list. With the lock held that list could not be
            // read, so no starting checks are expected in that case.
            EXPECT_EQ(preselected, (std::vector<bool>{false, true}));
        }
        // Read after the thread has ended, so the lock is free again.
        EXPECT_EQ(Field(store, rule, "TimeZone"), c.stored);
    }
}

}  // namespace
}  // namespace rulestest
