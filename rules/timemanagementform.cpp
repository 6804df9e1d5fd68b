#include "rules/timemanagementform.h"

#include <strings.h>

#include <algorithm>

#include "core/cache.h"
#include "core/lock.h"
#include "core/log.h"
#include "core/records.h"
#include "core/texts.h"
#include "core/utils.h"

using namespace Ravik2;

namespace TimeManagement {

bool Preselection::Checks(uint32_t frame) const {
    return read && (all || std::find(ids.begin(), ids.end(), frame) != ids.end());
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
    preselection.all = preselection.ids.size() == 1 && preselection.ids[0] == kDefaultTimeZoneId;
    return preselection;
}

bool IsTimeFrameRemovable(CCache& store, uint32_t frame, uint32_t& blockingMaster) {
    blockingMaster = 0;
    CLPSingleLock lock;
    if (!LockStore(lock, "CTimeManagementPage::IsTimeFrameRemovable")) return false;
    for (const char* type : {RecordType::Trigger, RecordType::EspaTrigger, RecordType::Output}) {
        CDWordArray records;
        store.GetIdsOfType(type, records);
        for (uint32_t record : records) {
            uint32_t master = 0;
            store.GetULong(record, Key::Master, master);
            // A rule left behind by a deleted master blocks nothing.
            if (master == 0 || !store.Exists(master)) continue;
            CDWordArray zones;
            store.GetIdList(record, Key::TimeZone, zones);
            const bool names = std::find(zones.begin(), zones.end(), frame) != zones.end();
            const bool other =
                std::any_of(zones.begin(), zones.end(), [frame](uint32_t z) { return z != frame; });
            if (names && !other) {
                blockingMaster = master;
                return false;
            }
        }
    }
    return true;
}

std::string InUseText(CCache& store, uint32_t master) {
    std::string name;
    store.GetRecordName(name, master);
    return FormatResourceString(IDS_TZ_IN_USE, {name});
}

bool IsAdmin(CCache& store) {
    std::string user;
    store.GetStdString(kSystemRecordId, Key::CurrentUser, user);
    return strcasecmp(user.c_str(), "Admin") == 0;
}

std::string CountText(int textId, int count) {
    return GetResourceString(textId) + " " + std::to_string(count);
}

}  // namespace TimeManagement
