// Editing an action in place: the duration accepts only a number of seconds the device can take,
// a refused duration leaves the next chooser result alone, a name edit tells the page before and
// after it is stored, a duplicate name is asked about, and a "User" opens no editor.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTimer>

#include "action_fixture.h"
#include "controls/container.h"
#include "controls/lsedit.h"
#include "row_edit.h"
#include "rules/listctrltz.h"
#include "rules/timemanagementpage.h"

namespace actiontest {
namespace {

TEST(ActionTableEdit, DurationsAreNumbersOfSecondsTheDeviceTakes) {
    CCache store;
    const Site s = Site::Make(store);
    ActionDialog d(store, s.master);
    const int row = d.Add(MakeAction(store, s.master, {}));
    d.Show();
    struct Case {
        const char* typed;
        bool accepted;
    };
    const Case cases[] = {{"2.5", true},      {"2,5", false}, {"1.2.3", false}, {".", false},
                          {"4294968", false}, {"-1", false},  {"1e3", false},   {"4294967.295", true},
                          {"0.5", true},      {"", true}};
    for (const Case& c : cases) {
        rulestest::EditAction(*d.table, row, [](ActionRow& r) { r.duration.assign(1, '9'); });
        ASSERT_TRUE(d.Type(row, CListCtrlOutputs::kDuration, c.typed)) << c.typed;
        EXPECT_EQ(d.Row(row).duration, c.accepted ? c.typed : "9") << c.typed;
        EXPECT_EQ(d.Boxes(),
                  c.accepted ? std::vector<std::string>{} : std::vector<std::string>{"Invalid duration"})
            << c.typed;
    }
    // After a refusal the next chooser result is a chooser result, not a duration.
    rulestest::EditAction(*d.table, row, [](ActionRow& r) { r.duration.assign(1, '9'); });
    ASSERT_TRUE(d.Type(row, CListCtrlOutputs::kDuration, "2,5"));
    d.Boxes();
    d.Choose(row, CListCtrlOutputs::kPort, OutputPort::kBuzzer);
    EXPECT_EQ(d.Row(row).port, 250);
    EXPECT_EQ(d.Row(row).duration, "9");
}

TEST(ActionTableEdit, NameEditTellsThePageAndStoresTheName) {
    CCache store;
    const Site s = Site::Make(store);
    const uint32_t first = MakeAction(store, s.master, {{"Name", "Lights"}});
    const uint32_t second = MakeAction(store, s.master, {{"Name", "Door"}});
    ActionDialog d(store, s.master);
    d.Add(first);
    const int row = d.Add(second);
    d.Show();
    // The page saves the rows when it hears of the edit; the name is not stored yet then.
    std::string nameWhenTold;
    QObject::connect(d.table, &CListCtrlOutputs::listLabelEdited,
                     [&](uint32_t id) { nameWhenTold = Field(store, id, "Name"); });
    ASSERT_TRUE(d.Type(row, CListCtrlOutputs::kName, "Gate"));
    EXPECT_EQ(d.pageMessages, (std::vector<std::string>{"edited " + std::to_string(second), "reload"}));
    EXPECT_EQ(nameWhenTold, "Door");
    EXPECT_EQ(Field(store, second, "Name"), "Gate");

    // A duplicate is asked about: No keeps the old name and ends the edit; the next choice
    // changes only its own cell.
    d.pageMessages.clear();
    ASSERT_TRUE(d.Type(row, CListCtrlOutputs::kName, "Lights"));
    EXPECT_EQ(d.Boxes(),
              std::vector<std::string>{
                  "The Action with name 'Lights' already exist.\nAre you sure you want to continue?"});
    EXPECT_EQ(d.Text(row, CListCtrlOutputs::kName), "Gate");
    EXPECT_EQ(Field(store, second, "Name"), "Gate");
    EXPECT_TRUE(d.pageMessages.empty());
    d.Choose(row, CListCtrlOutputs::kPort, 1);
    EXPECT_EQ(d.Text(row, CListCtrlOutputs::kName), "Gate");
    EXPECT_EQ(d.Row(row).port, 1);
    // Yes takes it.
    d.prompter.QueueAnswer(Controls::IDYES);
    ASSERT_TRUE(d.Type(row, CListCtrlOutputs::kName, "Lights"));
    EXPECT_EQ(Field(store, second, "Name"), "Lights");
}

TEST(ActionTableEdit, AUserOpensNoEditorAndHasNoTimeFrameButton) {
    CCache store;
    const Site s = Site::Make(store, "User");
    ActionDialog d(store, s.master, "User");
    const int row = d.Add(MakeAction(store, s.master, {}));
    d.Show();
    EXPECT_FALSE(d.Type(row, CListCtrlOutputs::kName, "x"));
    const CCellRect cell = d.table->GetCellRect(row, CListCtrlOutputs::kPort);
    d.table->OnCellClick(row, CListCtrlOutputs::kPort, cell.right - 2, cell.top + 2, cell);
    EXPECT_EQ(d.table->GetInPlaceEditor(), nullptr);
    EXPECT_FALSE(d.table->GetCellWidget(row, CListCtrlOutputs::kTimeFrame)->isEnabled());
    d.table->SetLoginUser("admin");
    EXPECT_TRUE(d.table->GetCellWidget(row, CListCtrlOutputs::kTimeFrame)->isEnabled());
}

// A press away from the marker corner opens nothing; on a row that is not focused it only
// selects the row.
TEST(ActionTableEdit, OnlyTheMarkerCornerOfTheFocusedRowOpensAnEditor) {
    CCache store;
    const Site s = Site::Make(store);
    ActionDialog d(store, s.master);
    d.Add(MakeAction(store, s.master, {}));
    const int row = d.Add(MakeAction(store, s.master, {}));
    d.Show();
    d.table->SelectAndFocusRow(0);
    const CCellRect cell = d.table->GetCellRect(row, CListCtrlOutputs::kPort);
    d.table->OnCellClick(row, CListCtrlOutputs::kPort, cell.right - 2, cell.top + 2, cell);
    EXPECT_TRUE(d.table->IsRowFocused(row));
    EXPECT_EQ(d.table->GetInPlaceEditor(), nullptr);
    d.table->OnCellClick(row, CListCtrlOutputs::kPort, cell.right - 20, cell.top + 2, cell);
    EXPECT_EQ(d.table->GetInPlaceEditor(), nullptr);
    d.table->OnCellClick(row, CListCtrlOutputs::kPort, cell.right - 2, cell.top + 2, cell);
    EXPECT_NE(d.table->GetInPlaceEditor(), nullptr);
}

}  // namespace
}  // namespace actiontest

namespace actiontest {
namespace {

// The row's button opens the time-management page on the action's time frames; OK writes the
// frames checked then, Cancel nothing.
TEST(ActionTableEdit, TheTimeFrameButtonChoosesTheFrames) {
    CCache store;
    const Site s = Site::Make(store);
    const uint32_t night =
        Make(store, "LPTimeZone",
             {{"Name", "Night"}, {"TimeStart", "72000"}, {"TimeEnd", "86399"}, {"Days", "127"}});
    const uint32_t action = MakeAction(store, s.master, {{"TimeZone", std::to_string(s.frame)}});
    ActionDialog d(store, s.master);
    const int row = d.Add(action);
    d.Show();
    for (const bool ok : {false, true}) {
        QTimer::singleShot(0, [&] {
            auto* container = qobject_cast<CContainer*>(QApplication::activeModalWidget());
            ASSERT_NE(container, nullptr);
            auto* page = dynamic_cast<CTimeManagementPage*>(container->GetPage());
            ASSERT_NE(page, nullptr);
            CListCtrlTZ& frames = *page->TimeFrameGrid();
            frames.SetCheck(frames.FindItemByData(s.frame), false);
            frames.SetCheck(frames.FindItemByData(night), true);
            (ok ? container->OkButton() : container->CancelButton())->click();
            EXPECT_FALSE(container->isVisible()) << ok;
            if (container->isVisible()) container->reject();  // whatever happened, the test goes on
        });
        d.table->OnCellButton(row, CListCtrlOutputs::kTimeFrame);
        EXPECT_EQ(Field(store, action, "TimeZone"), std::to_string(ok ? night : s.frame)) << ok;
        EXPECT_EQ(d.Boxes(), std::vector<std::string>{}) << ok;
    }
}

}  // namespace
}  // namespace actiontest
