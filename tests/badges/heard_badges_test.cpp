// Badges heard by readers on the badges page: automatic enrolment, the listening enrolment
// dialog, one report reaching two pages, and "Last Seen" redrawn at the tick.
#include "badges/addbadgedlg.h"
#include "badges/listctrladdbadges.h"
#include "controls/container.h"
#include "page_fixture.h"

namespace badgetest {
namespace {

using testsupport::OnNextModal;

class HeardBadges : public BadgePageTest {
protected:
    int BadgeCount() {
        CDWordArray badges;
        store.GetIdsOfType("RavikBadge", badges);
        return static_cast<int>(badges.size());
    }
};

TEST_F(HeardBadges, AutomaticEnrolment) {
    Open(3);
    store.SetInt(1, "AutoEnroll", 1);
    const struct {
        const char* what;
        uint32_t id;
        uint32_t record;  // the report's badgeRecord
        const char* neuron;
        const char* name;  // nullptr: nothing created
        int rows;
    } cases[] = {
        {"new", 0x1234, 0, "000000001234", "Badge[00001234]", 4},
        {"new", 0x12345678, 0, "000012345678", "Badge[12345678]", 5},
        {"id 0", 0, 0, "000000000000", "Badge[00000000]", 6},
        {"top bit", 0x80001234, 0, "000080001234", "Badge[80001234]", 7},
        {"known", 0x1000, 1, nullptr, nullptr, 7},
        {"queued twice", 0x80001234, 0, nullptr, nullptr, 7},
    };
    for (const auto& c : cases) {
        const int before = BadgeCount();
        page->AddHeardBadge(Report(c.id, c.record ? ids.badges[0] : 0));
        EXPECT_EQ(Rows(), c.rows) << c.what;
        if (!c.name) {
            EXPECT_EQ(BadgeCount(), before) << c.what;
            continue;
        }
        ASSERT_EQ(BadgeCount(), before + 1) << c.what;
        const uint32_t badge = page->Form().Entries().GetRecord(Rows() - 1);
        EXPECT_EQ(Text(badge, "Neuron"), c.neuron);
        EXPECT_EQ(Text(badge, "Name"), c.name);
        EXPECT_EQ(Text(badge, "Expiry"), "255");
    }
    // The count text follows at the tick.
    EXPECT_EQ(page->CountText()->text(), "Number of badges 3");
    page->OnTick();
    EXPECT_EQ(page->CountText()->text(), "Number of badges 7");
}

TEST_F(HeardBadges, AnotherGroupOrEnrolmentOffLeavesTheList) {
    Open(3);
    store.SetInt(1, "AutoEnroll", 1);
    ChooseGroup(ids.g1);
    page->AddHeardBadge(Report(0x4321));
    EXPECT_NE(store.FindByNeuron(0x4321), 0u);
    EXPECT_EQ(Rows(), 1);
    ChooseGroup(ids.all);
    EXPECT_EQ(Rows(), 4);
    // With enrolment off nothing is created; the listening enrolment dialog gets the report.
    store.SetInt(1, "AutoEnroll", 0);
    for (const char* type : Ravik2::kDeviceTypeNames) store.AddTypeName(type);
    store.CreateRecord("Ravik RF RDR");  // listening needs a reader
    page->AddRecordsButton()->click();
    CAddBadgeDlg* dialog = page->EnrolmentDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->OnListen();
    ASSERT_TRUE(dialog->IsListening());
    page->AddHeardBadge(Report(0x5555));
    EXPECT_EQ(store.FindByNeuron(0x5555), 0u);
    EXPECT_EQ(Rows(), 4);
    EXPECT_EQ(dialog->Table()->model()->rowCount(), 1);
    dialog->OnClose();
    Settle();
}

// Automatic enrolment turned on or off while the enrolment dialog listens: a badge becomes either
// a stored badge or a candidate row, never both, and a candidate's typed name is kept.
TEST_F(HeardBadges, AutomaticEnrolmentAndTheListeningDialog) {
    Open(3);
    for (const char* type : Ravik2::kDeviceTypeNames) store.AddTypeName(type);
    store.CreateRecord("Ravik RF RDR");
    page->AddRecordsButton()->click();
    CAddBadgeDlg* dialog = page->EnrolmentDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->OnListen();
    ASSERT_TRUE(dialog->IsListening());
    CListCtrlAddBadges& table = *dialog->Table();

    // Turned on while listening: the new badge is enrolled and offered as no candidate.
    store.SetInt(1, "AutoEnroll", 1);
    page->AddHeardBadge(Report(0x7001));
    EXPECT_NE(store.FindByNeuron(0x7001), 0u);
    EXPECT_EQ(table.GetItemCount(), 0);

    // Heard while off, then on: the candidate row keeps it, with the name typed into it.
    store.SetInt(1, "AutoEnroll", 0);
    page->AddHeardBadge(Report(0x7002));
    ASSERT_EQ(table.GetItemCount(), 1);
    Badges::Enrolment::Candidate typed = table.RowValues(0);
    typed.name = "Typed";
    table.SetRowValues(0, typed);
    store.SetInt(1, "AutoEnroll", 1);
    const int before = BadgeCount();
    page->AddHeardBadge(Report(0x7002));
    EXPECT_EQ(BadgeCount(), before);
    dialog->OnAddAll();
    EXPECT_TRUE(prompter.TakeTexts().empty());  // no "Duplicate id"
    const uint32_t badge = store.FindByNeuron(0x7002);
    ASSERT_NE(badge, 0u);
    EXPECT_EQ(Text(badge, "Name"), "Typed");
    dialog->OnClose();
    Settle();
}

// A report made before its badge existed reaches this page and a badge chooser in a container:
// one record, listed once in each.
TEST_F(HeardBadges, OneReportToTwoPagesMakesOneBadge) {
    Open(2);
    store.SetInt(1, "AutoEnroll", 1);
    CBadgePage second(context);
    second.SetClock([this] { return now; });
    CContainer container("Badges", nullptr, 0, &second);
    OnNextModal([&](QDialog&) {
        ASSERT_TRUE(second.HasWindow());
        const RavikNG::BadgeEvent report = Report(0xABCDEF);
        page->AddHeardBadge(report);
        container.ForwardHeardBadge(report);
        page->AddHeardBadge(report);
        EXPECT_EQ(BadgeCount(), 3);
        EXPECT_EQ(second.Form().Entries().Size(), 3);
        EXPECT_EQ(Rows(), 3);
    });
    container.exec();
    EXPECT_EQ(store.FindByNeuron(0xABCDEF), page->Form().Entries().GetRecord(2));
}

TEST_F(HeardBadges, LastSeenRedrawnWithinFiveThousandSeconds) {
    Open(4);
    store.SetInt(ids.badges[1], "LastSeen", static_cast<int>(now - 4999));
    store.SetInt(ids.badges[2], "LastSeen", static_cast<int>(now - 5000));
    store.SetInt(ids.badges[3], "LastSeen", static_cast<int>(now));
    int redrawn = 0;
    QObject::connect(Badges(), &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& first, const QModelIndex& last) {
                         redrawn += last.row() - first.row() + 1;
                         EXPECT_NE(first.row(), 2);
                     });
    EXPECT_EQ(page->OnTick(), 2);
    EXPECT_EQ(redrawn, 2);
    EXPECT_EQ(Cell(1, 3), "06:35:13");
    page->ClearBadges();  // the program is closing
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(page->GroupList()->model()->rowCount(), 0);
}

}  // namespace
}  // namespace badgetest
