/*
 * Edits a pager's name and number against a row kept in m_row. SetRow shows a row in the two
 * fields; accept builds a new row from them and replaces m_row only when CPagerForm takes it, so
 * GetRow still gives the earlier values after a refusal or a cancel.
 */
#include "badges/addpagerdlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "controls/qtext.h"

CAddPagerDlg::CAddPagerDlg(const PageContext& context, QWidget* parent)
    : CDialogBase(parent), m_context(context) {
    setObjectName(QStringLiteral("addPager"));
    setWindowTitle(QStringLiteral("Dialog"));
    auto* layout = new QGridLayout(this);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("name"));
    m_name->setValidator(new CCp1252Validator(m_name));
    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("number"));
    auto* nameLabel = new QLabel(QStringLiteral("Pager &Name"), this);
    auto* numberLabel = new QLabel(QStringLiteral("&ID"), this);
    nameLabel->setBuddy(m_name);
    numberLabel->setBuddy(m_number);
    MakeOkCancel();
    m_ok->setText(QStringLiteral("OK"));
    m_cancel->setText(QStringLiteral("Cancel"));
    m_cancel->setAutoDefault(false);
    layout->addWidget(nameLabel, 0, 0);
    layout->addWidget(m_name, 0, 1, 1, 2);
    layout->addWidget(numberLabel, 1, 0);
    layout->addWidget(m_number, 1, 1, 1, 2);
    layout->addWidget(m_ok, 2, 1);
    layout->addWidget(m_cancel, 2, 2);
    // Shows the default row, an empty name and the number "0", until a caller sets another; both
    // fields must exist by now.
    SetRow(m_row);
}

void CAddPagerDlg::SetRow(const Badges::PagerForm::Row& row) {
    m_row = row;
    m_name->setText(ToQ(row.name));
    m_number->setText(ToQ(row.number));
}

void CAddPagerDlg::accept() {
    Badges::PagerForm::Row row;
    // m_row supplies the value each field was filled from. The result is ignored for the name,
    // whose field has a validator, but tested for the number, whose field has none.
    StoredOrEdited(m_name->text(), m_row.name, row.name, m_name->maxLength());
    // Characters outside Windows-1252 cannot be a number: they fail the check as typed.
    if (!StoredOrEdited(m_number->text(), m_row.number, row.number, m_number->maxLength()))
        row.number.assign(1, '?');
    if (const Forms::Refusal refusal = Badges::CPagerForm(m_context.store).Check(row)) {
        Controls::ShowRefusal(m_context.prompter, refusal);
        m_number->setFocus();
        return;
    }
    m_row = row;
    QDialog::accept();
}
