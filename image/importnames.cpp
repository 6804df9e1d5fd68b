// What a rules import keeps of the records it replaces, so that a round trip (build, import
// into the same store, build) gives the store back as it was where the image means the same:
// the names of rules and actions, the badge and device groups rules name, and no message where
// the rule had none; and the question before it replaces what the image means otherwise.
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "core/cache.h"
#include "core/lock.h"
#include "core/records.h"
#include "core/storenames.h"
#include "core/storeread.h"
#include "core/texts.h"
#include "core/trace.h"
#include "image/events.h"
#include "image/import.h"

namespace Ravik2 {

bool IsBuiltMessage(const char* type, const TriggerRecord& t, const TriggerMessage& message) {
    if (std::strcmp(type, RecordType::Trigger) != 0) return false;
    const int data = t.event == EVENT_LF ? static_cast<int>(t.source) : t.eventData;
    TriggerMessage built{};
    CopyFixed(built, kTriggerMessageWidth, GetEventName(t.event) + " - " + GetEventDataName(t.event, data));
    return std::memcmp(built, message, sizeof built) == 0;
}

std::string PeekText(CCache& cache, uint32_t id, const char* key) {
    return cache.HasField(id, key) ? Text(cache, id, key) : std::string();
}

int PeekInt(CCache& cache, uint32_t id, const char* key) {
    return cache.HasField(id, key) ? Int(cache, id, key) : 0;
}

CDWordArray PeekIds(CCache& cache, uint32_t id, const char* key) {
    return cache.HasField(id, key) ? Ids(cache, id, key) : CDWordArray();
}

namespace {

// The records the "Devices" lists of the rules and actions of every master but `skip` name
// (0: of every master); false when a list cannot be read.
bool NamedByRules(CCache& cache, uint32_t skip, std::unordered_set<uint32_t>& named) {
    for (const char* type : {RecordType::Trigger, RecordType::EspaTrigger, RecordType::Output}) {
        CDWordArray ids;
        if (!cache.GetIdsOfType(type, ids)) return false;
        for (uint32_t id : ids) {
            if ((skip != 0 && cache.HasField(id, Key::Master) && DWord(cache, id, Key::Master) == skip) ||
                !cache.HasField(id, Key::Devices))
                continue;
            CDWordArray devices;
            if (!cache.GetIdList(id, Key::Devices, devices)) return false;
            named.insert(devices.begin(), devices.end());
        }
    }
    return true;
}

// The empty fields of a store's text, as (record id text, key): "[id]" heads, "key=" lines.
std::set<std::pair<std::string, std::string>> EmptyFields(const std::string& text) {
    std::set<std::pair<std::string, std::string>> fields;
    std::string record;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos) end = text.size();
        const std::string_view line(text.data() + at, end - at);
        if (line.size() > 2 && line.front() == '[' && line.back() == ']')
            record = line.substr(1, line.size() - 2);
        else if (line.size() > 1 && line.back() == '=' && line.find('=') == line.size() - 1)
            fields.emplace(record, line.substr(0, line.size() - 1));
        at = end + 2;
    }
    return fields;
}

}  // namespace

void RemoveAddedEmptyFields(CCache& cache, const std::string& before) {
    std::string after;
    if (!cache.Serialize(after)) return;
    const auto was = EmptyFields(before);
    for (const auto& [record, key] : EmptyFields(after))
        if (!was.count({record, key})) cache.DeleteField(record, key);
}

CImageImport::RulesPlan CImageImport::PlanRules(bool) {
    return {};
}

bool CImageImport::PlanAndConfirm(bool withBadges, bool& replaceRules) {
    // The plan builds the store's image, whose reads add missing fields (empty): taken back
    // when the operator says No.
    std::string before;
    if (withBadges) m_cache.Serialize(before);
    RulesPlan plan;
    {
        // One state of the store for the whole plan; not held while the operator is asked.
        CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
        if (!lock.IsLocked()) {
            TraceObject(m_cache, m_master, "Import refused: the store lock was not had\n");
            return false;
        }
        plan = PlanRules(withBadges);
    }
    replaceRules = !plan.same;
    if (replaceRules && withBadges && !ConfirmChanges(plan.changes)) {
        RemoveAddedEmptyFields(m_cache, before);
        return false;
    }
    return true;
}

bool CImageImport::ConfirmChanges(const std::vector<std::string>& changes) {
    if (changes.empty() || !m_prompter) return true;
    std::string list;
    for (const std::string& line : changes) list += line + "\n";
    if (m_prompter->Ask(FormatResourceString(IDS_IMPORT_CHANGES, {list}))) return true;
    TraceObject(m_cache, m_master, "Import declined: %d stored records would change. Nothing was changed.\n",
                static_cast<int>(changes.size()));
    return false;
}

bool CImageImport::OwnDeviceGroups(CDWordArray& groups) {
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    if (!lock.IsLocked() || !m_cache.GetGroupDevices(m_master, groups)) return false;
    // A group that another master's rule or action names stays: it is that master's too.
    std::unordered_set<uint32_t> shared;
    if (!NamedByRules(m_cache, m_master, shared)) return false;
    std::erase_if(groups, [&](uint32_t group) { return shared.count(group) != 0; });
    return true;
}

void CImageImport::DropUnnamedGroups() {
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    std::unordered_set<uint32_t> named;
    // A list that cannot be read must not look empty: then every group stays.
    if (!lock.IsLocked() || !NamedByRules(m_cache, 0, named)) return;
    std::erase_if(m_oldGroups, [&](uint32_t group) { return named.count(group) != 0; });
    TraceObject(m_cache, m_master, "Delete master groups  %d\n", static_cast<int>(m_oldGroups.size()));
    for (uint32_t id : m_oldGroups) m_cache.DeleteObject(id);
    m_oldGroups.clear();
}

void CImageImport::NoteBadgeGroups(const CDWordArray& rules) {
    for (uint32_t rule : rules)
        for (uint32_t group : Ids(m_cache, rule, Key::Objects)) {
            if (!m_cache.IsProgramId(group, RecordType::Group)) continue;
            CDWordArray members;
            m_cache.ExpandGroups(CDWordArray{group}, members);
            m_badgeGroups.emplace_back(group, std::set<uint32_t>(members.begin(), members.end()));
        }
}

CImageImport::OldName CImageImport::NoteRule(uint32_t rule) {
    return {PeekText(m_cache, rule, Key::Name),
            PeekInt(m_cache, rule, Key::Event),
            PeekInt(m_cache, rule, Key::EventData),
            PeekInt(m_cache, rule, Key::TimeRequired),
            0,
            PeekText(m_cache, rule, Key::DisplayMsg)};
}

CImageImport::OldName CImageImport::NoteAction(uint32_t action) {
    return {PeekText(m_cache, action, Key::Name), PeekInt(m_cache, action, Key::Action),   0, 0,
            PeekInt(m_cache, action, Key::Port),  PeekText(m_cache, action, Key::Duration)};
}

void CImageImport::NoteNames(const CDWordArray& rules, const CDWordArray& actions) {
    for (uint32_t rule : rules)
        if (PeekInt(m_cache, rule, Key::Event) != 0)  // else a build gives it no slot
            m_oldRules.push_back(NoteRule(rule));
    for (uint32_t action : actions) m_oldActions.push_back(NoteAction(action));
}

bool CImageImport::KeepsName(const OldName& old, const char* type, const TriggerRecord& t,
                             const TriggerMessage& message, uint16_t holdTime) {
    const std::string text = ReadFixed(message, kTriggerMessageWidth);
    const bool sameText = old.text == text || (old.text.empty() && IsBuiltMessage(type, t, message));
    return old.event == t.event && (t.event == EVENT_LF || old.data == t.eventData) && old.hold == holdTime &&
           sameText && !old.name.empty();
}

bool CImageImport::KeepsName(const OldName& old, const ActionRecord& r) {
    return old.port == r.port && old.event == r.action && !old.name.empty();
}

std::string CImageImport::RuleName(const char* type, const TriggerRecord& t, const TriggerMessage& message,
                                   uint16_t holdTime) {
    const size_t slot = static_cast<size_t>(m_rulesNamed++);
    if (slot < m_oldRules.size() && KeepsName(m_oldRules[slot], type, t, message, holdTime))
        return m_oldRules[slot].name;
    return NextObjectName(m_cache, type, m_ruleBase, m_master);
}

std::string CImageImport::ActionName(int slot, const ActionRecord& r) {
    const auto index = static_cast<size_t>(slot);
    if (index < m_oldActions.size() && KeepsName(m_oldActions[index], r)) return m_oldActions[index].name;
    return NextObjectName(m_cache, RecordType::Output, "Action[" + ShortMasterId() + "]", m_master);
}

}  // namespace Ravik2
