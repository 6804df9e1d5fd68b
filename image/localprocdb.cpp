#include "image/localprocdb.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <optional>

#include "core/cache.h"
#include "core/duration.h"
#include "core/records.h"
#include "core/storeread.h"
#include "core/texts.h"
#include "core/trace.h"
#include "image/buildframe.h"
#include "image/events.h"
#include "image/imagetext.h"
#include "image/imagevalues.h"
#include "image/import.h"
#include "image/references.h"

using namespace Ravik2;
using namespace Ravik2::ImageBuild;

namespace {

constexpr char kImageFile[] = "LocalProc.bin";

// A device group's bit, -1 when the group is not one of the master's.
int GroupBit(const std::map<uint32_t, int>& groupBits, uint32_t group) {
    auto it = groupBits.find(group);
    return it == groupBits.end() ? -1 : it->second;
}

// The time-zone mask of a rule or action: the bits of the slots of its time frames, the id 2
// standing for the default time frame; ids of no time frame (deleted ones) add nothing; no bit
// at all means always. None when it names a time frame without a slot (table full, or values
// the image cannot hold), which `unslotted` then holds: its mask would run the rule or action
// at times the frame does not allow.
std::optional<uint16_t> TimeZoneMask(CCache& cache, uint32_t id, const std::map<uint32_t, int>& zoneSlots,
                                     uint32_t defaultZone, uint32_t& unslotted) {
    CDWordArray zones;
    cache.GetIdList(id, Key::TimeZone, zones);
    uint32_t mask = 0;
    for (uint32_t zone : zones) {
        if (zone == kDefaultTimeZoneId && defaultZone != 0) zone = defaultZone;
        auto it = zoneSlots.find(zone);
        if (it == zoneSlots.end()) continue;
        if (it->second < 0) {
            unslotted = zone;
            return std::nullopt;
        }
        mask |= SlotBit(it->second);
    }
    mask &= 0xFFFF;
    return mask == 0 ? kTimeZoneAlways : static_cast<uint16_t>(mask);
}

}  // namespace

CLocalProcDB::CLocalProcDB(CCache& cache)
    : m_cache(cache),
      m_image(std::make_unique<LPImage>()),
      m_import(std::make_unique<CLocalProcImport>(cache, *m_image, NoImportDevices(), nullptr)) {
    std::memset(m_image.get(), 0, sizeof(LPImage));
}

CLocalProcDB::CLocalProcDB(CCache& cache, IImportDevices& devices, IPrompter* prompter, ImportPause pause)
    : m_cache(cache),
      m_image(std::make_unique<LPImage>()),
      m_import(std::make_unique<CLocalProcImport>(cache, *m_image, devices, prompter, std::move(pause))) {
    std::memset(m_image.get(), 0, sizeof(LPImage));
}

CLocalProcDB::~CLocalProcDB() = default;

bool CLocalProcDB::ImportImage(uint32_t masterId, int importRules, int importBadges, int importBadgeNames,
                               IImportProgress* window) {
    return m_import->ImportImage(masterId, importRules, importBadges, importBadgeNames, window);
}

int CLocalProcDB::ReadHolidays() {
    return m_import->ReadHolidays();
}

void CLocalProcDB::ImportRuleActionTargets(uint32_t masterId, const std::map<int, uint32_t>& ruleMap) {
    m_import->ImportRuleActionTargets(masterId, ruleMap);
}

// What the tables of an RF reader image add to the shared ones.
struct CLocalProcDB::BuildContext : ImageBuild::BuildContext {
    explicit BuildContext(std::string& error) : ImageBuild::BuildContext(error, "LP") {}

    uint32_t groupsMissingMembers = 0;     // the bits of the groups a member of which has no slot
    uint32_t defaultZone = 0;              // the time frame named "Default", 0 when none
    std::map<uint32_t, int> actionSlots;   // action record id -> its slot
    std::map<uint32_t, int> triggerSlots;  // rule record id -> its slot
};

std::string CLocalProcDB::BuildImage(uint32_t masterId, std::string& errorText) {
    if (!Build(masterId, errorText)) return {};
    return ImageBuild::SaveImage(m_cache, masterId, m_folder,
                                 {kImageFile, m_image.get(), sizeof(LPImage), "LP"}, "LP", errorText);
}

bool CLocalProcDB::Build(uint32_t masterId, std::string& errorText) {
    m_masterId = masterId;
    BuildContext build(errorText);
    const auto tables = [&] {
        if (!WriteDevices(build)) return false;
        WriteTimeFrames(build);
        build.names.emplace(m_cache, &DeviceId);
        build.refs.emplace(m_cache, masterId, false);
        if (!WriteActions(build) || !WriteRules(build)) return false;
        ResolveRuleActionTargets(build.triggerSlots);
        return WriteBadges(build) && WriteInputs(build);
    };
    return BuildTables(m_cache, masterId, build,
                       {m_image->header, [this] { return WriteHolidays(); }, tables});
}

// The slaves, then the master itself. A device the group member table has no room for refuses
// the build only when a group it belongs to is the target of an action or the source of a
// rule; the bits of its groups are kept for that.
bool CLocalProcDB::WriteDevices(BuildContext& build) {
    CCache& cache = m_cache;
    CDWordArray devices;
    cache.GetSlaves(m_masterId, devices);
    TraceObject(m_cache, m_masterId, "Number of slave devices is %d", static_cast<int>(devices.size()));
    devices.push_back(m_masterId);
    for (uint32_t device : devices) {
        bool isMaster = device == m_masterId;
        // Its own entry is 0: the master's stored id is not written.
        if (!isMaster && build.badEntry == 0 && !DeviceEntryRefusal(cache, device).empty())
            build.badEntry = device;
        if (LacksEntryId(cache, device, isMaster)) {
            // Its 0 would be the master itself; a rule or action that names it is refused.
            TraceObject(m_cache, m_masterId, "Device %s has no Device ID: left out of the image",
                        Name(cache, device).c_str());
            continue;
        }
        uint32_t mask = 0;
        for (size_t n = 0; n < build.groups.size(); ++n)
            if (cache.IsInGroup(build.groups[n], device)) mask |= 1u << n;
        if (!AddGroupMember(device, mask, isMaster)) {
            TraceObject(m_cache, m_masterId, "Group member table full: device %s left out",
                        Name(cache, device).c_str());
            build.groupsMissingMembers |= mask;
        }
        if (!AddDevice(device, isMaster)) return build.Fail(FullText(IDS_DEVICES_EXCEEDED, kRfDeviceSlots));
    }
    return true;
}

// All of the store's time frames. A frame without a slot keeps -1, which refuses the build only
// when a rule or action of this master names it.
void CLocalProcDB::WriteTimeFrames(BuildContext& build) {
    CCache& cache = m_cache;
    CDWordArray zones;
    cache.GetIdsOfType(RecordType::TimeZone, zones);
    for (uint32_t zone : zones) {
        if (!cache.Exists(zone)) continue;
        int slot = AddStoredFrame(cache, m_image->header.timeZones, zone);
        if (slot == kFrameUnwritable)
            TraceObject(m_cache, m_masterId, "Time frame %s gets no slot: the image cannot hold its values",
                        Name(cache, zone).c_str());
        else if (slot < 0)
            TraceObject(m_cache, m_masterId, "Time frame %s gets no slot: all %d are taken",
                        Name(cache, zone).c_str(), kTimeZoneSlots);
        build.zoneSlots.emplace(zone, slot);
        if (Name(cache, zone) == "Default") build.defaultZone = zone;
    }
}

bool CLocalProcDB::ZoneMaskOf(BuildContext& build, uint32_t id, uint16_t& mask) {
    if (std::string refusal = build.refs->TimeFrames(id); !refusal.empty()) return build.Fail(refusal);
    uint32_t unslotted = 0;
    std::optional<uint16_t> zoneMask =
        TimeZoneMask(m_cache, id, build.zoneSlots, build.defaultZone, unslotted);
    if (!zoneMask)
        return build.Fail(
            UnslottedFrameText(m_cache, id, unslotted, build.zoneSlots.at(unslotted), kTimeZoneSlots));
    mask = *zoneMask;
    return true;
}

BuildStep CLocalProcDB::DeviceTarget(BuildContext& build, uint32_t user, bool isAction, uint32_t device,
                                     uint32_t& target, bool& isGroup) {
    CCache& cache = m_cache;
    // A deleted device or group would read as 0, the master itself; another master's device is
    // one this master cannot address.
    if (std::string refusal = build.refs->Device(user, device, *build.names); !refusal.empty()) {
        build.Fail(refusal);
        return BuildStep::Refused;
    }
    if (!cache.IsProgramId(device, RecordType::Group)) {
        target = DeviceId(cache, device);
        return BuildStep::Written;
    }
    int bit = GroupBit(build.groupBits, device);
    if (bit < 0) {
        build.Fail(FormatResourceString(isAction ? IDS_FOREIGN_ACTION_GROUP : IDS_FOREIGN_RULE_GROUP,
                                        {Name(cache, device), Name(cache, user)}));
        return BuildStep::Refused;
    }
    if (build.groupsMissingMembers & 1u << bit) {
        build.Fail(FullText(IDS_GROUP_MEMBERS_EXCEEDED, kRfGroupMemberSlots));
        return BuildStep::Refused;
    }
    target = 1u << bit;
    isGroup = true;
    return BuildStep::Written;
}

bool CLocalProcDB::WriteActions(BuildContext& build) {
    CDWordArray actions;
    m_cache.GetOutputs(m_masterId, actions);
    TraceObject(m_cache, m_masterId, "Number of Actions is %d", static_cast<int>(actions.size()));
    for (uint32_t action : actions)
        if (!WriteAction(build, action)) return false;
    return true;
}

bool CLocalProcDB::WriteAction(BuildContext& build, uint32_t action) {
    CCache& cache = m_cache;
    if (!cache.Exists(action)) return true;
    // Port and action are one byte each: 257 would be port 1, 456 the rule port.
    uint32_t values[std::size(kActionImageFields)] = {};
    for (size_t n = 0; n < std::size(kActionImageFields); ++n)
        if (std::string refusal = ReadImageField(cache, action, kActionImageFields[n], values[n]);
            !refusal.empty())
            return build.Fail(refusal);
    const uint32_t port = values[0], activate = values[1];
    std::string durationText;
    cache.GetStdString(action, Key::Duration, durationText);
    uint32_t durationMs = 0;
    if (!SecondsTextToMilliseconds(durationText, durationMs))
        return build.Fail(FormatResourceString(IDS_BAD_DURATION, {durationText, Name(cache, action)}));
    CDWordArray targets;
    cache.GetIdList(action, Key::Devices, targets);
    uint32_t first = targets.empty() ? m_masterId : targets.front();
    uint32_t target = 0;  // 0: the master's own output
    bool isGroup = false, byLocation = false;
    if (static_cast<uint8_t>(port) == kPortRule) {
        if (std::string refusal = build.refs->Rules(action); !refusal.empty()) return build.Fail(refusal);
        target = action;  // replaced by a trigger mask once the rules have slots
    } else if (!targets.empty() && targets.front() == 255) {
        byLocation = true;
    } else if (first != m_masterId) {
        if (BuildStep step = DeviceTarget(build, action, true, first, target, isGroup);
            step != BuildStep::Written)
            return step == BuildStep::LeftOut;
    }
    uint16_t zoneMask = 0;
    if (!ZoneMaskOf(build, action, zoneMask)) return false;
    int slot = AddAction(target, isGroup, byLocation, static_cast<uint8_t>(port),
                         static_cast<uint8_t>(activate), durationMs, zoneMask);
    if (slot < 0) return build.Fail(FullText(IDS_ACTIONS_EXCEEDED, kActionSlots));
    build.actionSlots.emplace(action, slot);
    return true;
}

bool CLocalProcDB::WriteRules(BuildContext& build) {
    CDWordArray rules;
    m_cache.GetTriggers(m_masterId, rules);
    TraceObject(m_cache, m_masterId, "Number of triggers is %d", static_cast<int>(rules.size()));
    for (uint32_t rule : rules)
        if (!WriteRule(build, rule)) return false;
    return true;
}

bool CLocalProcDB::WriteRule(BuildContext& build, uint32_t rule) {
    CCache& cache = m_cache;
    if (!cache.Exists(rule)) return true;
    RuleValues values;
    if (std::string refusal = ReadRuleValues(cache, rule, values); !refusal.empty())
        return build.Fail(refusal);
    if (values.event == 0) return true;
    auto event = static_cast<uint8_t>(values.event);
    const int holdTime = values.holdTime, eventDataValue = values.eventData;
    std::string message;
    cache.GetStdString(rule, Key::DisplayMsg, message);

    if (std::string refusal = RuleReferenceRefusal(*build.refs, rule, event, &build.actionSlots);
        !refusal.empty())
        return build.Fail(refusal);

    RuleSource from;
    from.eventData = static_cast<uint8_t>(eventDataValue);
    from.source = event == EVENT_LF ? static_cast<uint32_t>(eventDataValue) : 0;
    // An LF device that the device table has no room for refuses the build.
    const auto addLfDevice = [&](uint32_t lf) {
        return AddDevice(lf, false) || build.Fail(FullText(IDS_DEVICES_EXCEEDED, kRfDeviceSlots));
    };
    const BuildStep step = event == EVENT_LF ? LfRuleSource(m_cache, m_masterId, rule, addLfDevice, from)
                                             : DeviceRuleSource(build, rule, from);
    if (step != BuildStep::Written) return step == BuildStep::LeftOut;
    if (event == EVENT_LF)
        if (std::string refusal = LfRuleRefusal(cache, rule, from.lfDevice); !refusal.empty())
            return build.Fail(refusal);
    uint16_t zoneMask = 0;
    if (!ZoneMaskOf(build, rule, zoneMask)) return false;
    uint32_t actionsMask = 0;
    CDWordArray outputs;
    cache.GetIdList(rule, Key::Outputs, outputs);
    for (uint32_t output : outputs) {
        auto it = build.actionSlots.find(output);
        if (it != build.actionSlots.end()) actionsMask |= SlotBit(it->second);
    }
    if (message.empty()) {
        int dataValue = event == EVENT_LF ? static_cast<int>(from.source) : from.eventData;
        message = GetEventName(event) + " - " + GetEventDataName(event, dataValue);
    }
    int slot = AddTrigger(event, from.isGroup, from.eventData, from.source, actionsMask, zoneMask, message,
                          static_cast<uint16_t>(holdTime));
    if (slot < 0) return build.Fail(FullText(IDS_RULES_EXCEEDED, kTriggerSlots));
    build.triggerSlots.emplace(rule, slot);
    std::string refusal = AddRuleBadgesAndInputs(cache, m_masterId, rule, event, eventDataValue,
                                                 SlotBit(slot), build.badges, build.inputs, *build.names);
    return refusal.empty() || build.Fail(refusal);
}

// Any device, the master itself (no device, or the master), a device's id or
// a device group's bit.
BuildStep CLocalProcDB::DeviceRuleSource(BuildContext& build, uint32_t rule, RuleSource& from) {
    const uint32_t first = FirstId(m_cache, rule, Key::Devices, 0);
    if (first == kSourceAnyDevice) {
        from.source = kSourceAnyDevice;
        return BuildStep::Written;
    }
    if (first == 0 || first == m_masterId) return BuildStep::Written;
    return DeviceTarget(build, rule, false, first, from.source, from.isGroup);
}

bool CLocalProcDB::WriteBadges(BuildContext& build) {
    const auto add = [this](uint32_t badgeId, uint32_t mask, const std::string& name, uint32_t expirySlot) {
        AddBadge(badgeId, mask, name, expirySlot);
    };
    std::string refusal =
        ImageBuild::WriteBadges(m_cache, m_masterId, build.badges, m_expiries, m_image->expiries, add);
    return refusal.empty() || build.Fail(refusal);
}

// Inputs, by device record id, then input number.
bool CLocalProcDB::WriteInputs(BuildContext& build) {
    CCache& cache = m_cache;
    for (InputRecord& input : m_image->inputs) input.inputNumber = kInputUnused;
    for (const auto& [key, mask] : build.inputs) {
        auto device = static_cast<uint32_t>(key >> 32);
        auto number = static_cast<uint32_t>(key);
        uint32_t id = device == m_masterId ? 0 : DeviceId(cache, device);
        std::string inputName, type;
        cache.GetStdString(device, Ravik2::Key::InputName(static_cast<uint64_t>(number) + 1), inputName);
        cache.GetProgramId(type, device);
        if (!AddInput(id, mask, static_cast<uint8_t>(number)))
            return build.Fail(FullText(IDS_INPUTS_EXCEEDED, kInputsUsable));
        if (!AddInputEntry(id, inputName, static_cast<uint8_t>(number), type, device))
            return build.Fail(FullText(IDS_DEVICES_EXCEEDED, kRfDeviceSlots));
    }
    return true;
}

std::string CLocalProcDB::WriteHolidays() {
    return ImageBuild::WriteHolidays(m_cache, m_image->header.holidays,
                                     m_holidayYear != 0 ? m_holidayYear : CurrentYear());
}

void CLocalProcDB::SetExpiry(int slot, uint32_t packedTime) {
    ImageBuild::SetExpiry(m_image->expiries, slot, packedTime);
}

uint32_t CLocalProcDB::GetExpirySlot(uint32_t badgeRecordId) {
    return m_expiries.SlotOf(m_cache, badgeRecordId);
}

int CLocalProcDB::FindFreeTimeZone() const {
    return ImageBuild::FindFreeTimeZone(m_image->header.timeZones);
}

int CLocalProcDB::AddTimeZone(uint32_t start, uint32_t end, uint8_t days, uint8_t holidayTypes) {
    return ImageBuild::AddTimeZone(m_image->header.timeZones, start, end, days, holidayTypes);
}

int CLocalProcDB::AddAction(uint32_t target, bool isGroup, bool byLocation, uint8_t port, uint8_t action,
                            uint32_t durationMs, uint16_t timeZoneMask) {
    if (m_actionCount >= kActionSlots) return -1;
    ActionRecord& r = m_image->actions[m_actionCount];
    if (byLocation)
        r.target = kTargetByLocation;
    else if (isGroup)
        r.target = kTargetGroupFlag | (target & kGroupMaskBits);
    else
        r.target = target;
    r.port = port;
    r.action = action;
    r.timeZoneMask = timeZoneMask;
    r.durationMs = durationMs;
    return m_actionCount++;
}

int CLocalProcDB::FindFreeTrigger() const {
    return ImageBuild::FindFreeTrigger(*m_image);
}

int CLocalProcDB::AddTrigger(uint8_t event, bool isGroup, uint8_t eventData, uint32_t source,
                             uint32_t actionsMask, uint16_t timeZoneMask, const std::string& message,
                             uint16_t holdTime) {
    return ImageBuild::AddTrigger(*m_image, event, isGroup, eventData, source, actionsMask, timeZoneMask,
                                  message, holdTime);
}

bool CLocalProcDB::AddBadge(uint32_t badgeId, uint32_t triggerMask, const std::string& name,
                            uint32_t expirySlot) {
    if (m_badgeCount >= kBadgeSlots) return false;
    m_image->badges[m_badgeCount] = BadgeRecord{badgeId, triggerMask, expirySlot};
    CopyFixed(m_image->badgeNames[m_badgeCount], kBadgeNameWidth, name);
    m_image->badgeCount = static_cast<uint32_t>(++m_badgeCount);
    return true;
}

bool CLocalProcDB::AddGroupMember(uint32_t deviceRecordId, uint32_t groupMask, bool isMaster) {
    for (GroupMemberRecord& r : m_image->groupMembers) {
        if (r.deviceId != 0) continue;
        r.deviceId = isMaster ? 0 : DeviceId(m_cache, deviceRecordId);
        r.groupMask = groupMask;
        return true;
    }
    return false;
}

bool CLocalProcDB::AddDevice(uint32_t deviceRecordId, bool isMaster) {
    return ImageBuild::AddDevice(m_cache, *m_image, deviceRecordId, isMaster);
}

bool CLocalProcDB::AddInput(uint32_t deviceId, uint32_t triggerMask, uint8_t inputNumber) {
    return ImageBuild::AddInput(m_image->inputs, m_inputCount, deviceId, triggerMask, inputNumber);
}

bool CLocalProcDB::AddInputEntry(uint32_t deviceId, const std::string& inputName, uint8_t inputNumber,
                                 const std::string& typeName, uint32_t ownerRecordId) {
    return ImageBuild::AddInputEntry(m_cache, *m_image, deviceId, inputName, inputNumber, typeName,
                                     ownerRecordId);
}

void CLocalProcDB::ResolveRuleActionTargets(const std::map<uint32_t, int>& triggerSlots) {
    for (int slot = 0; slot < m_actionCount; ++slot) {
        ActionRecord& r = m_image->actions[slot];
        if (r.port != kPortRule) continue;
        CDWordArray rules;
        m_cache.GetIdList(r.target, Key::Devices, rules);
        uint32_t mask = 0;
        for (uint32_t rule : rules) {
            auto it = triggerSlots.find(rule);
            if (it != triggerSlots.end()) mask |= SlotBit(it->second);
        }
        r.target = mask;
    }
}
