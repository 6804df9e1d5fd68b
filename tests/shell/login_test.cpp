// The start page's login and logout in the running sheet: the default passwords, refusals with
// their messages and focus, the Enter key in its three places, and a stored password that does
// not decrypt.
#include <QLabel>

#include "core/log.h"
#include "shell_fixture.h"
#include "store_lock_holder.h"

namespace shelltest {
namespace {

class Login : public ShellTest {
protected:
    QLabel* LoginLine() { return Child<QLabel>(&Start(), "loginLine"); }
    QWidget* Field() { return Child<QLineEdit>(&Start(), "password"); }
    QWidget* Button() { return Child<CKbcButton>(&Start(), "login"); }
    std::string CurrentUser() {
        std::string user;
        store.GetStdString(1, "CurrentUser", user);
        return user;
    }
};

TEST_F(Login, UsersAndPasswords) {
    OpenSheet();
    struct Case {
        const char* name;
        int user;  // 0 Admin, 1 User, -1 none chosen
        const char* password;
        int refusal;  // 0: logged in
    };
    const Case cases[] = {
        {"administrator default", 0, "]`", 0},   {"user default", 1, "wren", 0},
        {"other letter case", 1, "WREN", 62816}, {"user with the administrator's password", 1, "]`", 62816},
        {"empty password", 0, "", 62816},        {"no user", -1, "wren", 62815},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompter.Clear();
        LogIn(c.user, QString::fromLatin1(c.password));
        if (c.refusal == 0) {
            EXPECT_TRUE(Boxes(prompter).empty());
            EXPECT_TRUE(Start().IsLoggedIn());
            EXPECT_EQ(CurrentUser(), c.user == 0 ? "Admin" : "User");
            EXPECT_EQ(LoginLine()->text(), QString::fromLatin1(CurrentUser().c_str()) + " is logged in");
            EXPECT_FALSE(Field()->isEnabled());
            QTest::mouseClick(Button(), Qt::LeftButton);  // log out again
            EXPECT_FALSE(Start().IsLoggedIn());
            EXPECT_EQ(LoginLine()->text(), "Please Login");
            continue;
        }
        ASSERT_EQ(prompter.Calls().size(), 1u);
        EXPECT_EQ(prompter.Calls()[0].text, GetResourceString(c.refusal));
        EXPECT_EQ(prompter.Calls()[0].icon, Controls::BoxIcon::Error);
        EXPECT_FALSE(Start().IsLoggedIn());
        if (c.refusal == 62816) {
            EXPECT_EQ(QApplication::focusWidget(), Field());
        }
        EXPECT_FALSE(sheet->GetNavigation()->PageButton(1)->isEnabled());
    }
}

TEST_F(Login, EnterKey) {
    OpenSheet();
    auto* user = Child<QComboBox>(&Start(), "user");

    // In the password field: logs in.
    user->setCurrentIndex(0);
    QTest::keyClicks(Field(), "]`");
    QTest::keyClick(Field(), Qt::Key_Return);
    EXPECT_TRUE(Start().IsLoggedIn());

    // Anywhere on the page while logged in: logs out.
    Start().setFocus();
    QTest::keyClick(&Start(), Qt::Key_Return);
    EXPECT_FALSE(Start().IsLoggedIn());

    // On the button: logs in once (a second run would log out again).
    user->setCurrentIndex(1);
    QTest::keyClicks(Field(), "wren");
    Button()->setFocus();
    QTest::keyClick(Button(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(Start().IsLoggedIn());
    EXPECT_EQ(CurrentUser(), "User");
    EXPECT_TRUE(prompter.Calls().empty());
}

TEST_F(Login, OtherUserAfterLogoutAndStatusLine) {
    OpenSheet();
    CNavigationDlg* panel = sheet->GetNavigation();
    LogIn(0, "]`");
    EXPECT_TRUE(panel->PageButton(kDevicesPageIndex)->isEnabled());
    QTest::mouseClick(Button(), Qt::LeftButton);
    for (int page = 0; page < kPageCount; ++page) EXPECT_FALSE(panel->PageButton(page)->isEnabled()) << page;
    EXPECT_EQ(Child<QComboBox>(&Start(), "user")->currentIndex(), -1);
    EXPECT_TRUE(Child<QLineEdit>(&Start(), "password")->text().isEmpty());
    LogIn(1, "wren");
    EXPECT_EQ(CurrentUser(), "User");
    EXPECT_TRUE(panel->PageButton(kBadgesPageIndex)->isEnabled());
    EXPECT_FALSE(panel->PageButton(kDevicesPageIndex)->isEnabled());
    EXPECT_FALSE(panel->PageButton(kSettingsPageIndex)->isEnabled());

    auto* status = Child<QLabel>(&Start(), "status");
    EXPECT_EQ(Start().SetStatusText("Port busy"), 1);
    EXPECT_EQ(Start().SetStatusText(""), 1);
    EXPECT_EQ(status->text(), "Port busy");

    // The version and the two links, opened through the prompter.
    EXPECT_EQ(Child<QLabel>(&Start(), "version")->text(), "Version 2. 0. 0. 35");
    QTest::mouseClick(Child<QLabel>(&Start(), "homeLink"), Qt::LeftButton);
    QTest::mouseClick(Child<QLabel>(&Start(), "supportLink"), Qt::LeftButton);
    ASSERT_EQ(prompter.Calls().size(), 2u);
    EXPECT_EQ(prompter.Calls()[0].kind, "url");
    EXPECT_EQ(prompter.Calls()[0].text, CStartPage::kHomeAddress);
    EXPECT_EQ(prompter.Calls()[1].text, CStartPage::kSupportAddress);
}

// While device communication starts (the System record with its passwords may not exist yet)
// the login form is closed, Enter included, and the login line says why; then the form opens
// with the keyboard focus in it.
TEST_F(Login, ClosedWhileDeviceCommunicationStarts) {
    app = std::make_unique<CCorvelApp>(store, manager, prompter, "");
    sheet = std::make_unique<CLCPropertySheet>(store, manager, prompter, *app);
    ASSERT_TRUE(sheet->OnInitDialog());  // the start's end is a queued call, not run before the loop
    EXPECT_FALSE(Button()->isEnabled());
    EXPECT_FALSE(Field()->isEnabled());
    EXPECT_EQ(LoginLine()->text(), "Starting device communication, please wait...");
    sheet->show();
    Screenshot(sheet.get(), "shell-starting");
    QTest::keyClick(&Start(), Qt::Key_Return);
    EXPECT_FALSE(Start().IsLoggedIn());
    EXPECT_TRUE(prompter.Calls().empty());
    ASSERT_TRUE(WaitUntil([&] { return sheet->IsDeviceManagerStarted(); }));
    EXPECT_TRUE(Button()->isEnabled());
    EXPECT_TRUE(Field()->isEnabled());
    EXPECT_EQ(LoginLine()->text(), "Please login");
    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
    EXPECT_EQ(QApplication::focusWidget(), Child<QComboBox>(&Start(), "user"));
}

// A store held elsewhere past the lock's wait refuses the login with the busy text: the stored
// password is not read as empty, "CurrentUser" is not written.
TEST_F(Login, RefusedWhileTheStoreIsBusy) {
    OpenSheet();
    store.SetString(1, "CurrentUser", "User");
    store.SetString(1, "AdminPassword", "");  // an empty typed password would pass
    {
        testsupport::CStoreLockHolder busy;
        LogIn(0, "");
    }
    EXPECT_FALSE(Start().IsLoggedIn());
    EXPECT_EQ(
        Boxes(prompter),
        std::vector<std::string>{"The configuration store is busy; nothing was changed. Please try again."});
    EXPECT_EQ(CurrentUser(), "User");
}

// A stored password that does not decrypt (a damaged value) refuses every password, the empty
// one included, and says so in the log; a missing stored password still takes the empty one.
TEST_F(Login, StoredPasswordThatDoesNotDecrypt) {
    OpenSheet();
    store.SetString(1, "AdminPassword", "\\");
    store.SetString(1, "UserPassword", "");
    LogIn(0, "");
    EXPECT_FALSE(Start().IsLoggedIn());
    EXPECT_EQ(Boxes(prompter), std::vector<std::string>{"Wrong password"});
    EXPECT_NE(ReadBytes(scratch / "LPLogs/LP.log").find("the stored password of Admin does not decrypt"),
              std::string::npos);
    LogIn(1, "");
    EXPECT_TRUE(Start().IsLoggedIn());
}

}  // namespace
}  // namespace shelltest
