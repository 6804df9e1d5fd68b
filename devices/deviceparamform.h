#pragma once
// The device properties dialog without Qt: what a device's type shows, what the dialog reads
// from the record when it opens, the checks of OK in their order, and the seventeen keys OK
// writes: "MasterId" and the sixteen results.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/form.h"
#include "core/storeusers.h"

class CCache;

namespace RavikNG {
struct MasterNetwork;
}

namespace Devices {

// Which controls a device type shows or enables.
struct DeviceView {
    bool master = false;            // "Ravik RF RDR" or "Ravik ESPA"
    bool espa = false;              // "Ravik ESPA"
    bool ipGroup = false;           // IP Configuration: DHCP, addresses, Edit Gateway (masters)
    bool eventServerGroup = false;  // Set Event Server, its address and port (masters)
    bool masterList = false;        // Master, No Answer, CRC Errors (slaves)
    bool rssi = true;               // RSSI Filter and its label
    bool buzzer = true;             // Buzzer Style and its label
    bool sensitivity = false;       // Sensitivity and its label (IR readers)
    bool readerGroup = true;        // the Reader Configuration frame
    bool defaultMessage = false;    // Set Default Message / Set LF Parameters
    int defaultMessageText = 0;     // its text id
    bool longRead = false;          // Enable Long Read, Long Read Duration (proximity readers)
    bool inputEnableEnabled = true;
    bool eventServerIpEnabled = true;
};
DeviceView ViewOfType(const std::string& type, int isReader);

// The items of the Long Read Duration list, in order.
inline constexpr const char* kLongReadItems[] = {"3", "6", "9"};
inline constexpr int kBuzzerItems = 4;
inline constexpr int kSensitivityItems = 2;

struct MasterChoice {
    uint32_t id = 0;
    std::string name;
};

// The dialog's fields as the controls show them. Texts are Windows-1252.
struct DeviceParamRow {
    std::string type;
    DeviceView view;
    std::string idMask;    // the device id field's mask
    std::string deviceId;  // as shown in that mask
    std::string name;
    std::string voltage;
    std::string softwareVersion;
    std::string rssi;      // the field's text
    std::string port;      // the event server port field's text
    int buzzerStyle = 0;   // selection index, -1 none
    int sensitivity = -1;  // selection index, -1 none
    bool useDhcp = false;
    bool manualGateway = false;
    bool inputEnable = false;
    bool eventServer = false;
    bool enableLongRead = false;
    // Address fields as typed ("" blank).
    std::string ip, subnet, gateway, eventServerIp;
    std::vector<MasterChoice> masters;
    int masterIndex = -1;  // selection of the master list, -1 none
    bool masterListEnabled = true;
    std::string noAnswer, crcErrors;
    int longRead = -1;  // selection of the long read list, -1 none (an empty list)
    // The event server as Load showed it and as the record holds it: OK keeps what the
    // operator did not change (an ESPA interface shows its box ticked whatever is stored).
    std::string loadedPort;
    bool loadedEventServer = false;
    bool storedEventServer = false;
};

// The event server OK writes: the check box, except that the box and a port of 0 both left as
// Load showed them keep the record's setting. A device whose event server was never set, such
// as a freshly scanned ESPA interface, is renamed without a port to invent and keeps its event
// server unset, which the synchronisation sends as none (a port of 0 it would refuse).
bool EventServerResult(const DeviceParamRow& row);

// The results of OK, in the order they are written.
struct DeviceParamResults {
    std::string neuron, name;
    uint32_t rssi = 0;
    int buzzerStyle = 0, sensitivity = 0, useDhcp = 0;
    std::string ip, subnet, gateway;
    int manualGateway = 0, inputEnable = 0, eventServer = 0;
    std::string eventServerIp;
    uint32_t port = 0;
    std::string longRead;
    int enableLongRead = 0;
};
// The sixteen store keys with their values as decimal or plain text, in writing order.
std::vector<std::pair<std::string, std::string>> ResultFields(const DeviceParamResults& results);

// Where a refusal puts the focus.
enum DeviceParamField {
    kFieldName = 1,
    kFieldRssi,
    kFieldPort,
    kFieldDeviceId,
    kFieldIp,
    kFieldSubnet,
    kFieldGateway,
    kFieldEventServerIp
};

// The device id field for a stored "Neuron": its mask and text. A slave id of more than six
// significant digits, or a master id wider than 48 bits, is shown whole under a plain mask of
// its width, so OK hands back what is stored.
void DeviceIdField(const std::string& neuron, bool master, std::string& mask, std::string& text);

class CDeviceParamForm {
public:
    // Addresses are checked against the subnets of the network's adapters.
    CDeviceParamForm(CCache& store, const RavikNG::MasterNetwork& network)
        : m_store(store), m_network(network) {}

    DeviceParamRow Load(uint32_t id) const;
    // Steps that refuse OK, in order: the number fields read as a negative number or as 0
    // without being zeros (a silent refusal: OK ends without a message), the name, an empty,
    // incomplete or all-zero device id (a bus device's last 24 bits all zero included), then a
    // number field that is empty or too large, a value the device cannot take (RSSI filter above
    // 255, a port above 65535 or 0 with the event server written on, an address that is not
    // blank or four parts of 0 to 255), then a master's address it cannot live at (a subnet mask
    // whose ones are not contiguous, a broadcast or network address, none without DHCP).
    Forms::Refusal Check(const DeviceParamRow& row) const;
    // The first two of those checks alone, and the last: the duplicate id notice comes between.
    Forms::Refusal CheckEntries(const DeviceParamRow& row) const;
    Forms::Refusal CheckNumbers(const DeviceParamRow& row) const;
    // The text to show when another record holds the device id ("" when none). OK goes on.
    std::string DuplicateNotice(uint32_t id, const DeviceParamRow& row) const;
    // The question to ask when another master holds the master's typed IP address ("" when
    // none, or when the master takes its address by DHCP).
    std::string SameAddressQuestion(uint32_t id, const DeviceParamRow& row) const;
    // A bus device whose id shares its last 24 bits with another bus device's (CheckDeviceKey of
    // devicelistform.h), its focus on the device id; Save refuses it after Check.
    Forms::Refusal CheckDeviceKey(uint32_t id, const DeviceParamRow& row) const;
    // The values Save writes; only meaningful for a row that passes Check.
    DeviceParamResults Results(const DeviceParamRow& row) const;
    // Checks the row, asks the same-address question (No refuses silently with textId
    // IDS_SAME_ADDRESS) and, when all pass, stores the master chosen in an enabled master list
    // as "MasterId", then the sixteen results in their order. A refused row writes nothing. A
    // slave moved away from a master whose rules or actions use it asks first (false, no
    // refusal, on No: nothing written) and leaves them on Yes. Everything is written in one hold
    // of the store's lock; a store that stays busy refuses with IDS_STORE_BUSY_UNCHANGED.
    bool Save(uint32_t id, const DeviceParamRow& row, const Forms::Ask& ask, Forms::Refusal& refusal);

private:
    void LoadMaster(uint32_t id, DeviceParamRow& row) const;
    bool ConfirmMove(uint32_t id, uint32_t master, const Forms::Ask& ask,
                     std::vector<Ravik2::RecordUser>& users) const;
    void LoadSlave(uint32_t id, DeviceParamRow& row) const;
    void LoadTypeRules(uint32_t id, DeviceParamRow& row) const;
    Forms::Refusal CheckDeviceValues(const DeviceParamRow& row) const;
    Forms::Refusal CheckMasterAddress(const DeviceParamRow& row) const;
    Forms::Refusal CheckServerAndGateway(const DeviceParamRow& row, uint32_t mask, uint32_t own) const;

    CCache& m_store;
    const RavikNG::MasterNetwork& m_network;
};

}  // namespace Devices
