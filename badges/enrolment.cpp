#include "badges/enrolment.h"

#include <algorithm>
#include <cctype>

#include "badges/badgestext.h"
#include "core/badgeids.h"
#include "core/cache.h"
#include "core/hextext.h"
#include "core/lock.h"
#include "core/numbers.h"
#include "core/records.h"
#include "core/storenames.h"
#include "core/storeread.h"
#include "core/texts.h"

namespace Badges::Enrolment {

namespace {

bool Passes(CCache& store, const RavikNG::BadgeEvent& event, const Filter& filter) {
    if (filter.byReader)
        return filter.reader &&
               (*filter.reader == -1 || *filter.reader == static_cast<int64_t>(event.reader));
    const bool proximity = store.IsProgramId(event.reader, Ravik2::RecordType::Proximity);
    return (filter.passive && proximity) || (filter.active && !proximity);
}

// A "Group" record whose "MembersPID" is "RavikBadge", letter case ignored.
bool IsBadgeGroup(CCache& store, uint32_t group) {
    if (!store.IsProgramId(group, Ravik2::RecordType::Group)) return false;
    const std::string members = Ravik2::Text(store, group, Ravik2::Key::MembersPID);
    const std::string badge = Ravik2::RecordType::Badge;
    return members.size() == badge.size() &&
           std::equal(members.begin(), members.end(), badge.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

}  // namespace

Forms::Refusal CheckListen(CCache& store) {
    int autoEnroll = 0;
    store.GetInt(Ravik2::kSystemRecordId, Ravik2::Key::AutoEnroll, autoEnroll);
    if (autoEnroll != 0)
        return Forms::RefusalOf(IDS_AUTOENROLL_ON, -1, Forms::Shown::Error, IDS_ADD_BADGE_CAPTION);
    CDWordArray devices;
    store.GetDeviceIds(devices);
    if (devices.empty())
        return Forms::RefusalOf(IDS_NO_READERS, -1, Forms::Shown::Plain, IDS_ADD_BADGE_CAPTION2);
    return {};
}

std::string BadgeIdDigits(uint32_t badgeId) {
    return Ravik2::StripLeadingZeros(Ravik2::UInt64ToHex12(badgeId), true);
}

std::string PadRfid(const std::string& digits) {
    return digits.size() >= 8 ? digits : std::string(8 - digits.size(), '0') + digits;
}

Heard OnBadgeHeard(CCache& store, const RavikNG::BadgeEvent& event, bool listening, const Filter& filter) {
    Heard heard;
    // The report was queued: a badge stored since it was made is known too.
    // A pager or device holding the id does not hide the badge: it is offered, and adding it is
    // refused with the holder's name.
    if (!listening || event.badgeRecord != 0 || Ravik2::FindBadgeRecord(store, event.badgeId) != 0)
        return heard;
    if (event.buttons == 0) return heard;
    heard.result = 1;
    if (!Passes(store, event, filter)) return heard;
    const std::string digits = BadgeIdDigits(event.badgeId);
    heard.candidate = Candidate{PadRfid(digits), "Badge[" + digits + "]", {}};
    return heard;
}

std::vector<std::pair<std::string, int64_t>> ReaderChoices(CCache& store) {
    std::vector<std::pair<std::string, int64_t>> choices = {{GetResourceString(IDS_ALL_READERS), -1}};
    CDWordArray masters, lfs;
    store.GetIdsOfType(Ravik2::RecordType::RfReader, masters);
    for (const uint32_t master : masters) {
        choices.emplace_back(Ravik2::Name(store, master), master);
        CDWordArray slaves;
        store.GetSlaves(master, slaves);
        for (const uint32_t slave : slaves) choices.emplace_back(Ravik2::Name(store, slave), slave);
    }
    store.GetIdsOfType(Ravik2::RecordType::Lf, lfs);
    for (const uint32_t lf : lfs) choices.emplace_back(Ravik2::Name(store, lf), lf);
    return choices;
}

std::vector<std::pair<uint32_t, std::string>> GroupChoices(CCache& store) {
    std::vector<std::pair<uint32_t, std::string>> choices;
    CDWordArray groups;
    store.GetIdsOfType(Ravik2::RecordType::Group, groups);
    const uint32_t all = store.GetAllBadgesGroup();
    for (const uint32_t group : groups)
        if (group != all && IsBadgeGroup(store, group))
            choices.emplace_back(group, Ravik2::Name(store, group));
    return choices;
}

std::string RowCountText(int rows, bool afterInsert) {
    if (rows <= 0) return {};
    const int id = afterInsert ? (rows == 1 ? IDS_ROWS_ADDED_ONE : IDS_ROWS_ADDED_MANY)
                               : (rows == 1 ? IDS_ROWS_ONE : IDS_ROWS_MANY);
    return FormatResourceString(id, {std::to_string(rows)});
}

Forms::Refusal AddCandidate(CCache& store, const Candidate& candidate, uint32_t& created) {
    created = 0;
    // Made whole under the store's lock: a snapshot (a save) sees the record whole or not at all.
    CLPSingleLock lock;
    if (!Ravik2::LockStore(lock, "Enrolment::AddCandidate")) return Forms::StoreBusy();
    const uint64_t id = Ravik2::HexToUInt64(candidate.rfid);
    if (!Ravik2::IsBadgeId(id))
        return {Ravik2::IDS_LOW_BITS_ZERO, Ravik2::NoBadgeIdText(id), 0, Forms::Shown::Plain};
    if (const Ravik2::IdHolder holder = Ravik2::BadgeIdHolder(store, id)) {
        if (holder.kind == Ravik2::IdHolder::Badge && !holder.lowBitsOnly)
            return {IDS_DUPLICATE_BADGE_ID,
                    FormatResourceString(IDS_DUPLICATE_BADGE_ID, {Ravik2::Name(store, holder.record)}), 0,
                    Forms::Shown::Plain};
        return {Ravik2::IDS_ID_HELD, Ravik2::HolderText(store, holder, id), 0, Forms::Shown::Plain};
    }
    created = store.CreateRecord(Ravik2::RecordType::Badge);
    if (created == 0) return Forms::StoreBusy();
    store.SetString(created, Ravik2::Key::Name, candidate.name);
    store.SetString(created, Ravik2::Key::Neuron, candidate.rfid);
    store.SetInt(created, Ravik2::Key::Expiry, static_cast<int>(Ravik2::kNoExpiry));
    const uint32_t all = store.GetAllBadgesGroup();
    for (const uint32_t group : candidate.groups)
        if (group != all && IsBadgeGroup(store, group)) store.AddToGroup(group, created);
    return {};
}

}  // namespace Badges::Enrolment
