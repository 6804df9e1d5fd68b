#pragma once
// The device objects of the device manager, one per configured device, by record id.
//
// Locking: the table is guarded by the process-wide re-entrant lock (CLPSingleLock, 1000 ms).
// Find and Erase are called with it held; Create and Clear take it themselves. An object Find
// gives is used while the lock is held.
#include <cstdint>
#include <map>
#include <memory>

#include "comm/platform.h"

class CCache;

namespace RavikNG {

class CNGDevice;

class CDeviceTable {
public:
    // The objects read and write the store given, which outlives the table, and read the
    // machine through the services given, which outlive it too.
    CDeviceTable(CCache& store, const PlatformServices& services);
    ~CDeviceTable();
    CDeviceTable(const CDeviceTable&) = delete;
    CDeviceTable& operator=(const CDeviceTable&) = delete;

    // The held object of a record; nullptr when none.
    CNGDevice* Find(uint32_t id);
    // Makes the object of the record's type (none for a type the manager does not drive), in
    // place of any held one, and loads it from the store. loadAll: a device just added, whose
    // parameters and input names take their defaults and a master its address mode (useDhcp).
    // Its "SyncAttempt" starts at 0.
    void Create(uint32_t id, bool loadAll, int useDhcp);
    void Erase(uint32_t id);
    // Deletes every object; false when the lock was not had or a device's end failed.
    bool Clear();

private:
    struct Deleter {
        void operator()(CNGDevice* device) const;
    };
    CCache& m_store;
    const PlatformServices& m_services;
    std::map<uint32_t, std::unique_ptr<CNGDevice, Deleter>> m_devices;
};

}  // namespace RavikNG
