#include "core/badgeids.h"

#include <cstdio>

#include "core/cache.h"
#include "core/lock.h"
#include "core/records.h"
#include "core/storeread.h"
#include "core/texts.h"

namespace Ravik2 {

namespace {

constexpr uint64_t kLow32 = 0xFFFFFFFFull;

IdHolder::Kind KindOf(CCache& store, uint32_t record) {
    if (store.IsProgramId(record, RecordType::Badge)) return IdHolder::Badge;
    if (store.IsProgramId(record, RecordType::Pager)) return IdHolder::Pager;
    return IdHolder::Device;
}

}  // namespace

std::string NoBadgeIdText(uint64_t id) {
    char shown[24];
    std::snprintf(shown, sizeof shown, "%012llX", static_cast<unsigned long long>(id));
    return FormatResourceString(IDS_LOW_BITS_ZERO, {shown});
}

IdHolder BadgeIdHolder(CCache& store, uint64_t id, uint32_t self) {
    if (id == 0) return {};  // no id: "000000000000" stands for none
    if (const uint32_t exact = store.FindByNeuron(id); exact != 0 && exact != self)
        return {exact, KindOf(store, exact), false};
    // Low bits 0 never reach a master (a badge id 0 is left out of its image).
    const uint32_t low = static_cast<uint32_t>(id & kLow32);
    if (low == 0) return {};
    CDWordArray holders;
    store.FindByNeuronLowBits(low, holders);
    for (const uint32_t record : holders)
        if (record != self && store.IsProgramId(record, RecordType::Badge))
            return {record, IdHolder::Badge, true};
    return {};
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
