// What a rules import of a master's image would change of the records the store
// holds for the master, found before anything changes. The store's own image of the master
// (built now, not saved) is what the store means: where the image to import is that image,
// the import changes nothing; else (an RF reader master's image) each stored rule, action and
// device group whose slot the image fills otherwise is listed with what it becomes, so the
// operator is asked first.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "core/cache.h"
#include "core/records.h"
#include "core/storeread.h"
#include "core/texts.h"
#include "image/espalocalprocdb.h"
#include "image/events.h"
#include "image/import.h"
#include "image/localprocdb.h"

namespace Ravik2 {

namespace {

// The time-zone masks of an image's rules and actions (pagers for the ESPA layout).
std::vector<uint16_t*> ZoneMasks(LPImage& image) {
    std::vector<uint16_t*> masks;
    for (TriggerRecord& t : image.triggers) masks.push_back(&t.timeZoneMask);
    for (ActionRecord& a : image.actions) masks.push_back(&a.timeZoneMask);
    return masks;
}
std::vector<uint16_t*> ZoneMasks(EspaLPImage& image) {
    std::vector<uint16_t*> masks;
    for (TriggerRecord& t : image.triggers) masks.push_back(&t.timeZoneMask);
    for (PagerRecord& p : image.pagers) masks.push_back(&p.timeZoneMask);
    return masks;
}

// The image without what the import takes from the store instead: the holiday bitmap (built
// for a year; the import only adds holidays) and the names of device and input entries (the
// import renames no stored device); and its time frames from slot `first` on in slots by the
// order of their values (equal frames share one), the masks renumbered, since the slot a frame
// gets depends on the store's order of time frames, not on what the rules mean.
template <class Image>
void Canonical(Image& image, int first) {
    std::memset(image.header.holidays, 0, sizeof image.header.holidays);
    for (DeviceRecord& d : image.devices) std::memset(d.name, 0, sizeof d.name);
    TimeZoneRecord* zones = image.header.timeZones;
    const auto value = [&](int k) { return uint64_t{zones[k].startAndDays} << 32 | zones[k].endAndHolidays; };
    const std::vector<uint16_t*> masks = ZoneMasks(image);
    uint32_t named = 0;
    for (const uint16_t* mask : masks)
        if (*mask != kTimeZoneAlways) named |= *mask;
    std::map<uint64_t, int> slots;  // value -> its new slot
    for (int k = first; k < kTimeZoneSlots; ++k)
        if (named >> k & 1u) slots.emplace(value(k), 0);
    int next = first;
    for (auto& entry : slots) entry.second = next++;
    int remap[kTimeZoneSlots];
    for (int k = 0; k < kTimeZoneSlots; ++k)
        remap[k] = k < first ? k : (named >> k & 1u) ? slots.at(value(k)) : -1;
    for (uint16_t* mask : masks) {
        if (*mask == kTimeZoneAlways) continue;
        uint32_t out = 0;
        for (int k = 0; k < kTimeZoneSlots; ++k)
            if ((*mask >> k & 1u) && remap[k] >= 0) out |= 1u << remap[k];
        *mask = static_cast<uint16_t>(out);
    }
    for (int k = first; k < kTimeZoneSlots; ++k) zones[k] = TimeZoneRecord{};
    for (const auto& [v, slot] : slots) zones[slot] = TimeZoneRecord{uint32_t(v >> 32), uint32_t(v)};
}

// Whether the store builds the image the import holds (both made canonical); false when the
// store refuses the build. stored is the store's image, made canonical.
template <class Builder, class Image>
bool StoreBuilds(CCache& cache, uint32_t master, const Image& held, int first, std::unique_ptr<Image>& stored,
                 std::unique_ptr<Image>& image) {
    Builder builder(cache);
    std::string error;
    if (!builder.Build(master, error)) return false;
    stored = std::make_unique<Image>(builder.GetImage());
    image = std::make_unique<Image>(held);
    Canonical(*stored, first);
    Canonical(*image, first);
    return std::memcmp(stored.get(), image.get(), sizeof(Image)) == 0;
}

// The ids of the badges of a rule slot, in order.
std::vector<uint32_t> BadgesOfSlot(const LPImage& image, int slot) {
    std::vector<uint32_t> ids;
    for (uint32_t n = 0; n < std::min<uint32_t>(image.badgeCount, kBadgeSlots); ++n)
        if (image.badges[n].triggerMask >> slot & 1u) ids.push_back(image.badges[n].badgeId);
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The (device, input) pairs of the input entries of a rule slot, in order.
std::vector<std::pair<uint32_t, uint8_t>> InputsOfSlot(const LPImage& image, int slot) {
    std::vector<std::pair<uint32_t, uint8_t>> inputs;
    for (const InputRecord& input : image.inputs)
        if ((input.triggerMask >> slot & 1u) && input.inputNumber != kInputUnused)
            inputs.emplace_back(input.deviceId, input.inputNumber);
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

// The device ids of the group a target or source word names (none for another word).
std::set<uint32_t> GroupOfWord(const LPImage& image, uint32_t word) {
    std::set<uint32_t> members;
    const uint32_t mask = word & kGroupMaskBits;
    if ((word & kTargetByLocation) != kTargetGroupFlag || mask == 0) return members;
    for (const GroupMemberRecord& entry : image.groupMembers)
        if ((entry.groupMask & mask) == mask) members.insert(entry.deviceId);
    return members;
}

// Whether a target or source word of both images names the same: the same group members for
// group words (the bit a group gets depends on the store's order of groups), else the word.
bool SameWord(const LPImage& a, uint32_t x, const LPImage& b, uint32_t y) {
    const bool groups =
        (x & kTargetByLocation) == kTargetGroupFlag && (y & kTargetByLocation) == kTargetGroupFlag;
    return groups ? GroupOfWord(a, x) == GroupOfWord(b, y) : x == y;
}

// Of images made canonical: whether action slot `slot` of both means the same.
bool SameAction(const LPImage& a, const LPImage& b, int slot) {
    const ActionRecord &x = a.actions[slot], &y = b.actions[slot];
    return x.port == y.port && x.action == y.action && x.timeZoneMask == y.timeZoneMask &&
           x.durationMs == y.durationMs &&
           (x.port == kPortRule ? x.target == y.target : SameWord(a, x.target, b, y.target));
}

// Of images made canonical: whether rule slot k of both means the same: the rule, its message
// and hold time, its badges and inputs, the actions it fires, its time frames and its source.
bool SameRule(const LPImage& a, const LPImage& b, int k) {
    if (static_cast<uint32_t>(k) >= a.triggerCount || static_cast<uint32_t>(k) >= b.triggerCount)
        return false;
    const TriggerRecord &x = a.triggers[k], &y = b.triggers[k];
    if (x.event != y.event || x.eventData != y.eventData || x.timeZoneMask != y.timeZoneMask ||
        x.actionsMask != y.actionsMask || a.triggerHoldTimes[k] != b.triggerHoldTimes[k] ||
        std::memcmp(a.triggerMessages[k], b.triggerMessages[k], sizeof a.triggerMessages[k]) != 0 ||
        BadgesOfSlot(a, k) != BadgesOfSlot(b, k) || InputsOfSlot(a, k) != InputsOfSlot(b, k))
        return false;
    for (int slot = 0; slot < kActionSlots; ++slot)
        if ((x.actionsMask >> slot & 1u) && !SameAction(a, b, slot)) return false;
    return x.event == EVENT_LF ? x.source == y.source : SameWord(a, x.source, b, y.source);
}

std::string Quoted(CCache& cache, uint32_t id) {
    std::string name = PeekText(cache, id, Key::Name);
    return name.empty() ? "[" + std::to_string(id) + "]" : name;
}

}  // namespace

CImageImport::RulesPlan CLocalProcImport::PlanRules(bool withBadges) {
    RulesPlan plan;
    // The store's own image of the master; none when the store refuses to build it (then no
    // slot counts as the same).
    std::unique_ptr<LPImage> stored, image;
    plan.same = StoreBuilds<CLocalProcDB>(m_cache, m_master, *m_image, 0, stored, image);
    if (plan.same) return plan;
    const auto sameRule = [&](int k) { return stored && withBadges && SameRule(*stored, *image, k); };
    const auto sameAction = [&](int a) { return stored && SameAction(*stored, *image, a); };
    ListRuleChanges(plan, withBadges, sameRule);
    ListActionChanges(plan, sameAction);
    ListGroupChanges(plan);
    return plan;
}

CImageImport::RulesPlan CEspaLocalProcImport::PlanRules(bool) {
    // An ESPA import has no badges of its own to ask about: it only keeps what the store
    // already means.
    RulesPlan plan;
    std::unique_ptr<EspaLPImage> stored, image;
    // Slot 0 holds the interface's built-in all-day frame.
    plan.same = StoreBuilds<CEspaLocalProcDB>(m_cache, m_master, *m_image, 1, stored, image);
    return plan;
}

void CLocalProcImport::ListRuleChanges(RulesPlan& plan, bool withBadges,
                                       const std::function<bool(int)>& same) {
    int k = 0;
    for (uint32_t rule : Triggers(m_cache, m_master)) {
        if (PeekInt(m_cache, rule, Key::Event) == 0) continue;  // a build gives it no slot
        const int slot = k++;
        if (same(slot)) continue;
        const std::string name = Quoted(m_cache, rule);
        const std::string kind = GetResourceString(IDS_KIND_RULE);
        if (slot >= RuleCount()) {
            plan.changes.push_back(FormatResourceString(IDS_IMPORT_CHANGE_REMOVED, {kind, name}));
            continue;
        }
        const TriggerRecord& t = m_image->triggers[slot];
        const int data = t.event == EVENT_LF ? static_cast<int>(t.source) : t.eventData;
        const std::string dataName = GetEventDataName(t.event, data);
        std::string what = "rule " + std::to_string(slot + 1) + " of the image (" + GetEventName(t.event) +
                           (dataName.empty() ? "" : " - " + dataName) + ")";
        if (!KeepsName(NoteRule(rule), RecordType::Trigger, t, m_image->triggerMessages[slot],
                       m_image->triggerHoldTimes[slot]))
            what += ", under a new name";
        for (uint32_t group : PeekIds(m_cache, rule, Key::Objects))
            if (m_cache.IsProgramId(group, RecordType::Group))
                what += ", naming " +
                        (withBadges ? "the image's " + std::to_string(BadgesOfSlot(*m_image, slot).size())
                                    : std::string("no")) +
                        " badges in place of the group \"" + Quoted(m_cache, group) + "\"";
        plan.changes.push_back(FormatResourceString(IDS_IMPORT_CHANGE, {kind, name, what}));
    }
}

void CLocalProcImport::ListActionChanges(RulesPlan& plan, const std::function<bool(int)>& same) {
    const uint32_t used = UsedActions();
    int slot = 0;
    for (uint32_t action : Outputs(m_cache, m_master)) {
        const int a = slot++;
        const bool imported = a < kActionSlots && (used >> a & 1u);
        if (imported && same(a)) continue;
        const std::string name = Quoted(m_cache, action);
        const std::string kind = GetResourceString(IDS_KIND_ACTION);
        if (!imported) {
            plan.changes.push_back(FormatResourceString(IDS_IMPORT_CHANGE_REMOVED, {kind, name}));
            continue;
        }
        const ActionRecord& r = m_image->actions[a];
        std::string what = "action " + std::to_string(a + 1) + " of the image (port " +
                           std::to_string(r.port) + (r.action != 0 ? ", activate)" : ", deactivate)");
        if (!KeepsName(NoteAction(action), r)) what += ", under a new name";
        plan.changes.push_back(FormatResourceString(IDS_IMPORT_CHANGE, {kind, name, what}));
    }
}

void CLocalProcImport::ListGroupChanges(RulesPlan& plan) {
    // A group is kept when a group of the image has exactly its members.
    std::set<uint32_t> devices, masks;
    NamedDevices(UsedActions(), devices, masks);
    std::vector<std::set<uint32_t>> imageGroups;
    for (uint32_t mask : masks) {
        std::set<uint32_t> members;
        for (uint32_t id : GroupOfWord(*m_image, kTargetGroupFlag | mask))
            members.insert(id == 0 ? m_master : FindImageDevice(id));
        imageGroups.push_back(std::move(members));
    }
    CDWordArray groups;
    if (!OwnDeviceGroups(groups)) return;
    for (uint32_t group : groups) {
        CDWordArray members;
        m_cache.GetGroupMembers(group, members);
        const std::set<uint32_t> set(members.begin(), members.end());
        if (std::find(imageGroups.begin(), imageGroups.end(), set) != imageGroups.end()) continue;
        plan.changes.push_back(
            FormatResourceString(IDS_IMPORT_CHANGE_REMOVED, {"device group", Quoted(m_cache, group)}));
    }
}

}  // namespace Ravik2
