/*
 * Builds the requests that give a network master its address, server and parameters, and takes in
 * its address reply. CNetworkMaster works on the record behind Device(): stored values are checked
 * before they are sent, and the local adapters decide which of this host's addresses the master
 * should answer to. LoadAddress and an accepted reply set the cached m_address, which steers that
 * choice. A begun firmware update raises a flag that changes later address requests until it is
 * cleared. CRFReader joins this with the reader layer from comm/readers.cpp.
 */
#include "comm/rfmaster.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "comm/commtext.h"
#include "comm/managerutil.h"
#include "core/cache.h"
#include "core/log.h"
#include "core/netutil.h"
#include "core/numbers.h"
#include "core/records.h"
#include "core/storeread.h"
#include "core/texts.h"
#include "core/trace.h"

namespace RavikNG {
namespace {

// The address of a dotted text in network order; 0 when the text is not one.
uint32_t ParseIPv4(const std::string& text) {
    in_addr address{};
    return inet_pton(AF_INET, text.c_str(), &address) == 1 ? address.s_addr : 0;
}

// A mask a device can sit behind: first octet 255, last octet at most 252 (no /31 or /32).
bool UsableMask(uint32_t mask) {
    const auto* octets = reinterpret_cast<const uint8_t*>(&mask);
    return octets[0] == 255 && octets[3] <= 252;
}

// "RXPort" of the "System" record: where the tool listens (read through its declaration).
void AddServerPort(CCache& store, CKeyValueMessage& message, const char* key) {
    message.SetULong(key, SystemPort(store, Ravik2::Key::RXPort, kDefaultRxPort));
    message.MarkStored(key);
}

}  // namespace

// ---- CNetworkMaster

const MasterNetwork& CNetworkMaster::Network() const {
    return Device().Services().network;
}

void CNetworkMaster::LoadAddress() {
    const CNGDevice& device = Device();
    std::string text;
    device.Store().GetStdString(device.GetRecordId(), Ravik2::Key::IpAdress, text);
    m_address = ParseIPv4(text);
    if (!text.empty() && m_address == 0 && text != "0.0.0.0")
        Ravik2::Trace("Device [%u] Invalid IP address [%s] taken as none\n", device.GetRecordId(),
                      text.c_str());
    int dhcp = 0;
    device.Store().GetInt(device.GetRecordId(), Ravik2::Key::UseDhcp, dhcp);
    m_useDhcp = static_cast<uint32_t>(dhcp);
    // A reload also drops a firmware update in progress, so the next address request is built the
    // normal way.
    m_updatingFirmware = false;
}

// Picks this host's address for the master in three steps: an adapter on the master's subnet, else
// the adapter the routing table would use, else the first usable one. False means that no adapter
// is usable; address is then empty and mask is left as it was.
bool CNetworkMaster::GetServerAddress(std::string& address, std::string& mask) const {
    address.clear();
    std::vector<MasterNetwork::Adapter> adapters = Network().adapters();
    bool haveFallback = false;
    for (const MasterNetwork::Adapter& adapter : adapters) {
        uint32_t ip = ParseIPv4(adapter.address);
        uint32_t adapterMask = ParseIPv4(adapter.mask);
        // An adapter whose mask leaves no room for a device cannot reach the master: skip it.
        if (ip == 0 || !UsableMask(adapterMask)) continue;
        if (!haveFallback) {
            address = adapter.address;
            mask = adapter.mask;
            haveFallback = true;
        }
        if ((ip & adapterMask) == (m_address & adapterMask)) {
            address = adapter.address;
            mask = adapter.mask;
            return true;
        }
    }
    if (!haveFallback) return false;
    // Not on any local subnet: the address the routing table uses toward the master.
    if (m_address != 0) {
        std::string source = Network().preferredSource(m_address);
        // The route yields only an address, but the caller needs the mask too, so it counts only
        // when it belongs to a listed adapter. Otherwise the first usable adapter stands.
        auto it = std::find_if(adapters.begin(), adapters.end(),
                               [&](const MasterNetwork::Adapter& a) { return a.address == source; });
        if (!source.empty() && it != adapters.end()) {
            address = it->address;
            mask = it->mask;
        }
    }
    return true;
}

bool CNetworkMaster::SetServerAddressRequest(CKeyValueMessage& message) {
    const CNGDevice& device = Device();
    // The master's stored address gets a neighbour entry and the request: one a device can have,
    // never a broadcast, network or zero address (the entry would outlive the program).
    uint64_t address = 0;
    // The device id is needed twice below, for the neighbour entry and for "Destination".
    if (!device.HasDeviceId() || !ReadAddress(address)) return false;
    if (address == 0)
        return device.Refuse(message, FormatResourceString(IDS_NO_MASTER_ADDRESS, {device.ShownName()}));
    const std::string dotted = Ravik2::FormatIPv4Value(static_cast<uint32_t>(address));
    Ravik2::TraceObject(device.Store(), device.GetRecordId(), " Send Set reader address command IP : %s\n",
                        dotted.c_str());
    // ReadAddress yields host order while the entry takes network order, hence htonl. A failed
    // entry is only traced and the request is still built.
    if (!Network().addArpEntry(dotted, device.GetDeviceId(), htonl(static_cast<uint32_t>(address))))
        Ravik2::TraceObject(device.Store(), device.GetRecordId(),
                            "CreateNetEntry::Fail to find network adapter for IP %s\n", dotted.c_str());
    message.SetName(kMessageRoot);
    message.SetString("Type", "SetParams");
    std::string server, mask;
    // Here a missing adapter only leaves "ServerIP" out. SetReaderAddress gives up in the same
    // case, because its request needs a reply address.
    if (GetServerAddress(server, mask)) {
        message.SetString("ServerIP", server);
        Ravik2::Trace("Server address : %s\n", server.c_str());
    }
    AddServerPort(device.Store(), message, "ServerPort");
    message.SetString("NewIP", dotted);
    message.MarkStored("NewIP");
    device.SetDeviceIdKey(message, "Destination");
    return true;
}

// Builds the request that changes the master's address. The checks come first and leave the
// message untouched; only a failure in AddSubnetAndGateway returns false with a partly built
// message. Some failures return false without setting error, so the caller cannot rely on finding
// a text there.
bool CNetworkMaster::SetReaderAddress(std::string& error, CKeyValueMessage& message, int forceAddress,
                                      int addRequestId) {
    const CNGDevice& device = Device();
    uint32_t id = device.GetRecordId();
    Ravik2::TraceObject(device.Store(), id, "Send reader address command\n");
    if (id == 0 || !device.Store().Exists(id)) {
        error = m_kind->invalidDevice;
        return false;
    }
    if (!device.HasDeviceId()) {
        error = "Invalid mac address";
        return false;
    }
    // Every stored value the change sends, through its declaration, before anything is built.
    uint64_t address = 0, useDhcp = 0, manualGateway = 0, ignored = 0;
    // The subnet's value is not used, it is read only so that a bad one is refused before the
    // message is begun. AddSubnetAndGateway sends it later.
    if (!device.ReadStored(Ravik2::Key::Subnet, ignored) || !ReadAddress(address) ||
        !device.ReadStored(Ravik2::Key::UseDhcp, useDhcp) ||
        !device.ReadStored(Ravik2::Key::ManualGateway, manualGateway))
        return false;
    // With DHCP off and no fixed address the master would have no way to get one. With DHCP on,
    // address 0 is fine.
    if (address == 0 && useDhcp == 0) {
        error = m_kind->invalidIpConfig;
        return false;
    }
    // Without a usable adapter there is no reply address: nothing is built.
    std::string server, mask;
    if (!GetServerAddress(server, mask)) return false;
    message.SetName(kMessageRoot);
    message.SetString("Type", "IPChangeRequest");
    std::string host;
    // If the host name cannot be found, the broadcast address takes its place as the source.
    message.SetString("Source", Network().hostName(host) ? host : "255.255.255.255");
    message.SetString("ReplyIP", server);
    AddServerPort(device.Store(), message, "ReplyPort");
    device.SetDeviceIdKey(message, "Destination");
    const bool updating = m_updatingFirmware;
    // During a firmware update some kinds are told not to use DHCP even if the record says so. The
    // fixed address is sent below in that case.
    message.SetULong("UseDHCP",
                     (m_kind->noDhcpWhileUpdating && updating) ? 0 : static_cast<uint32_t>(useDhcp));
    message.MarkStored("UseDHCP");
    // With DHCP on, no force and no update, "NewIP" is left out and the address is left to DHCP.
    if (useDhcp == 0 || forceAddress || updating) {
        message.SetString("NewIP", Ravik2::FormatIPv4Value(static_cast<uint32_t>(address)));
        message.MarkStored("NewIP");
    }
    // The third argument only silences the trace. The last one follows the stored DHCP setting,
    // not the value sent during an update.
    if (!AddSubnetAndGateway(message, mask, useDhcp != 0 && !updating, manualGateway != 0, useDhcp == 0))
        return false;
    if (addRequestId) message.SetString("RequestId", NewRequestId());
    return true;
}

bool CNetworkMaster::AddSubnetAndGateway(CKeyValueMessage& message, const std::string& adapterMask,
                                         bool quiet, bool manualGateway, bool noDhcp) const {
    const CNGDevice& device = Device();
    const uint32_t id = device.GetRecordId();
    std::string subnet = Ravik2::Text(device.Store(), id, Ravik2::Key::Subnet);
    if (subnet.empty()) {
        message.SetString("NewSubnet", adapterMask);
        subnet = adapterMask;
    } else if (!device.SendStored(message, "NewSubnet", Ravik2::Key::Subnet, CNGDevice::SendAs::Address)) {
        return false;
    }
    if (!quiet)
        Ravik2::TraceObject(device.Store(), id, "CRFReader::SetReaderAddress::Subnet is %s \n",
                            subnet.c_str());
    const std::string gateway = Ravik2::Text(device.Store(), id, Ravik2::Key::Gateway);
    uint32_t typed = 0;
    // The typed address is parsed only to find the mask it should be judged by; SendStored does
    // the actual check of the stored text.
    Ravik2::ParseIPv4Value(gateway, typed);
    if (manualGateway && !gateway.empty())
        return device.SendStored(message, "Gateway", Ravik2::Key::Gateway, CNGDevice::SendAs::Address,
                                 MaskAround(typed));
    if (noDhcp) message.SetString("Gateway", "0.0.0.0");
    return true;
}

// Takes in the master's answer to an address change. True means the address was stored, yet error
// may still be set, so the caller has to look at both.
bool CNetworkMaster::CheckAddressReply(const CKeyValueMessage& reply, std::string& error) {
    const CNGDevice& device = Device();
    uint32_t id = device.GetRecordId();
    // A reply from another kind or another device is passed over with false and no error text,
    // since it says nothing about this master.
    if (reply.GetString("DeviceType") != m_kind->deviceType ||
        reply.GetString("DeviceId") != device.GetDeviceId())
        return false;
    std::string ipText = reply.GetString("DeviceIP");
    std::string subnetText = reply.GetString("DeviceIPSubnet");
    std::string gateway = reply.GetString("Gateway");
    Ravik2::Trace("Set Address replay data. ip [%s] subnet [%s] gateway[%s]", ipText.c_str(),
                  subnetText.c_str(), gateway.c_str());
    uint32_t ip = ParseIPv4(ipText);
    uint32_t subnet = ParseIPv4(subnetText);
    // Subnet and address are both checked before the first write, so a refused reply leaves the
    // record and m_address as they were.
    if (!UsableMask(subnet)) {
        error = "Invalid subnet";
        return false;
    }
    if (ip == 0) {
        // An address the master cannot have: nothing is stored.
        Ravik2::Trace("Device [%u] Invalid ip address [%s] in address reply\n", id, ipText.c_str());
        error = GetResourceString(IDS_INVALID_IP_ADDRESS);
        return false;
    }
    bool reachable = false;
    // Looks for a local adapter on the same network as the new address, judged by the adapter's
    // own mask.
    for (const MasterNetwork::Adapter& adapter : Network().adapters()) {
        uint32_t adapterIp = ParseIPv4(adapter.address);
        uint32_t adapterMask = ParseIPv4(adapter.mask);
        if (adapterIp != 0 && (ip & adapterMask) == (adapterIp & adapterMask)) {
            reachable = true;
            break;
        }
    }
    // Not a refusal: the master has already taken the address, so it is stored below and the text
    // only tells the caller that no local adapter shares its subnet.
    if (!reachable) error = "Diffrent subnet";

    // The cached address changes along with the record. GetServerAddress reads only the cache and
    // would otherwise go on choosing an adapter for the old address.
    m_address = ip;
    Ravik2::TraceObject(device.Store(), id, "Change ip address to  %s\n", ipText.c_str());
    device.Store().SetStdString(id, Ravik2::Key::IpAdress, ipText);
    device.Store().SetStdString(id, Ravik2::Key::Gateway, gateway);
    device.Store().SetStdString(id, Ravik2::Key::Subnet, subnetText);
    return true;
}

bool CNetworkMaster::LocalProcEraseRequest(const std::string& requestId, const std::string&,
                                           CKeyValueMessage& message) {
    message.SetName(kMessageRoot);
    message.SetString("Type", "LocalProc");
    message.SetString("Subtype", "Erase");
    message.SetString("RequestId", requestId);
    return true;
}

void CNetworkMaster::SetImage(const uint8_t* data, size_t length) {
    // The image is kImageSize bytes whatever comes in: shorter data is padded with zeros, longer
    // data is cut, and null gives all zeros.
    m_image.assign(Ravik2::kImageSize, 0);
    if (data) std::memcpy(m_image.data(), data, std::min(length, Ravik2::kImageSize));
}

bool CNetworkMaster::AddMasterParameters(CKeyValueMessage& message) const {
    const CNGDevice& device = Device();
    uint64_t eventServer = 0, eventIp = 0;
    if (!device.ReadStored(Ravik2::Key::EventServer, eventServer))
        return device.Refuse(message, device.TakeRefusal());
    if (eventServer) {
        // The event server is a host the master can reach: no broadcast, network or zero address.
        uint32_t typed = 0;
        // A failed parse is not handled here, because the reads below check the stored text again
        // and refuse it. MaskAround only needs some address to start from.
        Ravik2::ParseIPv4Value(Ravik2::Text(device.Store(), device.GetRecordId(), Ravik2::Key::EventServerIP),
                               typed);
        if (!device.SendStored(message, "EventServerPort", Ravik2::Key::EventServerPort) ||
            !device.ReadStored(Ravik2::Key::EventServerIP, eventIp, MaskAround(typed)) ||
            !device.SendStored(message, "EventServerIP", Ravik2::Key::EventServerIP,
                               CNGDevice::SendAs::Address, MaskAround(typed)))
            return device.Refuse(message, device.TakeRefusal());
    } else {
        // No event server: the master is told none.
        message.SetULong("EventServerPort", 65535);
        message.SetString("EventServerIP", "255.255.255.255");
    }
    std::string server, mask;
    if (GetServerAddress(server, mask)) message.SetString("ServerIP", server);
    AddServerPort(device.Store(), message, "ServerPort");

    // The clock is read once for both keys. Two reads around midnight could pair the old date with
    // the new time, putting the master a day back.
    std::time_t now = device.Now();
    message.SetString("Date", FormatRequestDate(now));
    message.SetString("Time", FormatRequestTime(now));
    message.SetString("RequestId", NewRequestId());
    return true;
}

uint32_t CNetworkMaster::MaskAround(uint32_t address) const {
    const CNGDevice& device = Device();
    uint32_t mask = 0, own = 0;
    const std::string subnet = Ravik2::Text(device.Store(), device.GetRecordId(), Ravik2::Key::Subnet);
    const std::string ip = Ravik2::Text(device.Store(), device.GetRecordId(), Ravik2::Key::IpAdress);
    if (Ravik2::ParseIPv4Value(subnet, mask) == Ravik2::ParseError::None && Ravik2::IsContiguousMask(mask) &&
        mask != 0 &&
        (Ravik2::ParseIPv4Value(ip, own) != Ravik2::ParseError::None || own == 0 ||
         (own & mask) == (address & mask)))
        return mask;
    return LocalMaskAround(Network(), address);
}

bool CNetworkMaster::ReadAddress(uint64_t& address) const {
    const CNGDevice& device = Device();
    uint32_t stored = 0;
    // Read twice on purpose: this first pass only supplies the address for MaskAround, the second
    // checks it against that mask. Since it is the master's own address, the same-network test in
    // MaskAround holds by itself.
    Ravik2::ParseIPv4Value(Ravik2::Text(device.Store(), device.GetRecordId(), Ravik2::Key::IpAdress), stored);
    return device.ReadStored(Ravik2::Key::IpAdress, address, MaskAround(stored));
}

void CNetworkMaster::BuildBeginUpdate(const std::string& requestId, CKeyValueMessage& message) {
    uint32_t id = Device().GetRecordId();
    Ravik2::TraceObject(Device().Store(), id,
                        "CRFReader::BeginUpdateFirmware::Send begin update firmware command\n");
    message.SetName(kMessageRoot);
    message.SetString("Type", "FieldUpdate");
    // A caller that tracks the answer passes its own id; an empty one is replaced by a new id.
    message.SetString("RequestId", requestId.empty() ? NewRequestId() : requestId);
    message.SetString("Subtype", "ARM");
    Device().SetDeviceIdKey(message, "Destination");
    // From here SetReaderAddress sends the fixed address even with DHCP on. LoadAddress also
    // clears the flag.
    m_updatingFirmware = true;
}

// ---- CRFReader

namespace {
// The base reaches these texts and flags through m_kind, so the object must outlive the readers;
// at namespace scope it does.
const CNetworkMaster::Kind kRFReaderKind{"Ravik RF RDR", "Invalid Reader", "Invalid Ip configuration", true,
                                         false};
}  // namespace

CRFReader::CRFReader(CCache& store, uint32_t recordId, const PlatformServices& services)
    : CNGDevice(store, recordId, services),
      CNGReader(store, recordId, services),
      CNetworkMaster(kRFReaderKind) {}

void CRFReader::LoadFromDatabase() {
    CNGDevice::LoadFromDatabase();
    // Comes after the base load so that the address is taken from the loaded record.
    LoadAddress();
}

bool CRFReader::SetParametersRequest(CKeyValueMessage& message) {
    // The base opens the request, the reader layer adds its keys, and the master part comes last
    // with server, date, time and request id. The first failure skips the rest.
    return CNGDevice::SetParametersRequest(message) && CNGReader::SetParametersRequest(message) &&
           AddMasterParameters(message);
}

void CRFReader::LoadParameters() {
    CNGReader::LoadParameters();
    SetFieldInt(Ravik2::Key::Inputs, 7);
    SetFieldInt(Ravik2::Key::OutputCount, 5);
    SetFieldInt(Ravik2::Key::ObjectCount, 7);
}

void CRFReader::LoadInputNames() {
    CNGDevice::LoadInputNames();
    // Input 1 keeps the name the base gave it. Inputs 2 to 7 are named here, "InputName_2"
    // becoming "EX_Input #2"; the upper limit matches the 7 inputs set in LoadParameters, so
    // change both together.
    for (int n = 2; n <= 7; ++n) {
        char key[32], value[32];
        std::snprintf(key, sizeof key, "InputName_%d", n);
        std::snprintf(value, sizeof value, "EX_Input #%d", n);
        SetField(key, value);
    }
}

void CRFReader::BeginUpdateFirmware(const std::string& requestId, const std::string&,
                                    CKeyValueMessage& message) {
    BuildBeginUpdate(requestId, message);
}

bool CRFReader::EndUpdateFirmware(const std::string&, CKeyValueMessage& message) {
    EndUpdate();
    // The message that closes the update is a date and time request, and its result is what the
    // caller gets.
    return SetDateTimeRequest(message);
}

bool CRFReader::SendRawData(const CKeyValueMessage& message, BadgeEvent& event) {
    return ParseAs(kReaderKindRF, message, event);
}

}  // namespace RavikNG
