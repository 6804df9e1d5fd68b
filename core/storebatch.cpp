// Making many records of one type at once (CCache::CreateRecords): each as CreateRecord(type,
// fields) makes it, but with the store's room reserved once, a record's fields and values in
// one allocation, "LastID" written once a run and the lock taken once a run.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/cache.h"
#include "core/lock.h"
#include "core/storestate.h"

using namespace Ravik2;
using namespace Ravik2::store;

namespace {

// How the records of a batch are made: their fields in the order a record keeps them, and
// where each value comes from.
struct Plan {
    static constexpr int kType = -1;     // "ProgramId": the type
    static constexpr int kEnabled = -2;  // "Enabled": "1"
    struct Slot {
        const KeyName* key;
        int source;  // the index of the batch's key, or kType, kEnabled
    };
    std::vector<Slot> slots;
    int name = -1;        // the batch's "Name" key, if it has one
    int neuron = -1;      // the batch's "Neuron" key, if it has one
    bool direct = false;  // else every record is made by CreateRecord
};

// A batch is made directly when its keys have no rule but those of "Name" and "Neuron" and
// none is given twice (or is one CreateRecord sets itself).
Plan MakePlan(CCache::Impl& s, const std::string& type, const std::vector<std::string>& keys) {
    Plan plan;
    if (type == RecordType::System) return plan;
    plan.slots = {{s.programIdKey, Plan::kType}, {s.Intern(Key::Enabled), Plan::kEnabled}};
    for (size_t i = 0; i < keys.size(); ++i) {
        if (EqualNoCase(keys[i], Key::MasterId)) return plan;
        const int source = static_cast<int>(i);
        plan.slots.push_back({s.Intern(keys[i]), source});
        if (EqualNoCase(keys[i], Key::Name)) plan.name = source;
        if (EqualNoCase(keys[i], Key::Neuron)) plan.neuron = source;
    }
    const auto less = [](const Plan::Slot& a, const Plan::Slot& b) {
        return CompareNoCase(a.key->text, b.key->text) < 0;
    };
    std::sort(plan.slots.begin(), plan.slots.end(), less);
    for (size_t i = 1; i < plan.slots.size(); ++i)
        if (EqualNoCase(plan.slots[i - 1].key->text, plan.slots[i].key->text)) return plan;
    plan.direct = true;
    return plan;
}

// Room for count more records of the type in the records and the indices they enter.
void Reserve(CCache::Impl& s, const Plan& plan, const std::string& type, size_t count) {
    s.recordIndex.Reserve(count);
    s.order.reserve(s.order.size() + count);
    if (plan.neuron >= 0) {
        s.neurons.Reserve(count);
        if (s.neuronLowBitsBuilt) s.neuronLowBits.reserve(s.neuronLowBits.size() + count);
    }
    if (plan.name >= 0 && type == RecordType::Badge) s.badgeNames.Reserve(count);
    const auto it = s.types.find(type);
    if (it == s.types.end()) return;
    TypeEntry& entry = plan.name >= 0 ? s.WithNames(it) : it->second;
    entry.ids.reserve(entry.ids.size() + count);
    if (entry.namesBuilt) entry.names.reserve(entry.names.size() + count);
}

// One run of a batch under one hold of the lock: the next id as "LastID" gives it, written to
// the settings record when the run ends or hands a record to CreateRecord.
class Run {
public:
    Run(CCache& cache, CCache::Impl& s, const Plan& plan, const std::string& type,
        const CCache::RecordBatch& batch)
        : m_cache(cache), m_s(s), m_plan(plan), m_type(type), m_batch(batch) {
        ReadLastId();
    }
    ~Run() { WriteLastId(); }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    uint32_t Make(size_t i) {
        if (!m_plan.direct) return Ordinary(i);
        std::string neuron;
        if (m_plan.neuron >= 0) {
            neuron.assign(m_batch.Value(i, static_cast<size_t>(m_plan.neuron)));
            if (neuron.size() < 12) neuron.insert(0, 12 - neuron.size(), '0');
            // A "Neuron" another record holds refuses the record: CreateRecord says so.
            if (neuron != kNoNeuron && m_s.neurons.Get(neuron) != 0) return Ordinary(i);
        }
        const uint32_t id = m_s.NextId(m_lastId);
        if (id == 0) return 0;
        Direct(i, id, neuron);
        m_lastId = id + 1;
        m_pending = true;
        return id;
    }

private:
    void ReadLastId() {
        m_system = m_s.Find(kSystemIdText);
        const FieldText* lastId = m_system ? m_system->Peek(Key::LastID) : nullptr;
        m_lastId = lastId ? ULongOf(lastId->View()) : 0;
    }
    void WriteLastId() {
        if (m_pending && m_system) m_s.StoreField(*m_system, Key::LastID, std::to_string(m_lastId));
        m_pending = false;
    }
    uint32_t Ordinary(size_t i) {
        WriteLastId();
        CCache::FieldValues fields;
        for (size_t key = 0; key < m_batch.keys.size(); ++key)
            fields.emplace_back(m_batch.keys[key], m_batch.Value(i, key));
        const uint32_t id = m_cache.CreateRecord(m_type, fields);
        ReadLastId();
        return id;
    }
    // Makes the record as CreateRecord does, its fields and values in one block.
    void Direct(size_t i, uint32_t id, const std::string& neuron) {
        CCacheRecord& record = *m_s.Create(IdText(id));
        std::string name;
        if (m_plan.name >= 0) {
            name =
                m_s.UniqueName(id, m_type, std::string(m_batch.Value(i, static_cast<size_t>(m_plan.name))));
            if (m_type == RecordType::Badge) m_s.badgeNames.Set(name, id);
        }
        const auto value = [&](int source) -> std::string_view {
            if (source == Plan::kType) return m_type;
            if (source == Plan::kEnabled) return "1";
            if (source == m_plan.name) return name;
            if (source == m_plan.neuron) return neuron;
            return m_batch.Value(i, static_cast<size_t>(source));
        };
        size_t bytes = 0;
        for (const Plan::Slot& slot : m_plan.slots) bytes += value(slot.source).size();
        const size_t count = m_plan.slots.size();
        void* block = ::operator new(count * sizeof(Field) + bytes);
        record.fields.Adopt(block, count);
        char* text = static_cast<char*>(block) + count * sizeof(Field);
        for (const Plan::Slot& slot : m_plan.slots) {
            const std::string_view source = value(slot.source);
            Field field{slot.key, {}};
            if (!source.empty()) {
                std::memcpy(text, source.data(), source.size());
                field.value.Refer({text, source.size()}, source.find('\n') != source.npos);
                text += source.size();
            }
            record.fields.push_back(std::move(field));
        }
        if (m_plan.neuron >= 0 && neuron != kNoNeuron) m_s.neurons.Set(neuron, id);
        m_s.NeuronLowBitsAdd(neuron, id);
        m_s.TypeAppend(m_type, record);
        m_s.Changed();
    }

    CCache& m_cache;
    CCache::Impl& m_s;
    const Plan& m_plan;
    const std::string& m_type;
    const CCache::RecordBatch& m_batch;
    CCacheRecord* m_system = nullptr;
    uint32_t m_lastId = 0;
    bool m_pending = false;  // m_lastId is still to be written
};

}  // namespace

bool CCache::CreateRecords(const std::string& type, const RecordBatch& batch, const BatchHooks& hooks) {
    const size_t count = batch.Count();
    Plan plan;
    for (size_t i = 0; i < count;) {
        CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
        if (!lock.IsLocked()) {
            for (; i < count; ++i)
                if (hooks.made) hooks.made(i, 0);
            return true;
        }
        if (i == 0) {
            plan = MakePlan(*m_impl, type, batch.keys);
            if (plan.direct) Reserve(*m_impl, plan, type, count);
        }
        Run run(*this, *m_impl, plan, type, batch);
        for (const size_t end = std::min(count, i + kBatchRun); i < end; ++i) {
            if (hooks.stop && hooks.stop()) return false;
            if (hooks.admit && !hooks.admit(i)) continue;
            const uint32_t id = run.Make(i);
            if (hooks.made) hooks.made(i, id);
        }
    }
    return true;
}
