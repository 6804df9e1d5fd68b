// The editable grid's rows: the row limit, deletion with flags, item data and cell controls
// moving up, item-data bounds, the search by text, and the hint of an empty grid.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QPointer>

#include "grid_fixture.h"

namespace gridtest {
namespace {

// GetItemCount() is 16 after rows 0 to 15, so the seventeenth AddRow is the one refused: it
// returns -1, leaves the count alone and asks the prompter exactly once. AddRow passes on the -1
// of InsertItem and creates no row controls for it.
TEST(GridRows, RowLimitRefusesTheRowPastItWithTheMessage) {
    GridDialog f(0);
    f.table->SetMaxRows(16);
    for (int row = 0; row < 16; ++row) ASSERT_EQ(f.table->AddRow("r"), row);
    EXPECT_TRUE(f.prompter.Calls().empty());
    EXPECT_EQ(f.table->AddRow("r"), -1);
    EXPECT_EQ(f.table->GetItemCount(), 16);
    ASSERT_EQ(f.prompter.Calls().size(), 1u);
    EXPECT_EQ(f.prompter.Calls()[0].text, "Exceeded items maximum limit");
    EXPECT_EQ(f.prompter.Calls()[0].buttons, Controls::BoxButtons::Ok);

    // SetMaxRows is not called on this table, so it shows that the limit a table starts with lets
    // 500 rows in without a message.
    GridDialog unlimited(0);
    for (int row = 0; row < 500; ++row) ASSERT_EQ(unlimited.table->AddRow("r"), row);
    EXPECT_TRUE(unlimited.prompter.Calls().empty());
}

// The index 0 asked for is ignored: with two rows present the new one becomes row 2. The 77 stays
// with row 0 and the new row starts with 0, so appending never shifts the data of existing rows.
TEST(GridRows, RowsAreAppendedWhateverIndexTheCallerGives) {
    GridDialog f(2);
    f.table->SetItemData(0, 77);
    EXPECT_EQ(f.table->InsertItem(0, "late"), 2);
    EXPECT_EQ(f.table->GetItemText(2, 0), "late");
    EXPECT_EQ(f.table->GetItemData(0), 77u);
    EXPECT_EQ(f.table->GetItemData(2), 0u);
}

// After row 0 of three goes, the flags, item data and controls of rows 1 and 2 belong to
// rows 0 and 1, and the moved controls report the rows they sit in now.
TEST(GridRows, DeletingRowZeroMovesEverythingOfTheLaterRowsUp) {
    GridDialog f(3);
    f.Show();
    f.table->SetCheck(1, true);
    f.table->SetRowFlags(2, CListCtrlEx::kMarked, true);
    f.table->SetItemData(1, 1001);
    f.table->SetItemData(2, 7);
    // A QPointer turns null when its object is destroyed, which is how the test sees that the
    // deleted row's picker is gone. The controls of the later rows survive and are compared by
    // plain pointer.
    QPointer<CLSDateTimeCtrl> gonePicker = f.table->Picker(0);
    CLSDateTimeCtrl* picker1 = f.table->Picker(1);
    CListEXIconButton* button2 = f.table->Button(2);

    ASSERT_TRUE(f.table->DeleteItem(0));
    // The checks wait for Settle, so a picker destroyed with a delay counts as gone too.
    testsupport::Settle();
    ASSERT_EQ(f.table->GetItemCount(), 2);
    EXPECT_TRUE(gonePicker.isNull());
    EXPECT_EQ(f.table->GetItemText(0, 0), "Row 1");
    EXPECT_TRUE(f.table->GetCheck(0));
    EXPECT_FALSE(f.table->TestRowFlags(0, CListCtrlEx::kMarked));
    EXPECT_TRUE(f.table->TestRowFlags(1, CListCtrlEx::kMarked));
    EXPECT_FALSE(f.table->GetCheck(1));
    EXPECT_EQ(f.table->GetItemData(0), 1001u);
    EXPECT_EQ(f.table->GetItemData(1), 7u);
    EXPECT_EQ(f.table->FindItemByData(7), 1);
    // The same objects must be found one row higher; building new controls for the moved rows
    // would fail here.
    EXPECT_EQ(f.table->Picker(0), picker1);
    EXPECT_EQ(f.table->Button(1), button2);
    EXPECT_EQ(picker1->geometry(), f.table->GetCellRect(0, kTime).ToQRect());

    // An hour changed in the new row 0 reports row 0; the new row 1's button reports row 1.
    picker1->setCurrentSection(QDateTimeEdit::HourSection);
    // stepBy changes the current section, so the hour section has to be chosen first. Exactly one
    // report is expected, and it must carry row 0 although the picker was built for row 1.
    picker1->stepBy(1);
    ASSERT_EQ(f.table->timeChanges.size(), 1u);
    EXPECT_EQ(f.table->timeChanges[0], std::make_pair(0, int(kTime)));
    EXPECT_TRUE(f.table->IsRowSelected(0));
    QTest::mouseClick(button2, Qt::LeftButton, {}, button2->rect().center());
    ASSERT_EQ(f.table->buttons.size(), 1u);
    EXPECT_EQ(f.table->buttons[0], std::make_pair(1, int(kButton)));
    EXPECT_EQ(button2->m_row, 1);
}

TEST(GridRows, DeleteAllItemsEmptiesEveryArray) {
    GridDialog f(4);
    f.table->SetCheck(3, true);
    // The 5 sits on row 0 so that the row added after the deletion, again row 0, would show it if
    // the data outlived the rows.
    f.table->SetItemData(0, 5);
    ASSERT_TRUE(f.table->DeleteAllItems());
    EXPECT_EQ(f.table->GetItemCount(), 0);
    EXPECT_FALSE(f.table->GetCheck(0));
    EXPECT_EQ(f.table->AddRow("new"), 0);
    EXPECT_FALSE(f.table->GetCheck(0));
    EXPECT_EQ(f.table->GetItemData(0), 0u);
}

TEST(GridRows, ItemDataAndTextsExistOnlyForTheRowsAndColumns) {
    GridDialog f(2);
    struct Case {
        int row;
        int column;
        bool exists;
    };
    // With two rows and five columns the last cell is (1, 4). The refused cases lie one step
    // outside at each end: row -1 and 2, column -1 and 5.
    const Case cases[] = {{0, 0, true},  {1, 4, true},   {-1, 0, false},
                          {2, 0, false}, {0, -1, false}, {0, 5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " column " << c.column);
        EXPECT_EQ(f.table->SetItemText(c.row, c.column, "v"), c.exists);
        EXPECT_EQ(f.table->GetItemText(c.row, c.column), c.exists ? "v" : "");
        // Item data belongs to a row and has no column, so it is checked only in the cases for
        // column 0.
        if (c.column != 0) continue;
        EXPECT_EQ(f.table->SetItemData(c.row, 9), c.exists);
        EXPECT_EQ(f.table->GetItemData(c.row), c.exists ? 9u : 0u);
    }
}

// FindItem compares the whole text, so "Lobb" does not find "Lobby". IsNameUsed leaves out the row
// it is given: "Front Door" counts as used for row 1 but not for row 0, which carries the name
// itself.
TEST(GridRows, FindItemIgnoresLetterCaseAndNameUseDoesNot) {
    GridDialog f(0);
    f.table->AddRow("Front Door");
    f.table->AddRow("Lobby");
    f.table->SetItemData(1, 1234);
    EXPECT_EQ(f.table->FindItem("front door"), 0);
    EXPECT_EQ(f.table->FindItem("LOBBY"), 1);
    EXPECT_EQ(f.table->FindItem("Lobb"), -1);
    EXPECT_EQ(f.table->FindItemByData(1234), 1);
    EXPECT_EQ(f.table->FindItemByData(99), -1);
    EXPECT_TRUE(f.table->IsNameUsed(1, "Front Door"));
    EXPECT_FALSE(f.table->IsNameUsed(0, "Front Door"));
    EXPECT_FALSE(f.table->IsNameUsed(1, "front door"));
}

// The hint shows in the middle of an empty grid and goes with the first row.
TEST(GridRows, EmptyTextShowsOnlyWhileThereAreNoRows) {
    GridDialog f(0);
    f.table->SetEmptyText("TO ADD A NEW TRIGGER PRESS THE ADD RULE BUTTON\n");
    f.Show();
    auto hintPixels = [&f] {
        const QImage image = f.Viewport()->grab().toImage();
        int count = 0;
        for (int y = image.height() / 2 - 20; y < image.height() / 2 + 20; ++y) {
            for (int x = 0; x < image.width(); ++x) count += image.pixelColor(x, y) == QColor(220, 220, 0);
        }
        return count;
    };
    EXPECT_GT(hintPixels(), 0);
    f.table->AddRow("one");
    EXPECT_EQ(hintPixels(), 0);
    f.table->DeleteItem(0);
    EXPECT_GT(hintPixels(), 0);
}

TEST(GridRows, FitHeightToRowsLeavesRoomForTheHeader) {
    GridDialog f(0);
    f.Show();
    f.table->SetRowHeight(25);
    f.table->FitHeightToRows(7);
    // Seven rows of 25 make 175, to which come the header's height and 6 more pixels. The width
    // stays at the 640 that GridDialog gave the table.
    EXPECT_EQ(f.table->height(), 25 * 7 + f.table->horizontalHeader()->height() + 6);
    EXPECT_EQ(f.table->width(), 640);
}

}  // namespace
}  // namespace gridtest
