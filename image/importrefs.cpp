/*
 * Tests whether the words and masks that an image's rules carry lead to something that exists, and
 * gives the first failure as text, where an empty string means success. The two image checks boil
 * the tables down to an id set and slot masks, then hold the used rules against them, and for an
 * RF image also the actions those rules fire. A separate ESPA check looks the rules' devices up
 * among the store's records. The remaining members tell the import which entries and records count
 * as LF sources, as bus devices, or as devices of another master.
 */
#include "image/importrefs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <unordered_set>

#include "core/cache.h"
#include "core/records.h"
#include "core/storeread.h"
#include "core/texts.h"
#include "image/events.h"
#include "image/imagetext.h"
#include "image/import.h"

namespace Ravik2 {

namespace {

// Every format must take a signed long long first and an unsigned long long second. A message with
// one value to show passes 0 for the other under a precision of 0, which prints nothing. Text
// beyond 199 characters is cut.
std::string Say(const char* format, long long a, unsigned long long b) {
    char text[200];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// What an image's tables hold that a reference may name.
struct Named {
    std::unordered_set<uint32_t> devices;  // ids (keys) of the device entries, inputs left out
    uint32_t zones = 0;                    // used time-zone slots
    uint32_t rules = 0;                    // used rule slots
    // A view into the image's own table, so a Named must not outlive the image it was read from.
    std::span<const GroupMemberRecord> members;
};

// The device table: no entry has id FFFFFFFF (the import would stop reading the table there).
// A rule names a device by the bits `idBits` of its id (an ESPA image by its 24-bit key).
template <class Image>
std::string ReadTables(const Image& image, int deviceSlots, uint32_t idBits, Named& named) {
    // The count comes from the image, so it is capped at the table's slots before it bounds the
    // loop.
    const uint32_t entries = std::min<uint32_t>(image.deviceCount, static_cast<uint32_t>(deviceSlots));
    for (uint32_t n = 0; n < entries; ++n) {
        const DeviceRecord& d = image.devices[n];
        if (d.deviceId == kSourceAnyDevice)
            return Say("device entry %lld has the id %llX, which no device can have", n, d.deviceId);
        // Bit 0 of the flags marks an input entry, which is no device of its own. Id 0 is left out
        // because DeviceWordResolves accepts the master without the set.
        if (!(d.flags & 1u) && d.deviceId != 0) named.devices.insert(d.deviceId & idBits);
    }
    for (int k = 0; k < kTimeZoneSlots; ++k)
        if (!TimeZoneIsFree(image.header.timeZones[k])) named.zones |= 1u << k;
    const uint32_t count = std::min<uint32_t>(image.triggerCount, kTriggerSlots);
    // Event 0 marks a free rule slot; with events in slots 0 and 2 only, the rules mask becomes 5.
    for (uint32_t i = 0; i < count; ++i)
        if (image.triggers[i].event != 0) named.rules |= 1u << i;
    named.members = image.groupMembers;
    return {};
}

// One single member must carry all bits of the mask: for mask 5 a member with 7 will do, but two
// members with 4 and 1 will not. Mask 0 would match every member, so it is turned down first.
bool GroupHasMembers(const Named& named, uint32_t mask) {
    return mask != 0 && std::any_of(named.members.begin(), named.members.end(),
                                    [&](const GroupMemberRecord& m) { return (m.groupMask & mask) == mask; });
}

// A time-zone mask: "always" (RF), or used slots only; `zeroAllowed` for an ESPA rule, whose 0
// is a rule without time frames.
std::string CheckZones(const Named& named, const std::string& what, uint16_t mask, bool zeroAllowed) {
    if (mask == kTimeZoneAlways && !zeroAllowed) return {};
    if (mask == 0 && !zeroAllowed) return what + " has the time-zone mask 0, which names no time frame";
    // With slots 0 and 1 used (zones 3), mask 5 leaves 4, so slot 2 is reported as free. An ESPA
    // mask of 0 leaves nothing and passes.
    if (const uint32_t free = mask & ~named.zones)
        return what + Say(" names the free time-zone slots %.0lld%llX", 0, free);
    return {};
}

// A rule source or action target: the master (0), a device of the table, or a group with
// members; `anyDevice` and `byLocation` where the word may be those.
bool DeviceWordResolves(const Named& named, uint32_t word, bool anyDevice, bool byLocation) {
    if (word == 0 || named.devices.count(word)) return true;
    if (word == kSourceAnyDevice) return anyDevice;
    if (word == kTargetByLocation) return byLocation;
    if ((word & kTargetByLocation) == kTargetGroupFlag) return GroupHasMembers(named, word & kGroupMaskBits);
    return false;
}

// An LF rule is known by the LF id in its event data, so its source word is not looked at. Other
// rules may name any device as source, but not a location.
std::string CheckRule(const Named& named, const TriggerRecord& t, long long i, bool espa) {
    if (t.event == EVENT_LF) {
        if (IsReservedLFId(t.eventData))
            return Say("rule slot %lld names the reserved LF id %llu", i, t.eventData);
    } else if (!DeviceWordResolves(named, t.source, true, false)) {
        return Say("rule slot %lld names the source %08llX, which the image does not hold", i, t.source);
    }
    return CheckZones(named, "rule slot " + std::to_string(i), t.timeZoneMask, espa);
}

// An RF rule's LF id is an LF id of the device table; its inputs are of devices the table holds.
std::string CheckRFRuleDevices(const LPImage& image, const Named& named, int i) {
    const TriggerRecord& t = image.triggers[i];
    const uint32_t entries = std::min<uint32_t>(image.deviceCount, kRfDeviceSlots);
    const auto hasLfId = [&](const DeviceRecord& d) {
        // Just the low 8 bits count, as in FindLFDevice: an entry with LF id 0112 answers to a
        // rule's 12 (hexadecimal).
        return !(d.flags & 1u) && (d.lfId & 0xFFu) == t.eventData;
    };
    if (t.event == EVENT_LF && std::none_of(image.devices, image.devices + entries, hasLfId))
        return Say("rule slot %lld names the LF id %llu, which no device entry has", i, t.eventData);
    if (t.event != EVENT_INPUT) return {};
    // Bit i of an input's trigger mask ties it to rule i. Device id 0 is the master's own input
    // and needs no table entry.
    for (const InputRecord& input : image.inputs)
        if ((input.triggerMask >> i & 1u) && input.inputNumber != kInputUnused && input.deviceId != 0 &&
            !named.devices.count(input.deviceId))
            return Say("rule slot %lld names an input of the device %08llX, which the image does not hold", i,
                       input.deviceId);
    return {};
}

std::string CheckRFAction(const LPImage& image, const Named& named, int a) {
    static constexpr ActionRecord kEmpty{};
    const ActionRecord& r = image.actions[a];
    if (std::memcmp(&r, &kEmpty, sizeof r) == 0)
        return Say("a rule names the action slot %lld, which is empty%.0llu", a, 0);
    // For this port the target is a mask of rule slots, not a device word. With rules 3 in use,
    // target 6 leaves 4 and is refused for naming slot 2.
    if (r.port == kPortRule) {
        if (const uint32_t free = r.target & ~named.rules)
            return Say("action slot %lld names the free rule slots %llX", a, free);
    } else if (!DeviceWordResolves(named, r.target, false, true)) {
        return Say("action slot %lld names the target %08llX, which the image does not hold", a, r.target);
    }
    return CheckZones(named, "action slot " + std::to_string(a), r.timeZoneMask, false);
}

}  // namespace

// FindLFDevice picks the device behind an LF rule with this test. Codes 9 and 10 are LF masters, 7
// and 11 are standalone units; an LF slave, code 5, fails it.
bool IsLfSourceEntry(const DeviceRecord& entry) {
    if (entry.flags & 1u) return false;  // an input entry
    return entry.typeCode == 7 || entry.typeCode == 9 || entry.typeCode == 10 || entry.typeCode == 11;
}

std::string CheckRFReferences(const LPImage& image) {
    Named named;
    if (std::string why = ReadTables(image, kRfDeviceSlots, 0xFFFFFFFFu, named); !why.empty()) return why;
    // Gathers the actions of the used rules as bits, so an action that several rules share is
    // checked once and one that no used rule fires is not checked.
    uint32_t actions = 0;
    for (int i = 0; i < kTriggerSlots; ++i) {
        if (!(named.rules >> i & 1u)) continue;
        std::string why = CheckRule(named, image.triggers[i], i, false);
        if (why.empty()) why = CheckRFRuleDevices(image, named, i);
        if (!why.empty()) return why;
        actions |= image.triggers[i].actionsMask;
    }
    for (int a = 0; a < kActionSlots; ++a)
        if (actions >> a & 1u)
            if (std::string why = CheckRFAction(image, named, a); !why.empty()) return why;
    return {};
}

std::string CheckEspaReferences(const EspaLPImage& image) {
    Named named;
    // ESPA rules carry the low 24 bits of a device id, so the set holds the ids cut the same way:
    // 01ABCDEF is entered as ABCDEF.
    if (std::string why = ReadTables(image, kEspaDeviceSlots, 0xFFFFFFu, named); !why.empty()) return why;
    for (int i = 0; i < kTriggerSlots; ++i)
        if (named.rules >> i & 1u)
            if (std::string why = CheckRule(named, image.triggers[i], i, true); !why.empty()) return why;
    return {};
}

// FindImageDevice and CheckHolders use this to tell a record found by a device id from one that
// merely has an LF id of the same value.
bool CLocalProcImport::IsBusDevice(uint32_t id) {
    // A standalone LF unit's "Neuron" is its LF id, not a device id.
    return id != 0 && IsDeviceRecordId(m_cache, id) && !m_cache.IsProgramId(id, RecordType::Lf);
}

// Empty for no device, for the master itself and for a device whose MasterId is this master. A
// device with no owner counts as foreign too, and the text then names the device itself as owner.
std::string CLocalProcImport::ForeignDeviceText(const std::string& idText, uint32_t device) {
    if (device == 0 || device == m_master) return {};
    const uint32_t owner = DWord(m_cache, device, Key::MasterId);
    if (owner == m_master) return {};
    return FormatResourceString(IDS_IMPORT_FOREIGN_DEVICE,
                                {idText, Name(m_cache, device), Name(m_cache, owner != 0 ? owner : device)});
}

std::string CEspaLocalProcImport::CheckStoreReferences() {
    BuildDeviceKeyMap();
    const auto refuse = [](const char* format, long long slot, unsigned long long value) {
        return FormatResourceString(IDS_IMPORT_UNRESOLVED, {Say(format, slot, value)});
    };
    for (int i = 0; i < RuleCount(); ++i) {
        const TriggerRecord& t = m_image->triggers[i];
        if (t.event == 0) continue;
        if (t.event == EVENT_LF) {
            if (FindLFRecord(t.eventData) == 0)
                return refuse(
                    "rule slot %lld names the LF id %llu, which no LF master or LF unit of the store has", i,
                    t.eventData);
        } else if (t.source != 0 && t.source != kSourceAnyDevice && !(t.source & kTargetGroupFlag) &&
                   FindByKey(t.source & kGroupMaskBits) == 0) {
            return refuse("rule slot %lld names the device %06llX, which the store does not hold", i,
                          t.source);
        } else if (t.source != kSourceAnyDevice && (t.source & kTargetGroupFlag)) {
            // A member belongs to the group if it has all bits of the source's mask, and one such
            // member missing from the store is enough to refuse. A group without members passes
            // here; CheckEspaReferences is what turns it down.
            for (const GroupMemberRecord& m : m_image->groupMembers)
                if (m.deviceId != 0 &&
                    (m.groupMask & t.source & kGroupMaskBits) == (t.source & kGroupMaskBits) &&
                    FindMember(m.deviceId) == 0)
                    return refuse(
                        "rule slot %lld names a group of the device %08llX, which the store does not hold", i,
                        m.deviceId);
        }
        if (t.event != EVENT_INPUT) continue;
        // Device id 0 is passed over only together with the any-device input number; with another
        // number it is looked up like the rest.
        for (const InputRecord& input : m_image->inputs)
            if ((input.triggerMask >> i & 1u) && input.inputNumber != kInputUnused &&
                !(input.deviceId == 0 && input.inputNumber == kInputAnyDevice) &&
                FindByKey(input.deviceId) == 0)
                return refuse(
                    "rule slot %lld names an input of the device %06llX, which the store does not hold", i,
                    input.deviceId);
    }
    return {};
}

}  // namespace Ravik2
