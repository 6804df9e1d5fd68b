// The badge and pager pickers behind the rule tables' buttons, made by the program's chooser
// factory: checked from the stored lists, OK stores the new checks, Enter in the
// find box searches and keeps the container open, and a badge heard while the badge picker is
// open can be picked.
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>

#include "badges/badgepage.h"
#include "badges/pagerpage.h"
#include "controls/container.h"
#include "rules/rule_fixture.h"
#include "rules/rulechoices.h"
#include "shell/corvelapp.h"
#include "shell/lcpropertysheet.h"
#include "shell/pageslots.h"
#include "ui_fixture.h"

namespace badgetest {
namespace {

using rulestest::Field;
using rulestest::Make;

// The program's slot filling over the test's store, and rule tables whose choosers are the
// program's.
class Pickers : public ::testing::Test {
protected:
    void SetUp() override {
        site = rulestest::Site::Make(store);
        app = std::make_unique<CCorvelApp>(store, manager, prompter, "");
        sheet = std::make_unique<CLCPropertySheet>(store, manager, prompter, *app);
        FillSheetSlots(*sheet, PageContext{store, manager, prompter, &MakeProgramChooser});
    }
    void TearDown() override {
        sheet.reset();
        app.reset();
    }
    // Presses the row's button and acts on the page in its container.
    template <class Page>
    void Pick(CListEXIconButton* button, const char* caption,
              const std::function<void(Page&, CContainer&)>& act) {
        bool opened = false;
        rulestest::WhenModal([&](QWidget* modal) {
            auto* container = qobject_cast<CContainer*>(modal);
            ASSERT_NE(container, nullptr);
            opened = true;
            EXPECT_EQ(container->windowTitle(), caption);
            auto* page = dynamic_cast<Page*>(container->GetPage());
            ASSERT_NE(page, nullptr);
            EXPECT_TRUE(page->InSelectionMode());
            act(*page, *container);
            if (container->isVisible()) container->reject();
        });
        QTest::mouseClick(button, Qt::LeftButton);
        rulestest::Settle();
        EXPECT_TRUE(opened);
    }
    static std::string Checks(const CGroupedListPage& page) {
        std::string checks;
        for (const auto& entry : page.Form().Entries().Items()) checks += entry.flag ? '1' : '0';
        return checks;
    }
    // A press in the row's check box, as the mouse makes it.
    static void ClickCheck(CTransparentListCtrl* list, int row) {
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(rect.left() + 6, rect.center().y()));
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                            QPoint(rect.left() + 6, rect.center().y()));
    }

    CCache store;
    rulestest::Site site;
    testsupport::CScriptedPrompter prompter;
    RavikNG::CReaderManager manager{store};
    std::unique_ptr<CCorvelApp> app;
    std::unique_ptr<CLCPropertySheet> sheet;
};

TEST_F(Pickers, BadgePickerOfARule) {
    const uint32_t second = Make(store, "RavikBadge", {{"Name", "Badge 2"}, {"Neuron", "000000000102"}});
    const uint32_t rule = rulestest::MakeRule(
        store, site.readerA, {{"Name", "Door"}, {"Event", "1"}, {"Objects", std::to_string(site.badge)}});
    rulestest::RfDialog d(store, site.readerA, "Admin", rulestest::kTableSize, &MakeProgramChooser);
    d.Show();
    d.Add(rule);
    store.SetInt(1, "AutoEnroll", 1);
    Pick<CBadgePage>(
        d.Button(0, Rules::kBadgesColumn), "Select Badges", [&](CBadgePage& page, CContainer& container) {
            EXPECT_EQ(page.GetChosen(), std::vector<uint32_t>{site.badge});
            EXPECT_EQ(Checks(page), "10");
            EXPECT_EQ(page.RecordList()->model()->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
            // Enter in the find box searches and keeps the container open.
            page.FindEdit()->setFocus();
            page.FindEdit()->setText("badge 2");
            QTest::keyClick(page.FindEdit(), Qt::Key_Return);
            EXPECT_TRUE(container.isVisible());
            EXPECT_EQ(page.SelectedRecordRows(), std::vector<int>{1});
            // A badge heard while the picker is open is enrolled, listed and can be picked.
            RavikNG::BadgeEvent heard;
            heard.badgeId = 0x777;
            d.table->NotifyOpenSelector(heard);
            const uint32_t enrolled = store.FindByNeuron(0x777);
            ASSERT_NE(enrolled, 0u);
            const int row = page.Form().Entries().Find(enrolled);
            ASSERT_EQ(row, 2);
            ClickCheck(page.RecordList(), 0);  // unchecks badge 1
            ClickCheck(page.RecordList(), row);
            ClickCheck(page.GroupList(), 1);  // the empty group
            Screenshot(&container, "badge_picker");
            container.OkButton()->click();
        });
    EXPECT_EQ(Field(store, rule, "Objects"),
              std::to_string(site.emptyGroup) + " " + std::to_string(store.FindByNeuron(0x777)));
    (void)second;
}

TEST_F(Pickers, PagerPickerOfAnEspaRule) {
    const uint32_t allPagers =
        Make(store, "Group", {{"Name", "All Pagers"}, {"MembersPID", "Ravik ESPA Pager"}, {"IsAll", "1"}});
    const uint32_t group = Make(store, "Group", {{"Name", "Ward"}, {"MembersPID", "Ravik ESPA Pager"}});
    const uint32_t p25 = Make(store, "Ravik ESPA Pager", {{"Name", "P25"}, {"Neuron", "25"}});
    const uint32_t p26 = Make(store, "Ravik ESPA Pager", {{"Name", "P26"}, {"Neuron", "26"}});
    const uint32_t p30 = Make(store, "Ravik ESPA Pager", {{"Name", "P30"}, {"Neuron", "30"}});
    store.AddToGroup(group, p25);
    store.AddToGroup(group, p26);
    // Stored with the pager before the group: the picker puts the group in front.
    const uint32_t rule =
        rulestest::MakeRule(store, site.espa,
                            {{"Name", "Call"},
                             {"Event", "1"},
                             {"EventData", "1"},
                             {"EspaPagers", std::to_string(p30) + " " + std::to_string(group)}},
                            true);
    rulestest::EspaDialog d(store, site.espa, "Admin", rulestest::kTableSize, &MakeProgramChooser);
    d.Show();
    d.Add(rule);
    Pick<CPagerPage>(
        d.Button(0, Rules::kPagersColumn), "Select Pagers", [&](CPagerPage& page, CContainer& container) {
            EXPECT_EQ(page.GetChosen(), (std::vector<uint32_t>{group, p30}));
            EXPECT_EQ(page.CurrentGroup(), allPagers);
            EXPECT_EQ(Checks(page), "111");
            ASSERT_EQ(page.Groups().size(), 2u);
            EXPECT_EQ(page.Groups()[1].flag, 1u);
            ClickCheck(page.RecordList(), 2);  // P30 leaves
            EXPECT_EQ(Checks(page), "110");
            ClickCheck(page.RecordList(), 0);  // P25 is the checked group's: refused
            // The picker answers through the table's prompter.
            EXPECT_EQ(d.Boxes(), std::vector<std::string>{
                                     "Can not uncheck item because it is checked by another group"});
            Screenshot(&container, "pager_picker");
            container.OkButton()->click();
        });
    EXPECT_EQ(Field(store, rule, "EspaPagers"), std::to_string(group));
    // Cancel writes nothing.
    Pick<CPagerPage>(d.Button(0, Rules::kPagersColumn), "Select Pagers",
                     [&](CPagerPage& page, CContainer& container) {
                         ClickCheck(page.GroupList(), 1);
                         container.CancelButton()->click();
                     });
    EXPECT_EQ(Field(store, rule, "EspaPagers"), std::to_string(group));
}

// An ESPA rule that picks pager 25 and a pager group is built into the ESPA image; the layout
// reader of the image tests finds their numbers, read as decimal, in the pager table.
TEST_F(Pickers, PickedPagersReachTheEspaImage) {
    Make(store, "Group", {{"Name", "All Pagers"}, {"MembersPID", "Ravik ESPA Pager"}, {"IsAll", "1"}});
    const uint32_t ward = Make(store, "Group", {{"Name", "Ward"}, {"MembersPID", "Ravik ESPA Pager"}});
    for (const char* number : {"26", "27"}) {
        const uint32_t pager =
            Make(store, "Ravik ESPA Pager", {{"Name", std::string("P") + number}, {"Neuron", number}});
        store.AddToGroup(ward, pager);
    }
    const uint32_t p25 = Make(store, "Ravik ESPA Pager", {{"Name", "P25"}, {"Neuron", "25"}});
    Make(store, "Ravik ESPA Pager", {{"Name", "P31"}, {"Neuron", "31"}});
    const uint32_t rule = rulestest::MakeRule(
        store, site.espa, {{"Name", "Call"}, {"Event", "1"}, {"EventData", "1"}, {"EspaPagers", ""}}, true);
    rulestest::EspaDialog d(store, site.espa, "Admin", rulestest::kTableSize, &MakeProgramChooser);
    d.Show();
    d.Add(rule);
    Pick<CPagerPage>(d.Button(0, Rules::kPagersColumn), "Select Pagers",
                     [&](CPagerPage& page, CContainer& container) {
                         ClickCheck(page.GroupList(), 1);  // Ward
                         ClickCheck(page.RecordList(), page.Form().Entries().Find(p25));
                         container.OkButton()->click();
                     });
    ASSERT_EQ(Field(store, rule, "EspaPagers"), std::to_string(ward) + " " + std::to_string(p25));

    std::string text;
    ASSERT_TRUE(store.Serialize(text));
    const QString out = testsupport::TestOutputDir();
    QFile file(out + "/picked-pagers-store.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.data(), static_cast<qint64>(text.size()));
    file.close();
    QProcess kit;
    kit.setProcessChannelMode(QProcess::MergedChannels);
    kit.start(CORVEL_TESTKIT_PATH,
              {"build-image", file.fileName(), QString::number(site.espa), out + "/picked-pagers.bin"});
    ASSERT_TRUE(kit.waitForFinished(60000));
    ASSERT_EQ(kit.exitCode(), 0) << kit.readAll().toStdString();
    QProcess read;
    read.setProcessChannelMode(QProcess::MergedChannels);
    read.start("/usr/bin/python3",
               {"-c",
                "import sys; sys.path.insert(0, sys.argv[1]); from test_image_build import read_espa; "
                "print(sorted(p[0] for p in read_espa(open(sys.argv[2], 'rb').read())['pagers'] if p[0]))",
                QStringLiteral(CORVEL_SOURCE_DIR) + "/tests/scripts", out + "/picked-pagers.bin"});
    ASSERT_TRUE(read.waitForFinished(60000));
    EXPECT_EQ(read.readAll().trimmed().toStdString(), "[25, 26, 27]");
}

}  // namespace
}  // namespace badgetest
