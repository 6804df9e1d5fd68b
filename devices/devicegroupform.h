#pragma once
// The device group dialog without Qt: the names of every device record, in the store's order.
#include <string>
#include <vector>

class CCache;

namespace Devices {

// One name per device record ("" for a device without one).
std::vector<std::string> DeviceNames(CCache& store);

}  // namespace Devices
