#include "core/storeusers.h"

#include <algorithm>
#include <unordered_set>

#include "core/cache.h"
#include "core/lock.h"
#include "core/records.h"
#include "core/storenames.h"
#include "core/storeread.h"
#include "core/texts.h"

namespace Ravik2 {

namespace {

constexpr size_t kShownUsers = 10;

// The id fields a rule or action may name a record in; "InputDevices" holds pairs.
constexpr const char* kListFields[] = {Key::Objects, Key::Devices, Key::EspaPagers, Key::TimeZone};

class IdSet {
public:
    explicit IdSet(const CDWordArray& ids) : m_ids(ids.begin(), ids.end()) {}
    bool Has(uint32_t id) const { return id != 0 && m_ids.count(id) != 0; }
    bool AnyIn(const CDWordArray& list) const {
        return std::any_of(list.begin(), list.end(), [this](uint32_t id) { return Has(id); });
    }

private:
    std::unordered_set<uint32_t> m_ids;
};

// The device ids of an "InputDevices" list (the first of each pair).
bool InputsName(const CDWordArray& pairs, const IdSet& ids) {
    for (size_t i = 0; i + 1 < pairs.size(); i += 2)
        if (ids.Has(pairs[i])) return true;
    return false;
}

// Reads an id list without adding the field to a record that lacks it (a getter would).
bool ReadList(CCache& store, uint32_t record, const char* key, CDWordArray& list) {
    list.clear();
    return store.HasField(record, key) && store.GetIdList(record, key, list);
}

bool Uses(CCache& store, uint32_t record, const IdSet& ids) {
    CDWordArray list;
    for (const char* key : kListFields)
        if (ReadList(store, record, key, list) && ids.AnyIn(list)) return true;
    return ReadList(store, record, Key::InputDevices, list) && InputsName(list, ids);
}

// Rewrites one field without the ids; untouched when it names none of them.
bool DropFromList(CCache& store, uint32_t record, const char* key, const IdSet& ids) {
    CDWordArray list;
    if (!ReadList(store, record, key, list) || !ids.AnyIn(list)) return true;
    list.erase(std::remove_if(list.begin(), list.end(), [&](uint32_t id) { return ids.Has(id); }),
               list.end());
    return store.SetIdList(record, key, list);
}

bool DropInputs(CCache& store, uint32_t record, const IdSet& ids) {
    CDWordArray pairs;
    if (!ReadList(store, record, Key::InputDevices, pairs) || !InputsName(pairs, ids)) return true;
    CDWordArray kept;
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
        if (ids.Has(pairs[i])) continue;
        kept.push_back(pairs[i]);
        kept.push_back(pairs[i + 1]);
    }
    return store.SetIdList(record, Key::InputDevices, kept);
}

}  // namespace

std::vector<RecordUser> FindUsers(CCache& store, const CDWordArray& ids, uint32_t onlyMaster) {
    std::vector<RecordUser> users;
    CLPSingleLock lock;
    if (ids.empty() || !LockStore(lock, "FindUsers")) return users;
    const IdSet set(ids);
    const std::pair<const char*, bool> kinds[] = {
        {RecordType::Trigger, true}, {RecordType::EspaTrigger, true}, {RecordType::Output, false}};
    for (const auto& [type, isRule] : kinds) {
        CDWordArray records;
        store.GetIdsOfType(type, records);
        for (uint32_t record : records) {
            uint32_t master = 0;
            store.GetULong(record, Key::Master, master);
            if (master == 0 || set.Has(master) || (onlyMaster != 0 && master != onlyMaster)) continue;
            if (Uses(store, record, set) && store.Exists(master)) users.push_back({record, master, isRule});
        }
    }
    return users;
}

bool RemoveUses(CCache& store, const CDWordArray& ids, const std::vector<RecordUser>& users) {
    CLPSingleLock lock;
    if (!LockStore(lock, "RemoveUses")) return false;
    const IdSet set(ids);
    bool written = true;
    for (const RecordUser& user : users) {
        for (const char* key : kListFields) written = DropFromList(store, user.record, key, set) && written;
        written = DropInputs(store, user.record, set) && written;
    }
    return written;
}

std::string UserLines(CCache& store, const std::vector<RecordUser>& users) {
    std::string text;
    const size_t shown = std::min(users.size(), kShownUsers);
    for (size_t i = 0; i < shown; ++i) {
        const RecordUser& user = users[i];
        if (!text.empty()) text += '\n';
        text += FormatResourceString(user.isRule ? IDS_USER_RULE : IDS_USER_ACTION,
                                     {Name(store, user.record), Name(store, user.master)});
    }
    if (users.size() > shown)
        text += '\n' + FormatResourceString(IDS_USERS_MORE, {std::to_string(users.size() - shown)});
    return text;
}

std::string UsersQuestion(CCache& store, const CDWordArray& ids, const std::vector<RecordUser>& users) {
    if (users.empty()) return {};
    const std::string what =
        ids.size() == 1 ? Name(store, ids.front()) : GetResourceString(IDS_USERS_SEVERAL);
    const int intro = users.size() == 1 ? IDS_USERS_INTRO_ONE : IDS_USERS_INTRO;
    return FormatResourceString(intro, {what, std::to_string(users.size())}) + "\n\n" +
           UserLines(store, users) + "\n\n" + GetResourceString(IDS_USERS_QUESTION);
}

}  // namespace Ravik2
