/*
 * Decides which time frames an opener's list checks, which list goes back after OK, and whether a
 * time frame may be deleted, only reading the store. ReadPreselection takes the list when the page
 * opens, and SelectionToWrite later merges it with the checks of the rows. The deletion check
 * walks the rules and actions through ForEachFrameUser and judges each list entry with
 * ResolveFrame, as HasTimeFrame does for one record.
 */
#include "rules/timemanagementform.h"

#include <strings.h>

#include <algorithm>

#include "core/cache.h"
#include "core/lock.h"
#include "core/log.h"
#include "core/records.h"
#include "core/storenames.h"
#include "core/texts.h"

using namespace Ravik2;

namespace TimeManagement {

namespace {

// The order decides which master is reported when several records match: the rules come first,
// then the ESPA rules, then the actions.
constexpr const char* kFrameUsers[] = {RecordType::Trigger, RecordType::EspaTrigger, RecordType::Output};

bool Contains(const std::vector<uint32_t>& ids, uint32_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Calls visit(record, master, zones) for every rule and action whose master exists; a rule left
// behind by a deleted master runs nowhere. Stops when visit answers false.
template <class Visit>
void ForEachFrameUser(CCache& store, Visit visit) {
    for (const char* type : kFrameUsers) {
        CDWordArray records;
        store.GetIdsOfType(type, records);
        for (uint32_t record : records) {
            uint32_t master = 0;
            store.GetULong(record, Key::Master, master);
            if (master == 0 || !store.Exists(master)) continue;
            CDWordArray zones;
            store.GetIdList(record, Key::TimeZone, zones);
            // Leaves both loops, so a visitor that has its answer is not called again and cannot
            // overwrite it with a later record.
            if (!visit(record, master, zones)) return;
        }
    }
}

}  // namespace

uint32_t DefaultFrame(CCache& store) {
    // As the image builder resolves it: the last frame named exactly "Default".
    CDWordArray frames;
    store.GetIdsOfType(RecordType::TimeZone, frames);
    uint32_t found = 0;
    for (uint32_t frame : frames) {
        std::string name;
        store.GetStdString(frame, Key::Name, name);
        if (name == kDefaultFrameName) found = frame;
    }
    return found;
}

bool Preselection::Checks(uint32_t frame, const std::string& name) const {
    if (!read) return false;
    // With defaultOnly the list holds just the id 2, which stands for a frame by name, so the name
    // is compared instead of the id.
    return defaultOnly ? name == kDefaultFrameName : Contains(ids, frame);
}

Preselection ReadPreselection(CCache& store, uint32_t record) {
    Preselection preselection;
    preselection.read = store.GetIdList(record, Key::TimeZone, preselection.ids);
    if (!preselection.read) {
        Trace("CTimeManagementPage::OnInitDialog -- TimeZone of %u not read; no selection is handed back\n",
              record);
        preselection.ids.clear();
        return preselection;
    }
    // {2} counts as default only; {2, 7} does not, and its entries are then matched by id.
    preselection.defaultOnly = preselection.ids.size() == 1 && preselection.ids[0] == kDefaultTimeZoneId;
    return preselection;
}

std::vector<uint32_t> SelectionToWrite(CCache& store, const Preselection& preselection,
                                       const std::vector<ShownFrame>& shown) {
    // True for no rows as well, so an empty grid hands the old list back. Returning early also
    // keeps a "2" from being replaced by the own id of the "Default" frame.
    const bool unchanged = std::all_of(shown.begin(), shown.end(), [](const ShownFrame& frame) {
        return frame.checked == frame.checkedAtOpen;
    });
    if (unchanged) return preselection.ids;
    std::vector<uint32_t> selection;
    for (const ShownFrame& frame : shown)
        if (frame.checked) selection.push_back(frame.id);
    for (uint32_t id : preselection.ids) {
        const bool isShown =
            std::any_of(shown.begin(), shown.end(), [id](const ShownFrame& frame) { return frame.id == id; });
        // Example: the list is {7, 30}, 30 has no row, and the user also checks 9. The rows give
        // {7, 9}; 7 is skipped as shown and 30 is appended, giving {7, 9, 30}. An id without a row
        // that is no longer a time frame is dropped, and Contains stops a repeated id from
        // entering twice.
        if (!isShown && store.IsProgramId(id, RecordType::TimeZone) && !Contains(selection, id))
            selection.push_back(id);
    }
    return selection;
}

uint32_t ResolveFrame(CCache& store, bool espaRule, uint32_t id) {
    if (id == kDefaultTimeZoneId) return espaRule ? kDefaultTimeZoneId : DefaultFrame(store);
    return store.IsProgramId(id, RecordType::TimeZone) ? id : 0;
}

bool HasTimeFrame(CCache& store, uint32_t record) {
    CDWordArray zones;
    store.GetIdList(record, Key::TimeZone, zones);
    const bool espa = store.IsProgramId(record, RecordType::EspaTrigger);
    // An empty list gives false.
    return std::any_of(zones.begin(), zones.end(),
                       [&](uint32_t zone) { return ResolveFrame(store, espa, zone) != 0; });
}

bool IsDefaultFrameUsed(CCache& store, uint32_t& master) {
    master = 0;
    // ForEachFrameUser passes no owner of 0, so a master still 0 after the walk means that no
    // record holds the id 2.
    ForEachFrameUser(store, [&](uint32_t, uint32_t owner, const CDWordArray& zones) {
        if (Contains(zones, kDefaultTimeZoneId)) master = owner;
        return master == 0;
    });
    return master != 0;
}

bool IsTimeFrameRemovable(CCache& store, uint32_t frame, uint32_t& blockingMaster) {
    blockingMaster = 0;
    // Lives until the function returns, so the name check and the walk run under the same lock.
    // blockingMaster is cleared before it, because callers read false with 0 as a store that could
    // not be read.
    CLPSingleLock lock;
    if (!LockStore(lock, "CTimeManagementPage::IsTimeFrameRemovable")) return false;
    std::string name;
    store.GetStdString(frame, Key::Name, name);
    // Stricter than the walk below: a list {2, 7} blocks the "Default" frame although 7 would
    // remain.
    if (name == kDefaultFrameName && IsDefaultFrameUsed(store, blockingMaster)) return false;
    // Ids of deleted frames count as absent: the rule must keep a frame that exists.
    ForEachFrameUser(store, [&](uint32_t record, uint32_t master, const CDWordArray& zones) {
        const bool espa = store.IsProgramId(record, RecordType::EspaTrigger);
        bool names = false, other = false;
        // Deleting frame 7: {7} blocks, {7, 9} passes while 9 exists and blocks once 9 is gone,
        // because 9 then resolves to 0. On an ESPA rule {7, 2} passes, as 2 resolves to itself
        // there.
        for (uint32_t zone : zones) {
            const uint32_t resolved = ResolveFrame(store, espa, zone);
            names = names || resolved == frame;
            other = other || (resolved != 0 && resolved != frame);
        }
        if (names && !other) blockingMaster = master;
        return blockingMaster == 0;
    });
    return blockingMaster == 0;
}

std::string InUseText(CCache& store, uint32_t master) {
    std::string name;
    store.GetRecordName(name, master);
    return FormatResourceString(IDS_TZ_IN_USE, {name});
}

std::string CountText(int textId, int count) {
    return GetResourceString(textId) + " " + std::to_string(count);
}

}  // namespace TimeManagement
