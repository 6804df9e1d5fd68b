// The pagers page and the pager dialog offscreen: the lists, sorts, find, adding, changing and
// deleting pagers, a number another record holds, and the dialog's checks.
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <memory>

#include "badges/addpagerdlg.h"
#include "badges/pagerpage.h"
#include "controls/iconbutton.h"
#include "controls/qtext.h"
#include "controls/transparentctrls.h"
#include "ui_fixture.h"

namespace badgetest {
namespace {

using testsupport::OnNextModal;

// The fixture of the pager tests. SetUp makes the System record and the all-pagers group; a test
// then adds its own groups and pagers and calls Open last, so that the page reads a filled store.
// A record changed in the store behind an open page needs another OnSetActive before the list is
// read.
class PagerPageTest : public ::testing::Test, protected PageServices {
protected:
    void SetUp() override {
        make.System();
        all = Group("All Pagers", true);
    }
    uint32_t Group(const char* name, bool isAll = false) {
        return make.Group(name, Ravik2::RecordType::Pager, isAll);
    }
    // A null number stands for a pager without one and is passed on as an empty text.
    uint32_t Pager(const std::string& name, const char* number) {
        return make.Pager(name, number ? number : "");
    }
    void Open() {
        page = std::make_unique<CPagerPage>(context);
        page->resize(CPropertyPage::kPageSize);
        ASSERT_TRUE(page->CreatePageWindow());
        ASSERT_TRUE(page->OnSetActive());
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    }
    QAbstractItemModel* Pagers() const { return page->RecordList()->model(); }
    QStringList Column(int column) const {
        QStringList texts;
        for (int row = 0; row < Pagers()->rowCount(); ++row)
            texts << Pagers()->index(row, column).data().toString();
        return texts;
    }
    QStringList GroupNames() const {
        QStringList names;
        for (const auto& row : page->Groups()) names << ToQ(row.name);
        return names;
    }
    void ChooseGroup(uint32_t group) {
        // Clicks the row that holds the group. An unknown group gets no click, and the assertion
        // after the loop then fails unless it was already the current one.
        for (size_t row = 0; row < page->Groups().size(); ++row)
            if (page->Groups()[row].group == group) {
                const QRect rect =
                    page->GroupList()->visualRect(page->GroupList()->model()->index(int(row), 0));
                QTest::mouseClick(page->GroupList()->viewport(), Qt::LeftButton, Qt::NoModifier,
                                  rect.center());
            }
        ASSERT_EQ(page->CurrentGroup(), group);
    }
    static void ClickHeader(CTransparentListCtrl* list, int section) {
        QHeaderView* header = list->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
    }
    std::string Text(uint32_t id, const char* key) {
        std::string text;
        store.GetString(id, key, text);
        return text;
    }
    // Answers the next pager dialog with a name and a number.
    void AnswerDialog(const char* name, const char* number) {
        // Must be queued before the call that opens the dialog, because that call returns only
        // after the dialog has closed. The two pointers are captured as they are, so the texts
        // must live until then; the callers pass literals. The cast is unchecked: the next modal
        // window has to be the pager dialog.
        OnNextModal([name, number](QDialog& dialog) {
            auto& pager = static_cast<CAddPagerDlg&>(dialog);
            pager.NameEdit()->setText(name);
            pager.NumberEdit()->setText(number);
            pager.accept();
        });
    }

    uint32_t all = 0;
    std::unique_ptr<CPagerPage> page;
};

// The pagers are made in the order Nurse, Alarm, Zulu, which is neither ascending nor descending,
// so each order checked below must come from a sort.
TEST_F(PagerPageTest, ListsSortsAndFinds) {
    const uint32_t p25 = Pager("Nurse", "25");
    Pager("Alarm", nullptr);
    Pager("Zulu", "2500");
    Open();
    EXPECT_EQ(GroupNames(), QStringList{"All Pagers"});
    EXPECT_EQ(page->GroupList()->SelectedRow(), 0);
    EXPECT_EQ(page->CountText()->text(), "Number of Pagers:3");
    EXPECT_EQ(Pagers()->columnCount(), 2);
    EXPECT_EQ(Pagers()->headerData(1, Qt::Horizontal).toString(), "ID");
    EXPECT_EQ(Column(0), (QStringList{"Alarm", "Nurse", "Zulu"}));
    // A pager without a number shows six zeros, while a stored number shows all its twelve digits.
    EXPECT_EQ(Column(1), (QStringList{"000000", "000000000025", "000000002500"}));
    ClickHeader(page->RecordList(), 0);  // a fresh list is ascending: descending now
    EXPECT_EQ(Column(0), (QStringList{"Zulu", "Nurse", "Alarm"}));
    ClickHeader(page->RecordList(), 1);  // by number ascending, no number first
    EXPECT_EQ(Column(0), (QStringList{"Alarm", "Nurse", "Zulu"}));
    // Entry 1 searches by number. Only row 1 is selected for 25, although 2500 in row 2 begins
    // with the same digits.
    page->FindField()->setCurrentIndex(1);
    page->FindEdit()->setText("25");
    page->OnFind();
    EXPECT_EQ(page->SelectedRecordRows(), std::vector<int>{1});
    EXPECT_EQ(page->Form().Entries().GetRecord(1), p25);
    // No pager has 77, so the search ends in a message.
    page->FindEdit()->setText("77");
    page->OnFind();
    EXPECT_EQ(prompter.TakeTexts(), std::vector<std::string>{"Fail to find RFID"});
    const struct {
        QWidget* widget;
        const char* name;
    } names[] = {{page->NewGroupButton(), "New Group"},   {page->DeleteGroupButton(), "Delete Group"},
                 {page->AddRecordsButton(), "Add Pager"}, {page->DeleteRecordsButton(), "Delete Pagers"},
                 {page->GroupList(), "Pager groups"},     {page->RecordList(), "Pagers of the group"}};
    for (const auto& n : names) EXPECT_EQ(AccessibleName(n.widget), n.name) << n.name;
    Screenshot(page.get(), "pagers_page");
}

TEST_F(PagerPageTest, WaitTextAboveFiveHundredPagers) {
    // 501 is the first count above five hundred. The pagers have no numbers, so none can clash
    // with another.
    for (int i = 0; i < 501; ++i) Pager(std::string("P").append(std::to_string(i)), nullptr);
    Open();
    // The wait text is replaced before the click returns, so reading the label afterwards would
    // miss it. The recorder is attached before the click, and its first entry is what was painted
    // while the sort ran.
    PaintedTexts painted(page->CountText());
    ClickHeader(page->RecordList(), 0);
    ASSERT_FALSE(painted.texts.isEmpty());
    EXPECT_EQ(painted.texts.front(), "Sorting... Please wait");
    EXPECT_EQ(page->CountText()->text(), "Number of Pagers:501");
}

TEST_F(PagerPageTest, GroupsMenusAddAndDelete) {
    const uint32_t g = Group("G");
    const uint32_t h = Group("H");
    const uint32_t a = Pager("a", "1"), b = Pager("b", "2");
    store.AddToGroup(g, a);
    Open();
    EXPECT_EQ(GroupNames(), (QStringList{"All Pagers", "G", "H"}));
    // The first click sorts ascending and the second descending, unlike the pager list, where the
    // first click on the name already turns the order round. The all-pagers group stays on top
    // both times.
    for (const QStringList& names :
         {QStringList{"All Pagers", "G", "H"}, QStringList{"All Pagers", "H", "G"}}) {
        ClickHeader(page->GroupList(), 0);
        EXPECT_EQ(GroupNames(), names);
    }
    // The caller owns the menu, hence the unique_ptr. With all pagers shown the first action is
    // disabled; with G shown it is enabled.
    std::unique_ptr<QMenu> menu(page->BuildContextMenu(0));
    EXPECT_FALSE(menu->actions()[0]->isEnabled());
    QStringList targets;
    for (QAction* action : menu->actions()[1]->menu()->actions()) targets << action->text();
    // The targets follow the order the group list has now, H before G, and leave out the
    // all-pagers group.
    EXPECT_EQ(targets, (QStringList{"H", "G"}));
    ChooseGroup(g);
    menu.reset(page->BuildContextMenu(0));
    EXPECT_TRUE(menu->actions()[0]->isEnabled());
    // G is the group shown and is no target for its own pagers, so only H remains.
    EXPECT_EQ(menu->actions()[1]->menu()->actions().size(), 1);
    // A pager added while G is shown belongs to G and to all pagers.
    AnswerDialog("c", "3");
    page->OnAddRecords();
    // The lookup takes the stored digits as hexadecimal. For 3 both readings agree, but pager 40
    // would have to be looked up as 0x40.
    const uint32_t c = store.FindByNeuron(0x3);
    ASSERT_NE(c, 0u);
    EXPECT_TRUE(store.IsInGroup(g, c));
    EXPECT_TRUE(store.IsInGroup(all, c));
    EXPECT_FALSE(store.IsInGroup(h, c));
    // b belongs to no group but the all-pagers one, so it is not listed while G is shown.
    EXPECT_EQ(Column(0), (QStringList{"a", "c"}));
    // Pagers deleted while a small group is shown leave the store.
    page->RecordList()->selectAll();
    // Sent as a key press to the list, so the test covers the shortcut as well as the deletion. b
    // is not in the list and therefore not selected, which is why it survives.
    QTest::keyClick(page->RecordList(), Qt::Key_Delete);
    EXPECT_FALSE(store.Exists(a));
    EXPECT_FALSE(store.Exists(c));
    EXPECT_TRUE(store.Exists(b));
    // Deleting the shown group shows all pagers.
    page->OnDeleteGroup();
    EXPECT_FALSE(store.Exists(g));
    EXPECT_EQ(page->CurrentGroup(), all);
    EXPECT_EQ(Column(0), QStringList{"b"});
}

// Deleting pagers or a pager group that an ESPA rule pages names the rule and its master first;
// No keeps everything, Yes takes them out of the rule in the same save.
TEST_F(PagerPageTest, DeletingWhatARuleUsesNamesTheRuleFirst) {
    // The rule lists a, b and the group by their ids, separated by blanks. Deleting a must leave
    // "b g" in that text, and deleting the group after it must leave only b. The pager b is in no
    // group but the all-pagers one, so selecting every row while Ward is shown takes a alone.
    const uint32_t g = Group("Ward");
    const uint32_t a = Pager("a", "1"), b = Pager("b", "2");
    store.AddToGroup(g, a);
    const uint32_t hub = make.Device("Ravik ESPA", "Hub");
    const std::string pagers = std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(g);
    const uint32_t rule = make.Record(
        "EspaLPTrigger", {{"Name", "Call"}, {"Master", std::to_string(hub)}, {"EspaPagers", pagers}});
    Open();
    ChooseGroup(g);
    const std::string question =
        "a is used by 1 rule or action:\n\nRule Call of master Hub\n\nIf you go on, it is taken out of "
        "them; a rule or action left with nothing it needs must be completed on the Rules page before the "
        "next Download LP. Are you sure?";
    page->RecordList()->selectAll();
    // No answer is queued, and the prompter then answers No. The rule's text must stay as it was,
    // not only the pager.
    page->OnDeleteRecords();  // answered No
    EXPECT_EQ(prompter.TakeTexts(), std::vector<std::string>{question});
    EXPECT_TRUE(store.Exists(a));
    EXPECT_EQ(Text(rule, "EspaPagers"), pagers);
    // One queued answer serves one question, so the group's deletion below queues its own.
    prompter.QueueAnswer(Controls::IDYES);
    page->RecordList()->selectAll();
    page->OnDeleteRecords();
    EXPECT_EQ(prompter.TakeTexts().size(), 1u);
    EXPECT_FALSE(store.Exists(a));
    EXPECT_EQ(Text(rule, "EspaPagers"), std::to_string(b) + " " + std::to_string(g));
    prompter.QueueAnswer(Controls::IDYES);
    page->OnDeleteGroup();
    // Taking the texts empties the prompter, so they are kept in a variable to check both their
    // count and their wording. The count is asserted first, because the next line reads the first
    // element.
    const std::vector<std::string> boxes = prompter.TakeTexts();
    ASSERT_EQ(boxes.size(), 1u);
    // The first 33 characters are the sentence up to and including its colon; the rest of the
    // question is checked in full above for the pager.
    EXPECT_EQ(boxes[0].substr(0, 33), "Ward is used by 1 rule or action:");
    EXPECT_FALSE(store.Exists(g));
    EXPECT_EQ(Text(rule, "EspaPagers"), std::to_string(b));
    // A pager no rule uses goes without a question.
    ChooseGroup(all);
    page->RecordList()->selectAll();
    // Takes b, the last pager left, out of the rule directly in the store. It is still selected
    // for deletion, but no rule names it any more.
    store.SetString(rule, "EspaPagers", "");
    page->OnDeleteRecords();
    EXPECT_TRUE(prompter.TakeTexts().empty());
    EXPECT_FALSE(store.Exists(b));
}

// A number another record holds is not stored; the message names the number and the holder.
TEST_F(PagerPageTest, NumberHeldByAnotherRecordIsReported) {
    // Nurse holds 25 throughout and is checked again at the end: a refused number must not be
    // taken from its holder.
    const uint32_t nurse = Pager("Nurse", "25");
    const uint32_t other = Pager("Porter", "30");
    // badge 0x40 reads as pager 40
    make.Record(Ravik2::RecordType::Badge, {{"Name", "Visitor"}, {"Neuron", "000000000040"}});
    Open();
    const struct {
        uint32_t pager;  // 0: added
        const char* number;
        const char* message;
        const char* kept;  // the pager's stored Neuron afterwards
    } cases[] = {
        {0, "25", "The pager number 25 is already used by Nurse; it was not stored.", ""},
        {0, "40", "The pager number 40 is already used by Visitor; it was not stored.", ""},
        {other, "25", "The pager number 25 is already used by Nurse; it was not stored.", "000000000030"},
        {other, "40", "The pager number 40 is already used by Visitor; it was not stored.", "000000000030"},
        {other, "31", nullptr, "000000000031"},
    };
    // The order of the cases matters: Porter is changed to 31 only in the last one, because the
    // two before it expect to find 30 kept.
    for (const auto& c : cases) {
        // An existing pager is answered with the name it already has, so only its number changes.
        AnswerDialog(c.pager ? "Porter" : "New", c.number);
        if (c.pager) {
            // OnRecordParameters takes no argument; the row it works on is the one the menu was
            // just built for.
            page->BuildContextMenu(page->Form().Entries().Find(c.pager));
            page->OnRecordParameters();
        } else {
            page->OnAddRecords();
        }
        const auto texts = prompter.TakeTexts();
        // The message names the number as typed, 25, not in its stored form of twelve digits. A
        // case without a message must leave the prompter empty.
        EXPECT_EQ(texts, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{})
            << c.number;
        CDWordArray pagers;
        store.GetIdsOfType("Ravik ESPA Pager", pagers);
        // An added pager exists even when its number was refused: it is stored with an empty one.
        // It is taken to be the last id in the list, as the newest record of its type.
        const uint32_t id = c.pager ? c.pager : pagers.back();
        EXPECT_EQ(Text(id, "Neuron"), c.kept) << c.number;
        if (!c.pager) {
            // Nurse and Porter both have numbers, so exactly one row of zeros means that the new
            // pager is listed, and listed once.
            EXPECT_EQ(Column(1).count("000000"), 1) << "kept without a number";
        }
        // Removes the added pager so that the next case starts from Nurse and Porter again. This
        // bypasses the page, so OnSetActive follows to bring the list back in line with the store.
        if (!c.pager) store.DeleteObject(id);
        page->OnSetActive();
    }
    EXPECT_EQ(Text(nurse, "Neuron"), "000000000025");
}

// Works on the dialog alone, without a page. One dialog object serves all cases, so each run sets
// both fields and nothing of the case before counts.
TEST_F(PagerPageTest, DialogChecksTheNumber) {
    const uint32_t blank = Pager("Blank", nullptr);
    CAddPagerDlg dialog(context);
    dialog.SetRow(Badges::CPagerForm(store).Load(blank));
    // A pager without a number opens as 0, which is itself a number OK accepts.
    EXPECT_EQ(dialog.NumberEdit()->text(), "0");
    // Both ends of the range, 0 and 10000, pass, and 10001 is the first number above it. A text
    // that is not plain digits gets the other message, the minus sign included. The name is not
    // checked: an empty one passes with 7.
    const struct {
        const char* name;
        const char* number;
        bool accepted;
        const char* message;
    } cases[] = {
        {"a", "0", true, nullptr},
        {"b", "10000", true, nullptr},
        {"", "7", true, nullptr},
        {"c", "10001", false, "The ID must be a number from 0 to 10000."},
        {"d", "abc", false, "The ID must be a whole number without sign."},
        {"e", "-1", false, "The ID must be a whole number without sign."},
    };
    for (const auto& c : cases) {
        bool shown = false;
        OnNextModal([&](QDialog&) {
            Activate(&dialog);
            dialog.NameEdit()->setText(c.name);
            dialog.NumberEdit()->setText(c.number);
            // Enter is pressed in the name field, so finding the focus in the number field
            // afterwards shows that the refusal moved it there.
            QTest::keyClick(dialog.NameEdit(), Qt::Key_Return);
            // A refused dialog is still open at this point, an accepted one is already hidden. The
            // flag carries this out of the handler to the checks after exec.
            shown = dialog.isVisible();
            if (shown) {
                EXPECT_EQ(QApplication::focusWidget(), dialog.NumberEdit()) << c.number;
                // The refused text stays in the field, so the operator can correct it instead of
                // typing it again.
                EXPECT_EQ(dialog.NumberEdit()->text(), c.number);
                Screenshot(&dialog, "pager_dialog_refused");
            }
        });
        const int result = dialog.exec();
        EXPECT_EQ(result == QDialog::Accepted, c.accepted) << c.number;
        EXPECT_EQ(shown, !c.accepted) << c.number;
        const auto texts = prompter.TakeTexts();
        EXPECT_EQ(texts, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
        if (c.accepted) {
            // The dialog hands the number back as typed; the padding to twelve digits comes only
            // with the save.
            EXPECT_EQ(dialog.GetRow().number, c.number);
        }
    }
    EXPECT_EQ(AccessibleName(dialog.NameEdit()), "Pager Name");
    EXPECT_EQ(AccessibleName(dialog.NumberEdit()), "ID");
}

// OK without a change keeps a name longer than the dialog's field (32767 characters) whole.
TEST_F(PagerPageTest, OkKeepsANameLongerThanTheFieldWhole) {
    // 40000 characters are 7233 more than the field can hold, so writing back the field's text
    // would shorten the stored name.
    const std::string longName(40000, 'p');
    const uint32_t pager = Pager(longName, "25");
    Open();
    int shown = 0;
    // The handler changes nothing before it accepts. It notes the length of the field's text,
    // which proves that the dialog really held the shortened name.
    OnNextModal([&shown](QDialog& dialog) {
        shown = static_cast<int>(static_cast<CAddPagerDlg&>(dialog).NameEdit()->text().size());
        dialog.accept();
    });
    page->BuildContextMenu(0);
    // Returns only after the handler has closed the dialog, so the length is set when the next
    // line reads it.
    page->OnRecordParameters();
    EXPECT_EQ(shown, 32767);
    EXPECT_EQ(Text(pager, "Name"), longName);
    EXPECT_EQ(Text(pager, "Neuron"), "000000000025");
}

// Both fields are changed before the dialog is rejected, so a write of either one would show in
// the store.
TEST_F(PagerPageTest, CancelLeavesThePagerUnchanged) {
    const uint32_t pager = Pager("Nurse", "25");
    Open();
    OnNextModal([](QDialog& dialog) {
        auto& pagerDialog = static_cast<CAddPagerDlg&>(dialog);
        pagerDialog.NameEdit()->setText("Other");
        pagerDialog.NumberEdit()->setText("26");
        dialog.reject();
    });
    page->BuildContextMenu(0);
    page->OnRecordParameters();
    EXPECT_EQ(Text(pager, "Name"), "Nurse");
    EXPECT_EQ(Text(pager, "Neuron"), "000000000025");
}

}  // namespace
}  // namespace badgetest
