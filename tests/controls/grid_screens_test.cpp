// Pictures of the editable grid for a person to look at, kept with the test output: the test
// table with a marked, a selected and checked rows, the cell markers, time pickers, cell buttons
// and an open check list; and an empty grid over the page background with its hint.
#include <gtest/gtest.h>

#include <QPainter>

#include "grid_fixture.h"

namespace gridtest {
namespace {

TEST(GridScreens, TableWithItsStatesAndAnOpenCheckList) {
    GridDialog f(0);
    const char* names[] = {"Front door", "Lobby", "Car park", "Store room", "Roof"};
    const char* devices[] = {"Dev1", "<Any Device>", "Dev1,Dev3", "Dev2", ""};
    const char* events[] = {"Button1", "Motion", "Button2", "Button1", ""};
    for (int row = 0; row < 5; ++row) {
        f.table->AddRow(names[row]);
        f.table->SetItemText(row, kDevices, devices[row]);
        f.table->SetItemText(row, kEvent, events[row]);
        f.table->Picker(row)->SetTime(QTime(7 + row, 30 * (row % 2), 0));
    }
    f.Show();
    f.table->SetCheck(0, true);
    f.table->SetCheck(2, true);
    f.table->SetRowFlags(1, CListCtrlEx::kMarked, true);
    f.table->SelectAndFocusRow(2);
    f.OpenEditor(3, kDevices);
    auto* combo = qobject_cast<CCheckComboBox*>(f.table->GetInPlaceEditor());
    ASSERT_NE(combo, nullptr);
    ASSERT_TRUE(combo->view()->isVisible());
    QTest::qWait(20);

    QImage picture = f.dialog->grab().toImage();
    QWidget* popup = combo->view()->window();
    const QPoint at = f.dialog->mapFromGlobal(popup->mapToGlobal(QPoint(0, 0)));
    QImage whole(std::max(picture.width(), at.x() + popup->width()),
                 std::max(picture.height(), at.y() + popup->height()), QImage::Format_ARGB32);
    whole.fill(Qt::white);
    QPainter painter(&whole);
    painter.drawImage(0, 0, picture);
    painter.drawImage(at, popup->grab().toImage());
    painter.end();
    ctest::Screenshot(whole, "grid-table");
    f.CloseList();
}

TEST(GridScreens, EmptyGridOverThePageBackgroundShowsItsHint) {
    QWidget sheet;
    sheet.resize(700, 330);
    auto* page = new QWidget(&sheet);
    page->setGeometry(0, 0, 700, 330);
    testsupport::CScriptedPrompter prompter;
    auto* table = new CTestTable(prompter, page);
    table->setGeometry(20, 30, 640, 250);
    table->InitList();
    table->SetParentBackground(true);
    table->SetBackgroundColour(CListCtrlEx::kNoFill);
    table->SetEmptyText("TO ADD A NEW TRIGGER PRESS THE ADD RULE BUTTON\n");
    ctest::ShowActive(&sheet);
    ctest::Screenshot(table, "grid-empty");
}

}  // namespace
}  // namespace gridtest
