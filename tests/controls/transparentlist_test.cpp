// The transparent list: selection by mouse and keys, the check-box area, the parent's refusal,
// fixed columns, and its background.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "controls/background.h"
#include "controls_fixture.h"
#include "list_fixture.h"

namespace {

// Plays the parent that is asked before the selection moves. It notes each asked pair of rows
// before it answers, so refused attempts are recorded too.
class Refuser : public ITransparentListParent {
public:
    // A result other than 0 vetoes the change. The list must ask while oldRow is still selected.
    int OnTListItemChanging(CTransparentListCtrl*, int oldRow, int newRow) override {
        asked.emplace_back(oldRow, newRow);
        return refuse ? 1 : 0;
    }
    bool refuse = true;
    std::vector<std::pair<int, int>> asked;
};

class TransparentListTest : public testing::Test {
protected:
    void SetUp() override {
        // The key tests need an active window and the focus on the list. Row 1 is the common
        // starting point: the tests that expect an unchanged selection compare with it, so a
        // failed assertion here ends the test before its body runs.
        ctest::ShowActive(f.sheet.get());
        f.list->setFocus();
        f.list->selectRow(1);
        ASSERT_EQ(f.list->SelectedRow(), 1);
    }
    QWidget* Viewport() const { return f.list->viewport(); }
    // Five rows, numbered 0 to 4, so row points 6 and 7 used below lie in the empty part of the
    // list.
    ctest::ListPage f{5};
};

TEST_F(TransparentListTest, ClickBelowTheLastRowKeepsTheSelection) {
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, f.RowPoint(6));
    EXPECT_EQ(f.list->SelectedRow(), 1);
    // The second click shows that clicks do reach the list, so the unchanged row above is not just
    // a lost event.
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, f.RowPoint(3));
    EXPECT_EQ(f.list->SelectedRow(), 3);
}

TEST_F(TransparentListTest, PressInTheCheckBoxReportsTheRowAndKeepsTheSelection) {
    f.list->SetCheckBoxes(true);
    // Row 2 starts at 0, so a list that toggled the state by itself would leave another value
    // there.
    f.model.states = {0, 1, 0, 1, 0};
    QSignalSpy clicks(f.list, &CTransparentListCtrl::TListClick);
    // At x 5 the press falls inside the check box; the later one at x 17 is just right of it.
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, f.RowPoint(2, 5));
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks[0][0].toInt(), 2);
    EXPECT_EQ(f.list->SelectedRow(), 1);
    EXPECT_EQ(f.model.states[2], 0);  // the parent toggles, not the list
    // Right of the check box the press selects as usual and reports no check click.
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, f.RowPoint(2, 17));
    EXPECT_EQ(f.list->SelectedRow(), 2);
    EXPECT_EQ(clicks.count(), 1);
}

TEST_F(TransparentListTest, KeysMoveTheSelectionWhileThePointerRestsOnTheCheckBoxes) {
    f.list->SetCheckBoxes(true);
    f.model.states = {0, 1, 0, 1, 0};
    QSignalSpy keys(f.list, &CTransparentListCtrl::ListKeyDown);
    // The pointer stays over row 0's check box while the key is pressed. The key must step from
    // the selected row, 1 to 2, and must not be taken for a press on the box.
    QTest::mouseMove(Viewport(), f.RowPoint(0, 5));
    QTest::keyClick(f.list, Qt::Key_Down);
    EXPECT_EQ(f.list->SelectedRow(), 2);
    // The key is still reported by signal although the list has already acted on it.
    ASSERT_EQ(keys.count(), 1);
    EXPECT_EQ(keys[0][0].toInt(), int(Qt::Key_Down));
}

TEST_F(TransparentListTest, TheParentDecidesEveryChange) {
    Refuser parent;
    f.list->SetNotifyParent(true, &parent);
    QSignalSpy changed(f.list, &CTransparentListCtrl::TListItemChanged);
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, f.RowPoint(3));
    QTest::keyClick(f.list, Qt::Key_Down);
    EXPECT_EQ(f.list->SelectedRow(), 1);
    EXPECT_EQ(changed.count(), 0);
    // Both questions start from row 1 because the first refusal left the selection there: the
    // click asks for 1 to 3, then Down asks for 1 to 2, not 3 to 4.
    EXPECT_EQ(parent.asked, (std::vector<std::pair<int, int>>{{1, 3}, {1, 2}}));
    parent.refuse = false;
    parent.asked.clear();
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, f.RowPoint(3));
    EXPECT_EQ(f.list->SelectedRow(), 3);
    EXPECT_EQ(parent.asked, (std::vector<std::pair<int, int>>{{1, 3}}));
    // One accepted change gives two signals: first the row that loses the selection, with false,
    // then the row that gains it, with true.
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed[0][0].toInt(), 1);
    EXPECT_FALSE(changed[0][1].toBool());
    EXPECT_EQ(changed[1][0].toInt(), 3);
    EXPECT_TRUE(changed[1][1].toBool());
}

TEST_F(TransparentListTest, ColumnDividersCannotBeMoved) {
    QWidget* header = f.list->horizontalHeader()->viewport();
    // Column 0 is 120 wide, so x 119 is its last pixel and within reach of its divider. Column 1
    // adds 80, which puts its right edge at x 199. In Qt a drag there normally resizes a column
    // and a double click fits it to its contents, so both are tried.
    const QPoint divider(119, f.HeaderHeight() / 2);
    QTest::mousePress(header, Qt::LeftButton, {}, divider);
    QTest::mouseMove(header, divider + QPoint(40, 0));
    QTest::mouseRelease(header, Qt::LeftButton, {}, divider + QPoint(40, 0));
    QTest::mouseDClick(header, Qt::LeftButton, {}, QPoint(199, f.HeaderHeight() / 2));
    QTest::mouseDClick(header, Qt::LeftButton, {}, divider);
    EXPECT_EQ(f.list->columnWidth(0), 120);
    EXPECT_EQ(f.list->columnWidth(1), 80);
}

TEST_F(TransparentListTest, ResizingRebuildsTheComposedBackground) {
    f.list->SetTransparent(true);
    // Grabbing makes the list paint, and painting is what composes the background; the counter
    // tells a fresh build from a reused one.
    f.list->grab();
    EXPECT_EQ(f.list->BackgroundBuilds(), 1);
    f.list->grab();
    EXPECT_EQ(f.list->BackgroundBuilds(), 1);  // kept while the size stays
    f.list->resize(300, 240);
    const QImage picture = f.list->grab().toImage();
    EXPECT_EQ(f.list->BackgroundBuilds(), 2);
    // Below the rows, in the part the list gained, lies the page background for its new size.
    const QImage expected =
        ComposePageBackground(QSize(300, 240), QPoint(20, 30), QRect(0, 0, 300, 240)).toImage();
    for (const QPoint at : {QPoint(290, 230), QPoint(250, 200), QPoint(10, 235)})
        EXPECT_EQ(picture.pixelColor(at), expected.pixelColor(at)) << at.x() << "," << at.y();
}

TEST_F(TransparentListTest, NoFillColourWithoutTransparencyPaintsNothing) {
    QPalette p = f.page->palette();
    // An unusual page colour makes any pixel painted by the list stand out.
    p.setColor(QPalette::Window, QColor(3, 4, 5));
    f.page->setPalette(p);
    f.page->setAutoFillBackground(true);
    // A selected row could paint its highlight over the page and hide what is tested.
    f.list->clearSelection();
    f.list->SetBackgroundColor(kNoFillColor);
    const QImage page = f.page->grab().toImage();
    // The picture is of the whole page, so viewport points are shifted by the list's position and
    // by the header above the rows.
    const QPoint list = f.list->pos() + QPoint(0, f.HeaderHeight());
    for (const QPoint at : {f.RowPoint(0, 100), f.RowPoint(4, 210), f.RowPoint(7, 100)})
        EXPECT_EQ(page.pixelColor(list + at).name(), "#030405") << at.x() << "," << at.y();
    // With its colour, the rows and the empty part are filled.
    f.list->SetBackgroundColor(MakeColorRef(9, 9, 9));
    EXPECT_EQ(f.page->grab().toImage().pixelColor(list + f.RowPoint(7, 100)).name(), "#090909");
}

TEST_F(TransparentListTest, RowsWithoutStateShowOnlyTheirFill) {
    f.list->SetCheckBoxes(true);
    f.list->clearSelection();
    // The states are shorter than the five rows, so the list must treat a missing entry as no
    // state and not as unchecked.
    f.model.states = {1, 0};  // rows 2.. have no state
    const QImage picture = f.list->grab().toImage();
    const int h = f.HeaderHeight();
    const QString fill = ctest::Hex(f.list->BackgroundColor());
    // The check images' dark frame at (1, 1) of each image; none in row 2.
    EXPECT_EQ(picture.pixelColor(1, h + 0 * 20 + 3).name(), "#283046");
    // Rows are 20 pixels high and the image begins 2 pixels below the row's top, so its pixel (1,
    // 1) lies 3 below it: for row 1 at h + 23.
    EXPECT_EQ(picture.pixelColor(1, h + 1 * 20 + 3).name(), "#283046");
    EXPECT_EQ(picture.pixelColor(1, h + 2 * 20 + 3).name(), fill);
    // The scan covers both columns, 120 + 80 pixels, at half the row's height, where a text or an
    // image would be crossed.
    for (int x = 0; x < 200; ++x) ASSERT_EQ(picture.pixelColor(x, h + 2 * 20 + 10).name(), fill) << x;
}

}  // namespace
