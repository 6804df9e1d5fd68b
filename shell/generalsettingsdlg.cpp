#include "shell/generalsettingsdlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

#include "comm/readermanager.h"
#include "controls/background.h"
#include "controls/iconbutton.h"
#include "controls/iconbuttonspec.h"
#include "controls/pagecontext.h"
#include "controls/prompter.h"
#include "controls/qcolorref.h"
#include "controls/qtext.h"
#include "controls/resources.h"
#include "controls/transparentctrls.h"
#include "core/records.h"
#include "core/texts.h"
#include "shell/shellart.h"
#include "shell/shelltext.h"

namespace {

// The panel of the page background; the page paints nothing outside it.
const QRect kPanel(150, 91, 567, 300);
constexpr unsigned kSaveIcon = 10167;
constexpr unsigned kSaveFace = 199;
constexpr unsigned kSavePressedFace = 200;
constexpr COLORREF kBlue = 0xFF0000;
constexpr COLORREF kRed = 0x0000FF;

// A password field in clear text with its amber label; typed characters that Windows-1252
// cannot hold are refused.
QLineEdit* PasswordField(QWidget* page, int textId, int top, const char* objectName) {
    auto* label = new CTranparentStatic(ResText(textId), page);
    label->setGeometry(200, top, 190, 24);
    auto* edit = new QLineEdit(page);
    edit->setObjectName(QLatin1String(objectName));
    edit->setGeometry(400, top, 240, 24);
    edit->setValidator(new CCp1252Validator(edit));
    label->setBuddy(edit);
    edit->setAccessibleName(label->text());
    return edit;
}

QCheckBox* Switch(QWidget* page, int textId, int top, const char* objectName) {
    auto* box = new CTransparentCheckbox(ResText(textId), page);
    box->setObjectName(QLatin1String(objectName));
    box->setGeometry(200, top, 440, 24);
    box->setAccessibleName(box->text());
    return box;
}

}  // namespace

CGeneralSettingsDlg::CGeneralSettingsDlg(CCache& store, RavikNG::CReaderManager& manager,
                                         Controls::IShellPrompter& prompter, QWidget* parent,
                                         CGeneralSettingsForm::Cipher encrypt)
    : CPropertyPage(parent), m_form(store, std::move(encrypt)), m_manager(manager), m_prompter(prompter) {
    RegisterShellArt();
    setFocusPolicy(Qt::StrongFocus);
}

bool CGeneralSettingsDlg::OnInitDialog() {
    m_adminPassword = PasswordField(this, IDS_ADMIN_PASSWORD, 128, "adminPassword");
    m_userPassword = PasswordField(this, IDS_USER_PASSWORD, 168, "userPassword");
    m_selectLastMaster = Switch(this, IDS_SELECT_LAST_MASTER, 218, "selectLastMaster");
    m_useDhcp = Switch(this, IDS_USE_DHCP, 250, "useDhcp");
    m_autoEnroll = Switch(this, IDS_AUTO_ENROLL, 282, "autoEnroll");

    // The Save button: its caption beside the icon, blue on the button face with red edges.
    Controls::IconButtonLook look;
    look.paint = [](CIconButton& button) {
        button.m_transparent = true;
        button.m_faceBitmap = kSaveFace;
        button.m_pressedFaceBitmap = kSavePressedFace;
        button.m_iconMargin = 8;
        button.SetTextColor(kBlue);
        button.SetSecondFaceColor(kBlue);
        button.SetFaceColors(ToColorRef(QApplication::palette().color(QPalette::Button)), kRed, kRed);
        button.SetCheckedTextColor(
            ToColorRef(QApplication::palette().color(QPalette::Disabled, QPalette::ButtonText)));
    };
    // Enter or Space on the button saves, so the page is usable from the keyboard.
    look.clickOnKeys = true;
    look.caption = true;
    m_save = Controls::MakeIconButton(
        this, look,
        {ResourcePath("icon", kSaveIcon), QRect(400, 322, 120, 40), 45473, "save", ResText(IDS_SAVE)});
    connect(m_save, &QAbstractButton::clicked, this, &CGeneralSettingsDlg::OnSave);

    const GeneralSettings settings = m_form.Load(Ravik2::kSystemRecordId);
    m_adminPassword->setText(ToQ(settings.adminPassword));
    m_userPassword->setText(ToQ(settings.userPassword));
    m_selectLastMaster->setChecked(settings.selectLastMaster);
    m_useDhcp->setChecked(settings.useDhcp);
    m_autoEnroll->setChecked(settings.autoEnroll);
    return true;
}

bool CGeneralSettingsDlg::OnSetActive() {
    setFocus();
    return true;
}

void CGeneralSettingsDlg::OnSave() {
    GeneralSettings settings;
    FromQ(m_adminPassword->text(), settings.adminPassword);
    FromQ(m_userPassword->text(), settings.userPassword);
    settings.selectLastMaster = m_selectLastMaster->isChecked();
    settings.useDhcp = m_useDhcp->isChecked();
    settings.autoEnroll = m_autoEnroll->isChecked();
    Forms::Refusal refusal;
    if (!m_form.Save(Ravik2::kSystemRecordId, settings, {}, refusal)) {
        Controls::ShowRefusal(m_prompter, refusal);
        if (refusal.column == CGeneralSettingsForm::kAdminPasswordColumn) m_adminPassword->setFocus();
        if (refusal.column == CGeneralSettingsForm::kUserPasswordColumn) m_userPassword->setFocus();
        return;
    }
    m_manager.LoadSystemSettings();
}

void CGeneralSettingsDlg::paintEvent(QPaintEvent*) {
    if (m_background.isNull()) m_background = ComposePageBackground(size(), BackgroundOrigin(this), kPanel);
    QPainter(this).drawPixmap(kPanel.topLeft(), m_background, kPanel);
}
