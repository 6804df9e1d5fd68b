#include "rules/devicegroup.h"

#include <algorithm>
#include <vector>

#include "core/cache.h"
#include "core/lock.h"
#include "core/records.h"
#include "core/storenames.h"

namespace Rules {

// The candidates are the groups the first device lists in its "Groups"; the cheap tests run
// first, so the member count (which costs a pass over the groups) is taken about once.
uint32_t FindDeviceGroup(CCache& store, uint32_t master, const CDWordArray& ids) {
    namespace Key = Ravik2::Key;
    if (ids.empty()) return 0;
    std::string type;
    store.GetProgramId(type, master);
    CDWordArray candidates;
    store.GetIdList(ids.front(), Key::Groups, candidates);
    std::vector<uint32_t> found;
    for (uint32_t group : candidates) {
        std::string membersType;
        if (std::find(found.begin(), found.end(), group) != found.end() ||
            !store.IsProgramId(group, Ravik2::RecordType::Group))
            continue;
        store.GetStdString(group, Key::MembersPID, membersType);
        if (membersType != type) continue;
        const bool listedByAll = std::all_of(ids.begin() + 1, ids.end(), [&](uint32_t id) {
            CDWordArray groups;
            store.GetIdList(id, Key::Groups, groups);
            return std::find(groups.begin(), groups.end(), group) != groups.end();
        });
        if (listedByAll && store.GetGroupMemberCount(group) == ids.size()) found.push_back(group);
    }
    if (found.size() <= 1) return found.empty() ? 0 : found.front();
    CDWordArray order;
    store.GetIdsOfType(Ravik2::RecordType::Group, order);
    for (uint32_t group : order)
        if (std::find(found.begin(), found.end(), group) != found.end()) return group;
    return found.front();
}

uint32_t FindOrMakeDeviceGroup(CCache& store, uint32_t master, const std::string& membersType,
                               const CDWordArray& ids, CDWordArray& unusedGroups) {
    // Made whole under the store's lock: a snapshot (a save) sees the record whole or not at all.
    CLPSingleLock lock;
    if (!Ravik2::LockStore(lock, "FindOrMakeDeviceGroup")) return 0;
    if (const uint32_t group = FindDeviceGroup(store, master, ids)) {
        CCache::RemoveId(unusedGroups, group);
        return group;
    }
    const uint32_t group = store.CreateRecord(Ravik2::RecordType::Group);
    if (group == 0 || !store.SetStdString(group, Ravik2::Key::MembersPID, membersType)) return 0;
    for (uint32_t id : ids)
        if (!store.AddToGroup(group, id)) return 0;
    return group;
}

}  // namespace Rules
