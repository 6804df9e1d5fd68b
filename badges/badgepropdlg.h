#pragma once
// The modal dialog that shows and edits one stored badge: its name, its RFID (up to 12
// hexadecimal digits) and its expiration date. OK checks the RFID and writes the three values
// to the badge (the form's Save); a refusal is shown and the dialog stays open.
#include <QDateTime>
#include <cstdint>
#include <functional>
#include <string>

#include "controls/dialogbase.h"
#include "controls/pagecontext.h"

class CMaskEditCtrl;
class QCheckBox;
class QDateTimeEdit;
class QGridLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

class CBadgePropDlg : public CDialogBase {
    Q_OBJECT
public:
    // The local date and time now; tests pin it.
    using Clock = std::function<QDateTime()>;

    CBadgePropDlg(const PageContext& context, uint32_t badge, QWidget* parent = nullptr, Clock clock = {});

    QLineEdit* NameEdit() const { return m_nameEdit; }
    CMaskEditCtrl* RfidEdit() const { return m_rfidEdit; }
    QDateTimeEdit* Picker() const { return m_picker; }
    QCheckBox* ExpiryBox() const { return m_expiryBox; }
    QPushButton* ExtendButton() const { return m_extend; }
    QMenu* ExtendMenu() const { return m_menu; }
    QPushButton* OkButton() const { return m_ok; }
    // The height with the expiration date shown.
    int FullHeight() const { return m_fullHeight; }

    // Extend: the picker's range becomes now .. now + days (calendar days, the time of day
    // kept) and its value the end.
    void Extend(int days);

    void accept() override;

private:
    void OnInitDialog() override;
    void OnExpiryToggled(bool on);
    void ShowExpiry(bool on);

    PageContext m_context;
    uint32_t m_badge;
    Clock m_clock;
    QLabel* m_nameLabel;
    QLineEdit* m_nameEdit;
    QLabel* m_rfidLabel;
    CMaskEditCtrl* m_rfidEdit;
    QLabel* m_expiryLabel;
    QDateTimeEdit* m_picker;
    QCheckBox* m_expiryBox;
    QPushButton* m_extend;
    QMenu* m_menu;
    QGridLayout* m_grid;
    int m_fullHeight = 0;
    std::string m_storedName;  // the name as loaded: OK without a change keeps it whole
};
