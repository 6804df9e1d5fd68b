/*
 * Holds the steps of an image build that read store records, check them and pack them into
 * fixed-size tables. Rules drive most of it: a rule's badges and inputs are collected under the
 * rule's bit, and the collected badges are written afterwards with their expiry slots. Most checks
 * answer with a text, where empty means go on and anything else is the reason to refuse the build.
 * The badge collector and the expiry table keep state between calls, so one object of each has to
 * serve a whole build. The finished block is saved last, in a folder that is created when needed.
 */
#include "image/imagecommon.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/cache.h"
#include "core/filewriter.h"
#include "core/hextext.h"
#include "core/log.h"
#include "core/numbers.h"
#include "core/records.h"
#include "core/storeread.h"
#include "core/texts.h"
#include "core/trace.h"
#include "image/events.h"
#include "image/imagetext.h"
#include "image/imagevalues.h"

namespace Ravik2::ImageBuild {

namespace {

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// The month is tested first because DaysInMonth uses it as an index into a table of twelve.
bool IsDate(int year, uint32_t month, uint32_t day) {
    return month >= 1 && month <= 12 && day >= 1 &&
           static_cast<int>(day) <= DaysInMonth(year, static_cast<int>(month));
}

// Marks every day from (m1, d1) to (m2, d2) of one year, both included; nothing when the
// end comes first.
void MarkDays(HolidayBitmap& bitmap, int year, int m1, int d1, int m2, int d2, uint8_t types) {
    // From 30 January to 2 February this marks the 30th and 31st, rolls over to day 1 of month 2,
    // and stops after the 2nd. After 31 December the month becomes 13, which ends the loop before
    // that month is used.
    int m = m1, d = d1;
    while (m < m2 || (m == m2 && d <= d2)) {
        AddHolidayTypes(bitmap, m, d, types);
        if (++d > DaysInMonth(year, m)) {
            d = 1;
            ++m;
        }
    }
}

}  // namespace

int CurrentYear() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_year + 1900;
}

// The cast keeps the low 32 bits, so "0123456789AB" gives 0x456789AB.
uint32_t HexLow32(std::string_view text) {
    return static_cast<uint32_t>(HexToUInt64(std::string(text)));
}

uint32_t DeviceId(CCache& cache, uint32_t recordId) {
    return HexLow32(Neuron(cache, recordId));
}

uint32_t DeviceKey(CCache& cache, uint32_t recordId) {
    // The text is kept in a local because tail is only a view into it. A neuron of six digits or
    // fewer is used whole; "0123456789AB" gives 0x6789AB.
    const std::string neuron = Neuron(cache, recordId);
    std::string_view tail = neuron;
    if (tail.size() > 6) tail.remove_prefix(tail.size() - 6);
    return HexLow32(tail);
}

// The fallback stands in for an empty list only; a stored first id of 0 is returned as 0.
uint32_t FirstId(CCache& cache, uint32_t recordId, const char* key, uint32_t fallback) {
    const CDWordArray ids = Ids(cache, recordId, key);
    return ids.empty() ? fallback : ids.front();
}

// Stops at the first refused holiday, with the days of earlier holidays already marked, so the
// bitmap is complete only when the returned text is empty. The four numbers of a date are start
// month, start day, end month and end day.
std::string WriteHolidays(CCache& cache, HolidayBitmap& bitmap, int year) {
    for (uint32_t id : OfType(cache, RecordType::Holiday)) {
        if (std::string refusal = HolidayRefusal(cache, id); !refusal.empty()) return refusal;
        CDWordArray date = Ids(cache, id, Key::Date);
        if (date.size() != 4) continue;
        // A range that ends on 29 February ends on the 28th in a common year.
        if (date[2] == 2 && date[3] == 29 && !IsLeapYear(year)) date[3] = 28;
        // Only the end of a range is moved off 29 February. A holiday of that single day therefore
        // fails here in a common year and is skipped, while the remaining holidays are still
        // marked.
        if (!IsDate(year, date[0], date[1]) || !IsDate(year, date[2], date[3])) {
            Trace("Holiday %s skipped: %u/%u to %u/%u is not a date range of %d", Name(cache, id).c_str(),
                  date[0], date[1], date[2], date[3], year);
            continue;
        }
        const uint32_t calendar = DWord(cache, id, Key::Calendar);
        // The low four bits are the holiday types; a holiday with none of them set marks nothing.
        auto types = static_cast<uint8_t>(calendar & 0x0F);
        if (types == 0) continue;
        int m1 = static_cast<int>(date[0]), d1 = static_cast<int>(date[1]);
        int m2 = static_cast<int>(date[2]), d2 = static_cast<int>(date[3]);
        // Both pieces go into the bitmap of the same year: 24 December to 2 January marks 24 to 31
        // December and also 1 and 2 January of that year, ten days in all.
        if (m2 < m1 || (m2 == m1 && d2 < d1)) {
            // The range crosses the year end: its end lies in January onward.
            MarkDays(bitmap, year, m1, d1, 12, 31, types);
            MarkDays(bitmap, year, 1, 1, m2, d2, types);
        } else {
            MarkDays(bitmap, year, m1, d1, m2, d2, types);
        }
    }
    return {};
}

// Takes the first free slot and returns its number, or -1 with the table unchanged when none is
// free.
int AddTimeZone(TimeZoneRecord (&zones)[kTimeZoneSlots], uint32_t start, uint32_t end, uint8_t days,
                uint8_t holidayTypes) {
    for (int slot = 0; slot < kTimeZoneSlots; ++slot) {
        if (!TimeZoneIsFree(zones[slot])) continue;
        zones[slot] = PackTimeZone(start, end, days, holidayTypes);
        return slot;
    }
    return -1;
}

std::string EventCodeRefusal(CCache& cache, uint32_t rule, int event) {
    // The upper bound relies on EVENT_BATTERY_LOW being the highest code, so an event added after
    // it must move this bound.
    if (event > 0 && event <= EVENT_BATTERY_LOW) return {};
    return FormatResourceString(IDS_BAD_EVENT_CODE, {Name(cache, rule), std::to_string(event)});
}

// The event code is read first, and a code of 0 ends the reading without a refusal, leaving the
// values in their initial state. The caller therefore has to recognise a rule without an event by
// its values, not by the returned text.
std::string ReadRuleValues(CCache& cache, uint32_t rule, RuleValues& values) {
    values = RuleValues{};
    uint32_t read[std::size(kRuleImageFields)] = {};
    std::string refusal = ReadImageField(cache, rule, kRuleImageFields[0], read[0]);
    if (!refusal.empty() || read[0] == 0) return refusal;
    refusal = EventCodeRefusal(cache, rule, static_cast<int>(read[0]));
    for (size_t n = 1; n < std::size(kRuleImageFields) && refusal.empty(); ++n)
        refusal = ReadImageField(cache, rule, kRuleImageFields[n], read[n]);
    if (!refusal.empty()) return refusal;
    // Assigned only after every field was read, so a refused rule leaves no half-read values. The
    // assignment is by position: the first three entries of kRuleImageFields must keep the order
    // of the members of RuleValues.
    values = {static_cast<int>(read[0]), static_cast<int>(read[1]), static_cast<int>(read[2])};
    return {};
}

// Returns the first fault found, worded to follow the frame's name, or an empty text. Second 86400
// is allowed, so a frame can end at midnight, while 90000 is a fault. The limits on days and
// holiday types also protect the narrowing to one byte in AddStoredFrame, where 256 would become
// 0.
std::string TimeFrameFault(uint32_t start, uint32_t end, uint32_t days, uint32_t holidayTypes) {
    constexpr uint32_t kSecondsPerDay = 86400;
    char text[96];
    if (start > kSecondsPerDay)
        std::snprintf(text, sizeof text, "starts at second %u of the day", start);
    else if (end > kSecondsPerDay)
        std::snprintf(text, sizeof text, "ends at second %u of the day", end);
    else if (days > 0x7F)
        std::snprintf(text, sizeof text, "has day mask %u", days);
    else if (holidayTypes > 0x0F)
        std::snprintf(text, sizeof text, "has holiday types %u", holidayTypes);
    else if (start == 0 && end == 0 && days == 0 && holidayTypes == 0)
        std::snprintf(text, sizeof text, "has no day, no hours and no holiday type");
    else
        return {};
    return text;
}

namespace {

struct StoredFrame {
    uint32_t start = 0, end = 0, days = 0, holidays = 0;
};

// The results of the reads are not looked at here, so the numbers alone do not show that a stored
// value was unreadable. TimeFrameFieldsFault is what tells that.
StoredFrame ReadFrame(CCache& cache, uint32_t zone) {
    StoredFrame f;
    cache.GetULong(zone, Key::TimeStart, f.start);
    cache.GetULong(zone, Key::TimeEnd, f.end);
    cache.GetULong(zone, Key::Days, f.days);
    cache.GetULong(zone, Key::Holidays, f.holidays);
    return f;
}

}  // namespace

// The result has two kinds of failure: kFrameUnwritable for a frame whose values cannot be stored,
// and -1 for a sound frame that found no free slot. UnslottedFrameText needs the difference to
// choose its message.
int AddStoredFrame(CCache& cache, TimeZoneRecord (&zones)[kTimeZoneSlots], uint32_t zone) {
    const StoredFrame f = ReadFrame(cache, zone);
    if (!TimeFrameFault(f.start, f.end, f.days, f.holidays).empty() ||
        !TimeFrameFieldsFault(cache, zone).empty())
        return kFrameUnwritable;
    return AddTimeZone(zones, f.start, f.end, static_cast<uint8_t>(f.days), static_cast<uint8_t>(f.holidays));
}

// The slot passed in must be the failure AddStoredFrame gave for this zone. When fewer slots are
// usable than the table has, the message adds the note about the built-in frame's slot.
std::string UnslottedFrameText(CCache& cache, uint32_t user, uint32_t zone, int slot, int usable) {
    if (slot != kFrameUnwritable)
        return FormatResourceString(
            IDS_FRAME_WITHOUT_SLOT,
            {std::to_string(usable), Name(cache, zone), Name(cache, user),
             usable < kTimeZoneSlots ? GetResourceString(IDS_BUILT_IN_FRAME_SLOT) : ""});
    // The frame is read again because AddStoredFrame hands back a code without the reason. If the
    // numbers pass the range check, the fault must lie in a field that could not be read.
    const StoredFrame f = ReadFrame(cache, zone);
    std::string fault = TimeFrameFault(f.start, f.end, f.days, f.holidays);
    if (fault.empty()) fault = "holds a value it cannot read (" + TimeFrameFieldsFault(cache, zone) + ")";
    return FormatResourceString(IDS_BAD_TIME_FRAME, {Name(cache, user), Name(cache, zone), fault});
}

// Only looks and reserves nothing: two calls with no write between them give the same slot.
int FindFreeTimeZone(const TimeZoneRecord (&zones)[kTimeZoneSlots]) {
    for (int slot = 0; slot < kTimeZoneSlots; ++slot)
        if (TimeZoneIsFree(zones[slot])) return slot;
    return -1;
}

void SetExpiry(ExpiryRecord (&records)[kExpirySlots], int slot, uint32_t packedTime) {
    // A slot outside the table is ignored without any sign to the caller.
    if (slot < 0 || slot >= kExpirySlots) return;
    records[slot] = ExpiryRecord{packedTime, 0};
}

bool AddInput(InputRecord (&inputs)[kInputSlots], int& count, uint32_t deviceId, uint32_t triggerMask,
              uint8_t inputNumber) {
    // The test uses count + 1, so at most kInputSlots - 1 records are filled and the last one
    // stays as it was. The count moves only on success.
    if (count < 0 || count + 1 >= kInputSlots) return false;
    InputRecord& r = inputs[count++];
    r = InputRecord{};
    r.deviceId = deviceId;
    r.triggerMask = triggerMask;
    r.inputNumber = inputNumber;
    return true;
}

// The master and LF devices are entered with id 0. An LF device is told apart by the lfId that
// FillDeviceEntry takes from its neuron.
uint32_t DeviceEntryId(CCache& cache, uint32_t recordId, bool isMaster) {
    if (isMaster) return 0;
    return strcasecmp(ProgramId(cache, recordId).c_str(), RecordType::Lf) == 0 ? 0
                                                                               : DeviceId(cache, recordId);
}

void FillDeviceEntry(CCache& cache, DeviceRecord& entry, uint32_t recordId, uint32_t deviceId) {
    const std::string type = ProgramId(cache, recordId), name = Name(cache, recordId);
    // The Wiegand setting is read for an LF master only, since it serves to choose that type's
    // code.
    const int wiegand =
        strcasecmp(type.c_str(), RecordType::LfMaster) == 0 ? Int(cache, recordId, Key::Wiegand) : 0;
    entry = DeviceRecord{};
    entry.deviceId = deviceId;
    entry.flags = 0;
    CopyFixed(entry.name, kDeviceNameLength, name);  // the 19th byte stays NUL
    // A device entry always names a device type; an empty one reads as an unknown type.
    entry.typeCode = type.empty() ? 0 : DeviceTypeCode(type, wiegand != 0);
    std::string lf;
    if (strcasecmp(type.c_str(), RecordType::LfSlave) == 0 ||
        strcasecmp(type.c_str(), RecordType::LfMaster) == 0)
        lf = Text(cache, recordId, Key::LFId);
    else if (strcasecmp(type.c_str(), RecordType::Lf) == 0)
        lf = Neuron(cache, recordId);
    // LF slaves and masters keep their LF id in a field of its own, while an LF device has it as
    // its neuron. The cast keeps 16 bits, so "00012345" is stored as 0x2345.
    entry.lfId = static_cast<uint16_t>(HexLow32(lf));
}

void FillInputEntry(CCache& cache, DeviceRecord& entry, uint32_t deviceId, std::string_view inputName,
                    uint8_t inputNumber, std::string_view typeName, uint32_t ownerId) {
    // The lengths are compared first because a string view need not end in NUL; with equal lengths
    // the bounded comparison covers the whole name.
    const bool lfMaster = typeName.size() == std::strlen(RecordType::LfMaster) &&
                          strncasecmp(typeName.data(), RecordType::LfMaster, typeName.size()) == 0;
    const int wiegand = lfMaster ? Int(cache, ownerId, Key::Wiegand) : 0;
    entry = DeviceRecord{};
    entry.deviceId = deviceId;
    // Bit 0 marks the entry as an input, where FillDeviceEntry leaves the flags at 0, and bits 1
    // to 7 hold the input number. Input 5 gives 1 | 10 = 11. Numbers above 127 do not fit and lose
    // their top bit.
    entry.flags = static_cast<uint8_t>(1 | (inputNumber & 0x7F) << 1);
    CopyFixed(entry.name, kDeviceNameLength, inputName);
    entry.typeCode = DeviceTypeCode(typeName, wiegand != 0);
    entry.lfId = 0;
}

namespace {

// The local year of a time in seconds since 1970; 0 when it has none.
int LocalYear(uint32_t seconds) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    return localtime_r(&t, &local) == nullptr ? 0 : local.tm_year + 1900;
}

}  // namespace

uint32_t CExpiryTable::SlotOf(CCache& cache, uint32_t badgeRecordId) {
    // A badge without the field (an older or hand-edited store) has no expiry, as 255 says.
    if (Text(cache, badgeRecordId, Key::Expiry).empty()) return kExpiryNone;
    const uint32_t expiry = DWord(cache, badgeRecordId, Key::Expiry);
    if (expiry == kExpiryNone) return kExpiryNone;
    // The packed time keeps only its years: any other year would wrap round.
    const int year = LocalYear(expiry);
    if (year < kPackedYearFirst || year > kPackedYearLast) return kUnwritable;
    // Badges with the same expiry share a slot, and a new value gets the next number: expiries A,
    // B, A give slots 0, 1, 0. Numbers are handed out even beyond the table's end, so the caller
    // must pass each result to ExpiryRefusal.
    auto [it, added] = m_slots.try_emplace(expiry, static_cast<uint32_t>(m_slots.size()));
    return it->second;
}

// Call this after the last SlotOf, since a value added later would not reach the image. Values are
// kept as stored seconds and turned into packed local time only here.
void CExpiryTable::Write(ExpiryRecord (&records)[kExpirySlots]) const {
    for (const auto& [value, slot] : m_slots) {
        if (slot >= static_cast<uint32_t>(kExpirySlots)) continue;
        records[slot] = ExpiryRecord{PackLocalTime(value), 0};
    }
}

std::string ExpiryRefusal(CCache& cache, uint32_t badgeRecordId, uint32_t slot) {
    // Tested before the table size, because this marker is not a slot number and must not be
    // reported as a full table.
    if (slot == CExpiryTable::kUnwritable)
        return FormatResourceString(IDS_EXPIRY_OUT_OF_RANGE, {Name(cache, badgeRecordId)});
    if (slot != kExpiryNone && slot >= static_cast<uint32_t>(kExpirySlots))
        return GetResourceString(IDS_EXPIRY_EXCEEDED);
    return {};
}

// Returns false only when the badge table is full. Bad, colliding or missing ids are merely
// remembered, so the caller must also ask Refusal after each call. Objects are expanded first, so
// a badge inside a group counts like one named directly.
bool CBadgeCollector::AddRuleObjects(CCache& cache, uint32_t rule, uint32_t bit) {
    CDWordArray badges;
    cache.ExpandGroups(Ids(cache, rule, Key::Objects), badges);
    for (uint32_t badge : badges) {
        // Remembers the id of each record, so a badge named by many rules is read and checked
        // once. A record that no longer exists keeps id 0 and is left out below.
        auto [known, added] = m_recordIds.try_emplace(badge, 0);
        if (added && cache.Exists(badge)) known->second = DeviceId(cache, badge);
        uint32_t badgeId = known->second;
        // A sign, a blank or "0x" in the id would leave the badge out, or name another.
        if (added && m_badId == 0 && cache.IsProgramId(badge, RecordType::Badge) &&
            !BadgeIdRefusal(cache, badge).empty())
            m_badId = badge;
        if (badgeId == 0) {
            // A badge without id is not on the master; one whose id has digits only above its
            // low 32 bits would be taken for it, so it is refused rather than left out.
            if (m_withoutId == 0 && cache.IsProgramId(badge, RecordType::Badge) &&
                HexToUInt64(Neuron(cache, badge)) != 0)
                m_withoutId = badge;
            continue;
        }
        // Ids are compared by their low 32 bits, so neurons 100000001 and 200000001 collide as
        // 00000001. Only the first colliding pair is kept, which is enough to refuse the build.
        auto it = m_badges.find(badgeId);
        if (it != m_badges.end() && it->second.record != badge && m_collision.first == 0)
            m_collision = {it->second.record, badge};
        if (it == m_badges.end()) {
            // m_order and m_badges grow together, so this size is the number of distinct badges.
            // The test comes before either is changed.
            if (m_order.size() >= static_cast<size_t>(kBadgeSlots)) return false;
            m_order.push_back(badgeId);
            it = m_badges.emplace(badgeId, Badge{badge, 0}).first;
        }
        // Each rule adds its own bit: a badge named by rules with bits 0x1 and 0x4 ends with mask
        // 0x5.
        it->second.mask |= bit;
    }
    return true;
}

std::string BadgeCollisionText(CCache& cache, std::pair<uint32_t, uint32_t> badges) {
    char id[16];
    std::snprintf(id, sizeof id, "%08X", DeviceId(cache, badges.first));
    return FormatResourceString(IDS_BADGE_ID_COLLISION,
                                {Name(cache, badges.first), Name(cache, badges.second), id});
}

std::string CBadgeCollector::Refusal(CCache& cache) const {
    // Faults are stored as record ids and worded only here. When there are several, a malformed id
    // is reported before a collision, and a collision before an id whose low 32 bits are 0.
    if (m_badId != 0) return BadgeIdRefusal(cache, m_badId);
    if (m_collision.first != 0) return BadgeCollisionText(cache, m_collision);
    if (m_withoutId != 0)
        return FormatResourceString(IDS_BADGE_ID_ZERO,
                                    {Name(cache, m_withoutId), Neuron(cache, m_withoutId)});
    return {};
}

CDeviceNames::CDeviceNames(CCache& cache, IdOf idOf) : m_idOf(idOf) {
    CDWordArray masters;
    cache.GetMasters(masters);
    for (uint32_t master : masters) {
        CDWordArray devices{master};
        cache.GetSlaves(master, devices);
        for (uint32_t device : devices) {
            // The pair holds the first device with an id and the first other device sharing it;
            // the second stays 0 while the id is unique. Meeting the same device again does not
            // count as a twin, and a third device leaves the pair unchanged.
            auto [it, added] = m_devices.try_emplace(idOf(cache, device), device, 0u);
            if (!added && it->second.first != device && it->second.second == 0) it->second.second = device;
        }
    }
}

std::string CDeviceNames::Refusal(CCache& cache, uint32_t user, uint32_t device, uint32_t self) const {
    // A device whose id the master reads as itself (0) or as any device (all ones).
    auto withoutId = [&](uint32_t d) {
        return FormatResourceString(
            DeviceId(cache, d) == kAnyDeviceId ? IDS_DEVICE_ANY_ID : IDS_DEVICE_WITHOUT_ID,
            {Name(cache, user), Name(cache, d), Neuron(cache, d)});
    };
    if (device == 0 || device == self) return {};  // 0 in a list stands for the master
    // Group members are checked only for an unusable id, not for twins, and the first bad member
    // decides the message. The master being built is passed over.
    if (cache.IsProgramId(device, RecordType::Group)) {
        // The group member table names members by device id in both layouts.
        CDWordArray members;
        cache.GetGroupMembers(device, members);
        for (uint32_t member : members)
            if (member != self && LacksEntryId(cache, member, false)) return withoutId(member);
        return {};
    }
    // Two ids matter here: the one idOf derives, which must be non-zero and unique, and the full
    // device id, which must not be the value meaning any device.
    const uint32_t id = m_idOf(cache, device);
    if (id == 0 || DeviceId(cache, device) == kAnyDeviceId) return withoutId(device);
    auto it = m_devices.find(id);
    if (it == m_devices.end() || it->second.second == 0) return {};
    // Names the device the user did not mention. With the pair A and B, asking about A names B,
    // asking about B names A, and asking about a third twin names A.
    const uint32_t other = it->second.first == device ? it->second.second : it->second.first;
    char text[16];
    std::snprintf(text, sizeof text, "%08X", id);
    return FormatResourceString(IDS_DEVICE_ID_TWINS,
                                {Name(cache, user), Name(cache, device), Name(cache, other), text});
}

// A master or an LF device is exempt because DeviceEntryId gives it 0 anyway. A record that does
// not exist is not reported here either.
bool LacksEntryId(CCache& cache, uint32_t recordId, bool isMaster) {
    if (isMaster || !cache.Exists(recordId) ||
        strcasecmp(ProgramId(cache, recordId).c_str(), RecordType::Lf) == 0)
        return false;
    const uint32_t id = DeviceId(cache, recordId);
    return id == 0 || id == kAnyDeviceId;
}

// On failure number keeps its old value, so it may be used only after a true result.
bool PagerNumber(const std::string& text, uint32_t& number) {
    uint64_t value = 0;
    if (ParseDecimal(text, 0, UINT32_MAX, value, {}) != ParseError::None) return false;
    number = static_cast<uint32_t>(value);
    return true;
}

// Separates a number past the 32-bit limit, such as 4294967296, from a text that is no number at
// all; PagerNumber answers false to both.
bool PagerNumberTooLarge(const std::string& text) {
    uint64_t value = 0;
    return ParseDecimal(text, 0, UINT32_MAX, value, {}) == ParseError::OutOfRange;
}

// Gives the first pager of the rule whose number is empty or 0, or 0 when there is none. Groups
// are expanded first, and members that are not pagers are skipped.
uint32_t PagerWithoutNumber(CCache& cache, uint32_t rule) {
    CDWordArray pagers;
    cache.ExpandGroups(Ids(cache, rule, Key::EspaPagers), pagers);
    for (uint32_t pager : pagers) {
        if (!cache.IsProgramId(pager, RecordType::Pager)) continue;
        const std::string neuron = Neuron(cache, pager);
        uint32_t number = 0;
        // A number that is no decimal number is refused by the build with its own text.
        if (neuron.empty() || (PagerNumber(neuron, number) && number == 0)) return pager;
    }
    return 0;
}

std::vector<uint32_t> CBadgeCollector::SortedIds() const {
    // Sorts a copy, so the badges come out in ascending id order whatever order the rules named
    // them in, and m_order keeps the order of first use.
    std::vector<uint32_t> ids = m_order;
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::string AddRuleInputs(CCache& cache, uint32_t master, uint32_t rule, uint32_t bit, InputTriggers& inputs,
                          const CDeviceNames& names) {
    const CDWordArray pairs = Ids(cache, rule, Key::InputDevices);
    // The list is flat: a device record id followed by an input number. An odd last entry has no
    // partner and is ignored.
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
        // Record id 0 with this input number means any device, so there is no record to look up or
        // check.
        const bool anyDevice = pairs[i] == 0 && pairs[i + 1] == kInputAnyDevice;
        if (!anyDevice && !cache.Exists(pairs[i])) {
            TraceObject(cache, master, "Invalid device ID %u of input %u in trigger %s: input left out",
                        pairs[i], pairs[i + 1], Name(cache, rule).c_str());
            continue;
        }
        if (pairs[i + 1] > kInputAnyDevice) {
            // Its byte would read as another input, or as an unused slot from 255 on.
            return FormatResourceString(IDS_BAD_INPUT_NUMBER, {Name(cache, rule), Name(cache, pairs[i]),
                                                               std::to_string(pairs[i + 1])});
        }
        if (!anyDevice && pairs[i] != master) {
            std::string refusal = names.Refusal(cache, rule, pairs[i], master);
            if (!refusal.empty()) return refusal;
        }
        // The key holds the device in its high half and the input in its low half: record 5, input
        // 2 gives 0x500000002. The cast must come before the shift, which a 32-bit value could not
        // hold. Rules naming the same input add their bits together.
        inputs[static_cast<uint64_t>(pairs[i]) << 32 | pairs[i + 1]] |= bit;
    }
    return {};
}

// A group's bit is its position in the list the store returns. The count is checked before any bit
// is given out, so a refusal leaves groupBits untouched.
std::string AssignGroupBits(CCache& cache, uint32_t master, CDWordArray& groups,
                            std::map<uint32_t, int>& groupBits) {
    cache.GetGroupDevices(master, groups);
    TraceObject(cache, master, "Number of master groups is %d", static_cast<int>(groups.size()));
    if (groups.size() > static_cast<size_t>(kDeviceGroupBits))
        return FullText(IDS_GROUPS_EXCEEDED, kDeviceGroupBits);
    for (size_t n = 0; n < groups.size(); ++n) groupBits.emplace(groups[n], static_cast<int>(n));
    return {};
}

// Only the first device of the rule counts. LeftOut drops this rule and lets the build go on,
// while Refused stops it; in both cases from is left untouched.
BuildStep LfRuleSource(CCache& cache, uint32_t master, uint32_t rule,
                       const std::function<bool(uint32_t)>& addDevice, RuleSource& from) {
    const uint32_t first = FirstId(cache, rule, Key::Devices, 0);
    if (first == 0 || !cache.Exists(first)) {
        TraceObject(cache, master, "Invalid LF ID in trigger %s", Name(cache, rule).c_str());
        return BuildStep::LeftOut;
    }
    std::string type, lfText;
    cache.GetProgramId(type, first);
    if (type == RecordType::LfMaster) {
        cache.GetStdString(first, Key::LFId, lfText);
    } else if (type == RecordType::Lf) {
        cache.GetNeuron(lfText, first);
        // An LF device also has to be entered through addDevice, and its failure refuses the
        // build. An LF master needs no such call here.
        if (!addDevice(first)) return BuildStep::Refused;
    }
    from.eventData = static_cast<uint8_t>(HexLow32(lfText));
    from.lfDevice = first;
    return BuildStep::Written;
}

std::string WriteBadges(CCache& cache, uint32_t master, const CBadgeCollector& badges, CExpiryTable& expiries,
                        ExpiryRecord (&records)[kExpirySlots], const AddBadgeFn& addBadge) {
    TraceObject(cache, master, "Number of badges is %d", static_cast<int>(badges.Count()));
    for (uint32_t badgeId : badges.SortedIds()) {
        const uint32_t record = badges.RecordOf(badgeId);
        // This read serves only to refuse an unreadable field; SlotOf reads the value again for
        // itself.
        uint32_t expiry = 0;
        if (std::string refusal = ReadImageField(cache, record, Key::Expiry, expiry); !refusal.empty())
            return refusal;
        const uint32_t expirySlot = expiries.SlotOf(cache, record);
        if (std::string refusal = ExpiryRefusal(cache, record, expirySlot); !refusal.empty()) return refusal;
        addBadge(badgeId, badges.MaskOf(badgeId), Name(cache, record), expirySlot);
    }
    // Written after the loop, once every badge has its slot. A refusal inside the loop returns
    // with some badges already added and no expiry written, so the block must then be discarded.
    expiries.Write(records);
    return {};
}

std::string AddRuleBadgesAndInputs(CCache& cache, uint32_t master, uint32_t rule, uint8_t event,
                                   int eventData, uint32_t bit, CBadgeCollector& badges,
                                   InputTriggers& inputs, const CDeviceNames& names) {
    // A Proximity rule with this event data names no badges, so its objects are neither checked
    // nor collected.
    const bool invalidKey = event == EVENT_PROXIMITY && eventData == kProximityInvalidKey;
    if (!invalidKey) {
        if (std::string refusal = ObjectsRefusal(cache, rule); !refusal.empty()) return refusal;
        if (!badges.AddRuleObjects(cache, rule, bit)) return GetResourceString(IDS_BADGES_EXCEEDED);
    }
    // Must follow AddRuleObjects, which only remembers the faults it meets. A full table has
    // already returned with its own message by then.
    if (std::string refusal = badges.Refusal(cache); !refusal.empty()) return refusal;
    if (event != EVENT_INPUT) return {};
    return AddRuleInputs(cache, master, rule, bit, inputs, names);
}

uint32_t PackLocalTime(int64_t seconds) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr) return 0;
    // tm counts years from 1900 and months from 0, hence the two corrections; July arrives as 6
    // and is packed as 7.
    return PackTime(
        {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec});
}

std::string FullText(int id, int count) {
    return FormatResourceString(id, {std::to_string(count)});
}

std::string ImageFolder(const std::string& folder) {
    // The result of mkdir is ignored because it also fails when the folder exists; the checks
    // after it decide. Only the last level of the path is created.
    auto usable = [](const std::string& dir) {
        ::mkdir(dir.c_str(), 0777);
        struct stat st {};
        return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::access(dir.c_str(), W_OK) == 0;
    };
    if (!folder.empty()) {
        // A folder set by the caller is returned even when it is not usable, so the save fails
        // there instead of the image landing somewhere else.
        usable(folder);
        return folder;
    }
    char exe[4096];
    ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        // readlink does not end its result with NUL, so the length it returned sets the end of the
        // string.
        std::string path(exe, static_cast<size_t>(n));
        size_t slash = path.rfind('/');
        if (slash != std::string::npos) {
            std::string dir = path.substr(0, slash) + "/Image";
            if (usable(dir)) return dir;
        }
    }
    // Reached when the program's path is unknown or its folder cannot be written. The folder under
    // the current directory is returned without a further test, and a problem there shows up when
    // the file is opened.
    char cwd[4096];
    std::string base = ::getcwd(cwd, sizeof cwd) ? cwd : ".";
    std::string dir = base + "/Image";
    usable(dir);
    return dir;
}

bool SaveImageFile(const std::string& path, const void* data, size_t size, const char* kind) {
    CFileWriter writer;
    if (!writer.Open(path)) {
        Trace("Fail to open file %s", path.c_str());
        return false;
    }
    // The file counts as saved only after Commit succeeds; a complete write alone is not enough.
    if (!writer.Write(std::string_view(static_cast<const char*>(data), size)) || !writer.Commit()) {
        Trace("Fail to open %s image file %s.  Cause :%.255s\n", kind, path.c_str(),
              std::strerror(writer.Error()));
        return false;
    }
    return true;
}

// The empty path is the sign of failure, and failure is set only in that case. The image is
// written straight from the caller's block, which has to stay valid during the call.
std::string SaveBuiltImage(CCache& cache, uint32_t master, const std::string& folder, const BuiltImage& image,
                           std::string& failure) {
    std::string path = ImageFolder(folder) + "/" + image.file;
    TraceObject(cache, master, "Saving image to  %s", path.c_str());
    if (SaveImageFile(path, image.data, image.size, image.kind)) return path;
    TraceObject(cache, master, "Fail to save image");
    failure = FormatResourceString(IDS_IMAGE_NOT_SAVED, {path});
    return {};
}

}  // namespace Ravik2::ImageBuild
