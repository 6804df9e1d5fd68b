#pragma once
// The logic of a page that shows the groups of one record type (its all-group first) and the
// records of the chosen group: the entries of the record list (record ids and check flags in
// display order), their stable sort, the find, the group commands and the drop of records onto
// a group. Qt-free; the page's widgets show the results and read every cell from the store.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/lpstring.h"

class CCache;

namespace Badges::Lists {

// One row of the record list: the record id, its check flag (0 or 1), and the values it is
// found and sorted by (column 0 and column 1), read from the store at the load, or when first
// needed for an entry added or changed since (keyed is kAllKeys once keys hold the values).
constexpr uint32_t kAllKeys = 3;
struct Entry {
    uint32_t record = 0;
    uint32_t flag = 0;
    uint32_t keyed = 0;
    std::string keys[2];
};

// The entries in display order. Indexes at or past the end change nothing and read 0.
class CEntryArray {
public:
    int Add(uint32_t record);
    // The entry's record was edited: its keys are read again when next needed.
    void ForgetKeys(int index);
    void SetFlag(int index, uint32_t flag);
    uint32_t GetRecord(int index) const;
    uint32_t GetFlag(int index) const;
    void RemoveAll() { m_entries.clear(); }
    int Find(uint32_t record) const;
    int Size() const { return static_cast<int>(m_entries.size()); }
    std::vector<Entry>& Items() { return m_entries; }
    const std::vector<Entry>& Items() const { return m_entries; }

private:
    bool Valid(int index) const { return index >= 0 && index < Size(); }
    std::vector<Entry> m_entries;
};

// Sort directions of the record list.
enum SortDirection : int { kUnsorted = 0, kDescending = 1, kAscending = 2 };

// A page's sort state: the record list's sort column and direction and the sign of the group
// order.
struct SortState {
    int column = 0;
    int direction = kUnsorted;
    int groupSign = 1;
};

// A row of the group list: the group's record id, its stored name and its check flag.
struct GroupRow {
    uint32_t group = 0;
    std::string name;
    uint32_t flag = 0;  // checked in selection mode
};

// What the form is about: the record type ("RavikBadge"), the all-group of that type and the
// keys the record list sorts by (column 0 and column 1).
struct ListKind {
    std::string recordType;
    uint32_t (*allGroup)(CCache& store);
    std::string sortKeys[2];
};

// Byte-wise (unsigned) comparison of two Windows-1252 texts: true when a sorts after b.
bool IsStringGreater(const std::string& a, const std::string& b);

class CGroupedListForm {
public:
    CGroupedListForm(CCache& store, ListKind kind, SortState& sort)
        : m_store(store), m_kind(std::move(kind)), m_sort(sort) {}

    CCache& Store() const { return m_store; }
    SortState& Sort() const { return m_sort; }
    CEntryArray& Entries() { return m_entries; }
    const CEntryArray& Entries() const { return m_entries; }
    uint32_t AllGroup() const { return m_kind.allGroup(m_store); }
    // Whether the record is a "Group" whose "MembersPID" is the record type, in any case.
    bool IsListedGroup(uint32_t group) const;

    // ---- groups
    // The listed groups: the all-group first, then the others in store order.
    std::vector<GroupRow> ReadGroups() const;
    // Orders the rows: the all-group stays at row 0, the others by name times the group sign;
    // a column other than 0 keeps the order. With toggle on column 0 the sign is negated after.
    void SortGroups(std::vector<GroupRow>& rows, int column, bool toggle) const;
    // A new group of the record type with the name; 0 when the store made none. The stored name
    // (the store may make it unique) is written to storedName.
    uint32_t NewGroup(const std::string& name, std::string& storedName);
    // Renames a listed group other than the all-group; the name the store kept, or "" when
    // the group may not be renamed.
    std::string RenameGroup(uint32_t group, const std::string& name);
    // Deletes a listed group other than the all-group, and takes it out of the rules and actions
    // that name it; false when it may not be deleted.
    bool DeleteGroup(uint32_t group);
    // The question to ask before the records (or a group) are deleted: the rules and actions
    // that use them, with their masters; "" when none does.
    std::string DeleteQuestion(const std::vector<uint32_t>& records) const;

    // ---- the record list
    // The entries become the group's members, flags 0; the sort column becomes 0.
    void LoadMembers(uint32_t group);
    // Sorts the entries by the sort column's key in the sort direction (byte-wise); equal keys
    // keep their order. The keys are those the entries carry.
    void SortEntries();
    // The first entry whose key (field 0 column 0, field 1 column 1) holds the text in any
    // case (Windows-1252 letters included); -1 when none or the text is empty.
    int Find(const std::string& text, int field);
    // Adds the records to the group unless they are in it already; returns how many were added.
    // A group that is not a "Group" record, and record id 0, add nothing.
    int AddToGroup(uint32_t group, const std::vector<uint32_t>& records);
    // The drop of records on a group row: the group's records added as by AddToGroup.
    int Drop(uint32_t group, const std::vector<uint32_t>& records) { return AddToGroup(group, records); }
    // Removes the entries of the rows (any order) from the group and from the list.
    void RemoveFromGroup(uint32_t group, std::vector<int> rows);
    // Deletes the records of the rows (any order) from the store and the list, and takes them
    // out of the rules and actions that name them.
    void DeleteRecords(std::vector<int> rows);
    // The records of the rows, ids 0 left out.
    std::vector<uint32_t> RecordsOf(const std::vector<int>& rows) const;

private:
    // Reads the keys of every entry that lacks them, in entry order.
    void FetchKeys();
    // Acts on the record of each row (last row first, ids 0 skipped), then drops the rows.
    void RemoveRows(std::vector<int> rows, const std::function<void(uint32_t)>& act);

    CCache& m_store;
    ListKind m_kind;
    SortState& m_sort;
    CEntryArray m_entries;
};

// Ids as a store array.
CDWordArray ToArray(const std::vector<uint32_t>& ids);

}  // namespace Badges::Lists
