#pragma once
// Pieces both image builders share: identifiers read from the store, the holiday bitmap, the
// time-zone and trigger writers, device entries, the expiry table and the image file.
#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/lpstring.h"
#include "image/layout.h"

class CCache;

namespace Ravik2::ImageBuild {

// The value of a text read as hexadecimal from its start up to the first other character,
// low 32 bits.
uint32_t HexLow32(std::string_view text);
// Device id: the record's "Neuron" read as hexadecimal, low 32 bits (0 for id 0).
uint32_t DeviceId(CCache& cache, uint32_t recordId);
// Device key: the last 6 characters of the record's "Neuron" read as hexadecimal.
uint32_t DeviceKey(CCache& cache, uint32_t recordId);
// The first id of a record's id-list field, or `fallback` when the list is empty.
uint32_t FirstId(CCache& cache, uint32_t recordId, const char* key, uint32_t fallback);

// The current year of the local clock.
int CurrentYear();

// Bit of a slot, 0 for a slot outside 0-31 (a rule or action without a slot names nothing).
constexpr uint32_t SlotBit(int slot) {
    return slot >= 0 && slot < 32 ? 1u << slot : 0u;
}

// Marks the store's "Holiday" records in the bitmap for the given year. A range whose end
// comes before its start crosses the year end: its days up to 31 December and from 1 January
// are marked. Records whose dates are not dates of that year (29 February) are skipped with a
// log line. The refusal of the first holiday whose values no year can hold (HolidayRefusal),
// with nothing more marked; else "".
std::string WriteHolidays(CCache& cache, HolidayBitmap& bitmap, int year);

// Writes a time frame into the first free slot; the slot, or -1 when all are taken.
int AddTimeZone(TimeZoneRecord (&zones)[kTimeZoneSlots], uint32_t start, uint32_t end, uint8_t days,
                uint8_t holidayTypes);

// Writes a rule into the first free trigger slot of either layout (event 0 = free); the slot,
// or -1 when all 32 are taken. The trigger count becomes slot + 1.
template <class Image>
int AddTrigger(Image& image, uint8_t event, bool isGroup, uint8_t eventData, uint32_t source,
               uint32_t actionsMask, uint16_t timeZoneMask, std::string_view message, uint16_t holdTime) {
    for (int slot = 0; slot < kTriggerSlots; ++slot) {
        TriggerRecord& t = image.triggers[slot];
        if (t.event != 0) continue;
        t.event = event;
        t.eventData = eventData;
        t.timeZoneMask = timeZoneMask;
        t.actionsMask = actionsMask;
        t.source = isGroup ? kTargetGroupFlag | (source & kGroupMaskBits) : source;
        CopyFixed(image.triggerMessages[slot], kTriggerMessageWidth, message);
        image.triggerHoldTimes[slot] = holdTime;
        image.triggerCount = static_cast<uint32_t>(slot + 1);
        return slot;
    }
    return -1;
}

// The first trigger slot of either layout whose event is 0, or -1.
template <class Image>
int FindFreeTrigger(const Image& image) {
    for (int slot = 0; slot < kTriggerSlots; ++slot)
        if (image.triggers[slot].event == 0) return slot;
    return -1;
}

int FindFreeTimeZone(const TimeZoneRecord (&zones)[kTimeZoneSlots]);

// What became of one rule or action a builder writes: written, left out of the image (a record
// it names is gone), or the build refused.
enum class BuildStep { Written, LeftOut, Refused };

// Where a rule's event comes from, as its trigger record holds it.
struct RuleSource {
    uint8_t eventData = 0;
    uint32_t source = 0;  // 0: the master itself
    bool isGroup = false;
    uint32_t lfDevice = 0;  // of an LF rule: its LF device, whose LF id is the event data
};

// Gives group n of the master's device groups (`groups`, read here) bit n. The refusal of more
// groups than the image has bits for, else empty.
std::string AssignGroupBits(CCache& cache, uint32_t master, CDWordArray& groups,
                            std::map<uint32_t, int>& groupBits);

// The source of a rule of an LF event: the first record of its "Devices" is an LF master, whose
// "LFId" is the event data, or an LF device, whose id is, and which addDevice gives a device
// entry (Refused when it cannot); the rule's "EventData" (from.source, set by the caller) is the
// source. Left out when that record is gone. from.lfDevice says where the event data came from,
// for the caller's check of it (LfRuleRefusal).
BuildStep LfRuleSource(CCache& cache, uint32_t master, uint32_t rule,
                       const std::function<bool(uint32_t)>& addDevice, RuleSource& from);

// The refusal of a rule whose stored event code (`event`, not 0) is none a master knows: its
// byte would read as another event, or as a free slot; empty when the code is known.
std::string EventCodeRefusal(CCache& cache, uint32_t rule, int event);

// The stored values of a rule that its trigger record holds.
struct RuleValues {
    int event = 0;  // 0: no event, the rule is not written
    int holdTime = 0;
    int eventData = 0;  // of an LF rule: the LF event, its source word
};
// Reads the rule's values, each through its field's check (imagevalues.h): the refusal of the
// first that the image cannot hold as stored (cut to fit, the master would hold the rule for
// another time or fire it on another event), else "". A rule without event is not checked further.
std::string ReadRuleValues(CCache& cache, uint32_t rule, RuleValues& values);

// Why a time frame's values cannot be written into a time-zone slot as they are, in words that
// follow "it" ("starts at second 90000 of the day"); empty when they can. A frame with no day,
// no hours and no holiday type would read as a free slot; seconds past the day's end, day bits
// past Saturday and holiday types past the fourth are not in the image's range.
std::string TimeFrameFault(uint32_t start, uint32_t end, uint32_t days, uint32_t holidayTypes);
// The slot value of a stored time frame whose values the image cannot hold.
constexpr int kFrameUnwritable = -2;
// Writes a stored time frame ("LPTimeZone" record) into the first free slot: the slot, -1
// when all are taken, kFrameUnwritable (nothing written) when TimeFrameFault finds a fault.
int AddStoredFrame(CCache& cache, TimeZoneRecord (&zones)[kTimeZoneSlots], uint32_t zone);
// The refusal of a build in which a rule or action (`user`) names the time frame `zone`, whose
// slot is `slot` (< 0): the full table's text (`usable` slots), or one naming both for a frame
// the image cannot hold.
std::string UnslottedFrameText(CCache& cache, uint32_t user, uint32_t zone, int slot, int usable);
void SetExpiry(ExpiryRecord (&records)[kExpirySlots], int slot, uint32_t packedTime);
// Appends an input record; false when it would take the last slot.
bool AddInput(InputRecord (&inputs)[kInputSlots], int& count, uint32_t deviceId, uint32_t triggerMask,
              uint8_t inputNumber);

// Fills a device entry from a device record: type code, LF id and name; flags 0.
void FillDeviceEntry(CCache& cache, DeviceRecord& entry, uint32_t recordId, uint32_t deviceId);
// Fills an input entry; `ownerId` is the record of the device that owns the input.
void FillInputEntry(CCache& cache, DeviceRecord& entry, uint32_t deviceId, std::string_view inputName,
                    uint8_t inputNumber, std::string_view typeName, uint32_t ownerId);
// The device id a device entry carries: 0 for the master itself and for a "Ravik LF".
uint32_t DeviceEntryId(CCache& cache, uint32_t recordId, bool isMaster);

// Appends a device entry to either layout's device table; false when the table is full.
template <class Image>
bool AddDevice(CCache& cache, Image& image, uint32_t recordId, bool isMaster) {
    if (image.deviceCount >= std::size(image.devices)) return false;
    FillDeviceEntry(cache, image.devices[image.deviceCount], recordId,
                    DeviceEntryId(cache, recordId, isMaster));
    image.deviceCount = image.deviceCount + 1;
    return true;
}

// Appends an input entry to either layout's device table; false when the table is full.
template <class Image>
bool AddInputEntry(CCache& cache, Image& image, uint32_t deviceId, std::string_view inputName,
                   uint8_t inputNumber, std::string_view typeName, uint32_t ownerId) {
    if (image.deviceCount >= std::size(image.devices)) return false;
    FillInputEntry(cache, image.devices[image.deviceCount], deviceId, inputName, inputNumber, typeName,
                   ownerId);
    image.deviceCount = image.deviceCount + 1;
    return true;
}

// The distinct "Expiry" values of the badges in an image, each with its slot in order of
// first appearance.
class CExpiryTable {
public:
    // The slot of an expiry whose local year the packed time cannot hold (2000-2063).
    static constexpr uint32_t kUnwritable = 0xFFFFFFFFu;
    // 255 for a badge without expiry (255, or no "Expiry" field at all); kUnwritable for an
    // expiry outside the packed years; else the value's slot (possibly >= kExpirySlots, which
    // the caller refuses).
    uint32_t SlotOf(CCache& cache, uint32_t badgeRecordId);
    // Writes every slot's packed local time into the table.
    void Write(ExpiryRecord (&records)[kExpirySlots]) const;

private:
    std::map<uint32_t, uint32_t> m_slots;
};

// The refusal of a badge's expiry slot (see CExpiryTable::SlotOf); empty when it can be written.
std::string ExpiryRefusal(CCache& cache, uint32_t badgeRecordId, uint32_t slot);

// The badges the rules of one image name, each with the mask of those rules' slots.
class CBadgeCollector {
public:
    CBadgeCollector() { m_order.reserve(kBadgeSlots); }
    // Adds the rule's bit to every badge of its "Objects" (groups expanded); ids of no record
    // and badges without id are skipped, a badge whose id is not 0 but 0 in its low 32 bits is
    // kept for Refusal. False when a badge would be the 5001st.
    bool AddRuleObjects(CCache& cache, uint32_t rule, uint32_t bit);
    size_t Count() const { return m_order.size(); }
    // The badge ids in ascending order.
    std::vector<uint32_t> SortedIds() const;
    uint32_t MaskOf(uint32_t badgeId) const { return m_badges.at(badgeId).mask; }
    // The badge record that first gave the badge id.
    uint32_t RecordOf(uint32_t badgeId) const { return m_badges.at(badgeId).record; }
    // The first two badge records whose ids share their low 32 bits (a master knows badges by
    // those alone, so it would take one for the other); {0, 0} when none.
    std::pair<uint32_t, uint32_t> Collision() const { return m_collision; }
    // The first badge record whose id is not 0 but 0 in its low 32 bits (no badge on a master);
    // 0 when none.
    uint32_t WithoutId() const { return m_withoutId; }
    // The refusal of the badges collected so far (an id that is not plain hexadecimal digits, a
    // collision, or a badge without id); empty when every one can be written.
    std::string Refusal(CCache& cache) const;

private:
    struct Badge {
        uint32_t record;
        uint32_t mask;
    };
    std::unordered_map<uint32_t, Badge> m_badges;
    std::vector<uint32_t> m_order;
    // Badge id of each record read so far (0 for a record that does not exist), so that a
    // badge named by many rules is read from the store once.
    std::unordered_map<uint32_t, uint32_t> m_recordIds;
    std::pair<uint32_t, uint32_t> m_collision{0, 0};
    uint32_t m_withoutId = 0;
    uint32_t m_badId = 0;  // the first badge whose stored id is not plain hexadecimal digits
};

// Writes the badges collected, in ascending order of badge id, through addBadge (badge id, mask
// of its rules' slots, name, expiry slot), then the expiry table of their expiries. The refusal
// of the first badge whose expiry cannot be written (ExpiryRefusal), else empty.
using AddBadgeFn =
    std::function<void(uint32_t badgeId, uint32_t mask, const std::string& name, uint32_t expirySlot)>;
std::string WriteBadges(CCache& cache, uint32_t master, const CBadgeCollector& badges, CExpiryTable& expiries,
                        ExpiryRecord (&records)[kExpirySlots], const AddBadgeFn& addBadge);

// The ids by which an image names the devices of the store (every master and its slaves):
// the device id in an RF reader image, the device key in an ESPA image. A device whose id
// is 0 would be read as the master itself, and two devices with one id as each other.
class CDeviceNames {
public:
    using IdOf = uint32_t (*)(CCache& cache, uint32_t recordId);
    CDeviceNames(CCache& cache, IdOf idOf);
    // The refusal of a build in which a rule or action (`user`) names `device` (a device or a
    // device group): the device, or a member of the group other than `self` (the master being
    // built, whose id 0 is right), has id 0, or the device shares its id with another; empty
    // when the image can name it.
    std::string Refusal(CCache& cache, uint32_t user, uint32_t device, uint32_t self) const;

private:
    IdOf m_idOf;
    // Id -> the first two devices with it (the second 0 while there is one).
    std::unordered_map<uint32_t, std::pair<uint32_t, uint32_t>> m_devices;
};

// True for a device that the device and group member tables carry with an id of its own but
// whose id is 0 or all ones: it is left out of them, since there 0 is the master itself and all
// ones any device (or the end of the device table).
bool LacksEntryId(CCache& cache, uint32_t recordId, bool isMaster);

// A refused build's text for two badges whose ids share their low 32 bits.
std::string BadgeCollisionText(CCache& cache, std::pair<uint32_t, uint32_t> badges);

// A pager number: the "Neuron" text of a pager read as a decimal number up to 4294967295;
// false when it is empty or holds anything else.
bool PagerNumber(const std::string& text, uint32_t& number);
// True for a pager number of decimal digits alone whose value is past 4294967295.
bool PagerNumberTooLarge(const std::string& text);
// The first pager that a rule's "EspaPagers" pages (groups expanded) and that has no number
// (none stored, or 0: it would be paged as number 0); 0 when every one has a number.
uint32_t PagerWithoutNumber(CCache& cache, uint32_t rule);

// Input rules by (device record id << 32 | input number), ascending, with their slots' mask.
using InputTriggers = std::map<uint64_t, uint32_t>;
// Adds the rule's bit to each (device, input) pair of its "InputDevices" (an odd last id is
// ignored). A pair whose device record is missing is left out with a trace line for the master:
// its id would read as 0, the master's own input. (0, 32) stays: it stands for any device.
// Returns the refusal of an input number past 32 or of a device the image cannot name
// (CDeviceNames), else empty.
std::string AddRuleInputs(CCache& cache, uint32_t master, uint32_t rule, uint32_t bit, InputTriggers& inputs,
                          const CDeviceNames& names);
// Adds the rule of slot bit `bit` to the badges of its "Objects" (not for a proximity rule of
// the invalid key) and, for an input rule, to its inputs. Returns the refusal of the 5001st
// badge, of the badges collected so far (CBadgeCollector::Refusal) or of the inputs
// (AddRuleInputs), else empty.
std::string AddRuleBadgesAndInputs(CCache& cache, uint32_t master, uint32_t rule, uint8_t event,
                                   int eventData, uint32_t bit, CBadgeCollector& badges,
                                   InputTriggers& inputs, const CDeviceNames& names);

// Packs a time in seconds since 1970 (UTC) as local time.
uint32_t PackLocalTime(int64_t seconds);

// The text of a string id with its "%d" filled with a table's size (a build refused because
// that table is full).
std::string FullText(int id, int count);

// The folder the images are saved in: `folder` when given, else "Image" beside the program
// file, else "Image" in the current directory. The folder is created when missing.
std::string ImageFolder(const std::string& folder);
// Writes the whole block to the file, created or replaced. `kind` names the image in the
// log line of a failed write.
bool SaveImageFile(const std::string& path, const void* data, size_t size, const char* kind);
// What a builder saves: the image's file name in the image folder, the block and its kind.
struct BuiltImage {
    const char* file;
    const void* data;
    size_t size;
    const char* kind;
};
// Saves a built image in the folder (see ImageFolder), with the master's log lines: its path,
// or "" with the refusal text in failure.
std::string SaveBuiltImage(CCache& cache, uint32_t master, const std::string& folder, const BuiltImage& image,
                           std::string& failure);

}  // namespace Ravik2::ImageBuild
