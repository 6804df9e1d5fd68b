#include "comm/devicetable.h"

#include <exception>
#include <string>

#include "comm/espadevice.h"
#include "comm/iounit.h"
#include "comm/lfdevice.h"
#include "comm/ngdevice.h"
#include "comm/readers.h"
#include "comm/rfmaster.h"
#include "core/cache.h"
#include "core/lock.h"
#include "core/log.h"
#include "core/records.h"

namespace RavikNG {

using namespace Ravik2::RecordType;
namespace Key = Ravik2::Key;

namespace {

// The device object of a record type; nullptr for a type without one.
CNGDevice* MakeDevice(CCache& store, const PlatformServices& services, const std::string& type, uint32_t id) {
    if (type == RfReader) return new CRFReader(store, id, services);
    if (type == IrReader) return new CIRReader(store, id, services, true);
    if (type == RfSlave) return new CSlaveRFReader(store, id, services, true);
    if (type == IoUnit) return new CSlaveIOUnit(store, id, services);
    if (type == Rdu) return new CSlaveRDU(store, id, services);
    if (type == LfMaster) return new CRavikLFPrimary(store, id, services);
    if (type == LfSlave) return new CRavikLFSecondary(store, id, services);
    if (type == Proximity) return new CProxReader(store, id, services, 0, true);
    if (type == Espa) return new CEspaDevice(store, id, services);
    if (type == WiegandIf) return new CWIReader(store, id, services, true);
    return nullptr;
}

}  // namespace

void CDeviceTable::Deleter::operator()(CNGDevice* device) const {
    delete device;
}

CDeviceTable::CDeviceTable(CCache& store, const PlatformServices& services)
    : m_store(store), m_services(services) {}

CDeviceTable::~CDeviceTable() = default;

CNGDevice* CDeviceTable::Find(uint32_t id) {
    auto it = m_devices.find(id);
    return it == m_devices.end() ? nullptr : it->second.get();
}

void CDeviceTable::Create(uint32_t id, bool loadAll, int useDhcp) {
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    if (!lock.IsLocked()) return;
    m_store.SetInt(id, Key::SyncAttempt, 0);
    std::string type;
    m_store.GetProgramId(type, id);
    std::unique_ptr<CNGDevice, Deleter> device(MakeDevice(m_store, m_services, type, id));
    if (!device) return;
    if (loadAll) {
        device->LoadParameters();
        device->LoadInputNames();
        m_store.SetInt(id, Key::ChangeFirmware, 0);
        if (type == RfReader || type == Espa) m_store.SetInt(id, Key::UseDhcp, useDhcp);
    }
    CNGDevice* object = device.get();
    m_devices[id] = std::move(device);  // a replaced object is deleted
    object->LoadFromDatabase();
}

void CDeviceTable::Erase(uint32_t id) {
    m_devices.erase(id);
}

bool CDeviceTable::Clear() {
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    if (!lock.IsLocked()) return false;
    Ravik2::Trace("Delete CNGDevice objects");
    try {
        m_devices.clear();
    } catch (const std::exception& error) {
        Ravik2::Trace("(EXCEPTION) Threw exception in RavikNG::CReaderManager::Delete.Exception \"%s\"\n",
                      error.what());
        return false;
    }
    return true;
}

}  // namespace RavikNG
