/*
 * Turns a raw local-processing image into name look-ups and an XML report. LoadImage copies the
 * bytes into one fixed structure, clamps the stored counts and has BuildIndexes map ids to record
 * positions, so it has to run before any look-up can find a name. WriteReport then walks the
 * tables in a fixed order, building each row as a CXmlElement from the look-ups and the static
 * formatters. An image without the magic keeps zero counts and empty maps, and its report is given
 * up at the first table.
 */
#include "report/imagereport.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <unordered_set>

#include "core/log.h"

namespace Zorede {
namespace {

using Ravik2::LPImage;

// The input number that stands for an unknown input. In a device record it appears as flags 65:
// bit 0 set, and 65 >> 1 = 32.
constexpr uint32_t kAnyInput = 32;
constexpr uint8_t kEventLf = 3;
constexpr uint8_t kEventInput = 7;
// Layout of a trigger source or an action target: bit 31 marks a group mask, bit 30 marks "By
// Location" (tested for action targets only), and the low 30 bits hold the group bits.
constexpr uint32_t kGroupFlag = 0x80000000u;
constexpr uint32_t kByLocationFlag = 0x40000000u;
constexpr uint32_t kGroupMask = 0x3FFFFFFFu;

// A named object, not a literal, because GetDeviceName returns a reference to it when nothing
// matches.
const std::string kUnknown = "Unknown";

// A count as stored (a signed 32-bit number), clamped to 0..size.
int ClampCount(uint32_t stored, int size, const char* what) {
    // Read as signed, so a stored 0xFFFFFFFF is -1 and becomes 0, while a positive count above the
    // table size becomes the size. The loops over badges, triggers and devices rely on this to
    // stay inside their arrays.
    const auto count = static_cast<int32_t>(stored);
    if (count >= 0 && count <= size) return count;
    Ravik2::Trace("CImageReport::LoadImage -- %s count %d out of range, taken as %d", what, count,
                  count < 0 ? 0 : size);
    return count < 0 ? 0 : size;
}

// Drops the final comma of a list built as item + "," per item, when the text is longer than
// minLength characters.
void DropFinalComma(std::string& text, size_t minLength) {
    // The length test also keeps back() from being called on an empty text. With minLength 1, "3,"
    // becomes "3" but a lone "," stays.
    if (text.size() > minLength && text.back() == ',') text.pop_back();
}

// The device id fills the upper 32 bits and the input number the lower, so no two pairs share a
// key: device 5 with input 2 gives 0x500000002. The cast comes before the shift, as shifting a
// 32-bit value by 32 is undefined.
uint64_t InputKey(uint32_t deviceId, uint32_t input) {
    return static_cast<uint64_t>(deviceId) << 32 | input;
}

// Gregorian rule: 2000 is a leap year, 1900 is not.
bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month is 1-based and indexes the table directly, so the caller has to rule out values beyond
// 12 first, as FormatExpiry does.
int DaysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

// The position in the table is the event code, so entries must keep their order: 3 is "LF" and 7
// is "Event Input", matching kEventLf and kEventInput. Code 0 and codes past the end give the
// empty text.
const char* GetReportEventName(uint32_t code) {
    static constexpr const char* kNames[] = {"",           "Button1",    "Button2",       "LF",
                                             "Motion",     "Prox",       "Badge Message", "Event Input",
                                             "Trouble",    "Lost",       "On Site",       "Watchdog",
                                             "Event Time", "Low Battery"};
    return code < std::size(kNames) ? kNames[code] : "";
}

// The meaning of value depends on the event code: 1 is "Button down" for code 1 but "Access
// denied" for code 5. A pair not in the table gives the empty text, never null, so callers can use
// the result directly.
const char* GetReportEventDataName(uint32_t code, uint32_t value) {
    struct Entry {
        uint32_t code;
        uint32_t value;
        const char* text;
    };
    static constexpr Entry kTexts[] = {
        {1, 0, "Button up"},
        {1, 1, "Button down"},
        {2, 0, "Button up"},
        {2, 1, "Button down"},
        {3, 0, "Location"},
        {3, 1, "Button 1"},
        {3, 2, "Button 2"},
        {4, 0, "Motionless"},
        {4, 1, "Motion"},
        {5, 0, "Access granted"},
        {5, 1, "Access denied"},
        {5, 2, "Invalid time zone"},
        {5, 3, "Invalid door"},
        {5, 4, "Key expired"},
        {5, 10, "All Denied"},
        {5, 255, "Long read"},
        {7, 0, "Input open"},
        {7, 1, "Input closed"},
        {7, 3, "Short of resistor"},
        {7, 4, "Open resistor"},
        {8, 1, "Tamper"},
        {8, 2, "Tamper restore"},
        {8, 3, "Low voltage"},
        {8, 4, "Voltage Restore"},
        {8, 5, "RS485 trouble"},
        {8, 6, "RS485 trouble restore"},
        {8, 8, "Bus capacity"},
        {8, 11, "Antenna"},
        {8, 12, "Antenna restore"},
        {8, 254, "All troubles"},
        {8, 255, "All restores"},
        {11, 0, "Deactivate"},
        {11, 1, "Activate"},
        {11, 2, "Startup"},
    };
    for (const Entry& e : kTexts)
        if (e.code == code && e.value == value) return e.text;
    return "";
}

bool CImageReport::LoadImage(std::span<const uint8_t> source, std::string& error) {
    // Counts and maps are emptied before anything can fail, so a failed or invalid load leaves no
    // names from the previous image behind.
    m_badgeCount = m_triggerCount = m_deviceCount = 0;
    m_deviceNames.clear();
    m_deviceById.clear();
    m_deviceByLfId.clear();
    m_badgeById.clear();
    m_inputEntry.clear();
    // A second load reuses the image block of the first (130 KB, zeroed again).
    if (m_image)
        std::memset(m_image.get(), 0, sizeof(LPImage));
    else
        m_image.reset(new (std::nothrow) LPImage{});
    // The nothrow allocation turns lack of memory into this message instead of an exception.
    if (!m_image) {
        error = kErrorParsingBin;
        return false;
    }
    // An empty source leaves the image all zero (and has no data pointer to copy from).
    if (!source.empty()) std::memcpy(m_image.get(), source.data(), std::min(source.size(), sizeof(LPImage)));
    // Without the magic the tables mean nothing: no record is counted, so no name is found.
    if (!HasValidImage()) return true;
    // The counts must be clamped before BuildIndexes runs, because its loops use them as bounds.
    m_badgeCount = ClampCount(m_image->badgeCount, Ravik2::kBadgeSlots, "badge");
    m_triggerCount = ClampCount(m_image->triggerCount, Ravik2::kTriggerSlots, "trigger");
    m_deviceCount = ClampCount(m_image->deviceCount, Ravik2::kRfDeviceSlots, "device");
    BuildIndexes();
    return true;
}

// Device names are stored at the same position as their records, so one index from any of the
// device maps serves both. emplace does not overwrite an existing key, which is what makes the
// first record win when an id occurs twice.
void CImageReport::BuildIndexes() {
    m_deviceNames.reserve(m_deviceCount);
    for (int i = 0; i < m_deviceCount; ++i) {
        const Ravik2::DeviceRecord& d = m_image->devices[i];
        m_deviceNames.push_back(Ravik2::ReadFixed(d.name, sizeof d.name));
        m_deviceById.emplace(d.deviceId, i);
        m_deviceByLfId.emplace(d.lfId, i);
        // Bit 0 of flags marks an input entry and the bits above it hold the input number: flags 7
        // is input 3. The unknown input is not indexed, since GetInputName answers for it before
        // looking in the map.
        const uint32_t input = d.flags >> 1;
        if ((d.flags & 1) && input != kAnyInput) m_inputEntry.emplace(InputKey(d.deviceId, input), i);
    }
    m_badgeById.reserve(m_badgeCount);
    for (int i = 0; i < m_badgeCount; ++i) m_badgeById.emplace(m_image->badges[i].badgeId, i);
}

bool CImageReport::HasValidImage() const {
    return m_image && m_image->header.magic == Ravik2::kImageMagic;
}

// The returned reference may point into m_deviceNames, so it must not be kept across another
// LoadImage.
const std::string& CImageReport::GetDeviceName(uint32_t number, bool byLfId) const {
    const auto& index = byLfId ? m_deviceByLfId : m_deviceById;
    const auto it = index.find(number);
    return it == index.end() ? kUnknown : m_deviceNames[it->second];
}

std::string CImageReport::GetInputName(uint32_t deviceId, uint32_t input) const {
    if (input == kAnyInput) return "Unknown Input";
    const auto it = m_inputEntry.find(InputKey(deviceId, input));
    return it == m_inputEntry.end() ? std::string() : m_deviceNames[it->second];
}

// For input events the source field is an input number, so this case has to come first; otherwise
// input 5 could be taken for badge 5. A source of 0 is not looked up as a badge, and an unknown
// badge falls through to the device name.
std::string CImageReport::GetSourceName(const HistoryRecord& record) const {
    if (record.EventCode() == kEventInput) return GetInputName(record.deviceId, record.source);
    if (record.source != 0) {
        const auto it = m_badgeById.find(record.source);
        if (it != m_badgeById.end())
            return Ravik2::ReadFixed(m_image->badgeNames[it->second], Ravik2::kBadgeNameWidth);
    }
    return GetDeviceName(record.deviceId);
}

// Hours are not wrapped at a day: 3725 gives "01:02:05" and 86400 gives "24:00:00".
std::string CImageReport::FormatSeconds(uint32_t seconds) {
    char text[48];
    const uint32_t hours = seconds / 3600;
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", hours, seconds / 60 - hours * 60, seconds % 60);
    return text;
}

// Bit 0 is Sunday, so 0x3E gives "Mon,Tue,Wed,Thu,Fri". Bits above 6 are ignored.
std::string CImageReport::FormatDays(uint32_t mask) {
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    std::string text;
    for (int bit = 0; bit < 7; ++bit)
        if (mask & (1u << bit)) (text += kDays[bit]) += ',';
    DropFinalComma(text, 1);
    return text;
}

// Only the low four bits count: mask 5 gives "Holiday1,Holiday3".
std::string CImageReport::FormatHolidays(uint32_t mask) {
    std::string text;
    for (int bit = 0; bit < 4; ++bit)
        if (mask & (1u << bit)) (text += "Holiday" + std::to_string(bit + 1)) += ',';
    DropFinalComma(text, 1);
    return text;
}

// Bits are listed from 1, so 0x5 gives "1,3" and 0 gives the empty text. Exactly 0xFFFF, the low
// sixteen bits and no others, is shortened to "All"; a value with higher bits set is written out
// in full.
std::string CImageReport::FormatBitList(uint32_t value) {
    if (value == 0xFFFF) return "All";
    std::string text;
    for (int bit = 0; bit < 32; ++bit)
        if (value & (1u << bit)) (text += std::to_string(bit + 1)) += ',';
    DropFinalComma(text, 1);
    return text;
}

std::string CImageReport::FormatExpiry(uint32_t packed) {
    const Ravik2::PackedTimeFields t = Ravik2::UnpackTime(packed);
    // Day 0 is an ordinary empty result and is not traced, unlike the invalid dates below.
    if (t.day == 0) return "";
    // mktime would silently normalise a date out of range, turning April 31 into May 1, so such
    // values are rejected beforehand. The month test stands before DaysInMonth so that a month
    // above 12 does not index past its table.
    if (t.month > 12 || t.day > DaysInMonth(t.year, t.month) || t.hour > 23 || t.minute > 59 ||
        t.second > 59) {
        Ravik2::Trace("CImageReport::FormatExpiry -- expiry %#x is no valid date", packed);
        return "";
    }
    // std::tm counts years from 1900 and months from 0. mktime is called to fill in tm_wday, and
    // it may also move a time that falls in a daylight-saving gap; the text is made from the
    // adjusted fields.
    std::tm local{};
    local.tm_year = t.year - 1900;
    local.tm_mon = t.month - 1;
    local.tm_mday = t.day;
    local.tm_hour = t.hour;
    local.tm_min = t.minute;
    local.tm_sec = t.second;
    local.tm_isdst = -1;  // daylight saving as the system has it for that moment
    if (std::mktime(&local) == static_cast<std::time_t>(-1)) return "";
    static constexpr const char* kWeekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                "Thursday", "Friday", "Saturday"};
    static constexpr const char* kMonths[] = {"January",   "February", "March",    "April",
                                              "May",       "June",     "July",     "August",
                                              "September", "October",  "November", "December"};
    char text[80];
    std::snprintf(text, sizeof text, "%s, %s %d, %d, %02d:%02d:%02d", kWeekdays[local.tm_wday % 7],
                  kMonths[local.tm_mon % 12], local.tm_mday, local.tm_year + 1900, local.tm_hour,
                  local.tm_min, local.tm_sec);
    return text;
}

const char* CImageReport::GetActionName(uint8_t action) {
    return action == 255 ? "Activate" : action == 0 ? "Deactivate" : "";
}

// Ports below 150 are outputs counted from 0: port 0 is "Output1" and port 149 is "Output150".
// From 150 up, a port without a name is shown as its bare number.
std::string CImageReport::GetPortName(uint8_t port) {
    switch (port) {
        case 200:
            return "Rule";
        case 250:
            return "Buzzer";
        case 252:
            return "Feedback";
        case 253:
            return "History";
        case 254:
            return "Display";
        case 255:
            return "Wiegand";
        default:
            break;
    }
    if (port >= 150) return std::to_string(port);
    return "Output" + std::to_string(port + 1);
}

// Codes 9 and 10 share a name; 7 and anything above 11 have none and give the empty text.
const char* CImageReport::GetDeviceTypeName(uint16_t code) {
    switch (code) {
        case 0:
            return "Ravik RF RDR";
        case 1:
            return "Ravik IR RDR";
        case 2:
            return "Ravik RF Slave";
        case 3:
            return "Ravik I/O Unit";
        case 4:
            return "Ravik RDU";
        case 5:
            return "Ravik LF Slave";
        case 6:
            return "Ravik Proximity";
        case 8:
            return "Ravik Proximity Wiegand";
        case 9:
        case 10:
            return "Ravik LF Master";
        case 11:
            return "Ravik Standalone LF";
        default:
            return "";
    }
}

bool CImageReport::WriteReport(std::string& error) {
    CXmlReportFile file(m_shell);
    file.SetDate(m_date);
    if (!file.Open(m_folder, "Zorede", "Ravik Local Proc Report")) return false;
    // The badges table has to come first: it alone checks the image, and the writers after it read
    // m_image without testing it for null or for the magic.
    if (!WriteBadgesTable(file, error)) {
        file.Discard();
        return false;
    }
    WriteTzTable(file);
    WriteTriggerTable(file);
    WriteActivationTable(file);
    WriteDevicesTable(file);
    WriteInputsTable(file);
    file.WriteLine("</XML>");
    // The report is shown only after a successful Close, so a file that failed to be written is
    // not opened.
    if (!file.Close()) return false;
    file.ShowInBrowser();
    return true;
}

bool CImageReport::WriteBadgesTable(CXmlReportFile& file, std::string& error) const {
    if (!HasValidImage()) {
        error = kErrorInvalidImage;
        return false;
    }
    // Badges share the 128 expiry slots: each slot's text is made once.
    std::vector<std::string> expiryTexts(Ravik2::kExpirySlots);
    // A separate flag is needed because an empty text is also a valid result of FormatExpiry and
    // cannot mean "not made yet".
    std::vector<bool> expiryDone(Ravik2::kExpirySlots, false);
    for (int i = 0; i < m_badgeCount; ++i) {
        const Ravik2::BadgeRecord& badge = m_image->badges[i];
        CXmlElement row("BadgesTable");
        row.AddIndex(i);
        row.AddText("Name", Ravik2::ReadFixed(m_image->badgeNames[i], Ravik2::kBadgeNameWidth));
        row.AddHex("BadgeID", badge.badgeId);
        row.AddText("Triggers", FormatBitList(badge.triggerMask));
        // Read as signed and checked against both ends, so a slot number outside the table leaves
        // the expiry blank instead of indexing past it.
        const auto slot = static_cast<int32_t>(badge.expirySlot);
        if (slot >= 0 && slot < Ravik2::kExpirySlots) {
            if (!expiryDone[slot]) expiryTexts[slot] = FormatExpiry(m_image->expiries[slot].expiry);
            expiryDone[slot] = true;
            row.AddText("ExtraData", expiryTexts[slot]);
        } else {
            row.AddText("ExtraData", "");
        }
        file.WriteElement(row);
    }
    return true;
}

void CImageReport::WriteTzTable(CXmlReportFile& file) const {
    for (int i = 0; i < Ravik2::kTimeZoneSlots; ++i) {
        const Ravik2::TimeZoneRecord& tz = m_image->header.timeZones[i];
        // Free slots are skipped, but i still advances, so a written row keeps its slot number.
        if (Ravik2::TimeZoneIsFree(tz)) continue;
        CXmlElement row("TzTable");
        row.AddIndex(i);
        row.AddText("StartTime", FormatSeconds(Ravik2::TimeZoneStart(tz)));
        row.AddText("EndTime", FormatSeconds(Ravik2::TimeZoneEnd(tz)));
        row.AddText("Days", FormatDays(Ravik2::TimeZoneDays(tz)));
        row.AddText("HolidayType", FormatHolidays(Ravik2::TimeZoneHolidayTypes(tz)));
        file.WriteElement(row);
    }
}

void CImageReport::WriteTriggerTable(CXmlReportFile& file) const {
    for (int i = 0; i < m_triggerCount; ++i) {
        const Ravik2::TriggerRecord& t = m_image->triggers[i];
        CXmlElement row("TriggerTable");
        row.AddIndex(i);
        row.AddText("CoreEvents", GetReportEventName(t.event));
        // An LF trigger keeps the LF id in eventData and the kind of event in source: eventData
        // 0x1A with source 1 gives "LFID=1A,Button 1". Other events take their text from
        // eventData.
        if (t.event == kEventLf) {
            char lf[32];
            std::snprintf(lf, sizeof lf, "LFID=%X,", t.eventData);
            row.AddText("EventData", std::string(lf) + GetReportEventDataName(kEventLf, t.source));
        } else {
            row.AddText("EventData", GetReportEventDataName(t.event, t.eventData));
        }
        row.AddText("Devices", TriggerSourceText(i));
        row.AddText("Activations", FormatBitList(t.actionsMask));
        row.AddText("TimeZones", FormatBitList(t.timeZoneMask));
        file.WriteElement(row);
    }
}

std::string CImageReport::TriggerSourceText(int trigger) const {
    const Ravik2::TriggerRecord& t = m_image->triggers[trigger];
    std::string text;
    // Input triggers are linked the other way round: each input record has a mask of the triggers
    // it fires, so the inputs are scanned for this trigger's bit. Input number 0 of a device
    // "Door" appears as "Door:Input#1".
    if (t.event == kEventInput) {
        for (const Ravik2::InputRecord& input : m_image->inputs) {
            if (!(input.triggerMask & (1u << trigger))) continue;
            if (input.inputNumber == kAnyInput) {
                text += "Unknown Input";
            } else {
                text += GetDeviceName(input.deviceId);
                text += ":Input#" + std::to_string(input.inputNumber + 1);
            }
            text += ',';
        }
        DropFinalComma(text, 2);
        return text;
    }
    // All low 30 bits set means any device, whatever the two top bits are, so this is tested
    // before the group flag.
    if ((t.source & kGroupMask) == kGroupMask) return "Any Device";
    if (!(t.source & kGroupFlag))
        return t.event == kEventLf ? GetDeviceName(t.eventData, true) : GetDeviceName(t.source);
    // A member must belong to all the groups named: source 0x80000003 lists only members with both
    // bit 0 and bit 1 in their mask.
    const uint32_t groups = t.source & kGroupMask;
    for (const Ravik2::GroupMemberRecord& member : m_image->groupMembers)
        if ((member.groupMask & groups) == groups) (text += GetDeviceName(member.deviceId)) += ',';
    DropFinalComma(text, 2);
    return text;
}

void CImageReport::WriteActivationTable(CXmlReportFile& file) const {
    for (int k = 0; k < Ravik2::kActionSlots; ++k) {
        const Ravik2::ActionRecord& a = m_image->actions[k];
        // A slot with these four fields zero counts as unused; its target is not considered.
        if (a.port == 0 && a.action == 0 && a.timeZoneMask == 0 && a.durationMs == 0) continue;
        // For these three ports the target is a bit mask, shown as numbers, and not a device id or
        // group.
        const bool bitListTarget =
            a.port == Ravik2::kPortRule || a.port == Ravik2::kPortFeedback || a.port == Ravik2::kPortHistory;
        CXmlElement row("ActivationTable");
        row.AddIndex(k);
        row.AddText("Devices", bitListTarget ? FormatBitList(a.target) : ActionTargetText(a.target));
        // Feedback and History rows carry no Duration attribute, which the stylesheet shows as an
        // empty cell.
        if (a.port != Ravik2::kPortFeedback && a.port != Ravik2::kPortHistory)
            row.AddUInt("Duration", a.durationMs);
        row.AddText("Action", GetActionName(a.action));
        row.AddText("Port", GetPortName(a.port));
        row.AddText("TimeZones", FormatBitList(a.timeZoneMask));
        file.WriteElement(row);
    }
}

std::string CImageReport::ActionTargetText(uint32_t target) const {
    // The location bit is tested first, so it wins when the group flag is set too.
    if (target & kByLocationFlag) return "By Location";
    if (!(target & kGroupFlag)) return GetDeviceName(target);
    std::string text;
    // Unlike TriggerSourceText, belonging to one of the groups is enough. The list runs group by
    // group, so a device in two of the target's groups is named twice.
    for (int n = 0; n < Ravik2::kRfGroupMemberSlots; ++n) {
        if (!(target & (1u << n))) continue;
        for (const Ravik2::GroupMemberRecord& member : m_image->groupMembers)
            if (member.groupMask & (1u << n)) (text += GetDeviceName(member.deviceId)) += ',';
    }
    DropFinalComma(text, 1);
    return text;
}

void CImageReport::WriteDevicesTable(CXmlReportFile& file) const {
    std::unordered_set<uint32_t> listed;
    for (int i = 0; i < m_deviceCount; ++i) {
        const Ravik2::DeviceRecord& d = m_image->devices[i];
        // Flags above 1 mean an input number other than 0; those entries are left to the inputs
        // table. A device id already listed is skipped.
        if (d.flags > 1 || listed.count(d.deviceId)) continue;
        listed.insert(d.deviceId);
        CXmlElement row("DevicesTable");
        row.AddIndex(i);
        row.AddHex("ID", d.deviceId);
        const std::string& first = GetDeviceName(d.deviceId);
        // The first record with this id may be an entry skipped above. If it is named "Door" and
        // this one "Reader", the row shows "Door : Reader".
        row.AddText("Name", first == m_deviceNames[i] ? first : first + " : " + m_deviceNames[i]);
        row.AddText("Type", GetDeviceTypeName(d.typeCode));
        row.AddUInt("Input", d.flags >> 1);
        row.AddHex("LFID", d.lfId);
        file.WriteElement(row);
    }
}

void CImageReport::WriteInputsTable(CXmlReportFile& file) const {
    // Rows are numbered by their own counter, not by device slot, so the index has no gaps.
    uint32_t rows = 0;
    for (int i = 0; i < m_deviceCount; ++i) {
        const Ravik2::DeviceRecord& d = m_image->devices[i];
        if (!(d.flags & 1)) continue;
        const uint32_t input = d.flags >> 1;
        const bool any = input == kAnyInput;
        CXmlElement row("InputsTable");
        row.AddIndex(rows++);
        row.AddText("Name", any ? "Unknown Input" : m_deviceNames[i]);
        // A known input is shown counted from 1, so flags 7 (input 3) gives 4; the unknown input
        // keeps its raw number 32.
        row.AddHex("InputNumber", any ? kAnyInput : input + 1);
        row.AddText("Device", any ? std::string("Any Device") : GetDeviceName(d.deviceId));
        // The first input record of this device and input number supplies the triggers; the
        // unknown input is looked up the same way, by input number 32.
        std::string triggers;
        for (const Ravik2::InputRecord& record : m_image->inputs) {
            if (record.deviceId == d.deviceId && record.inputNumber == input) {
                triggers = FormatBitList(record.triggerMask);
                break;
            }
        }
        row.AddText("Triggers", triggers);
        file.WriteElement(row);
    }
}

}  // namespace Zorede
