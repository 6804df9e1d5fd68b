// What a person sets in a cell of the rules page's grids is in the store at once, before the
// page is left (the session's save has it on disk within a second, so a crash loses nothing),
// and an action row so written is still checked when the page is left.
#include "controls/lsedit.h"
#include "trigger_page_fixture.h"

namespace pagetest {
namespace {

TEST_F(RulesPage, CellsSetInTheGridReachTheStoreAtOnce) {
    const PageSite s = PageSite::Make(store);
    const uint32_t action = MakeAction(store, s.a, {{"Name", "Lamp"}, {"Action", "255"}});
    const uint32_t rule = MakeRule(
        store, s.a,
        {{"Name", "Trouble"}, {"Event", "8"}, {"EventData", "1"}, {"Outputs", std::to_string(action)}});
    Open();
    Choose(s.a);
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    const uint64_t committed = store.GetChangeCount().committed;
    // Types into the action's Duration cell as a person does, ending with Enter.
    const auto TypeDuration = [this](const char* text) {
        Actions().SelectAndFocusRow(0);
        const CCellRect cell = Actions().GetCellRect(0, CListCtrlOutputs::kDuration);
        QTest::mouseClick(Actions().viewport(), Qt::LeftButton, {}, QPoint(cell.right - 5, cell.top + 5));
        CLSEdit* edit = Actions().findChild<CLSEdit*>("labelEdit");
        ASSERT_TRUE(edit && edit->IsEditing());
        edit->selectAll();
        if (*text)
            QTest::keyClicks(edit, text);
        else
            QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClick(edit, Qt::Key_Return);
        Settle();
    };

    // The action: a port picked, a duration typed.
    QComboBox* list = OpenList(Actions(), 0, CListCtrlOutputs::kPort);
    ASSERT_NE(list, nullptr);
    ClickEntry(list, list->findData(1));
    Settle();
    EXPECT_EQ(Field(store, action, "Port"), "1");
    TypeDuration("12.5");
    EXPECT_EQ(Field(store, action, "Duration"), "12.5");

    // The rule: two devices in place of any device, stored as a device group of the master.
    std::vector<uint32_t> devices;
    for (const Rules::DeviceChoice& choice : Rules::DeviceChoices(store, Rules::TableKind::Rf, s.a, 8, 1))
        if (choice.id != Rules::kAnyDevice && devices.size() < 2) devices.push_back(choice.id);
    ASSERT_EQ(devices.size(), 2u);
    list = OpenList(Rules(), 0, Rules::kDeviceColumn);
    ASSERT_NE(list, nullptr);
    for (uint32_t device : devices)
        ClickEntry(list, list->findText(QString::fromStdString(Field(store, device, "Name"))));
    QTest::keyClick(list->view(), Qt::Key_Escape);
    Settle();
    CDWordArray stored, members;
    ASSERT_TRUE(store.GetIdList(rule, "Devices", stored));
    ASSERT_TRUE(store.ExpandGroups(stored, members));
    std::sort(members.begin(), members.end());
    std::sort(devices.begin(), devices.end());
    EXPECT_EQ(members, CDWordArray(devices.begin(), devices.end()));

    // Another event: its devices go with the old one, in the store too.
    list = OpenList(Rules(), 0, Rules::kEventColumn);
    ASSERT_NE(list, nullptr);
    ClickEntry(list, list->findData(1));
    Settle();
    EXPECT_EQ(Field(store, rule, "Event"), "1");
    EXPECT_EQ(Field(store, rule, "Devices"), "0");
    EXPECT_GT(store.GetChangeCount().committed, committed);
    EXPECT_EQ(Boxes(), std::vector<std::string>{});

    // An action whose duration is emptied: in the store so, and still checked as a changed
    // row when the page is left.
    TypeDuration("");
    EXPECT_EQ(Field(store, action, "Duration"), "");
    EXPECT_FALSE(page->OnKillActive());
    const std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Action: Lamp"), std::string::npos) << boxes[0];
}

}  // namespace
}  // namespace pagetest
