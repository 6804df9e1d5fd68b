// The enrolment dialog and its table: listening, heard badges, the group list, Add one and Add
// All (saved once through the sheet), the RFID sort, manual entry, the CSV import's questions.
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <map>
#include <set>

#include "badges/addbadgedlg.h"
#include "badges/addmanualbadgedlg.h"
#include "badges/listctrladdbadges.h"
#include "controls/checkcombobox.h"
#include "controls/coloredctrls.h"
#include "controls/lsedit.h"
#include "controls/maskedit.h"
#include "controls/pageinterfaces.h"
#include "controls/qtext.h"
#include "core/storeread.h"
#include "sheet_fixture.h"
#include "support/store_reader.h"
#include "ui_fixture.h"

namespace {

using namespace badgetest;
using Table = CListCtrlAddBadges;

// The main sheet's save: the store to its file, counted.
class CountingSheet : public ISheet {
public:
    explicit CountingSheet(CCache& store) : m_store(store) {}
    void OnAddNewDevice(const NewDeviceRecord&) override {}
    bool SaveDatabase() override {
        // The count goes up before the save is tried, so it tells how often the dialog asked for a
        // save, whether or not the file could be written.
        ++saves;
        return m_store.Save();
    }
    int saves = 0;

private:
    CCache& m_store;
};

// Runs the real dialog against a store in a temporary directory, with a scripted prompter in place
// of message boxes. Badge reports go straight into OnBadgeHeard and rows often straight into
// AddRow, so no reader has to be connected. The tests then compare the table, the store, the
// prompter's calls and the number of saves.
class EnrolmentDialog : public BadgeUi {
protected:
    void SetUp() override {
        // Loading the empty file ties the store to LPDB.txt, the file that Save writes and
        // AddOneAndAddAll reads back. It comes before the base's SetUp so that nothing that step
        // puts into the store is loaded over.
        sheettest::WriteAll(m_dir / "LPDB.txt", "");
        ASSERT_TRUE(store.Load(m_dir / "LPDB.txt"));
        BadgeUi::SetUp();
        m_owner.resize(800, 600);
        m_dialog = new CAddBadgeDlg(context, &m_owner, &m_sheet);
        // The queued connection delivers refreshBadges only when the event loop runs.
        // ClosingTellsTheOwnerOnceAndDropsLateReports relies on that: it sees no refresh right
        // after the close and one after Settle.
        QObject::connect(
            m_dialog.data(), &CAddBadgeDlg::refreshBadges, &m_owner, [this] { ++m_refreshes; },
            Qt::QueuedConnection);
        m_dialog->show();
        Activate(m_dialog);
    }
    void TearDown() override {
        // A test that closed the dialog itself may have left the QPointer null, since the dialog
        // is deleted after closing. Settle then lets the queued notice and the deletion happen
        // while the owner and the sheet still exist.
        if (m_dialog) m_dialog->OnClose();
        Settle();
    }
    // A reader of 0 stands for the master, so tests that do not care about the reader can leave it
    // out.
    RavikNG::BadgeEvent Report(uint32_t badgeId, uint32_t reader = 0, uint32_t buttons = 1) {
        RavikNG::BadgeEvent event;
        event.reader = reader ? reader : ids.master;
        event.badgeId = badgeId;
        event.buttons = buttons;
        return event;
    }
    // Valid only while the dialog lives: after a close and Settle the QPointer is null and must
    // not be dereferenced.
    Table& T() { return *m_dialog->Table(); }
    // Presses the Add button of the row with the mouse, as a person does.
    void PressAdd(int row) {
        // The click lands at the button's place on the screen, so the row is scrolled into view
        // and the layout settled before the button is looked up. A failed ASSERT leaves this
        // helper only; the calling test runs on.
        T().EnsureRowVisible(row);
        Settle();
        QWidget* button = T().GetCellWidget(row, Table::kAdd);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QString Cell(int row, int column) { return T().GetItemText(row, column); }
    void Listen() {
        // Listening starts only with AutoEnroll off and reader records in the store; otherwise
        // OnListen shows a refusal and the ASSERT below fails.
        m_dialog->OnListen();
        ASSERT_TRUE(m_dialog->IsListening());
    }

    sheettest::TempDir m_dir;
    QWidget m_owner;
    CountingSheet m_sheet{store};
    QPointer<CAddBadgeDlg> m_dialog;
    int m_refreshes = 0;
};

TEST_F(EnrolmentDialog, ListeningAndHeardBadges) {
    // The setting is changed after the dialog was built, and clearing it further down lets the
    // same dialog listen. It must therefore be read at each press of the button, not once at the
    // start.
    store.SetInt(1, "AutoEnroll", 1);
    QTest::mouseClick(m_dialog->ListenButton(), Qt::LeftButton);
    EXPECT_FALSE(m_dialog->IsListening());
    ASSERT_EQ(prompter.Calls().size(), 1u);
    EXPECT_EQ(prompter.Calls()[0].caption, "Add Badge");
    EXPECT_EQ(prompter.Calls()[0].icon, Controls::BoxIcon::Error);
    EXPECT_EQ(prompter.TakeTexts()[0],
              "To use this option you have to stop the automatic enrollment in the advanced screen");
    EXPECT_EQ(m_dialog->OnBadgeHeard(Report(0x1234)), 0);  // not listening

    store.SetInt(1, "AutoEnroll", 0);
    m_dialog->ListenButton()->setFocus();
    QTest::keyClick(m_dialog->ListenButton(), Qt::Key_Space);
    EXPECT_TRUE(m_dialog->IsListening());
    EXPECT_EQ(m_dialog->ListenButton()->text(), "Stop Listening");
    EXPECT_EQ(m_dialog->OnBadgeHeard(Report(0x1234)), 1);
    EXPECT_EQ(m_dialog->OnBadgeHeard(Report(0x1234)), 1);  // twice: one row
    // This id shares its low digits with the first badge but is a badge of its own: all 32 bits
    // count, and the top bit does not make it negative. The RFID cell is padded to eight digits,
    // while the name made from the id is not, as in 00001234 and Badge[1234].
    EXPECT_EQ(m_dialog->OnBadgeHeard(Report(0x80001234)), 1);
    ASSERT_EQ(T().GetItemCount(), 2);
    EXPECT_EQ(Cell(0, Table::kRfid), "00001234");
    EXPECT_EQ(Cell(0, Table::kName), "Badge[1234]");
    EXPECT_EQ(Cell(0, Table::kGroups), "Select Groups");
    EXPECT_EQ(Cell(1, Table::kRfid), "80001234");
    EXPECT_EQ(m_dialog->CountLabel()->text(), "2 Items");

    // A chosen reader: reports of others pass the handler but add nothing.
    m_dialog->Readers()->setCurrentIndex(2);  // the slave
    EXPECT_EQ(m_dialog->OnBadgeHeard(Report(0x55, ids.master)), 1);
    EXPECT_EQ(m_dialog->OnBadgeHeard(Report(0x56, ids.slave)), 1);
    // By badge type: the reader list is off; passive takes proximity readers only.
    m_dialog->TypeRadio()->click();
    EXPECT_FALSE(m_dialog->Readers()->isEnabled());
    m_dialog->PassiveBox()->click();
    EXPECT_EQ(m_dialog->OnBadgeHeard(Report(0x57, ids.master)), 1);
    EXPECT_EQ(m_dialog->OnBadgeHeard(Report(0x58, ids.proximity)), 1);
    // OnBadgeHeard gives 1 for filtered reports too, so only the table shows what the filters did.
    // 0x55 came from the master while the slave was chosen, and 0x57 from the master while passive
    // badges were wanted; neither has a row. 0x56 and 0x58 follow the first two badges in the
    // order they were heard.
    QStringList rfids;
    for (int row = 0; row < T().GetItemCount(); ++row) rfids << Cell(row, Table::kRfid);
    EXPECT_EQ(rfids, (QStringList{"00001234", "80001234", "00000056", "00000058"}));

    QTest::mouseClick(m_dialog->ListenButton(), Qt::LeftButton);
    EXPECT_EQ(m_dialog->ListenButton()->text(), "Start Listening");

    // Every control a person uses has a name.
    for (QWidget* control : std::vector<QWidget*>{
             m_dialog->ListenButton(), m_dialog->AddAllButton(), m_dialog->AddManualButton(),
             m_dialog->ImportButton(), m_dialog->CloseButton(), m_dialog->Readers(), m_dialog->ReaderRadio(),
             m_dialog->TypeRadio(), m_dialog->ActiveBox(), m_dialog->PassiveBox(), &T(),
             T().GetCellWidget(0, Table::kAdd)})
        EXPECT_FALSE(AccessibleName(control).isEmpty()) << control->objectName().toStdString();
    EXPECT_EQ(AccessibleName(T().GetCellWidget(0, Table::kAdd)), "Add");
    // The reader list is named by its label: a screen reader would say its entry otherwise.
    EXPECT_EQ(AccessibleName(m_dialog->Readers()), "Reader choice");
}

TEST_F(EnrolmentDialog, NoDeviceRecordsRefuseListening) {
    CCache empty;
    BadgeStore none;
    none.Fill(empty, false);
    // The context has its own store without devices but shares the prompter, so the refusal can be
    // read from the fixture's prompter.
    PageContext bare{empty, context.manager, prompter};
    QPointer<CAddBadgeDlg> dialog = new CAddBadgeDlg(bare, &m_owner, nullptr);
    dialog->OnListen();
    EXPECT_FALSE(dialog->IsListening());
    EXPECT_EQ(
        prompter.TakeTexts(),
        std::vector<std::string>{"You can't get badge messages because there are no registered readers"});
    // TearDown closes only m_dialog, so this second dialog has to be closed here.
    dialog->OnClose();
}

TEST_F(EnrolmentDialog, TheGroupListAndTheNameEditor) {
    Listen();
    m_dialog->OnBadgeHeard(Report(0x1));
    m_dialog->OnBadgeHeard(Report(0x2));
    // The corner of a row that is not focused selects it; the next press there opens the editor.
    const CCellRect cell = T().GetCellRect(0, Table::kGroups);
    // The focus goes to the other row first, so that the next click on row 0 counts as the
    // selecting one. Without this the row might already be focused and the click would open the
    // editor at once.
    T().SelectAndFocusRow(1);
    T().OnCellClick(0, Table::kGroups, cell.right - 2, cell.top + 2, cell);
    EXPECT_TRUE(T().IsRowFocused(0));
    EXPECT_EQ(T().GetInPlaceEditor(), nullptr);
    T().OnCellClick(0, Table::kGroups, cell.right - 2, cell.top + 2, cell);
    auto* list = qobject_cast<CCheckComboBox*>(T().GetInPlaceEditor());
    ASSERT_NE(list, nullptr);
    // The store holds "North, East" with its member type in lower case, so the list must compare
    // types without regard to case. The comma in the name must not split it into two entries
    // either.
    QStringList names;
    for (int i = 0; i < list->count(); ++i) names << list->itemText(i);
    EXPECT_EQ(names, (QStringList{"North, East", "South"}));  // no all-badges, pager or device groups
    list->SetCheck(0, true);
    Screenshot(m_dialog, "badges_enrolment_groups");
    list->hidePopup();
    // Moving the focus to the table closes the editor, and the cell takes over the checked groups
    // then. The row keeps ids beside the text, so a comma in a group's name cannot confuse which
    // group was chosen.
    T().setFocus();
    Settle();
    EXPECT_EQ(Cell(0, Table::kGroups), "North, East");
    EXPECT_EQ(T().RowValues(0).groups, std::vector<uint32_t>{ids.north});

    // Reopened, the checks follow the ids; closed with nothing chosen it shows "Select Groups".
    T().OnCellClick(0, Table::kGroups, cell.right - 2, cell.top + 2, cell);
    // The list is fetched again because the earlier pointer belongs to the editor that was closed.
    list = qobject_cast<CCheckComboBox*>(T().GetInPlaceEditor());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCheckedIds(), std::vector<uint32_t>{ids.north});
    list->SetCheck(0, false);
    list->hidePopup();
    T().setFocus();
    Settle();
    EXPECT_EQ(Cell(0, Table::kGroups), "Select Groups");
    EXPECT_TRUE(T().RowValues(0).groups.empty());

    // The name: the top-right corner of the selected row's Name cell opens the editor.
    const CCellRect name = T().GetCellRect(0, Table::kName);
    T().OnCellClick(0, Table::kName, name.left + 5, name.top + 20, name);  // the middle: nothing
    EXPECT_FALSE(T().GetLabelEditor().isVisible());
    T().OnCellClick(0, Table::kName, name.right - 2, name.top + 2, name);
    ASSERT_TRUE(T().GetLabelEditor().isVisible());
    T().GetLabelEditor().selectAll();
    TypeText(&T().GetLabelEditor(), QString::fromUtf8("Zoë Ω"));
    QTest::keyClick(&T().GetLabelEditor(), Qt::Key_Return);
    Settle();
    // The space typed before the omega stays: the one character is dropped, and the name is not
    // trimmed when the editor closes.
    EXPECT_EQ(Cell(0, Table::kName), QString::fromUtf8("Zoë "));  // the omega is refused as typed
}

TEST_F(EnrolmentDialog, AddOneAndAddAll) {
    Listen();
    // This group is chosen in a row and then deleted from the store, to show that a row may hold
    // the id of a group that is gone by the time it is added.
    const uint32_t gone = store.CreateRecord("Group");
    store.SetString(gone, "MembersPID", "RavikBadge");
    for (uint32_t id : {0x11u, 0x12u}) m_dialog->OnBadgeHeard(Report(id));
    // AddRow accepts this row because it compares with the table's own rows, not with the store.
    // The clash with the stored 0000DEADBEEF comes up when Add All tries to make the badge.
    T().AddRow({"DEADBEEF", "Duplicate", {}});  // the stored badge's RFID
    T().AddRow({"14", "Four", {ids.north, gone}});
    T().AddRow({"15", "Five", {ids.south}});
    EXPECT_EQ(T().GetItemCount(), 5);
    store.SetString(ids.south, "Name", "South renamed");  // renamed while the dialog is open
    store.RemoveRecordById(gone);                         // deleted meanwhile

    // Add one: the second row's button.
    PressAdd(1);
    ASSERT_EQ(T().GetItemCount(), 4);
    EXPECT_EQ(m_dialog->CountLabel()->text(), "4 Items");
    EXPECT_NE(store.FindByNeuron(0x12), 0u);
    EXPECT_EQ(m_sheet.saves, 0);  // Add one does not save

    QTest::mouseClick(m_dialog->AddAllButton(), Qt::LeftButton);
    // Five rows were there: one went with its own button, three become badges now, and the
    // duplicate is reported and dropped as well. The table is therefore empty although one row
    // gave no badge, and the sheet is asked to save once for the whole batch, not once a row.
    EXPECT_EQ(
        prompter.TakeTexts(),
        std::vector<std::string>{"Duplicate id, badge Stored already uses this neuron.\n\nItem was deleted"});
    EXPECT_EQ(T().GetItemCount(), 0);
    EXPECT_EQ(m_dialog->CountLabel()->text(), "");
    EXPECT_EQ(m_sheet.saves, 1);
    std::map<std::string, std::pair<std::string, std::string>> badges;  // Neuron -> Name, Groups
    for (const auto& [id, fields] : testsupport::ReadStoreFile(m_dir / "LPDB.txt"))
        if (fields.count("ProgramId") && fields.at("ProgramId") == "RavikBadge" &&
            fields.at("Name") != "Stored") {
            EXPECT_EQ(fields.at("Expiry"), "255");
            badges[fields.at("Neuron")] = {fields.at("Name"), fields.at("Groups")};
        }
    const std::string north = std::to_string(ids.north), south = std::to_string(ids.south);
    // RFIDs are stored with twelve digits, so "14" becomes 000000000014. Its groups were north and
    // the deleted one, and only north is written. South keeps its id, so the renaming does not
    // matter.
    EXPECT_EQ(badges, (std::map<std::string, std::pair<std::string, std::string>>{
                          {"000000000011", {"Badge[11]", ""}},
                          {"000000000012", {"Badge[12]", ""}},
                          {"000000000014", {"Four", north}},
                          {"000000000015", {"Five", south}}}));

    QTest::mouseClick(m_dialog->AddAllButton(), Qt::LeftButton);  // an empty table still saves
    EXPECT_EQ(m_sheet.saves, 2);
}

TEST_F(EnrolmentDialog, AddButtonsFollowTheirRows) {
    for (const char* rfid : {"30", "10", "20"}) T().AddRow({rfid, std::string("Name ") + rfid, {}});
    // The rows are 30, 10, 20; without the second, 20 moves up to row 1. A button that still went
    // by its old row number would miss it, so the check is on the badge stored and not on the row
    // count alone.
    T().DeleteItem(1);  // the second of three rows
    PressAdd(1);        // the third row's button, now in the second row
    EXPECT_EQ(Ravik2::Name(store, store.FindByNeuron(0x20)), "Name 20");
    EXPECT_EQ(store.FindByNeuron(0x10), 0u);

    for (const char* rfid : {"50", "10", "40"}) T().AddRow({rfid, std::string("Name ") + rfid, {}});
    QTest::mouseClick(T().horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(T().horizontalHeader()->sectionViewportPosition(0) + 5, 5));
    QStringList order;
    for (int row = 0; row < T().GetItemCount(); ++row)
        order << Cell(row, Table::kRfid) + "/" + Cell(row, Table::kName);
    // The test does not fix which way the first click on the header sorts, so it reads the
    // direction from the first row and turns the expected list round if needed.
    const bool ascending = order.first().startsWith("00000010");
    QStringList sorted = {"00000010/Name 10", "00000030/Name 30", "00000040/Name 40", "00000050/Name 50"};
    if (!ascending) std::reverse(sorted.begin(), sorted.end());
    EXPECT_EQ(order, sorted);
    // The table holds 10, 30, 40, 50 after the sort, so 40 is in row 2 ascending and in row 1
    // descending (50, 40, 30, 10).
    const int row40 = ascending ? 2 : 1;
    PressAdd(row40);
    EXPECT_EQ(Ravik2::Name(store, store.FindByNeuron(0x40)), "Name 40");
    EXPECT_EQ(store.FindByNeuron(0x50), 0u);
}

// The sort moves each row's values (its chosen groups too) and the current row with them; the
// table knows which RFIDs have rows, letter case ignored, through deletions and sorts.
TEST_F(EnrolmentDialog, SortKeepsEachRowWholeAndTheRfidsKnown) {
    T().AddRow({"30", "Thirty", {ids.south}});
    T().AddRow({"1a", "Lower", {}});
    T().AddRow({"20", "Twenty", {}});
    T().SelectAndFocusRow(0);
    // The rows 30, 1a, 20 become 1a, 20, 30, so the current row 0 has to travel to row 2 and take
    // its group with it. The item data is numbered anew and equals the row index again.
    T().SortByRfid(true);
    QStringList order;
    for (int row = 0; row < T().GetItemCount(); ++row)
        order << Cell(row, Table::kRfid) + "/" + Cell(row, Table::kName) + "/" + Cell(row, Table::kGroups);
    EXPECT_EQ(order, (QStringList{"0000001a/Lower/Select Groups", "00000020/Twenty/Select Groups",
                                  "00000030/Thirty/South"}));
    EXPECT_EQ(T().RowValues(2).groups, std::vector<uint32_t>{ids.south});
    EXPECT_EQ(T().currentRow(), 2);
    for (int row = 0; row < 3; ++row) EXPECT_EQ(T().GetItemData(row), static_cast<uint32_t>(row));

    // The row was added as "1a", yet "1A" and the padded "0000001A" both find it; AddRow answers
    // -1 for an RFID that already has a row.
    EXPECT_TRUE(T().HasRfid("1A"));
    EXPECT_EQ(T().AddRow({"0000001A", "Again", {}}), -1);
    EXPECT_TRUE(m_dialog->HasCandidate(Report(0x1A)));
    T().DeleteItem(0);
    EXPECT_FALSE(T().HasRfid("1A"));
    EXPECT_FALSE(m_dialog->HasCandidate(Report(0x1A)));
    EXPECT_EQ(T().FindItem("00000030"), 1);
    // Deleting the row frees its RFID, so it can be added again. The new row goes to the end, at
    // index 2, although 1A is the smallest: a sort is done once and not kept up for later rows.
    EXPECT_EQ(T().AddRow({"1A", "Again", {}}), 2);
    EXPECT_EQ(T().FindItem("0000001a"), 2);
}

TEST_F(EnrolmentDialog, ManualEntryAddsACandidate) {
    // OnAddManual does not return while its modal dialog is open, so the typing is queued
    // beforehand and runs inside the dialog's own event loop.
    QTimer::singleShot(0, [] {
        auto* manual = qobject_cast<CAddManualBadgeDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(manual, nullptr);
        Activate(manual);
        QTest::keyClicks(manual->NameEdit(), "Typed");
        manual->RfidEdit()->setFocus(Qt::BacktabFocusReason);
        manual->RfidEdit()->selectAll();
        QTest::keyClicks(manual->RfidEdit(), "abc");
        QTest::keyClick(manual->NameEdit(), Qt::Key_Return);
        if (manual->isVisible()) manual->reject();  // a failed step never leaves it open
    });
    m_dialog->OnAddManual();
    EXPECT_EQ(prompter.TakeTexts(), std::vector<std::string>{});
    ASSERT_EQ(T().GetItemCount(), 1);
    EXPECT_EQ(Cell(0, Table::kRfid), "00000ABC");
    EXPECT_EQ(Cell(0, Table::kName), "Typed");
    EXPECT_EQ(store.FindByNeuron(0xABC), 0u);  // nothing stored yet
    Screenshot(m_dialog, "badges_enrolment");
}

// The texts of the message boxes shown.
std::vector<std::string> Boxes(testsupport::CScriptedPrompter& prompter) {
    std::vector<std::string> texts;
    for (const auto& call : prompter.Calls())
        if (call.kind == "box") texts.push_back(call.text);
    // Clearing the calls lets each case see only its own boxes; anything else wanted from Calls()
    // must be read before this helper runs.
    prompter.Clear();
    return texts;
}

// Runs Import with the file and the answer queued, until the import ended (its worker done).
void RunImport(CAddBadgeDlg& dialog, testsupport::CScriptedPrompter& prompter, const std::string& path,
               int answer) {
    // File and answer are queued first because OnImport takes them while it runs. An answer of 0
    // means no question is expected; queuing one anyway could leave it over for the next case.
    prompter.QueueFile(path);
    if (answer) prompter.QueueAnswer(answer);
    dialog.OnImport();
    ASSERT_NE(dialog.Importer(), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return !dialog.Importer()->IsRunning(); }));
}

TEST_F(EnrolmentDialog, ImportAsksAndSaysWhatItSkipped) {
    const std::string good = m_dir / "good.csv", semi = m_dir / "semi.csv", mixed = m_dir / "mixed.csv";
    sheettest::WriteAll(good, "Anna,A1\r\nBob,b2\r\n");
    sheettest::WriteAll(semi, "Anna;A1\r\n");
    // Two of the four lines become badges. "No id" has a single field, and 100000000 has nine
    // digits of which the last eight are all 0, which is refused as an RFID.
    sheettest::WriteAll(mixed, "Cleo,C1\r\nNo id\r\nDan,D1\r\nNone,100000000\r\n");
    // The question counts the file's lines: a line need not make a badge.
    const auto ask = [](int lines, const std::string& path) {
        return "You choose to import the badge" + std::string(lines == 1 ? "" : "s") + " of " +
               std::to_string(lines) + (lines == 1 ? " line" : " lines") + " from " + path +
               ". Are you sure?";
    };
    struct Case {
        std::string path;
        int answer;
        std::vector<std::string> texts;
        // Tells whether Bob's RFID B2 is in the store after the case, not whether this case put it
        // there. It stays true from the first accepted import of good.csv on.
        bool imported;
    };
    // The cases share one store, so their order matters: good.csv is first declined, then
    // imported, and the third time both its lines are duplicates.
    const Case cases[] = {
        {m_dir / "none.csv",
         0,
         {"The badge list " + (m_dir / "none.csv") +
          " cannot be read: Error in opening file: No such file or directory"},
         false},
        {good, Controls::IDNO, {ask(2, good)}, false},
        {semi,
         Controls::IDYES,
         {ask(1, semi),
          "0 badges were imported; 1 line was skipped (see the log).\n\nline 1 contains wrong number of "
          "fields (1)"},
         false},
        {good, Controls::IDYES, {ask(2, good), "2 badges were imported."}, true},
        {good,
         Controls::IDYES,
         {ask(2, good),
          "0 badges were imported; 2 lines were skipped (see the log).\n\n"
          "Duplicate id, badge Anna already uses this neuron.\nDuplicate id, badge Bob already uses this "
          "neuron."},
         true},
        {mixed,
         Controls::IDYES,
         {ask(4, mixed),
          "2 badges were imported; 2 lines were skipped (see the log).\n\nline 2 contains wrong number of "
          "fields "
          "(1)\nline 4: \"100000000\" is no badge RFID (1 to 12 hexadecimal digits, the last 8 not all 0)"},
         true},
    };
    for (const Case& c : cases) {
        RunImport(*m_dialog, prompter, c.path, c.answer);
        EXPECT_EQ(prompter.Calls().front().text, "Import Files (*.csv *.CSV)");
        EXPECT_EQ(Boxes(prompter), c.texts) << c.path;
        EXPECT_EQ(store.FindByNeuron(0xB2) != 0, c.imported) << c.path;
    }
    sheettest::WriteAll(good, "Eve,E1\r\n");
    RunImport(*m_dialog, prompter, good, Controls::IDYES);
    EXPECT_EQ(Boxes(prompter), (std::vector<std::string>{ask(1, good), "1 badge was imported."}));
    // Beyond the first three reasons the summary says there are more.
    sheettest::WriteAll(good, "a\r\nb\r\nc\r\nd\r\n");
    RunImport(*m_dialog, prompter, good, Controls::IDYES);
    const std::vector<std::string> boxes = Boxes(prompter);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[1].ends_with("\nline 3 contains wrong number of fields (1)\n...")) << boxes[1];
}

// The import runs on a worker with a progress dialog that cancels it: cancelled while the
// badges are found, or with the dialog closed meanwhile, it leaves the store as it was.
TEST_F(EnrolmentDialog, ImportCancelledOrClosedLeavesTheStore) {
    const std::string list = m_dir / "list.csv";
    std::string text;
    // The number is written in decimal but read as hexadecimal: the first line gives 1048577,
    // taken as the RFID 0x1048577. All have seven digits, so different numbers stay different
    // RFIDs. The length of the list leaves time to cancel while the import is at work.
    for (int i = 1; i <= 20000; ++i)
        text += "Visitor " + std::to_string(i) + "," + std::to_string(0x100000 + i) + "\r\n";
    sheettest::WriteAll(list, text);
    std::string before;
    ASSERT_TRUE(store.Serialize(before));
    bool shot = false;
    // A person presses Cancel of the progress dialog once the badges are being found.
    prompter.QueueFile(list);
    prompter.QueueAnswer(Controls::IDYES);
    m_dialog->OnImport();
    ASSERT_NE(m_dialog->Importer(), nullptr);
    // The slot is connected after OnImport returned, which works because the change to Importing
    // arrives later, through the event loop. The connection is kept so that it can be cut before
    // the second import, which would otherwise be cancelled here and not by closing the dialog.
    const QMetaObject::Connection pressCancel =
        QObject::connect(m_dialog->Importer(), &Badges::CBadgeImport::stateChanged, m_dialog,
                         [&](Badges::CBadgeImport::State state) {
                             if (state != Badges::CBadgeImport::State::Importing) return;
                             QProgressDialog* progress = m_dialog->ImportProgress();
                             // A QProgressDialog stays hidden until its minimum duration has
                             // passed, so it is shown by hand for the screenshot and the mouse
                             // click.
                             progress->show();
                             Screenshot(progress, "badges_import_progress");
                             shot = true;
                             QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
                         });
    // Waiting for shot as well makes sure that the cancel was really pressed; an import that ended
    // without reaching Importing fails here.
    ASSERT_TRUE(WaitUntil([&] { return !m_dialog->Importer()->IsRunning() && shot; }));
    EXPECT_EQ(m_dialog->Importer()->GetState(), Badges::CBadgeImport::State::Cancelled);
    std::string after;
    ASSERT_TRUE(store.Serialize(after));
    EXPECT_EQ(after, before);
    EXPECT_EQ(Boxes(prompter).size(), 1u);  // the question; no summary

    // Closed while the badges are found: the import ends with the dialog, nothing is stored.
    QObject::disconnect(pressCancel);
    QObject::connect(m_dialog->Importer(), &Badges::CBadgeImport::stateChanged, m_dialog,
                     [&](Badges::CBadgeImport::State state) {
                         if (state == Badges::CBadgeImport::State::Importing)
                             m_dialog->CloseButton()->click();
                     });
    prompter.QueueFile(list);
    prompter.QueueAnswer(Controls::IDYES);
    m_dialog->OnImport();
    // The dialog is deleted once its import has ended, so the null QPointer is the sign that the
    // store can be compared. From here on the dialog must not be touched.
    ASSERT_TRUE(WaitUntil([&] { return m_dialog.isNull(); }));
    after.clear();
    ASSERT_TRUE(store.Serialize(after));
    EXPECT_EQ(after, before);
}

// Every control of the dialog, and every part of one a screen reader reaches, has a name.
TEST_F(EnrolmentDialog, EveryControlHasAName) {
    // A row is needed so that the table's cells and its Add button are part of the walk too.
    m_dialog->Table()->AddRow({"00C1", "Cand", {}});
    Settle();
    std::vector<QAccessibleInterface*> pending = {QAccessible::queryAccessibleInterface(m_dialog)};
    const std::set<QAccessible::Role> controls = {
        QAccessible::ComboBox,     QAccessible::PushButton, QAccessible::CheckBox, QAccessible::RadioButton,
        QAccessible::EditableText, QAccessible::Table,      QAccessible::List,     QAccessible::SpinBox};
    int checked = 0;
    while (!pending.empty()) {
        QAccessibleInterface* item = pending.back();
        pending.pop_back();
        if (!item) continue;
        // Children are queued before the item itself is judged, so controls below a plain
        // container or an invisible item are still reached. The null check above is needed because
        // an accessible child may be missing.
        for (int i = 0; i < item->childCount(); ++i) pending.push_back(item->child(i));
        if (!controls.count(item->role()) || item->state().invisible) continue;
        ++checked;
        QString name = item->text(QAccessible::Name);
        // A control without a name of its own may take it from the label related to it, as a
        // screen reader would.
        if (name.isEmpty() && !item->relations(QAccessible::Label).isEmpty())
            name = item->relations(QAccessible::Label)[0].first->text(QAccessible::Name);
        QObject* object = item->object();
        EXPECT_FALSE(name.isEmpty()) << item->role() << " "
                                     << (object ? object->metaObject()->className() : "?") << " "
                                     << (object ? object->objectName().toStdString() : "");
    }
    // Guards against a walk that finds hardly any controls and would pass without having checked
    // much.
    EXPECT_GT(checked, 10);
}

TEST_F(EnrolmentDialog, ClosingTellsTheOwnerOnceAndDropsLateReports) {
    Listen();
    QTest::keyClick(m_dialog, Qt::Key_Escape);  // ignored
    EXPECT_TRUE(m_dialog->isVisible());
    m_dialog->CloseButton()->setFocus();
    QTest::keyClick(m_dialog->CloseButton(), Qt::Key_Return);
    EXPECT_FALSE(m_dialog->isVisible());
    // The dialog is hidden but not yet deleted, so a report can still arrive; it is turned away
    // with 0 although nobody pressed Stop Listening.
    EXPECT_EQ(m_dialog->OnBadgeHeard(Report(0x99)), 0);  // reaches a closing dialog
    EXPECT_EQ(m_refreshes, 0);                           // the notice is queued
    Settle();
    EXPECT_EQ(m_refreshes, 1);
    EXPECT_TRUE(m_dialog.isNull());
}

}  // namespace
