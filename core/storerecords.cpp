// The store's record rules, under the caller's lock: record creation and the order of the
// records, the special keys ("Neuron", "Name", "MasterId") and the unique-name rule, the type
// index with its name lists, id lists, groups, masters and slaves, finding by name, and
// removal with and without the cascade.
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "core/hextext.h"
#include "core/log.h"
#include "core/storestate.h"

namespace Ravik2::store {

namespace {

// Sorts records by id text. A file lists its records in runs already in order (saved files
// wholly; numbered ones in a run per number of digits), so the runs are found and merged.
void SortByIdText(std::vector<CCacheRecord*>::iterator first, std::vector<CCacheRecord*>::iterator last) {
    using Iterator = std::vector<CCacheRecord*>::iterator;
    std::vector<Iterator> runs{first};
    for (auto it = first; it != last && std::next(it) != last; ++it)
        if (IdTextLess(*std::next(it), *it)) runs.push_back(std::next(it));
    if (runs.size() > 64) {
        std::sort(first, last, IdTextLess);
        return;
    }
    runs.push_back(last);
    while (runs.size() > 2) {
        std::vector<Iterator> merged{first};
        for (size_t i = 0; i + 1 < runs.size(); i += 2) {
            const Iterator end = i + 2 < runs.size() ? runs[i + 2] : runs[i + 1];
            if (i + 2 < runs.size()) std::inplace_merge(runs[i], runs[i + 1], end, IdTextLess);
            merged.push_back(end);
        }
        runs = std::move(merged);
    }
}

}  // namespace

// ---- records and their order --------------------------------------------------------------------

const std::vector<CCacheRecord*>& StoreState::Records() const {
    if (removedInOrder != 0) {
        size_t kept = 0, keptSorted = 0;
        for (size_t i = 0; i < order.size(); ++i) {
            CCacheRecord* record = order[i];
            if (!record->live) {
                freeRecords.push_back(record);
                continue;
            }
            if (i < orderSorted) ++keptSorted;
            order[kept++] = record;
        }
        order.resize(kept);
        orderSorted = keptSorted;
        removedInOrder = 0;
    }
    if (orderSorted < order.size()) {
        const auto middle = order.begin() + static_cast<std::ptrdiff_t>(orderSorted);
        SortByIdText(middle, order.end());
        std::inplace_merge(order.begin(), middle, order.end(), IdTextLess);
        orderSorted = order.size();
    }
    return order;
}

uint32_t StoreState::FreeId(uint32_t from) const {
    for (uint64_t id = from; id <= UINT32_MAX; ++id)
        if (!Find(static_cast<uint32_t>(id))) return static_cast<uint32_t>(id);
    for (uint32_t id = kFirstRecordId; id < from; ++id)
        if (!Find(id)) return id;
    return 0;
}

uint32_t StoreState::NextId(uint32_t next) const {
    if (next == 0) next = kFirstRecordId;
    // Never land on an id in use: start above the largest id a record has had.
    uint64_t id = std::max<uint64_t>(next, uint64_t{highestId} + 1);
    if (id > UINT32_MAX) {
        // A record has the largest id (a hand-edited file): take the lowest free id from LastID
        // up; LastID then moves past it, so ids are still not handed out twice.
        id = FreeId(std::max(next, kFirstRecordId));
        if (id == 0) {
            Trace("CCache::CreateRecord -- no free record id left\n");
            return 0;
        }
        Trace("CCache::CreateRecord -- the largest record id is taken; using the free id %lu\n",
              static_cast<unsigned long>(id));
    }
    return static_cast<uint32_t>(id);
}

CCacheRecord* StoreState::Create(std::string_view idText) {
    bool isNew;
    return FindOrCreate(idText, isNew);
}

CCacheRecord* StoreState::FindOrCreate(std::string_view idText, bool& isNew, bool* plain) {
    // One probe of the index: the new entry is filled in below, before any other probe.
    CCacheRecord*& entry = recordIndex.Insert(idText, isNew);
    if (!isNew) {
        uint32_t value = 0;
        if (plain) *plain = PlainDecimal(idText, value);
        return entry;
    }
    entry = Allocate(idText, plain);
    return entry;
}

CCacheRecord* StoreState::Allocate(std::string_view idText, bool* plainOut) {
    // Removed records give their slots back at the record order's next use; when many wait (a
    // long run of adds and deletes with no save between), the order is used now so that new
    // records take those slots rather than new memory.
    if (freeRecords.empty() && removedInOrder >= std::max<size_t>(256, order.size() / 8)) Records();
    CCacheRecord* record;
    if (!freeRecords.empty()) {
        record = freeRecords.back();
        freeRecords.pop_back();
        *record = CCacheRecord();
    } else {
        record = &recordStore.emplace_back();
    }
    record->idText.assign(idText);
    const bool plain = PlainDecimal(idText, record->id);
    if (!plain) record->id = StrToUL32(record->idText.c_str());
    // A head that is not the decimal text of its id (a hand-edited "[99999999999]" or
    // "[-1]" reads as 4294967295) is kept as written, but new ids do not go on from it.
    if (plain || IdText(record->id) == record->idText) highestId = std::max(highestId, record->id);
    if (plainOut) *plainOut = plain;
    order.push_back(record);
    return record;
}

void StoreState::ReleaseOlderTexts() {
    if (fileTexts.size() < 2) return;
    const auto older = [this](std::string_view text) {
        for (size_t i = 0; i + 1 < fileTexts.size(); ++i) {
            const char* start = fileTexts[i].Data();
            if (text.data() >= start && text.data() < start + fileTexts[i].Size()) return true;
        }
        return false;
    };
    for (CCacheRecord* record : Records())
        for (Field& field : record->fields)
            if (field.value.Refers() && older(field.value.View())) field.value.Assign(field.value.View());
    neurons.OwnTexts(older);
    badgeNames.OwnTexts(older);
    fileTexts.erase(fileTexts.begin(), fileTexts.end() - 1);
}

// ---- name lists of the type index and the unique-name rule --------------------------------------

void StoreState::NameRemove(TypeEntry& entry, std::string_view name, uint32_t id, bool all) {
    if (!entry.namesBuilt) return;
    const std::string folded = Folded(name);
    const auto it = entry.names.find(folded);
    if (it == entry.names.end()) return;
    it->second.Remove(id, all);
    // The records without a name stand under "": that entry is kept for the next new record.
    if (it->second.empty() && !folded.empty()) {
        entry.names.erase(it);
        // A freed name may be the lowest free candidate of its base again.
        const std::string_view base = CandidateBase(folded);
        if (!base.empty()) entry.taken.erase(std::string(base));
    }
}

void StoreState::TypeAppend(std::string_view type, CCacheRecord& record) {
    TypeSlot* slot = lastType && EqualNoCase(lastType->first, type) ? lastType : nullptr;
    if (!slot) {
        auto it = types.find(type);
        if (it == types.end()) it = types.emplace(std::string(type), TypeEntry()).first;
        slot = lastType = &*it;
    }
    // A record is listed once under a type, however often it is loaded or created again.
    bool listed = false;
    record.ForEachType([&](const TypeSlot& type) { listed = listed || &type == slot; });
    if (listed) return;
    slot->second.Ids();
    slot->second.ids.push_back(record.id);
    record.AddType(slot);
    if (!loading) NameAdd(slot->second, PeekName(record), record.id);
}

void StoreState::ForgetNameLists() {
    for (auto& [type, entry] : types) {
        entry.names.clear();
        entry.taken.clear();
        entry.namesBuilt = false;
    }
}

TypeEntry& StoreState::WithNames(TypeMap::iterator typeIt) {
    TypeEntry& entry = typeIt->second;
    if (entry.namesBuilt) return entry;
    entry.namesBuilt = true;
    const TypeSlot* wanted = &*typeIt;
    for (CCacheRecord* record : Records())
        record->ForEachType([&](const TypeSlot& type) {
            if (&type == wanted) NameAdd(entry, PeekName(*record), record->id);
        });
    return entry;
}

void StoreState::StoreField(CCacheRecord& record, std::string_view key, std::string_view value) {
    FieldText& field = Slot(record, key);
    if (!loading && EqualNoCase(key, Key::Name) && record.HasTypes()) {
        record.ForEachType([&](TypeSlot& type) {
            NameRemove(type.second, field.View(), record.id, false);
            NameAdd(type.second, value, record.id);
        });
    }
    field.Assign(value);
}

std::string StoreState::UniqueName(uint32_t id, const std::string& type, const std::string& value) {
    if (type.empty() || type == RecordType::Trigger || type == RecordType::Output) return value;
    const auto typeIt = types.find(type);
    if (typeIt == types.end()) return value;
    TypeEntry& entry = WithNames(typeIt);
    // A badge name is also taken while the badge-name index holds it: the index keeps the name
    // of a badge whose "Name" field was deleted, and FindByName goes on finding that badge.
    const bool badge = type == RecordType::Badge;
    const std::string folded = Folded(value);
    const auto same = entry.names.find(folded);
    const bool borne =
        same != entry.names.end() &&
        !std::all_of(same->second.begin(), same->second.end(), [id](uint32_t other) { return other == id; });
    if (!borne) {
        const uint32_t indexed = badge ? badgeNames.Get(value) : 0;
        if (indexed == 0 || indexed == id) return value;
    }
    uint32_t& known = entry.taken[folded];
    uint32_t n = known + 1;
    std::string candidate;
    for (;; ++n) {
        candidate = value + "_" + std::to_string(n);
        if (entry.names.find(Folded(candidate)) == entry.names.end() &&
            (!badge || badgeNames.Get(candidate) == 0))
            break;
    }
    known = n - 1;
    return candidate;
}

// ---- field rules: "Neuron", "Name", "MasterId" --------------------------------------------------

bool StoreState::SetValue(std::string_view idText, std::string_view key, std::string value) {
    CCacheRecord* record = Find(idText);
    if (!record) return false;
    const uint32_t id = record->id;
    if (EqualNoCase(key, Key::Neuron)) {
        if (value.size() < 12) value.insert(0, 12 - value.size(), '0');
        if (value != kNoNeuron) {
            const uint32_t other = neurons.Get(value);
            if (other != 0 && other != id) {
                Trace("Neuron: %s already being used by: %d\n", value.c_str(), static_cast<int>(other));
                return false;
            }
        }
        // Peeked, not read: reading a missing field would add it only to be set below.
        const FieldText* had = record->Peek(Key::Neuron);
        const std::string previous(had ? had->View() : std::string_view());
        if (!previous.empty()) neurons.Drop(previous, id);
        if (value != kNoNeuron) neurons.Set(value, id);
        NeuronLowBitsDrop(previous, id);
        NeuronLowBitsAdd(value, id);
    } else if (EqualNoCase(key, Key::Name)) {
        const FieldText* typeField = record->Peek(Key::ProgramId);
        const std::string type(typeField ? typeField->View() : std::string_view());
        value = UniqueName(id, type, value);
        if (type == RecordType::Badge) {
            if (const FieldText* had = record->Peek(Key::Name)) badgeNames.Drop(had->View(), id);
            badgeNames.Set(value, id);
        }
    } else if (EqualNoCase(key, Key::MasterId)) {
        AddSlave(ULongOf(value), id);
    }
    StoreField(*record, key, value);
    return true;
}

void StoreState::AddSlave(uint32_t master, uint32_t slave) {
    if (master == 0 || slave == 0) return;
    auto it = slaves.find(master);
    if (it != slaves.end() && Contains(it->second, slave)) return;
    for (auto& [other, list] : slaves)
        if (other != master) RemoveAll(list, slave);
    slaves[master].push_back(slave);
}

void StoreState::RemoveSlave(uint32_t master, uint32_t slave) {
    const auto it = slaves.find(master);
    if (it != slaves.end()) RemoveAll(it->second, slave);
}

// ---- id lists -----------------------------------------------------------------------------------

CDWordArray StoreState::IdList(uint32_t id, std::string_view key) {
    return ParseIdList(Read(id, key));
}

CDWordArray StoreState::ParseIdList(std::string_view text) {
    CDWordArray ids;
    ForEachListId(text, [&ids](uint32_t id) { ids.push_back(id); });
    return ids;
}

std::string StoreState::IdListText(const CDWordArray& ids) {
    std::string text;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i) text += ' ';
        text += std::to_string(ids[i]);
    }
    return text;
}

bool StoreState::SetIdList(uint32_t id, std::string_view key, const CDWordArray& ids) {
    return SetValue(IdText(id), key, IdListText(ids));
}

// ---- types, masters' rules and actions ----------------------------------------------------------

bool StoreState::IsDeviceType(std::string_view name) const {
    return std::any_of(typeNames.begin(), typeNames.end(),
                       [&](const std::string& t) { return EqualNoCase(t, name); });
}

void StoreState::AppendType(std::string_view type, CDWordArray& out) const {
    const auto it = types.find(type);
    if (it != types.end()) {
        const CDWordArray& ids = it->second.Ids();
        out.insert(out.end(), ids.begin(), ids.end());
    }
}

void StoreState::IdsOfType(const std::string& type, CDWordArray& out) const {
    if (type == RecordType::NGDevice || type == RecordType::NGSlaveDevice) {
        const bool slavesOnly = type == RecordType::NGSlaveDevice;
        for (const std::string& name : typeNames)
            if (!slavesOnly || !EqualNoCase(name, RecordType::RfReader)) AppendType(name, out);
        return;
    }
    AppendType(type, out);
}

CDWordArray StoreState::IdsOfType(const std::string& type) const {
    CDWordArray ids;
    IdsOfType(type, ids);
    return ids;
}

CDWordArray StoreState::Children(uint32_t master, const char* type) {
    CDWordArray out;
    for (uint32_t id : IdsOfType(type))
        if (Find(id) && ULongOf(Read(id, Key::Master)) == master) out.push_back(id);
    return out;
}

CDWordArray StoreState::Triggers(uint32_t master) {
    if (!Find(master)) return {};
    const std::string type = ProgramId(master);
    if (type == RecordType::RfReader) return Children(master, RecordType::Trigger);
    if (type == RecordType::Espa) return Children(master, RecordType::EspaTrigger);
    return {};
}

CDWordArray StoreState::Outputs(uint32_t master) {
    return Children(master, RecordType::Output);
}

bool StoreState::IsReaderType(uint32_t id) {
    if (!Find(id)) return false;
    const std::string type = ProgramId(id);
    return std::any_of(std::begin(kReaderTypes), std::end(kReaderTypes),
                       [&](const char* t) { return EqualNoCase(type, t); });
}

// ---- groups -------------------------------------------------------------------------------------

uint32_t StoreState::AllGroup(const char* memberType) {
    for (uint32_t id : IdsOfType(RecordType::Group)) {
        if (!Find(id)) continue;
        if (EqualNoCase(Read(id, Key::MembersPID), memberType) && IntOf(Read(id, Key::IsAll)) != 0) return id;
    }
    return 0;
}

// Whether a group could be the all-badges or all-pagers group: only then is the search over
// every group for those two needed (a device group never is one, so asking for the members of
// each of many device groups stays linear). Reads without adding fields.
bool StoreState::MayBeAllGroup(uint32_t group) {
    const CCacheRecord* record = group != 0 ? Find(group) : nullptr;
    if (!record) return false;
    const FieldText* isAll = record->Peek(Key::IsAll);
    const FieldText* members = record->Peek(Key::MembersPID);
    if (!isAll || !members || IntOf(isAll->View()) == 0) return false;
    return EqualNoCase(members->View(), RecordType::Badge) || EqualNoCase(members->View(), RecordType::Pager);
}

CDWordArray StoreState::GroupMembers(uint32_t group) {
    if (MayBeAllGroup(group)) {
        if (group == AllGroup(RecordType::Badge)) return IdsOfType(RecordType::Badge);
        if (group == AllGroup(RecordType::Pager)) return IdsOfType(RecordType::Pager);
    }
    const auto it = groups.find(group);
    return it == groups.end() ? CDWordArray() : it->second;
}

bool StoreState::IsInGroup(uint32_t group, uint32_t member) {
    if (MayBeAllGroup(group) && Find(member)) {
        const std::string type = ProgramId(member);
        if (type == RecordType::Badge && group == AllGroup(RecordType::Badge)) return true;
        if (type == RecordType::Pager && group == AllGroup(RecordType::Pager)) return true;
    }
    return Contains(IdList(member, Key::Groups), group);
}

void StoreState::RemoveFromGroup(uint32_t group, uint32_t member) {
    CDWordArray list = IdList(member, Key::Groups);
    RemoveAll(list, group);
    SetIdList(member, Key::Groups, list);
    const auto it = groups.find(group);
    if (it != groups.end()) RemoveAll(it->second, member);
}

// ---- finding by name ----------------------------------------------------------------------------

uint32_t StoreState::FindInType(std::string_view type, std::string_view name) {
    const auto typeIt = types.find(type);
    if (typeIt == types.end()) return 0;
    const TypeEntry& entry = WithNames(typeIt);
    const auto it = entry.names.find(Folded(name));
    if (it == entry.names.end() || it->second.empty()) return 0;
    if (it->second.size() == 1) return it->second.front();
    for (uint32_t id : entry.Ids())
        if (std::find(it->second.begin(), it->second.end(), id) != it->second.end()) return id;
    return 0;
}

uint32_t StoreState::FindByName(const std::string& name, const std::string& type) {
    if (type.empty() || type == RecordType::Trigger || type == RecordType::Output) return 0;
    if (type == RecordType::Badge) {
        return badgeNames.Get(name);
    }
    if (type == RecordType::NGDevice) {
        for (const std::string& device : typeNames)
            if (uint32_t id = FindInType(device, name)) return id;
        return FindInType(RecordType::Lf, name);
    }
    return FindInType(type, name);
}

// ---- the index of the Neurons' low 32 bits ------------------------------------------------------

namespace {

uint32_t LowBitsOf(std::string_view neuron) {
    return static_cast<uint32_t>((neuron.empty() ? 0 : ParseHex64(neuron.data(), neuron.size(), nullptr)) &
                                 0xFFFFFFFFu);
}

}  // namespace

void StoreState::NeuronLowBitsDrop(std::string_view neuron, uint32_t id) {
    if (!neuronLowBitsBuilt || neuron.empty()) return;
    const auto [first, last] = neuronLowBits.equal_range(LowBitsOf(neuron));
    for (auto it = first; it != last; ++it)
        if (it->second == id) return static_cast<void>(neuronLowBits.erase(it));
}

void StoreState::NeuronLowBitsAdd(std::string_view neuron, uint32_t id) {
    if (neuronLowBitsBuilt && !neuron.empty() && neuron != kNoNeuron)
        neuronLowBits.emplace(LowBitsOf(neuron), id);
}

CDWordArray StoreState::FindByNeuronLowBits(uint32_t lowBits) {
    if (!neuronLowBitsBuilt) {
        neuronLowBits.clear();
        neuronLowBitsBuilt = true;
        for (CCacheRecord* record : Records()) {
            const FieldText* neuron = record->Peek(Key::Neuron);
            if (record->id != 0 && neuron) NeuronLowBitsAdd(neuron->View(), record->id);
        }
    }
    CDWordArray found;
    const auto [first, last] = neuronLowBits.equal_range(lowBits);
    for (auto it = first; it != last; ++it) {
        // A "Neuron" removed with DeleteField leaves its entry behind (and one set again, a second
        // entry): the record is read again.
        CCacheRecord* record = Find(it->second);
        const FieldText* neuron = record ? record->Peek(Key::Neuron) : nullptr;
        if (neuron && neuron->View() != kNoNeuron && LowBitsOf(neuron->View()) == lowBits)
            found.push_back(it->second);
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

// ---- removal, with and without the cascade ------------------------------------------------------

bool StoreState::RemoveRecord(std::string_view idText) {
    CCacheRecord* found = Find(idText);
    if (!found) return false;
    CCacheRecord& record = *found;
    const uint32_t id = record.id;
    const std::string_view neuron = Get(record, Key::Neuron);
    if (!neuron.empty()) neurons.Drop(neuron, id);
    NeuronLowBitsDrop(neuron, id);
    const std::string name = PeekName(record);
    record.ForEachType([&](TypeSlot& type) {
        type.second.removed.insert(id);
        NameRemove(type.second, name, id, true);
    });
    badgeNames.Drop(name, id);
    recordIndex.Erase(record.idText);
    record = CCacheRecord();
    record.live = false;
    ++removedInOrder;
    return true;
}

bool StoreState::DeleteObject(uint32_t id) {
    if (!Find(id)) return false;
    for (uint32_t group : IdList(id, Key::Groups)) RemoveFromGroup(group, id);
    const std::string type = ProgramId(id);
    if (type == RecordType::Group) {
        for (uint32_t member : GroupMembers(id)) {
            CDWordArray list = IdList(member, Key::Groups);
            if (!Contains(list, id)) continue;
            RemoveAll(list, id);
            SetIdList(member, Key::Groups, list);
        }
        groups.erase(id);
    }
    if (type == RecordType::RfReader) {
        slaves.erase(id);
        for (uint32_t output : Outputs(id)) RemoveRecord(IdText(output));
        for (uint32_t trigger : Triggers(id)) RemoveRecord(IdText(trigger));
    } else {
        // A deleted slave leaves whichever master's list holds it.
        for (auto& [master, list] : slaves) RemoveAll(list, id);
    }
    RemoveRecord(IdText(id));
    return true;
}

}  // namespace Ravik2::store
