// Import of an ESPA interface master's image into the store. It links the image to the badges
// and devices the store holds and creates rules, time frames, holidays, groups and pagers.
#include <set>

#include "core/cache.h"
#include "core/hextext.h"
#include "core/lock.h"
#include "core/log.h"
#include "core/records.h"
#include "core/storenames.h"
#include "core/texts.h"
#include "core/trace.h"
#include "image/events.h"
#include "image/import.h"
#include "image/importrefs.h"

namespace Ravik2 {

namespace {

// The device key of a "Neuron" text: its last 6 characters read as hexadecimal.
uint32_t DeviceKey(const std::string& neuron) {
    const std::string tail = neuron.size() > 6 ? neuron.substr(neuron.size() - 6) : neuron;
    return static_cast<uint32_t>(HexToUInt64(tail));
}

// The store id of a pager number: pagers keep their number as decimal digits in "Neuron".
uint64_t PagerNeuron(const std::string& digits) {
    return HexToUInt64(digits);
}

}  // namespace

CEspaLocalProcImport::CEspaLocalProcImport(CCache& cache, IImportDevices& devices, IPrompter* prompter,
                                           ImportPause pause)
    : CImageImport(cache, devices, prompter, std::move(pause)),
      m_ownImage(std::make_unique<EspaLPImage>()),
      m_image(m_ownImage.get()) {
    m_header = &m_image->header;
}

CEspaLocalProcImport::CEspaLocalProcImport(CCache& cache, EspaLPImage& block, IImportDevices& devices,
                                           IPrompter* prompter, ImportPause pause)
    : CImageImport(cache, devices, prompter, std::move(pause)), m_image(&block) {
    m_header = &m_image->header;
}

bool CEspaLocalProcImport::ImportImage(uint32_t masterId, int importRules, int importBadges,
                                       int importBadgeNames, IImportProgress* window) {
    // An ESPA import creates no badges: its rules are linked to the badges the store holds
    // whatever the badge choice, and names change only when they are chosen.
    m_renameNames = importBadgeNames != 0;
    return Run(masterId, importRules, importRules != 0 ? 1 : importBadges, importBadgeNames, window, true,
               reinterpret_cast<uint8_t*>(m_image), &m_image->header);
}

std::string CEspaLocalProcImport::CheckImage() const {
    // A reference that does not resolve within the image would be pointed at the master, at
    // "By Location" or at "always".
    std::string why = CheckEspaImage(*m_image);
    return why.empty() ? CheckEspaReferences(*m_image) : why;
}

std::string CEspaLocalProcImport::CheckHolders(bool importRules, bool importBadges) {
    if (importBadges)
        if (std::string why = CheckBadgeHolders(m_image->badges, m_image->badgeCount); !why.empty())
            return why;
    if (!importRules) return {};  // pagers come with the rules only
    for (const PagerRecord& record : m_image->pagers) {
        if (record.pagerNumber == 0) continue;
        const std::string digits = std::to_string(record.pagerNumber);
        const uint32_t holder = m_cache.FindByNeuron(PagerNeuron(digits));
        if (holder != 0 && !m_cache.IsProgramId(holder, RecordType::Pager))
            return HeldText(IDS_HELD_BY_PAGER, digits, holder);
    }
    // The ESPA import creates no devices: what a rule names must be in the store.
    return CheckStoreReferences();
}

bool CEspaLocalProcImport::Prepare(bool importRules) {
    if (importRules && !DeleteMasterRecords(false)) return false;
    BuildDeviceKeyMap();
    return true;
}

int CEspaLocalProcImport::RuleCount() const {
    return static_cast<int>(std::min<uint32_t>(m_image->triggerCount, kTriggerSlots));
}

void CEspaLocalProcImport::BuildDeviceKeyMap() {
    // The devices the builder can name: every master's (every RF reader master's above all)
    // and their slaves, and this master with its own inputs.
    CDWordArray masters;
    m_cache.GetMasters(masters);
    m_cache.GetIdsOfType(RecordType::RfReader, masters);
    masters.push_back(m_master);
    std::set<uint32_t> done;
    const auto add = [&](uint32_t id) {
        if (id == 0 || !done.insert(id).second) return;
        std::string neuron;
        m_cache.GetStdString(id, Key::Neuron, neuron);
        m_keys[DeviceKey(neuron)] = id;
        m_ids[static_cast<uint32_t>(HexToUInt64(neuron))] = id;
    };
    for (uint32_t master : masters) {
        CDWordArray slaves;
        m_cache.GetSlaves(master, slaves);
        add(master);
        for (uint32_t slave : slaves) add(slave);
    }
}

uint32_t CEspaLocalProcImport::FindByKey(uint32_t key) const {
    const auto it = m_keys.find(key);
    return it == m_keys.end() ? 0 : it->second;
}

uint32_t CEspaLocalProcImport::FindMember(uint32_t deviceId) const {
    const auto it = m_ids.find(deviceId);
    if (it != m_ids.end()) return it->second;
    return FindByKey(deviceId & 0xFFFFFFu);
}

void CEspaLocalProcImport::ImportBadges(int importBadgeNames) {
    const int total = static_cast<int>(std::min<uint32_t>(m_image->badgeCount, kBadgeSlots));
    const int step = BeginBadges(total);
    for (int i = 0; i < total; ++i) {
        const EspaBadgeRecord& record = m_image->badges[i];
        // Only badges the store holds are linked (a record of another kind holding the id was
        // refused before the import began).
        const uint32_t badge = FindImageBadge(record.badgeId);
        if (badge != 0) {
            if (importBadgeNames)
                m_cache.SetString(badge, Key::Name, ReadFixed(m_image->badgeNames[i], kBadgeNameWidth));
            AddToBadgeLists(badge, record.ruleMask);
        }
        ProgressStep(i + 1, total, step);
    }
    EndBadges(0, total);
}

void CEspaLocalProcImport::ImportRules() {
    const int count = RuleCount();
    // Slot 0 is the interface's built-in zone; the frames the rules name in slot order, then
    // the groups by bit, so a new build gives them the same order. A frame no rule names gets
    // no record; a mask holding slot 0 names the built-in zone alone.
    uint32_t usedZones = 0;
    for (int i = 0; i < count; ++i)
        if (!(m_image->triggers[i].timeZoneMask & 1u)) usedZones |= m_image->triggers[i].timeZoneMask;
    for (int k = 1; k < kTimeZoneSlots; ++k)
        if (usedZones >> k & 1u) ResolveTimeZone(k);
    std::set<uint32_t> groups;
    for (int i = 0; i < count; ++i) {
        const TriggerRecord& t = m_image->triggers[i];
        if (t.event != EVENT_LF && t.source != kSourceAnyDevice && (t.source & kTargetGroupFlag))
            groups.insert(t.source & kGroupMaskBits);
    }
    for (uint32_t mask : groups) ResolveGroup(mask);

    std::map<int, uint32_t> ruleMap;
    for (int i = 0; i < count; ++i) {
        const TriggerRecord& t = m_image->triggers[i];
        const uint32_t rule =
            CreateRule(RecordType::EspaTrigger, t, m_image->triggerMessages[i], m_image->triggerHoldTimes[i]);
        if (rule == 0) continue;
        ruleMap[i] = rule;

        if (t.event == EVENT_LF) {
            SetLFSource(rule, t, FindLFRecord(t.eventData));
        } else {
            SetTargetDevices(t.source, m_master, rule);
        }
        if (t.event == EVENT_INPUT)
            SetInputDevices(rule, i, m_image->inputs, [this](uint32_t key, uint32_t& record) {
                record = FindByKey(key);
                return record != 0;  // an input of a device the store lacks is left out
            });
        SetTimeZones(t.timeZoneMask, rule);
        SetObjects(rule, i);
    }
    ImportPagers(ruleMap);
}

void CEspaLocalProcImport::ImportPagers(const std::map<int, uint32_t>& ruleMap) {
    std::map<int, CDWordArray> pagersOfRule;  // trigger slot -> pagers
    for (const PagerRecord& record : m_image->pagers) {
        if (record.pagerNumber == 0) continue;
        // A record of another kind holding the number was refused before the import began.
        const std::string digits = std::to_string(record.pagerNumber);
        // A new pager is made whole under the store's lock: a snapshot sees it whole or not at all.
        CLPSingleLock lock;
        if (!LockStore(lock, "CEspaLocalProcImport::ImportPagers")) continue;
        uint32_t pager = m_cache.FindByNeuron(PagerNeuron(digits));
        const bool created = pager == 0;
        if (created) {
            pager = m_cache.CreateRecord(RecordType::Pager);
            if (pager == 0) continue;
            m_cache.SetString(pager, Key::Neuron, digits);
        }
        if (created || m_renameNames)
            m_cache.SetString(pager, Key::Name, std::string(RecordType::Pager) + "[" + digits + "]");
        for (int b = 0; b < 32; ++b)
            if ((record.ruleMask >> b & 1u) && ruleMap.count(b)) pagersOfRule[b].push_back(pager);
    }
    for (const auto& [slot, pagers] : pagersOfRule)
        m_cache.SetIdList(ruleMap.at(slot), Key::EspaPagers, pagers);
}

uint32_t CEspaLocalProcImport::ResolveGroup(uint32_t groupMask) {
    // A free entry has device id 0.
    return CImageImport::ResolveGroup(
        groupMask, m_image->groupMembers, RecordType::Espa,
        [this](uint32_t deviceId) { return deviceId != 0 ? FindMember(deviceId) : 0; });
}

void CEspaLocalProcImport::SetTargetDevices(uint32_t target, uint32_t masterId, uint32_t recordId) {
    m_master = masterId;
    uint32_t devices = 0;
    if (target == kSourceAnyDevice)
        devices = kSourceAnyDevice;
    else if (!(target & kTargetGroupFlag))
        devices = target != 0 ? FindByKey(target & kGroupMaskBits) : 0;
    else
        devices = ResolveGroup(target & kGroupMaskBits);
    if (devices != 0) m_cache.SetULong(recordId, Key::Devices, devices);
}

void CEspaLocalProcImport::SetTimeZones(uint16_t mask, uint32_t recordId) {
    // Slot 0 is the interface's built-in zone, all days all day: the rules name it as the
    // default time frame, which the builder turns into that slot alone.
    const CDWordArray zones = (mask & 1u) ? CDWordArray{kDefaultTimeZoneId} : TimeZonesOfMask(mask, 1);
    m_cache.SetIdList(recordId, Key::TimeZone, zones);
}

uint32_t CEspaLocalProcImport::FindLFRecord(uint32_t lfId) {
    if (IsReservedLFId(lfId)) return 0;
    // The builder writes the low 8 bits of an LF master's "LFId", of a standalone LF device's
    // "Neuron".
    const auto find = [&](const char* type, const char* key) -> uint32_t {
        CDWordArray ids;
        m_cache.GetIdsOfType(type, ids);
        for (uint32_t id : ids) {
            std::string text;
            m_cache.GetStdString(id, key, text);
            if (!text.empty() && (HexToUInt64(text) & 0xFFu) == lfId) return id;
        }
        return 0;
    };
    if (const uint32_t id = find(RecordType::LfMaster, Key::LFId)) return id;
    return find(RecordType::Lf, Key::Neuron);
}

}  // namespace Ravik2
