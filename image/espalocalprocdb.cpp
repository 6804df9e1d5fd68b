#include "image/espalocalprocdb.h"

#include <strings.h>

#include <cstring>
#include <optional>

#include "core/cache.h"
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

constexpr char kImageFile[] = "ESPALocalProc.bin";

}  // namespace

CEspaLocalProcDB::CEspaLocalProcDB(CCache& cache)
    : m_cache(cache),
      m_image(std::make_unique<EspaLPImage>()),
      m_import(std::make_unique<CEspaLocalProcImport>(cache, *m_image, NoImportDevices(), nullptr)) {
    std::memset(m_image.get(), 0, sizeof(EspaLPImage));
}

CEspaLocalProcDB::CEspaLocalProcDB(CCache& cache, IImportDevices& devices, IPrompter* prompter,
                                   ImportPause pause)
    : m_cache(cache),
      m_image(std::make_unique<EspaLPImage>()),
      m_import(std::make_unique<CEspaLocalProcImport>(cache, *m_image, devices, prompter, std::move(pause))) {
    std::memset(m_image.get(), 0, sizeof(EspaLPImage));
}

CEspaLocalProcDB::~CEspaLocalProcDB() = default;

bool CEspaLocalProcDB::ImportImage(uint32_t masterId, int importRules, int importBadges, int importBadgeNames,
                                   IImportProgress* window) {
    return m_import->ImportImage(masterId, importRules, importBadges, importBadgeNames, window);
}

int CEspaLocalProcDB::ReadHolidays() {
    return m_import->ReadHolidays();
}

// What the tables of an ESPA image add to the shared ones.
struct CEspaLocalProcDB::BuildContext : ImageBuild::BuildContext {
    explicit BuildContext(std::string& error) : ImageBuild::BuildContext(error, "ESPA LP") {}

    std::map<uint32_t, uint32_t> pagerRules;      // pager record id -> mask of its rules' slots
    std::map<uint32_t, uint32_t> pagerFirstRule;  // pager record id -> the first rule that pages it
};

std::string CEspaLocalProcDB::BuildImage(uint32_t masterId, std::string& errorText) {
    if (!Build(masterId, errorText)) return {};
    return ImageBuild::SaveImage(m_cache, masterId, m_folder,
                                 {kImageFile, m_image.get(), sizeof(EspaLPImage), "ESPALP"}, "ESPA LP",
                                 errorText);
}

bool CEspaLocalProcDB::Build(uint32_t masterId, std::string& errorText) {
    m_masterId = masterId;
    BuildContext build(errorText);
    const auto tables = [&] {
        if (!WriteDevices(build)) return false;
        WriteTimeFrames(build);
        build.names.emplace(m_cache, &DeviceKey);
        build.refs.emplace(m_cache, masterId, true);
        return WriteRules(build) && WriteBadges(build) && WriteInputs(build) && WritePagers(build);
    };
    return BuildTables(m_cache, masterId, build,
                       {m_image->header, [this] { return WriteHolidays(); }, tables});
}

// Every RF reader master with its slaves.
bool CEspaLocalProcDB::WriteDevices(BuildContext& build) {
    CCache& cache = m_cache;
    CDWordArray readers;
    cache.GetIdsOfType(RecordType::RfReader, readers);
    for (uint32_t reader : readers) {
        CDWordArray devices;
        cache.GetSlaves(reader, devices);
        TraceObject(m_cache, reader, "Number of slave devices is %d", static_cast<int>(devices.size()));
        devices.push_back(reader);
        for (uint32_t device : devices) {
            if (build.badEntry == 0 && !DeviceEntryRefusal(cache, device).empty()) build.badEntry = device;
            if (LacksEntryId(cache, device, false)) {
                // Its 0 would be a free slot; a rule that names it is refused.
                TraceObject(m_cache, m_masterId, "Device %s has no Device ID: left out of the image",
                            Name(cache, device).c_str());
                continue;
            }
            uint32_t mask = 0;
            for (size_t n = 0; n < build.groups.size(); ++n)
                if (cache.IsInGroup(build.groups[n], device)) mask |= 1u << n;
            if (!AddGroupMember(device, mask, false))
                return build.Fail(FullText(IDS_GROUP_MEMBERS_EXCEEDED, kEspaGroupMemberSlots));
            if (!AddDevice(device, false))
                return build.Fail(FullText(IDS_DEVICES_EXCEEDED, kEspaDeviceSlots));
        }
    }
    return true;
}

// The built-in default zone in slot 0 (id 0), then the store's time frames. A frame without a
// slot keeps -1, which refuses the build only when a rule names it.
void CEspaLocalProcDB::WriteTimeFrames(BuildContext& build) {
    CCache& cache = m_cache;
    build.zoneSlots.emplace(0, AddTimeZone(0, 86399, 127, 0));
    CDWordArray zones;
    cache.GetIdsOfType(RecordType::TimeZone, zones);
    for (uint32_t zone : zones) {
        int slot = AddStoredFrame(cache, m_image->header.timeZones, zone);
        if (slot == kFrameUnwritable)
            TraceObject(m_cache, m_masterId, "Time frame %s gets no slot: the image cannot hold its values",
                        Name(cache, zone).c_str());
        else if (slot < 0)
            TraceObject(m_cache, m_masterId, "Time frame %s gets no slot: all %d are taken",
                        Name(cache, zone).c_str(), kEspaTimeZoneUser);
        build.zoneSlots.emplace(zone, slot);
    }
}

bool CEspaLocalProcDB::WriteRules(BuildContext& build) {
    CDWordArray rules;
    m_cache.GetTriggers(m_masterId, rules);
    TraceObject(m_cache, m_masterId, "Number of triggers is %d", static_cast<int>(rules.size()));
    for (uint32_t rule : rules)
        if (!WriteRule(build, rule)) return false;
    return true;
}

bool CEspaLocalProcDB::WriteRule(BuildContext& build, uint32_t rule) {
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

    if (std::string refusal = RuleReferenceRefusal(*build.refs, rule, event, nullptr); !refusal.empty())
        return build.Fail(refusal);

    RuleSource from;
    from.eventData = static_cast<uint8_t>(eventDataValue);
    from.source = event == EVENT_LF ? static_cast<uint32_t>(eventDataValue) : 0;
    // An LF device that the device table has no room for refuses the build.
    const auto addLfDevice = [&](uint32_t lf) {
        return AddDevice(lf, false) || build.Fail(FullText(IDS_DEVICES_EXCEEDED, kEspaDeviceSlots));
    };
    const BuildStep step = event == EVENT_LF ? LfRuleSource(m_cache, m_masterId, rule, addLfDevice, from)
                                             : DeviceRuleSource(build, rule, from);
    if (step != BuildStep::Written) return step == BuildStep::LeftOut;
    if (event == EVENT_LF)
        if (std::string refusal = LfRuleRefusal(cache, rule, from.lfDevice); !refusal.empty())
            return build.Fail(refusal);
    uint16_t zoneMask = 0;
    if (!ZoneMaskOf(build, rule, zoneMask)) return false;
    int slot = AddTrigger(event, from.isGroup, from.eventData, from.source, 0, zoneMask, message,
                          static_cast<uint16_t>(holdTime));
    if (slot < 0) return build.Fail(FullText(IDS_RULES_EXCEEDED, kTriggerSlots));
    const uint32_t bit = SlotBit(slot);

    CDWordArray pagerIds, pagers;
    cache.GetIdList(rule, Key::EspaPagers, pagerIds);
    cache.ExpandGroups(pagerIds, pagers);
    for (uint32_t pager : pagers) {
        build.pagerRules[pager] |= bit;
        build.pagerFirstRule.try_emplace(pager, rule);
    }
    std::string refusal = AddRuleBadgesAndInputs(cache, m_masterId, rule, event, eventDataValue, bit,
                                                 build.badges, build.inputs, *build.names);
    return refusal.empty() || build.Fail(refusal);
}

// Any device, the interface itself (no device, or the interface), a device's
// key or a device group's bit.
BuildStep CEspaLocalProcDB::DeviceRuleSource(BuildContext& build, uint32_t rule, RuleSource& from) {
    CCache& cache = m_cache;
    const uint32_t first = FirstId(cache, rule, Key::Devices, 0);
    if (first == kSourceAnyDevice) {
        from.source = kSourceAnyDevice;
    } else if (first == 0 || first == m_masterId) {
        from.source = 0;
    } else if (std::string refusal = build.refs->Device(rule, first, *build.names); !refusal.empty()) {
        // A deleted device or group would read as 0, the interface itself; a device of no RF
        // reader master is not in the image.
        build.Fail(refusal);
        return BuildStep::Refused;
    } else if (cache.IsProgramId(first, RecordType::Group)) {
        auto it = build.groupBits.find(first);
        if (it == build.groupBits.end()) {
            build.Fail(FormatResourceString(IDS_FOREIGN_RULE_GROUP, {Name(cache, first), Name(cache, rule)}));
            return BuildStep::Refused;
        }
        from.source = 1u << it->second;
        from.isGroup = true;
    } else {
        from.source = GetDeviceKey(first);
    }
    return BuildStep::Written;
}

// The default frame (id 2) means the built-in zone alone, whatever else the list names.
// Otherwise a frame without a slot refuses the build: the rule would run at times the frame
// does not allow.
bool CEspaLocalProcDB::ZoneMaskOf(BuildContext& build, uint32_t rule, uint16_t& mask) {
    if (std::string refusal = build.refs->TimeFrames(rule); !refusal.empty()) return build.Fail(refusal);
    CDWordArray ruleZones;
    m_cache.GetIdList(rule, Key::TimeZone, ruleZones);
    uint32_t zoneMask = 0;
    uint32_t unslotted = 0;  // the first named frame without a slot
    for (uint32_t zone : ruleZones) {
        if (zone == kDefaultTimeZoneId) {
            zoneMask = 1;
            unslotted = 0;
            break;
        }
        auto it = build.zoneSlots.find(zone);
        if (it == build.zoneSlots.end()) continue;
        if (it->second < 0) {
            if (unslotted == 0) unslotted = zone;
        } else {
            zoneMask |= SlotBit(it->second);
        }
    }
    if (unslotted != 0)
        return build.Fail(
            UnslottedFrameText(m_cache, rule, unslotted, build.zoneSlots[unslotted], kEspaTimeZoneUser));
    mask = static_cast<uint16_t>(zoneMask);
    return true;
}

bool CEspaLocalProcDB::WriteBadges(BuildContext& build) {
    const auto add = [this](uint32_t badgeId, uint32_t mask, const std::string& name,
                            uint32_t /*expirySlot*/) { AddBadge(badgeId, mask, name); };
    std::string refusal =
        ImageBuild::WriteBadges(m_cache, m_masterId, build.badges, m_expiries, m_image->expiries, add);
    return refusal.empty() || build.Fail(refusal);
}

// Inputs, by device record id, then input number.
bool CEspaLocalProcDB::WriteInputs(BuildContext& build) {
    CCache& cache = m_cache;
    for (InputRecord& input : m_image->inputs) input.inputNumber = kInputUnused;
    for (const auto& [key, mask] : build.inputs) {
        auto device = static_cast<uint32_t>(key >> 32);
        auto number = static_cast<uint32_t>(key);
        std::string inputName, type;
        cache.GetStdString(device, Ravik2::Key::InputName(static_cast<uint64_t>(number) + 1), inputName);
        cache.GetProgramId(type, device);
        uint32_t deviceKey = GetDeviceKey(device);
        if (!AddInput(deviceKey, mask, static_cast<uint8_t>(number)))
            return build.Fail(FullText(IDS_INPUTS_EXCEEDED, kInputsUsable));
        uint32_t id = device == m_masterId ? 0 : deviceKey;
        if (!AddInputEntry(id, inputName, static_cast<uint8_t>(number), type, device))
            return build.Fail(FullText(IDS_DEVICES_EXCEEDED, kEspaDeviceSlots));
    }
    return true;
}

// The pagers that rules page, each with the mask of those rules and the built-in zone.
bool CEspaLocalProcDB::WritePagers(BuildContext& build) {
    CCache& cache = m_cache;
    CDWordArray pagers;
    cache.GetIdsOfType(RecordType::Pager, pagers);
    TraceObject(m_cache, m_masterId, "Number of Pagers is %d", static_cast<int>(pagers.size()));
    for (uint32_t pager : pagers) {
        auto it = build.pagerRules.find(pager);
        if (it == build.pagerRules.end()) continue;
        std::string neuron;
        cache.GetNeuron(neuron, pager);
        uint32_t number = 0;
        if (!neuron.empty() && !PagerNumber(neuron, number))
            return build.Fail(FormatResourceString(
                PagerNumberTooLarge(neuron) ? IDS_PAGER_NUMBER_TOO_LARGE : IDS_BAD_PAGER_NUMBER,
                {neuron, Name(cache, pager)}));
        // None stored, or 0 ("no number"): the interface would page number 0.
        if (number == 0)
            return build.Fail(FormatResourceString(
                IDS_PAGER_WITHOUT_NUMBER, {Name(cache, pager), Name(cache, build.pagerFirstRule[pager])}));
        if (AddPager(number, it->second, static_cast<uint16_t>(SlotBit(build.zoneSlots[0]))) < 0)
            return build.Fail(FullText(IDS_PAGERS_EXCEEDED, kPagerSlots));
    }
    return true;
}

std::string CEspaLocalProcDB::GetEventName(int code) {
    return Ravik2::GetEventName(code);
}
std::string CEspaLocalProcDB::GetEventDataName(int code, int value) {
    return Ravik2::GetEventDataName(code, value);
}
void CEspaLocalProcDB::GetEventDataValues(int code, std::vector<std::string>& values) {
    Ravik2::GetEventDataValues(code, values);
}

uint32_t CEspaLocalProcDB::GetDeviceKey(uint32_t recordId) {
    return recordId == 0 ? 0 : DeviceKey(m_cache, recordId);
}

void CEspaLocalProcDB::BuildDeviceKeyMap() {
    CDWordArray masters;
    m_cache.GetMasters(masters);
    for (uint32_t master : masters) {
        CDWordArray devices{master};
        m_cache.GetSlaves(master, devices);
        for (uint32_t device : devices)
            if (device != 0) m_deviceKeys[GetDeviceKey(device)] = device;
    }
}

std::string CEspaLocalProcDB::WriteHolidays() {
    return ImageBuild::WriteHolidays(m_cache, m_image->header.holidays,
                                     m_holidayYear != 0 ? m_holidayYear : CurrentYear());
}

int CEspaLocalProcDB::FindFreeTimeZone() const {
    return ImageBuild::FindFreeTimeZone(m_image->header.timeZones);
}

int CEspaLocalProcDB::AddTimeZone(uint32_t start, uint32_t end, uint8_t days, uint8_t holidayTypes) {
    return ImageBuild::AddTimeZone(m_image->header.timeZones, start, end, days, holidayTypes);
}

int CEspaLocalProcDB::AddPager(uint32_t pagerNumber, uint32_t ruleMask, uint16_t timeZoneMask) {
    if (m_pagerCount >= kPagerSlots) return -1;
    PagerRecord& r = m_image->pagers[m_pagerCount];
    r = PagerRecord{};
    r.pagerNumber = pagerNumber;
    r.timeZoneMask = timeZoneMask;
    r.ruleMask = ruleMask;
    return m_pagerCount++;
}

int CEspaLocalProcDB::FindFreeTrigger() const {
    return ImageBuild::FindFreeTrigger(*m_image);
}

int CEspaLocalProcDB::AddTrigger(uint8_t event, bool isGroup, uint8_t eventData, uint32_t source,
                                 uint32_t actions, uint16_t timeZoneMask, const std::string& message,
                                 uint16_t holdTime) {
    return ImageBuild::AddTrigger(*m_image, event, isGroup, eventData, source, actions, timeZoneMask, message,
                                  holdTime);
}

uint32_t CEspaLocalProcDB::GetExpirySlot(uint32_t badgeRecordId) {
    return m_expiries.SlotOf(m_cache, badgeRecordId);
}

void CEspaLocalProcDB::SetExpiry(int slot, uint32_t packedTime) {
    ImageBuild::SetExpiry(m_image->expiries, slot, packedTime);
}

bool CEspaLocalProcDB::AddBadge(uint32_t badgeId, uint32_t ruleMask, const std::string& name) {
    if (m_badgeCount >= kBadgeSlots) return false;
    m_image->badges[m_badgeCount] = EspaBadgeRecord{badgeId, ruleMask};
    CopyFixed(m_image->badgeNames[m_badgeCount], kBadgeNameWidth, name);
    m_image->badgeCount = static_cast<uint32_t>(++m_badgeCount);
    return true;
}

bool CEspaLocalProcDB::AddInput(uint32_t deviceKey, uint32_t ruleMask, uint8_t inputNumber) {
    return ImageBuild::AddInput(m_image->inputs, m_inputCount, deviceKey, ruleMask, inputNumber);
}

int CEspaLocalProcDB::FindFreeGroupMember() const {
    for (int slot = 0; slot < kEspaGroupMemberSlots; ++slot)
        if (m_image->groupMembers[slot].deviceId == 0) return slot;
    return -1;
}

bool CEspaLocalProcDB::AddGroupMember(uint32_t deviceRecordId, uint32_t groupMask, bool isMaster) {
    int slot = FindFreeGroupMember();
    if (slot < 0) return false;
    m_image->groupMembers[slot] =
        GroupMemberRecord{isMaster ? 0 : DeviceId(m_cache, deviceRecordId), groupMask};
    return true;
}

bool CEspaLocalProcDB::AddDevice(uint32_t deviceRecordId, bool isMaster) {
    return ImageBuild::AddDevice(m_cache, *m_image, deviceRecordId, isMaster);
}

bool CEspaLocalProcDB::AddInputEntry(uint32_t id, const std::string& inputName, uint8_t inputNumber,
                                     const std::string& typeName, uint32_t ownerRecordId) {
    return ImageBuild::AddInputEntry(m_cache, *m_image, id, inputName, inputNumber, typeName, ownerRecordId);
}
