#include "shell/startpage.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

#include "controls/background.h"
#include "controls/hyperlink.h"
#include "controls/pagecontext.h"
#include "controls/prompter.h"
#include "controls/qtext.h"
#include "controls/skinbutton.h"
#include "controls/transparentctrls.h"
#include "core/lpstring.h"
#include "core/records.h"
#include "core/texts.h"
#include "shell/shellart.h"
#include "shell/shelltext.h"

const char CStartPage::kHomeAddress[] = "http://www.example.com";
const char CStartPage::kSupportAddress[] = "http://www.example.com/support";

namespace {

// The panel of the page background, behind the login form (page client coordinates).
const QRect kPanel(150, 91, 567, 300);
// The face bitmap of the login button.
constexpr unsigned kLoginFace = 10178;
// Page buttons and statics drawn on the page background.
constexpr COLORREF kLoginLineColor = MakeColorRef(156, 201, 254);
constexpr COLORREF kWhite = MakeColorRef(255, 255, 255);
constexpr COLORREF kRed = MakeColorRef(255, 0, 0);

CTranparentStatic* Static(QWidget* parent, const QString& text, COLORREF color, const QRect& place,
                          const char* objectName) {
    auto* label = new CTranparentStatic(text, parent);
    label->SetTextColor(color);
    label->setGeometry(place);
    label->setObjectName(QLatin1String(objectName));
    return label;
}

}  // namespace

CStartPage::CStartPage(CCache& store, Controls::IShellPrompter& prompter, QWidget* parent,
                       CStartForm::Decrypt decrypt)
    : CPropertyPage(parent), m_form(store, std::move(decrypt)), m_prompter(prompter) {
    RegisterShellArt();
}

// The user and password fields with their labels, and the Login button.
void CStartPage::MakeLoginForm() {
    QLabel* userLabel = Static(this, ResText(IDS_USER_NAME), kWhite, QRect(250, 170, 120, 24), "userLabel");
    m_user = new QComboBox(this);
    m_user->setObjectName(QStringLiteral("user"));
    m_user->setGeometry(380, 170, 170, 24);
    m_user->addItem(QStringLiteral("Admin"));
    m_user->addItem(QStringLiteral("User"));
    m_user->setCurrentIndex(-1);
    userLabel->setBuddy(m_user);
    m_user->setAccessibleName(userLabel->text());

    QLabel* passwordLabel =
        Static(this, ResText(IDS_PASSWORD), kWhite, QRect(250, 210, 120, 24), "passwordLabel");
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setGeometry(380, 210, 170, 24);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setValidator(new CCp1252Validator(m_password));
    passwordLabel->setBuddy(m_password);
    m_password->setAccessibleName(passwordLabel->text());

    m_login = new CKbcButton(m_prompter, this);
    m_login->setObjectName(QStringLiteral("login"));
    m_login->SetControlId(1056);
    m_login->LoadBitmaps(kLoginFace, "IMAGE", 0);
    m_login->move(380, 252);
    m_login->SetTooltipText(ResText(IDS_LOGIN_TIP));
    m_login->SetString(ResText(IDS_LOGIN_CAPTION));
    m_login->setAccessibleName(ResText(IDS_LOGIN_CAPTION));
    connect(m_login, &QAbstractButton::clicked, this, &CStartPage::OnLogin);
    connect(m_login, &CKbcButton::ButtonKeyClick, this, [this](int id, int key) {
        if (id == 1056 && key == 13) OnLogin();
    });
}

bool CStartPage::OnInitDialog() {
    m_title = Static(this, ResText(IDS_START_TITLE), kAmberText, QRect(150, 20, 567, 44), "title");
    m_title->setFont(QFont(QStringLiteral("StartPage1"), 22, 700));
    m_title->setAlignment(Qt::AlignCenter);
    m_loginLine =
        Static(this, ResText(IDS_START_LOGIN_LINE), kLoginLineColor, QRect(170, 110, 527, 30), "loginLine");
    m_loginLine->setFont(QFont(QStringLiteral("StartPage2"), 13, 600));
    m_loginLine->setAlignment(Qt::AlignCenter);

    MakeLoginForm();

    m_status = Static(this, ResText(IDS_START_STATUS), kRed, QRect(170, 294, 527, 48), "status");
    m_status->setWordWrap(true);
    m_status->setAlignment(Qt::AlignCenter);

    std::string version = Ravik2::GetProductVersion();
    for (char& c : version)
        if (c == ',') c = '.';
    m_version = Static(this, version.empty() ? QString() : ResText(IDS_VERSION) + ToQ(version), kAmberText,
                       QRect(20, 496, 300, 22), "version");

    QLabel* home =
        Static(this, QLatin1String(kHomeAddress), kAmberText, QRect(400, 344, 307, 20), "homeLink");
    QLabel* support = Static(this, QStringLiteral("Dazizud Technologies Support Center"), kAmberText,
                             QRect(400, 366, 307, 20), "supportLink");
    for (auto [label, address] : {std::pair{home, kHomeAddress}, std::pair{support, kSupportAddress}}) {
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setFocusPolicy(Qt::TabFocus);
        label->setAccessibleName(label->text());
        connect(MakeStaticHyperlink(label), &CHyperlink::Clicked, this,
                [this, url = std::string(address)] { m_prompter.OpenUrl(url); });
    }
    setTabOrder(m_user, m_password);
    setTabOrder(m_password, m_login);
    setTabOrder(m_login, home);
    setTabOrder(home, support);

    m_loginLine->setText(ResText(IDS_PLEASE_LOGIN));
    return true;
}

int CStartPage::SetStatusText(const std::string& text) {
    if (!text.empty() && m_status) m_status->setText(ToQ(text));
    return 1;
}

void CStartPage::EnableLogin(bool enabled) {
    m_loginEnabled = enabled;
    if (!HasWindow() || m_loggedIn) return;
    // While device communication starts the form is closed, and the login line says why.
    m_loginLine->setText(ResText(enabled ? IDS_PLEASE_LOGIN : IDS_STARTING_DEVICES));
    m_user->setEnabled(enabled);
    m_password->setEnabled(enabled);
    m_login->setEnabled(enabled);
    FocusLoginForm();
}

void CStartPage::FocusLoginForm() {
    if (!HasWindow()) return;
    if (m_loggedIn)
        m_login->setFocus(Qt::OtherFocusReason);
    else if (!m_loginEnabled)
        setFocus(Qt::OtherFocusReason);  // the page itself: no key reaches anything else
    else if (m_user->currentIndex() >= 0)
        m_password->setFocus(Qt::OtherFocusReason);
    else
        m_user->setFocus(Qt::OtherFocusReason);
}

void CStartPage::OnLogin() {
    if (!m_loginEnabled) return;
    std::string password;
    FromQ(m_password->text(), password);
    if (m_loggedIn) {
        Logout();
        return;
    }
    std::string user;
    if (m_user->currentIndex() >= 0) FromQ(m_user->currentText(), user);
    Forms::Refusal refusal;
    if (!m_form.Save(Ravik2::kSystemRecordId, {user, password}, {}, refusal)) {
        Controls::ShowRefusal(m_prompter, refusal);
        if (refusal.column == CStartForm::kPasswordColumn) m_password->setFocus();
        return;
    }
    EnablePages();
}

void CStartPage::EnablePages() {
    const std::string user = m_form.Load(Ravik2::kSystemRecordId).user;
    m_loggedIn = true;
    emit LoginChanged(true);
    m_loginLine->setText(ToQ(FormatResourceString(IDS_LOGGED_IN, {user})));
    m_login->SetTooltipText(ResText(IDS_LOGOUT_TIP));
    m_login->SetString(ResText(IDS_LOGOUT_CAPTION));
    m_login->setAccessibleName(ResText(IDS_LOGOUT_CAPTION));
    m_login->update();
    m_user->setEnabled(false);
    m_password->setEnabled(false);
}

void CStartPage::Logout() {
    m_loggedIn = false;
    m_loginLine->setText(ResText(IDS_PLEASE_LOGIN_AGAIN));
    m_login->SetTooltipText(ResText(IDS_LOGIN_TIP_AGAIN));
    m_login->SetString(ResText(IDS_LOGIN_CAPTION_AGAIN));
    m_login->setAccessibleName(ResText(IDS_LOGIN_CAPTION_AGAIN));
    m_login->update();
    m_user->setCurrentIndex(-1);
    m_user->setEnabled(true);
    m_password->setEnabled(true);
    m_password->clear();
    emit LoginChanged(false);
    FocusLoginForm();
}

void CStartPage::keyPressEvent(QKeyEvent* event) {
    if (HasWindow() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // Enter anywhere on the page runs the login button's action; on the button itself it
        // arrives as the button's key-click signal.
        if (focusWidget() != m_login) OnLogin();
        event->accept();
        return;
    }
    CPropertyPage::keyPressEvent(event);
}

void CStartPage::paintEvent(QPaintEvent*) {
    if (m_background.size() != size())
        m_background = ComposePageBackground(size(), BackgroundOrigin(this), kPanel);
    QPainter(this).drawPixmap(0, 0, m_background);
}
