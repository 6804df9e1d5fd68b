#pragma once
// Event codes of rules and the texts of codes and event-data values. The texts are UI texts
// loaded by string id, so an ini override changes them everywhere. One implementation serves
// the RF reader and the ESPA rule tables and both image builders.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Ravik2 {

enum EventCode : uint8_t {
    EVENT_NONE = 0,  // free trigger slot
    EVENT_BUTTON1 = 1,
    EVENT_BUTTON2 = 2,
    EVENT_LF = 3,
    EVENT_MOTION = 4,
    EVENT_PROXIMITY = 5,
    EVENT_BADGE_MESSAGE = 6,
    EVENT_INPUT = 7,
    EVENT_TROUBLE = 8,
    EVENT_LOST_AWAY = 9,
    EVENT_ON_SITE = 10,
    EVENT_WATCHDOG = 11,
    EVENT_TIME = 12,
    EVENT_BATTERY_LOW = 13,
};

// Proximity event data that means "Invalid Key": such rules name no badges.
constexpr uint8_t kProximityInvalidKey = 1;

// One text of the tables: its string id and its English text.
struct EventText {
    int code;
    int value;  // event-data value; -1 in the event-name table
    int stringId;
    const char* english;
};

// The tables themselves, for the tests and for callers that list every code.
std::span<const EventText> EventNameTable();
std::span<const EventText> EventDataTable();

// The text of an event code 1-13; empty for any other code.
std::string GetEventName(int code);
// The text of an (event code, event-data value) pair; empty for a pair without a text.
std::string GetEventDataName(int code, int value);
// Appends the event-data values the rule editor offers for a code, each as "%d", in the
// editor's order; appends nothing for a code without such values. The list is not cleared.
void GetEventDataValues(int code, std::vector<std::string>& values);

}  // namespace Ravik2
