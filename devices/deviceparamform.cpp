/*
 * Turns a device's record into an editable row and an edited row back into stored fields. Load
 * reads the record and lets ViewOfType decide, from the type and the reader mark, which groups
 * apply. Results makes the values to store out of the row; the id checks use it too, so they judge
 * the id that would be written. Save repeats the checks, asks about a shared address and a changed
 * master, and only then locks the store and writes. The checks return the first refusal they meet,
 * together with the column of its field.
 */
#include "devices/deviceparamform.h"

#include <cstdio>
#include <cstdlib>
#include <tuple>

#include "comm/rfmaster.h"
#include "core/cache.h"
#include "core/fielddecl.h"
#include "core/hextext.h"
#include "core/lock.h"
#include "core/nocase.h"
#include "core/numbers.h"
#include "core/records.h"
#include "core/storenames.h"
#include "core/storeread.h"
#include "core/storeusers.h"
#include "core/texts.h"
#include "devices/devicelistform.h"
#include "devices/devicestext.h"
#include "devices/netaddress.h"

namespace Devices {
namespace {

namespace Type = Ravik2::RecordType;

// The field as an unsigned 32-bit number: digits, blanks around them allowed.
bool ReadUnsigned(const std::string& text, uint32_t& value) {
    return Ravik2::ParseUInt32(text, value) == Ravik2::ParseError::None;
}

std::string ReadText(CCache& store, uint32_t id, const char* key) {
    std::string value;
    store.GetStdString(id, key, value);
    return value;
}

int ReadInt(CCache& store, uint32_t id, const char* key) {
    // The zero stands wherever the store leaves the value alone, so a field it does not fill reads
    // as 0.
    int value = 0;
    store.GetInt(id, key, value);
    return value;
}

uint32_t ReadULong(CCache& store, uint32_t id, const char* key) {
    uint32_t value = 0;
    store.GetULong(id, key, value);
    return value;
}

std::string VoltageText(const std::string& stored) {
    char text[32];
    // Six significant digits without trailing zeros hide the float's rounding: "3.300000" is shown
    // as "3.3". Text without a number at its start gives "0".
    std::snprintf(text, sizeof text, "%.6g", static_cast<float>(std::strtod(stored.c_str(), nullptr)));
    return text;
}

// An index shown by a list of count items: the index, or -1 (no selection) outside the list.
int ListIndex(int index, int count) {
    return index >= 0 && index < count ? index : -1;
}

// A zero subnet, gateway or event server address is stored as an empty field. The master's own
// address does not pass through here.
std::string WithoutZeroAddress(const std::string& address) {
    return address == "0.0.0.0" ? std::string() : address;
}

}  // namespace

DeviceView ViewOfType(const std::string& type, int isReader) {
    DeviceView view;
    view.espa = type == Type::Espa;
    view.master = view.espa || type == Type::RfReader;
    view.ipGroup = view.eventServerGroup = view.master;
    view.masterList = !view.master;
    // The event server field of an ESPA master shows the master's own address (see LoadMaster), so
    // it is not open to editing.
    if (view.espa) {
        view.eventServerIpEnabled = false;
        view.rssi = false;
        view.inputEnableEnabled = false;
    }
    // This rule must come before the one for display units and LF masters, which gives the buzzer
    // back: an RDU with isReader 0 loses RSSI, buzzer and reader group here and regains the buzzer
    // below.
    if (!view.master && isReader == 0) view.rssi = view.buzzer = view.readerGroup = false;
    view.sensitivity = type == Type::IrReader;
    if (type == Type::Rdu || type == Type::LfMaster) {
        view.readerGroup = false;
        view.buzzer = true;
        view.defaultMessage = true;
        view.defaultMessageText = type == Type::LfMaster ? IDS_SET_LF_PARAMETERS : IDS_SET_DEFAULT_MESSAGE;
    }
    view.longRead = type == Type::Proximity;
    return view;
}

// Mask and text are made together so that they have the same length. A slave's "00001A2B" strips
// to "1A2B" and is shown as "001A2B" under HHHHHH; a master's twelve digits appear as a MAC
// address.
void DeviceIdField(const std::string& neuron, bool master, std::string& mask, std::string& text) {
    const std::string significant = Ravik2::StripLeadingZeros(neuron);
    if (master && significant.size() <= 12) {
        const std::string mac = Ravik2::UInt64ToMac(Ravik2::HexToUInt64(neuron));
        if (!mac.empty()) {
            mask = "HH:HH:HH:HH:HH:HH";
            text = mac;
            return;
        }
    }
    if (!master && significant.size() <= 6) {
        mask = "HHHHHH";
        // The size test above keeps this subtraction from wrapping round, as both sides are
        // unsigned.
        text.assign(6 - significant.size(), '0');
        text += significant;
        return;
    }
    // Ids too long for the usual form get one place for each significant digit, so nothing is cut
    // off. A master whose MAC text came back empty ends here too.
    mask = std::string(significant.size(), 'H');
    text = significant;
}

// Numbers become decimal text and a ticked box "1", because Save writes these fields as strings.
// The master's id is not among them: Save writes it separately, and only when it changes hands.
std::vector<std::pair<std::string, std::string>> ResultFields(const DeviceParamResults& r) {
    const auto number = [](long long value) { return std::to_string(value); };
    return {{Ravik2::Key::Neuron, r.neuron},
            {Ravik2::Key::Name, r.name},
            {Ravik2::Key::RSSIThreshold, number(r.rssi)},
            {Ravik2::Key::BuzzerStyle, number(r.buzzerStyle)},
            {Ravik2::Key::Sensitivity, number(r.sensitivity)},
            {Ravik2::Key::UseDhcp, number(r.useDhcp)},
            {Ravik2::Key::IpAdress, r.ip},
            {Ravik2::Key::Subnet, r.subnet},
            {Ravik2::Key::Gateway, r.gateway},
            {Ravik2::Key::ManualGateway, number(r.manualGateway)},
            {Ravik2::Key::InputEnable, number(r.inputEnable)},
            {Ravik2::Key::EventServer, number(r.eventServer)},
            {Ravik2::Key::EventServerIP, r.eventServerIp},
            {Ravik2::Key::EventServerPort, number(r.port)},
            {Ravik2::Key::LongRead, r.longRead},
            {Ravik2::Key::EnableLongRead, number(r.enableLongRead)}};
}

// An untouched event server with port 0 keeps its stored state. Load ticks the box for an ESPA
// master whatever is stored; with 0 stored and port "0", the result stays off, and OK is not
// refused for the missing port. Once the port is edited to 5000, the ticked box counts.
bool EventServerResult(const DeviceParamRow& row) {
    uint32_t port = 0;
    const bool kept = row.eventServer == row.loadedEventServer && row.port == row.loadedPort &&
                      ReadUnsigned(row.port, port) && port == 0;
    return kept ? row.storedEventServer : row.eventServer;
}

DeviceParamRow CDeviceParamForm::Load(uint32_t id) const {
    DeviceParamRow row;
    row.name = ReadText(m_store, id, Ravik2::Key::Name);
    row.voltage = VoltageText(ReadText(m_store, id, Ravik2::Key::Voltage));
    row.softwareVersion = ReadText(m_store, id, Ravik2::Key::SoftwareVersion);
    row.rssi = std::to_string(ReadULong(m_store, id, Ravik2::Key::RSSIThreshold));
    row.buzzerStyle = ListIndex(ReadInt(m_store, id, Ravik2::Key::BuzzerStyle), kBuzzerItems);
    row.sensitivity = ListIndex(ReadInt(m_store, id, Ravik2::Key::Sensitivity), kSensitivityItems);
    row.type = ReadText(m_store, id, Ravik2::Key::ProgramId);
    row.view = ViewOfType(row.type, ReadInt(m_store, id, Ravik2::Key::IsReader));
    // Only LoadMaster replaces this zero. A slave keeps it, so CheckNumbers, which reads the port
    // whatever the type, finds a readable number.
    row.port.assign(1, '0');  // not `= "0"`: GCC 12 takes that for an overflowing copy
    if (row.view.master)
        LoadMaster(id, row);
    else
        LoadSlave(id, row);
    LoadTypeRules(id, row);
    row.inputEnable = ReadInt(m_store, id, Ravik2::Key::InputEnable) != 0;
    // Taken after the type's fields are loaded: EventServerResult compares the edited row with
    // these. The stored mark is read afresh because row.eventServer may be the ESPA master's
    // forced tick.
    row.loadedPort = row.port;
    row.loadedEventServer = row.eventServer;
    row.storedEventServer = row.view.master && ReadInt(m_store, id, Ravik2::Key::EventServer) != 0;
    return row;
}

void CDeviceParamForm::LoadMaster(uint32_t id, DeviceParamRow& row) const {
    DeviceIdField(ReadText(m_store, id, Ravik2::Key::Neuron), true, row.idMask, row.deviceId);
    row.useDhcp = ReadInt(m_store, id, Ravik2::Key::UseDhcp) != 0;
    row.ip = ShownAddress(ReadText(m_store, id, Ravik2::Key::IpAdress));
    row.subnet = ShownAddress(ReadText(m_store, id, Ravik2::Key::Subnet));
    row.manualGateway = ReadInt(m_store, id, Ravik2::Key::ManualGateway) != 0;
    row.gateway = ShownAddress(ReadText(m_store, id, Ravik2::Key::Gateway));
    // An ESPA master is shown as its own event server: the box is ticked and the address is its
    // own, whatever the event server fields hold.
    if (row.view.espa) {
        row.eventServer = true;
        row.eventServerIp = ShownAddress(ReadText(m_store, id, Ravik2::Key::IpAdress));
    } else {
        row.eventServer = ReadInt(m_store, id, Ravik2::Key::EventServer) != 0;
        row.eventServerIp = ShownAddress(ReadText(m_store, id, Ravik2::Key::EventServerIP));
    }
    row.port = std::to_string(ReadULong(m_store, id, Ravik2::Key::EventServerPort));
}

void CDeviceParamForm::LoadSlave(uint32_t id, DeviceParamRow& row) const {
    CDWordArray readers;
    // Only RF readers are offered as masters, so an ESPA master does not appear in the list.
    m_store.GetIdsOfType(Type::RfReader, readers);
    const uint32_t stored = ReadULong(m_store, id, Ravik2::Key::MasterId);
    for (const uint32_t reader : readers) {
        std::string name = ReadText(m_store, reader, Ravik2::Key::Name);
        // Skipping nameless readers makes the index a position in row.masters, not in readers.
        // With three readers, the second nameless and the third the stored one, masterIndex
        // becomes 1, the size just before it is appended.
        if (name.empty()) continue;
        if (reader == stored) {
            row.masterIndex = static_cast<int>(row.masters.size());
            // A known master locks the list until the user unlocks it. If the stored master is not
            // found, index and enabled state stay as the row began.
            row.masterListEnabled = false;
        }
        row.masters.push_back({reader, std::move(name)});
    }
    row.crcErrors = ReadText(m_store, id, Ravik2::Key::CRCErrors);
    row.noAnswer = ReadText(m_store, id, Ravik2::Key::NoAnswer);
    DeviceIdField(ReadText(m_store, id, Ravik2::Key::Neuron), false, row.idMask, row.deviceId);
}

void CDeviceParamForm::LoadTypeRules(uint32_t id, DeviceParamRow& row) const {
    if (!row.view.longRead) return;
    const std::string stored = ReadText(m_store, id, Ravik2::Key::LongRead);
    // The index used when nothing matches. Stored text may be shortened: it is compared, ignoring
    // case, with as many leading characters of each item, and the first match wins. Empty text
    // would match the first item at once, hence the test for it.
    row.longRead = 1;
    for (int i = 0; i < 3; ++i) {
        const std::string item = kLongReadItems[i];
        if (!stored.empty() && stored.size() <= item.size() &&
            Ravik2::store::EqualNoCase(std::string_view(item).substr(0, stored.size()), stored)) {
            row.longRead = i;
            break;
        }
    }
    row.enableLongRead = ReadInt(m_store, id, Ravik2::Key::EnableLongRead) != 0;
}

Forms::Refusal CDeviceParamForm::CheckEntries(const DeviceParamRow& row) const {
    for (const auto& [text, field] : {std::pair{&row.rssi, kFieldRssi}, std::pair{&row.port, kFieldPort}}) {
        // Read as the C runtime's atoi does: blanks, a sign, the digits up to another character.
        const int value = Ravik2::AtoI32(text->c_str());
        // A zero counts only if the text is zeros or blank of digits: "000" passes, "abc" also
        // reads as 0 but is refused. "12x" reads as 12, passes here and is stopped by
        // CheckNumbers.
        if (value < 0 || (value == 0 && !Ravik2::StripLeadingZeros(*text).empty()))
            return {0, {}, field, Forms::Shown::Silent};
    }
    // A name of blanks only names nothing a person can tell apart: refused as an empty one.
    if (row.name.find_first_not_of(" \t") == std::string::npos)
        return Forms::RefusalOf(IDS_NAME_EMPTY, kFieldName);
    if (row.name.find_first_of(",:") != std::string::npos)
        return Forms::RefusalOf(IDS_NAME_INVALID, kFieldName);
    // An erased place of the id would store another device's id, or none; so would zeros: the
    // store reads an id of zeros as none, and a bus device whose last 24 bits are zeros is the
    // master itself in the master's image.
    const uint64_t neuron = Ravik2::HexToUInt64(Results(row).neuron);
    // The zero test on the last 24 bits is for slaves only: 0x01000000 is not zero as a whole, yet
    // its low six digits are, so it is refused for a slave and passes for a master.
    if (row.deviceId.find('_') != std::string::npos || neuron == 0 ||
        (!row.view.master && (neuron & 0xFFFFFF) == 0))
        return Forms::RefusalOf(IDS_DEVICE_ID_INCOMPLETE, kFieldDeviceId);
    Forms::Refusal any = CheckAnyDeviceId(neuron);
    // Set on a passed check too, which does no harm: the column alone does not make a refusal.
    any.column = kFieldDeviceId;
    return any;
}

Forms::Refusal CDeviceParamForm::CheckNumbers(const DeviceParamRow& row) const {
    uint32_t value = 0;
    // Both fields are read for every type, shown or not, because Results ignores whether its own
    // reading succeeded. Text that is no number has to be stopped here.
    if (!ReadUnsigned(row.rssi, value)) return Forms::RefusalOf(IDS_NUMBER_UNREADABLE, kFieldRssi);
    if (!ReadUnsigned(row.port, value)) return Forms::RefusalOf(IDS_NUMBER_UNREADABLE, kFieldPort);
    return CheckDeviceValues(row);
}

// What the device takes: the reader sends an RSSI filter of 0 to 255 only, a port is 16 bits
// (0: none set), and an address is four parts of 0 to 255 or a blank field.
Forms::Refusal CDeviceParamForm::CheckDeviceValues(const DeviceParamRow& row) const {
    uint64_t value = 0;
    if (row.view.rssi &&
        Ravik2::ParseDecimal(row.rssi, 0, Ravik2::kMaxRssi, value) != Ravik2::ParseError::None)
        return Forms::RefusalOf(IDS_RSSI_INVALID, kFieldRssi);
    if (!row.view.master) return {};
    // From here on value holds the port; the event server test below relies on it.
    if (Ravik2::ParseDecimal(row.port, 0, Ravik2::kMaxPort, value) != Ravik2::ParseError::None)
        return Forms::RefusalOf(IDS_PORT_INVALID, kFieldPort);
    // The event server is sent its port while it is on: 0 would be sent as the port.
    if (EventServerResult(row) && value == 0) return Forms::RefusalOf(IDS_EVENT_PORT_NONE, kFieldPort);
    // Checked in this order, and the first bad address is reported under its own label. Fields
    // disabled by DHCP are checked as well, since they are stored all the same.
    const std::pair<const std::string*, std::pair<int, int>> addresses[] = {
        {&row.ip, {kFieldIp, IDS_IP_ADDRESS_LABEL}},
        {&row.subnet, {kFieldSubnet, IDS_SUBNET_LABEL}},
        {&row.gateway, {kFieldGateway, IDS_GATEWAY_LABEL}},
        {&row.eventServerIp, {kFieldEventServerIp, IDS_EVENT_SERVER_IP_LABEL}}};
    for (const auto& [text, field] : addresses)
        if (!IsFieldAddress(*text))
            return {IDS_ADDRESS_INVALID,
                    FormatResourceString(IDS_ADDRESS_INVALID, {GetResourceString(field.second)}),
                    field.first};
    return CheckMasterAddress(row);
}

// Where a master can live: behind a mask whose ones come first, at an address that is neither
// a broadcast address nor its subnet's network address; without DHCP at an address at all
// (0.0.0.0 would be stored and never sent). A blank subnet leaves the subnet unknown.
Forms::Refusal CDeviceParamForm::CheckMasterAddress(const DeviceParamRow& row) const {
    uint32_t mask = 0, address = 0;
    Ravik2::ParseIPv4Value(FieldAddress(row.subnet), mask);
    // The one bits must come first: 0xFFFFFF00 passes, 0xFFFF00FF does not.
    if (!Ravik2::IsContiguousMask(mask))
        return {IDS_MASK_INVALID, FormatResourceString(IDS_MASK_INVALID, {FieldAddress(row.subnet)}),
                kFieldSubnet};
    const std::string ip = FieldAddress(row.ip);
    Ravik2::ParseIPv4Value(ip, address);
    int textId = 0;
    // Behind a 24-bit mask, a last part of 255 is the broadcast address and 0 the network address.
    // No address at all is accepted under DHCP: textId stays 0 and the check goes on.
    switch (Ravik2::CheckHostAddress(address, mask)) {
        case Ravik2::HostAddressError::NoAddress:
            if (!row.useDhcp) return Forms::RefusalOf(IDS_MASTER_ADDRESS_NONE, kFieldIp);
            break;
        case Ravik2::HostAddressError::Broadcast:
            textId = IDS_BROADCAST_ADDRESS;
            break;
        case Ravik2::HostAddressError::Network:
            textId = IDS_NETWORK_ADDRESS;
            break;
        default:
            break;
    }
    if (textId != 0)
        return {textId, FormatResourceString(textId, {GetResourceString(IDS_IP_ADDRESS_LABEL), ip}),
                kFieldIp};
    return CheckServerAndGateway(row, mask, address);
}

// The event server (while it is set) and a gateway set by hand are hosts the master reaches:
// refused, through their declaration, as a broadcast, network or zero address, on the
// master's subnet or on the subnet of this computer's adapter that holds them.
Forms::Refusal CDeviceParamForm::CheckServerAndGateway(const DeviceParamRow& row, uint32_t mask,
                                                       uint32_t own) const {
    // The first member tells whether the host is checked. An ESPA master's event server is its own
    // address and is left out, as is a blank gateway; an event server that is on is checked even
    // when blank.
    const std::tuple<bool, const std::string*, const char*, int> hosts[] = {
        {row.eventServer && !row.view.espa, &row.eventServerIp, Ravik2::Key::EventServerIP,
         kFieldEventServerIp},
        {row.manualGateway && !FieldAddress(row.gateway).empty(), &row.gateway, Ravik2::Key::Gateway,
         kFieldGateway}};
    for (const auto& [used, text, key, field] : hosts) {
        const Ravik2::FieldDecl* decl = Ravik2::FindFieldDecl(row.type, key);
        // A type that declares no such field has no rule to check it by.
        if (!used || !decl) continue;
        const std::string typed = FieldAddress(*text);
        uint32_t value = 0;
        Ravik2::ParseIPv4Value(typed, value);
        // With mask 0xFFFFFF00, own 0x0A000005 and value 0x0A000009 both reduce to 0x0A000000, so
        // the master's mask applies. An unknown mask of 0 would make any two addresses match, so
        // it is excluded and this computer's adapters are asked for a mask instead.
        const bool onOwn = mask != 0 && own != 0 && (value & mask) == (own & mask);
        const Ravik2::FieldVerdict verdict = Ravik2::CheckField(
            *decl, row.name, typed, onOwn ? mask : RavikNG::LocalMaskAround(m_network, value));
        if (!verdict) return {verdict.textId, verdict.reason, field};
    }
    return {};
}

std::string CDeviceParamForm::SameAddressQuestion(uint32_t id, const DeviceParamRow& row) const {
    // Slaves have no address of their own, and under DHCP the typed one is not what the master
    // will use, so neither raises the question.
    if (!row.view.master || row.useDhcp) return {};
    const std::string address = FieldAddress(row.ip);
    if (address.empty() || address == "0.0.0.0") return {};
    for (const char* type : {Type::RfReader, Type::Espa}) {
        CDWordArray masters;
        m_store.GetIdsOfType(type, masters);
        for (const uint32_t other : masters) {
            // Both sides go through FieldAddress, so that the same address written differently
            // still compares equal. The record itself is passed over, as it would match its own
            // stored address.
            if (other == id || FieldAddress(ReadText(m_store, other, Ravik2::Key::IpAdress)) != address)
                continue;
            return FormatResourceString(IDS_SAME_ADDRESS,
                                        {ReadText(m_store, other, Ravik2::Key::Name), address});
        }
    }
    return {};
}

// The dialog calls the two halves itself, to put the duplicate notice between them; Save takes
// them together.
Forms::Refusal CDeviceParamForm::Check(const DeviceParamRow& row) const {
    Forms::Refusal refusal = CheckEntries(row);
    return refusal ? refusal : CheckNumbers(row);
}

std::string CDeviceParamForm::DuplicateNotice(uint32_t id, const DeviceParamRow& row) const {
    const std::string neuron = Results(row).neuron;
    const uint32_t other = m_store.FindByNeuron(Ravik2::HexToUInt64(neuron));
    // Zero means that no record has this id, and finding the edited record itself is no duplicate.
    if (other == 0 || other == id) return {};
    return FormatResourceString(IDS_DUPLICATE_DEVICE_NEURON, {ReadText(m_store, other, Ravik2::Key::Name)});
}

DeviceParamResults CDeviceParamForm::Results(const DeviceParamRow& row) const {
    DeviceParamResults r;
    // Erased places and the colons of a MAC address are dropped: "1A:2B:3C:4D:5E:6F" gives
    // "1A2B3C4D5E6F". Missing digits close up, which is why CheckEntries looks for '_' in the row
    // and not in this result.
    for (const char c : row.deviceId)
        if (c != '_' && c != ':') r.neuron += c;
    r.name = row.name;
    ReadUnsigned(row.rssi, r.rssi);
    ReadUnsigned(row.port, r.port);
    // A setting the type does not show is stored as 0, whatever its hidden control holds.
    r.buzzerStyle = row.view.buzzer ? row.buzzerStyle : 0;
    r.sensitivity = row.view.sensitivity ? row.sensitivity : 0;
    r.useDhcp = row.useDhcp;
    // A slave's address fields stay empty in the result and are stored that way.
    if (row.view.master) {
        r.ip = FieldAddress(row.ip);
        r.subnet = WithoutZeroAddress(FieldAddress(row.subnet));
        r.gateway = WithoutZeroAddress(FieldAddress(row.gateway));
        r.eventServerIp = WithoutZeroAddress(FieldAddress(row.eventServerIp));
    }
    r.manualGateway = row.manualGateway;
    r.inputEnable = row.inputEnable;
    r.eventServer = EventServerResult(row);
    if (row.longRead >= 0 && row.longRead < 3) r.longRead = kLongReadItems[row.longRead];
    r.enableLongRead = row.enableLongRead;
    return r;
}

// A slave moved to another master leaves the rules and actions of its old master: they could
// no longer reach it. The question names them; false on No. users: the uses to remove.
bool CDeviceParamForm::ConfirmMove(uint32_t id, uint32_t master, const Forms::Ask& ask,
                                   std::vector<Ravik2::RecordUser>& users) const {
    // Cleared first, so that the early returns leave nothing for Save to remove.
    users.clear();
    const uint32_t old = ReadULong(m_store, id, Ravik2::Key::MasterId);
    // Nothing is left behind without an old master, with the same one chosen again, or when the
    // record names itself as its master.
    if (old == 0 || old == master || old == id) return true;
    users = Ravik2::FindUsers(m_store, {id}, old);
    if (users.empty()) return true;
    // Without an ask function the move counts as agreed, unlike the shared address in Save, where
    // it counts as a No.
    return !ask || ask(FormatResourceString(IDS_MOVE_SLAVE_USERS,
                                            {Ravik2::Name(m_store, id), Ravik2::Name(m_store, old),
                                             std::to_string(users.size())}) +
                       "\n\n" + Ravik2::UserLines(m_store, users) + "\n\n" +
                       GetResourceString(Ravik2::IDS_USERS_QUESTION));
}

Forms::Refusal CDeviceParamForm::CheckDeviceKey(uint32_t id, const DeviceParamRow& row) const {
    if (!HasDeviceKey(row.type)) return {};
    // The namespace is needed: the plain name would find this member, which takes other arguments.
    Forms::Refusal refusal = Devices::CheckDeviceKey(m_store, id, Ravik2::HexToUInt64(Results(row).neuron));
    refusal.column = kFieldDeviceId;
    return refusal;
}

bool CDeviceParamForm::Save(uint32_t id, const DeviceParamRow& row, const Forms::Ask& ask,
                            Forms::Refusal& refusal) {
    // Checked again although the dialog has done so, so that a direct caller cannot store an
    // unchecked row.
    refusal = Check(row);
    if (!refusal) refusal = CheckDeviceKey(id, row);
    if (refusal) return false;
    const std::string question = SameAddressQuestion(id, row);
    if (!question.empty() && !(ask && ask(question))) {
        // Silent because the user has just answered; the Cancelled kind still makes the dialog put
        // the focus on the address.
        refusal = {IDS_SAME_ADDRESS, {}, kFieldIp, Forms::Shown::Silent};
        refusal.kind = Forms::Kind::Cancelled;
        return false;
    }
    // Zero means that the master is left as stored. That is also the outcome of a disabled list or
    // an index outside it.
    uint32_t master = 0;
    std::vector<Ravik2::RecordUser> users;
    if (row.view.masterList && row.masterListEnabled && row.masterIndex >= 0 &&
        row.masterIndex < static_cast<int>(row.masters.size())) {
        master = row.masters[row.masterIndex].id;
        // The choices date from Load. A chosen record that is no longer an RF reader is ignored,
        // while the other fields are still saved.
        if (master == 0 || !m_store.IsProgramId(master, Type::RfReader)) master = 0;
        // A No leaves the refusal empty, and nothing has been written yet.
        if (master != 0 && !ConfirmMove(id, master, ask, users)) return false;
    }
    // Every field in one hold of the store, taken once the questions are answered: all of
    // them are written, or (the store busy) none.
    CLPSingleLock lock;
    // The uses are removed only once the lock is held, and before the new master is written. If
    // the removal fails, it is reported as a busy store and the device's own fields stay
    // untouched.
    if (!Ravik2::LockStore(lock, "CDeviceParamForm::Save") ||
        (!users.empty() && !Ravik2::RemoveUses(m_store, {id}, users))) {
        refusal = Forms::StoreBusy();
        return false;
    }
    if (master != 0) m_store.SetULong(id, Ravik2::Key::MasterId, master);
    for (const auto& [key, value] : ResultFields(Results(row))) m_store.SetString(id, key, value);
    return true;
}

}  // namespace Devices
