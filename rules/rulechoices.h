#pragma once
// What the two rule tables offer and allow in their cells, without Qt: the event vocabulary of
// each table, the choices of the Event, Event Data and Device columns, the cells that do not
// apply to an event (greyed, kept empty), and which row buttons a user may press.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class CCache;

// Port codes: 0 to 149 are output numbers (shown as output n + 1), the rest name a special port.
namespace OutputPort {
inline constexpr int kNone = -1;          // no port chosen
inline constexpr int kOutputLimit = 150;  // output numbers stay below the first special code
inline constexpr int kShowDevices = 170;  // the chooser entry that brings the device choice back
inline constexpr int kRule = 200;
inline constexpr int kBuzzer = 250;
inline constexpr int kFeedback = 252;
inline constexpr int kHistory = 253;
inline constexpr int kDisplay = 254;
inline constexpr int kWiegand = 255;
}  // namespace OutputPort

// "Action" values.
namespace OutputAction {
inline constexpr int kNone = -1;
inline constexpr int kDeactivate = 0;
inline constexpr int kActivate = 255;
}  // namespace OutputAction

namespace Rules {

// The rule table of an RF-reader master, or of an ESPA master.
enum class TableKind { Rf, Espa };

// The "Devices" value and the Device entry that stand for any device.
inline constexpr uint32_t kAnyDevice = 4294967295u;

// Columns of both rule tables (the ESPA table adds kPagers).
enum RuleColumn : int {
    kNameColumn = 0,
    kEventColumn = 1,
    kDataColumn = 2,
    kDeviceColumn = 3,
    kTimeFrameColumn = 4,
    kBadgesColumn = 5,
    kPagersColumn = 6,
};

// Event codes the tables decide on.
enum : int {
    kEventNone = -1,  // an empty Event or Event Data cell
    kEventLf = 3,
    kEventProximity = 5,
    kEventInput = 7,
    kEventTrouble = 8,
};

// Whether the value is one of the values.
inline bool IsOneOf(int value, std::initializer_list<int> values) {
    for (int one : values)
        if (one == value) return true;
    return false;
}

// The number of a decimal cell value; kEventNone for an empty text.
int CodeOf(const std::string& text);

// The event vocabulary: the ESPA table reads the ESPA image's functions, the RF table the
// image's free functions (they give the same texts).
std::string EventName(TableKind kind, int event);
std::string EventDataName(TableKind kind, int event, int value);
std::vector<int> EventDataValues(TableKind kind, int event);

// The Event column's codes, in the order of its list.
const std::vector<int>& EventChoices();
// The Event Data column's codes for an event (none for an empty event or one without data).
std::vector<int> DataChoices(TableKind kind, int event);

// One output command of a test or reset of the rules' actions.
struct OutputCommand {
    uint32_t device = 0;
    int port = 0;
    int state = 0;          // 1 close, 0 open
    uint32_t duration = 0;  // milliseconds
};

// One entry of the Device column: the record's "Name" and id ("<Any Device>" and kAnyDevice).
struct DeviceChoice {
    std::string name;
    uint32_t id = 0;
};

// The Device column's choices: "<Any Device>" first unless the event is LF or Input, then the
// devices that may report the event with that data value; nothing for the events that name no
// device. The RF table offers its master's devices, the ESPA table those of every RF-reader
// master in the store; a table without a master offers no device.
std::vector<DeviceChoice> DeviceChoices(CCache& store, TableKind kind, uint32_t master, int event, int data);

// The ids among ids that the Device column allows for the event and data value, in their order.
std::vector<uint32_t> AllowedDevices(CCache& store, TableKind kind, uint32_t master, int event, int data,
                                     const std::vector<uint32_t>& ids);

// Cells that apply to an event; the others are grey and always empty.
bool DataCellApplies(int event);
bool DeviceCellApplies(int event, int data);
bool TimeFrameCellApplies(int event, int data);

// Row buttons: only "Admin" chooses badges (not for rules that name none) and time frames.
bool BadgesButtonEnabled(int event, int data, bool admin);
bool TimeFrameButtonEnabled(bool admin);

}  // namespace Rules
