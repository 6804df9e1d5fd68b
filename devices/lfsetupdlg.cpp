#include "devices/lfsetupdlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "controls/maskedit.h"
#include "controls/qtext.h"
#include "devices/devicelistform.h"
#include "devices/devicestext.h"
#include "devices/shownfield.h"

using namespace Devices;

namespace {

QLabel* SetupLabel(QWidget* parent, int textId, QWidget* buddy, int y) {
    auto* label = new QLabel(ResText(textId), parent);
    label->setGeometry(12, y, 90, 28);
    label->setBuddy(buddy);
    return label;
}

}  // namespace

CLFSetupDlg::CLFSetupDlg(const PageContext& context, QWidget* parent)
    : CDialogBase(parent), m_context(context) {
    setObjectName(QStringLiteral("lfSetupDlg"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("name"));
    m_name->setGeometry(110, 12, 170, 28);
    m_name->setValidator(new CCp1252Validator(m_name));
    SetupLabel(this, IDS_LF_SETUP_NAME, m_name, 12);
    m_id = new CMaskEditCtrl(this);
    m_id->setObjectName(QStringLiteral("lfId"));
    m_id->setGeometry(110, 50, 60, 28);
    SetupLabel(this, IDS_LF_SETUP_ID, m_id, 50);
    m_dipSwitch = MakeShownField(this);
    m_dipSwitch->setObjectName(QStringLiteral("dipSwitch"));
    m_dipSwitch->setGeometry(110, 88, 170, 28);
    SetupLabel(this, IDS_LF_SETUP_DIP, m_dipSwitch, 88);
    MakeOkCancel(290, 132);
    m_ok->setText(ResText(IDS_LF_SETUP_OK));
    m_cancel->setText(ResText(IDS_LF_SETUP_CANCEL));
    connect(m_id, &CMaskEditCtrl::ListItemChanged, this, &CLFSetupDlg::OnIdChanged);
    setWindowTitle(ResText(IDS_LF_SETUP));
    setFixedSize(300, 170);
}

void CLFSetupDlg::OnInitDialog() {
    m_id->SetBoldFont(230);
    m_id->SetMask(QStringLiteral("HH"), false);
    m_id->setFont(m_name->font());
    m_name->setText(ToQ(m_row.name));
    m_dipSwitch->setText(ToQ(LFSetupDipSwitch({})));
    // An empty id shows its two blank places, so digits can be typed into them.
    m_id->SetMaskedText(ToQ(LFSetupFieldText(m_row.id)));
    m_name->setFocus(Qt::OtherFocusReason);
}

void CLFSetupDlg::OnIdChanged() {
    m_dipSwitch->setText(ToQ(LFSetupDipSwitch(m_id->text().toStdString())));
}

void CLFSetupDlg::accept() {
    LFSetupRow row;
    FromQ(m_name->text(), row.name);
    row.id = m_id->text().toStdString();
    if (!row.name.empty()) {
        const std::string cleaned = CleanLFId(row.id);
        m_id->SetMaskedText(QString::fromLatin1(cleaned));
    }
    const Forms::Refusal refusal = CLFSetupForm(m_context.store).Check(m_recordId, row);
    if (refusal) {
        Controls::ShowRefusal(m_context.prompter, refusal);
        if (refusal.column == kLFSetupName) {
            m_name->setFocus(Qt::OtherFocusReason);
        } else {
            if (refusal.kind == Forms::Kind::Empty) m_id->SetMask(QStringLiteral("HH"), false);
            m_id->setFocus(Qt::OtherFocusReason);
        }
        return;
    }
    m_row.name = row.name;
    m_row.id = CleanLFId(row.id);
    QDialog::accept();
}
