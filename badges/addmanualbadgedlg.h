#pragma once
// The small modal dialog in which one badge is typed by hand: its RFID (up to 12 hexadecimal
// digits) and its name. It writes nothing to the store; after OK the caller reads m_rfid and
// m_name.
#include <string>

#include "controls/dialogbase.h"
#include "controls/pagecontext.h"

class CMaskEditCtrl;
class QLabel;
class QLineEdit;
class QPushButton;

class CAddManualBadgeDlg : public CDialogBase {
    Q_OBJECT
public:
    CAddManualBadgeDlg(const PageContext& context, QWidget* parent = nullptr);

    CMaskEditCtrl* RfidEdit() const { return m_rfidEdit; }
    QLineEdit* NameEdit() const { return m_nameEdit; }
    QPushButton* OkButton() const { return m_ok; }

    // After OK: the digits typed (no placeholders) and the name, Windows-1252.
    std::string m_rfid;
    std::string m_name;

    // Checks the fields; the dialog ends only when both are given.
    void accept() override;

private:
    void OnInitDialog() override;

    PageContext m_context;
    QLabel* m_rfidLabel;
    QLabel* m_nameLabel;
    CMaskEditCtrl* m_rfidEdit;
    QLineEdit* m_nameEdit;
};
