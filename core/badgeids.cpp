#include "core/badgeids.h"

#include <cstdio>

#include "core/cache.h"
#include "core/lock.h"
#include "core/records.h"
#include "core/storeread.h"
#include "core/texts.h"
#include "core/utils.h"

namespace Ravik2 {

namespace {

constexpr uint64_t kLow32 = 0xFFFFFFFFull;

IdHolder::Kind KindOf(CCache& store, uint32_t record) {
    if (store.IsProgramId(record, RecordType::Badge)) return IdHolder::Badge;
    if (store.IsProgramId(record, RecordType::Pager)) return IdHolder::Pager;
    return IdHolder::Device;
}

}  // namespace

CBadgeLowBits::CBadgeLowBits(CCache& store) {
    CLPSingleLock lock;
    if (!LockStore(lock, "CBadgeLowBits")) return;
    CDWordArray badges;
    store.GetIdsOfType(RecordType::Badge, badges);
    m_badges.reserve(badges.size());
    std::string neuron;
    for (uint32_t badge : badges) {
        neuron.clear();
        store.GetNeuron(neuron, badge);
        if (!neuron.empty()) Add(static_cast<uint32_t>(HexToUInt64(neuron) & kLow32), badge);
    }
}

uint32_t CBadgeLowBits::Find(uint32_t lowBits, uint32_t self) const {
    // Low bits 0 never reach a master (a badge id 0 is left out of its image).
    if (lowBits == 0) return 0;
    const auto [first, last] = m_badges.equal_range(lowBits);
    for (auto it = first; it != last; ++it)
        if (it->second != self) return it->second;
    return 0;
}

IdHolder BadgeIdHolder(CCache& store, uint64_t id, uint32_t self, const CBadgeLowBits* lowBits) {
    if (id == 0) return {};  // no id: "000000000000" stands for none
    if (const uint32_t exact = store.FindByNeuron(id); exact != 0 && exact != self)
        return {exact, KindOf(store, exact), false};
    const uint32_t low = static_cast<uint32_t>(id & kLow32);
    const uint32_t badge = lowBits ? lowBits->Find(low, self) : CBadgeLowBits(store).Find(low, self);
    if (badge == 0) return {};
    return {badge, IdHolder::Badge, true};
}

std::string HolderText(CCache& store, const IdHolder& holder, uint64_t id) {
    if (!holder) return {};
    if (holder.lowBitsOnly) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%08X", static_cast<unsigned>(id & kLow32));
        return FormatResourceString(IDS_LOW_BITS_HELD, {Name(store, holder.record), digits});
    }
    const int kinds[] = {IDS_HELD_BY_BADGE, IDS_HELD_BY_BADGE, IDS_HELD_BY_PAGER, IDS_HELD_BY_DEVICE};
    char shown[24];
    std::snprintf(shown, sizeof shown, "%08llX", static_cast<unsigned long long>(id));
    return FormatResourceString(IDS_ID_HELD,
                                {shown, GetResourceString(kinds[holder.kind]), Name(store, holder.record)});
}

uint32_t FindBadgeRecord(CCache& store, uint64_t id) {
    const uint32_t record = store.FindByNeuron(id);
    return record != 0 && store.IsProgramId(record, RecordType::Badge) ? record : 0;
}

}  // namespace Ravik2
