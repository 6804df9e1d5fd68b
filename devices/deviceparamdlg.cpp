/*
 * Carries one device's parameters between the controls and the form that loads, checks and stores
 * them. OnInitDialog loads a row by record id, ApplyView hides what the device's type does not
 * have, and PutRow fills the controls. On OK, TakeRow lays the controls' contents over a copy of
 * the loaded row m_row, and accept takes the result through the entry check, the duplicate notice,
 * the number check and Save. A refusal keeps the dialog open, and Refuse finds the field
 * concerned. The dialogs opened by the two buttons work on the record's id, beside the row.
 */
#include "devices/deviceparamdlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include "comm/readermanager.h"
#include "controls/maskedit.h"
#include "controls/pagecontext.h"
#include "controls/qtext.h"
#include "core/cache.h"
#include "core/records.h"
#include "devices/devicestext.h"
#include "devices/extlfpropdlg.h"
#include "devices/extrdupropdlg.h"
#include "devices/ipaddressctrl.h"
#include "devices/lfparamsform.h"
#include "devices/manageinputs.h"
#include "devices/rdumessageform.h"

using namespace Devices;

namespace {

std::string FieldText(const QLineEdit* field) {
    std::string text;
    FromQ(field->text(), text);
    return text;
}

void ShowAll(const std::vector<QWidget*>& widgets, bool shown) {
    for (QWidget* widget : widgets) widget->setVisible(shown);
}

}  // namespace

CDeviceParamDlg::CDeviceParamDlg(const PageContext& context, uint32_t recordId, QWidget* parent)
    : CDialogBase(parent),
      m_context(context),
      m_id(recordId),
      m_form(context.store, context.manager.Services().network) {
    setObjectName(QStringLiteral("deviceParamDlg"));
    CreateControls();
    // The control pointers are null until CreateControls has run. The signal is clicked, which
    // setChecked does not emit, so PutRow can set the boxes without running these handlers.
    connect(m_dhcp, &QCheckBox::clicked, this, &CDeviceParamDlg::OnDhcpClicked);
    connect(m_editGateway, &QCheckBox::clicked, this, &CDeviceParamDlg::OnEditGatewayClicked);
    connect(m_enableInputs, &QCheckBox::clicked, this, &CDeviceParamDlg::OnEnableInputsClicked);
    connect(m_enableLongRead, &QCheckBox::clicked, this, &CDeviceParamDlg::OnEnableLongReadClicked);
    connect(m_setInputs, &QPushButton::clicked, this, &CDeviceParamDlg::OnSetInputsName);
    connect(m_setDefaultMessage, &QPushButton::clicked, this, &CDeviceParamDlg::OnSetDefaultMessage);
}

void CDeviceParamDlg::OnInitDialog() {
    LoadTexts();
    // The lists are filled before PutRow selects in them, as an index set on an empty combo box
    // selects nothing. The item texts must have consecutive resource ids, in the order of the
    // stored index.
    for (int i = 0; i < kBuzzerItems; ++i) m_buzzer->addItem(ResText(IDS_BUZZER_MUTE + i));
    for (int i = 0; i < kSensitivityItems; ++i) m_sensitivity->addItem(ResText(IDS_SENSITIVITY_HIGH + i));
    m_deviceId->setFont(m_name->font());
    m_row = m_form.Load(m_id);
    ApplyView(m_row.view);
    PutRow(m_row);
    m_name->setFocus(Qt::OtherFocusReason);
}

// Hiding a control does not empty it: TakeRow still reads it, and the form decides by the same
// view whether, for instance, a buzzer style counts.
void CDeviceParamDlg::ApplyView(const DeviceView& view) {
    ShowAll(m_ipControls, view.ipGroup);
    ShowAll(m_eventControls, view.eventServerGroup);
    ShowAll(m_slaveControls, view.masterList);
    m_rssi->setVisible(view.rssi);
    m_rssiLabel->setVisible(view.rssi);
    m_buzzer->setVisible(view.buzzer);
    m_buzzerLabel->setVisible(view.buzzer);
    m_sensitivity->setVisible(view.sensitivity);
    m_sensitivityLabel->setVisible(view.sensitivity);
    m_readerGroup->setVisible(view.readerGroup);
    m_setDefaultMessage->setVisible(view.defaultMessage);
    if (view.defaultMessage) m_setDefaultMessage->setText(ResText(view.defaultMessageText));
    m_enableLongRead->setVisible(view.longRead);
    m_longRead->setVisible(view.longRead);
    m_longReadLabel->setVisible(view.longRead);
    m_enableInputs->setEnabled(view.inputEnableEnabled);
    m_eventServerIp->setEnabled(view.eventServerIpEnabled);
    // Items are appended, so a second call would double them. They must be in place before PutRow,
    // and their order is the meaning of row.longRead.
    if (view.longRead)
        for (const char* item : kLongReadItems) m_longRead->addItem(QString::fromLatin1(item));
}

void CDeviceParamDlg::PutRow(const DeviceParamRow& row) {
    m_name->setText(ToQ(row.name));
    // Mask and text belong together as DeviceIdField made them: HHHHHH goes with six digits.
    m_deviceId->SetMask(ToQ(row.idMask), false);
    m_deviceId->SetMaskedText(ToQ(row.deviceId));
    m_voltage->setText(ToQ(row.voltage));
    m_software->setText(ToQ(row.softwareVersion));
    m_rssi->setText(ToQ(row.rssi));
    m_port->setText(ToQ(row.port));
    m_buzzer->setCurrentIndex(row.buzzerStyle);
    m_sensitivity->setCurrentIndex(row.sensitivity);
    m_dhcp->setChecked(row.useDhcp);
    m_ip->setText(ToQ(row.ip));
    m_ip->setEnabled(!row.useDhcp);
    m_subnet->setText(ToQ(row.subnet));
    m_subnet->setEnabled(!row.useDhcp);
    m_gateway->setText(ToQ(row.gateway));
    m_editGateway->setChecked(row.manualGateway);
    m_gateway->setEnabled(row.manualGateway);
    m_eventServer->setChecked(row.eventServer);
    m_eventServerIp->setText(ToQ(row.eventServerIp));
    // Items keep the order of row.masters, so that one index serves both. Adding the first item
    // selects it by itself; the index set afterwards replaces that selection, and -1 would clear
    // it.
    for (const MasterChoice& master : row.masters) m_masterList->addItem(ToQ(master.name), master.id);
    m_masterList->setCurrentIndex(row.masterIndex);
    m_masterList->setEnabled(row.masterListEnabled);
    m_noAnswer->setText(ToQ(row.noAnswer));
    m_crcErrors->setText(ToQ(row.crcErrors));
    m_longRead->setCurrentIndex(row.longRead);
    m_enableLongRead->setChecked(row.enableLongRead);
    m_longRead->setEnabled(row.enableLongRead);
    m_enableInputs->setChecked(row.inputEnable);
    m_setInputs->setEnabled(row.inputEnable);
}

DeviceParamRow CDeviceParamDlg::TakeRow() const {
    // The copy keeps what no control holds, such as the type, the view, the masters and the port
    // as loaded, which the form needs to tell an edited row from an untouched one.
    DeviceParamRow row = m_row;
    StoredOrEdited(m_name->text(), m_row.name, row.name, m_name->maxLength());
    row.deviceId = m_deviceId->text().toStdString();
    row.rssi = FieldText(m_rssi);
    row.port = FieldText(m_port);
    row.buzzerStyle = m_buzzer->currentIndex();
    row.sensitivity = m_sensitivity->currentIndex();
    row.useDhcp = m_dhcp->isChecked();
    row.ip = FieldText(m_ip);
    row.subnet = FieldText(m_subnet);
    row.gateway = FieldText(m_gateway);
    row.manualGateway = m_editGateway->isChecked();
    row.eventServer = m_eventServer->isChecked();
    row.eventServerIp = FieldText(m_eventServerIp);
    row.masterIndex = m_masterList->currentIndex();
    // The list's enabled state is data here: Save changes the master only when the list was
    // enabled.
    row.masterListEnabled = m_masterList->isEnabled();
    row.longRead = m_longRead->currentIndex();
    row.enableLongRead = m_enableLongRead->isChecked();
    row.inputEnable = m_enableInputs->isChecked();
    return row;
}

void CDeviceParamDlg::OnDhcpClicked() {
    const bool dhcp = m_dhcp->isChecked();
    m_ip->setEnabled(!dhcp);
    m_subnet->setEnabled(!dhcp);
    // setChecked does not run OnEditGatewayClicked, so the gateway field is switched here as well.
    // Its text stays, also when DHCP is turned on.
    m_editGateway->setChecked(!dhcp);
    m_gateway->setEnabled(!dhcp);
}

void CDeviceParamDlg::OnEditGatewayClicked() {
    const bool manual = m_editGateway->isChecked();
    m_gateway->setEnabled(manual);
    // Without DHCP, giving up the manual gateway empties the field; under DHCP the text is kept
    // and only disabled.
    if (!m_dhcp->isChecked() && !manual) m_gateway->clear();
}

void CDeviceParamDlg::OnEnableInputsClicked() {
    m_setInputs->setEnabled(m_enableInputs->isChecked());
}

void CDeviceParamDlg::OnEnableLongReadClicked() {
    m_longRead->setEnabled(m_enableLongRead->isChecked());
}

void CDeviceParamDlg::mouseDoubleClickEvent(QMouseEvent* event) {
    // geometry() is in the parent's coordinates and the event's position in the dialog's, so the
    // list must stay a direct child of the dialog. The view is asked first because a hidden list
    // still has a geometry.
    if (m_row.view.masterList && m_masterList->geometry().contains(event->position().toPoint()))
        m_masterList->setEnabled(true);
    QDialog::mouseDoubleClickEvent(event);
}

void CDeviceParamDlg::OnSetInputsName() {
    CManageInputs inputs(m_context, m_id, this);
    inputs.exec();
}

void CDeviceParamDlg::OnSetDefaultMessage() {
    std::string type;
    // The two types handled below are those for which ViewOfType shows the button. What is
    // accepted here is saved at once, so a later Cancel of this dialog does not take it back.
    m_context.store.GetProgramId(type, m_id);
    Forms::Refusal refusal;
    if (type == Ravik2::RecordType::Rdu) {
        const CExtRDUPropForm form(m_context.store);
        CExtRDUPropDlg message(m_context, this);
        message.SetLines(form.Load(m_id));
        if (message.exec() == QDialog::Accepted) form.Save(m_id, message.GetLines(), {}, refusal);
    } else if (type == Ravik2::RecordType::LfMaster) {
        CExtLFPropDlg parameters(m_context, m_id, this);
        if (parameters.exec() == QDialog::Accepted)
            CExtLFPropForm(m_context.store).Save(m_id, parameters.GetRow(), {}, refusal);
    }
}

QWidget* CDeviceParamDlg::FieldOf(int column) const {
    switch (column) {
        case kFieldName:
            return m_name;
        case kFieldRssi:
            return m_rssi;
        case kFieldDeviceId:
            return m_deviceId;
        case kFieldIp:
            return m_ip;
        case kFieldSubnet:
            return m_subnet;
        case kFieldGateway:
            return m_gateway;
        case kFieldEventServerIp:
            return m_eventServerIp;
        // The port also answers for a column not listed, so Refuse gets a widget for whatever
        // column it passes.
        default:
            return m_port;
    }
}

void CDeviceParamDlg::Refuse(const Forms::Refusal& refusal) {
    Controls::ShowRefusal(m_context.prompter, refusal);
    // A number field that only reads wrong ends OK without a word and leaves the focus be; a No to
    // a question puts the focus on the field it asked about.
    if (refusal.shown == Forms::Shown::Silent && refusal.kind != Forms::Kind::Cancelled) return;
    QWidget* field = FieldOf(refusal.column);
    field->setFocus(Qt::OtherFocusReason);
    // The refused text shown selected, ready to be typed over.
    if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->selectAll();
}

void CDeviceParamDlg::accept() {
    const DeviceParamRow row = TakeRow();
    if (const Forms::Refusal refusal = m_form.CheckEntries(row)) return Refuse(refusal);
    // A device id held by another record is only announced here, and OK goes on to the numbers. It
    // comes after CheckEntries so that an incomplete id is not looked up.
    Controls::ShowRefusal(m_context.prompter,
                          {0, m_form.DuplicateNotice(m_id, row), -1, Forms::Shown::Plain});
    if (const Forms::Refusal refusal = m_form.CheckNumbers(row)) return Refuse(refusal);
    Forms::Refusal refusal;
    const Forms::Ask ask = [this](const std::string& question) {
        return Controls::Confirm(m_context.prompter, question);
    };
    // Save can fail with an empty refusal: a No to moving a slave to another master. The dialog
    // then stays open as it is, without a message.
    if (!m_form.Save(m_id, row, ask, refusal)) {
        if (refusal) Refuse(refusal);
        return;
    }
    m_row = row;
    QDialog::accept();
}
