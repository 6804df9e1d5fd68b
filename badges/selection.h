#pragma once
// The choice of a page in selection mode (the badge and pager pickers of the rules): the
// selection list with group ids in front of record ids, the expanded selection, checking and
// unchecking groups and records, the uncheck refusal, and records a checked group covers.
// Qt-free; the page feeds it the check-box clicks of its lists.
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "badges/groupedlistform.h"
#include "core/form.h"

class CCache;

namespace Badges::Lists {

class CSelection {
public:
    explicit CSelection(CCache& store) : m_store(store) {}

    // The list as the host read it: group ids move in front of the other ids, each keeping its
    // order; ids that name no record stay where they fall (behind the groups).
    void SetList(const std::vector<uint32_t>& ids);
    const std::vector<uint32_t>& List() const { return m_list; }
    bool Holds(uint32_t id) const;
    // The list with every group replaced by its members.
    std::unordered_set<uint32_t> Expanded() const;
    // Each entry's flag: 1 when the expanded selection holds its record.
    void ApplyFlags(CEntryArray& entries) const;

    // A group row was checked: the group goes in front; when it is the group shown, the records
    // of the entries checked so far leave the list (the group covers them). Flags follow.
    void CheckGroup(uint32_t group, bool shown, CEntryArray& entries);
    // A group row was unchecked: the group and all its members leave the list. byOperator: the
    // operator's click (the flags follow); false: the page unchecked it after a record of it.
    void UncheckGroup(uint32_t group, bool byOperator, CEntryArray& entries);
    // Whether the record may be unchecked while the group is shown: not when a chosen group
    // other than the shown one holds it.
    bool CanUncheck(uint32_t record, uint32_t shownGroup) const;

    // A record row's check box was clicked. shownGroup is the group of the record list;
    // selectedGroupChecked whether that group's row is checked (it is then unchecked by the
    // page, and the result says so). The refusal says why a record stays checked.
    struct Click {
        Forms::Refusal refusal;
        bool groupUnchecked = false;
    };
    Click ClickRecord(int row, uint32_t shownGroup, bool selectedGroupChecked, CEntryArray& entries);

private:
    bool IsGroup(uint32_t id) const;
    void Remove(uint32_t id);

    CCache& m_store;
    std::vector<uint32_t> m_list;
};

}  // namespace Badges::Lists
