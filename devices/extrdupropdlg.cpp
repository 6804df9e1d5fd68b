#include "devices/extrdupropdlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "controls/qtext.h"
#include "devices/devicestext.h"

using namespace Devices;

CExtRDUPropDlg::CExtRDUPropDlg(const PageContext& context, QWidget* parent)
    : CDialogBase(parent), m_context(context) {
    setObjectName(QStringLiteral("rduMessageDlg"));
    auto* heading = new QLabel(ResText(IDS_RDU_HEADING), this);
    heading->setGeometry(12, 10, 300, 22);
    for (int line = 0; line < 4; ++line) {
        QLineEdit* edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("line%1").arg(line + 1));
        edit->setGeometry(12, 38 + line * 32, 200, 24);
        edit->setValidator(new CCp1252Validator(edit));
        auto* label = new QLabel(ResText(IDS_RDU_LINE1 + line), this);
        label->setGeometry(220, 38 + line * 32, 110, 24);
        label->setBuddy(edit);
        m_edits[line] = edit;
    }
    MakeOkCancel(340, 172);
    m_ok->setText(ResText(IDS_RDU_OK));
    m_cancel->setText(ResText(IDS_RDU_CANCEL));
    setWindowTitle(ResText(IDS_RDU_CAPTION));
    setFixedSize(352, 210);
}

void CExtRDUPropDlg::OnInitDialog() {
    for (int line = 0; line < 4; ++line) m_edits[line]->setText(ToQ(m_lines[line]));
    m_edits[0]->setFocus(Qt::OtherFocusReason);
}

void CExtRDUPropDlg::accept() {
    RduLines lines;
    for (int line = 0; line < 4; ++line) FromQ(m_edits[line]->text(), lines[line]);
    const CExtRDUPropForm form(m_context.store);
    if (const Forms::Refusal refusal = form.Check(lines)) {
        Controls::ShowRefusal(m_context.prompter, refusal);
        m_edits[refusal.column]->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_lines = lines;
    QDialog::accept();
}
