/*
 * Answers the rules page's questions and makes its changes straight in the record store. Apart
 * from its reference to that store it keeps no state, so each call works on the records as they
 * are at that moment. A new record takes two steps: CreateRule or CreateAction fills in the
 * defaults and returns the id, then NameNewRecord gives that id its name. Links run in both
 * directions, since a rule lists its actions under Outputs while an action can list rules under
 * Devices, so a deleted rule has to be taken out of the actions as well.
 */
#include "rules/triggerform.h"

#include <strings.h>

#include <algorithm>
#include <map>
#include <unordered_set>

#include "core/cache.h"
#include "core/lock.h"
#include "core/records.h"
#include "core/storenames.h"
#include "rules/outputform.h"

using namespace Ravik2;

std::vector<CTriggerForm::Master> CTriggerForm::Masters() const {
    std::vector<Master> masters;
    for (const char* type : {RecordType::RfReader, RecordType::Espa}) {
        CDWordArray ids;
        m_store.GetIdsOfType(type, ids);
        for (uint32_t id : ids) {
            Master master{id, {}};
            // The outcome of this read is not looked at, so a master stays in the list even when
            // its name cannot be read.
            m_store.GetStdString(id, Key::Name, master.name);
            masters.push_back(master);
        }
    }
    return masters;
}

CTriggerForm::Kind CTriggerForm::KindOf(uint32_t master) const {
    if (m_store.IsProgramId(master, RecordType::RfReader)) return Kind::RfReader;
    if (m_store.IsProgramId(master, RecordType::Espa)) return Kind::Espa;
    return Kind::None;
}

bool CTriggerForm::Exists(uint32_t id) const {
    return id != 0 && m_store.Exists(id);
}

uint32_t CTriggerForm::LastMaster() const {
    int select = 0;
    uint32_t last = 0;
    m_store.GetInt(kSystemRecordId, Key::SelectLastMaster, select);
    m_store.GetULong(kSystemRecordId, Key::LastMaster, last);
    // A remembered id can outlive its record, so it is looked up before it is handed out.
    return select != 0 && Exists(last) ? last : 0;
}

void CTriggerForm::SetLastMaster(uint32_t master) {
    // For 0 or the id of a deleted record nothing is written, and the master remembered before
    // stays.
    if (Exists(master)) m_store.SetULong(kSystemRecordId, Key::LastMaster, master);
}

std::string CTriggerForm::CurrentUser() const {
    std::string user;
    m_store.GetStdString(kSystemRecordId, Key::CurrentUser, user);
    return user;
}

// ---- New records

uint32_t CTriggerForm::CreateRule(uint32_t master, Kind kind) {
    // Made whole under the store's lock: a snapshot (a save) sees the record whole or not at all.
    CLPSingleLock lock;
    if (!Ravik2::LockStore(lock, "CTriggerForm::CreateRule")) return 0;
    // Any kind but Espa, None included, gets a plain Trigger record.
    const uint32_t id =
        m_store.CreateRecord(kind == Kind::Espa ? RecordType::EspaTrigger : RecordType::Trigger);
    if (id == 0) return 0;
    m_store.SetULong(id, Key::TimeZone, kDefaultTimeZoneId);
    // Without an all-badges group the new rule gets no Objects value at all, rather than a 0.
    if (const uint32_t everyone = m_store.GetAllBadgesGroup()) m_store.SetULong(id, Key::Objects, everyone);
    m_store.SetULong(id, Key::Master, master);
    return id;
}

uint32_t CTriggerForm::CreateAction(uint32_t master) {
    // Made whole under the store's lock: a snapshot (a save) sees the record whole or not at all.
    CLPSingleLock lock;
    if (!Ravik2::LockStore(lock, "CTriggerForm::CreateAction")) return 0;
    const uint32_t id = m_store.CreateRecord(RecordType::Output);
    if (id == 0) return 0;
    m_store.SetULong(id, Key::Master, master);
    m_store.SetULong(id, Key::TimeZone, ActionDefault::TimeZone);
    // Output 1, or where the master has no output the first port its chooser offers, so that
    // the new action passes its own checks.
    const std::vector<int> ports = COutputForm(m_store, master).PortChoices({master});
    // With ports 3 and 4 offered and a default of 1 the action starts on 3; an empty list of ports
    // leaves the default in place.
    int port = ActionDefault::Port;
    if (!ports.empty() && std::find(ports.begin(), ports.end(), port) == ports.end()) port = ports.front();
    m_store.SetInt(id, Key::Port, port);
    m_store.SetInt(id, Key::Action, ActionDefault::Action);
    m_store.SetInt(id, Key::Duration, ActionDefault::Duration);
    m_store.SetULong(id, Key::Devices, master);
    return id;
}

std::string CTriggerForm::NameNewRecord(uint32_t master, uint32_t record, const char* pattern,
                                        const char* type) {
    std::string neuron;
    m_store.GetStdString(master, Key::Neuron, neuron);
    // Neuron "01:02:44:55" becomes "01024455" and then "4455"; one of four characters or fewer is
    // used whole.
    neuron.erase(std::remove(neuron.begin(), neuron.end(), ':'), neuron.end());
    if (neuron.size() > 4) neuron = neuron.substr(neuron.size() - 4);
    std::string base = pattern;
    // The pattern must contain "%s": without it find returns npos and replace throws
    // std::out_of_range.
    base.replace(base.find("%s"), 2, neuron);
    const std::string name = NextObjectName(m_store, type, base, master);
    m_store.SetStdString(record, Key::Name, name);
    return name;
}

// ---- Linking

void CTriggerForm::RemoveRulesFromActions(const CDWordArray& rules, const CDWordArray& shown) {
    CDWordArray actions;
    m_store.GetIdsOfType(RecordType::Output, actions);
    for (uint32_t action : actions) {
        if (std::find(shown.begin(), shown.end(), action) != shown.end()) continue;
        CDWordArray devices;
        if (!m_store.GetIdList(action, Key::Devices, devices)) continue;
        // Only a list that got shorter is written back: with rules {12}, Devices {7, 12} is stored
        // as {7}, while {7, 9} is not written.
        const size_t before = devices.size();
        for (uint32_t rule : rules) CCache::RemoveId(devices, rule);
        if (devices.size() != before) m_store.SetIdList(action, Key::Devices, devices);
    }
}

void CTriggerForm::ApplyActionCheck(const CDWordArray& rules, uint32_t action, bool checked) {
    CDWordArray outputs;
    if (checked) {
        for (uint32_t rule : rules) {
            if (rule == 0 || !m_store.GetIdList(rule, Key::Outputs, outputs)) continue;
            // An action already linked is skipped, which keeps duplicates out of Outputs and saves
            // a write.
            if (std::find(outputs.begin(), outputs.end(), action) != outputs.end()) continue;
            outputs.push_back(action);
            m_store.SetIdList(rule, Key::Outputs, outputs);
        }
        return;
    }
    // Counts first and changes nothing yet. If of the rules 5, 6 and 7 only 5 and 6 have the
    // action, selected is 3 and having is 2, so no link is removed. A rule whose Outputs cannot be
    // read counts as selected but not as having the action, and so blocks the removal too.
    size_t selected = 0, having = 0;
    for (uint32_t rule : rules) {
        if (rule == 0) continue;
        ++selected;
        if (m_store.GetIdList(rule, Key::Outputs, outputs) &&
            std::find(outputs.begin(), outputs.end(), action) != outputs.end())
            ++having;
    }
    if (selected == 0 || having != selected) return;
    for (uint32_t rule : rules) {
        if (rule == 0 || !m_store.GetIdList(rule, Key::Outputs, outputs)) continue;
        CCache::RemoveId(outputs, action);
        m_store.SetIdList(rule, Key::Outputs, outputs);
    }
}

CDWordArray CTriggerForm::ActionsOfAll(const CDWordArray& rules, size_t selectedRows) const {
    std::map<uint32_t, size_t> counts;
    for (uint32_t rule : rules) {
        CDWordArray outputs;
        if (rule == 0 || !m_store.GetIdList(rule, Key::Outputs, outputs)) continue;
        // An action listed twice in one rule must count once, or it could pass for one shared by
        // two rules. For two rows with {20, 20, 21} and {20}, action 20 counts 2 and action 21
        // counts 1, so only 20 is returned.
        std::sort(outputs.begin(), outputs.end());
        outputs.erase(std::unique(outputs.begin(), outputs.end()), outputs.end());
        for (uint32_t action : outputs)
            if (action != 0) ++counts[action];
    }
    CDWordArray all;
    for (const auto& [action, count] : counts)
        if (count == selectedRows) all.push_back(action);
    return all;
}

// ---- Device groups

CDWordArray CTriggerForm::DeviceGroups(uint32_t master) const {
    CDWordArray groups;
    m_store.GetGroupDevices(master, groups);
    return groups;
}

void CTriggerForm::DeleteUnusedGroups(const CDWordArray& groups) {
    if (groups.empty()) return;
    std::unordered_set<uint32_t> named;
    for (const char* type : {RecordType::Trigger, RecordType::EspaTrigger, RecordType::Output}) {
        CDWordArray ids;
        if (!m_store.GetIdsOfType(type, ids)) return;  // unread references: delete nothing
        for (uint32_t id : ids) {
            CDWordArray devices;
            if (!m_store.GetIdList(id, Key::Devices, devices)) return;
            named.insert(devices.begin(), devices.end());
        }
    }
    // Deleting starts only after all references are gathered. The type check keeps an id that is
    // no longer a group, or never was one, from being deleted.
    for (uint32_t group : groups)
        if (!named.count(group) && m_store.IsProgramId(group, RecordType::Group)) m_store.DeleteObject(group);
}

bool CTriggerForm::TooManyGroups(uint32_t master) const {
    // A master of kind None falls under the RF limit. The limit itself is allowed: 16 groups pass,
    // 17 are too many.
    const size_t limit = KindOf(master) == Kind::Espa ? kEspaGroupLimit : kRfGroupLimit;
    return DeviceGroups(master).size() > limit;
}
