// The editable grid under the mouse: the check-box area, the parent's answers, the mark and the
// first and second press, fixed columns, tool tips, and the keys that reach a cell.
#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QSignalSpy>
#include <QToolTip>

#include "grid_fixture.h"

namespace gridtest {
namespace {

class GridMouse : public testing::Test {
protected:
    void SetUp() override { f.Show(); }
    GridDialog f{3};
};

// Presses in column 0 of row 1 (top 32, bottom 64 with the header above the viewport).
TEST_F(GridMouse, CheckBoxAreaIsLeftOfSixteenAndInsideTheMiddleOfTheRow) {
    struct Case {
        int x;
        int y;
        bool toggles;
    };
    const CCellRect cell = f.table->GetCellRect(1, kName);
    ASSERT_EQ(cell.left, 0);
    const Case cases[] = {
        {15, cell.top + 16, true},   {16, cell.top + 16, false}, {0, cell.top + 8, true},
        {5, cell.top + 7, false},    {5, cell.bottom - 8, true}, {5, cell.bottom - 7, false},
        {100, cell.top + 16, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << " y " << c.y);
        const bool before = f.table->GetCheck(1);
        f.Press({c.x, c.y});
        EXPECT_EQ(f.table->GetCheck(1), c.toggles ? !before : before);
    }
}

TEST_F(GridMouse, RefusedCheckKeepsTheFlagAndItsLook) {
    const QPoint box(8, f.table->GetCellRect(0, kName).top + 16);
    f.Press(box);  // checked, as the parent allows
    ASSERT_TRUE(f.table->GetCheck(0));
    const QImage checked = f.Viewport()->grab(QRect(0, 0, 16, 32)).toImage();
    f.host.allowFlags = false;
    f.host.flagQuestions.clear();
    f.Press(box);
    EXPECT_TRUE(f.table->GetCheck(0));
    EXPECT_EQ(f.Viewport()->grab(QRect(0, 0, 16, 32)).toImage(), checked);
    ASSERT_FALSE(f.host.flagQuestions.empty());
    const auto& question = f.host.flagQuestions.back();
    EXPECT_EQ(question.row, 0);
    EXPECT_EQ(question.bits, CListCtrlEx::kChecked);
    EXPECT_FALSE(question.set);
}

TEST_F(GridMouse, MarkedRowIsRedAndSelectedUntilAPressTakesTheMark) {
    ASSERT_TRUE(f.table->SetRowFlags(1, CListCtrlEx::kMarked, true));
    EXPECT_TRUE(f.table->IsRowSelected(1));
    EXPECT_TRUE(f.table->IsRowFocused(1));
    const CCellRect cell = f.table->GetCellRect(1, kDevices);
    EXPECT_EQ(ctest::PixelAt(f.Viewport(), cell.left + 30, cell.bottom - 3), "#ff0000");

    // The parent refuses to clear it: the press leaves the mark.
    f.host.allowFlags = false;
    f.Press({cell.left + 30, cell.top + 20});
    EXPECT_TRUE(f.table->TestRowFlags(1, CListCtrlEx::kMarked));
    f.host.allowFlags = true;
    f.Press({cell.left + 30, cell.top + 20});
    EXPECT_FALSE(f.table->TestRowFlags(1, CListCtrlEx::kMarked));
    EXPECT_EQ(ctest::PixelAt(f.Viewport(), cell.left + 30, cell.bottom - 3),
              ctest::Hex(0x00FF6A31));  // the selection colour
}

// The first press on a row selects it and the second opens its editor, also when the row was
// marked (and so selected and focused) before the first press took the mark.
TEST_F(GridMouse, FirstPressSelectsSecondOpensTheEditor) {
    for (const bool marked : {false, true}) {
        SCOPED_TRACE(marked ? "marked row" : "plain row");
        f.table->setFocus();
        f.table->selectionModel()->clear();
        if (marked) {
            ASSERT_TRUE(f.table->SetRowFlags(2, CListCtrlEx::kMarked, true));
        }
        f.Press(f.table->MarkerPoint(2, kEvent));
        EXPECT_EQ(f.table->GetInPlaceEditor(), nullptr);
        EXPECT_TRUE(f.table->IsRowSelected(2));
        EXPECT_TRUE(f.table->IsRowFocused(2));
        EXPECT_FALSE(f.table->TestRowFlags(2, CListCtrlEx::kMarked));
        f.Press(f.table->MarkerPoint(2, kEvent));
        auto* list = qobject_cast<CInPlaceList*>(f.table->GetInPlaceEditor());
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->GetRow(), 2);
        f.CloseList();
        ASSERT_EQ(f.table->ends.size(), marked ? 2u : 1u);
        EXPECT_EQ(f.table->GetInPlaceEditor(), nullptr);
    }
}

TEST_F(GridMouse, RefusedSelectionChangeKeepsTheRow) {
    f.table->SelectAndFocusRow(0);
    QSignalSpy changes(f.table, &CListCtrlEx::listItemChanged);
    f.host.refuseChanges = true;
    f.Press({40, f.table->GetCellRect(2, kName).top + 16});
    EXPECT_TRUE(f.table->IsRowFocused(0));
    EXPECT_FALSE(f.table->IsRowSelected(2));
    QTest::keyClick(f.table, Qt::Key_Down);
    EXPECT_TRUE(f.table->IsRowFocused(0));
    EXPECT_EQ(changes.count(), 0);
    f.host.refuseChanges = false;
    QTest::keyClick(f.table, Qt::Key_Down);
    EXPECT_TRUE(f.table->IsRowFocused(1));
    EXPECT_TRUE(f.table->IsRowSelected(1));
    ASSERT_GE(changes.count(), 2);  // row 0 left, row 1 came
    EXPECT_EQ(changes.last()[0].toInt(), 1);
}

TEST_F(GridMouse, ContextMenuKeepsTheRowUnderThePointer) {
    EXPECT_EQ(f.table->GetContextRow(), 0);
    auto request = [this](QPoint point) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, f.Viewport()->mapToGlobal(point));
        QCoreApplication::sendEvent(f.Viewport(), &event);
    };
    request(f.table->GetCellRect(2, kEvent).ToQRect().center());
    EXPECT_EQ(f.table->GetContextRow(), 2);
    ASSERT_EQ(f.table->menus.size(), 1u);
    request({20, f.table->GetCellRect(2, kName).bottom + 40});  // below the last row
    EXPECT_EQ(f.table->GetContextRow(), -1);
    EXPECT_EQ(f.table->menus.size(), 1u);
}

TEST_F(GridMouse, HeaderDividersChangeNoWidth) {
    QHeaderView* header = f.table->horizontalHeader();
    const int before = header->sectionSize(0);
    const QPoint divider(header->sectionViewportPosition(1) - 1, header->height() / 2);
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, divider);
    QTest::mouseMove(header->viewport(), divider + QPoint(60, 0));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, divider + QPoint(60, 0));
    EXPECT_EQ(header->sectionSize(0), before);
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, divider);
    EXPECT_EQ(header->sectionSize(0), before);
    for (int column = 0; column < header->count(); ++column)
        EXPECT_EQ(header->sectionResizeMode(column), QHeaderView::Fixed);
}

TEST_F(GridMouse, ToolTipsShowListEntriesOnLinesOfTheirOwnColumnsOnly) {
    f.table->SetItemText(1, kDevices, "Holiday1,Holiday3");
    f.table->SetItemText(1, kEvent, "Button1,Button2");
    auto tipAt = [this](int column) {
        QToolTip::hideText();
        const QPoint point = f.table->GetCellRect(1, column).ToQRect().center();
        QHelpEvent help(QEvent::ToolTip, point, f.Viewport()->mapToGlobal(point));
        QCoreApplication::sendEvent(f.Viewport(), &help);
        return help.isAccepted() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(tipAt(kEvent), "");
    EXPECT_EQ(tipAt(kDevices), "Holiday1\nHoliday3");
    // A cell without text shows none; an overlong text is cut.
    f.table->SetItemText(1, kDevices, "");
    EXPECT_EQ(tipAt(kDevices), "");
    f.table->SetItemText(1, kDevices, QString(3000, 'a'));
    EXPECT_EQ(tipAt(kDevices).size(), 1023);
    QToolTip::hideText();
}

// Keys reach what the mouse reaches: F2 acts on the current cell, Space checks column 0.
TEST_F(GridMouse, KeysOpenEditorsPressButtonsAndCheck) {
    QSignalSpy keys(f.table, &CListCtrlEx::listKeyDown);
    f.table->setCurrentCell(1, kName);
    QTest::keyClick(f.table, Qt::Key_Space);
    EXPECT_TRUE(f.table->GetCheck(1));
    f.table->setCurrentCell(1, kButton);
    QTest::keyClick(f.table, Qt::Key_F2);
    ASSERT_EQ(f.table->buttons.size(), 1u);
    EXPECT_EQ(f.table->buttons[0], std::make_pair(1, int(kButton)));
    f.table->setCurrentCell(1, kTime);
    QTest::keyClick(f.table, Qt::Key_F2);
    EXPECT_TRUE(f.table->Picker(1)->hasFocus());
    f.table->setFocus();
    f.table->setCurrentCell(1, kEvent);
    QTest::keyClick(f.table, Qt::Key_F2);
    EXPECT_NE(qobject_cast<CInPlaceList*>(f.table->GetInPlaceEditor()), nullptr);
    EXPECT_GE(keys.count(), 4);
    EXPECT_EQ(keys[0][0].toInt(), int(Qt::Key_Space));
    f.CloseList();
    // Tab leaves the grid for the dialog's next control; the cells' controls are not in the way.
    f.Show();  // the offscreen platform leaves no window active when a popup closes
    QTest::keyClick(f.table, Qt::Key_Tab);
    EXPECT_TRUE(f.other->hasFocus());
}

}  // namespace
}  // namespace gridtest
