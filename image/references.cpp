/*
 * Checks that the ids a rule or action lists can be resolved, and turns the first one that cannot
 * into an error text for the operator. The constructor collects the addressable device ids once,
 * and the checks then read the store and test devices against that set. Each check stops at the
 * first bad id and returns its text, an empty string meaning no objection. RuleReferenceRefusal
 * chains the checks that depend on a rule's event.
 */
#include "image/references.h"

#include "core/cache.h"
#include "core/records.h"
#include "core/storeread.h"
#include "core/texts.h"
#include "image/events.h"
#include "image/imagecommon.h"
#include "image/imagetext.h"
#include "image/layout.h"

namespace Ravik2::ImageBuild {

// The device set is a snapshot: slaves added to the store later are not seen by this object. With
// espa set, `master` itself is not added, only the RF readers and their slaves.
CReferences::CReferences(CCache& cache, uint32_t master, bool espa)
    : m_cache(cache), m_master(master), m_espa(espa) {
    CDWordArray masters;
    if (espa)
        cache.GetIdsOfType(RecordType::RfReader, masters);
    else
        masters.push_back(master);
    for (uint32_t reader : masters) {
        CDWordArray devices{reader};
        cache.GetSlaves(reader, devices);
        m_devices.insert(devices.begin(), devices.end());
    }
}

// Gives the id as a number because a record that is gone has no name to show; Foreign names both
// records, so its callers test existence first.
std::string CReferences::Missing(uint32_t user, uint32_t named, int kindText) const {
    return FormatResourceString(IDS_MISSING_REFERENCE,
                                {Name(m_cache, user), GetResourceString(kindText), std::to_string(named)});
}

std::string CReferences::Foreign(uint32_t user, uint32_t device) const {
    return FormatResourceString(IDS_FOREIGN_DEVICE, {Name(m_cache, user), Name(m_cache, device)});
}

std::string CReferences::Device(uint32_t user, uint32_t device, const CDeviceNames& names) const {
    if (!m_cache.Exists(device)) return Missing(user, device, IDS_KIND_DEVICE);
    // A group is judged by its members, not by its own id, so an empty group passes.
    if (!m_cache.IsProgramId(device, RecordType::Group)) {
        if (std::string refusal = names.Refusal(m_cache, user, device, m_master); !refusal.empty())
            return refusal;
        return Addressable(device) ? std::string() : Foreign(user, device);
    }
    CDWordArray members;
    m_cache.GetGroupMembers(device, members);
    for (uint32_t member : members) {
        if (!Addressable(member))
            return FormatResourceString(IDS_FOREIGN_GROUP_MEMBER,
                                        {Name(m_cache, device), Name(m_cache, user), Name(m_cache, member)});
        // A member the master cannot tell from another device would put that one in the group.
        if (member != m_master)
            if (std::string refusal = names.Refusal(m_cache, user, member, m_master); !refusal.empty())
                return refusal;
    }
    return {};
}

std::string CReferences::InputDevices(uint32_t rule) const {
    const CDWordArray pairs = Ids(m_cache, rule, Key::InputDevices);
    // The list is read in steps of two and only the first id of each pair is checked. A trailing
    // id without a partner is ignored: of {0, 3, 57, 1, 60} only 57 is looked up.
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
        const uint32_t device = pairs[i];
        if (device == 0 || device == m_master) continue;  // the master's own input, or any device
        if (!m_cache.Exists(device)) return Missing(rule, device, IDS_KIND_DEVICE);
        if (!Addressable(device)) return Foreign(rule, device);
    }
    return {};
}

std::string CReferences::TimeFrames(uint32_t user) const {
    // A deleted frame beside frames that exist is left out (the time-frame page keeps such ids
    // in the lists by design, and a rule keeps at least one frame); a list of deleted frames
    // alone would read as "always".
    uint32_t missing = 0;
    for (uint32_t zone : Ids(m_cache, user, Key::TimeZone)) {
        if (zone == 0) continue;  // an empty place in the list
        // One usable frame settles the whole list: with 12 deleted and 15 present, {0, 12, 15}
        // passes; with both deleted, the text names 12.
        if (zone == kDefaultTimeZoneId || m_cache.IsProgramId(zone, RecordType::TimeZone)) return {};
        if (missing == 0) missing = zone;
    }
    // Still 0 when the list is empty or holds only zeros, which is accepted.
    return missing == 0 ? std::string() : Missing(user, missing, IDS_KIND_TIME_FRAME);
}

std::string CReferences::Actions(uint32_t rule, const std::map<uint32_t, int>& slots) const {
    for (uint32_t action : Ids(m_cache, rule, Key::Outputs)) {
        // `slots` is keyed by action id, so this master's actions must be in it before its rules
        // are checked; an existing action without a slot counts as foreign.
        if (action == 0 || slots.count(action)) continue;
        if (!m_cache.IsProgramId(action, RecordType::Output)) return Missing(rule, action, IDS_KIND_ACTION);
        return FormatResourceString(IDS_FOREIGN_ACTION, {Name(m_cache, rule), Name(m_cache, action)});
    }
    return {};
}

std::string CReferences::Rules(uint32_t action) const {
    CDWordArray rules;
    m_cache.GetTriggers(m_master, rules);
    // Only existence is tested for ids outside this set, so a record of another type is also
    // reported as foreign.
    const std::unordered_set<uint32_t> own(rules.begin(), rules.end());
    for (uint32_t rule : Ids(m_cache, action, Key::Devices)) {
        if (rule == 0 || own.count(rule)) continue;
        if (!m_cache.Exists(rule)) return Missing(action, rule, IDS_KIND_RULE);
        return FormatResourceString(IDS_FOREIGN_RULE, {Name(m_cache, action), Name(m_cache, rule)});
    }
    return {};
}

std::string CReferences::LfUnit(uint32_t rule) const {
    const uint32_t first = FirstId(m_cache, rule, Key::Devices, 0);
    if (first == 0) return FormatResourceString(IDS_LF_RULE_WITHOUT_UNIT, {Name(m_cache, rule)});
    if (!m_cache.Exists(first)) return Missing(rule, first, IDS_KIND_LF_UNIT);
    // An LF unit passes without the address test, which applies to LF masters alone.
    if (m_cache.IsProgramId(first, RecordType::Lf)) return {};
    if (!m_cache.IsProgramId(first, RecordType::LfMaster))
        return FormatResourceString(IDS_NOT_AN_LF_UNIT, {Name(m_cache, rule), Name(m_cache, first)});
    // An ESPA interface hears the LF ids of every LF master; an RF reader master those on its bus.
    return m_espa || Addressable(first) ? std::string() : Foreign(rule, first);
}

std::string RuleReferenceRefusal(const CReferences& refs, uint32_t rule, uint8_t event,
                                 const std::map<uint32_t, int>* actionSlots) {
    std::string refusal = event == EVENT_LF ? refs.LfUnit(rule) : std::string();
    if (refusal.empty() && event == EVENT_INPUT) refusal = refs.InputDevices(rule);
    // A null map skips the actions, whereas an empty one refuses any non-zero action.
    if (refusal.empty() && actionSlots) refusal = refs.Actions(rule, *actionSlots);
    return refusal;
}

}  // namespace Ravik2::ImageBuild
