/*
 * Looks up display texts for event codes and for pairs of event code and data value, and lists the
 * data values the rule editor offers. The lookups scan constant tables and load the text by its
 * string id on each call, so nothing is cached here and the English column of the tables is not
 * consulted. A code or pair without a row gives an empty text, or leaves the caller's list as it
 * was. The offered values are kept apart from the texts, so a value can have a text without being
 * offered.
 */
#include "image/events.h"

#include <array>

#include "core/texts.h"

namespace Ravik2 {

namespace {

constexpr EventText kEventNames[] = {
    {EVENT_BUTTON1, -1, 104, "Button1"},
    {EVENT_BUTTON2, -1, 105, "Button2"},
    {EVENT_LF, -1, 106, "LF"},
    {EVENT_MOTION, -1, 107, "Motion"},
    {EVENT_PROXIMITY, -1, 108, "Proximity"},
    {EVENT_BADGE_MESSAGE, -1, 112, "Badge Message"},
    {EVENT_INPUT, -1, 113, "Input"},
    {EVENT_TROUBLE, -1, 116, "Trouble"},
    {EVENT_LOST_AWAY, -1, 109, "Lost Away"},
    {EVENT_ON_SITE, -1, 110, "On Site"},
    {EVENT_WATCHDOG, -1, 115, "Watchdog"},
    {EVENT_TIME, -1, 114, "Time"},
    {EVENT_BATTERY_LOW, -1, 111, "Battery Low"},
};

// Code and value together form the key, and the values have gaps, so rows are searched rather than
// indexed. Rows may share a string id: LF value 1 uses 104, the name of event Button1, so an
// override of that string changes both.
constexpr EventText kEventData[] = {
    {EVENT_BUTTON1, 0, 121, "Button Up"},
    {EVENT_BUTTON1, 1, 122, "Button Down"},
    {EVENT_BUTTON2, 0, 121, "Button Up"},
    {EVENT_BUTTON2, 1, 122, "Button Down"},
    {EVENT_LF, 0, 120, "Location"},
    {EVENT_LF, 1, 104, "Button1"},
    {EVENT_LF, 2, 105, "Button2"},
    {EVENT_LF, 3, 62851, "Exit"},
    {EVENT_MOTION, 0, 124, "Motionless"},
    {EVENT_MOTION, 1, 123, "In Motion"},
    {EVENT_PROXIMITY, 0, 139, "Access Granted"},
    {EVENT_PROXIMITY, 1, 140, "Invalid Key"},
    {EVENT_PROXIMITY, 2, 142, "Invalid Time Frame"},
    {EVENT_PROXIMITY, 3, 143, "Invalid Door"},
    {EVENT_PROXIMITY, 4, 144, "Key Expired"},
    {EVENT_PROXIMITY, 10, 145, "All Access Denied"},
    {EVENT_PROXIMITY, 255, 141, "Long Read"},
    {EVENT_INPUT, 0, 125, "Open"},
    {EVENT_INPUT, 1, 10128, "Close"},
    {EVENT_INPUT, 3, 127, "Short Of Resistor"},
    {EVENT_INPUT, 4, 126, "Open Of Resistor"},
    {EVENT_TROUBLE, 1, 129, "Tamper"},
    {EVENT_TROUBLE, 2, 130, "Tamper Restore"},
    {EVENT_TROUBLE, 3, 131, "Low Voltage"},
    {EVENT_TROUBLE, 4, 132, "Low Voltage Restore"},
    {EVENT_TROUBLE, 5, 135, "RS-485 Error"},
    {EVENT_TROUBLE, 6, 136, "RS-485 Error Restore"},
    {EVENT_TROUBLE, 8, 133, "Bus Capacity Exceeded"},
    {EVENT_TROUBLE, 11, 62867, "Antenna"},
    {EVENT_TROUBLE, 12, 62868, "Antenna Restore"},
    {EVENT_TROUBLE, 254, 137, "All Troubles"},
    {EVENT_TROUBLE, 255, 138, "All Restores"},
    {EVENT_WATCHDOG, 0, 118, "Deactivate"},
    {EVENT_WATCHDOG, 1, 117, "Activate"},
    {EVENT_WATCHDOG, 2, 62852, "Startup"},
};

// The values the rule editor offers, in the order of its drop-down list.
struct OfferedValues {
    int code;
    std::array<int, 11> values;
    // Needed because the unfilled places of the array hold 0, which is itself an offered value for
    // several events.
    int count;
};

// The array has 11 places, which Trouble fills completely; a longer list needs a wider array.
constexpr OfferedValues kOffered[] = {
    {EVENT_BUTTON1, {1, 0}, 2},
    {EVENT_BUTTON2, {1, 0}, 2},
    {EVENT_LF, {0, 1, 2}, 3},
    {EVENT_MOTION, {1, 0}, 2},
    {EVENT_PROXIMITY, {0, 1, 255}, 3},
    {EVENT_INPUT, {4, 3, 1, 0}, 4},
    {EVENT_TROUBLE, {1, 2, 3, 4, 5, 6, 8, 11, 12, 254, 255}, 11},
    {EVENT_WATCHDOG, {1, 0, 2}, 3},
};

}  // namespace

std::span<const EventText> EventNameTable() {
    return kEventNames;
}
std::span<const EventText> EventDataTable() {
    return kEventData;
}

std::string GetEventName(int code) {
    for (const EventText& e : kEventNames) {
        if (e.code == code) return GetResourceString(e.stringId);
    }
    return {};
}

// The value alone is ambiguous: 1 is "Button Down" for Button1 but "Invalid Key" for Proximity.
std::string GetEventDataName(int code, int value) {
    for (const EventText& e : kEventData) {
        if (e.code == code && e.value == value) return GetResourceString(e.stringId);
    }
    return {};
}

void GetEventDataValues(int code, std::vector<std::string>& values) {
    for (const OfferedValues& o : kOffered) {
        if (o.code != code) continue;
        for (int i = 0; i < o.count; ++i) values.push_back(std::to_string(o.values[i]));
        return;
    }
}

}  // namespace Ravik2
