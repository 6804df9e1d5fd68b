// The configuration store's public operations: each takes the process lock (CACHE_GUARD) and
// runs the rule of core/storerecords.cpp on the state of core/storestate.h. Loading and saving
// are in core/storefile.cpp.
#include "core/cache.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <locale>
#include <sstream>
#include <string>
#include <unordered_set>

#include "core/hextext.h"
#include "core/lock.h"
#include "core/log.h"
#include "core/storestate.h"

using namespace Ravik2;
using namespace Ravik2::store;

CCache::CCache() : m_impl(std::make_unique<Impl>()) {}

CCache::CCache(const std::string& fileName) : m_impl(std::make_unique<Impl>()) {
    m_impl->path = fileName;
}

CCache::~CCache() {
    if (m_impl->fileLock >= 0) ::close(m_impl->fileLock);
}

namespace {
// Runs a change of one field and counts it when the field is new or its value another.
template <class Change>
bool ChangeField(CCache::Impl& s, std::string_view idText, std::string_view key, Change change) {
    const CCacheRecord* record = s.Find(idText);
    const FieldText* before = record ? record->Peek(key) : nullptr;
    const bool had = before != nullptr;
    const std::string previous = had ? std::string(before->View()) : std::string();
    if (!change()) return false;
    const FieldText* after = record ? record->Peek(key) : nullptr;
    if (!had || !after || after->View() != previous) s.Changed();
    return true;
}

// Counts a change that succeeded; the result unchanged.
template <class T>
T Counted(CCache::Impl& s, T result) {
    if (result) s.Changed();
    return result;
}
}  // namespace

// ---- Records ----

namespace {

// The id a new record gets (see CreateRecord); 0 when none is left.
uint32_t NextRecordId(CCache::Impl& s, CCacheRecord* system) {
    return s.NextId(system ? ULongOf(s.Get(*system, Key::LastID)) : 0);
}

}  // namespace

uint32_t CCache::CreateRecord(const std::string& type) {
    CACHE_GUARD(0);
    return Counted(*m_impl, NewRecord(type));
}

uint32_t CCache::CreateRecord(const std::string& type, const FieldValues& fields) {
    CACHE_GUARD(0);
    Impl& s = *m_impl;
    if (type == RecordType::System) {
        const uint32_t id = NewRecord(type);
        for (const auto& [key, value] : fields)
            if (id != 0) s.SetValue(kSystemIdText, key, value);
        return Counted(s, id);
    }
    CCacheRecord* system = s.Find(kSystemIdText);
    const uint32_t id = NextRecordId(s, system);
    if (id == 0) return 0;
    CCacheRecord* record = s.Create(IdText(id));
    record->fields.reserve(fields.size() + 2);
    s.StoreField(*record, Key::ProgramId, type);
    s.StoreField(*record, Key::Enabled, "1");
    for (const auto& [key, value] : fields) {
        if (!s.SetValue(record->idText, key, value)) {
            s.RemoveRecord(IdText(id));
            return 0;
        }
    }
    // Listed under its type once whole: the type's name list takes its final name at once.
    s.TypeAppend(type, *record);
    if (system) s.StoreField(*system, Key::LastID, std::to_string(id + 1));
    s.Changed();
    return id;
}

uint32_t CCache::NewRecord(const std::string& type) {
    Impl& s = *m_impl;
    if (type == RecordType::System) {
        if (s.Find(kSystemIdText)) return 0;
        CCacheRecord* system = s.Create(kSystemIdText);
        s.StoreField(*system, Key::ProgramId, RecordType::System);
        s.StoreField(*system, Key::LastID, std::to_string(kFirstRecordId));
        s.StoreField(*system, Key::Enabled, "1");
        return kSystemRecordId;
    }
    CCacheRecord* system = s.Find(kSystemIdText);
    const uint32_t id = NextRecordId(s, system);
    if (id == 0) return 0;
    CCacheRecord* record = s.Create(IdText(id));
    s.StoreField(*record, Key::ProgramId, type);
    s.TypeAppend(type, *record);
    s.StoreField(*record, Key::Enabled, "1");
    if (system) s.StoreField(*system, Key::LastID, std::to_string(id + 1));
    return id;
}

bool CCache::Exists(uint32_t id) {
    CACHE_GUARD(false);
    return m_impl->Find(id) != nullptr;
}

bool CCache::HasRecord(const std::string& idText) {
    CACHE_GUARD(false);
    return m_impl->Find(idText) != nullptr;
}

bool CCache::IsEnabled(uint32_t id) {
    CACHE_GUARD(false);
    return m_impl->Find(id) && IntOf(m_impl->Read(id, Key::Enabled)) != 0;
}

bool CCache::HasField(uint32_t id, const std::string& key) {
    return HasField(IdText(id), key);
}

bool CCache::HasField(const std::string& idText, const std::string& key) {
    CACHE_GUARD(false);
    const CCacheRecord* record = m_impl->Find(idText);
    return record && record->Peek(key);
}

bool CCache::DeleteField(uint32_t id, const std::string& key) {
    return DeleteField(IdText(id), key);
}

bool CCache::DeleteField(const std::string& idText, const std::string& key) {
    CACHE_GUARD(false);
    CCacheRecord* record = m_impl->Find(idText);
    if (!record || !record->Peek(key)) return false;
    m_impl->StoreField(*record, key, std::string());  // keeps the name lists in step
    return Counted(*m_impl, record->Erase(key));
}

// ---- Getters ----

bool CCache::GetString(uint32_t id, const std::string& key, std::string& out) {
    return GetValue(IdText(id), key, out);
}

bool CCache::GetValue(const std::string& idText, const std::string& key, std::string& out) {
    CACHE_GUARD(false);
    CCacheRecord* record = m_impl->Find(idText);
    if (!record) return false;
    const std::string_view value = m_impl->Get(*record, key);
    if (!value.empty()) out.assign(value);
    return true;
}

bool CCache::GetStdString(uint32_t id, const std::string& key, std::string& out) {
    return GetStdString(IdText(id), key, out);
}

bool CCache::GetStdString(const std::string& idText, const std::string& key, std::string& out) {
    CACHE_GUARD(false);
    CCacheRecord* record = m_impl->Find(idText);
    if (!record) return false;
    out.assign(m_impl->Get(*record, key));
    return true;
}

namespace {
// Reads a numeric field: conversion of the text, the value 0 without a record.
template <typename T, typename Convert>
bool ReadNumber(CCache::Impl& s, const std::string& idText, const std::string& key, T& out, Convert convert) {
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    out = T();
    if (!lock.IsLocked()) return false;
    if (CCacheRecord* record = s.Find(idText)) out = ConvertText(s.Get(*record, key), convert);
    return true;
}
}  // namespace

bool CCache::GetULong(uint32_t id, const std::string& key, uint32_t& out) {
    return GetULong(IdText(id), key, out);
}

bool CCache::GetULong(const std::string& idText, const std::string& key, uint32_t& out) {
    return ReadNumber(*m_impl, idText, key, out, StrToUL32);
}

bool CCache::GetDWord(uint32_t id, const std::string& key, uint32_t& out) {
    return GetULong(IdText(id), key, out);
}

bool CCache::GetDWord(const std::string& idText, const std::string& key, uint32_t& out) {
    return GetULong(idText, key, out);
}

bool CCache::GetInt(uint32_t id, const std::string& key, int& out) {
    return GetInt(IdText(id), key, out);
}

bool CCache::GetInt(const std::string& idText, const std::string& key, int& out) {
    return ReadNumber(*m_impl, idText, key, out, AtoI32);
}

bool CCache::GetDouble(uint32_t id, const std::string& key, double& out) {
    return GetDouble(IdText(id), key, out);
}

bool CCache::GetDouble(const std::string& idText, const std::string& key, double& out) {
    return ReadNumber(*m_impl, idText, key, out, CLocaleAtof);
}

namespace {
bool ReadText(CCache::Impl& s, uint32_t id, const char* key, std::string& out) {
    CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
    out.clear();
    if (!lock.IsLocked()) return false;
    if (id != 0 && s.Find(id)) out.assign(s.Read(id, key));
    return true;
}
}  // namespace

bool CCache::GetNeuron(std::string& out, uint32_t id) {
    return ReadText(*m_impl, id, Key::Neuron, out);
}

bool CCache::GetRecordName(std::string& out, uint32_t id) {
    return ReadText(*m_impl, id, Key::Name, out);
}

bool CCache::GetProgramId(std::string& out, uint32_t id) {
    return ReadText(*m_impl, id, Key::ProgramId, out);
}

// ---- Setters ----

bool CCache::SetValue(const std::string& idText, const std::string& key, const std::string& value) {
    CACHE_GUARD(false);
    return ChangeField(*m_impl, idText, key, [&] { return m_impl->SetValue(idText, key, value); });
}

bool CCache::SetString(uint32_t id, const std::string& key, const std::string& value) {
    return SetValue(IdText(id), key, value);
}

bool CCache::SetStdString(uint32_t id, const std::string& key, const std::string& value) {
    return SetValue(IdText(id), key, value);
}

bool CCache::SetStdString(const std::string& idText, const std::string& key, const std::string& value) {
    return SetValue(idText, key, value);
}

bool CCache::SetInt(uint32_t id, const std::string& key, int value) {
    return SetInt(IdText(id), key, value);
}

bool CCache::SetInt(const std::string& idText, const std::string& key, int value) {
    return SetValue(idText, key, std::to_string(value));
}

bool CCache::SetULong(uint32_t id, const std::string& key, uint32_t value) {
    return SetULong(IdText(id), key, value);
}

bool CCache::SetULong(const std::string& idText, const std::string& key, uint32_t value) {
    return SetValue(idText, key, std::to_string(value));
}

bool CCache::SetDouble(uint32_t id, const std::string& key, double value) {
    return SetDouble(IdText(id), key, value);
}

bool CCache::SetDouble(const std::string& idText, const std::string& key, double value) {
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << value;
    return SetValue(idText, key, text.str());
}

bool CCache::SetPadded(uint32_t id, const std::string& key, const unsigned char* bytes, int count) {
    return SetPadded(IdText(id), key, bytes, count);
}

bool CCache::SetPadded(const std::string& idText, const std::string& key, const unsigned char* bytes,
                       int count) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; bytes && i < count; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return SetValue(idText, key, text);
}

// ---- Id lists ----

bool CCache::GetIdList(uint32_t id, const std::string& key, CDWordArray& out) {
    out.clear();
    CACHE_GUARD(false);
    out = m_impl->IdList(id, key);
    return true;
}

bool CCache::SetIdList(uint32_t id, const std::string& key, const CDWordArray& ids) {
    CACHE_GUARD(false);
    return ChangeField(*m_impl, IdText(id), key, [&] { return m_impl->SetIdList(id, key, ids); });
}

void CCache::RemoveId(CDWordArray& ids, uint32_t id) {
    RemoveAll(ids, id);
}

// ---- Types ----

bool CCache::AddTypeName(const std::string& name) {
    CACHE_GUARD(false);
    if (!m_impl->IsDeviceType(name)) m_impl->typeNames.push_back(name);
    return true;
}

bool CCache::IsDeviceType(const std::string& name) {
    CACHE_GUARD(false);
    return m_impl->IsDeviceType(name);
}

bool CCache::IsDeviceRecord(uint32_t id) {
    CACHE_GUARD(false);
    return m_impl->Find(id) && m_impl->IsDeviceType(m_impl->ProgramId(id));
}

bool CCache::GetDeviceIds(CDWordArray& out) {
    CACHE_GUARD(false);
    for (CCacheRecord* record : m_impl->Records())
        if (m_impl->IsDeviceType(m_impl->Get(*record, Key::ProgramId))) out.push_back(record->id);
    return true;
}

bool CCache::IsProgramId(uint32_t id, const std::string& type) {
    CACHE_GUARD(false);
    if (!m_impl->Find(id)) return type.empty();
    return m_impl->ProgramId(id) == type;
}

bool CCache::IsReaderType(uint32_t id) {
    CACHE_GUARD(false);
    return m_impl->IsReaderType(id);
}

bool CCache::GetIdsOfType(const std::string& type, CDWordArray& out) {
    CACHE_GUARD(false);
    m_impl->IdsOfType(type, out);
    return true;
}

// ---- Masters and slaves ----

bool CCache::GetSlaves(uint32_t master, CDWordArray& out) {
    CACHE_GUARD(false);
    const auto it = m_impl->slaves.find(master);
    if (it != m_impl->slaves.end()) out.insert(out.end(), it->second.begin(), it->second.end());
    return true;
}

bool CCache::GetMasters(CDWordArray& out) {
    CACHE_GUARD(false);
    for (const auto& [master, list] : m_impl->slaves) out.push_back(master);
    return true;
}

bool CCache::AddSlave(uint32_t master, uint32_t slave) {
    CACHE_GUARD(false);
    m_impl->AddSlave(master, slave);
    return true;
}

bool CCache::RemoveSlave(uint32_t master, uint32_t slave) {
    CACHE_GUARD(false);
    m_impl->RemoveSlave(master, slave);
    return true;
}

bool CCache::GetTriggers(uint32_t master, CDWordArray& out) {
    CACHE_GUARD(false);
    const CDWordArray ids = m_impl->Triggers(master);
    out.insert(out.end(), ids.begin(), ids.end());
    return true;
}

bool CCache::GetOutputs(uint32_t master, CDWordArray& out) {
    CACHE_GUARD(false);
    const CDWordArray ids = m_impl->Outputs(master);
    out.insert(out.end(), ids.begin(), ids.end());
    return true;
}

// ---- Groups ----

uint32_t CCache::GetAllBadgesGroup() {
    CACHE_GUARD(0);
    return m_impl->AllGroup(RecordType::Badge);
}

uint32_t CCache::GetAllPagersGroup() {
    CACHE_GUARD(0);
    return m_impl->AllGroup(RecordType::Pager);
}

bool CCache::GetGroupMembers(uint32_t group, CDWordArray& out) {
    CACHE_GUARD(false);
    const CDWordArray ids = m_impl->GroupMembers(group);
    out.insert(out.end(), ids.begin(), ids.end());
    return true;
}

uint32_t CCache::GetGroupMemberCount(uint32_t group) {
    CACHE_GUARD(0);
    return static_cast<uint32_t>(m_impl->GroupMembers(group).size());
}

bool CCache::IsInGroup(uint32_t group, uint32_t member) {
    CACHE_GUARD(false);
    return m_impl->IsInGroup(group, member);
}

bool CCache::AddToGroup(uint32_t group, uint32_t member) {
    CACHE_GUARD(false);
    m_impl->Changed();
    m_impl->groups[group].push_back(member);
    CDWordArray list = m_impl->IdList(member, Key::Groups);
    if (!Contains(list, group)) {
        list.push_back(group);
        m_impl->SetIdList(member, Key::Groups, list);
    }
    return true;
}

bool CCache::RemoveFromGroup(uint32_t group, uint32_t member) {
    CACHE_GUARD(false);
    m_impl->Changed();
    m_impl->RemoveFromGroup(group, member);
    return true;
}

bool CCache::ExpandGroups(const CDWordArray& ids, CDWordArray& out) {
    CACHE_GUARD(false);
    std::unordered_set<uint32_t> seen(out.begin(), out.end());
    const auto add = [&](uint32_t id) {
        if (seen.insert(id).second) out.push_back(id);
    };
    for (uint32_t id : ids) {
        if (seen.count(id) || !m_impl->Find(id)) continue;
        if (m_impl->ProgramId(id) == RecordType::Group) {
            for (uint32_t member : m_impl->GroupMembers(id)) add(member);
        } else {
            add(id);
        }
    }
    return true;
}

uint32_t CCache::FindGroupWithMembers(uint32_t record, const CDWordArray& ids) {
    CACHE_GUARD(0);
    Impl& s = *m_impl;
    const std::string type = s.Find(record) ? s.ProgramId(record) : std::string();
    for (uint32_t group : s.IdsOfType(RecordType::Group)) {
        if (!s.Find(group) || s.Read(group, Key::MembersPID) != type) continue;
        if (s.GroupMembers(group).size() != ids.size()) continue;
        if (std::all_of(ids.begin(), ids.end(), [&](uint32_t id) { return s.IsInGroup(group, id); }))
            return group;
    }
    return 0;
}

bool CCache::GetGroupDevices(uint32_t master, CDWordArray& out) {
    CACHE_GUARD(false);
    Impl& s = *m_impl;
    if (!s.Find(master)) return true;
    const std::string type = s.ProgramId(master);
    if (type != RecordType::RfReader && type != RecordType::Espa) return true;
    // Only the groups this master's own rules and actions name are its device groups.
    std::unordered_set<uint32_t> named;
    CDWordArray owned = s.Triggers(master);
    const CDWordArray outputs = s.Outputs(master);
    owned.insert(owned.end(), outputs.begin(), outputs.end());
    for (uint32_t id : owned)
        for (uint32_t device : s.IdList(id, Key::Devices)) named.insert(device);
    for (uint32_t group : s.IdsOfType(RecordType::Group)) {
        if (!named.count(group) || !s.Find(group) || s.Read(group, Key::MembersPID) != type) continue;
        if (!s.GroupMembers(group).empty()) out.push_back(group);
    }
    return true;
}

// ---- Finding records ----

uint32_t CCache::FindByName(const std::string& name, const std::string& type) {
    CACHE_GUARD(0);
    return m_impl->FindByName(name, type);
}

uint32_t CCache::FindChildByName(uint32_t master, const std::string& kind, const std::string& name) {
    CACHE_GUARD(0);
    Impl& s = *m_impl;
    const CDWordArray list = kind == RecordType::Trigger ? s.Outputs(master) : s.Triggers(master);
    for (uint32_t id : list) {
        const std::string_view candidate = s.Read(id, Key::Name);
        if (!candidate.empty() && EqualNoCase(candidate, name)) return id;
    }
    return 0;
}

uint32_t CCache::FindByNeuron(uint64_t neuron) {
    CACHE_GUARD(0);
    return m_impl->neurons.Get(UInt64ToHex12(neuron));
}

bool CCache::FindByNeuronLowBits(uint32_t lowBits, CDWordArray& out) {
    CACHE_GUARD(false);
    out = m_impl->FindByNeuronLowBits(lowBits);
    return true;
}

bool CCache::FindByULong(const std::string& key, uint32_t value, CDWordArray& out) {
    CACHE_GUARD(false);
    for (CCacheRecord* record : m_impl->Records())
        if (record->id != 0 && ULongOf(m_impl->Get(*record, key)) == value) out.push_back(record->id);
    return true;
}

bool CCache::FindByString(const std::string& key, const std::string& value, CDWordArray& out) {
    CACHE_GUARD(false);
    for (CCacheRecord* record : m_impl->Records())
        if (record->id != 0 && m_impl->Get(*record, key) == value) out.push_back(record->id);
    return true;
}

bool CCache::GetAllIdTexts(std::vector<std::string>& out) {
    CACHE_GUARD(false);
    for (const CCacheRecord* record : m_impl->Records()) out.push_back(record->idText);
    return true;
}

// ---- Defaults ----

bool CCache::CreateDefaultTimeZone() {
    CACHE_GUARD(false);
    if (!m_impl->IdsOfType(RecordType::TimeZone).empty()) return true;
    const uint32_t id = CreateRecord(RecordType::TimeZone);
    if (id == 0) return false;
    SetStdString(id, Key::Name, TimeZoneDefault::Name);
    SetInt(id, Key::TimeStart, TimeZoneDefault::TimeStart);
    SetInt(id, Key::TimeEnd, TimeZoneDefault::TimeEnd);
    SetInt(id, Key::Days, TimeZoneDefault::Days);
    return true;
}

// ---- Removal ----

bool CCache::RemoveRecord(const std::string& idText) {
    CACHE_GUARD(false);
    return Counted(*m_impl, m_impl->RemoveRecord(idText));
}

bool CCache::RemoveObject(uint32_t id) {
    return RemoveRecord(IdText(id));
}

bool CCache::RemoveRecordById(uint32_t id) {
    return RemoveRecord(std::to_string(static_cast<int>(id)));
}

bool CCache::DeleteObject(uint32_t id) {
    CACHE_GUARD(false);
    return Counted(*m_impl, m_impl->DeleteObject(id));
}
