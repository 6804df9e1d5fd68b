#pragma once
// The small modal dialog in which a rule's display message is entered, and for an Input rule how
// many half seconds the input must hold before the rule fires. The caller sets the members, runs
// the dialog and reads them back after OK.
#include <cstdint>
#include <string>

#include "controls/dialogbase.h"
#include "core/form.h"

class QLabel;
class QLineEdit;
class QPushButton;
struct PageContext;
namespace Controls {
class IShellPrompter;
}

class CLPRuleTextMessageDlg : public CDialogBase {
    Q_OBJECT
public:
    // Refusals go to the context's prompter.
    explicit CLPRuleTextMessageDlg(const PageContext& context, QWidget* parent = nullptr);

    QLineEdit* MessageEdit() const { return m_messageEdit; }
    QLineEdit* TimeEdit() const { return m_timeEdit; }
    QLabel* TimeLabel() const { return m_timeLabel; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }

    // The rule's display message (Windows-1252).
    std::string m_message;
    // Time required, in half-second units.
    uint32_t m_time = 0;
    // Whether the time field is shown.
    bool m_showTime = false;

    // Checks the fields; OK closes the dialog only when both may be stored.
    void accept() override;

private:
    // The members into the controls, the texts, the time field shown or hidden, the focus.
    void OnInitDialog() override;
    void LoadTexts();
    void Refuse(const Forms::Refusal& refusal);

    QLabel* m_messageLabel;
    QLineEdit* m_messageEdit;
    QLabel* m_timeLabel;
    QLineEdit* m_timeEdit;
    Controls::IShellPrompter& m_prompter;
};
