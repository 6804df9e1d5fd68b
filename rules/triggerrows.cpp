#include "rules/triggerrows.h"

#include <algorithm>
#include <initializer_list>
#include <set>

#include "core/cache.h"
#include "core/duration.h"
#include "core/lock.h"
#include "core/log.h"
#include "core/records.h"
#include "core/textlist.h"
#include "core/texts.h"
#include "image/imagecommon.h"
#include "image/imagetext.h"
#include "rules/devicegroup.h"
#include "rules/rulestext.h"
#include "rules/timemanagementform.h"

namespace Rules {

namespace {

using namespace Ravik2::RecordType;
namespace Key = Ravik2::Key;

constexpr uint32_t kAnyInput = 32;  // the input number of the "<Any Device>" input entry

std::string Read(CCache& store, uint32_t id, const char* key) {
    std::string value;
    store.GetStdString(id, key, value);
    return value;
}

// A refusal about a row names the rule on a line of its own, so that no one hunts for it.
Forms::Refusal RuleRefusal(int textId, const std::string& rule, int column) {
    std::string text = GetResourceString(textId);
    if (!rule.empty()) {
        text += '\n';
        text += FormatResourceString(IDS_RULE_LINE, {rule});
    }
    return {textId, text, column};
}

// A group with members: the all-badges (all-pagers) group counts every badge (pager).
bool GroupHasMembers(CCache& store, uint32_t group) {
    int isAll = 0;
    store.GetInt(group, Key::IsAll, isAll);
    if (isAll != 0) {
        CDWordArray members;
        store.GetIdsOfType(Read(store, group, Key::MembersPID), members);
        return !members.empty();
    }
    return store.GetGroupMemberCount(group) > 0;
}

// Whether the rule's "Objects" names a badge, or a group with at least one member.
bool NamesBadges(CCache& store, uint32_t record) {
    CDWordArray objects;
    store.GetIdList(record, Key::Objects, objects);
    return std::any_of(objects.begin(), objects.end(), [&](uint32_t id) {
        return store.IsProgramId(id, Badge) || (store.IsProgramId(id, Group) && GroupHasMembers(store, id));
    });
}

}  // namespace

Forms::Refusal CRuleForm::CheckNamed(const RuleRow& row, const std::string& rule) const {
    const int event = row.Event();
    const int data = row.Data();
    if (row.name.empty()) return RuleRefusal(IDS_RULE_NAME_EMPTY, rule, kNameColumn);
    if (row.event.empty()) return RuleRefusal(IDS_EVENT_EMPTY, rule, kEventColumn);
    if (row.data.empty() && IsOneOf(event, {1, 2, 3, 4, 5, 7, 8, 11}))
        return RuleRefusal(IDS_DATA_EMPTY, rule, kDataColumn);
    const bool noDevice = event == kEventInput ? row.inputs.empty() : row.devices.empty();
    if (noDevice && (IsOneOf(event, {1, 2, 3, 4, 5, 6, 7}) || (event == kEventTrouble && data != 8)))
        return RuleRefusal(IDS_RULE_NO_DEVICE, rule, kDeviceColumn);
    return {};
}

// An ESPA rule that pages a pager without a number would page number 0: the build refuses it
// too, with the same text.
Forms::Refusal CRuleForm::CheckPagers(uint32_t record, const std::string& rule) const {
    if (m_kind != TableKind::Espa) return {};
    const uint32_t pager = Ravik2::ImageBuild::PagerWithoutNumber(m_store, record);
    if (pager == 0) return {};
    return {Ravik2::IDS_PAGER_WITHOUT_NUMBER,
            FormatResourceString(Ravik2::IDS_PAGER_WITHOUT_NUMBER, {Read(m_store, pager, Key::Name), rule}),
            kPagersColumn};
}

Forms::Refusal CRuleForm::Check(const RuleRow& row) const {
    return CheckNamed(row, row.name);
}

// The questions, in their order; false at the first No.
bool CRuleForm::AskQuestions(uint32_t record, const RuleRow& row, const Forms::Ask& ask) const {
    CCache& store = m_store;
    const int event = row.Event();
    const int data = row.Data();
    if (m_kind == TableKind::Rf) {
        CDWordArray outputs;
        store.GetIdList(record, Key::Outputs, outputs);
        if (outputs.empty()) {
            if (!ask(FormatResourceString(IDS_NO_ACTION, {row.name}))) return false;
        } else {
            for (uint32_t action : outputs) {
                int port = 0;
                store.GetInt(action, Key::Port, port);
                if (port == OutputPort::kDisplay && Read(store, record, Key::DisplayMsg).empty() &&
                    !ask(GetResourceString(IDS_NO_DISPLAY_MSG)))
                    return false;
            }
        }
    }
    // Ids of deleted time frames count as none.
    if (!TimeManagement::HasTimeFrame(store, record) &&
        !ask(FormatResourceString(IDS_RULE_NO_TIME_FRAME, {row.name})))
        return false;
    const bool namesBadges =
        IsOneOf(event, {1, 2, 4, 6, 9, 10, 13}) || (event == kEventProximity && (data == 255 || data == 0));
    if (namesBadges && !NamesBadges(store, record) && !ask(FormatResourceString(IDS_NO_BADGES, {row.name})))
        return false;
    return true;
}

namespace {

enum class WriteResult { Written, OneLfOnly, Failed };

// Writes the row under the store's lock (held by the caller).
WriteResult WriteRow(CCache& store, TableKind kind, uint32_t master, uint32_t record, const RuleRow& row,
                     CDWordArray& unusedGroups) {
    const int event = row.Event();
    if (!store.SetString(record, Key::Name, row.name) || !store.SetULong(record, Key::Master, master) ||
        !store.SetString(record, Key::Event, row.event) || !store.SetString(record, Key::EventData, row.data))
        return WriteResult::Failed;
    if (event == kEventLf) {
        // One LF device at most; with none the rule names no device.
        if (row.devices.size() > 1) return WriteResult::OneLfOnly;
        const uint32_t device = row.devices.empty() ? 0 : row.devices.front();
        return store.SetULong(record, Key::Devices, device) ? WriteResult::Written : WriteResult::Failed;
    }
    CDWordArray ids;
    if (event == kEventInput) {
        std::vector<std::string> parts;
        Ravik2::Split(row.inputs, ' ', parts);
        CDWordArray inputs;
        for (const std::string& part : parts)
            if (!part.empty()) inputs.push_back(Ravik2::StrToUL32(part.c_str()));
        if (!store.SetIdList(record, Key::InputDevices, inputs)) return WriteResult::Failed;
    } else {
        if (!store.SetString(record, Key::InputDevices, "")) return WriteResult::Failed;
        for (uint32_t id : row.devices)
            if (id == kAnyDevice || store.Exists(id)) ids.push_back(id);
    }
    uint32_t devices = ids.empty() ? 0 : ids.front();
    if (ids.size() > 1 &&
        (devices = FindOrMakeDeviceGroup(store, master, kind == TableKind::Espa ? Espa : RfReader, ids,
                                         unusedGroups)) == 0)
        return WriteResult::Failed;
    return store.SetULong(record, Key::Devices, devices) ? WriteResult::Written : WriteResult::Failed;
}

}  // namespace

std::string DeviceNames(CCache& store, std::vector<uint32_t>& ids) {
    std::string text;
    std::vector<uint32_t> kept;
    for (uint32_t id : ids) {
        std::string name;
        if (id == kAnyDevice)
            name = GetResourceString(IDS_ANY_DEVICE);
        else if (!store.Exists(id) || !store.GetRecordName(name, id))
            continue;
        if (!kept.empty()) text += ',';
        text += name;
        kept.push_back(id);
    }
    ids = std::move(kept);
    return text;
}

std::string InputNames(CCache& store, const std::string& inputs) {
    std::vector<std::string> parts;
    Ravik2::Split(inputs, ' ', parts);
    parts.erase(std::remove(parts.begin(), parts.end(), std::string()), parts.end());
    std::string text;
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        const uint32_t device = Ravik2::StrToUL32(parts[i].c_str());
        const uint32_t input = Ravik2::StrToUL32(parts[i + 1].c_str());
        std::string entry;
        if (input == kAnyInput) {
            entry = GetResourceString(IDS_ANY_DEVICE) + ":" + GetResourceString(IDS_UNKNOWN_INPUT);
        } else {
            int enabled = 0;
            if (!store.Exists(device) || !store.GetInt(device, Key::InputEnable, enabled) || enabled == 0)
                continue;
            const std::string field = Key::InputName(input + 1);
            entry = Read(store, device, Key::Name) + ":" + Read(store, device, field.c_str());
        }
        if (!text.empty()) text += ',';
        text += entry;
    }
    return text;
}

void ApplyCellRules(RuleRow& row) {
    const int event = row.Event();
    if (!DataCellApplies(event)) row.data.clear();
    if (!DeviceCellApplies(event, row.Data())) {
        row.inputs.clear();
        row.devices.clear();
        row.deviceText.clear();
    }
}

bool LoadRuleRow(CCache& store, uint32_t record, RuleRow& row) {
    if (record == 0 || !store.Exists(record)) return false;
    RuleRow loaded;
    loaded.name = Read(store, record, Key::Name);
    loaded.event = Read(store, record, Key::Event);
    loaded.data = Read(store, record, Key::EventData);
    if (loaded.Event() == kEventInput) {
        loaded.inputs = Read(store, record, Key::InputDevices);
        loaded.deviceText = InputNames(store, loaded.inputs);
    } else {
        CDWordArray ids;
        store.GetIdList(record, Key::Devices, ids);
        if (!ids.empty()) {
            if (ids.front() != kAnyDevice && store.IsProgramId(ids.front(), Group))
                store.ExpandGroups({ids.front()}, loaded.devices);
            else
                loaded.devices = {ids.front()};
        }
        loaded.deviceText = DeviceNames(store, loaded.devices);
    }
    ApplyCellRules(loaded);
    row = std::move(loaded);
    return true;
}

RuleRow CRuleForm::Load(uint32_t id) const {
    RuleRow row;
    LoadRuleRow(m_store, id, row);
    return row;
}

bool CRuleForm::Save(uint32_t record, const RuleRow& row, const Forms::Ask& ask, Forms::Refusal& refusal,
                     CDWordArray& unusedGroups) {
    refusal = {};
    if (record == 0) return false;
    // The row's name, or for a row whose name was emptied the name its record keeps.
    const std::string rule = row.name.empty() ? Read(m_store, record, Key::Name) : row.name;
    if (ask && ((refusal = CheckNamed(row, rule)) || (refusal = CheckPagers(record, rule)))) return false;
    if (IsOneOf(row.Event(), {kEventInput, kEventTrouble, 11, 12}))
        m_store.SetString(record, Key::Objects, "");
    if (ask && !AskQuestions(record, row, ask)) return false;
    // The writes of one row go in together; no question is asked while the store is held.
    WriteResult result = WriteResult::Failed;
    {
        CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
        if (lock.IsLocked()) result = WriteRow(m_store, m_kind, m_master, record, row, unusedGroups);
    }
    if (result == WriteResult::OneLfOnly) refusal = RuleRefusal(IDS_ONE_LF_ONLY, rule, kDeviceColumn);
    if (result == WriteResult::Failed)
        Ravik2::Trace("%s::SaveRow -- rule %u could not be written to the store\n",
                      m_kind == TableKind::Espa ? "CListCtrlEspas" : "CListCtrlTriggers", record);
    return result == WriteResult::Written;
}

std::vector<OutputCommand> PlanOutputs(CCache& store, const std::vector<uint32_t>& rules, bool test) {
    std::set<uint32_t> actions;
    for (uint32_t rule : rules) {
        CDWordArray outputs;
        store.GetIdList(rule, Key::Outputs, outputs);
        for (uint32_t action : outputs)
            if (action != 0) actions.insert(action);
    }
    std::vector<OutputCommand> commands;
    for (uint32_t action : actions) {
        const std::string port = Read(store, action, Key::Port);
        const std::string code = Read(store, action, Key::Action);
        const std::string duration = Read(store, action, Key::Duration);
        CDWordArray listed, devices;
        store.GetIdList(action, Key::Devices, listed);
        store.ExpandGroups(listed, devices);
        if (port.empty() || code.empty() || duration.empty() || devices.empty()) continue;
        const bool activate = Ravik2::AtoI32(code.c_str()) == OutputAction::kActivate;
        OutputCommand command;
        command.port = Ravik2::AtoI32(port.c_str());
        command.state = activate == test ? 1 : 0;
        if (test && !Ravik2::SecondsTextToMilliseconds(duration, command.duration)) {
            Ravik2::Trace(
                "CListCtrlTriggers::TestOutputs -- action %u: duration (%s) is no number of seconds "
                "up to 4294967.295, skipped\n",
                action, duration.c_str());
            continue;
        }
        for (uint32_t device : devices) {
            if (device == 0) continue;
            command.device = device;
            commands.push_back(command);
        }
    }
    return commands;
}

}  // namespace Rules
