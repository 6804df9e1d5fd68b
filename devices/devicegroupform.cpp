/*
 * Reads the device ids from the store and looks up each name in turn, so entry n of the result
 * belongs to id n.
 */
#include "devices/devicegroupform.h"

#include "core/cache.h"
#include "core/records.h"

namespace Devices {

std::vector<std::string> DeviceNames(CCache& store) {
    CDWordArray ids;
    store.GetDeviceIds(ids);
    std::vector<std::string> names;
    names.reserve(ids.size());
    for (const uint32_t id : ids) {
        std::string name;
        store.GetString(id, Ravik2::Key::Name, name);
        names.push_back(std::move(name));
    }
    return names;
}

}  // namespace Devices
