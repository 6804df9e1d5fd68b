#pragma once
// Reads of store values that return the value, for callers that need no failure result: one
// line where a getter of CCache needs a variable and an out-parameter.
//
// Each read is one getter of the store and keeps its rules: it takes the process lock for its
// own run (or passes at once when the calling thread holds it). A read that cannot have the
// lock within the store's time-out gives the empty value (an empty text, 0, an empty list); the
// lock logs the time-out. A missing record or field gives the empty value too, and reading a
// field that a record lacks adds it with an empty value, as every getter does (so the store is
// taken by a non-const reference). Callers that must tell a failure from an empty value, or
// that read several values as one state, hold the lock themselves (LockStore, core/storenames.h)
// or call the getters of CCache.
#include <cstdint>
#include <string>

#include "core/cache.h"
#include "core/lpstring.h"

namespace Ravik2 {

// The field's text (GetStdString).
inline std::string Text(CCache& cache, uint32_t id, const std::string& key) {
    std::string value;
    cache.GetStdString(id, key, value);
    return value;
}

// The field read as a 32-bit strtoul with base 0 (GetDWord).
inline uint32_t DWord(CCache& cache, uint32_t id, const std::string& key) {
    uint32_t value = 0;
    cache.GetDWord(id, key, value);
    return value;
}

// The field read as atoi, saturating at the 32-bit limits (GetInt).
inline int Int(CCache& cache, uint32_t id, const std::string& key) {
    int value = 0;
    cache.GetInt(id, key, value);
    return value;
}

// The field read as a list of blank-separated ids (GetIdList).
inline CDWordArray Ids(CCache& cache, uint32_t id, const std::string& key) {
    CDWordArray ids;
    cache.GetIdList(id, key, ids);
    return ids;
}

// The record's "Name" (GetRecordName); "" also for id 0.
inline std::string Name(CCache& cache, uint32_t id) {
    std::string name;
    cache.GetRecordName(name, id);
    return name;
}

// The record's "Neuron" (GetNeuron); "" also for id 0.
inline std::string Neuron(CCache& cache, uint32_t id) {
    std::string neuron;
    cache.GetNeuron(neuron, id);
    return neuron;
}

// The record's "ProgramId", its type (GetProgramId); "" also for id 0.
inline std::string ProgramId(CCache& cache, uint32_t id) {
    std::string type;
    cache.GetProgramId(type, id);
    return type;
}

// The ids of a type, or of a query class ("NGDevice", "NGSlaveDevice"), in order of entry
// (GetIdsOfType).
inline CDWordArray OfType(CCache& cache, const std::string& type) {
    CDWordArray ids;
    cache.GetIdsOfType(type, ids);
    return ids;
}

// A master's rules (GetTriggers) and actions (GetOutputs).
inline CDWordArray Triggers(CCache& cache, uint32_t master) {
    CDWordArray ids;
    cache.GetTriggers(master, ids);
    return ids;
}
inline CDWordArray Outputs(CCache& cache, uint32_t master) {
    CDWordArray ids;
    cache.GetOutputs(master, ids);
    return ids;
}

}  // namespace Ravik2
