#pragma once
// A small modal prompt for one text value: the caller sets the caption, the prompt line and,
// when wanted, an initial value, runs the dialog and reads the value after OK. OK with an
// empty value is refused with "Value Can not be empty" and the focus goes back to the field; a
// value of blanks only is accepted as it stands. Characters that Windows-1252 cannot hold are
// refused as they are typed.
#include <QString>

#include "controls/dialogbase.h"

class QLabel;
class QLineEdit;
class QPushButton;
namespace Controls {
class IShellPrompter;
}

class CSetParamsDlg : public CDialogBase {
    Q_OBJECT
public:
    CSetParamsDlg(Controls::IShellPrompter& prompter, QWidget* parent = nullptr);

    void SetCaption(const QString& caption) { m_caption = caption; }
    void SetPrompt(const QString& prompt) { m_prompt = prompt; }
    void SetValue(const QString& value) { m_value = value; }
    // The value as the field held it when OK was accepted (the initial value before).
    QString GetValue() const { return m_value; }

    void accept() override;

    QLineEdit* ValueEdit() const { return m_edit; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnInitDialog() override;

    Controls::IShellPrompter& m_prompter;
    QString m_value;
    QString m_caption;
    QString m_prompt;
    QLabel* m_promptLabel = nullptr;
    QLineEdit* m_edit = nullptr;
};
