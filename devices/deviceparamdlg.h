#pragma once
// The modal dialog in which an operator sees and sets one field device's parameters. It adapts
// to the device's type (masters: addresses and event server; slaves: their master; readers,
// display units, LF masters and proximity readers: their own settings), opens the input names,
// RDU default message and LF parameters dialogs, and on OK has its form check the fields and,
// once every check has passed, write them to the record.
#include <cstdint>
#include <vector>

#include "controls/dialogbase.h"
#include "controls/pagecontext.h"
#include "devices/deviceparamform.h"

class CIpAddressCtrl;
class CDigitsEdit;
class CMaskEditCtrl;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CDeviceParamDlg : public CDialogBase {
    Q_OBJECT
public:
    CDeviceParamDlg(const PageContext& context, uint32_t recordId, QWidget* parent = nullptr);

    // The fields as the controls hold them.
    Devices::DeviceParamRow TakeRow() const;

    void accept() override;

protected:
    // A double-click over the disabled master list reaches the dialog: it enables the list.
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // Control creation and texts (deviceparamlayout.cpp).
    void CreateControls();
    void CreateAddressControls();
    void CreateSlaveControls();
    void CreateButtons();
    void LoadTexts();
    QLabel* AddLabel(int textId, QWidget* buddy, int x, int y, int width = 100);

    void OnInitDialog() override;
    void PutRow(const Devices::DeviceParamRow& row);
    void ApplyView(const Devices::DeviceView& view);
    void OnDhcpClicked();
    void OnEditGatewayClicked();
    void OnEnableInputsClicked();
    void OnEnableLongReadClicked();
    void OnSetInputsName();
    void OnSetDefaultMessage();
    void Refuse(const Forms::Refusal& refusal);
    QWidget* FieldOf(int column) const;

    PageContext m_context;
    uint32_t m_id;
    Devices::CDeviceParamForm m_form;
    Devices::DeviceParamRow m_row;

    QLineEdit* m_name = nullptr;
    CMaskEditCtrl* m_deviceId = nullptr;
    QLineEdit* m_voltage = nullptr;
    QLineEdit* m_software = nullptr;
    QGroupBox* m_readerGroup = nullptr;
    CDigitsEdit* m_rssi = nullptr;
    QComboBox* m_buzzer = nullptr;
    QComboBox* m_sensitivity = nullptr;
    QCheckBox* m_enableLongRead = nullptr;
    QComboBox* m_longRead = nullptr;
    QCheckBox* m_enableInputs = nullptr;
    QPushButton* m_setInputs = nullptr;
    QPushButton* m_setDefaultMessage = nullptr;
    QGroupBox* m_ipGroup = nullptr;
    QCheckBox* m_dhcp = nullptr;
    CIpAddressCtrl* m_ip = nullptr;
    CIpAddressCtrl* m_subnet = nullptr;
    CIpAddressCtrl* m_gateway = nullptr;
    QCheckBox* m_editGateway = nullptr;
    QGroupBox* m_eventGroup = nullptr;
    QCheckBox* m_eventServer = nullptr;
    CIpAddressCtrl* m_eventServerIp = nullptr;
    CDigitsEdit* m_port = nullptr;
    QComboBox* m_masterList = nullptr;
    QLineEdit* m_noAnswer = nullptr;
    QLineEdit* m_crcErrors = nullptr;
    // Labels by what they name, to show and hide them with their controls.
    QLabel* m_rssiLabel = nullptr;
    QLabel* m_buzzerLabel = nullptr;
    QLabel* m_sensitivityLabel = nullptr;
    QLabel* m_longReadLabel = nullptr;
    std::vector<QWidget*> m_ipControls;
    std::vector<QWidget*> m_eventControls;
    std::vector<QWidget*> m_slaveControls;
    std::vector<std::pair<QWidget*, int>> m_texts;
};
