// The controls of the device properties dialog, placed as the dialog's template places them:
// the device's own fields on the left, the address or master fields and the event server on
// the right. The Reader Configuration and address groups are frames behind their controls, so
// a type can hide a frame and keep a control of it.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "controls/maskedit.h"
#include "controls/qtext.h"
#include "devices/deviceparamdlg.h"
#include "devices/devicestext.h"
#include "devices/ipaddressctrl.h"
#include "devices/shownfield.h"

using namespace Devices;

namespace {

// Both columns share one arithmetic: the left fields end at 118 + 150 = 268 inside a frame that
// ends at 284, and the right ones at 420 + 140 = 560 inside a frame that ends at 564. Moving a
// column means checking the frame widths and the fixed dialog size too.
constexpr int kLeftField = 118;
constexpr int kFieldWidth = 150;
constexpr int kRightX = 296;
constexpr int kRightField = 420;
constexpr int kRightFieldWidth = 140;
constexpr int kRowHeight = 24;

// Hands back the pointer in its own type, so a control is created, named, placed and stored in one
// expression. The coordinates are the parent's, which here is the dialog even for controls that
// lie within a frame.
template <typename Widget>
Widget* Placed(Widget* widget, const char* name, int x, int y, int width, int height = kRowHeight) {
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(x, y, width, height);
    return widget;
}

QLineEdit* ReadOnlyField(QWidget* parent, const char* name, int x, int y, int width) {
    return Placed(MakeShownField(parent), name, x, y, width);
}

// A caption that breaks its line on the button ("Set Inputs\n Name") is read out as one line.
void SetButtonText(QAbstractButton& button, const QString& text) {
    button.setText(text);
    // The replacement works on a copy because it changes the string in place. "Set Inputs\n Name"
    // first becomes "Set Inputs  Name" with two blanks, which simplified() reduces to one.
    if (text.contains(QLatin1Char('\n')))
        button.setAccessibleName(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).simplified());
}

}  // namespace

// The label stays blank until LoadTexts fills it from m_texts. The buddy must already exist, since
// a mnemonic in the label's text moves the focus to it.
QLabel* CDeviceParamDlg::AddLabel(int textId, QWidget* buddy, int x, int y, int width) {
    auto* label = new QLabel(this);
    label->setGeometry(x, y, width, kRowHeight);
    label->setBuddy(buddy);
    m_texts.emplace_back(label, textId);
    return label;
}

// Qt's default tab order follows the order of creation, so moving a block here also changes how
// the Tab key walks the dialog.
void CDeviceParamDlg::CreateControls() {
    // Frames first, so the controls lie on top of them.
    m_readerGroup = Placed(new QGroupBox(this), "readerGroup", 8, 142, 276, 190);
    m_ipGroup = Placed(new QGroupBox(this), "ipGroup", kRightX - 8, 8, 276, 180);
    m_eventGroup = Placed(new QGroupBox(this), "eventServerGroup", kRightX - 8, 196, 276, 116);
    m_texts.emplace_back(m_readerGroup, IDS_READER_GROUP);
    m_texts.emplace_back(m_ipGroup, IDS_IP_GROUP);
    m_texts.emplace_back(m_eventGroup, IDS_EVENT_SERVER_GROUP);

    m_name = Placed(new QLineEdit(this), "name", kLeftField, 12, kFieldWidth);
    // setValidator does not take ownership; the field as parent is what frees the validator.
    m_name->setValidator(new CCp1252Validator(m_name));
    AddLabel(IDS_NAME_LABEL, m_name, 12, 12);
    // The mask is left open here because it depends on the stored id and comes with the row as
    // idMask.
    m_deviceId = Placed(new CMaskEditCtrl(this), "deviceId", kLeftField, 44, kFieldWidth);
    AddLabel(IDS_DEVICE_ID_LABEL, m_deviceId, 12, 44);
    m_voltage = ReadOnlyField(this, "voltage", kLeftField, 76, kFieldWidth);
    AddLabel(IDS_VOLTAGE_LABEL, m_voltage, 12, 76);
    m_software = ReadOnlyField(this, "softwareVersion", kLeftField, 108, kFieldWidth);
    AddLabel(IDS_SOFTWARE_LABEL, m_software, 12, 108);

    m_rssi = Placed(new CDigitsEdit(this), "rssiFilter", kLeftField, 164, kFieldWidth);
    // This label and the next ones are kept in members because a type can hide a single reader row
    // while the frame stays.
    m_rssiLabel = AddLabel(IDS_RSSI_LABEL, m_rssi, 18, 164, 96);
    m_buzzer = Placed(new QComboBox(this), "buzzerStyle", kLeftField, 196, kFieldWidth);
    m_buzzerLabel = AddLabel(IDS_BUZZER_LABEL, m_buzzer, 18, 196, 96);
    m_sensitivity = Placed(new QComboBox(this), "sensitivity", kLeftField, 228, kFieldWidth);
    m_sensitivityLabel = AddLabel(IDS_SENSITIVITY_LABEL, m_sensitivity, 18, 228, 96);
    m_enableLongRead = Placed(new QCheckBox(this), "enableLongRead", 18, 264, 250);
    m_texts.emplace_back(m_enableLongRead, IDS_ENABLE_LONG_READ);
    // Narrower than the other fields but flush with them on the right: 190 + 78 = 268. Its label
    // ends at 188, just before it.
    m_longRead = Placed(new QComboBox(this), "longReadDuration", 190, 296, 78);
    m_longReadLabel = AddLabel(IDS_LONG_READ_LABEL, m_longRead, 18, 296, 170);
    // Lies below the reader frame, which ends at 142 + 190 = 332, as it does not belong to that
    // group.
    m_enableInputs = Placed(new QCheckBox(this), "enableInputs", 12, 340, 250);
    m_texts.emplace_back(m_enableInputs, IDS_ENABLE_INPUTS);
    CreateAddressControls();
    CreateSlaveControls();
    CreateButtons();
    setFixedSize(572, 428);
}

void CDeviceParamDlg::CreateAddressControls() {
    m_dhcp = Placed(new QCheckBox(this), "dhcp", kRightX, 32, 240);
    m_texts.emplace_back(m_dhcp, IDS_DHCP);
    m_ip = Placed(new CIpAddressCtrl(this), "ipAddress", kRightField, 62, kRightFieldWidth);
    m_subnet = Placed(new CIpAddressCtrl(this), "subnet", kRightField, 92, kRightFieldWidth);
    m_gateway = Placed(new CIpAddressCtrl(this), "gateway", kRightField, 122, kRightFieldWidth);
    m_editGateway = Placed(new QCheckBox(this), "editGateway", kRightX, 154, 240);
    m_texts.emplace_back(m_editGateway, IDS_EDIT_GATEWAY);
    // The captions have no members of their own, so this list is what lets them be handled
    // together with their fields. A control added to the group has to be added here as well.
    m_ipControls = {m_ipGroup,    m_dhcp,
                    m_ip,         AddLabel(IDS_IP_ADDRESS_LABEL, m_ip, kRightX, 62, 122),
                    m_subnet,     AddLabel(IDS_SUBNET_LABEL, m_subnet, kRightX, 92, 122),
                    m_gateway,    AddLabel(IDS_GATEWAY_LABEL, m_gateway, kRightX, 122, 122),
                    m_editGateway};

    m_eventServer = Placed(new QCheckBox(this), "eventServer", kRightX, 220, 240);
    m_texts.emplace_back(m_eventServer, IDS_SET_EVENT_SERVER);
    m_eventServerIp = Placed(new CIpAddressCtrl(this), "eventServerIp", kRightField, 250, kRightFieldWidth);
    m_port = Placed(new CDigitsEdit(this), "eventServerPort", kRightField, 280, kRightFieldWidth);
    m_eventControls = {
        m_eventGroup,    m_eventServer,
        m_eventServerIp, AddLabel(IDS_EVENT_SERVER_IP_LABEL, m_eventServerIp, kRightX, 250, 122),
        m_port,          AddLabel(IDS_EVENT_SERVER_PORT_LABEL, m_port, kRightX, 280, 122)};
}

// These rows use the same area as the address group (y 8 to 188). That works because a type shows
// either the master's address fields or the slave's master list, so the two sets must not be
// visible together.
void CDeviceParamDlg::CreateSlaveControls() {
    m_masterList = Placed(new QComboBox(this), "master", kRightField, 24, kRightFieldWidth);
    m_noAnswer = ReadOnlyField(this, "noAnswer", kRightField, 56, kRightFieldWidth);
    m_crcErrors = ReadOnlyField(this, "crcErrors", kRightField, 88, kRightFieldWidth);
    m_slaveControls = {m_masterList, AddLabel(IDS_MASTER_LABEL, m_masterList, kRightX, 24, 122),
                       m_noAnswer,   AddLabel(IDS_NO_ANSWER_LABEL, m_noAnswer, kRightX, 56, 122),
                       m_crcErrors,  AddLabel(IDS_CRC_ERRORS_LABEL, m_crcErrors, kRightX, 88, 122)};
}

void CDeviceParamDlg::CreateButtons() {
    // The height of 44 instead of a row's 24 leaves room for a caption broken over two lines.
    m_setInputs = Placed(new QPushButton(this), "setInputsName", 12, 370, 128, 44);
    m_texts.emplace_back(m_setInputs, IDS_SET_INPUTS_NAME);
    m_setDefaultMessage = Placed(new QPushButton(this), "setDefaultMessage", 148, 370, 128, 44);
    // LoadTexts writes the text registered here, so a different caption set directly on the button
    // for a type is lost when LoadTexts runs after it.
    m_texts.emplace_back(m_setDefaultMessage, IDS_SET_DEFAULT_MESSAGE);
    // Has to come first, as Placed dereferences m_ok and m_cancel at once.
    MakeOkCancel();
    Placed(m_ok, "ok", 384, 388, 86, 28);
    m_texts.emplace_back(m_ok, IDS_DEVICE_PROPERTIES_OK);
    Placed(m_cancel, "cancel", 476, 388, 86, 28);
    m_texts.emplace_back(m_cancel, IDS_DEVICE_PROPERTIES_CANCEL);
}

void CDeviceParamDlg::LoadTexts() {
    setWindowTitle(ResText(IDS_DEVICE_PROPERTIES));
    // The cast to QAbstractButton covers push buttons and check boxes alike. A registered widget
    // of any other kind matches no branch and silently gets no text, so a new kind needs a branch
    // of its own.
    for (const auto& [widget, textId] : m_texts) {
        if (auto* label = qobject_cast<QLabel*>(widget))
            label->setText(ResText(textId));
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            SetButtonText(*button, ResText(textId));
        else if (auto* group = qobject_cast<QGroupBox*>(widget))
            group->setTitle(ResText(textId));
    }
}
