#include "badges/badgelist.h"

#include "badges/badgestext.h"
#include "badges/enrolment.h"
#include "core/badgeids.h"
#include "core/cache.h"
#include "core/hextext.h"
#include "core/lock.h"
#include "core/log.h"
#include "core/records.h"
#include "core/storenames.h"
#include "core/storeread.h"
#include "core/texts.h"
#include "core/ticks.h"

namespace Badges::BadgeList {

namespace {

constexpr std::time_t kRecentSeconds = 5000;

uint32_t AllBadges(CCache& store) {
    return store.GetAllBadgesGroup();
}

std::string LastSeenText(CCache& store, uint32_t badge) {
    int seen = 0;
    if (!store.GetInt(badge, Ravik2::Key::LastSeen, seen) || seen == 0) return {};
    const std::time_t t = seen;
    std::tm tm{};
    localtime_r(&t, &tm);
    char buffer[16];
    std::strftime(buffer, sizeof buffer, "%H:%M:%S", &tm);
    return buffer;
}

}  // namespace

Lists::ListKind Kind() {
    return Lists::ListKind{Ravik2::RecordType::Badge, &AllBadges, {Ravik2::Key::Name, Ravik2::Key::Neuron}};
}

std::string CellText(CCache& store, uint32_t badge, int column) {
    switch (column) {
        case kName:
            return Ravik2::Text(store, badge, Ravik2::Key::Name);
        case kRfid: {
            const std::string neuron = Ravik2::Text(store, badge, Ravik2::Key::Neuron);
            return neuron.size() >= 6 ? neuron : std::string(6 - neuron.size(), '0') + neuron;
        }
        case kExpiration: {
            uint32_t expiry = 0;
            if (!store.GetULong(badge, Ravik2::Key::Expiry, expiry)) expiry = 0;
            return expiry == Ravik2::kNoExpiry ? GetResourceString(IDS_NO_EXPIRATION_DATE)
                                               : Ravik2::AsctimeText(static_cast<std::time_t>(expiry));
        }
        case kLastSeen:
            return LastSeenText(store, badge);
        default:
            return {};
    }
}

bool HeardRecently(CCache& store, uint32_t badge, std::time_t now) {
    int seen = 0;
    return store.GetInt(badge, Ravik2::Key::LastSeen, seen) && seen != 0 &&
           static_cast<std::time_t>(seen) > now - kRecentSeconds;
}

Enrolled OnHeard(CCache& store, const RavikNG::BadgeEvent& event) {
    // Made whole under the store's lock: a snapshot (a save) sees the record whole or not at all.
    CLPSingleLock lock;
    if (!Ravik2::LockStore(lock, "BadgeList::OnHeard")) return {};
    int autoEnroll = 0;
    store.GetInt(Ravik2::kSystemRecordId, Ravik2::Key::AutoEnroll, autoEnroll);
    if (autoEnroll == 0 || event.badgeRecord != 0) return {};
    // The report was queued: the badge may have been stored since it was made.
    if (const Ravik2::IdHolder holder = Ravik2::BadgeIdHolder(store, event.badgeId)) {
        // A pager or device with the id, or a badge differing above 32 bits, is not this badge:
        // it is not enrolled over it (the store would refuse its id and leave a badge without one).
        if (holder.kind == Ravik2::IdHolder::Badge && !holder.lowBitsOnly) return {holder.record, false};
        Ravik2::Trace("%s\n", Ravik2::HolderText(store, holder, event.badgeId).c_str());
        return {};
    }
    const uint32_t badge = store.CreateRecord(Ravik2::RecordType::Badge);
    if (badge == 0) return {};
    store.SetString(badge, Ravik2::Key::Neuron, Ravik2::UInt64ToHex12(event.badgeId));
    const std::string digits = Enrolment::PadRfid(Enrolment::BadgeIdDigits(event.badgeId));
    store.SetString(badge, Ravik2::Key::Name, "Badge[" + digits + "]");
    store.SetInt(badge, Ravik2::Key::Expiry, static_cast<int>(Ravik2::kNoExpiry));
    return {badge, true};
}

}  // namespace Badges::BadgeList
