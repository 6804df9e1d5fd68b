#include "rules/rulemessagedlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "controls/pagecontext.h"
#include "controls/qtext.h"
#include "core/log.h"
#include "core/texts.h"
#include "rules/rulemessageform.h"
#include "rules/rulestext.h"

using namespace Rules;

namespace {

const QColor kBackground(79, 100, 202);
const QColor kLabelText(250, 210, 117);

}  // namespace

CLPRuleTextMessageDlg::CLPRuleTextMessageDlg(const PageContext& context, QWidget* parent)
    : CDialogBase(parent), m_prompter(context.prompter) {
    setObjectName("ruleTextMessageDlg");
    QPalette look = palette();
    look.setColor(QPalette::Window, kBackground);
    look.setColor(QPalette::WindowText, kLabelText);
    setPalette(look);
    setAutoFillBackground(true);

    m_messageLabel = new QLabel(this);
    m_messageEdit = new QLineEdit(this);
    m_messageEdit->setObjectName("message");
    // A character that Windows-1252 cannot hold is refused as it is typed.
    m_messageEdit->setValidator(new CCp1252Validator(m_messageEdit));
    m_messageLabel->setBuddy(m_messageEdit);
    m_timeLabel = new QLabel(this);
    m_timeEdit = new QLineEdit(this);
    m_timeEdit->setObjectName("time");
    m_timeLabel->setBuddy(m_timeEdit);
    MakeOkCancel();

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_messageLabel, 0, 0);
    grid->addWidget(m_messageEdit, 1, 0, 1, 2);
    grid->addWidget(m_timeLabel, 2, 0, 1, 2);
    grid->addWidget(m_timeEdit, 3, 0);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    grid->addLayout(buttons, 4, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    m_messageEdit->setMinimumWidth(260);
    setMinimumWidth(320);
}

void CLPRuleTextMessageDlg::OnInitDialog() {
    m_messageEdit->setText(ToQ(m_message));
    m_timeEdit->setText(QString::number(m_time));
    LoadTexts();
    m_timeLabel->setVisible(m_showTime);
    m_timeEdit->setVisible(m_showTime);
    adjustSize();
    m_messageEdit->setFocus(Qt::OtherFocusReason);
}

void CLPRuleTextMessageDlg::LoadTexts() {
    setWindowTitle(ResText(IDS_MESSAGE_CAPTION));
    m_messageLabel->setText(ResText(IDS_MESSAGE_LABEL));
    m_cancel->setText(ResText(IDS_MESSAGE_CANCEL));
    m_ok->setText(ResText(IDS_MESSAGE_OK));
    m_timeLabel->setText(ResText(IDS_TIME_LABEL));
}

void CLPRuleTextMessageDlg::Refuse(const Forms::Refusal& refusal) {
    Controls::ShowRefusal(m_prompter, refusal);
    QLineEdit* field = refusal.column == Rules::kTimeColumn ? m_timeEdit : m_messageEdit;
    field->setFocus(Qt::OtherFocusReason);
}

void CLPRuleTextMessageDlg::accept() {
    std::string message;
    if (!FromQ(m_messageEdit->text(), message)) {
        // Only a text set from outside can get past the field's check of typed characters.
        Ravik2::Trace(
            "CLPRuleTextMessageDlg::OnOK -- the message holds a character Windows-1252 cannot hold\n");
        m_messageEdit->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (const Forms::Refusal refusal = Rules::CheckRuleMessage(message)) return Refuse(refusal);
    uint32_t time = m_time;
    if (m_showTime) {
        std::string text;
        FromQ(m_timeEdit->text(), text);
        if (const Forms::Refusal refusal = Rules::ParseTimeRequired(text, time)) return Refuse(refusal);
    }
    m_message = message;
    m_time = time;
    QDialog::accept();
}
