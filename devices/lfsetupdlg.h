#pragma once
// The modal dialog that edits a standalone LF device's name and two-digit LF id, with the
// eight DIP switches the id stands for. The caller sets the texts and the device's record (0
// for a new device), runs it and reads them back after OK; every check, the id another record
// holds included, runs before the dialog closes. The dialog touches no record.
#include <cstdint>
#include <string>

#include "controls/dialogbase.h"
#include "controls/pagecontext.h"
#include "devices/lfsetupform.h"

class CMaskEditCtrl;
class QLineEdit;
class QPushButton;

class CLFSetupDlg : public CDialogBase {
    Q_OBJECT
public:
    explicit CLFSetupDlg(const PageContext& context, QWidget* parent = nullptr);

    void SetName(const std::string& name) { m_row.name = name; }
    void SetId(const std::string& id) { m_row.id = id; }
    void SetRecordId(uint32_t id) { m_recordId = id; }
    const std::string& GetName() const { return m_row.name; }
    // One or two hexadecimal digits after OK.
    const std::string& GetId() const { return m_row.id; }

    void accept() override;

private:
    void OnInitDialog() override;
    void OnIdChanged();

    PageContext m_context;
    Devices::LFSetupRow m_row;
    QLineEdit* m_name = nullptr;
    CMaskEditCtrl* m_id = nullptr;
    QLineEdit* m_dipSwitch = nullptr;
    uint32_t m_recordId = 0;
};
