// The badges page in slot 1 of the main sheet, as the program fills its slots, against the
// device simulator: an unknown badge a reader reports is enrolled (automatic enrolment on),
// its next report updates "Last Seen", and with enrolment off the listening enrolment dialog
// gets it as a candidate row.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include "badges/addbadgedlg.h"
#include "badges/badgepage.h"
#include "badges/listctrladdbadges.h"
#include "controls/iconbutton.h"
#include "core/crypto.h"
#include "net/netns.h"
#include "net/simulator.h"
#include "shell/corvelapp.h"
#include "shell/device_network.h"
#include "shell/lcpropertysheet.h"
#include "shell/navigationdlg.h"
#include "shell/pageslots.h"
#include "shell/shell_fixture.h"
#include "shell/startpage.h"
#include "support/scripted_prompter.h"

namespace badgetest {
namespace {

using shelltest::kMasterMac;
using shelltest::kSlaveMac;
using testsupport::WaitUntil;

void Report(nettest::CSimulator& sim, const char* badge) {
    const std::string answer = sim.Command(std::string(R"({"cmd": "badge", "device": ")") + kSlaveMac +
                                           R"(", "badge": ")" + badge + R"(", "buttons": 1})");
    ASSERT_NE(answer.find("true"), std::string::npos) << answer;
}

// The main sheet over a store of its own with the installation of the device network, its slots
// filled as the program fills them.
struct SlottedSheet {
    SlottedSheet() {
        manager.SetTiming(shelltest::ShortTiming());
        FillSheetSlots(sheet, PageContext{store, manager, prompter, &MakeProgramChooser});
    }
    // Runs the sheet's initialisation and waits for the device manager.
    bool Start() {
        return sheet.OnInitDialog() && WaitUntil([&] { return sheet.IsDeviceManagerStarted(); });
    }
    // The store filled before the sheet is made.
    struct Installation {
        explicit Installation(CCache& store) { shelltest::CDeviceNetwork::MakeInstallation(store, master); }
        uint32_t master = 0;
    };
    shelltest::CScratch scratch;
    CCache store;
    Installation installation{store};
    testsupport::CScriptedPrompter prompter;
    RavikNG::CReaderManager manager{store};
    CCorvelApp app{store, manager, prompter, ""};
    CLCPropertySheet sheet{store, manager, prompter, app};
};

TEST(BadgesInSheet, ReportedBadgesAreEnrolledAndSeen) {
    nettest::RunInNetns([](nettest::CNetBench& net) {
        nettest::CNetns& dev = net.AddNamespace();
        nettest::CSimulator sim;
        ASSERT_TRUE(net.AddVeth({net.Home(), "eth0", "10.1.0.1/24", ""}, {dev, "eth0", "10.1.0.2/24", ""}));
        ASSERT_TRUE(sim.Start(dev, std::string(R"({"server": "10.1.0.1:7777", "devices": [{"id": ")") +
                                       kMasterMac + R"(", "type": "Ravik RF RDR", "ip": "10.1.0.2", )" +
                                       R"("slaves": [{"id": ")" + kSlaveMac +
                                       R"(", "type": "Ravik RF Slave"}]}]})"));
        SlottedSheet slotted;
        CCache& store = slotted.store;
        CLCPropertySheet& sheet = slotted.sheet;
        ASSERT_TRUE(slotted.Start());
        store.SetString(1, "CurrentUser", "Admin");
        store.SetInt(1, "AutoEnroll", 1);
        sheet.show();
        ASSERT_TRUE(sheet.SetActivePage(kBadgesPageIndex));
        auto* page = sheet.findChild<CBadgePage*>();
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(page->HasWindow());
        page->LastSeenTimer().stop();

        Report(sim, "80001234");
        ASSERT_TRUE(WaitUntil([&] { return store.FindByNeuron(0x80001234) != 0; }));
        const uint32_t badge = store.FindByNeuron(0x80001234);
        ASSERT_TRUE(WaitUntil([&] { return page->Form().Entries().Find(badge) >= 0; }));
        std::string neuron, name;
        store.GetString(badge, "Neuron", neuron);
        store.GetString(badge, "Name", name);
        EXPECT_EQ(neuron, "000080001234");
        EXPECT_EQ(name, "Badge[80001234]");

        // The next report is the device layer's: "LastSeen" is stored and the tick redraws the row.
        Report(sim, "80001234");
        ASSERT_TRUE(WaitUntil([&] {
            int seen = 0;
            return store.GetInt(badge, "LastSeen", seen) && seen != 0;
        }));
        EXPECT_EQ(page->OnTick(), 1);
        EXPECT_FALSE(page->RecordList()
                         ->model()
                         ->index(page->Form().Entries().Find(badge), 3)
                         .data()
                         .toString()
                         .isEmpty());
        EXPECT_EQ(page->Form().Entries().Size(), 1);

        // With enrolment off the listening enrolment dialog gets the report as a candidate.
        store.SetInt(1, "AutoEnroll", 0);
        page->OnAddRecords();
        CAddBadgeDlg* dialog = page->EnrolmentDialog();
        ASSERT_NE(dialog, nullptr);
        dialog->OnListen();
        ASSERT_TRUE(dialog->IsListening());
        Report(sim, "00C0FFEE");
        ASSERT_TRUE(WaitUntil([&] { return dialog->Table()->model()->rowCount() == 1; }));
        EXPECT_EQ(store.FindByNeuron(0xC0FFEE), 0u);
        dialog->OnClose();
        sheet.OnDestroy();
    });
}

// Logging out on the start page closes the open enrolment dialog: the candidate typed into it
// is not stored, and a command that still reaches the dialog writes nothing.
TEST(BadgesInSheet, LogoutClosesTheEnrolmentDialog) {
    nettest::RunInNetns([](nettest::CNetBench&) {
        SlottedSheet slotted;
        CCache& store = slotted.store;
        CLCPropertySheet& sheet = slotted.sheet;
        ASSERT_TRUE(slotted.Start());
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        CStartPage* start = sheet.GetStartPage();
        start->findChild<QComboBox*>("user")->setCurrentIndex(0);
        QTest::keyClicks(start->findChild<QLineEdit*>("password"), "]`");
        QWidget* login = start->findChild<QWidget*>("login");
        QTest::mouseClick(login, Qt::LeftButton);
        ASSERT_TRUE(start->IsLoggedIn());
        QTest::mouseClick(sheet.GetNavigation()->PageButton(kBadgesPageIndex), Qt::LeftButton);
        ASSERT_EQ(sheet.GetActiveIndex(), kBadgesPageIndex);
        auto* page = sheet.findChild<CBadgePage*>();
        ASSERT_NE(page, nullptr);
        QTest::mouseClick(page->AddRecordsButton(), Qt::LeftButton);
        QPointer<CAddBadgeDlg> dialog = page->EnrolmentDialog();
        ASSERT_NE(dialog, nullptr);
        ASSERT_GE(dialog->Table()->AddRow({"000000C1", "Typed", {}}), 0);

        QTest::mouseClick(sheet.GetNavigation()->PageButton(kStartPageIndex), Qt::LeftButton);
        QTest::mouseClick(login, Qt::LeftButton);  // Logout
        ASSERT_FALSE(start->IsLoggedIn());
        ASSERT_TRUE(dialog.isNull() || !dialog->isVisible());
        if (dialog) {
            dialog->OnAddAll();  // a click that was already on its way
            dialog->OnAddOne(0);
        }
        ASSERT_TRUE(WaitUntil([&] { return dialog.isNull(); }));
        EXPECT_EQ(store.FindByNeuron(0xC1), 0u);
        sheet.OnDestroy();
    });
}

}  // namespace
}  // namespace badgetest
