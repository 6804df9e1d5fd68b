#include "core/storenames.h"

#include <strings.h>

#include <string>
#include <vector>

#include "core/cache.h"
#include "core/lock.h"
#include "core/log.h"
#include "core/records.h"
#include "core/storeread.h"
#include "core/texts.h"

namespace Ravik2 {

namespace {

struct DeviceTypeText {
    const char* typeName;
    int stringId;
};

const DeviceTypeText kDeviceTypeTexts[] = {
    {"Ravik RF RDR", 10154},   {"Ravik RF Slave", 10155},  {"Ravik IR RDR", 10157}, {"Ravik LF Master", 159},
    {"Ravik LF Slave", 10158}, {"Ravik Proximity", 62857}, {"Ravik RDU", 160},      {"Ravik I/O Unit", 10156},
    {"Ravik LF", 62871},       {"Ravik ESPA", 62896},
};

}  // namespace

bool LockStore(CLPSingleLock& lock, const char* caller) {
    if (lock.Lock(CLPSingleLock::kDefaultTimeoutMs)) return true;
    Trace("%s -- the store lock was not had; the store was not used\n", caller);
    return false;
}

namespace {

// The first "<base>_<n>" from n on that no record of the type has as its "Name"; n becomes the
// number used. The caller holds the store lock, so a name not found is free.
std::string FirstFreeName(CCache& cache, const std::string& type, const std::string& base, int& n) {
    for (;; ++n) {
        std::string candidate = base;
        candidate += '_';
        candidate += std::to_string(n);
        if (cache.FindByName(candidate, type) == 0) return candidate;
    }
}

}  // namespace

void MakeUniqueName(CCache& cache, const std::string& type, const std::string& base, std::string& name) {
    CLPSingleLock lock;
    if (!LockStore(lock, "MakeUniqueName")) {
        name.clear();
        return;
    }
    int n = 0;
    name = FirstFreeName(cache, type, base, n);
}

std::string MakeUniqueNameFrom(CCache& cache, const std::string& base, const std::string& type, int& n) {
    CLPSingleLock lock;
    if (!LockStore(lock, "MakeUniqueNameFrom")) return "";
    return FirstFreeName(cache, type, base, n);
}

std::string NextObjectName(CCache& cache, const std::string& type, const std::string& base, uint32_t owner) {
    // One lock over the count's read, the name search and the count's write.
    CLPSingleLock lock;
    if (!LockStore(lock, "NextObjectName")) return "";
    int n = Int(cache, owner, Key::ObjectCount);
    std::string name = FirstFreeName(cache, type, base, n);
    cache.SetInt(owner, Key::ObjectCount, n + 1);
    return name;
}

bool GetOrphanSlaves(CCache& cache, std::vector<uint32_t>& ids) {
    CLPSingleLock lock;
    if (!LockStore(lock, "GetOrphanSlaves")) return false;
    for (uint32_t slave : OfType(cache, "NGSlaveDevice"))
        if (!cache.Exists(DWord(cache, slave, "MasterId"))) ids.push_back(slave);
    return true;
}

int DeviceTypeTextId(const std::string& typeName) {
    for (const auto& row : kDeviceTypeTexts)
        if (strcasecmp(row.typeName, typeName.c_str()) == 0) return row.stringId;
    return 0;
}

std::string GetDeviceTypeText(const std::string& typeName) {
    const int id = DeviceTypeTextId(typeName);
    return id != 0 ? GetResourceString(id) : typeName;
}

}  // namespace Ravik2
