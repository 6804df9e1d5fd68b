#pragma once
// A reading of a written image of the fuzz targets' own, by the byte offsets of the image's
// layout (not through the builders' or the import's structures), and its comparison with the
// store the image was built from: every rule's trigger, every action and every time frame
// written holds the stored values of a record, whole. Records are matched in the store's order
// (the builders write a master's rules and actions, and the time frames, in that order, leaving
// some out): each written entry must be the next record whose stored values it holds, so a
// value written cut (a hold time of 65540 written as 4) matches no record and fails. The other
// tables (badges with their expiry, devices with their LF ids, inputs, pagers, group members)
// are read here too; the build target compares them with the store.
#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "core/cache.h"
#include "core/records.h"

namespace FuzzImage {

enum class Kind { RfReader, Espa };

// Where each table lies in the image of its kind.
struct Offsets {
    size_t triggers, messages, holdTimes, actions;  // actions: 0 where the layout has none
    size_t deviceCount, devices, deviceSlots;
    size_t members, memberSlots, expiries, inputs, badgeCount, badgeSize;
    size_t pagers;  // 0 where the layout has none
};
inline Offsets OffsetsOf(Kind kind) {
    return kind == Kind::RfReader ? Offsets{0x00348, 0x0FBB0, 0x0FE30, 0x00144, 0x0F4AC, 0x0F4B0, 64,
                                            0x002C4, 16,      0x004C8, 0x008C8, 0x00A48, 12,      0}
                                  : Offsets{0x02608, 0x0F510, 0x0F790, 0,       0x0C94C, 0x0C950, 400,
                                            0x01944, 408,     0x02788, 0x02B88, 0x02D08, 8,       0x00144};
}

constexpr int kTriggers = 32, kActions = 32, kMessageWidth = 20, kTimeFrames = 16;
constexpr uint8_t kEventLf = 3;

struct Trigger {
    uint8_t event, eventData;
    uint16_t timeFrames;  // a bit for each time-frame slot the rule names
    uint32_t source;
    std::string message;
    uint16_t holdTime;
};
struct Action {
    uint8_t port, action;
    uint32_t durationMs;
};

template <class T>
T At(const uint8_t* image, size_t offset) {
    T value;
    std::memcpy(&value, image + offset, sizeof value);
    return value;
}

// The rules of the image: the used slots below its trigger count (the word before the table).
inline std::vector<Trigger> Triggers(const uint8_t* image, Kind kind) {
    const Offsets o = OffsetsOf(kind);
    const int count = static_cast<int>(std::min<uint32_t>(At<uint32_t>(image, o.triggers - 4), kTriggers));
    std::vector<Trigger> out;
    for (int i = 0; i < count; ++i) {
        const size_t at = o.triggers + 12u * i;
        if (image[at] == 0) continue;  // a free slot
        const char* text = reinterpret_cast<const char*>(image + o.messages + kMessageWidth * i);
        out.push_back({image[at], image[at + 1], At<uint16_t>(image, at + 2), At<uint32_t>(image, at + 8),
                       std::string(text, strnlen(text, kMessageWidth)),
                       At<uint16_t>(image, o.holdTimes + 2u * i)});
    }
    return out;
}

struct Device {
    uint32_t id;
    bool inputEntry;
    uint8_t input;  // an input entry's input number
    uint16_t typeCode, lfId;
};

// The device table's entries, as many as its count says (at most its slots).
inline std::vector<Device> Devices(const uint8_t* image, Kind kind) {
    const Offsets o = OffsetsOf(kind);
    const size_t count = std::min<size_t>(At<uint32_t>(image, o.deviceCount), o.deviceSlots);
    std::vector<Device> out;
    for (size_t i = 0; i < count; ++i) {
        const size_t at = o.devices + 28 * i;
        out.push_back({At<uint32_t>(image, at), (image[at + 4] & 1) != 0,
                       static_cast<uint8_t>(image[at + 4] >> 1), At<uint16_t>(image, at + 24),
                       At<uint16_t>(image, at + 26)});
    }
    return out;
}

// The actions of an RF reader image: as many as written (a slot whose port, target and
// duration are all 0 is past the written ones).
inline std::vector<Action> Actions(const uint8_t* image, Kind kind) {
    std::vector<Action> out;
    if (kind != Kind::RfReader) return out;
    for (int i = 0; i < kActions; ++i) {
        const size_t at = OffsetsOf(kind).actions + 12u * i;
        const uint8_t zero[12] = {};
        if (std::memcmp(image + at, zero, sizeof zero) == 0) break;
        out.push_back({image[at + 4], image[at + 5], At<uint32_t>(image, at + 8)});
    }
    return out;
}

// A stored number as written in decimal digits (an optional '-', no leading zero, at most 10
// digits; the empty text is 0). Any other text is not compared (false): how a reader takes it
// is the store's business, not the image's.
inline bool StoredNumber(const std::string& text, int64_t& value) {
    if (text.empty()) return value = 0, true;
    const size_t digits = text[0] == '-' ? 1 : 0;
    if (text.size() == digits || text.size() - digits > 10 ||
        (text[digits] == '0' && text.size() > digits + 1))
        return false;
    if (text.find_first_not_of("0123456789", digits) != std::string::npos) return false;
    value = std::stoll(text);
    return true;
}

// Whether the written value holds the stored text of the key; a stored text that is no plain
// number is not compared.
inline bool Holds(CCache& store, uint32_t record, const char* key, int64_t written) {
    std::string text;
    store.GetStdString(record, key, text);
    int64_t stored = 0;
    if (!StoredNumber(text, stored)) return true;
    return stored == written;
}

constexpr uint64_t kIdBits = 0xFFFFFFFF, kKeyBits = 0xFFFFFF, kLfIdBits = 0xFFFF;

// A stored hexadecimal id ("Neuron", "LFId"): hexadecimal digits only, at most 16 past its
// leading zeros (the empty text is 0). Any other text is not compared (false).
inline bool StoredHex(const std::string& text, uint64_t& value) {
    if (text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
    const size_t first = text.find_first_not_of('0');
    if (first == std::string::npos) return value = 0, true;
    if (text.size() - first > 16) return false;
    value = std::stoull(text.substr(first), nullptr, 16);
    return true;
}

// Whether the written value is the stored hexadecimal id of the key in the bits the field
// takes of it (`bits`: an id's low 32, a device key's low 24, an LF id's low 16 or 8); a text
// that is no plain hexadecimal number is not compared.
inline bool HoldsHex(CCache& store, uint32_t record, const char* key, uint64_t written, uint64_t bits) {
    std::string text;
    store.GetStdString(record, key, text);
    uint64_t stored = 0;
    return !StoredHex(text, stored) || (stored & bits) == written;
}

inline bool IsType(CCache& store, uint32_t record, const char* type) {
    std::string stored;
    store.GetProgramId(stored, record);
    return strcasecmp(stored.c_str(), type) == 0;
}

// Whether the byte holds the LF id of the LF rule's device (the first of its "Devices"): an LF
// master's "LFId", an LF unit's "Neuron".
inline bool HoldsLfId(CCache& store, uint32_t rule, uint8_t written) {
    CDWordArray devices;
    store.GetIdList(rule, "Devices", devices);
    if (devices.empty()) return false;
    if (IsType(store, devices[0], Ravik2::RecordType::LfMaster))
        return HoldsHex(store, devices[0], "LFId", written, 0xFF);
    return IsType(store, devices[0], Ravik2::RecordType::Lf) &&
           HoldsHex(store, devices[0], "Neuron", written, 0xFF);
}

inline bool HoldsRule(CCache& store, uint32_t rule, const Trigger& t) {
    std::string message;
    store.GetStdString(rule, "DisplayMsg", message);
    // A stored message is written as it stands, cut to its field (an empty one is made of the
    // event's names); a message that does not fit its field is a display text the device shows
    // cut, not a value it acts on.
    if (!message.empty() && message.substr(0, kMessageWidth) != t.message) return false;
    if (!Holds(store, rule, "Event", t.event) || !Holds(store, rule, "TimeRequired", t.holdTime))
        return false;
    // An LF rule's event data is its LF event, written as the source, and its LF device's LF id
    // is the byte; any other's event data is the byte.
    return t.event == kEventLf
               ? Holds(store, rule, "EventData", t.source) && HoldsLfId(store, rule, t.eventData)
               : Holds(store, rule, "EventData", t.eventData);
}

inline bool HoldsAction(CCache& store, uint32_t action, const Action& a) {
    std::string duration;
    store.GetStdString(action, "Duration", duration);
    int64_t seconds = 0;
    if (StoredNumber(duration, seconds) && seconds * 1000 != a.durationMs) return false;
    return Holds(store, action, "Port", a.port) && Holds(store, action, "Action", a.action);
}

// Whether every written entry is, in order, a record of the list whose stored values it holds.
template <class Entry, class HoldsFn>
bool InOrder(CCache& store, const CDWordArray& records, const std::vector<Entry>& written, HoldsFn holds) {
    size_t next = 0;
    for (const Entry& entry : written) {
        while (next < records.size() && !holds(store, records[next], entry)) ++next;
        if (next == records.size()) return false;
        ++next;
    }
    return true;
}

// A time frame slot: start second and days in the first word (bits 8-31, 0-7), end second and
// holiday types in the second (bits 0-23, 24-31); both words 0 for a free slot.
struct TimeFrame {
    uint32_t start, end, days, holidays;
};

// The used time frame slots; an ESPA interface's slot 0 holds its built-in zone, no stored frame.
inline std::vector<TimeFrame> TimeFrames(const uint8_t* image, Kind kind) {
    std::vector<TimeFrame> out;
    for (int slot = kind == Kind::Espa ? 1 : 0; slot < kTimeFrames; ++slot) {
        const uint32_t first = At<uint32_t>(image, 4 + 8 * slot), second = At<uint32_t>(image, 8 + 8 * slot);
        if (first != 0 || second != 0)
            out.push_back({first >> 8, second & 0xFFFFFF, first & 0xFF, second >> 24});
    }
    return out;
}

inline bool HoldsFrame(CCache& store, uint32_t zone, const TimeFrame& f) {
    return Holds(store, zone, "TimeStart", f.start) && Holds(store, zone, "TimeEnd", f.end) &&
           Holds(store, zone, "Days", f.days) && Holds(store, zone, "Holidays", f.holidays);
}

constexpr uint32_t kNoExpiry = 255;  // a badge's "Expiry", and its RF expiry slot, when it has none
constexpr uint32_t kExpirySlots = 128, kBadgeSlots = 5000, kInputSlots = 32, kPagerSlots = 512;

// A time in seconds since 1970 as the image's date and time word: local time, year - 2000,
// month - 1, day, hour, minute and second from bit 0 up, 6, 4, 5, 5, 6 and 6 bits wide.
inline uint32_t PackedLocal(int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm l{};
    if (localtime_r(&t, &l) == nullptr) return 0;
    const auto field = [](int value, int width, int at) {
        return (static_cast<uint32_t>(value) & ((1u << width) - 1)) << at;
    };
    return field(l.tm_year - 100, 6, 0) | field(l.tm_mon, 4, 6) | field(l.tm_mday, 5, 10) |
           field(l.tm_hour, 5, 15) | field(l.tm_min, 6, 20) | field(l.tm_sec, 6, 26);
}

struct Badge {
    uint32_t id, expirySlot;  // an ESPA badge names no slot (kNoExpiry + 1)
};

inline std::vector<Badge> Badges(const uint8_t* image, Kind kind) {
    const Offsets o = OffsetsOf(kind);
    const size_t count = std::min<size_t>(At<uint32_t>(image, o.badgeCount), kBadgeSlots);
    std::vector<Badge> out;
    for (size_t i = 0; i < count; ++i) {
        const size_t at = o.badgeCount + 4 + o.badgeSize * i;
        out.push_back(
            {At<uint32_t>(image, at), kind == Kind::RfReader ? At<uint32_t>(image, at + 8) : kNoExpiry + 1});
    }
    return out;
}

struct Input {
    uint32_t id;
    uint32_t number;
};
// The used input slots (the first whose input number is 0xFF ends them).
inline std::vector<Input> Inputs(const uint8_t* image, Kind kind) {
    std::vector<Input> out;
    for (uint32_t slot = 0; slot < kInputSlots; ++slot) {
        const size_t at = OffsetsOf(kind).inputs + 12 * slot;
        if (image[at + 8] == 0xFF) break;
        out.push_back({At<uint32_t>(image, at), image[at + 8]});
    }
    return out;
}

// The numbers of the used pager slots (an all-zero slot ends them).
inline std::vector<uint32_t> Pagers(const uint8_t* image, Kind kind) {
    std::vector<uint32_t> out;
    const uint8_t zero[12] = {};
    for (uint32_t slot = 0; kind == Kind::Espa && slot < kPagerSlots; ++slot) {
        const size_t at = OffsetsOf(kind).pagers + 12 * slot;
        if (std::memcmp(image + at, zero, sizeof zero) == 0) break;
        out.push_back(At<uint32_t>(image, at));
    }
    return out;
}

struct Member {
    uint32_t id, groups;
};

// The group member slots that hold something (a device id or a group mask).
inline std::vector<Member> Members(const uint8_t* image, Kind kind) {
    const Offsets o = OffsetsOf(kind);
    std::vector<Member> out;
    for (size_t slot = 0; slot < o.memberSlots; ++slot) {
        const Member m{At<uint32_t>(image, o.members + 8 * slot),
                       At<uint32_t>(image, o.members + 8 * slot + 4)};
        if (m.id != 0 || m.groups != 0) out.push_back(m);
    }
    return out;
}

// Whether the image written for the master holds its rules', actions' and time frames' stored
// values (time frames in the store's order: every frame of the store is written, or left out).
inline bool HoldsStore(CCache& store, uint32_t master, const uint8_t* image, Kind kind) {
    CDWordArray rules, actions, frames;
    store.GetTriggers(master, rules);
    store.GetOutputs(master, actions);
    store.GetIdsOfType("LPTimeZone", frames);
    return InOrder(store, rules, Triggers(image, kind), HoldsRule) &&
           InOrder(store, actions, Actions(image, kind), HoldsAction) &&
           InOrder(store, frames, TimeFrames(image, kind), HoldsFrame);
}

}  // namespace FuzzImage
