#pragma once
// The start page (page 0 of the main sheet): the program's title and version, two links, the
// login line, the status line for errors of device communication, and the login form. A good
// login records the current user and tells the sheet, which enables the navigation panel.
#include <QPixmap>
#include <string>

#include "controls/propertypage.h"
#include "shell/startform.h"

class CCache;
class CKbcButton;
class QComboBox;
class QLabel;
class QLineEdit;
namespace Controls {
class IShellPrompter;
}

class CStartPage : public CPropertyPage {
    Q_OBJECT
public:
    CStartPage(CCache& store, Controls::IShellPrompter& prompter, QWidget* parent = nullptr,
               CStartForm::Decrypt decrypt = {});

    bool OnInitDialog() override;
    // Shows a status text (Windows-1252) unless it is empty; returns 1.
    int SetStatusText(const std::string& text);
    bool IsLoggedIn() const { return m_loggedIn; }
    // Opens or closes the login form (closed while device communication starts, the login
    // line saying so); the keyboard focus goes to the form.
    void EnableLogin(bool enabled);
    // The keyboard focus to the login form: the user's combo, the password once a user is
    // chosen, the Logout button while logged in; the page itself while the form is closed.
    void FocusLoginForm();

    // The two links: the maker's home page (shown as the link's text) and its support page.
    static const char kHomeAddress[];
    static const char kSupportAddress[];

signals:
    // The login state changed (the sheet passes it to the navigation panel).
    void LoginChanged(bool loggedIn);

public slots:
    // Login while logged out, logout while logged in.
    void OnLogin();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void MakeLoginForm();
    void EnablePages();
    void Logout();

    CStartForm m_form;
    Controls::IShellPrompter& m_prompter;
    bool m_loggedIn = false;
    bool m_loginEnabled = true;
    QPixmap m_background;
    QLabel* m_title = nullptr;
    QLabel* m_loginLine = nullptr;
    QLabel* m_version = nullptr;
    QLabel* m_status = nullptr;
    QComboBox* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    CKbcButton* m_login = nullptr;
};
