#include "shell/newdevice.h"

#include <strings.h>

#include <cinttypes>
#include <cstdio>
#include <string>

#include "comm/readermanager.h"
#include "controls/pageinterfaces.h"
#include "core/cache.h"
#include "core/hextext.h"
#include "core/lock.h"
#include "core/log.h"
#include "core/records.h"
#include "core/storenames.h"

namespace RecordType = Ravik2::RecordType;
namespace Key = Ravik2::Key;

namespace {

// "%s [%s]", "%s [%I64X]" and "%s [%d]" of the generated names.
std::string Bracketed(const std::string& text, const std::string& inside) {
    return text + " [" + inside + "]";
}
std::string Hex(uint64_t value) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "%" PRIX64, value);
    return digits;
}

// An RF reader master or ESPA interface with the id and address.
uint32_t CreateMaster(CCache& store, RavikNG::CReaderManager& manager, const char* type, uint64_t neuron,
                      const std::string& ip, const std::string& name, const DeviceAdded& added) {
    // Made whole under the store's lock: a snapshot (a save) sees the record whole or not at all.
    CLPSingleLock lock;
    if (!Ravik2::LockStore(lock, "CreateMaster")) return 0;
    const uint32_t id = store.CreateRecord(type);
    if (id == 0) return 0;
    manager.CreateDevice(id, 1);
    store.SetString(id, Key::Neuron, Ravik2::UInt64ToHex12(neuron));
    if (!ip.empty()) store.SetString(id, Ravik2::Key::IpAdress, ip);
    store.SetInt(id, Key::UseDhcp, manager.GetUseDhcp());
    const std::string typeText = Ravik2::GetDeviceTypeText(type);
    // A typed name as typed; else the type and the last six hexadecimal digits of the id without
    // leading zeros.
    if (!name.empty())
        store.SetString(id, Key::Name, name);
    else
        store.SetString(id, Key::Name,
                        Bracketed(typeText, neuron != 0 ? Hex(neuron & 0xFFFFFF) : std::to_string(id)));
    manager.ReloadDevice(id);
    lock.Unlock();
    added(id, std::string(type) == RecordType::RfReader);
    manager.SyncDevice(id, RavikNG::kStepAddress);
    return id;
}

// The device type as the store spells it; empty for a text that names no device type.
std::string KnownType(const std::string& text) {
    for (const char* type : Ravik2::kDeviceTypeNames)
        if (strcasecmp(type, text.c_str()) == 0) return type;
    return {};
}

// A hardware id of at most 48 bits (12 hexadecimal digits with or without ':').
bool IsDeviceAddress(const std::string& text) {
    if (!Ravik2::IsHexAddress(text)) return false;
    size_t digits = 0;
    for (char c : text) digits += c != ':';
    return digits <= 12;
}

}  // namespace

uint32_t AddNewDevice(CCache& store, RavikNG::CReaderManager& manager, const NewDeviceRecord& record,
                      const DeviceAdded& added) {
    const std::string deviceText = NewDeviceRecord::Text(record.deviceNeuron);
    const std::string masterText = NewDeviceRecord::Text(record.masterNeuron);
    const std::string type = KnownType(NewDeviceRecord::Text(record.deviceType));
    const std::string name = NewDeviceRecord::Text(record.name);
    if (!IsDeviceAddress(deviceText)) return 0;
    if (type.empty()) {
        Ravik2::Trace("CLCPropertySheet::OnAddNewDevice -- %s is no device type; nothing created",
                      NewDeviceRecord::Text(record.deviceType).c_str());
        return 0;
    }
    const uint64_t neuron = Ravik2::MacToUInt64(deviceText);
    if (neuron != 0) {
        if (const uint32_t existing = store.FindByNeuron(neuron)) {
            Ravik2::Trace("Fail to generate new device for id %" PRIX64
                          " and program id %s. id already exist  %lu",
                          neuron, type.c_str(), static_cast<unsigned long>(existing));
            return 0;
        }
    }
    // While DHCP is on a new master gets its address from the network.
    const std::string ip = manager.GetUseDhcp() ? std::string() : NewDeviceRecord::Text(record.ipAddress);
    if (type == RecordType::RfReader || type == RecordType::Espa)
        return CreateMaster(store, manager, type.c_str(), neuron, ip, name, added);

    if (!IsDeviceAddress(masterText)) return 0;
    const uint64_t masterNeuron = Ravik2::MacToUInt64(masterText);
    uint32_t master = store.FindByNeuron(masterNeuron);
    if (master == 0 && masterNeuron != 0)
        master = CreateMaster(store, manager, RecordType::RfReader, masterNeuron, ip, "", added);

    CLPSingleLock lock;  // the record made whole, as a master's
    if (!Ravik2::LockStore(lock, "AddDevice")) return 0;
    const uint32_t id = store.CreateRecord(type);
    if (id == 0) return 0;
    store.SetString(id, Key::Neuron, Ravik2::UInt64ToHex12(neuron));
    store.SetULong(id, Ravik2::Key::MasterId, master);
    manager.CreateDevice(id, 1);
    const std::string typeText = Ravik2::GetDeviceTypeText(type);
    store.SetString(id, Key::Name,
                    !name.empty() ? name
                                  : (neuron != 0 ? Bracketed(typeText, Hex(neuron))
                                                 : Bracketed(typeText, std::to_string(id))));
    manager.ReloadDevice(id);
    lock.Unlock();
    added(id, true);
    const bool addressFirst = type == RecordType::IoUnitEth || type == RecordType::RduEth;
    manager.SyncDevice(id, addressFirst ? RavikNG::kStepAddress : RavikNG::kStepParametersSent);
    return id;
}
