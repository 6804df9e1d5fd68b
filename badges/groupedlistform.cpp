#include "badges/groupedlistform.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "core/cache.h"
#include "core/cp1252case.h"
#include "core/lock.h"
#include "core/records.h"
#include "core/storenames.h"
#include "core/storeread.h"
#include "core/storeusers.h"

namespace Badges::Lists {

namespace {

std::string UpperCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool EqualNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && UpperCase(a) == UpperCase(b);
}

}  // namespace

CDWordArray ToArray(const std::vector<uint32_t>& ids) {
    return CDWordArray(ids.begin(), ids.end());
}

bool IsStringGreater(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    const int c = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);
    return c > 0 || (c == 0 && a.size() > b.size());
}

// ---- CEntryArray

int CEntryArray::Add(uint32_t record) {
    m_entries.push_back(Entry{record, 0, 0, {}});
    return Size() - 1;
}

void CEntryArray::ForgetKeys(int index) {
    if (Valid(index)) m_entries[static_cast<size_t>(index)].keyed = 0;
}

void CEntryArray::SetFlag(int index, uint32_t flag) {
    if (Valid(index)) m_entries[static_cast<size_t>(index)].flag = flag;
}

uint32_t CEntryArray::GetRecord(int index) const {
    return Valid(index) ? m_entries[static_cast<size_t>(index)].record : 0;
}

uint32_t CEntryArray::GetFlag(int index) const {
    return Valid(index) ? m_entries[static_cast<size_t>(index)].flag : 0;
}

int CEntryArray::Find(uint32_t record) const {
    for (int i = 0; i < Size(); ++i)
        if (m_entries[static_cast<size_t>(i)].record == record) return i;
    return -1;
}

// ---- groups

bool CGroupedListForm::IsListedGroup(uint32_t group) const {
    return group != 0 && m_store.IsProgramId(group, Ravik2::RecordType::Group) &&
           EqualNoCase(Ravik2::Text(m_store, group, Ravik2::Key::MembersPID), m_kind.recordType);
}

std::vector<GroupRow> CGroupedListForm::ReadGroups() const {
    std::vector<GroupRow> rows;
    CDWordArray groups;
    m_store.GetIdsOfType(Ravik2::RecordType::Group, groups);
    const uint32_t all = AllGroup();
    for (const uint32_t group : groups) {
        if (!IsListedGroup(group)) continue;
        GroupRow row{group, Ravik2::Name(m_store, group)};
        if (group == all)
            rows.insert(rows.begin(), std::move(row));
        else
            rows.push_back(std::move(row));
    }
    return rows;
}

void CGroupedListForm::SortGroups(std::vector<GroupRow>& rows, int column, bool toggle) const {
    const uint32_t all = AllGroup();
    auto first = rows.begin();
    if (first != rows.end() && first->group == all) ++first;
    if (column == 0) {
        const int sign = m_sort.groupSign;
        std::stable_sort(first, rows.end(), [sign](const GroupRow& a, const GroupRow& b) {
            return sign > 0 ? IsStringGreater(b.name, a.name) : IsStringGreater(a.name, b.name);
        });
        if (toggle) m_sort.groupSign = -m_sort.groupSign;
    }
}

uint32_t CGroupedListForm::NewGroup(const std::string& name, std::string& storedName) {
    // Made whole under the store's lock: a snapshot (a save) sees the record whole or not at all.
    CLPSingleLock lock;
    if (!Ravik2::LockStore(lock, "CGroupedListForm::NewGroup")) return 0;
    const uint32_t group = m_store.CreateRecord(Ravik2::RecordType::Group);
    if (group == 0) return 0;
    m_store.SetString(group, Ravik2::Key::MembersPID, m_kind.recordType);
    m_store.SetString(group, Ravik2::Key::Name, name);
    storedName = Ravik2::Name(m_store, group);
    return group;
}

std::string CGroupedListForm::RenameGroup(uint32_t group, const std::string& name) {
    if (!IsListedGroup(group) || group == AllGroup()) return {};
    m_store.SetString(group, Ravik2::Key::Name, name);
    return Ravik2::Name(m_store, group);
}

bool CGroupedListForm::DeleteGroup(uint32_t group) {
    if (!IsListedGroup(group) || group == AllGroup()) return false;
    const CDWordArray ids = {group};
    Ravik2::RemoveUses(m_store, ids, Ravik2::FindUsers(m_store, ids));
    return m_store.DeleteObject(group);
}

std::string CGroupedListForm::DeleteQuestion(const std::vector<uint32_t>& records) const {
    const CDWordArray ids = ToArray(records);
    return Ravik2::UsersQuestion(m_store, ids, Ravik2::FindUsers(m_store, ids));
}

// ---- the record list

void CGroupedListForm::LoadMembers(uint32_t group) {
    m_entries.RemoveAll();
    CDWordArray members;
    m_store.GetGroupMembers(group, members);
    m_entries.Items().reserve(members.size());
    for (const uint32_t member : members) m_entries.Add(member);
    m_sort.column = 0;
    FetchKeys();
}

void CGroupedListForm::FetchKeys() {
    for (Entry& entry : m_entries.Items()) {
        if (entry.keyed == kAllKeys) continue;
        for (int column = 0; column < 2; ++column) {
            entry.keys[column].clear();
            m_store.GetString(entry.record, m_kind.sortKeys[column], entry.keys[column]);
        }
        entry.keyed = kAllKeys;
    }
}

void CGroupedListForm::SortEntries() {
    auto& items = m_entries.Items();
    if (items.size() < 2 || (m_sort.direction != kAscending && m_sort.direction != kDescending)) return;
    const int column = m_sort.column == 1 ? 1 : 0;
    FetchKeys();
    // std::string compares its bytes as unsigned, as IsStringGreater does.
    if (m_sort.direction == kAscending)
        std::stable_sort(items.begin(), items.end(), [column](const Entry& a, const Entry& b) {
            return a.keys[column] < b.keys[column];
        });
    else
        std::stable_sort(items.begin(), items.end(), [column](const Entry& a, const Entry& b) {
            return b.keys[column] < a.keys[column];
        });
}

int CGroupedListForm::Find(const std::string& text, int field) {
    if (text.empty()) return -1;
    const int column = field == 1 ? 1 : 0;
    FetchKeys();
    std::string wanted, upper;
    Ravik2::Cp1252UpperCase(text, wanted);
    const auto& items = m_entries.Items();
    for (size_t i = 0; i < items.size(); ++i)
        if (Ravik2::ContainsNoCaseCp1252(items[i].keys[column], wanted, upper)) return static_cast<int>(i);
    return -1;
}

int CGroupedListForm::AddToGroup(uint32_t group, const std::vector<uint32_t>& records) {
    if (group == 0 || !m_store.IsProgramId(group, Ravik2::RecordType::Group)) return 0;
    int added = 0;
    for (const uint32_t record : records)
        if (record != 0 && !m_store.IsInGroup(group, record) && m_store.AddToGroup(group, record)) ++added;
    return added;
}

void CGroupedListForm::RemoveFromGroup(uint32_t group, std::vector<int> rows) {
    RemoveRows(std::move(rows), [&](uint32_t record) { m_store.RemoveFromGroup(group, record); });
}

void CGroupedListForm::DeleteRecords(std::vector<int> rows) {
    const CDWordArray ids = ToArray(RecordsOf(rows));
    Ravik2::RemoveUses(m_store, ids, Ravik2::FindUsers(m_store, ids));
    RemoveRows(std::move(rows), [&](uint32_t record) { m_store.DeleteObject(record); });
}

void CGroupedListForm::RemoveRows(std::vector<int> rows, const std::function<void(uint32_t)>& act) {
    std::sort(rows.rbegin(), rows.rend());
    std::vector<bool> gone(static_cast<size_t>(m_entries.Size()), false);
    for (const int row : rows) {
        if (row < 0 || row >= m_entries.Size() || gone[static_cast<size_t>(row)]) continue;
        if (const uint32_t record = m_entries.GetRecord(row); record != 0) act(record);
        gone[static_cast<size_t>(row)] = true;
    }
    // One pass keeps the removal of many rows linear.
    auto& items = m_entries.Items();
    size_t out = 0;
    for (size_t i = 0; i < items.size(); ++i)
        if (!gone[i]) items[out++] = std::move(items[i]);
    items.resize(out);
}

std::vector<uint32_t> CGroupedListForm::RecordsOf(const std::vector<int>& rows) const {
    std::vector<uint32_t> records;
    for (const int row : rows)
        if (const uint32_t record = m_entries.GetRecord(row); record != 0) records.push_back(record);
    return records;
}

}  // namespace Badges::Lists
