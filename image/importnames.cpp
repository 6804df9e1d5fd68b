// What a rules import keeps of the records it replaces, so that a round trip (build, import
// into the same store, build) gives the store back as it was where the image means the same:
// the names of rules and actions, the badge groups rules name, and no message where the rule
// had none.
#include <cstring>
#include <set>
#include <string>

#include "core/cache.h"
#include "core/records.h"
#include "core/storenames.h"
#include "core/storeread.h"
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

void CImageImport::NoteBadgeGroups(const CDWordArray& rules) {
    for (uint32_t rule : rules)
        for (uint32_t group : Ids(m_cache, rule, Key::Objects)) {
            if (!m_cache.IsProgramId(group, RecordType::Group)) continue;
            CDWordArray members;
            m_cache.ExpandGroups(CDWordArray{group}, members);
            m_badgeGroups.emplace_back(group, std::set<uint32_t>(members.begin(), members.end()));
        }
}

void CImageImport::NoteNames(const CDWordArray& rules, const CDWordArray& actions) {
    for (uint32_t rule : rules) {
        const int event = Int(m_cache, rule, Key::Event);
        if (event == 0) continue;  // a build gives it no slot
        m_oldRules.push_back({Name(m_cache, rule), event, Int(m_cache, rule, Key::EventData),
                              Int(m_cache, rule, Key::TimeRequired), 0,
                              Text(m_cache, rule, Key::DisplayMsg)});
    }
    for (uint32_t action : actions)
        m_oldActions.push_back({Name(m_cache, action), Int(m_cache, action, Key::Action), 0, 0,
                                Int(m_cache, action, Key::Port), Text(m_cache, action, Key::Duration)});
}

std::string CImageImport::RuleName(const char* type, const TriggerRecord& t, const TriggerMessage& message,
                                   uint16_t holdTime) {
    const size_t slot = static_cast<size_t>(m_rulesNamed++);
    if (slot < m_oldRules.size()) {
        const OldName& old = m_oldRules[slot];
        const std::string text = ReadFixed(message, kTriggerMessageWidth);
        const bool sameText = old.text == text || (old.text.empty() && IsBuiltMessage(type, t, message));
        if (old.event == t.event && (t.event == EVENT_LF || old.data == t.eventData) &&
            old.hold == holdTime && sameText && !old.name.empty())
            return old.name;
    }
    return NextObjectName(m_cache, type, m_ruleBase, m_master);
}

std::string CImageImport::ActionName(int slot, const ActionRecord& r) {
    const auto index = static_cast<size_t>(slot);
    if (index < m_oldActions.size()) {
        const OldName& old = m_oldActions[index];
        if (old.port == r.port && old.event == r.action && !old.name.empty()) return old.name;
    }
    return NextObjectName(m_cache, RecordType::Output, "Action[" + ShortMasterId() + "]", m_master);
}

}  // namespace Ravik2
