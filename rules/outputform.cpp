/*
 * Turns one action row into stored values and device commands, and a stored action back into a
 * row. The choice methods offer what the chosen devices have in common, and PortFitsDevices and
 * Save test the port against the devices again. Save refuses a faulty row with a text or passes it
 * on to Write, which stores the fields under the store's lock. Several devices are folded into one
 * group id by Write and unfolded again by Load, so both must agree on the forms of the device
 * value. OutputCommands works from the row alone and does not touch the store.
 */
#include "rules/outputform.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>

#include "core/cache.h"
#include "core/duration.h"
#include "core/lock.h"
#include "core/log.h"
#include "core/records.h"
#include "core/storenames.h"
#include "core/texts.h"
#include "rules/devicegroup.h"
#include "rules/rulestext.h"
#include "rules/timemanagementform.h"

using namespace Rules;

using namespace Ravik2;

namespace {

// By Location is a code and not a device whose output count could be read, so PortChoices uses
// this count instead: ports 0 to 6, as far as kOutputLimit allows. Port 6 is also the last one
// with an LED name.
constexpr int kByLocationOutputs = 7;
// The save's output limit starts here, as the chooser's does: both stop below the first
// special port code.
constexpr int kNoLimit = OutputPort::kOutputLimit;

bool EqualNoCase(const std::string& a, const char* b) {
    return strcasecmp(a.c_str(), b) == 0;
}

// The code counts only when it stands alone: {255} is By Location, {255, 12} is not.
bool IsByLocation(const CDWordArray& ids) {
    return ids.size() == 1 && ids[0] == kByLocationId;
}

// Codes that name a function instead of a numbered output. Save leaves them out of its comparison
// with the devices' output counts.
bool IsSpecialPort(int port) {
    return port == OutputPort::kBuzzer || port == OutputPort::kDisplay || port == OutputPort::kWiegand ||
           port == OutputPort::kRule || port == OutputPort::kFeedback || port == OutputPort::kHistory;
}

// These two ports work without device, action and duration: the choosers offer nothing for them,
// and Save does not ask for the missing cells.
bool IsHistoryOrFeedback(int port) {
    return port == OutputPort::kHistory || port == OutputPort::kFeedback;
}

// A stored number: digits with an optional sign; anything else is no number.
bool ReadNumber(const std::string& text, int& value) {
    // Leading blanks and one sign are passed over before the digits are checked. "-" alone and
    // "7a" are refused, and the caller's value then stays as it was.
    size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos) return false;
    if (text[start] == '-' || text[start] == '+') ++start;
    if (start >= text.size() || text.find_first_not_of("0123456789 ", start) != std::string::npos)
        return false;
    value = AtoI32(text.c_str());
    return true;
}

}  // namespace

// {3, 17} gives "3 17"; an empty list gives an empty text.
std::string IdListText(const CDWordArray& ids) {
    std::string text;
    for (uint32_t id : ids) {
        if (!text.empty()) text += ' ';
        text += std::to_string(id);
    }
    return text;
}

CDWordArray ParseIdList(const std::string& text) {
    CDWordArray ids;
    size_t at = 0;
    while ((at = text.find_first_not_of(' ', at)) != std::string::npos) {
        // The last id has no blank after it, so find returns npos and min turns that into the end
        // of the text. Runs of blanks are skipped by the loop: "3  17 " still gives 3 and 17.
        const size_t end = std::min(text.find(' ', at), text.size());
        ids.push_back(StrToUL32(text.substr(at, end - at).c_str()));
        at = end;
    }
    return ids;
}

std::string COutputForm::Type(uint32_t id) const {
    std::string type;
    m_store.GetProgramId(type, id);
    return type;
}

bool COutputForm::IsDevice(uint32_t id) const {
    const std::string type = Type(id);
    return std::any_of(std::begin(kDeviceTypeNames), std::end(kDeviceTypeNames),
                       [&](const char* name) { return type == name; });
}

uint32_t COutputForm::OutputCount(uint32_t id) const {
    int count = 0;
    m_store.GetInt(id, Key::OutputCount, count);
    // A negative count has to become 0 before the cast; -1 would otherwise turn into 4294967295
    // and lift the output limit.
    return static_cast<uint32_t>(std::max(count, 0));
}

bool COutputForm::IsWiegandType(const std::string& type) {
    return EqualNoCase(type, RecordType::ProximityWiegand) || EqualNoCase(type, RecordType::LfMaster);
}

// ---- Choices

std::vector<DeviceChoice> COutputForm::DeviceChoices(int port) const {
    std::vector<DeviceChoice> choices;
    auto add = [&](uint32_t id) {
        std::string name;
        m_store.GetStdString(id, Key::Name, name);
        choices.push_back({name, id});
    };
    if (port == OutputPort::kRule) {
        CDWordArray rules;
        m_store.GetTriggers(m_master, rules);
        for (uint32_t id : rules) add(id);
        return choices;
    }
    if (IsHistoryOrFeedback(port)) return choices;
    add(m_master);
    CDWordArray slaves;
    m_store.GetSlaves(m_master, slaves);
    for (uint32_t id : slaves) add(id);
    choices.push_back({GetResourceString(IDS_BY_LOCATION_CHOICE), kByLocationId});
    return choices;
}

// The first three flags start as true and a device strikes out what it lacks, while limit shrinks
// to the smallest output count. Devices with 4 and 2 outputs therefore share ports 0 and 1 only.
std::vector<int> COutputForm::PortChoices(const CDWordArray& devices) const {
    using namespace OutputPort;
    // With no device chosen yet, the list holds the ports that need none, the Rule port, whose
    // devices are rules, and the entry that shows the devices.
    if (devices.empty()) return {kRule, kHistory, kFeedback, kShowDevices};
    bool display = true, buzzer = true, wiegand = true, rule = false, history = false;
    bool bounded = false;
    uint32_t limit = 0;
    // The flags keep their starting values here, so By Location gets Display, Buzzer and Wiegand
    // after its numbered outputs.
    if (IsByLocation(devices)) {
        bounded = true;
        limit = kByLocationOutputs;
    } else {
        // History and Feedback are offered for one single reader, not for a list that merely
        // contains one.
        history = devices.size() == 1 && Type(devices[0]) == RecordType::RfReader;
        for (uint32_t id : devices) {
            if (id == 0) continue;
            // The first counted device sets the limit and later ones can only lower it. Without
            // the bounded flag the initial 0 would win every comparison and no output would be
            // offered.
            limit = bounded ? std::min(limit, OutputCount(id)) : OutputCount(id);
            bounded = true;
            const std::string type = Type(id);
            if (type != RecordType::Rdu) display = false;
            if (type == RecordType::Proximity) buzzer = false;
            if (!IsWiegandType(type)) wiegand = false;
            // The first rule in the list swaps Buzzer for Rule; the rules after it find buzzer
            // cleared and leave rule set.
            if (type == RecordType::Trigger && buzzer) {
                buzzer = false;
                rule = true;
            }
        }
    }
    std::vector<int> choices;
    if (bounded)
        for (int n = 0; n < static_cast<int>(std::min<uint32_t>(limit, kOutputLimit)); ++n)
            choices.push_back(n);
    if (display) choices.push_back(kDisplay);
    if (buzzer) choices.push_back(kBuzzer);
    if (wiegand) choices.push_back(kWiegand);
    if (rule) choices.push_back(kRule);
    if (history) choices.push_back(kHistory);
    if (history) choices.push_back(kFeedback);
    return choices;
}

std::vector<int> COutputForm::ActionChoices(int port) {
    if (IsHistoryOrFeedback(port)) return {};
    if (port == OutputPort::kDisplay || port == OutputPort::kWiegand) return {OutputAction::kActivate};
    return {OutputAction::kActivate, OutputAction::kDeactivate};
}

// ---- Texts

std::string COutputForm::LedName(int n) {
    static const char* const kNames[] = {"Green LED",           "Red LED",
                                         "Orange LED",          "Flash Red-Orange LED",
                                         "Flash Red-Green LED", "Flash Green LED"};
    // Output 0 has no LED name. 1 is "Green LED", 6 is "Flash Green LED", and a number outside 1
    // to 6 gives an empty text.
    return n >= 1 && n <= 6 ? kNames[n - 1] : "";
}

// The kinds of device in the list decide the form of the name. Port 1 is "Green LED" for an
// LfSlave, "Output 2" for a plain device and "Output 2 / Green LED" for both together. An empty
// list gives an empty name, except for port 0.
std::string COutputForm::PortName(const CDWordArray& devices, int n) const {
    char text[96];
    if (n == 0) return "Output 1";
    bool led = false, plain = false;
    for (uint32_t id : devices) {
        if (id == kByLocationId) {
            // The devices behind By Location are not known here, so it counts as both kinds and
            // gets the combined name.
            led = plain = true;
            continue;
        }
        const std::string type = Type(id);
        if (type == RecordType::LfMaster || type == RecordType::LfSlave || type == RecordType::Proximity)
            led = true;
        else
            plain = true;
    }
    if (led && plain) {
        std::snprintf(text, sizeof text, "Output %d / %s", n + 1, LedName(n).c_str());
        return text;
    }
    if (plain) {
        std::snprintf(text, sizeof text, "Output %d", n + 1);
        return text;
    }
    return led ? LedName(n) : std::string();
}

std::string COutputForm::PortCellText(int port, const CDWordArray& devices) const {
    switch (port) {
        case OutputPort::kNone:
            return {};
        case OutputPort::kBuzzer:
            return GetResourceString(IDS_BUZZER_PORT);
        case OutputPort::kDisplay:
            return GetResourceString(IDS_DISPLAY_PORT);
        case OutputPort::kWiegand:
            return GetResourceString(IDS_WIEGAND_PORT);
        case OutputPort::kRule:
            return GetResourceString(IDS_RULE_PORT);
        case OutputPort::kHistory:
            return GetResourceString(IDS_HISTORY_PORT);
        case OutputPort::kFeedback:
            return GetResourceString(IDS_FEEDBACK_PORT);
        // What is left is an output number counted from 0, and its name depends on the devices.
        default:
            return PortName(devices, port);
    }
}

std::string COutputForm::PortChoiceText(int port, const CDWordArray& devices) const {
    switch (port) {
        case OutputPort::kShowDevices:
            return GetResourceString(IDS_SHOW_DEVICES);
        case OutputPort::kDisplay:
            return GetResourceString(IDS_DISPLAY_CHOICE);
        case OutputPort::kWiegand:
            return GetResourceString(IDS_WIEGAND_CHOICE);
        // Only the entries worded differently in the chooser are listed above; the rest read as
        // they do in the cell.
        default:
            return PortCellText(port, devices);
    }
}

std::string COutputForm::ActionText(int action) {
    if (action == OutputAction::kActivate) return GetResourceString(IDS_ACTIVATE);
    if (action == OutputAction::kDeactivate) return GetResourceString(IDS_DEACTIVATE);
    return " ";
}

std::string COutputForm::DeviceNames(const CDWordArray& ids) const {
    if (IsByLocation(ids)) return GetResourceString(IDS_BY_LOCATION);
    std::string names;
    for (uint32_t id : ids) {
        // Ids of deleted records are left out of the text, so it can show fewer names than the
        // list has ids.
        if (!m_store.Exists(id)) continue;
        std::string name;
        m_store.GetStdString(id, Key::Name, name);
        if (!names.empty()) names += ',';
        names += name;
    }
    return names;
}

CDWordArray COutputForm::ExistingIds(const CDWordArray& ids) const {
    // Has to come before the existence test, which would look for a record with the id 255 and
    // could drop the code.
    if (IsByLocation(ids)) return ids;
    CDWordArray existing;
    for (uint32_t id : ids)
        if (m_store.Exists(id)) existing.push_back(id);
    return existing;
}

// ---- Checks

bool COutputForm::PortFitsDevices(int port, const CDWordArray& devices) const {
    using namespace OutputPort;
    // Rule passes here without devices, but Save still refuses it until a rule is chosen.
    if (devices.empty()) return port == kHistory || port == kFeedback || port == kRule;
    if (IsByLocation(devices)) return true;
    if (port == kNone) port = 0;
    bool display = true, buzzer = true, wiegand = true, any = false;
    uint32_t limit = 0;
    for (uint32_t id : devices) {
        // Ids that are not of a device type, deleted records among them, neither lower the limit
        // nor clear a flag.
        if (id == kByLocationId || !IsDevice(id)) continue;
        limit = any ? std::min(limit, OutputCount(id)) : OutputCount(id);
        any = true;
        const std::string type = Type(id);
        if (type != RecordType::Rdu) display = false;
        if (type == RecordType::Proximity) buzzer = false;
        if (!IsWiegandType(type)) wiegand = false;
    }
    // With a smallest count of 4, ports 0 to 3 fit. If no id in the list was counted as a device,
    // there is nothing to compare with and a port from 0 up passes, special codes included.
    const bool output =
        port >= 0 && (!any || static_cast<uint32_t>(port) < std::min<uint32_t>(limit, kOutputLimit));
    return output || (port == kBuzzer && buzzer) || (port == kDisplay && display) ||
           (port == kWiegand && wiegand);
}

bool COutputForm::IsValidDuration(const std::string& text) {
    if (text.empty()) return true;
    // Signs, blanks and exponents fail here, so "-1" and "1e3" are no durations.
    if (text.find_first_not_of("0123456789.") != std::string::npos) return false;
    if (std::count(text.begin(), text.end(), '.') > 1) return false;
    // A lone "." gets through both tests above and is stopped here for want of a digit.
    if (text.find_first_of("0123456789") == std::string::npos) return false;
    uint32_t ms = 0;
    // The conversion serves as the range check; its result is not needed here.
    return SecondsTextToMilliseconds(text, ms);
}

// ---- Store

ActionRow COutputForm::Load(uint32_t id, bool& hasDevices) const {
    // The row starts with its default values, and a stored value that cannot be used leaves the
    // default in place.
    ActionRow row;
    hasDevices = false;
    std::string text;
    m_store.GetStdString(id, Key::Name, text);
    // The text "-1" marks a value not chosen, so it loads as empty here and for the duration
    // below, and Save will ask for it.
    row.name = text == "-1" ? std::string() : text;
    m_store.GetStdString(id, Key::Duration, text);
    row.duration = text == "-1" ? std::string() : text;
    int value = 0;
    m_store.GetStdString(id, Key::Action, text);
    // Any other number or text leaves the action at kNone, so the cell loads as not chosen.
    if (ReadNumber(text, value) && (value == OutputAction::kActivate || value == OutputAction::kDeactivate))
        row.action = value;
    m_store.GetStdString(id, Key::Port, text);
    if (!text.empty()) row.port = AtoI32(text.c_str());

    CDWordArray ids;
    // The caller learns from hasDevices that nothing was stored. The flag can be true with an
    // empty device list, namely when the records named there no longer exist.
    if (!m_store.GetIdList(id, Key::Devices, ids) || ids.empty()) return row;
    hasDevices = true;
    // The first id tells which form Write used: the By Location code, a list of rules, a group, or
    // a single device.
    const uint32_t first = ids[0];
    if (first == kByLocationId) {
        row.devices = {kByLocationId};
    } else if (Type(first) == RecordType::Trigger) {
        row.devices = ExistingIds(ids);
    } else if (Type(first) == RecordType::Group) {
        CDWordArray members;
        // The group is replaced by its members, so the row holds devices and no group id. Write
        // looks up or makes the group again at the next save.
        m_store.ExpandGroups({first}, members);
        row.devices = ExistingIds(members);
    } else {
        // Only the first id is taken, because Write stores more than one device as a group and not
        // as a list.
        row.devices = ExistingIds({first});
    }
    return row;
}

bool COutputForm::Save(uint32_t id, const ActionRow& row, const Forms::Ask& ask, Forms::Refusal& refusal,
                       CDWordArray& groups) {
    using namespace OutputPort;
    refusal = {};
    if (id == 0) return false;
    // A refusal names the action on a line of its own (the record's name for an emptied one).
    std::string action = row.name;
    if (action.empty()) m_store.GetStdString(id, Key::Name, action);
    // Fills in the refusal and returns false, so that a check can refuse in one statement. The
    // text id stays that of the message itself, without the action line added to the text.
    auto refuse = [&](int textId, std::initializer_list<std::string_view> values = {}) {
        refusal.textId = textId;
        refusal.text = FormatResourceString(textId, values);
        if (!action.empty()) {
            refusal.text += '\n';
            refusal.text += FormatResourceString(IDS_ACTION_LINE, {action});
        }
        return false;
    };
    const int port = row.port;
    if (row.name.empty()) return refuse(IDS_ACTION_NAME_EMPTY);
    if (port == kNone) return refuse(IDS_PORT_EMPTY);
    // The empty-cell checks run in a fixed order and the first hit ends the save, so the user gets
    // one message at a time. History and Feedback are let through without action, duration and
    // devices.
    if (row.action == OutputAction::kNone && !IsHistoryOrFeedback(port)) return refuse(IDS_ACTION_EMPTY);
    if (row.duration.empty() && !IsHistoryOrFeedback(port)) return refuse(IDS_DURATION_EMPTY);
    if (row.devices.empty()) {
        if (port == kRule) return refuse(IDS_NO_RULE_CHOSEN);
        if (!IsHistoryOrFeedback(port)) return refuse(IDS_ACTION_NO_DEVICE);
    }
    // ActionChoices offers no Deactivate for Display, but the row can still hold one from an
    // earlier port or from its record.
    if (port == kDisplay && row.action == OutputAction::kDeactivate) return refuse(IDS_DISPLAY_DEACTIVATE);
    // Ids of deleted time frames count as none.
    if (!TimeManagement::HasTimeFrame(m_store, id) &&
        !ask(FormatResourceString(IDS_ACTION_NO_TIME_FRAME, {row.name})))
        return false;

    // A refusal further down leaves this new name in the record while the other fields keep their
    // former values.
    m_store.SetStdString(id, Key::Name, row.name);
    const bool byLocation = IsByLocation(row.devices);
    uint32_t limit = kNoLimit;
    for (uint32_t device : row.devices) {
        if (device == 0 || device == kByLocationId) continue;
        const std::string type = Type(device);
        // Rules have no outputs to compare, so they must not lower the limit.
        if (type == RecordType::Trigger) continue;
        if (port == kDisplay && !EqualNoCase(type, RecordType::Rdu)) return refuse(IDS_DISPLAY_RDU_ONLY);
        if (port == kWiegand && !IsWiegandType(type)) return refuse(IDS_WIEGAND_DEVICES_ONLY);
        // The device with the fewest outputs decides: counts of 8 and 4 give a limit of 4, so port
        // 3 is accepted and port 4 refused.
        limit = std::min(limit, OutputCount(device));
    }
    // If no device lowered the limit, it is still kNoLimit and a numbered port must lie below
    // that. By Location skips the test, having no record to count outputs from.
    if (!IsSpecialPort(port) && !byLocation && (port < 0 || static_cast<uint32_t>(port) >= limit))
        return refuse(IDS_PORT_MISSING, {std::to_string(port)});
    return Write(id, row, groups);
}

bool COutputForm::Write(uint32_t id, const ActionRow& row, CDWordArray& groups) {
    using namespace OutputPort;
    if (id == 0) return false;
    CDWordArray collected;
    // Zero ids are dropped first, so that the choice below between a group and a single id counts
    // real entries only.
    for (uint32_t device : row.devices)
        if (device != 0) collected.push_back(device);
    // Written together: a save of the session sees the action whole.
    CLPSingleLock lock;
    if (!LockStore(lock, "COutputForm::Save")) return false;
    m_store.SetStdString(id, Key::Name, row.name);
    // A cell not yet chosen is stored as -1, which loads as not chosen.
    m_store.SetInt(id, Key::Port, row.port);
    m_store.SetULong(id, Key::Master, m_master);
    m_store.SetStdString(id, Key::Action, std::to_string(row.action));
    m_store.SetStdString(id, Key::Duration, row.duration);
    // The device value takes one of four forms, which Load tells apart by the first id: the code
    // 255, a list of rules, the id of a group, or one plain id.
    if (IsByLocation(row.devices)) {
        m_store.SetStdString(id, Key::Devices, std::to_string(kByLocationId));
    } else if (row.port == kRule) {
        // Rules stay a plain list even when there are several; Load recognises them by the record
        // type of the first one.
        m_store.SetIdList(id, Key::Devices, collected);
    } else if (collected.size() > 1) {
        // Several devices share one group record, and the action stores only its id. The helper
        // gets the page's list of groups so that an existing one can be reused.
        const uint32_t group =
            FindOrMakeDeviceGroup(m_store, m_master, RecordType::RfReader, collected, groups);
        if (group == 0 || !m_store.SetULong(id, Key::Devices, group)) {
            Trace("COutputForm::Save -- action %u could not be written to the store\n", id);
            return false;
        }
    } else {
        // One id or none is left at this point. An empty list writes an empty text, which Load
        // reports with hasDevices false.
        m_store.SetStdString(id, Key::Devices, IdListText(collected));
    }
    return true;
}

bool COutputForm::OutputCommands(const ActionRow& row, bool activate, std::vector<OutputCommand>& out,
                                 Forms::Refusal& refusal) const {
    int textId = 0;
    // The first missing cell decides the message. An empty duration is refused even for a reset,
    // which sends no duration of its own.
    if (row.port == OutputPort::kNone)
        textId = IDS_OUTPUT_PORT_EMPTY;
    else if (row.action == OutputAction::kNone)
        textId = IDS_OUTPUT_ACTION_EMPTY;
    else if (row.duration.empty())
        textId = IDS_OUTPUT_DURATION_EMPTY;
    else if (row.devices.empty())
        textId = IDS_OUTPUT_NO_DEVICE;
    uint32_t ms = 0;
    // Only an activation converts the duration, as a reset sends 0. A stored text that is no
    // number therefore stops the test of the outputs but not their reset.
    if (textId == 0 && activate && !SecondsTextToMilliseconds(row.duration, ms))
        textId = IDS_INVALID_DURATION;
    refusal = textId == 0 ? Forms::Refusal{} : Forms::Refusal{textId, GetResourceString(textId)};
    if (textId != 0) return false;
    const bool close = row.action == OutputAction::kActivate;
    // A reset sends the opposite of the row's action. Activate gives 1 for the test and 0 for the
    // reset; Deactivate gives 0 and then 1.
    const int state = (activate ? close : !close) ? 1 : 0;
    // Commands are added to what out already holds, so a caller can gather several actions in one
    // list; a refusal adds none. Devices 7 and 9 with port 3, Activate and "2.5" seconds give {7,
    // 3, 1, 2500} and {9, 3, 1, 2500}.
    for (uint32_t device : row.devices) out.push_back({device, row.port, state, activate ? ms : 0});
    return true;
}
