// The navigation panel in the running sheet: the page a login opens, the administrator's pages,
// the last page in the ini file (read back by python3, other bytes kept), refused activations
// and the close button.
#include <QProcess>

#include "core/profile.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

const char kIni[] = "Vava Programmer.ini";

class Navigation : public ShellTest {
protected:
    void ClickPage(int page) { QTest::mouseClick(sheet->GetNavigation()->PageButton(page), Qt::LeftButton); }
    int LastPageInIni() { return Ravik2::GetProfileInt("General", "LastPage", -100, scratch / kIni); }
    // A master device record, so the store is not empty of devices.
    void AddDevice() {
        testsupport::CStoreBuilder(store).Record("Ravik RF RDR", {{"Neuron", "001122334455"}});
    }
};

TEST_F(Navigation, PageOpenedByLogin) {
    struct Case {
        const char* name;
        const char* lastPage;  // nullptr: no ini file
        int user;              // 0 Admin, 1 User
        bool devices;
        int opened;
        int lastPageAfter;
    };
    const Case cases[] = {
        {"0 is the start page: Rules", "0", 0, true, kRulesPageIndex, kRulesPageIndex},
        {"no ini: as 0", nullptr, 1, true, kRulesPageIndex, kRulesPageIndex},
        {"9 for the administrator", "9", 0, true, kDevicesPageIndex, kDevicesPageIndex},
        {"-1 for the administrator", "-1", 0, true, kDevicesPageIndex, kDevicesPageIndex},
        {"9 for the user", "9", 1, true, kBadgesPageIndex, 9},
        {"-1 for the user", "-1", 1, true, kBadgesPageIndex, -1},
        {"Advanced for the user", "5", 1, true, kBadgesPageIndex, 5},
        {"Advanced for the administrator", "5", 0, true, kSettingsPageIndex, kSettingsPageIndex},
        {"Pagers", "2", 1, true, kPagersPageIndex, kPagersPageIndex},
        {"a store without devices", "3", 0, false, kPagersPageIndex, kPagersPageIndex},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::EmptyStore(store);
        std::filesystem::remove(scratch / "LPDB.txt");
        std::filesystem::remove(scratch / kIni);
        if (c.lastPage)
            WriteBytes(scratch / kIni, std::string("[General]\r\nLastPage=") + c.lastPage + "\r\n");
        if (c.devices) AddDevice();
        OpenSheet();
        EXPECT_EQ(sheet->GetActiveIndex(), kStartPageIndex);
        LogIn(c.user, c.user == 0 ? "]`" : "wren");
        EXPECT_EQ(sheet->GetActiveIndex(), c.opened);
        EXPECT_EQ(LastPageInIni(), c.lastPageAfter);
        CloseSheet();
    }
}

// "CurrentUser" in another letter case is the administrator all the same.
TEST_F(Navigation, AdministratorInAnyLetterCase) {
    AddDevice();
    OpenSheet();
    store.SetString(1, "CurrentUser", "admin");
    sheet->GetNavigation()->UpdateButtons(true);
    for (int page = 0; page < kPageCount; ++page)
        EXPECT_TRUE(sheet->GetNavigation()->PageButton(page)->isEnabled()) << page;
    ClickPage(kSettingsPageIndex);
    EXPECT_EQ(sheet->GetActiveIndex(), kSettingsPageIndex);
    store.SetString(1, "CurrentUser", "User");
    ClickPage(kDevicesPageIndex);
    EXPECT_EQ(sheet->GetActiveIndex(), kBadgesPageIndex);
    EXPECT_EQ(sheet->GetNavigation()->GetCurrentPage(), kSettingsPageIndex);
}

// A change of page rewrites only the "LastPage" line of the ini file; python3's ini reader
// reads it back. Clicking the page shown writes nothing.
TEST_F(Navigation, LastPageInTheIniFile) {
    const std::string others = "[Corvel]\n63999=first\r\n63998=second\n\n[Other]\r\nKey=1\r\n63997=unended";
    WriteBytes(scratch / kIni, others);
    AddDevice();
    OpenSheet();
    LogIn(0, "]`");
    ASSERT_EQ(sheet->GetActiveIndex(), kRulesPageIndex);
    ClickPage(kBadgesPageIndex);
    EXPECT_EQ(ReadBytes(scratch / kIni), "[General]\nLastPage=1\n" + others);

    QProcess python;
    python.start("python3", {"-c",
                             "import configparser, sys\n"
                             "ini = configparser.ConfigParser(interpolation=None, strict=False)\n"
                             "ini.read(sys.argv[1], encoding='latin-1')\n"
                             "print(ini['General']['LastPage'])\n",
                             QString::fromStdString(scratch / kIni)});
    ASSERT_TRUE(python.waitForFinished(20000));
    EXPECT_EQ(python.readAllStandardOutput().trimmed(), "1");

    std::filesystem::remove(scratch / kIni);
    ClickPage(kBadgesPageIndex);
    EXPECT_FALSE(std::filesystem::exists(scratch / kIni));
    ClickPage(kPagersPageIndex);
    EXPECT_EQ(LastPageInIni(), kPagersPageIndex);
}

// A page that refuses to be left keeps the sheet on it; the panel's page and the ini stay.
TEST_F(Navigation, RefusedActivation) {
    AddDevice();
    CTestPage* devices = nullptr;
    OpenSheet([&](CLCPropertySheet& s) { devices = AddTestPage(s, kDevicesPageIndex, "devices"); });
    WriteBytes(scratch / kIni, "[General]\r\nLastPage=3\r\n");
    LogIn(0, "]`");
    ASSERT_EQ(sheet->GetActiveIndex(), kDevicesPageIndex);
    devices->refuseLeave = true;
    ClickPage(kBadgesPageIndex);
    EXPECT_EQ(sheet->GetActiveIndex(), kDevicesPageIndex);
    EXPECT_EQ(sheet->GetNavigation()->GetCurrentPage(), kDevicesPageIndex);
    EXPECT_EQ(LastPageInIni(), kDevicesPageIndex);
    EXPECT_EQ(Lines(journal, "devices leave").size(), 1u);
    devices->refuseLeave = false;
    ClickPage(kBadgesPageIndex);
    EXPECT_EQ(sheet->GetActiveIndex(), kBadgesPageIndex);
}

// Enter, Esc and a window-manager close leave the sheet open. The close button asks a rules
// page shown to store its rows: a refusal keeps the program open on that page (the devices
// page it tries to show instead is refused by the rules page too); then the badges page,
// which has a window, is emptied once and the sheet ends.
TEST_F(Navigation, CloseButton) {
    for (int user : {1, 0}) {
        SCOPED_TRACE(user == 0 ? "Admin" : "User");
        journal.clear();
        testsupport::EmptyStore(store);
        AddDevice();
        CTestPage* rules = nullptr;
        OpenSheet([&](CLCPropertySheet& s) {
            AddTestPage(s, kBadgesPageIndex, "badges");
            rules = AddTestPage(s, kRulesPageIndex, "rules");
        });
        LogIn(user, user == 0 ? "]`" : "wren");
        ClickPage(kBadgesPageIndex);
        ClickPage(kRulesPageIndex);
        ASSERT_EQ(sheet->GetActiveIndex(), kRulesPageIndex);

        QTest::keyClick(sheet.get(), Qt::Key_Escape);
        QTest::keyClick(sheet.get(), Qt::Key_Return);
        EXPECT_FALSE(sheet->close());
        EXPECT_TRUE(sheet->isVisible());

        journal.clear();
        rules->saveRulesResult = false;
        rules->refuseLeave = true;
        QTest::mouseClick(sheet->findChild<QWidget*>("closeButton"), Qt::LeftButton);
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(sheet->GetActiveIndex(), kRulesPageIndex);
        EXPECT_EQ(Lines(journal, "rules"), (std::vector<std::string>{"rules saverules 0", "rules leave"}));
        EXPECT_TRUE(Lines(journal, "badges clear").empty());

        rules->saveRulesResult = true;
        QTest::mouseClick(sheet->findChild<QWidget*>("closeButton"), Qt::LeftButton);
        EXPECT_FALSE(sheet->isVisible());
        EXPECT_EQ(sheet->result(), 1);
        EXPECT_EQ(Lines(journal, "badges clear").size(), 1u);
        CloseSheet();
    }
}

}  // namespace
}  // namespace shelltest
