#pragma once
// Who already holds a badge id. Store ids ("Neuron") are up to 12 hexadecimal digits and one
// record holds each, whatever its type; badge reports and a master's badge table carry 32 bits,
// so two badges whose ids share their low 32 bits cannot both be on a master. A badge id is
// thus taken when any record holds it, or a badge holds one with the same low 32 bits.
#include <cstdint>
#include <string>
#include <unordered_map>

class CCache;

namespace Ravik2 {

inline constexpr int IDS_ID_HELD = 64158;        // "The id %s is already used by the %s %s." (id, kind, name)
inline constexpr int IDS_HELD_BY_BADGE = 64159;  // "badge"
inline constexpr int IDS_HELD_BY_PAGER = 64160;  // "pager"
inline constexpr int IDS_HELD_BY_DEVICE = 64161;  // "device"
inline constexpr int IDS_LOW_BITS_HELD =
    64162;  // "The badge %s already has the badge id %s ..." (name, 8 digits)

struct IdHolder {
    enum Kind { None, Badge, Pager, Device };
    uint32_t record = 0;
    Kind kind = None;
    bool lowBitsOnly = false;  // a badge whose id differs from the one asked for above 32 bits
    explicit operator bool() const { return record != 0; }
};

// The low 32 bits of the stored badge ids, for many checks in a row (an import): built in one
// pass over the badges, then kept up to date by the caller.
class CBadgeLowBits {
public:
    explicit CBadgeLowBits(CCache& store);
    // A badge other than self whose id has these low 32 bits; 0 when none.
    uint32_t Find(uint32_t lowBits, uint32_t self = 0) const;
    void Add(uint32_t lowBits, uint32_t badge) { m_badges.emplace(lowBits, badge); }

private:
    std::unordered_multimap<uint32_t, uint32_t> m_badges;
};

// The holder of a badge id other than self: the record whose "Neuron" is the id, else a badge
// whose id has the same low 32 bits. With lowBits the badges are looked up there, else in one
// pass over the store's badges.
IdHolder BadgeIdHolder(CCache& store, uint64_t id, uint32_t self = 0, const CBadgeLowBits* lowBits = nullptr);

// The refusal's text, naming the holder and what it is.
std::string HolderText(CCache& store, const IdHolder& holder, uint64_t id);

// The badge record whose "Neuron" is the id (a report of a badge); 0 when none, or when a
// record of another type (a pager, a device) holds it.
uint32_t FindBadgeRecord(CCache& store, uint64_t id);

}  // namespace Ravik2
