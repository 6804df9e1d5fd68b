// The Advanced page in the running sheet: refusals of empty passwords, saving the five values
// (the device manager takes them at once), a password that does not encrypt, and typed
// characters that Windows-1252 cannot hold.
#include <QAccessible>
#include <QCheckBox>
#include <QKeyEvent>

#include "core/crypto.h"
#include "shell/generalsettingsdlg.h"
#include "shell_fixture.h"
#include "store_lock_holder.h"

namespace shelltest {
namespace {

const char* const kKeys[] = {"AdminPassword", "UserPassword", "SelectLastMaster", "UseDhcp", "AutoEnroll"};

class Settings : public ShellTest {
protected:
    // Logs the administrator in and opens Advanced; the page made by make (none: the sheet's own).
    CPropertyPage& OpenAdvanced(std::function<CPropertyPage*()> make = {}) {
        OpenSheet([&](CLCPropertySheet& s) {
            if (make) s.SetPage(kSettingsPageIndex, make());
        });
        LogIn(0, "]`");
        QTest::mouseClick(sheet->GetNavigation()->PageButton(kSettingsPageIndex), Qt::LeftButton);
        EXPECT_EQ(sheet->GetActiveIndex(), kSettingsPageIndex);
        prompter.Clear();
        return *sheet->GetPage(kSettingsPageIndex);
    }
    QLineEdit* Edit(const char* name) { return Child<QLineEdit>(sheet->GetPage(kSettingsPageIndex), name); }
    QCheckBox* Check(const char* name) { return Child<QCheckBox>(sheet->GetPage(kSettingsPageIndex), name); }
    void Save() {
        QTest::mouseClick(Child<QWidget>(sheet->GetPage(kSettingsPageIndex), "save"), Qt::LeftButton);
    }
    std::vector<std::string> StoredValues() {
        std::vector<std::string> values;
        for (const char* key : kKeys) {
            std::string value;
            store.GetStdString(1, key, value);
            values.push_back(value);
        }
        return values;
    }
};

TEST_F(Settings, EmptyPasswordsAreRefused) {
    OpenAdvanced();
    struct Case {
        const char* admin;
        const char* user;
        int text;
        const char* focus;
    };
    const Case cases[] = {
        {"", "", 62654, "adminPassword"},
        {"", "secret", 62654, "adminPassword"},
        {"secret", "", 62655, "userPassword"},
    };
    const std::vector<std::string> before = StoredValues();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.admin) + "/" + c.user);
        prompter.Clear();
        Edit("adminPassword")->setText(c.admin);
        Edit("userPassword")->setText(c.user);
        Check("autoEnroll")->setChecked(!Check("autoEnroll")->isChecked());
        Save();
        ASSERT_EQ(prompter.Calls().size(), 1u);
        EXPECT_EQ(prompter.Calls()[0].text, GetResourceString(c.text));
        EXPECT_EQ(prompter.Calls()[0].icon, Controls::BoxIcon::None);
        EXPECT_EQ(QApplication::focusWidget(), Edit(c.focus));
        EXPECT_EQ(StoredValues(), before);
    }
}

// Saving unchanged values writes the five keys again (the passwords decrypt to what the page
// shows) and the manager re-reads them: values changed behind the page's back are replaced.
TEST_F(Settings, SaveRewritesTheFiveKeys) {
    OpenAdvanced();
    EXPECT_EQ(Edit("adminPassword")->text(), "]`");
    EXPECT_EQ(Edit("userPassword")->text(), "wren");
    EXPECT_TRUE(Check("useDhcp")->isChecked());
    store.SetString(1, "AdminPassword", Ravik2::EncryptPassword("other"));
    store.SetString(1, "UserPassword", "plain");
    store.SetInt(1, "SelectLastMaster", 1);
    store.SetInt(1, "UseDhcp", 0);
    store.SetInt(1, "AutoEnroll", 1);
    manager.LoadSystemSettings();
    ASSERT_EQ(manager.GetUseDhcp(), 0);
    Save();
    EXPECT_TRUE(prompter.Calls().empty());
    const std::vector<std::string> values = StoredValues();
    EXPECT_EQ(Ravik2::DecryptPassword(values[0]), "]`");
    EXPECT_EQ(Ravik2::DecryptPassword(values[1]), "wren");
    EXPECT_EQ(values[1].front(), '\\');
    EXPECT_EQ(std::vector<std::string>(values.begin() + 2, values.end()),
              (std::vector<std::string>{"0", "1", "0"}));
    EXPECT_EQ(manager.GetUseDhcp(), 1);
    EXPECT_EQ(manager.GetAutoEnroll(), 0);
}

// With "UseDhcp" switched off and saved, the next new master keeps the address typed for it.
TEST_F(Settings, DhcpOffIsTakenAtOnce) {
    OpenAdvanced();
    QTest::mouseClick(Check("useDhcp"), Qt::LeftButton, {}, QPoint(8, 12));
    ASSERT_FALSE(Check("useDhcp")->isChecked());
    Save();
    EXPECT_EQ(StoredValues()[3], "0");
    EXPECT_EQ(manager.GetUseDhcp(), 0);
    NewDeviceRecord record;
    std::strcpy(record.deviceNeuron, "00:11:22:33:44:55");
    std::strcpy(record.deviceType, "Ravik RF RDR");
    std::strcpy(record.ipAddress, "10.9.8.7");
    sheet->OnAddNewDevice(record);
    const uint32_t master = store.FindByNeuron(0x001122334455);
    ASSERT_NE(master, 0u);
    std::string ip;
    store.GetStdString(master, "IpAdress", ip);
    EXPECT_EQ(ip, "10.9.8.7");
}

// A password that does not encrypt stores nothing at all, is logged and shown.
TEST_F(Settings, PasswordThatDoesNotEncrypt) {
    OpenAdvanced([&] {
        return new CGeneralSettingsDlg(store, manager, prompter, nullptr,
                                       [](const std::string&) { return ""; });
    });
    const std::vector<std::string> before = StoredValues();
    QTest::mouseClick(Check("selectLastMaster"), Qt::LeftButton, {}, QPoint(8, 12));
    Save();
    EXPECT_EQ(Boxes(prompter), std::vector<std::string>{GetResourceString(63942)});
    EXPECT_EQ(prompter.Calls()[0].icon, Controls::BoxIcon::Error);
    EXPECT_EQ(StoredValues(), before);
    EXPECT_NE(ReadBytes(scratch / "LPLogs/LP.log").find("fail to encrypt the passwords"), std::string::npos);
}

TEST_F(Settings, KeyboardAndTextsOutsideWindows1252) {
    OpenAdvanced();
    QLineEdit* admin = Edit("adminPassword");
    admin->clear();
    // Typed one character at a time; Omega is not in the code page.
    for (const QChar c : QString::fromUtf8("a\u03a9\u00e9\u20acb")) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(admin, &press);
    }
    EXPECT_EQ(admin->text(), QString::fromUtf8("a\u00e9\u20acb"));
    // Enter on the Save button saves.
    QWidget* save = Child<QWidget>(sheet->GetPage(kSettingsPageIndex), "save");
    save->setFocus();
    QTest::keyClick(save, Qt::Key_Return);
    EXPECT_EQ(Ravik2::DecryptPassword(StoredValues()[0]),
              "a\xe9\x80"
              "b");
}

// A store held elsewhere past the lock's wait: Save says the store is busy and stores nothing.
TEST_F(Settings, SaveRefusedWhileTheStoreIsBusy) {
    OpenAdvanced();
    const std::vector<std::string> before = StoredValues();
    Edit("adminPassword")->setText("new admin");
    Check("useDhcp")->setChecked(!Check("useDhcp")->isChecked());
    {
        testsupport::CStoreLockHolder busy;
        Save();
    }
    EXPECT_EQ(
        Boxes(prompter),
        std::vector<std::string>{"The configuration store is busy; nothing was changed. Please try again."});
    EXPECT_EQ(StoredValues(), before);
    Screenshot(sheet.get(), "shell-advanced-captions");
}

// What a screen reader (or a test robot on the accessibility bus) reads: every control of the
// panel, the start page and the Advanced page by the name of its text or label.
TEST_F(Settings, AccessibleNames) {
    OpenAdvanced();
    const auto name = testsupport::AccessibleName;
    const char* const pages[] = {"Welcome", "Badges", "Pagers", "Devices", "Rules", "Advanced"};
    for (int page = 0; page < kPageCount; ++page)
        EXPECT_EQ(name(sheet->GetNavigation()->PageButton(page)), pages[page]);
    EXPECT_EQ(name(Child<QWidget>(sheet->GetNavigation(), "closeButton")), "Close");
    EXPECT_EQ(name(Child<QWidget>(sheet->GetNavigation(), "minimizeButton")), "Minimize");
    // A combo box's name is its current text on Linux; its label comes as a relation.
    QAccessibleInterface* user = QAccessible::queryAccessibleInterface(Child<QWidget>(&Start(), "user"));
    const auto labels = user->relations(QAccessible::Label);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0].first->text(QAccessible::Name), "User Name");
    EXPECT_EQ(name(Child<QWidget>(&Start(), "password")), "Password");
    EXPECT_EQ(name(Child<QWidget>(&Start(), "login")), "Logout");
    QWidget* advanced = sheet->GetPage(kSettingsPageIndex);
    EXPECT_EQ(name(Child<QWidget>(advanced, "adminPassword")), "Administrator Password");
    EXPECT_EQ(name(Child<QWidget>(advanced, "userPassword")), "User Password");
    EXPECT_EQ(name(Child<QWidget>(advanced, "selectLastMaster")), "Automatically select last master");
    EXPECT_EQ(name(Child<QWidget>(advanced, "useDhcp")), "Use DHCP");
    EXPECT_EQ(name(Child<QWidget>(advanced, "autoEnroll")), "Badge Auto Enrollment");
    EXPECT_EQ(name(Child<QWidget>(advanced, "save")), "Save");
}

}  // namespace
}  // namespace shelltest
