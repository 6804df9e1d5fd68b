/*
 * Takes one badge typed by hand and hands it back through two public strings. The constructor
 * builds and lays out the fields, OnInitDialog adds texts, mask and focus, and accept has
 * CManualBadgeForm check the entry before anything is copied out. CAddBadgeDlg::OnAddManual reads
 * the strings once exec() returns Accepted and makes a candidate row of them.
 */
#include "badges/addmanualbadgedlg.h"

#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "badges/badgeforms.h"
#include "badges/badgestext.h"
#include "badges/dialoglook.h"
#include "controls/maskedit.h"
#include "controls/qtext.h"

CAddManualBadgeDlg::CAddManualBadgeDlg(const PageContext& context, QWidget* parent)
    : CDialogBase(parent), m_context(context) {
    setObjectName("addManualBadgeDlg");
    Badges::ApplyDialogLook(*this);
    m_rfidLabel = new QLabel(this);
    m_rfidEdit = new CMaskEditCtrl(this);
    m_rfidEdit->setObjectName("rfid");
    m_rfidLabel->setBuddy(m_rfidEdit);
    m_nameLabel = new QLabel(this);
    m_nameEdit = new QLineEdit(this);
    m_nameEdit->setObjectName("name");
    // A character that Windows-1252 cannot hold is refused as it is typed.
    m_nameEdit->setValidator(new CCp1252Validator(m_nameEdit));
    m_nameLabel->setBuddy(m_nameEdit);
    // Called ahead of the layout and the tab order because both use m_ok and m_cancel.
    MakeOkCancel();

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_rfidLabel, 0, 0);
    grid->addWidget(m_rfidEdit, 0, 1);
    grid->addWidget(m_nameLabel, 1, 0);
    grid->addWidget(m_nameEdit, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    grid->addLayout(buttons, 2, 0, 1, 2);
    m_rfidEdit->setMinimumWidth(220);
    setTabOrder(m_rfidEdit, m_nameEdit);
    setTabOrder(m_nameEdit, m_ok);
    setTabOrder(m_ok, m_cancel);
}

void CAddManualBadgeDlg::OnInitDialog() {
    setWindowTitle(ResText(Badges::IDS_MANUAL_CAPTION));
    m_rfidLabel->setText(ResText(Badges::IDS_MANUAL_RFID));
    m_nameLabel->setText(ResText(Badges::IDS_MANUAL_NAME));
    m_ok->setText(ResText(Badges::IDS_MANUAL_OK));
    m_cancel->setText(ResText(Badges::IDS_MANUAL_CANCEL));
    m_rfidEdit->SetMask("HHHHHHHHHHHH", true);  // typing fills the template's slots
    m_rfidEdit->SetBoldFont(250);
    m_nameEdit->setFocus();
}

// Check gets the masked text as it stands and strips the placeholders itself, so they are stripped
// again for m_rfid: "12AB________" is handed over as "12AB". A refusal returns before
// QDialog::accept(), which keeps the dialog open and leaves m_rfid and m_name untouched.
void CAddManualBadgeDlg::accept() {
    Badges::ManualBadge::Row row;
    FromQ(m_rfidEdit->GetMaskedText(), row.rfid);
    FromQ(m_nameEdit->text(), row.name);
    const Forms::Refusal refusal = Badges::CManualBadgeForm().Check(row);
    if (refusal) {
        Controls::ShowRefusal(m_context.prompter, refusal);
        (refusal.column == Badges::ManualBadge::kRfid ? static_cast<QWidget*>(m_rfidEdit) : m_nameEdit)
            ->setFocus();
        return;
    }
    m_rfid = Badges::WithoutPlaceholders(row.rfid);
    m_name = row.name;
    QDialog::accept();
}
