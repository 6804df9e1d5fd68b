// Import of an RF reader master's image into the store.
#include <ctime>
#include <set>
#include <unordered_set>
#include <vector>

#include "core/cache.h"
#include "core/hextext.h"
#include "core/lock.h"
#include "core/log.h"
#include "core/numbers.h"
#include "core/records.h"
#include "core/storenames.h"
#include "core/storeread.h"
#include "core/texts.h"
#include "core/trace.h"
#include "image/events.h"
#include "image/imagecommon.h"
#include "image/import.h"
#include "image/importrefs.h"

namespace Ravik2 {

namespace {

// The instant of a local time. In the hour a daylight-saving change repeats, the earlier of
// the two instants, whichever the local clock showed last: a packed time names the same
// instant however often it is read, and packs back to the same local time.
std::time_t LocalInstant(const PackedTimeFields& f) {
    std::time_t chosen = -1, fallback = -1;
    for (int isDst : {1, 0, -1}) {
        std::tm tm{};
        tm.tm_year = f.year - 1900;
        tm.tm_mon = f.month - 1;
        tm.tm_mday = f.day;
        tm.tm_hour = f.hour;
        tm.tm_min = f.minute;
        tm.tm_sec = f.second;
        tm.tm_isdst = isDst;
        const std::time_t t = std::mktime(&tm);
        if (isDst < 0) fallback = t;  // a time the clock skips: as the C library moves it
        std::tm back{};
        // Only an instant that shows these fields again is one of this local time's.
        if (t == -1 || localtime_r(&t, &back) == nullptr || back.tm_hour != f.hour ||
            back.tm_min != f.minute || back.tm_mday != f.day)
            continue;
        if (chosen == -1 || t < chosen) chosen = t;
    }
    return chosen != -1 ? chosen : fallback;
}

// The "Expiry" value of an ExpiryRecord's packed local time: seconds since 1970, or 255 (no
// expiry) for day 0 and for fields no clock can show.
uint32_t ExpiryValue(CCache& cache, uint32_t master, uint32_t packed) {
    const PackedTimeFields f = UnpackTime(packed);
    if (f.day == 0) return kNoExpiry;
    if (f.month > 12 || f.hour > 23 || f.minute > 59 || f.second > 59) {
        TraceObject(cache, master, "Expiry 0x%08X is no valid time: the badge gets no expiry\n", packed);
        return kNoExpiry;
    }
    const std::time_t t = LocalInstant(f);
    if (t <= 0 || t > static_cast<std::time_t>(UINT32_MAX)) return kNoExpiry;
    return static_cast<uint32_t>(t);
}

// Whether a stored "Expiry" text means the expiry value an image gives: the same instant, or
// the same local time (an instant of the hour a daylight-saving change repeats), or no expiry
// (255, or none stored). A badge keeps what it holds then, byte for byte.
bool SameExpiry(CCache& cache, uint32_t badge, uint32_t expiry) {
    const uint32_t value =
        PeekText(cache, badge, Key::Expiry).empty() ? kNoExpiry : DWord(cache, badge, Key::Expiry);
    if (value == expiry) return true;
    return value != kNoExpiry && expiry != kNoExpiry &&
           ImageBuild::PackLocalTime(value) == ImageBuild::PackLocalTime(expiry);
}

// Milliseconds as the decimal seconds text of "Duration", exactly ("2.5", "5", "0.004").
std::string DurationText(uint32_t ms) {
    std::string text = std::to_string(ms / 1000);
    if (const uint32_t rest = ms % 1000) {
        char fraction[8];
        std::snprintf(fraction, sizeof fraction, ".%03u", rest);
        std::string digits = fraction;
        while (digits.back() == '0') digits.pop_back();
        text += digits;
    }
    return text;
}

// The hexadecimal text of an id without leading zeros.
std::string IdText(uint32_t id) {
    return StripLeadingZeros(UInt64ToHex12(id), true);
}

// The "LFId" text of an LF id: lower-case hexadecimal without leading zeros.
std::string LFIdText(uint16_t lfId) {
    char text[8];
    std::snprintf(text, sizeof text, "%x", lfId);
    return text;
}

const char* TypeNameOfCode(uint16_t code) {
    switch (code) {
        case 0:
            return RecordType::RfReader;
        case 1:
            return RecordType::IrReader;
        case 2:
            return RecordType::RfSlave;
        case 3:
            return RecordType::IoUnit;
        case 4:
            return RecordType::Rdu;
        case 5:
            return RecordType::LfSlave;
        case 6:
            return RecordType::Proximity;
        case 8:
            return RecordType::ProximityWiegand;
        case 9:
        case 10:
            return RecordType::LfMaster;
        case 11:
            return RecordType::Lf;
        case 13:
            return RecordType::Espa;
        default:
            return "";
    }
}

}  // namespace

CLocalProcImport::CLocalProcImport(CCache& cache, IImportDevices& devices, IPrompter* prompter,
                                   ImportPause pause)
    : CImageImport(cache, devices, prompter, std::move(pause)),
      m_ownImage(std::make_unique<LPImage>()),
      m_image(m_ownImage.get()) {
    m_header = &m_image->header;
}

CLocalProcImport::CLocalProcImport(CCache& cache, LPImage& block, IImportDevices& devices,
                                   IPrompter* prompter, ImportPause pause)
    : CImageImport(cache, devices, prompter, std::move(pause)), m_image(&block) {
    m_header = &m_image->header;
}

bool CLocalProcImport::ImportImage(uint32_t masterId, int importRules, int importBadges, int importBadgeNames,
                                   IImportProgress* window) {
    return Run(masterId, importRules, importBadges, importBadgeNames, window, false,
               reinterpret_cast<uint8_t*>(m_image), &m_image->header);
}

std::string CLocalProcImport::CheckImage() const {
    // A reference that does not resolve within the image would be pointed at the master, at
    // "By Location" or at "always".
    std::string why = CheckRFImage(*m_image);
    return why.empty() ? CheckRFReferences(*m_image) : why;
}

bool CLocalProcImport::Prepare(bool importRules) {
    return !importRules || DeleteMasterRecords(true);
}

int CLocalProcImport::RuleCount() const {
    return static_cast<int>(std::min<uint32_t>(m_image->triggerCount, kTriggerSlots));
}

void CLocalProcImport::ImportBadges(int importBadgeNames) {
    const int total = static_cast<int>(std::min<uint32_t>(m_image->badgeCount, kBadgeSlots));
    const int step = BeginBadges(total);
    m_badgesCreated = 0;
    for (int i = 0; i < total; ++i) {
        const BadgeRecord& record = m_image->badges[i];
        const std::string name = ReadFixed(m_image->badgeNames[i], kBadgeNameWidth);
        if (record.badgeId == 0)
            TraceObject(m_cache, m_master, "Badge record %d has no badge id: skipped\n", i);
        else
            ImportBadge(record, name, importBadgeNames);
        ProgressStep(i + 1, total, step);
    }
    EndBadges(m_badgesCreated, total);
}

bool CLocalProcImport::ImportBadge(const BadgeRecord& record, const std::string& name, int importBadgeNames) {
    // A new badge is made whole under the store's lock: a snapshot sees it whole or not at all.
    CLPSingleLock lock;
    if (!LockStore(lock, "CLocalProcImport::ImportBadges")) return false;
    // A record of another kind holding the id was refused before the import began.
    uint32_t badge = FindImageBadge(record.badgeId);
    const bool stored = badge != 0;
    if (badge == 0) {
        badge = m_cache.CreateRecord(RecordType::Badge);
        if (badge != 0) {
            ++m_badgesCreated;
            m_cache.SetString(badge, Key::Neuron, UInt64ToHex12(record.badgeId));
            m_cache.SetString(badge, Key::Name, name);
        }
    } else if (importBadgeNames) {
        m_cache.SetString(badge, Key::Name, name);
    }
    if (badge != 0) {
        const uint32_t expiry =
            record.expirySlot < static_cast<uint32_t>(kExpirySlots)
                ? ExpiryValue(m_cache, m_master, m_image->expiries[record.expirySlot].expiry)
                : kNoExpiry;
        if (!stored || !SameExpiry(m_cache, badge, expiry)) m_cache.SetULong(badge, Key::Expiry, expiry);
        AddToBadgeLists(badge, record.triggerMask);
    }
    return badge != 0;
}

void CLocalProcImport::ImportRules() {
    const int count = RuleCount();
    const uint32_t usedActions = UsedActions();
    // The time frames the imported rules and actions name, in slot order, so a new build gives
    // them the same order; a frame no mask names gets no record.
    uint32_t usedZones = 0;
    const auto useZones = [&usedZones](uint16_t mask) {
        if (mask != kTimeZoneAlways) usedZones |= mask;
    };
    for (int i = 0; i < count; ++i) useZones(m_image->triggers[i].timeZoneMask);
    for (int a = 0; a < kActionSlots; ++a)
        if (usedActions >> a & 1u) useZones(m_image->actions[a].timeZoneMask);
    for (int k = 0; k < kTimeZoneSlots; ++k)
        if (usedZones >> k & 1u) ResolveTimeZone(k);
    ResolveInOrder(usedActions);
    // The actions the rules fire, in slot order (an action no rule fires is not imported).
    for (int a = 0; a < kActionSlots; ++a)
        if (usedActions >> a & 1u) ImportAction(a);

    std::map<int, uint32_t> ruleMap;
    for (int i = 0; i < count; ++i) {
        const TriggerRecord& t = m_image->triggers[i];
        const uint32_t rule =
            CreateRule(RecordType::Trigger, t, m_image->triggerMessages[i], m_image->triggerHoldTimes[i]);
        if (rule == 0) continue;
        ruleMap[i] = rule;

        CDWordArray outputs;
        for (int a = 0; a < kActionSlots; ++a)
            if (t.actionsMask >> a & 1u)
                if (const uint32_t action = ImportAction(a)) outputs.push_back(action);
        m_cache.SetIdList(rule, Key::Outputs, outputs);

        if (t.event == EVENT_LF) {
            const int index = FindLFDevice(t.eventData);
            SetLFSource(rule, t, index >= 0 ? CreateLFDevice(index) : 0);
        } else {
            SetTargetDevices(t.source, m_master, rule);
        }
        if (t.event == EVENT_INPUT)
            SetInputDevices(rule, i, m_image->inputs, [this, i](uint32_t deviceId, uint32_t& record) {
                record = ResolveDevice(deviceId);
                if (record == 0) {
                    // As (0, n) it would read as the master's own input n.
                    TraceObject(m_cache, m_master,
                                "Input of device id %08X in trigger %d left out: no such device\n", deviceId,
                                i);
                    return false;
                }
                m_cache.SetInt(record, Key::InputEnable, 1);
                return true;
            });
        SetTimeZones(t.timeZoneMask, rule);
        SetObjects(rule, i);
    }
    ImportRuleActionTargets(m_master, ruleMap);
}

uint32_t CLocalProcImport::ImportAction(int slot) {
    // Made whole under the store's lock: a snapshot (a save) sees the record whole or not at all.
    CLPSingleLock lock;
    if (!LockStore(lock, "CLocalProcImport::ImportAction")) return 0;
    if (m_actionsCreated >> slot & 1u) return m_actions[slot];
    m_actionsCreated |= 1u << slot;
    const ActionRecord& r = m_image->actions[slot];
    TraceObject(m_cache, m_master,
                "Add action:\n\tSource [%d]\n\tAction %d\n\tDuration [%d]\n\tPort [%d]\n\tSource [%d]\n",
                static_cast<int>(r.target), r.action, static_cast<int>(r.durationMs), r.port,
                static_cast<int>(r.target));
    const uint32_t action = m_cache.CreateRecord(RecordType::Output);
    m_actions[slot] = action;
    if (action == 0) return 0;
    m_cache.SetString(action, Key::Name, ActionName(slot, r));
    m_cache.SetInt(action, Key::Port, r.port);
    m_cache.SetULong(action, Key::Master, m_master);
    m_cache.SetInt(action, Key::Action, r.action);
    m_cache.SetString(action, Key::Duration, DurationText(r.durationMs));
    if (r.port == kPortRule)
        m_cache.SetULong(action, Key::Devices, r.target);  // a rule-slot mask until the rules exist
    else
        SetTargetDevices(r.target, m_master, action);
    SetTimeZones(r.timeZoneMask, action);
    return action;
}

uint32_t CLocalProcImport::UsedActions() const {
    uint32_t used = 0;
    for (int i = 0; i < RuleCount(); ++i) used |= m_image->triggers[i].actionsMask;
    return used;
}

void CLocalProcImport::NamedDevices(uint32_t usedActions, std::set<uint32_t>& devices,
                                    std::set<uint32_t>& groups) const {
    const auto note = [&](uint32_t word) {
        // A word with neither flag is one device's id, whether the device table lists it or not.
        if (IsDeviceWord(word) || (word != 0 && !(word & kTargetByLocation)))
            devices.insert(word);
        else if ((word & kTargetByLocation) == kTargetGroupFlag)
            groups.insert(word & kGroupMaskBits);  // bit 31 without bit 30: a group mask
    };
    const int count = RuleCount();
    for (int a = 0; a < kActionSlots; ++a)
        if ((usedActions >> a & 1u) && m_image->actions[a].port != kPortRule)
            note(m_image->actions[a].target);
    uint32_t inputRules = 0;
    for (int i = 0; i < count; ++i) {
        const TriggerRecord& t = m_image->triggers[i];
        if (t.event != EVENT_LF) note(t.source);
        const int lf = t.event == EVENT_LF ? FindLFDevice(t.eventData) : -1;
        if (lf >= 0 && m_image->devices[lf].deviceId != 0) devices.insert(m_image->devices[lf].deviceId);
        if (t.event == EVENT_INPUT) inputRules |= 1u << i;
    }
    for (const InputRecord& input : m_image->inputs)
        if ((input.triggerMask & inputRules) && input.inputNumber != kInputUnused && input.deviceId != 0)
            devices.insert(input.deviceId);
    for (uint32_t mask : groups)
        for (const GroupMemberRecord& member : m_image->groupMembers)
            if (mask != 0 && (member.groupMask & mask) == mask && member.deviceId != 0)
                devices.insert(member.deviceId);
}

void CLocalProcImport::ResolveInOrder(uint32_t usedActions) {
    std::set<uint32_t> devices, groups;
    NamedDevices(usedActions, devices, groups);
    // Devices in the order of the image's device table, then groups by bit.
    const int entries = static_cast<int>(std::min<uint32_t>(m_image->deviceCount, kRfDeviceSlots));
    for (int n = 0; n < entries; ++n) {
        const DeviceRecord& d = m_image->devices[n];
        if (!(d.flags & 1u) && devices.count(d.deviceId)) ResolveDevice(d.deviceId);
    }
    for (uint32_t mask : groups) ResolveGroup(mask);
}

uint32_t CLocalProcImport::ResolveDevice(uint32_t deviceId) {
    if (deviceId == 0) return m_master;
    const auto cached = m_deviceCache.find(deviceId);
    if (cached != m_deviceCache.end()) return cached->second;
    // A record of another kind holding the id was refused before the import began; should one
    // be there all the same, no device is made beside it.
    uint32_t id = FindImageDevice(deviceId);
    if (id == 0 && m_cache.FindByNeuron(uint64_t{deviceId}) == 0) id = CreateSlave(deviceId, m_master);
    m_deviceCache[deviceId] = id;
    return id;
}

uint32_t CLocalProcImport::FindImageDevice(uint32_t deviceId) {
    const uint32_t exact = m_cache.FindByNeuron(uint64_t{deviceId});
    if (IsBusDevice(exact)) return exact;
    if (deviceId == 0) return 0;
    if (!m_deviceLowBits) {
        // The stored devices by the low 32 bits of their ids, in store order.
        m_deviceLowBits.emplace();
        for (const char* type : kDeviceTypeNames)
            for (uint32_t id : OfType(m_cache, type))
                if (IsBusDevice(id))
                    (*m_deviceLowBits)[static_cast<uint32_t>(HexToUInt64(Text(m_cache, id, Key::Neuron)))]
                        .push_back(id);
    }
    const auto found = m_deviceLowBits->find(deviceId);
    if (found == m_deviceLowBits->end()) return 0;
    // Two masters' devices may end alike; a device of this master is the one its image means.
    for (uint32_t id : found->second)
        if (DWord(m_cache, id, Key::MasterId) == m_master) return id;
    return found->second.front();
}

std::string CLocalProcImport::CheckHolders(bool importRules, bool importBadges) {
    if (importBadges)
        if (std::string why = CheckBadgeHolders(m_image->badges, m_image->badgeCount); !why.empty())
            return why;
    if (!importRules) return {};
    std::set<uint32_t> devices, groups;
    NamedDevices(UsedActions(), devices, groups);
    for (uint32_t id : devices) {
        const uint32_t holder = m_cache.FindByNeuron(uint64_t{id});
        char idText[16];
        std::snprintf(idText, sizeof idText, "%08X", id);
        if (holder != 0 && !IsBusDevice(holder) && FindImageDevice(id) == 0)
            return HeldText(IDS_HELD_BY_DEVICE, idText, holder);
        if (std::string foreign = ForeignDeviceText(idText, FindImageDevice(id)); !foreign.empty())
            return foreign;
    }
    // A standalone LF device is known by its LF id alone.
    for (int i = 0; i < RuleCount(); ++i) {
        const int lf =
            m_image->triggers[i].event == EVENT_LF ? FindLFDevice(m_image->triggers[i].eventData) : -1;
        if (lf < 0 || (m_image->devices[lf].typeCode != 7 && m_image->devices[lf].typeCode != 11)) continue;
        const uint32_t holder = m_cache.FindByNeuron(m_image->devices[lf].lfId);
        if (holder != 0 && !IsDeviceRecordId(m_cache, holder))
            return HeldText(IDS_HELD_BY_DEVICE, LFIdText(m_image->devices[lf].lfId), holder);
    }
    return {};
}

uint32_t CLocalProcImport::ResolveGroup(uint32_t groupMask) {
    return CImageImport::ResolveGroup(groupMask, m_image->groupMembers, RecordType::RfReader,
                                      [this](uint32_t deviceId) { return ResolveDevice(deviceId); });
}

void CLocalProcImport::SetTargetDevices(uint32_t target, uint32_t masterId, uint32_t recordId) {
    m_master = masterId;
    uint32_t devices = 0;
    if (IsDeviceWord(target))
        devices = ResolveDevice(target);
    else if (target == kSourceAnyDevice)
        devices = kSourceAnyDevice;
    else if (target & 0x40000000u)
        devices = 255;  // by location
    else if (target == 0)
        devices = masterId;
    else if (!(target & kTargetGroupFlag))
        devices = ResolveDevice(target);
    else if ((devices = ResolveGroup(target & kGroupMaskBits)) == 0)
        return;
    m_cache.SetULong(recordId, Key::Devices, devices);
}

void CLocalProcImport::SetTimeZones(uint16_t mask, uint32_t recordId) {
    // "Always" is a rule without time frames: the builder turns an empty list into 0xFFFF.
    const CDWordArray zones = mask != kTimeZoneAlways ? TimeZonesOfMask(mask, 0) : CDWordArray();
    m_cache.SetIdList(recordId, Key::TimeZone, zones);
}

bool CLocalProcImport::IsDeviceWord(uint32_t word) const {
    if (word == 0 || word == kSourceAnyDevice || word == kTargetByLocation) return false;
    std::string typeName, name;
    return GetDeviceInfo(word, typeName, name) >= 0;
}

int CLocalProcImport::GetDeviceInfo(uint32_t deviceId, std::string& typeName, std::string& name) const {
    const int entries = static_cast<int>(std::min<uint32_t>(m_image->deviceCount, kRfDeviceSlots));
    for (int n = 0; n < entries; ++n) {
        const DeviceRecord& d = m_image->devices[n];
        if (d.deviceId == 0xFFFFFFFFu) return -1;
        if (d.flags & 1u) continue;  // an input entry names its device's input, not a device
        if (d.deviceId != deviceId) continue;
        name = ReadFixed(d.name, kDeviceNameWidth);
        typeName = TypeNameOfCode(d.typeCode);
        return n;
    }
    return -1;
}

uint32_t CLocalProcImport::CreateSlave(uint32_t deviceId, uint32_t masterId) {
    // Made whole under the store's lock: a snapshot (a save) sees the record whole or not at all.
    CLPSingleLock lock;
    if (!LockStore(lock, "CLocalProcImport::CreateSlave")) return 0;
    TraceObject(m_cache, masterId, "Create slave id %lu\n", static_cast<unsigned long>(deviceId));
    std::string typeName, name;
    const int index = GetDeviceInfo(deviceId, typeName, name);
    if (index < 0) {
        TraceObject(m_cache, masterId, "Fail to create slave.No device type\n");
        return 0;
    }
    if (typeName.empty()) return 0;
    if (typeName == RecordType::LfMaster) return CreateLFDevice(index);
    const uint32_t id = m_cache.CreateRecord(typeName);
    if (id == 0) return 0;
    m_cache.SetString(id, Key::Neuron, UInt64ToHex12(deviceId));
    m_cache.SetString(id, Key::Name, name + " [" + IdText(deviceId) + "]");
    m_cache.SetULong(id, Key::MasterId, masterId);
    if (typeName == RecordType::LfSlave) {
        // An LF slave also carries its LF id; only an LF master can be a Wiegand one.
        m_cache.SetString(id, Key::LFId, LFIdText(m_image->devices[index].lfId));
        m_cache.SetInt(id, Key::Wiegand, 0);
    }
    m_devices.CreateDevice(id, 1);
    return id;
}

uint32_t CLocalProcImport::CreateLFDevice(int index) {
    // Made whole under the store's lock: a snapshot (a save) sees the record whole or not at all.
    CLPSingleLock lock;
    if (!LockStore(lock, "CLocalProcImport::CreateLFDevice")) return 0;
    if (index < 0 || index >= kRfDeviceSlots) return 0;
    const DeviceRecord& d = m_image->devices[index];
    const std::string lfText = LFIdText(d.lfId);
    switch (d.typeCode) {
        case 7:
        case 11: {
            // A standalone LF device is known by its LF id alone.
            uint32_t id = m_cache.FindByNeuron(uint64_t{d.lfId});
            if (id != 0) return IsDeviceRecordId(m_cache, id) ? id : 0;
            id = m_cache.CreateRecord(RecordType::Lf);
            if (id == 0) return 0;
            m_cache.SetString(id, Key::Neuron, lfText);
            m_cache.SetString(id, Key::Name, std::string(RecordType::Lf) + " [" + lfText + "]");
            return id;
        }
        case 5:
        case 9:
        case 10: {
            if (d.deviceId == 0) return 0;  // the master's own id: no LF device
            uint32_t id = FindImageDevice(d.deviceId);
            if (id != 0) return id;
            // Another kind of record holds the id (such an import is refused before it begins).
            if (m_cache.FindByNeuron(uint64_t{d.deviceId}) != 0) return 0;
            const char* type = d.typeCode == 5 ? RecordType::LfSlave : RecordType::LfMaster;
            id = m_cache.CreateRecord(type);
            if (id == 0) return 0;
            m_cache.SetString(id, Key::Neuron, UInt64ToHex12(d.deviceId));
            m_cache.SetString(id, Key::LFId, lfText);
            m_cache.SetInt(id, Key::Wiegand, d.typeCode == 9 ? 1 : 0);
            m_cache.SetString(id, Key::Name, std::string(type) + " [" + IdText(d.deviceId) + "]");
            // A device entry of the image is a device on this master's bus.
            m_cache.SetULong(id, Key::MasterId, m_master);
            m_devices.CreateDevice(id, 1);
            return id;
        }
        default:
            return 0;
    }
}

int CLocalProcImport::FindLFDevice(uint32_t lfId) const {
    if (IsReservedLFId(lfId)) return -1;
    const int entries = static_cast<int>(std::min<uint32_t>(m_image->deviceCount, kRfDeviceSlots));
    for (int n = 0; n < entries; ++n) {
        const DeviceRecord& d = m_image->devices[n];
        // The builder writes the low 8 bits of an LF master's or LF unit's LF id into a rule.
        if (IsLfSourceEntry(d) && (d.lfId & 0xFFu) == lfId) return n;
    }
    return -1;
}

void CLocalProcImport::ImportRuleActionTargets(uint32_t masterId, const std::map<int, uint32_t>& ruleMap) {
    CDWordArray actions;
    m_cache.GetOutputs(masterId, actions);
    for (uint32_t action : actions) {
        if (action == 0) continue;
        int port = 0;
        m_cache.GetInt(action, Key::Port, port);
        if (port != kPortRule) continue;
        uint32_t mask = 0;
        m_cache.GetDWord(action, Key::Devices, mask);
        CDWordArray rules;
        for (int b = 0; b < 32; ++b) {
            if (!(mask >> b & 1u)) continue;
            const auto it = ruleMap.find(b);
            if (it != ruleMap.end()) rules.push_back(it->second);
        }
        m_cache.SetIdList(action, Key::Devices, rules);
    }
}

}  // namespace Ravik2
