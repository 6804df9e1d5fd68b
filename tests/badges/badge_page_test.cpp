// The badges page offscreen: the groups and the badge cells, the sort by header, the find, and
// the accessible names of its controls.
#include <unistd.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "controls/qtext.h"
#include "page_fixture.h"

namespace badgetest {
namespace {

using testsupport::OnNextModal;

TEST_F(BadgePageTest, ListsBadgeGroupsAndTheCellsOfEachBadge) {
    Open();
    EXPECT_EQ(GroupNames(), (QStringList{"All Badges", "G1", "G2", "G3"}));
    EXPECT_EQ(page->CurrentGroup(), ids.all);
    EXPECT_EQ(page->GroupList()->SelectedRow(), 0);
    EXPECT_EQ(Rows(), 600);
    EXPECT_EQ(page->CountText()->text(), "Number of badges 600");
    store.SetULong(ids.badges[1], "Expiry", 1765267112);
    store.SetULong(ids.badges[2], "Expiry", 0);
    store.SetInt(ids.badges[3], "LastSeen", static_cast<int>(now));
    const struct {
        int row;
        QStringList cells;
    } cases[] = {
        {0, {"Badge 000", "000000001000", "No Expiration Date", ""}},
        {1, {"Badge 001", "000000001001", "Tue Dec 09 07:58:32 2025", ""}},
        {2, {"Badge 002", "000000001002", "Thu Jan 01 00:00:00 1970", ""}},
        {3, {"Badge 003", "000000001003", "No Expiration Date", "07:58:32"}},
    };
    for (const auto& c : cases) {
        QStringList cells;
        for (int column = 0; column < 4; ++column) cells << Cell(c.row, column);
        EXPECT_EQ(cells, c.cells) << c.row;
    }
    const QStringList headers = {"Name", "RFID", "Expiration Date", "Last Seen"};
    for (int column = 0; column < 4; ++column)
        EXPECT_EQ(Badges()->headerData(column, Qt::Horizontal).toString(), headers[column]);
    ChooseGroup(ids.g1);
    EXPECT_EQ(Rows(), 200);
    EXPECT_EQ(Cell(1, 0), "Badge 003");
}

// A store may hold a value of megabytes: the page opens and draws, each cell and group row
// showing a bounded prefix of it, and the store keeps the whole value.
TEST_F(BadgePageTest, OverlongStoredTextsShowABoundedPrefix) {
    ids.Fill(store, 6);
    const std::string huge(64 << 20, 'A');
    store.SetString(ids.badges[2], "Name", huge);
    store.SetString(ids.g1, "Name", "G" + huge);
    ShowPage();
    testsupport::Screenshot(page.get(), "badges_page_overlong_texts");  // every visible cell drawn
    const QStringList names = Column(0);
    const QStringList groups = GroupNames();
    const QString ellipsis(QChar(0x2026));
    EXPECT_TRUE(names.contains(QString(kShownTextChars, 'A') + ellipsis))
        << names.join('|').left(200).toStdString();
    EXPECT_TRUE(groups.contains('G' + QString(kShownTextChars - 1, 'A') + ellipsis))
        << groups.join('|').left(200).toStdString();
    EXPECT_EQ(Text(ids.badges[2], "Name"), huge);
    EXPECT_EQ(Text(ids.g1, "Name").size(), huge.size() + 1);
}

TEST_F(BadgePageTest, HeaderClicksSortNameAndRfidOnly) {
    Open(6);
    store.SetString(ids.badges[4], "Name", "abe");
    store.SetString(ids.badges[5], "Name", "Zed");
    store.SetString(ids.badges[0], "Neuron", "0000000000FF");
    page->OnSetActive();
    QHeaderView* header = page->RecordList()->horizontalHeader();
    EXPECT_EQ(Column(0), (QStringList{"Badge 000", "Badge 001", "Badge 002", "Badge 003", "Zed", "abe"}))
        << "ascending after loading, upper case before lower";
    const struct {
        int section;
        QStringList names;
        int indicator;
        Qt::SortOrder order;
    } clicks[] = {
        {1, {"Zed", "abe", "Badge 003", "Badge 002", "Badge 001", "Badge 000"}, 1, Qt::DescendingOrder},
        {1, {"Badge 000", "Badge 001", "Badge 002", "Badge 003", "abe", "Zed"}, 1, Qt::AscendingOrder},
        {2, {"Badge 000", "Badge 001", "Badge 002", "Badge 003", "abe", "Zed"}, 1, Qt::AscendingOrder},
        {3, {"Badge 000", "Badge 001", "Badge 002", "Badge 003", "abe", "Zed"}, 1, Qt::AscendingOrder},
        {0, {"abe", "Zed", "Badge 003", "Badge 002", "Badge 001", "Badge 000"}, 0, Qt::DescendingOrder},
    };
    for (const auto& click : clicks) {
        ClickHeader(page->RecordList(), click.section);
        EXPECT_EQ(Column(0), click.names) << click.section;
        EXPECT_EQ(header->sortIndicatorSection(), click.indicator);
        EXPECT_EQ(header->sortIndicatorOrder(), click.order);
    }
    // Another group after an RFID sort comes sorted by name, the image on Name.
    ClickHeader(page->RecordList(), 1);
    ChooseGroup(ids.g1);
    EXPECT_EQ(header->sortIndicatorSection(), 0);
    EXPECT_EQ(Column(0), (QStringList{"Badge 000", "Badge 003"}));
}

class WaitText : public BadgePageTest, public ::testing::WithParamInterface<int> {};

// Sorting more than 500 badges paints the wait text first, then IDS_BADGE_COUNT_SORTED with the
// count.
TEST_P(WaitText, ShownAboveFiveHundredBadges) {
    const int count = GetParam();
    Open(count);
    PaintedTexts painted(page->CountText());
    ClickHeader(page->RecordList(), 0);
    const QString final = QString("Number of badges %1").arg(count);
    if (count <= 500) {
        EXPECT_FALSE(painted.texts.contains("Sorting... Please wait"));
    } else {
        ASSERT_FALSE(painted.texts.isEmpty());
        EXPECT_EQ(painted.texts.front(), "Sorting... Please wait");
    }
    EXPECT_EQ(page->CountText()->text(), final);
}
INSTANTIATE_TEST_SUITE_P(Badges, WaitText, ::testing::Values(500, 501));

TEST_F(BadgePageTest, FindSelectsTheFirstMatchOrSaysWhatFailed) {
    Open(30);
    Activate(page.get());
    const struct {
        const char* text;
        int field;
        int row;  // -1: not found
        const char* message;
    } cases[] = {
        {"dGe 01", 0, 10, nullptr},
        {"101a", 1, 26, nullptr},
        {"1020", 1, -1, "Fail to find RFID"},
        {"00101B", 1, 27, nullptr},
        {"nobody", 0, -1, "Fail to find Name"},
    };
    for (const auto& c : cases) {
        page->FindEdit()->setText(c.text);
        page->FindField()->setCurrentIndex(c.field);
        QTest::mouseClick(page->FindButton(), Qt::LeftButton);
        if (c.row < 0) {
            EXPECT_EQ(prompter.TakeTexts(), std::vector<std::string>{c.message});
            EXPECT_EQ(QApplication::focusWidget(), page->FindEdit());
            continue;
        }
        EXPECT_EQ(page->SelectedRecordRows(), std::vector<int>{c.row}) << c.text;
        EXPECT_EQ(QApplication::focusWidget(), page->RecordList());
        EXPECT_TRUE(prompter.Calls().empty());
    }
    // Enter in the find edit finds too; outside selection mode the key goes on.
    page->FindEdit()->setFocus();
    page->FindEdit()->setText("badge 005");
    page->FindField()->setCurrentIndex(0);
    QTest::keyClick(page->FindEdit(), Qt::Key_Return);
    EXPECT_EQ(page->SelectedRecordRows(), std::vector<int>{5});
}

// A translation of the find field's entries (IDS_FIND_BY_RFID, key 62573 of the ini) still
// searches the RFID by the entry chosen. The ini is read once per process: the check runs in a
// fresh run of this program.
TEST_F(BadgePageTest, TranslatedFindFieldStillSearchesRfid) {
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const QString dir = QDir::tempPath() + "/badge-find-ini";
            QDir().mkpath(dir);
            QFile ini(dir + "/Vava Programmer.ini");
            ini.open(QIODevice::WriteOnly);
            ini.write("[Corvel]\n62573=Kennung\n");
            ini.close();
            QDir::setCurrent(dir);
            Open(30);
            page->FindEdit()->setText("00101B");
            page->FindField()->setCurrentIndex(1);
            page->OnFind();
            const bool ok = page->FindField()->itemText(1) == "Kennung" &&
                            page->SelectedRecordRows() == std::vector<int>{27} && prompter.Calls().empty();
            page->FindEdit()->setText("0FFF");
            page->OnFind();
            const bool message = prompter.TakeTexts() == std::vector<std::string>{"Fail to find RFID"};
            ::_exit(ok && message ? 0 : 1);  // no exit handlers: the fonts stay loaded
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

TEST_F(BadgePageTest, EveryControlHasAnAccessibleName) {
    Open(3);
    const struct {
        QWidget* widget;
        const char* name;
    } cases[] = {
        {page->GroupList(), "Badge groups"},      {page->RecordList(), "Badges of the group"},
        {page->NewGroupButton(), "New Group"},    {page->DeleteGroupButton(), "Delete Group"},
        {page->AddRecordsButton(), "Add Badges"}, {page->DeleteRecordsButton(), "Delete Badges"},
        {page->FindEdit(), "Find Item"},          {page->FindButton(), "Search"},
        {page->FindField(), "Name / RFID"},
    };
    for (const auto& c : cases) EXPECT_EQ(AccessibleName(c.widget), c.name) << c.name;
    for (QWidget* button :
         std::initializer_list<QWidget*>{page->NewGroupButton(), page->DeleteGroupButton(),
                                         page->AddRecordsButton(), page->DeleteRecordsButton()})
        EXPECT_EQ(button->focusPolicy(), Qt::StrongFocus);
}

// Each page sorts on its own: a second page over the same store (as a rule table's chooser is)
// neither takes over nor resets the sheet page's record order and group order.
TEST_F(BadgePageTest, EachPageKeepsItsOwnSortOrder) {
    Open(6);
    ClickHeader(page->RecordList(), 0);  // descending by name
    ClickHeader(page->GroupList(), 0);   // the group order turns for the next click
    const QStringList names = Column(0);
    CBadgePage chooser(context);
    chooser.SetChoosing(true);
    chooser.resize(CPropertyPage::kPageSize);
    ASSERT_TRUE(chooser.CreatePageWindow());
    ASSERT_TRUE(chooser.OnSetActive());
    chooser.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chooser));
    ClickHeader(chooser.RecordList(), 1);  // the chooser by RFID
    const Badges::Lists::SortState& sort = page->Form().Sort();
    EXPECT_EQ(sort.column, 0);
    EXPECT_EQ(sort.direction, Badges::Lists::kDescending);
    EXPECT_EQ(sort.groupSign, -1);
    EXPECT_EQ(chooser.Form().Sort().column, 1);
    EXPECT_EQ(chooser.Form().Sort().groupSign, 1);
    page->OnSetActive();
    EXPECT_EQ(Column(0), names);
}

}  // namespace
}  // namespace badgetest
