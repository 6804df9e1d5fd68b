// Copy of a master's rules and actions to other masters, with the references that name the
// source master, its rules and its actions rewritten for the target.
#include <cstdio>
#include <map>

#include "comm/readermanager.h"
#include "core/cache.h"
#include "core/lock.h"
#include "core/log.h"
#include "core/records.h"
#include "core/storenames.h"
#include "core/storeread.h"

namespace RavikNG {

using namespace Ravik2::RecordType;
using Ravik2::DWord;
using Ravik2::Ids;
using Ravik2::Int;
using Ravik2::Outputs;
using Ravik2::Text;
using Ravik2::Triggers;

namespace {

constexpr uint32_t kRulePort = 200;    // an action on this port lists rule ids
constexpr uint32_t kAllDevices = 255;  // "Devices" of an action meaning every device
constexpr uint32_t kInputEvent = 7;    // a rule on inputs: "InputDevices" holds pairs
constexpr uint32_t kAnyInput = 32;     // input number meaning any device's input

// The list with every id replaced by its copy's id; ids without a copy are dropped.
CDWordArray Remap(const CDWordArray& ids, const std::map<uint32_t, uint32_t>& idMap) {
    CDWordArray out;
    for (uint32_t id : ids) {
        auto it = idMap.find(id);
        if (it != idMap.end()) out.push_back(it->second);
    }
    return out;
}

// "Devices" of a copy from the source's value: the target master when the value names the
// source master (directly or through a group), else the empty text.
std::string TargetDevices(CCache& cache, const std::string& value, uint32_t source, uint32_t target) {
    const uint32_t first = Ravik2::StrToUL32(value.c_str());
    CDWordArray devices{first};
    if (cache.IsProgramId(first, Group)) {
        CDWordArray members;
        cache.ExpandGroups(devices, members);
        devices = members;
    }
    for (uint32_t device : devices)
        if (device == source) return std::to_string(target);
    return {};
}

// A unique name for a copy: the base with the last four digits of the target's id.
void NameCopy(CCache& cache, uint32_t copy, const char* base, const char* type, uint32_t target) {
    std::string digits;
    for (char c : Ravik2::Neuron(cache, target))
        if (c != ':') digits += c;
    if (digits.size() > 4) digits = digits.substr(digits.size() - 4);
    char pattern[64];
    std::snprintf(pattern, sizeof pattern, base, digits.c_str());
    cache.SetString(copy, Ravik2::Key::Name, Ravik2::NextObjectName(cache, type, pattern, target));
}

}  // namespace

void CReaderManager::CopyLocalProcRules(uint32_t source, const std::vector<uint32_t>& targets) {
    for (uint32_t target : targets) CopyMasterRules(source, target);
}

void CReaderManager::CopyMasterRules(uint32_t source, uint32_t target) {
    CCache& cache = m_store;
    // Copying a master onto itself would delete its rules before they are read.
    if (source == target) {
        Ravik2::Trace("CReaderManager::CopyMasterRules -- target %u is the source, skipped",
                      static_cast<unsigned>(target));
        return;
    }
    // One lock over the whole copy: the target's records are deleted and rebuilt from one
    // state of the source, and no read inside can miss the lock and copy a list as empty.
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    if (!lock.IsLocked()) {
        Ravik2::Trace("CReaderManager::CopyMasterRules -- the store lock was not had; target %u not changed",
                      static_cast<unsigned>(target));
        return;
    }
    for (uint32_t id : Outputs(cache, target)) cache.DeleteObject(id);
    for (uint32_t id : Triggers(cache, target)) cache.DeleteObject(id);

    std::map<uint32_t, uint32_t> idMap;
    for (uint32_t action : Outputs(cache, source))
        if (uint32_t copy = CopyAction(action, target)) idMap[action] = copy;
    for (uint32_t rule : Triggers(cache, source))
        if (uint32_t copy = CopyRule(rule, target, idMap)) idMap[rule] = copy;

    for (uint32_t action : Outputs(cache, target)) RemapRuleOutput(action, source, target, idMap);
}

uint32_t CReaderManager::CopyAction(uint32_t action, uint32_t target) {
    CCache& cache = m_store;
    // Made whole under the store's lock: a snapshot (a save) sees the record whole or not at all.
    CLPSingleLock lock;
    if (!Ravik2::LockStore(lock, "CReaderManager::CopyAction")) return 0;
    if (action == 0 || target == 0) return 0;
    const uint32_t source = DWord(cache, action, Ravik2::Key::Master);
    const uint32_t copy = cache.CreateRecord(Output);
    if (copy == 0) return 0;
    const uint32_t port = DWord(cache, action, Ravik2::Key::Port);
    cache.SetULong(copy, Ravik2::Key::Port, port);
    cache.SetULong(copy, Ravik2::Key::Action, DWord(cache, action, Ravik2::Key::Action));
    // "Duration" is decimal seconds ("2.5"): the copy keeps the text exactly, so the target
    // master's image holds the same milliseconds.
    const std::string duration = Text(cache, action, Ravik2::Key::Duration);
    if (duration.empty())
        cache.SetULong(copy, Ravik2::Key::Duration, 0);
    else
        cache.SetString(copy, Ravik2::Key::Duration, duration);
    cache.SetString(copy, Ravik2::Key::TimeZone, Text(cache, action, Ravik2::Key::TimeZone));
    cache.SetULong(copy, Ravik2::Key::Master, target);

    cache.SetInt(copy, Ravik2::Key::Devices, 0);
    const std::string devices = Text(cache, action, Ravik2::Key::Devices);
    if (DWord(cache, action, Ravik2::Key::Devices) == kAllDevices)
        cache.SetULong(copy, Ravik2::Key::Devices, kAllDevices);
    else if (devices.empty())
        ;  // stays 0
    else if (port == kRulePort)
        cache.SetString(copy, Ravik2::Key::Devices,
                        devices);  // rule ids, rewritten once the rules are copied
    else
        cache.SetString(copy, Ravik2::Key::Devices, TargetDevices(cache, devices, source, target));

    NameCopy(cache, copy, "Action[%s]", Output, target);
    return copy;
}

uint32_t CReaderManager::CopyRule(uint32_t rule, uint32_t target, const std::map<uint32_t, uint32_t>& idMap) {
    CCache& cache = m_store;
    // Made whole under the store's lock: a snapshot (a save) sees the record whole or not at all.
    CLPSingleLock lock;
    if (!Ravik2::LockStore(lock, "CReaderManager::CopyRule")) return 0;
    if (rule == 0 || target == 0) return 0;
    const uint32_t source = DWord(cache, rule, Ravik2::Key::Master);
    const uint32_t copy = cache.CreateRecord(Trigger);
    if (copy == 0) return 0;
    cache.SetULong(copy, Ravik2::Key::Master, target);
    const uint32_t event = DWord(cache, rule, Ravik2::Key::Event);
    cache.SetULong(copy, Ravik2::Key::Event, event);
    cache.SetULong(copy, Ravik2::Key::EventData, DWord(cache, rule, Ravik2::Key::EventData));
    cache.SetString(copy, Ravik2::Key::TimeZone, Text(cache, rule, Ravik2::Key::TimeZone));
    cache.SetString(copy, Ravik2::Key::Devices, "");
    cache.SetString(copy, Ravik2::Key::DisplayMsg, Text(cache, rule, Ravik2::Key::DisplayMsg));
    cache.SetULong(copy, Ravik2::Key::TimeRequired, DWord(cache, rule, Ravik2::Key::TimeRequired));
    cache.SetString(copy, Ravik2::Key::Objects, Text(cache, rule, Ravik2::Key::Objects));

    cache.SetIdList(copy, Ravik2::Key::Outputs, Remap(Ids(cache, rule, Ravik2::Key::Outputs), idMap));

    if (event == kInputEvent) {
        const CDWordArray pairs = Ids(cache, rule, Ravik2::Key::InputDevices);
        CDWordArray kept;
        for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
            const uint32_t device = pairs[i];
            const uint32_t input = pairs[i + 1];
            if (input == kAnyInput) {
                kept.push_back(0);
                kept.push_back(kAnyInput);
            } else if (device == source) {
                kept.push_back(target);
                kept.push_back(input);
            }
        }
        if (Int(cache, target, Ravik2::Key::InputEnable) == 0)
            cache.SetInt(target, Ravik2::Key::InputEnable, kept.empty() ? 0 : 1);
        if (kept.empty())
            cache.SetString(copy, Ravik2::Key::InputDevices, "");
        else
            cache.SetIdList(copy, Ravik2::Key::InputDevices, kept);
    } else {
        if (DWord(cache, rule, Ravik2::Key::Devices) == 0xFFFFFFFFu)
            cache.SetInt(copy, Ravik2::Key::Devices, -1);
        else
            cache.SetString(copy, Ravik2::Key::Devices,
                            TargetDevices(cache, Text(cache, rule, Ravik2::Key::Devices), source, target));
        cache.SetString(copy, Ravik2::Key::InputDevices, "");
    }

    NameCopy(cache, copy, "Rule[%s]", Trigger, target);
    return copy;
}

void CReaderManager::RemapRuleOutput(uint32_t action, uint32_t source, uint32_t target,
                                     const std::map<uint32_t, uint32_t>& idMap) {
    CCache& cache = m_store;
    (void)source;
    (void)target;
    if (DWord(cache, action, Ravik2::Key::Port) != kRulePort) return;
    cache.SetIdList(action, Ravik2::Key::Devices, Remap(Ids(cache, action, Ravik2::Key::Devices), idMap));
}

}  // namespace RavikNG
