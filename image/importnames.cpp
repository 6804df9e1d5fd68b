#include "image/importnames.h"

#include <strings.h>

#include <algorithm>
#include <vector>

#include "core/cache.h"
#include "core/records.h"

namespace Ravik2 {

namespace {

std::string Candidate(const std::string& base, uint32_t n) {
    return base + "_" + std::to_string(n);
}

// Names of the owner's rules or actions: the store keeps these per master, not per type.
std::vector<std::string> ChildNames(const std::string& type, uint32_t owner) {
    CDWordArray ids;
    if (type == RecordType::Output)
        g_Cache.GetOutputs(owner, ids);
    else
        g_Cache.GetTriggers(owner, ids);
    std::vector<std::string> names;
    names.reserve(ids.size());
    for (uint32_t id : ids) {
        std::string name;
        g_Cache.GetStdString(id, Key::Name, name);
        names.push_back(std::move(name));
    }
    return names;
}

}  // namespace

std::string MakeUniqueName(const std::string& base, const std::string& type, uint32_t first, uint32_t* used) {
    uint32_t n = first;
    std::string name = Candidate(base, n);
    while (g_Cache.FindByName(name, type) != 0) name = Candidate(base, ++n);
    if (used) *used = n;
    return name;
}

std::string NextObjectName(const std::string& type, const std::string& base, uint32_t owner) {
    int count = 0;
    g_Cache.GetInt(owner, Key::ObjectCount, count);
    uint32_t n = count > 0 ? static_cast<uint32_t>(count) : 0;
    std::string name;
    if (type == RecordType::Trigger || type == RecordType::Output) {
        const std::vector<std::string> taken = ChildNames(type, owner);
        const auto isTaken = [&](const std::string& candidate) {
            return std::any_of(taken.begin(), taken.end(), [&](const std::string& t) {
                return strcasecmp(t.c_str(), candidate.c_str()) == 0;
            });
        };
        name = Candidate(base, n);
        while (isTaken(name)) name = Candidate(base, ++n);
    } else {
        name = MakeUniqueName(base, type, n, &n);
    }
    g_Cache.SetInt(owner, Key::ObjectCount, static_cast<int>(n + 1));
    return name;
}

}  // namespace Ravik2
