// What an image must hold before it is imported: counts within their tables and values within
// the ranges the builders write. A damaged block, or one of the other layout read through this
// one, fails here before the import changes anything.
//
// The two layouts carry no mark of their own, but their tables after the header differ: an
// ESPA pager table read as RF actions and inputs shows input slots that no builder writes (the
// last one is always free), and RF actions, expiries or a badge count read as ESPA pagers
// fill the pagers' two reserved bytes, which the ESPA builder always leaves 0.
#include <cstdio>
#include <cstring>
#include <iterator>
#include <span>
#include <string_view>

#include "core/fielddecl.h"
#include "image/events.h"
#include "image/imagecommon.h"
#include "image/imagevalues.h"
#include "image/import.h"

namespace Ravik2 {

namespace {

// Days a month can have in some year (29 for February).
bool IsDayOfYear(int month, int day) {
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return day >= 1 && day <= kDays[month - 1];
}

// Days of the month in that year (29 February in leap years only); month 1-12.
bool IsDayOfMonth(int year, int month, int day) {
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    return month == 2 && !leap ? day >= 1 && day <= 28 : IsDayOfYear(month, day);
}

// "what" with a "%lld" for the index and a "%llu" for the value.
std::string Describe(const char* what, long long index, unsigned long long value) {
    char text[160];
    std::snprintf(text, sizeof text, what, index, value);
    return text;
}

std::string CheckCount(const char* what, uint32_t count, int slots) {
    if (count <= static_cast<uint32_t>(slots)) return {};
    char text[160];
    std::snprintf(text, sizeof text, "%s is %u, the table has %d slots", what, count, slots);
    return text;
}

std::string CheckHeader(const ImageHeader& header) {
    for (int k = 0; k < kTimeZoneSlots; ++k) {
        const TimeZoneRecord& zone = header.timeZones[k];
        if (TimeZoneIsFree(zone)) continue;
        // The builders refuse a stored frame by the same test, so what they write passes here.
        const std::string fault = ImageBuild::TimeFrameFault(TimeZoneStart(zone), TimeZoneEnd(zone),
                                                             TimeZoneDays(zone), TimeZoneHolidayTypes(zone));
        if (!fault.empty()) return "time frame " + std::to_string(k) + " " + fault;
    }
    for (int month = 1; month <= 12; ++month)
        for (int day = 1; day <= 32; ++day) {
            const uint8_t byte = header.holidays[month - 1][(day - 1) / 2];
            const uint8_t types = static_cast<uint8_t>(day % 2 == 1 ? byte >> 4 : byte & 0x0F);
            if (types != 0 && !IsDayOfYear(month, day))
                return Describe("the holiday table marks day %lld of month %llu", day,
                                static_cast<unsigned>(month));
        }
    return {};
}

// Unused input slots hold 0xFF as their number, used ones an input number (32: any input);
// the padding is 0 and the last slot always stays free.
std::string CheckInputs(std::span<const InputRecord, kInputSlots> inputs) {
    for (int k = 0; k < kInputSlots; ++k) {
        const InputRecord& input = inputs[k];
        const bool unused = input.inputNumber == kInputUnused;
        if ((!unused && input.inputNumber > kInputAnyDevice) || input.zero[0] || input.zero[1] ||
            input.zero[2])
            return Describe("input slot %lld has input number %llu", k, input.inputNumber);
        if (k == kInputSlots - 1 && !unused)
            return Describe("input slot %lld, which always stays free, has input number %llu", k,
                            input.inputNumber);
    }
    return {};
}

std::string CheckExpiries(std::span<const ExpiryRecord, kExpirySlots> expiries) {
    for (int k = 0; k < kExpirySlots; ++k)
        if (expiries[k].zero != 0)
            return Describe("expiry slot %lld has %llu in its unused word", k, expiries[k].zero);
    return {};
}

// A used expiry slot holds a date and time a clock can show: the builder packs real local
// times, so a month, day, hour, minute or second out of its range is damage, which the import
// would otherwise read as "never expires". 0 is a free slot.
std::string CheckExpiryTimes(std::span<const ExpiryRecord, kExpirySlots> expiries) {
    for (int k = 0; k < kExpirySlots; ++k) {
        if (expiries[k].expiry == 0) continue;
        const PackedTimeFields t = UnpackTime(expiries[k].expiry);
        if (t.month > 12 || !IsDayOfMonth(t.year, t.month, t.day) || t.hour > 23 || t.minute > 59 ||
            t.second > 59) {
            char text[160];
            std::snprintf(text, sizeof text,
                          "expiry slot %d holds %04d-%02d-%02d %02d:%02d:%02d, which is no date and time", k,
                          t.year, t.month, t.day, t.hour, t.minute, t.second);
            return text;
        }
    }
    return {};
}

// Every rule slot holds one of the event codes rules have, or 0 when it is free.
std::string CheckEventCodes(std::span<const TriggerRecord, kTriggerSlots> triggers) {
    for (int k = 0; k < kTriggerSlots; ++k)
        if (triggers[k].event > EVENT_BATTERY_LOW)
            return Describe("rule slot %lld has event code %llu", k, triggers[k].event);
    return {};
}

// No table names a device by all ones, which a master reads as any device (the builders refuse
// such a device).
template <class Image>
std::string CheckDeviceIds(const Image& image) {
    for (uint32_t d = 0; d < image.deviceCount && d < std::size(image.devices); ++d) {
        const DeviceRecord& entry = image.devices[d];
        if (entry.deviceId == ImageBuild::kAnyDeviceId)
            return Describe("device entry %lld has the device id %llu (any device)", d, entry.deviceId);
    }
    for (size_t m = 0; m < std::size(image.groupMembers); ++m)
        if (image.groupMembers[m].deviceId == ImageBuild::kAnyDeviceId)
            return Describe("group member %lld has the device id %llu (any device)",
                            static_cast<long long>(m), image.groupMembers[m].deviceId);
    for (int k = 0; k < kInputSlots; ++k)
        if (image.inputs[k].deviceId == ImageBuild::kAnyDeviceId)
            return Describe("input slot %lld has the device id %llu (any device)", k,
                            image.inputs[k].deviceId);
    return {};
}

// Every rule message holds only characters a device can show (the builders refuse a stored
// message with any other, so an import that took one would make a store its own build refuses).
template <class Image>
std::string CheckMessages(const Image& image) {
    for (int k = 0; k < kTriggerSlots; ++k) {
        const TriggerMessage& message = image.triggerMessages[k];
        const std::string_view text(message, ::strnlen(message, kTriggerMessageWidth));
        if (const size_t at = FindUnshowable(text); at != std::string_view::npos)
            return Describe("rule slot %lld has a message holding the character %llu", k,
                            static_cast<unsigned char>(text[at]));
    }
    return {};
}

template <class Image>
std::string CheckShared(const Image& image, int deviceSlots) {
    std::string why = CheckHeader(image.header);
    if (why.empty()) why = CheckCount("the rule count", image.triggerCount, kTriggerSlots);
    if (why.empty()) why = CheckCount("the badge count", image.badgeCount, kBadgeSlots);
    if (why.empty()) why = CheckCount("the device count", image.deviceCount, deviceSlots);
    if (why.empty()) why = CheckInputs(image.inputs);
    if (why.empty()) why = CheckExpiries(image.expiries);
    if (why.empty()) why = CheckExpiryTimes(image.expiries);
    if (why.empty()) why = CheckEventCodes(image.triggers);
    if (why.empty()) why = CheckDeviceIds(image);
    if (why.empty()) why = CheckMessages(image);
    return why;
}

}  // namespace

std::string CheckRFImage(const LPImage& image) {
    std::string why = CheckShared(image, kRfDeviceSlots);
    if (!why.empty()) return why;
    for (uint32_t b = 0; b < image.badgeCount; ++b) {
        const uint32_t slot = image.badges[b].expirySlot;
        if (slot != kExpiryNone && slot >= static_cast<uint32_t>(kExpirySlots))
            return Describe("badge %lld names expiry slot %llu", b, slot);
    }
    return {};
}

std::string CheckEspaImage(const EspaLPImage& image) {
    std::string why = CheckShared(image, kEspaDeviceSlots);
    if (!why.empty()) return why;
    for (int p = 0; p < kPagerSlots; ++p) {
        const PagerRecord& pager = image.pagers[p];
        if (pager.reserved[0] || pager.reserved[1])
            return Describe("pager slot %lld has %llu in its reserved bytes", p,
                            static_cast<unsigned>(pager.reserved[0] | pager.reserved[1] << 8));
    }
    return {};
}

}  // namespace Ravik2
