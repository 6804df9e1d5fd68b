// Rows of the rules page that must keep what the operator did not change, or lose what no longer
// exists: an Event Data list closed without a pick, a deleted rule named by Rule-port actions, an
// Input rule's hold time after a change of event, an ESPA rename beside hidden action rows, the
// action editors' characters, and the defaults and place of a new action.
#include <QAbstractItemView>

#include "controls/inplacelist.h"
#include "controls/lsedit.h"
#include "image_reader.h"
#include "row_edit.h"
#include "store_reader.h"
#include "trigger_page_fixture.h"

namespace pagetest {
namespace {

TEST_F(RulesPage, AnEventDataListClosedWithoutAPickKeepsAStoredValueItDoesNotOffer) {
    const PageSite s = PageSite::Make(store);
    const uint32_t rule = MakeRule(store, s.a, {{"Name", "Imported"}, {"Event", "5"}, {"EventData", "3"}});
    Open();
    Choose(s.a);
    const QString shown = Rules().GetItemText(0, Rules::kDataColumn);
    EXPECT_FALSE(shown.isEmpty());
    QComboBox* list = OpenList(Rules(), 0, Rules::kDataColumn);
    ASSERT_NE(list, nullptr);
    QTest::keyClick(list->view(), Qt::Key_Escape);
    Settle();
    EXPECT_EQ(Rules().RowValues(0).data, "3");
    EXPECT_EQ(Rules().GetItemText(0, Rules::kDataColumn), shown);
    Leave();
    EXPECT_EQ(rulestest::ReadSavedStore(store).at(std::to_string(rule)).at("EventData"), "3");
}

TEST_F(RulesPage, AnInputRulesHoldTimeGoesWithItsEvent) {
    const PageSite s = PageSite::Make(store);
    const uint32_t rule = MakeRule(store, s.a,
                                   {{"Name", "Door contact"},
                                    {"Event", "7"},
                                    {"EventData", "0"},
                                    {"TimeRequired", "30"},
                                    {"Devices", ""}});
    Open();
    Choose(s.a);
    QComboBox* list = OpenList(Rules(), 0, Rules::kEventColumn);
    ASSERT_NE(list, nullptr);
    const int entry = list->findData(1);
    ASSERT_GE(entry, 0);
    QAbstractItemView* view = list->view();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(view->model()->index(entry, 0)).center());
    Settle();
    EXPECT_EQ(Rules().RowValues(0).event, "1");
    Leave();
    EXPECT_EQ(rulestest::ReadSavedStore(store).at(std::to_string(rule)).at("TimeRequired"), "0");
    const rulestest::ImageSummary image = rulestest::BuildSavedImage(store, s.a);
    ASSERT_EQ(image.triggers.size(), 1u);
    EXPECT_EQ(image.triggers[0][5], 0u);  // the hold time
}

TEST_F(RulesPage, DeletedRulesLeaveTheRulePortActionsThatNameThem) {
    const PageSite s = PageSite::Make(store);
    const uint32_t one = MakeRule(store, s.a, {{"Name", "One"}});
    const uint32_t two = MakeRule(store, s.a, {{"Name", "Two"}});
    const uint32_t both =
        MakeAction(store, s.a, {{"Name", "Chain"}, {"Port", "200"}, {"Devices", Ids({one, two})}});
    const uint32_t first =
        MakeAction(store, s.a, {{"Name", "Chain one"}, {"Port", "200"}, {"Devices", std::to_string(one)}});
    Open();
    Choose(s.a);
    Select(Rules(), {0});
    page->OnDeleteRules();
    // The remaining rule's values moved up with its row.
    ASSERT_EQ(Rules().GetItemCount(), 1);
    EXPECT_EQ(Rules().RowValues(0).name, "Two");
    EXPECT_EQ(Rules().GetItemData(0), two);
    EXPECT_EQ(Actions().GetItemText(0, CListCtrlOutputs::kDevices).toStdString(), "Two");
    EXPECT_EQ(Actions().GetItemText(1, CListCtrlOutputs::kDevices).toStdString(), "");
    // The action left with no rule is refused and marked, as any such action.
    EXPECT_FALSE(page->SaveMasterRules(0));
    EXPECT_EQ(Boxes(), std::vector<std::string>{GetResourceString(62848) + "\nAction: Chain one"});
    EXPECT_TRUE(Actions().TestRowFlags(1, CListCtrlEx::kMarked));
    Select(Actions(), {1});
    page->OnDeleteActions();
    Settle();  // the next press
    Leave();
    const rulestest::StoreFile saved = rulestest::ReadSavedStore(store);
    EXPECT_EQ(saved.at(std::to_string(both)).at("Devices"), std::to_string(two));
    EXPECT_EQ(saved.count(std::to_string(first)), 0u);
    // The remaining rule is the image's rule slot 0: the action's rule mask is its bit.
    const rulestest::ImageSummary image = rulestest::BuildSavedImage(store, s.a);
    ASSERT_EQ(image.actions.size(), 1u);
    EXPECT_EQ(image.actions[0][0], 0x1u);
    EXPECT_EQ(image.actions[0][1], 200u);
}

TEST_F(RulesPage, RenamingAnEspaRuleLeavesTheHiddenActionRowsAlone) {
    const PageSite s = PageSite::Make(store);
    const uint32_t action = MakeAction(store, s.a, {{"Name", "Door"}, {"TimeZone", ""}});
    const uint32_t espaRule = MakeRule(store, s.espa, {{"Name", "Call"}}, true);
    Open();
    Choose(s.a);
    prompter.QueueAnswer(Controls::IDYES);  // the action's time-frame question as the master is left
    Choose(s.espa);
    ASSERT_EQ(SelectedMaster(), s.espa);
    Boxes();
    rulestest::EditAction(Actions(), 0, [](ActionRow& r) { r.duration = "9"; });
    emit Espas().listLabelEdited(espaRule);
    emit Espas().reloadActions();
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
    EXPECT_EQ(Field(store, action, "Duration"), "5");
}

TEST_F(RulesPage, TheActionEditorsTakeOnlyWindows1252Characters) {
    const PageSite s = PageSite::Make(store);
    MakeAction(store, s.a, {{"Name", "Door"}});
    Open();
    Choose(s.a);
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    for (int column : {CListCtrlOutputs::kName, CListCtrlOutputs::kDuration}) {
        SCOPED_TRACE(column);
        Actions().SelectAndFocusRow(0);
        const CCellRect cell = Actions().GetCellRect(0, column);
        QTest::mouseClick(Actions().viewport(), Qt::LeftButton, {}, QPoint(cell.right - 5, cell.top + 5));
        CLSEdit* edit = Actions().findChild<CLSEdit*>("labelEdit");
        ASSERT_TRUE(edit && edit->IsEditing());
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_7);
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(QChar(0x03A9)), Qt::NoModifier);
        EXPECT_EQ(edit->text(), "7");
        QTest::keyClick(edit, Qt::Key_Escape);
        Settle();
    }
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
}

TEST_F(RulesPage, ANewActionPassesItsOwnChecksAndComesIntoView) {
    const PageSite s = PageSite::Make(store);
    store.SetString(s.b, "OutputCount", "0");
    const uint32_t badge = Make(store, "RavikBadge", {{"Name", "Guard"}});
    for (int n = 0; n < 12; ++n)
        MakeAction(
            store, s.b,
            {{"Name", "Action " + std::to_string(n)}, {"Devices", std::to_string(s.b)}, {"Port", "250"}});
    MakeRule(store, s.b, {{"Name", "Entry"}, {"Objects", std::to_string(badge)}});
    Open();
    Choose(s.b);
    page->OnAddAction();
    const int row = Actions().GetItemCount() - 1;
    const uint32_t id = Actions().GetItemData(row);
    const std::vector<int> offered = Actions().Form().PortChoices({s.b});
    EXPECT_NE(std::find(offered.begin(), offered.end(), std::stoi(Field(store, id, "Port"))), offered.end());
    const int bottom = Actions().rowViewportPosition(row) + Actions().rowHeight(row);
    EXPECT_GE(Actions().rowViewportPosition(row), 0);
    EXPECT_LE(bottom, Actions().viewport()->height());
    EXPECT_TRUE(page->SaveMasterRules(0));
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
}

}  // namespace
}  // namespace pagetest

namespace pagetest {
namespace {

// Rows stored as an import left them hold no one who only looks at them; Download LP, which
// builds the image from every row, still checks them.
TEST_F(RulesPage, RowsNobodyChangedAreLeftAsStored) {
    const PageSite s = PageSite::Make(store);
    const uint32_t bad = MakeAction(store, s.a, {{"Name", "Imported"}, {"Port", ""}});
    const uint32_t espaRule = MakeRule(store, s.espa, {{"Name", "Imported call"}, {"Event", ""}}, true);
    Open();
    Choose(s.a);
    Choose(s.espa);
    EXPECT_EQ(SelectedMaster(), s.espa);
    Leave();
    Return();
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
    EXPECT_EQ(Field(store, bad, "Port"), "");
    EXPECT_FALSE(page->SaveMasterRules(1));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Fail to save. Event can't be empty\nRule: Imported call"});
    Choose(s.a);
    prompter.QueueAnswer(Controls::IDYES);  // the master has no rules yet
    EXPECT_FALSE(page->SaveMasterRules(1));
    EXPECT_EQ(Boxes().back(), "Fail to save. Port can't be empty\nAction: Imported");
    (void)espaRule;
}

// The lists a person opens, picks in and closes reach the store and the image as the rows show
// them, and the rows show them again after leaving the page and coming back.
TEST_F(RulesPage, ListPicksReachTheStoreAndTheImageAndComeBack) {
    const PageSite s = PageSite::Make(store);
    // A device an image names needs its Device ID: without one it would read as the master.
    store.SetString(s.ioA1, "Neuron", "000000000101");
    const uint32_t action = MakeAction(store, s.a, {{"Name", "Lamp"}, {"Action", "255"}});
    const uint32_t rule = MakeRule(
        store, s.a,
        {{"Name", "Trouble"}, {"Event", "8"}, {"EventData", "1"}, {"Outputs", std::to_string(action)}});
    Open();
    Choose(s.a);

    // The rule: two devices in place of any device.
    std::vector<uint32_t> devices;
    for (const Rules::DeviceChoice& choice : Rules::DeviceChoices(store, Rules::TableKind::Rf, s.a, 8, 1))
        if (choice.id != Rules::kAnyDevice && devices.size() < 2) devices.push_back(choice.id);
    ASSERT_EQ(devices.size(), 2u);
    QComboBox* list = OpenList(Rules(), 0, Rules::kDeviceColumn);
    ASSERT_NE(list, nullptr);
    for (uint32_t device : devices)
        ClickEntry(list, list->findText(QString::fromStdString(Field(store, device, "Name"))));
    QTest::keyClick(list->view(), Qt::Key_Escape);
    Settle();
    EXPECT_EQ(Rules().RowValues(0).devices, devices);
    // The event list opened and closed without a pick changes nothing.
    list = OpenList(Rules(), 0, Rules::kEventColumn);
    ASSERT_NE(list, nullptr);
    QTest::keyClick(list->view(), Qt::Key_Escape);
    Settle();
    EXPECT_EQ(Rules().RowValues(0).event, "8");
    EXPECT_EQ(Rules().RowValues(0).devices, devices);

    // The action: port 1 ("Output 2"), By Location, then the master and an I/O unit.
    list = OpenList(Actions(), 0, CListCtrlOutputs::kPort);
    ASSERT_NE(list, nullptr);
    ClickEntry(list, list->findData(1));
    Settle();
    list = OpenList(Actions(), 0, CListCtrlOutputs::kDevices);
    ASSERT_NE(list, nullptr);
    ClickEntry(list, list->findText("By Location"));
    QTest::keyClick(list->view(), Qt::Key_Escape);
    Settle();
    EXPECT_EQ(Actions().RowValues(0).devices, (CDWordArray{kByLocationId}));
    EXPECT_EQ(Actions().RowValues(0).port, 1);
    list = OpenList(Actions(), 0, CListCtrlOutputs::kDevices);
    ASSERT_NE(list, nullptr);
    ClickEntry(list, list->findText("Reader A"));
    ClickEntry(list, list->findText("IO One"));
    QTest::keyClick(list->view(), Qt::Key_Escape);
    Settle();
    EXPECT_EQ(Actions().RowValues(0).devices, (CDWordArray{s.a, s.ioA1}));
    EXPECT_EQ(Actions().GetItemText(0, CListCtrlOutputs::kDevices), "Reader A,IO One");

    Leave();
    Return();
    Choose(s.a);
    EXPECT_EQ(Rules().RowValues(0).devices, devices);
    EXPECT_EQ(Actions().RowValues(0).devices, (CDWordArray{s.a, s.ioA1}));
    EXPECT_EQ(Actions().RowValues(0).port, 1);
    const rulestest::StoreFile saved = rulestest::ReadSavedStore(store);
    EXPECT_EQ(saved.at(std::to_string(action)).at("Port"), "1");
    // Several devices are stored as a device group of the master.
    for (const auto& [record, expected] : {std::pair<uint32_t, CDWordArray>{rule, devices},
                                           std::pair<uint32_t, CDWordArray>{action, {s.a, s.ioA1}}}) {
        CDWordArray stored, members;
        ASSERT_TRUE(store.GetIdList(record, "Devices", stored));
        ASSERT_TRUE(store.ExpandGroups(stored, members));
        std::sort(members.begin(), members.end());
        CDWordArray sorted = expected;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(members, sorted) << record;
    }
    const rulestest::ImageSummary image = rulestest::BuildSavedImage(store, s.a);
    ASSERT_TRUE(image.built) << image.error;
    ASSERT_EQ(image.triggers.size(), 1u);
    ASSERT_FALSE(image.actions.empty());
    for (const auto& row : image.actions) EXPECT_EQ(row.at(1), 1u);  // the port
    EXPECT_TRUE(Boxes().empty());
}

}  // namespace
}  // namespace pagetest
