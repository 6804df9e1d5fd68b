// The badges page's commands offscreen: group commands, the context menu, removing, deleting,
// dropping, Badge Parameters and the enrolment dialog; screenshots of the page, its menu and a
// drop target.
#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include "badges/addbadgedlg.h"
#include "badges/badgepropdlg.h"
#include "controls/maskedit.h"
#include "controls/setparamsdlg.h"
#include "page_fixture.h"

namespace badgetest {
namespace {

using testsupport::OnNextModal;

// Answers the next name prompt with the text (nullptr: cancels it); returns its caption.
QString* AnswerPrompt(const char* text) {
    static QString caption;
    caption.clear();
    OnNextModal([text](QDialog& dialog) {
        auto* prompt = qobject_cast<CSetParamsDlg*>(&dialog);
        ASSERT_NE(prompt, nullptr);
        caption = prompt->windowTitle();
        if (!text) return;
        prompt->ValueEdit()->setText(text);
        prompt->accept();
    });
    return &caption;
}

QStringList Entries(QMenu* menu) {
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << (action->isEnabled() ? "" : "(grey) ") + action->text().remove('&');
    return texts;
}

TEST_F(BadgePageTest, NewRenameAndDeleteGroups) {
    Open(9);
    const QString* caption = AnswerPrompt("G1");
    page->OnNewGroup();
    EXPECT_EQ(*caption, "Add Group Name");
    EXPECT_EQ(GroupNames(), (QStringList{"All Badges", "G1", "G1_1", "G2", "G3"}));  // the stored name
    const uint32_t added = page->Groups()[2].group;
    EXPECT_EQ(Text(added, "MembersPID"), "RavikBadge");
    caption = AnswerPrompt("G3");
    page->OnRenameGroup(GroupRow(ids.g2));
    EXPECT_EQ(*caption, "Edit Group Name");
    EXPECT_EQ(Text(ids.g2, "Name"), "G3_1");
    EXPECT_EQ(page->Groups()[static_cast<size_t>(GroupRow(ids.g2))].name, "G3_1");  // what the store kept
    AnswerPrompt(nullptr);
    page->OnRenameGroup(GroupRow(ids.g1));
    EXPECT_EQ(Text(ids.g1, "Name"), "G1");
    // Row 0 opens no prompt: a prompt would fail the test by being left without an answer.
    page->OnRenameGroup(0);
    // Deleting the all-badges group, or with nothing selected, does nothing.
    page->GroupList()->setCurrentIndex(page->GroupList()->model()->index(0, 0));
    page->OnDeleteGroup();
    EXPECT_TRUE(store.Exists(ids.all));
    ChooseGroup(ids.g1);
    ClickHeader(page->RecordList(), 0);  // descending
    QTest::keyClick(page->GroupList(), Qt::Key_Delete);
    EXPECT_FALSE(store.Exists(ids.g1));
    EXPECT_EQ(page->CurrentGroup(), ids.all);
    EXPECT_EQ(page->GroupList()->SelectedRow(), 0);
    EXPECT_EQ(Rows(), 9);
    EXPECT_EQ(Cell(0, 0), "Badge 000");  // ascending again
    EXPECT_EQ(Text(ids.badges[0], "Groups"), "");
}

// A group name longer than the prompt's field (32767 characters) is shown cut; OK without a
// change keeps it whole (the pager page's groups are the same list).
TEST_F(BadgePageTest, RenameWithoutAChangeKeepsALongGroupNameWhole) {
    const std::string longName(40000, 'g');
    ids.Fill(store, 3);
    store.SetString(ids.g2, "Name", longName);
    ShowPage();
    int shown = 0;
    OnNextModal([&shown](QDialog& dialog) {
        auto* prompt = qobject_cast<CSetParamsDlg*>(&dialog);
        ASSERT_NE(prompt, nullptr);
        shown = static_cast<int>(prompt->ValueEdit()->text().size());
        prompt->accept();
    });
    page->OnRenameGroup(GroupRow(ids.g2));
    EXPECT_EQ(shown, 32767);
    EXPECT_TRUE(Text(ids.g2, "Name") == longName) << Text(ids.g2, "Name").size();
}

TEST_F(BadgePageTest, GroupHeaderClicksKeepTheAllGroupFirst) {
    Open(3);
    const QStringList clicks[] = {
        {"All Badges", "G1", "G2", "G3"}, {"All Badges", "G3", "G2", "G1"}, {"All Badges", "G1", "G2", "G3"}};
    for (const QStringList& names : clicks) {
        ClickHeader(page->GroupList(), 0);
        EXPECT_EQ(GroupNames(), names);
    }
}

// Shift+F10 opens the current record's menu (a keyboard without a Menu key puts a badge into a
// group so); F10 alone opens nothing.
TEST_F(BadgePageTest, ShiftF10OpensTheCurrentRecordsMenu) {
    Open(6);
    page->OnSetActive();
    CTransparentListCtrl* list = page->RecordList();
    list->setFocus();
    list->setCurrentIndex(list->model()->index(2, 0));
    QStringList opened;
    auto closeMenu = [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            opened << popup->objectName();
            popup->close();
        }
    };
    QTimer::singleShot(0, closeMenu);
    QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(opened, QStringList{"recordMenu"});
    EXPECT_EQ(page->ContextRow(), 2);
    QTimer::singleShot(0, closeMenu);
    QTest::keyClick(list, Qt::Key_F10);
    QCoreApplication::processEvents();
    EXPECT_EQ(opened, QStringList{"recordMenu"});
}

TEST_F(BadgePageTest, ContextMenuOffersOtherGroupsByRecordId) {
    Open(6);
    store.SetULong(1, "LastID", 32774);
    const uint32_t low = make.Group("H32774", "RavikBadge");
    store.SetULong(1, "LastID", 70000);
    const uint32_t high = make.Group("H70000", "RavikBadge");
    ASSERT_EQ(low, 32774u);
    ASSERT_EQ(high, 70000u);
    page->OnSetActive();
    std::unique_ptr<QMenu> menu(page->BuildContextMenu(0));
    EXPECT_EQ(Entries(menu.get()),
              (QStringList{"(grey) Remove From Group", "Add To Group", "Badge Parameters"}));
    EXPECT_EQ(Entries(menu->actions()[1]->menu()), (QStringList{"G1", "G2", "G3", "H32774", "H70000"}));
    ChooseGroup(ids.g2);
    menu.reset(page->BuildContextMenu(0));
    EXPECT_EQ(Entries(menu.get()), (QStringList{"Remove From Group", "Add To Group", "Badge Parameters"}));
    QMenu* add = menu->actions()[1]->menu();
    EXPECT_EQ(Entries(add), (QStringList{"G1", "G3", "H32774", "H70000"}));
    SelectRows({0, 1});  // Badge 001 and Badge 004
    for (QAction* action : add->actions())
        if (action->text() == "H32774" || action->text() == "H70000") action->trigger();
    for (const uint32_t group : {low, high}) {
        EXPECT_TRUE(store.IsInGroup(group, ids.badges[1]));
        EXPECT_TRUE(store.IsInGroup(group, ids.badges[4]));
        EXPECT_EQ(store.GetGroupMemberCount(group), 2u);
    }
    if (!QTest::currentTestFailed()) {
        menu->popup(page->RecordList()->viewport()->mapToGlobal(QPoint(40, 10)));
        Screenshot(menu.get(), "badges_page_context_menu");
        menu->hide();
    }
}

TEST_F(BadgePageTest, RemoveDeleteAndSelectAll) {
    Open(9);
    ChooseGroup(ids.g1);  // Badge 000, 003, 006
    SelectRows({0, 2});
    std::unique_ptr<QMenu> menu(page->BuildContextMenu(0));
    menu->actions()[0]->trigger();
    EXPECT_EQ(Column(0), QStringList{"Badge 003"});
    EXPECT_EQ(page->CountText()->text(), "Number of badges 1");
    EXPECT_FALSE(store.IsInGroup(ids.g1, ids.badges[0]));
    EXPECT_TRUE(store.Exists(ids.badges[0]));
    EXPECT_EQ(page->ContextRow(), -1);
    ChooseGroup(ids.all);
    page->RecordList()->setFocus();
    QTest::keyClick(page->RecordList(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(page->SelectedRecordRows().size(), 9u);
    SelectRows({1, 8});
    QTest::keyClick(page->RecordList(), Qt::Key_Delete);
    EXPECT_EQ(Rows(), 7);
    EXPECT_FALSE(store.Exists(ids.badges[1]));
    EXPECT_FALSE(store.Exists(ids.badges[8]));
    EXPECT_EQ(page->CountText()->text(), "Number of badges 7");
    EXPECT_TRUE(page->SelectedRecordRows().empty());
}

TEST_F(BadgePageTest, DropsAddOnlyNonMembers) {
    Open(6);
    const auto rowPoint = [&](uint32_t group) {
        return page->GroupList()->visualRect(page->GroupList()->model()->index(GroupRow(group), 0)).center();
    };
    const std::vector<uint32_t> dragged = {ids.badges[0], ids.badges[1]};  // in G1 and in G2
    page->DragOver(rowPoint(ids.g1));
    EXPECT_EQ(page->DropRow(), GroupRow(ids.g1));
    Screenshot(page.get(), "badges_page_drop_target");
    page->DropRecords(rowPoint(ids.g1), dragged);
    EXPECT_EQ(page->DropRow(), -1);
    EXPECT_TRUE(store.IsInGroup(ids.g1, ids.badges[1]));
    EXPECT_EQ(store.GetGroupMemberCount(ids.g1), 3u);
    page->DropRecords(rowPoint(ids.g1), dragged);  // members already
    EXPECT_EQ(store.GetGroupMemberCount(ids.g1), 3u);
    page->DropRecords(rowPoint(ids.all), dragged);
    page->DropRecords(QPoint(20, page->GroupList()->viewport()->height() - 5), dragged);  // empty space
    EXPECT_EQ(store.GetGroupMemberCount(ids.g2), 2u);
    EXPECT_EQ(store.GetGroupMemberCount(ids.g3), 0u);
    EXPECT_EQ(Text(ids.badges[0], "Groups"), std::to_string(ids.g1));
}

// Badge Parameters opens on the double-clicked row. The dialog checks the RFID before it writes:
// another badge's RFID is refused naming that badge, nothing is stored and the dialog stays
// open; OK with a free RFID stores all and the list is sorted again.
TEST_F(BadgePageTest, BadgeParametersOnTheDoubleClickedRow) {
    Open(3);
    OnNextModal([&](QDialog& dialog) {
        auto& properties = static_cast<CBadgePropDlg&>(dialog);
        properties.NameEdit()->setText("Renamed");
        properties.RfidEdit()->setFocus();
        properties.RfidEdit()->selectAll();
        QTest::keyClicks(properties.RfidEdit(), "00001002");
        properties.accept();
        EXPECT_TRUE(properties.isVisible());
        EXPECT_EQ(prompter.TakeTexts(),
                  std::vector<std::string>{"Duplicate neuron id, badge Badge 002 already uses this neuron."});
    });
    const QRect cell = page->RecordList()->visualRect(Badges()->index(0, 0));
    QTest::mouseClick(page->RecordList()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseDClick(page->RecordList()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    EXPECT_EQ(page->ContextRow(), 0);
    EXPECT_EQ(Text(ids.badges[0], "Name"), "Badge 000");
    EXPECT_EQ(Text(ids.badges[0], "Neuron"), "000000001000");
    OnNextModal([&](QDialog& dialog) {
        auto& properties = static_cast<CBadgePropDlg&>(dialog);
        properties.NameEdit()->setText("Zz last");
        properties.accept();
    });
    page->OnRecordParameters();
    EXPECT_EQ(Text(ids.badges[0], "Name"), "Zz last");
    EXPECT_EQ(Column(0), (QStringList{"Badge 001", "Badge 002", "Zz last"}));
}

TEST_F(BadgePageTest, AddBadgesOpensOneEnrolmentDialogAndReloadsWhenItCloses) {
    Open(3);
    QTest::mouseClick(page->AddRecordsButton(), Qt::LeftButton);
    CAddBadgeDlg* dialog = page->EnrolmentDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    QTest::keyClick(page->AddRecordsButton(), Qt::Key_Space);  // the icon buttons take Enter and Space
    EXPECT_EQ(page->EnrolmentDialog(), dialog);
    EXPECT_EQ(page->findChildren<CAddBadgeDlg*>().size(), 1);
    make.Badge("Late", "000000009999");
    dialog->OnClose();
    Settle();
    EXPECT_EQ(page->EnrolmentDialog(), nullptr);
    EXPECT_EQ(Rows(), 4);
    EXPECT_EQ(page->CountText()->text(), "Number of badges 4");
}

// The picture shows G1's badges by RFID, highest first (a first click on a column sorts it
// descending), with the third row selected.
TEST_F(BadgePageTest, ScreenshotOfASortedGroup) {
    Open(40);
    ChooseGroup(ids.g1);
    ClickHeader(page->RecordList(), 1);
    SelectRows({2});
    QStringList names;
    for (int i = 39; i >= 0; i -= 3) names << QString::asprintf("Badge %03d", i);
    EXPECT_EQ(Column(0), names);
    const QHeaderView* header = page->RecordList()->horizontalHeader();
    EXPECT_EQ(header->sortIndicatorSection(), 1);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(page->SelectedRecordRows(), std::vector<int>{2});
    Screenshot(page.get(), "badges_page_group_sorted");
}

}  // namespace
}  // namespace badgetest
