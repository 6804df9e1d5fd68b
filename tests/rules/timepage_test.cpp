// The time-management page in its container: adding and deleting time frames and holidays, who
// may, which frames the opener's record preselects, and what OK hands back.
#include <QSignalSpy>
#include <atomic>
#include <functional>
#include <thread>

#include "core/lock.h"
#include "page_fixture.h"
#include "shell/store_lock_holder.h"

namespace rulestest {
namespace {

using namespace Ravik2;

// Both clicks write their records while the page is open, and rejecting the dialog does not remove
// them. The second name has to take the next number, because TZ_0 is in use by then.
TEST_F(TimePage, NewTimeFramesAreNamedInTurnAndCompleteEvenAfterCancel) {
    Open();
    const int result = RunModal(*container, [&](QDialog& modal) {
        Click("addTimeFrame");
        Click("addTimeFrame");
        modal.reject();
    });
    EXPECT_EQ(result, QDialog::Rejected);
    const std::vector<uint32_t> frames = OfType(RecordType::TimeZone);
    ASSERT_EQ(frames.size(), 2u);
    const char* names[] = {"TZ_0", "TZ_1"};
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(names[row]);
        EXPECT_EQ(Frames().GetItemText(row, CListCtrlTZ::kName), names[row]);
        EXPECT_EQ(Frames().GetItemData(row), frames[row]);
        // The record holds what its row shows, so Cancel leaves a valid time frame.
        EXPECT_EQ(Field(store, frames[row], Key::Name), names[row]);
        EXPECT_EQ(Field(store, frames[row], Key::TimeStart), "0");
        // The last second of a day, 24 * 3600 - 1, so a new frame runs from midnight to midnight.
        EXPECT_EQ(Field(store, frames[row], Key::TimeEnd), "86399");
        // Seven day bits set, 1 + 2 + 4 + 8 + 16 + 32 + 64 = 127. A mask without a day would be
        // refused by the time-frame check.
        EXPECT_EQ(Field(store, frames[row], Key::Days), "127");
        EXPECT_EQ(Field(store, frames[row], Key::Holidays), "0");
    }
    EXPECT_EQ(page->findChild<QLabel*>("timeFrameCount")->text(), "Total Timezones: 2");
    // Cancel hands back no selection at all, which is not the same as an empty list of frames.
    EXPECT_FALSE(page->GetSelection());
}

// The holidays are added through the button up to the limit, so the empty box list after the loop
// proves that the 32nd add is still allowed. The next click on either button must be refused.
TEST_F(TimePage, RowLimitsRefuseWithoutMakingARecord) {
    for (int n = 0; n < 16; ++n) Frame(std::to_string(n) + "F");
    Open();
    ASSERT_EQ(Frames().GetItemCount(), 16);
    for (int n = 0; n < 32; ++n) Click("addHoliday");
    ASSERT_EQ(Holidays().GetItemCount(), 32);
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
    Click("addTimeFrame");
    Click("addHoliday");
    EXPECT_EQ(Boxes(), Texts({146, 146}));
    // The limit has to be tested before the record is made; otherwise a refused click would leave
    // a record in the store that has no row.
    EXPECT_EQ(OfType(RecordType::TimeZone).size(), 16u);
    EXPECT_EQ(OfType(RecordType::Holiday).size(), 32u);
    EXPECT_EQ(Holidays().GetItemCount(), 32);
    EXPECT_EQ(page->findChild<QLabel*>("holidayCount")->text(), "Total Holidays: 32");
}

// The number in a new name is the lowest one free, not a running count: after Holiday_0 becomes
// Easter, the next add gives Holiday_0 again and not Holiday_2, even though Holiday_1 exists.
TEST_F(TimePage, AHolidayNameFreedByARenameIsUsedAgain) {
    Open();
    ShowActive();
    Click("addHoliday");
    Click("addHoliday");
    ASSERT_EQ(Holidays().GetItemText(1, 0), "Holiday_1");
    // Renamed through the name edit: a first press on the marker selects, the second edits.
    const CCellRect cell = Holidays().GetCellRect(0, CListCtrlHoliday::kName);
    QTest::mouseClick(Holidays().viewport(), Qt::LeftButton, {}, QPoint(cell.right - 5, cell.top + 5));
    QTest::mouseClick(Holidays().viewport(), Qt::LeftButton, {}, QPoint(cell.right - 5, cell.top + 5));
    CLSEdit* edit = Holidays().findChild<CLSEdit*>("labelEdit");
    // Stops here if the two presses did not open the edit, since the keys below need it.
    ASSERT_TRUE(edit && edit->IsEditing());
    edit->selectAll();
    QTest::keyClicks(edit, "Easter");
    // Return ends the edit and stores the new name. Until then Holiday_0 would still count as
    // taken.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(Holidays().GetItemText(0, 0), "Easter");
    Click("addHoliday");
    EXPECT_EQ(Holidays().GetItemText(2, 0), "Holiday_0");
    EXPECT_EQ(OfType(RecordType::Holiday).size(), 3u);
}

// One time frame has to remain. When the selection covers the whole grid the deletion is refused
// as a whole: with three rows selected none goes, instead of two going and the third staying.
TEST_F(TimePage, DeletingTheOnlyOrEveryFrameIsRefused) {
    struct Case {
        int frames;
        std::initializer_list<int> selected;
    } cases[] = {{1, {0}}, {3, {0, 1, 2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        FreshStore(store);
        for (int n = 0; n < c.frames; ++n) Frame(std::to_string(n) + "F");
        Open();
        SelectRows(Frames(), c.selected);
        Click("deleteTimeFrame");
        EXPECT_EQ(Boxes(), Texts({62824}));
        EXPECT_EQ(Frames().GetItemCount(), c.frames);
        EXPECT_EQ(OfType(RecordType::TimeZone).size(), static_cast<size_t>(c.frames));
    }
}

// Each case first meets the refusal, then removes its cause in the store and deletes again on the
// same open page. The second attempt works only if the page asks the store at the click and does
// not rely on what it read when it opened.
TEST_F(TimePage, AFrameThatIsTheOnlyOneOfARuleOrActionStays) {
    enum class Undo { SecondFrame, DeleteMaster };
    struct Case {
        const char* name;
        const char* ruleType;
        const char* masterType;
        bool openerMaster;  // the rule belongs to the master the page was opened for
        Undo undo;
    } cases[] = {
        {"rule of another master", RecordType::Trigger, RecordType::RfReader, false, Undo::SecondFrame},
        {"rule of the opener's master", RecordType::Trigger, RecordType::RfReader, true, Undo::SecondFrame},
        {"action", RecordType::Output, RecordType::RfReader, false, Undo::SecondFrame},
        {"ESPA rule", RecordType::EspaTrigger, RecordType::Espa, false, Undo::DeleteMaster},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshStore(store);
        const uint32_t master = Make(store, c.masterType, {{Key::Name, "Front Door"}});
        const uint32_t frame = Frame("Office");
        // Two further frames keep the selection from covering the whole grid, so the refusal below
        // must come from the rule or action and not from the need to keep one frame.
        const uint32_t spare = Frame("Night");
        Frame("Weekend");
        const uint32_t rule =
            Make(store, c.ruleType,
                 {{Key::Master, std::to_string(master)}, {Key::TimeZone, std::to_string(frame)}});
        // The opener's master is passed in one case alone. A rule of that master must block the
        // deletion just as a rule of another master does.
        Open(rule, c.openerMaster ? master : 0);
        SelectRows(Frames(), {0});
        Click("deleteTimeFrame");
        EXPECT_EQ(Boxes(),
                  std::vector<std::string>{"At least on Time frame is mandatory in Reader [Front Door].\n"
                                           "Delete Time frame fail."});
        EXPECT_EQ(Frames().GetItemCount(), 3);
        EXPECT_TRUE(store.Exists(frame));

        // With a second frame in its list the rule no longer depends on Office. The ESPA case
        // takes the other way out: the rule still lists Office alone, but a rule whose master is
        // gone does not block.
        if (c.undo == Undo::SecondFrame)
            store.SetString(rule, Key::TimeZone, std::to_string(frame) + " " + std::to_string(spare));
        else
            store.RemoveObject(master);  // the ESPA master goes without its rules
        SelectRows(Frames(), {0});
        Click("deleteTimeFrame");
        // Boxes() returns what was shown since it was last asked, so the refusal read above does
        // not appear here again.
        EXPECT_EQ(Boxes(), std::vector<std::string>{});
        EXPECT_EQ(Frames().GetItemCount(), 2);
        // The rows below move up and keep their record ids, so row 0 now belongs to Night.
        EXPECT_EQ(Frames().GetItemData(0), spare);
        EXPECT_FALSE(store.Exists(frame));
        EXPECT_EQ(page->findChild<QLabel*>("timeFrameCount")->text(), "Total Timezones: 2");
        container.reset();
    }
}

// The selected rows are handled in turn. A goes first, then C is refused because it is the only
// frame of the action. A is not brought back, so the grid and the label must show 3 - 1 = 2 frames
// although the click ended in a refusal.
TEST_F(TimePage, ARefusalAfterOtherDeletionsKeepsThemAndRefreshesTheCount) {
    const uint32_t master = Make(store, RecordType::RfReader, {{Key::Name, "M"}});
    const uint32_t a = Frame("A"), b = Frame("B"), c = Frame("C");
    Make(store, RecordType::Output,
         {{Key::Master, std::to_string(master)}, {Key::TimeZone, std::to_string(c)}});
    Open();
    SelectRows(Frames(), {0, 2});
    Click("deleteTimeFrame");
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_FALSE(store.Exists(a));
    EXPECT_TRUE(store.Exists(b) && store.Exists(c));
    ASSERT_EQ(Frames().GetItemCount(), 2);
    // C has moved from row 2 to row 1, and its row must still carry its own id.
    EXPECT_EQ(Frames().GetItemData(1), c);
    EXPECT_EQ(page->findChild<QLabel*>("timeFrameCount")->text(), "Total Timezones: 2");
}

// The user's name decides, compared without regard to letter case, so "aDmIn" counts as the
// administrator. An empty name does not.
TEST_F(TimePage, OnlyAdminInAnyLetterCaseAddsAndDeletes) {
    const struct {
        const char* user;
        bool enabled;
    } cases[] = {{"User", false}, {"aDmIn", true}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        FreshStore(store, c.user);
        Frame("A");
        // Two frames are needed: a single one could not be deleted by an administrator either, and
        // the two kinds of user would look alike.
        Frame("B");
        Open();
        for (const char* name : {"addTimeFrame", "deleteTimeFrame", "addHoliday", "deleteHoliday"})
            EXPECT_EQ(Button(name)->isEnabled(), c.enabled) << name;
        // The Delete key of the grid is the delete button's.
        SelectRows(Frames(), {0});
        // The key reaches the grid and not the button, so a disabled button alone does not stop
        // it; the same right has to hold on this path.
        QTest::keyClick(&Frames(), Qt::Key_Delete);
        EXPECT_EQ(Frames().GetItemCount(), c.enabled ? 1 : 2);
        container.reset();
    }
}

// In a QDialog an unhandled Return presses the default button, so an icon button that let the key
// through could close the container instead of adding a row.
TEST_F(TimePage, TheButtonsWorkFromTheKeyboardWithoutClosingTheContainer) {
    Open();
    ShowActive();
    const struct {
        const char* button;
        Qt::Key key;
    } presses[] = {{"addTimeFrame", Qt::Key_Space}, {"addHoliday", Qt::Key_Return}};
    for (const auto& press : presses) {
        CIconButton* button = Button(press.button);
        EXPECT_NE(button->focusPolicy() & Qt::TabFocus, 0) << press.button;
        EXPECT_FALSE(button->accessibleName().isEmpty());
        button->setFocus();
        QTest::keyClick(button, press.key);
    }
    EXPECT_EQ(Frames().GetItemCount(), 1);
    EXPECT_EQ(Holidays().GetItemCount(), 1);
    // The result alone would not show a rejected dialog, because QDialog::Rejected is 0 as well.
    EXPECT_TRUE(container->isVisible());
    EXPECT_EQ(container->result(), 0);
}

// The order of the stored list does not matter for the checks: "C A" checks rows 0 and 2. What OK
// hands back follows the rows too.
TEST_F(TimePage, TheOpenersListChecksRowsAndOkHandsBackTheCheckedInRowOrder) {
    const uint32_t a = Frame("A"), b = Frame("B"), c = Frame("C");
    struct Case {
        std::string zones;
        std::vector<bool> checked;
    } cases[] = {
        {"2", {false, false, false}},  // 2 stands for the "Default" frame, of which there is none
        {std::to_string(c) + " " + std::to_string(a), {true, false, true}},
        {"", {false, false, false}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.zones);
        const uint32_t action = Make(store, RecordType::Output, {{Key::TimeZone, k.zones}});
        Open(action);
        std::vector<bool> checked;
        for (int row = 0; row < 3; ++row) checked.push_back(Frames().GetCheck(row));
        EXPECT_EQ(checked, k.checked);
        container.reset();
    }
    const uint32_t action = Make(store, RecordType::Output, {{Key::TimeZone, std::to_string(b)}});
    Open(action);
    // Row 2 is checked before row 0, so a list in the order of the clicks would come out as B, C,
    // A.
    Frames().SetCheck(2, true);
    Frames().SetCheck(0, true);
    ASSERT_TRUE(PressOk());
    EXPECT_EQ(page->GetSelection(), (std::vector<uint32_t>{a, b, c}));
    EXPECT_EQ(Field(store, action, Key::TimeZone), std::to_string(b));  // the opener writes it, not the page
}

// A failed read must not pass for an empty list. If OK handed back the checks of such a page, the
// opener would replace the stored 2 with frames that were never meant to be its choice.
TEST_F(TimePage, WhenTheOpenersListCannotBeReadOkHandsBackNothing) {
    Frame("A");
    const uint32_t action = Make(store, RecordType::Output, {{Key::TimeZone, "2"}});
    std::atomic<int> state{0};  // 1: the other thread holds the lock, 2: it could not take it
    std::atomic<bool> release{false};
    std::thread holder([&] {
        CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
        state = lock.IsLocked() ? 1 : 2;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    while (state == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // EXPECT and not ASSERT: leaving the test here would destroy a thread that is not yet joined,
    // which ends the whole program.
    EXPECT_EQ(state, 1);
    Open(action);
    // The lock is free again before OK is pressed, so the missing selection goes back to the
    // failed read at opening and not to a busy store at OK.
    release = true;
    holder.join();
    EXPECT_TRUE(PressOk());
    EXPECT_FALSE(page->GetSelection());
    EXPECT_EQ(Field(store, action, Key::TimeZone), "2");
}

// The store held elsewhere past the lock's wait: the page's buttons and the rows its grid saves
// on OK tell the same busy text with the same icon.
TEST_F(TimePage, ABusyStoreIsToldAlikeByThePageAndItsGrid) {
    Frame("A");
    const uint32_t holiday = Make(store, RecordType::Holiday, {{Key::Name, "Easter"}});
    const struct {
        const char* name;
        std::function<void()> act;
    } cases[] = {
        {"add a time frame", [&] { Click("addTimeFrame"); }},
        {"add a holiday", [&] { Click("addHoliday"); }},
        {"OK saves the rows", [&] { PressOk(); }},
        {"delete a holiday",
         [&] {
             SelectRows(Holidays(), {0});
             Click("deleteHoliday");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The page opens while the store is free; the holder in the block below makes it busy for
        // the action alone and lets go before the store is checked.
        Open();
        {
            testsupport::CStoreLockHolder busy;
            c.act();
        }
        // One action gives one box, even where the grid's save and the page could both report the
        // same busy store.
        ASSERT_EQ(prompter.Calls().size(), 1u);
        EXPECT_EQ(prompter.Calls()[0].text, GetResourceString(Forms::IDS_STORE_BUSY_UNCHANGED));
        EXPECT_EQ(prompter.Calls()[0].icon, Controls::BoxIcon::Error);
        // Calls() keeps earlier boxes until cleared, and the next case expects to count just one.
        prompter.Clear();
        // Nothing was removed, so the holiday keeps its row.
        EXPECT_TRUE(store.Exists(holiday));
        EXPECT_EQ(Holidays().GetItemCount(), 1);
    }
}

}  // namespace
}  // namespace rulestest
