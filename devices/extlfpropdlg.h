#pragma once
// The modal dialog that shows an LF master's LF id, DIP switches and transmission range and
// sets its Wiegand output. It reads the record when it opens and writes nothing: after OK the
// caller stores GetRow()'s Wiegand flag, bit length and facility code.
#include <cstdint>

#include "controls/dialogbase.h"
#include "controls/pagecontext.h"
#include "devices/lfparamsform.h"

class CMaskEditCtrl;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CExtLFPropDlg : public CDialogBase {
    Q_OBJECT
public:
    CExtLFPropDlg(const PageContext& context, uint32_t recordId, QWidget* parent = nullptr);

    // The fields as OK took them.
    const Devices::LFParamsRow& GetRow() const { return m_row; }

    void accept() override;

private:
    void OnInitDialog() override;
    void OnWiegandClicked();
    void ShowWiegand(bool shown);

    PageContext m_context;
    uint32_t m_id;
    Devices::LFParamsRow m_row;
    CMaskEditCtrl* m_lfId = nullptr;
    QLineEdit* m_dipSwitch = nullptr;
    QLineEdit* m_range = nullptr;
    QCheckBox* m_wiegand = nullptr;
    QLabel* m_bitLengthLabel = nullptr;
    QComboBox* m_bitLength = nullptr;
    QLabel* m_facilityLabel = nullptr;
    CMaskEditCtrl* m_facilityCode = nullptr;
};
