#pragma once
// A new device chosen on the devices page becomes store records and device objects: the
// device's record (and, for a slave whose master is not known yet, the master's first), its
// device object, and the first synchronisation step.
#include <cstdint>
#include <functional>

class CCache;
struct NewDeviceRecord;
namespace RavikNG {
class CReaderManager;
}

// Told of each record that got its device object: to the devices page, and to the rules page
// when rulesPage is set.
using DeviceAdded = std::function<void(uint32_t id, bool rulesPage)>;

// The record id of the new device; 0 when nothing was created: a device or master id that is no
// hexadecimal address of at most 12 digits, a type that is no device type (logged), a device id
// another record holds (logged).
uint32_t AddNewDevice(CCache& store, RavikNG::CReaderManager& manager, const NewDeviceRecord& record,
                      const DeviceAdded& added);
