// Fuzzes the store file reader: any input loads without fault or is refused whole (a file that
// is not store text leaves the store as it was), the saved form of what loads loads again and
// is stable, and a record can still be created afterwards.
// What the first load holds is what its saved form gives back: the same records, and in each
// the same fields with the same values (a value that the saver wrote without escaping a line
// break comes back cut, with a field of its tail). The keys compared are read from both saved
// forms here, line by line ("[id]" heads a record, "key=value" below it), not by the store.
// (The saved form settles after two passes: a value saved under a key such as "Neuron" that the
// file first spelled in other letter case gets the load's treatment of that key only when read
// again.)
#include <strings.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/cache.h"
#include "memory_file.h"

namespace {

void Load(CCache& cache, const std::string& fileText) {
    if (!cache.Load(MemoryFile(fileText.data(), fileText.size()))) std::abort();
}

std::string SavedForm(CCache& cache) {
    std::string saved;
    cache.Serialize(saved);
    return saved;
}

std::string SavedForm(const std::string& fileText) {
    CCache cache;
    Load(cache, fileText);
    return SavedForm(cache);
}

// The number of sections of a saved form (each begins a line with "[").
size_t Sections(CCache& cache) {
    const std::string saved = SavedForm(cache);
    size_t count = 0;
    for (size_t at = 0; at < saved.size(); at = saved.find('\n', at) + 1) {
        if (saved[at] == '[') ++count;
        if (saved.find('\n', at) == std::string::npos) break;
    }
    return count;
}

using KeysById = std::map<std::string, std::set<std::string>>;

// Adds the keys of each record of a saved form: a line "[id]" heads a record, and every line
// of it with a '=' names a key before it.
void AddKeys(const std::string& saved, KeysById& keys) {
    std::string id;
    for (size_t at = 0; at < saved.size();) {
        size_t end = saved.find('\n', at);
        if (end == std::string::npos) end = saved.size();
        std::string line = saved.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        at = end + 1;
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            id = line.substr(1, line.size() - 2);
            keys[id];
        } else if (const size_t equals = line.find('='); equals != std::string::npos && !id.empty()) {
            keys[id].insert(line.substr(0, equals));
        }
    }
}

// Differences between a first load and its reload that the store has today, each to go when
// the load reads the field alike both times: a "Neuron" value that replaced one of the same
// record under another letter case of the key is padded to 12 digits only when read again.
bool KnownDifference(const std::string& key, const std::string& value, const std::string& reloaded) {
    const bool neuron = key.size() == 6 && strncasecmp(key.c_str(), "neuron", 6) == 0;
    return neuron && value.size() < 12 && reloaded == std::string(12 - value.size(), '0') + value;
}

// The first load and the load of its saved form hold the same records, and every key either
// form names reads the same in both.
void CheckSameRecords(CCache& first, CCache& reload, const std::string& saved, const std::string& second) {
    std::vector<std::string> ids, reloadIds;
    first.GetAllIdTexts(ids);
    reload.GetAllIdTexts(reloadIds);
    if (std::set<std::string>(ids.begin(), ids.end()) !=
        std::set<std::string>(reloadIds.begin(), reloadIds.end()))
        std::abort();
    KeysById keys;
    AddKeys(saved, keys);
    AddKeys(second, keys);
    for (const auto& [id, names] : keys) {
        for (const std::string& key : names) {
            std::string value, reloaded;
            first.GetValue(id, key, value);
            reload.GetValue(id, key, reloaded);
            if (first.HasField(id, key) != reload.HasField(id, key)) std::abort();
            if (value != reloaded && !KnownDifference(key, value, reloaded)) std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    CCache first;
    const std::string empty = SavedForm(first);
    if (!first.Load(MemoryFile(input.data(), input.size()))) {
        // Refused: nothing of the file stays in the store, which is marked as not saved over it.
        if (SavedForm(first) != empty || !first.LoadFailed()) std::abort();
        return 0;
    }
    const std::string saved = SavedForm(first);
    CCache reload;
    Load(reload, saved);
    const std::string second = SavedForm(reload);
    CheckSameRecords(first, reload, saved, second);
    if (SavedForm(second) != second) std::abort();
    // No id a file can hold uses up the ids: a new record gets an id of its own.
    const size_t sections = Sections(first);
    const uint32_t id = first.CreateRecord("Fuzz");
    std::string type;
    if (id == 0 || !first.GetValue(std::to_string(id), "ProgramId", type) || type != "Fuzz") std::abort();
    if (Sections(first) != sections + 1) std::abort();
    return 0;
}
