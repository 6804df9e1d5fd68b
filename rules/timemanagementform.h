#pragma once
// What the time-management page decides without its widgets: which time frames the opener's
// record preselects, whether a time frame may be deleted, who may add and delete, and the
// count texts. No Qt here.
#include <cstdint>
#include <string>
#include <vector>

class CCache;

namespace TimeManagement {

inline constexpr int IDS_TZ_MANDATORY = 62824;     // "At least one Time frame is mandatory"
inline constexpr int IDS_TZ_IN_USE = 62870;        // "At least on Time frame is mandatory in Reader [%s]..."
inline constexpr int IDS_TOTAL_TIMEZONES = 62876;  // "Total Timezones:"
inline constexpr int IDS_TOTAL_HOLIDAYS = 62877;   // "Total Holidays:"

// The opener's "TimeZone" list. read is false when the store could not be read: the page then
// hands back no selection and the opener writes nothing.
struct Preselection {
    bool read = false;
    bool all = false;  // the list is exactly "2": every time frame is checked
    std::vector<uint32_t> ids;

    bool Checks(uint32_t frame) const;
};
Preselection ReadPreselection(CCache& store, uint32_t record);

// Whether the time frame may be deleted: no rule ("LPTrigger", "EspaLPTrigger") or action
// ("LPOutput") whose master exists names it as its only time frame, the opener's own record
// included. On false, blockingMaster is that record's master. The answer is false also when
// the store cannot be read (blockingMaster 0).
bool IsTimeFrameRemovable(CCache& store, uint32_t frame, uint32_t& blockingMaster);

// The refusal of a blocked deletion, naming the master.
std::string InUseText(CCache& store, uint32_t master);

// Whether the store's current user is "Admin", letter case ignored.
bool IsAdmin(CCache& store);

// "%s %d" of the count's label text and the count.
std::string CountText(int textId, int count);

}  // namespace TimeManagement
