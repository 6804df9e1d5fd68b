// The editors the grid opens over a cell: the single-choice list, the check list, the time
// pickers and the name edit. Each reports the end of its edit exactly once, inside a dialog that
// neither accepts nor cancels because of the keys that end an edit.
#include <gtest/gtest.h>

#include <QPointer>
#include <QSignalSpy>

#include "grid_fixture.h"

namespace gridtest {
namespace {

// Gives each test a shown dialog whose grid has rows 0 to 2. Tests that need untouched state for
// every case build their own dialog in the loop.
class GridEditors : public testing::Test {
protected:
    void SetUp() override { f.Show(); }
    GridDialog f{3};
};

// Picking, clicking elsewhere and Escape must all give one report that carries a text. Unlike in
// the name edit, Escape here reports the text the cell already had instead of no text.
TEST_F(GridEditors, InPlaceListReportsOnceHoweverItEnds) {
    enum class End { Pick, ClickElsewhere, Escape };
    struct Case {
        const char* name;
        End end;
        const char* text;
        int itemData;
    };
    const Case cases[] = {
        // The codes are {10, 20}: the third choice, beyond them, carries 0.
        {"picked", End::Pick, "Motion", 0},
        {"click elsewhere", End::ClickElsewhere, "Button2", 20},
        {"escape", End::Escape, "Button2", 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new dialog for each case, so the list of ends starts empty and no editor is left from
        // the case before.
        GridDialog d(3);
        d.Show();
        d.table->eventCodes = {10, 20};
        // Must name one of the choices: the list opens on the second one, and a single Down then
        // reaches "Motion".
        d.table->SetItemText(1, kEvent, "Button2");
        d.OpenEditor(1, kEvent);
        // The editor is destroyed when its edit ends. The QPointer turns null then, which the
        // checks below rely on, where a plain pointer would dangle.
        QPointer<CInPlaceList> list = qobject_cast<CInPlaceList*>(d.table->GetInPlaceEditor());
        ASSERT_FALSE(list.isNull());
        ASSERT_TRUE(list->view()->isVisible());  // open at once
        EXPECT_EQ(list->currentText(), "Button2");
        QWidget* popup = list->view();
        switch (c.end) {
            case End::Pick:
                QTest::keyClick(popup, Qt::Key_Down);
                QTest::keyClick(popup, Qt::Key_Return);
                break;
            case End::ClickElsewhere:
                // A click outside the popup closes it; the next click then lands on another
                // control of the dialog.
                QTest::mouseClick(popup->window(), Qt::LeftButton, {}, QPoint(-20, -20));
                QTest::mouseClick(d.other, Qt::LeftButton);
                break;
            case End::Escape:
                QTest::keyClick(popup, Qt::Key_Escape);
                break;
        }
        // Checking only after things have settled lets a second report, or an editor that outlives
        // its edit, show up.
        testsupport::Settle();
        ASSERT_EQ(d.table->ends.size(), 1u);
        const CCellEditEnd& end = d.table->ends[0];
        EXPECT_EQ(end.row, 1);
        EXPECT_EQ(end.column, int(kEvent));
        ASSERT_TRUE(end.text.has_value());
        EXPECT_EQ(*end.text, c.text);
        // The data is the code at the position of the choice: "Button2" is at index 1 and gives
        // 20, while "Motion" at index 2 has no code and gives 0.
        EXPECT_EQ(end.itemData, c.itemData);
        EXPECT_TRUE(list.isNull());
        EXPECT_EQ(d.table->GetInPlaceEditor(), nullptr);
        EXPECT_TRUE(d.DialogUntouched());
        // Enter and Escape on the grid afterwards still belong to the dialog.
    }
}

// The release of the press that opened a list reaches the list (the list has the mouse once it
// is open); it picks nothing and closes nothing.
TEST_F(GridEditors, ReleaseOfTheOpeningPressLeavesTheListsOpen) {
    // Runs both kinds of list, each with the release over an item and over the popup's frame: four
    // rounds on the same grid.
    for (const int column : {int(kEvent), int(kDevices)}) {
        for (const bool overItem : {true, false}) {
            SCOPED_TRACE(testing::Message() << "column " << column << (overItem ? " item" : " frame"));
            // The rounds share one grid, so reports from the round before must go first.
            f.table->ends.clear();
            // With the cell empty, the later click on item 1 checks "Dev1" alone. Text left from
            // the round before would make that click uncheck it.
            f.table->SetItemText(0, kDevices, "");
            f.Show();
            // Moves the selection to another row first, so that the next press on row 0 only
            // selects and the one after it opens the list.
            f.Press(f.table->MarkerPoint(1, kName));
            f.Press(f.table->MarkerPoint(0, column));  // selects the row
            // Only the press is sent. The list must be open before the button comes up, since the
            // release is what is tested.
            QTest::mousePress(f.Viewport(), Qt::LeftButton, {}, f.table->MarkerPoint(0, column));
            QPointer<QComboBox> combo = qobject_cast<QComboBox*>(f.table->GetInPlaceEditor());
            ASSERT_FALSE(combo.isNull());
            QAbstractItemView* view = combo->view();
            ASSERT_TRUE(view->isVisible());
            const QPoint item = view->visualRect(view->model()->index(1, 0)).center();
            if (overItem)
                QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, item);
            else
                QTest::mouseRelease(view->window(), Qt::LeftButton, {}, QPoint(0, 0));
            testsupport::Settle();
            ASSERT_FALSE(combo.isNull());
            EXPECT_TRUE(view->isVisible());
            EXPECT_TRUE(f.table->ends.empty());
            // A click of the user's own then counts.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item);
            // The check list stays open after a click and has to be closed here, while the
            // single-choice list ends its own edit and reports it.
            if (auto* checks = qobject_cast<CCheckComboBox*>(combo.data())) {
                EXPECT_EQ(checks->GetText(), "Dev1");
                f.CloseList();
            } else {
                testsupport::Settle();
                ASSERT_EQ(f.table->ends.size(), 1u);
                EXPECT_EQ(f.table->ends[0].text, QString("Button2"));
            }
        }
    }
}

// Row 3 is one past the last row. In the last call row and column are both valid, so the width of
// 9 alone causes the refusal. A refused call must leave no editor behind.
TEST_F(GridEditors, InPlaceListIsRefusedWhereNoEditorFits) {
    EXPECT_EQ(f.table->ShowInPlaceList(3, kEvent, kEventChoices, nullptr), nullptr);
    EXPECT_EQ(f.table->ShowInPlaceList(0, 5, kEventChoices, nullptr), nullptr);
    f.table->setColumnWidth(kEvent, 9);
    EXPECT_EQ(f.table->ShowInPlaceList(0, kEvent, kEventChoices, nullptr), nullptr);
    EXPECT_EQ(f.table->GetInPlaceEditor(), nullptr);
}

// Each row: the cell's text when the list opens, the item the user clicks, the text and ids the
// end of the edit reports, and the change notices besides the user's own.
TEST_F(GridEditors, CheckListRules) {
    struct Case {
        const char* name;
        const char* cell;
        int click;
        const char* text;
        // Counts the items that the rules change besides the clicked one. Clicking the first item
        // over "Dev1,Dev2,Dev3" unchecks three devices, so 3 here and 4 notices in all.
        int ruleNotices;
        // One case changes this text to show that the rule goes by the item's position at the top
        // and not by its wording.
        QString firstChoice = "<Any Device>";
        // Runs parallel to the five choices. With {7, 1001, 1002, 1003, 9}, checking "Dev1" and
        // "Dev3" at positions 1 and 3 reports {1001, 1003}. Without ids nothing is reported.
        std::vector<uint32_t> ids = {};
        std::vector<uint32_t> reportedIds = {};
    };
    const Case cases[] = {
        {"any device over three devices", "Dev1,Dev2,Dev3", 0, "<Any Device>", 3},
        {"device over any device", "<Any Device>", 2, "Dev2", 1},
        {"device over by location", "By Location", 1, "Dev1", 1},
        {"by location over the rest", "Dev1,Dev3", 4, "By Location", 2},
        {"two checked in list order", "Dev2", 1, "Dev1,Dev2", 0},
        {"none checked", "Dev2", 2, "", 0},
        {"any device under another name", "Dev1,Dev2", 0, "Alle Ger\u00e4te", 2, QString("Alle Ger\u00e4te")},
        {"ids in list order",
         "Dev3",
         1,
         "Dev1,Dev3",
         0,
         "<Any Device>",
         {7, 1001, 1002, 1003, 9},
         {1001, 1003}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridDialog d(2);
        d.Show();
        // The choices and ids are set before the editor opens on them.
        d.table->deviceChoices[0] = c.firstChoice;
        d.table->deviceIds = c.ids;
        d.table->SetItemText(0, kDevices, c.cell);
        d.OpenEditor(0, kDevices);
        QPointer<CCheckComboBox> combo = qobject_cast<CCheckComboBox*>(d.table->GetInPlaceEditor());
        ASSERT_FALSE(combo.isNull());
        ASSERT_TRUE(combo->view()->isVisible());
        // The spy is attached after the list has opened, so checks set from the cell's text are
        // not counted.
        QSignalSpy notices(combo.data(), &CCheckComboBox::checkChanged);
        QAbstractItemView* view = combo->view();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(c.click, 0)).center());
        EXPECT_TRUE(view->isVisible());  // a click leaves the list open
        // The rules' notices plus one for the item the user clicked.
        EXPECT_EQ(notices.count(), c.ruleNotices + 1);
        EXPECT_EQ(combo->GetText(), c.text);
        // Escape only closes the check list: the checks made so far are kept, reported and written
        // to the cell.
        QTest::keyClick(view, Qt::Key_Escape);
        testsupport::Settle();
        ASSERT_EQ(d.table->ends.size(), 1u);
        ASSERT_TRUE(d.table->ends[0].text.has_value());
        EXPECT_EQ(*d.table->ends[0].text, c.text);
        EXPECT_EQ(d.table->ends[0].ids, c.reportedIds);
        EXPECT_EQ(d.table->GetItemText(0, kDevices), c.text);
        EXPECT_TRUE(combo.isNull());
        EXPECT_TRUE(d.DialogUntouched());
    }
}

TEST_F(GridEditors, CheckListSpaceTogglesAndTheClosedControlShowsTheJoinedText) {
    f.table->SetItemText(1, kDevices, "Dev3");
    f.OpenEditor(1, kDevices);
    auto* combo = qobject_cast<CCheckComboBox*>(f.table->GetInPlaceEditor());
    ASSERT_NE(combo, nullptr);
    QAbstractItemView* view = combo->view();
    // Space acts on the current item, here "Dev2".
    view->setCurrentIndex(view->model()->index(2, 0));
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_TRUE(view->isVisible());
    // "Dev3" was checked first, yet "Dev2" leads: the text follows the order of the list.
    EXPECT_EQ(combo->GetText(), "Dev2,Dev3");
    // The result is the number of items in the list, not of those changed, as only two were
    // checked.
    EXPECT_EQ(combo->SelectAll(false), 5);
    EXPECT_EQ(combo->GetText(), "");
    // The valid positions are 0 to 4, so 5 is refused with -1.
    EXPECT_EQ(combo->SetCheck(5, true), -1);
    f.CloseList();
}

// Right ends a picker's edit when pressed; Tab, Enter and Escape when released, and their press
// reaches neither the focus chain nor the dialog. The report carries the key.
TEST_F(GridEditors, PickerKeysEndTheEdit) {
    struct Case {
        Qt::Key key;
        // Whether the edit ends at the press of the key or only at its release.
        bool onPress;
    };
    const Case cases[] = {{Qt::Key_Right, true},
                          {Qt::Key_PageDown, true},
                          {Qt::Key_Tab, false},
                          {Qt::Key_Return, false},
                          {Qt::Key_Escape, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << std::hex << c.key);
        // All keys are tried on the same grid and picker, so each round starts with no reports.
        f.table->ends.clear();
        CLSDateTimeCtrl* picker = f.table->Picker(2);
        picker->setFocus();
        ASSERT_TRUE(picker->hasFocus());
        const QTime before = picker->GetTime();
        // Press and release are sent apart to see which of them ends the edit.
        QTest::keyPress(picker, c.key);
        EXPECT_EQ(f.table->ends.size(), c.onPress ? 1u : 0u);
        // Ending the edit takes the focus from the picker, so a key that ends it at the press has
        // already moved the focus here.
        EXPECT_EQ(picker->hasFocus(), !c.onPress);
        EXPECT_TRUE(f.DialogUntouched());
        // For Right and Page Down the edit is already over, and this release must not add a second
        // report.
        QTest::keyRelease(picker, c.key);
        ASSERT_EQ(f.table->ends.size(), 1u);
        const CCellEditEnd& end = f.table->ends[0];
        EXPECT_EQ(end.row, 2);
        EXPECT_EQ(end.column, int(kTime));
        EXPECT_EQ(end.key, int(c.key));
        EXPECT_EQ(end.text, picker->text());
        EXPECT_TRUE(f.table->hasFocus());
        EXPECT_TRUE(f.DialogUntouched());
        EXPECT_EQ(picker->GetTime(), before);  // the keys step nothing
    }
}

// With the arrow keys ending the edit, the keyboard sets a time by typing its digits.
TEST_F(GridEditors, PickerTakesATypedTime) {
    CLSDateTimeCtrl* picker = f.table->Picker(1);
    picker->setFocus();
    // Typing starts in the selected section and moves on after two digits, so "123456" fills 12,
    // 34 and 56 in turn.
    picker->setSelectedSection(QDateTimeEdit::HourSection);
    QTest::keyClicks(picker, "123456");
    EXPECT_EQ(picker->GetTime(), QTime(12, 34, 56));
    // The number of notices while typing is left open; only the last one has to name this row and
    // column.
    EXPECT_FALSE(f.table->timeChanges.empty());
    EXPECT_EQ(f.table->timeChanges.back(), std::make_pair(1, int(kTime)));
}

TEST_F(GridEditors, PickerChangeReportsItsRowAtOnce) {
    CLSDateTimeCtrl* picker = f.table->Picker(2);
    picker->SetTime(QTime(8, 0, 0));  // the program's values are no change of the user's
    EXPECT_TRUE(f.table->timeChanges.empty());
    picker->setCurrentSection(QDateTimeEdit::HourSection);
    // Steps the hour from 8 to 9 as the user would. This gives one notice and also selects and
    // focuses the picker's row.
    picker->stepBy(1);
    ASSERT_EQ(f.table->timeChanges.size(), 1u);
    EXPECT_EQ(f.table->timeChanges[0], std::make_pair(2, int(kTime)));
    EXPECT_EQ(picker->GetTime(), QTime(9, 0, 0));
    EXPECT_TRUE(f.table->IsRowSelected(2));
    EXPECT_TRUE(f.table->IsRowFocused(2));
    // A press on another row's picker selects that row.
    QTest::mousePress(f.table->Picker(0), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(f.table->Picker(0), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(f.table->IsRowFocused(0));
}

// The picker is made without a grid or dialog, so its date handling is tested alone.
TEST(GridDatePicker, ShowsTheWholeYearAndKeepsATypedOne) {
    CLSDateTimeCtrl picker(0, 1, CLSDateTimeCtrl::Kind::Date);
    EXPECT_EQ(picker.GetDate(), QDate::currentDate());
    EXPECT_TRUE(picker.calendarPopup());
    picker.SetDate(QDate(2031, 1, 2));
    // All four digits of the year must show.
    EXPECT_TRUE(picker.text().contains("2031"));
    picker.setCurrentSection(QDateTimeEdit::YearSection);
    picker.stepBy(1);
    EXPECT_EQ(picker.GetDate(), QDate(2032, 1, 2));
}

TEST_F(GridEditors, NameEditIsArmedPinnedAndEscapeCancels) {
    EXPECT_EQ(f.table->EditLabel(1), nullptr);  // not armed
    // One edit control serves every name cell and is hidden between edits, so this reference stays
    // good for the whole test.
    CLSEdit& edit = f.table->GetLabelEditor();
    EXPECT_TRUE(edit.isHidden());

    f.OpenEditor(1, kName);
    // The first step may leave the edit hidden, and one more press then opens it.
    if (edit.isHidden()) f.Press(f.table->MarkerPoint(1, kName));
    ASSERT_TRUE(edit.isVisible());
    ASSERT_TRUE(edit.hasFocus());
    // Opening the edit uses up the arming.
    EXPECT_FALSE(f.table->IsLabelEditArmed());
    const CCellRect cell = f.table->GetCellRect(1, kName);
    // Leaves 16 pixels free at the left and starts one pixel higher, with the right and bottom
    // edges unchanged. A cell at (0, 40), 100 by 20, gives an edit at (16, 39), 84 by 21.
    const QRect pinned(cell.left + 16, cell.top - 1, cell.Width() - 16, cell.Height() + 1);
    EXPECT_EQ(edit.geometry(), pinned);
    EXPECT_EQ(edit.text(), "Row 1");
    // The edit keeps to its cell whichever way it is moved: setGeometry, move and resize must all
    // end at the pinned rectangle.
    edit.setGeometry(3, 3, 40, 12);
    EXPECT_EQ(edit.geometry(), pinned);
    edit.move(100, 100);
    edit.resize(10, 10);
    EXPECT_EQ(edit.geometry(), pinned);

    QTest::keyClicks(&edit, "Lobby");
    QTest::keyClick(&edit, Qt::Key_Escape);
    ASSERT_EQ(f.table->ends.size(), 1u);
    // A report without a text means the edit was cancelled, which differs from an empty name. The
    // cell keeps "Row 1" although "Lobby" was typed.
    EXPECT_FALSE(f.table->ends[0].text.has_value());
    EXPECT_EQ(f.table->ends[0].row, 1);
    EXPECT_EQ(f.table->ends[0].column, int(kName));
    EXPECT_EQ(f.table->GetItemText(1, kName), "Row 1");
    EXPECT_TRUE(edit.isHidden());
    EXPECT_TRUE(f.table->hasFocus());
    EXPECT_TRUE(f.DialogUntouched());

    // Enter keeps the text; the dialog's default button stays untouched.
    f.Press(f.table->MarkerPoint(1, kName));
    ASSERT_TRUE(edit.isVisible());
    edit.setText("Lobby");
    QTest::keyClick(&edit, Qt::Key_Return);
    // The reports were not cleared, so the cancelled edit is the first and this one the second.
    ASSERT_EQ(f.table->ends.size(), 2u);
    EXPECT_EQ(f.table->ends[1].text, QString("Lobby"));
    EXPECT_EQ(f.table->GetItemText(1, kName), "Lobby");
    EXPECT_TRUE(f.DialogUntouched());
}

}  // namespace
}  // namespace gridtest
