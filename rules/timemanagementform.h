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
inline constexpr int IDS_DEFAULT_NAME_KEPT = 64090;  // "The time frame "Default" is the time frame of ..."
inline constexpr int IDS_NOT_SHOWN = 64091;          // "(%s not shown)"
// The page's captions, the tool tips of its add and delete buttons and its colour key.
inline constexpr int IDS_TIME_MANAGEMENT = 10196;    // "Time Management"
inline constexpr int IDS_HOLIDAY = 197;              // "Holiday"
inline constexpr int IDS_TIME_FRAME = 10198;         // "Time Frame"
inline constexpr int IDS_ADD_TIME_FRAME = 62820;     // "Add Time Frame"
inline constexpr int IDS_DELETE_TIME_FRAME = 62821;  // "Delete Time Frame"
inline constexpr int IDS_ADD_HOLIDAY = 62822;        // "Add Holiday"
inline constexpr int IDS_DELETE_HOLIDAY = 62823;     // "Delete Holiday"
inline constexpr int IDS_NOT_SELECTED = 62825;       // "Not Selected"
inline constexpr int IDS_SELECTED = 62826;           // "Selected"
// The headings of the time-frame grid (Name, Start Time, End Time, Days, Holidays) and of the
// holiday grid (Name, Start Date, End Date, Holidays).
inline constexpr int IDS_TZ_HEADINGS[] = {62742, 62743, 62744, 62745, 62746};
inline constexpr int IDS_HOLIDAY_HEADINGS[] = {62763, 62764, 62765, 62766};

// The time frame that the id 2 of a rule or action stands for: the master's image builder
// resolves it by this name.
inline constexpr char kDefaultFrameName[] = "Default";

// The opener's "TimeZone" list. read is false when the store could not be read: the page then
// hands back no selection and the opener writes nothing.
struct Preselection {
    bool read = false;
    bool defaultOnly = false;  // the list is exactly "2": only the "Default" frame is checked
    std::vector<uint32_t> ids;

    bool Checks(uint32_t frame, const std::string& name) const;
};
Preselection ReadPreselection(CCache& store, uint32_t record);

// What OK writes to the opener's list. With the checks of the shown frames as they opened, the
// list stays as it was ("2" stays "2"); otherwise the checked frames in row order, followed by
// the frames of the list that exist but were not shown (the page shows a limited number).
// shown: the frames of the rows with their checks.
struct ShownFrame {
    uint32_t id = 0;
    bool checkedAtOpen = false;
    bool checked = false;
};
std::vector<uint32_t> SelectionToWrite(CCache& store, const Preselection& preselection,
                                       const std::vector<ShownFrame>& shown);

// The time frame record an entry of a rule's or action's "TimeZone" list stands for: the record
// itself when it is a time frame; for the id 2 the "Default" frame, or on an ESPA rule the
// master's built-in all-day zone (returned as 2); 0 for an id of no time frame (a deleted one).
uint32_t DefaultFrame(CCache& store);  // 0 when there is none
uint32_t ResolveFrame(CCache& store, bool espaRule, uint32_t id);
// Whether the record's "TimeZone" list names a time frame that exists (as resolved above): a
// list of only missing ids runs the rule at all times on an RF master and never on an ESPA one.
bool HasTimeFrame(CCache& store, uint32_t record);
// Whether a rule or action of an existing master holds the id 2; master: the first one's master.
bool IsDefaultFrameUsed(CCache& store, uint32_t& master);

// Whether the time frame may be deleted: no rule ("LPTrigger", "EspaLPTrigger") or action
// ("LPOutput") whose master exists names it without naming another time frame that exists, the
// opener's own record included, and it is not the "Default" frame while a rule or action holds
// the id 2. On false, blockingMaster is that record's master. The answer is false also when the
// store cannot be read (blockingMaster 0).
bool IsTimeFrameRemovable(CCache& store, uint32_t frame, uint32_t& blockingMaster);

// The refusal of a blocked deletion, naming the master.
std::string InUseText(CCache& store, uint32_t master);

// "%s %d" of the count's label text and the count.
std::string CountText(int textId, int count);

}  // namespace TimeManagement
