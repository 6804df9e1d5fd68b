/*
 * Gives the image builder tests a record store and one way to run either builder on it. A test
 * fills the cache through the helpers, which return record ids that later records name as decimal
 * text, then builds a master's image into the store's own temporary folder. The folder lives as
 * long as the store, so a written file must be read before the store goes.
 */
#pragma once
// The builder tests' store: built in memory, with a scratch folder for the image file.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>

#include "core/cache.h"
#include "core/records.h"
#include "image/espalocalprocdb.h"
#include "image/localprocdb.h"

namespace buildertest {

using namespace Ravik2;

// A store built in memory, and a scratch folder for the image file.
class Store {
public:
    Store() {
        cache.CreateRecord(RecordType::System);
        char folderTemplate[] = "/tmp/corvel-image-test-XXXXXX";
        // mkdtemp overwrites the X's in place, so the template must be a writable array.
        folder = ::mkdtemp(folderTemplate);
    }
    ~Store() { std::filesystem::remove_all(folder); }

    uint32_t Add(const char* type, std::initializer_list<std::pair<const char*, std::string>> fields) {
        uint32_t id = cache.CreateRecord(type);
        for (const auto& [key, value] : fields) cache.SetStdString(id, key, value);
        return id;
    }
    uint32_t Badge(uint32_t badgeId, uint32_t expiry = 255) {
        char neuron[16];
        // Pads to 12 hex digits: 0xD01 becomes 000000000D01.
        std::snprintf(neuron, sizeof neuron, "%012X", badgeId);
        return Add(RecordType::Badge, {{Key::Neuron, neuron}, {Key::Expiry, std::to_string(expiry)}});
    }
    static std::string Hex(uint32_t value) {
        char text[16];
        std::snprintf(text, sizeof text, "%012X", value);
        return text;
    }
    // Every call adds a record, so a second call yields another master with the same Neuron.
    uint32_t RfMaster() {
        return Add(RecordType::RfReader, {{Key::Name, "Master"}, {Key::Neuron, "00000000AAAA"}});
    }
    uint32_t EspaMaster() {
        return Add(RecordType::Espa, {{Key::Name, "Espa"}, {Key::Neuron, "00000000EEEE"}});
    }
    uint32_t Rule(uint32_t master, const char* type,
                  std::initializer_list<std::pair<const char*, std::string>> more) {
        uint32_t id = Add(type, {{Key::Master, std::to_string(master)}, {Key::Event, "1"}});
        // Written after the defaults, so a caller's Event "7" replaces the "1".
        for (const auto& [key, value] : more) cache.SetStdString(id, key, value);
        return id;
    }
    bool FolderEmpty() const { return std::filesystem::is_empty(folder); }

    CCache cache;
    std::string folder;
};

// The caller keeps the builder and can read GetImage() from it afterwards.
template <class Builder>
std::string Build(Store& s, uint32_t master, std::string& error, Builder& builder) {
    builder.SetImageFolder(s.folder);
    builder.SetHolidayYear(2025);
    return builder.BuildImage(master, error);
}

// Builds the master's image with the builder of its kind; the path, or "" with the error.
inline std::string BuildAny(Store& s, uint32_t master, bool espa, std::string& error) {
    // The builder dies on return, leaving just the path and error.
    if (espa) {
        CEspaLocalProcDB db(s.cache);
        return Build(s, master, error, db);
    }
    CLocalProcDB db(s.cache);
    return Build(s, master, error, db);
}

}  // namespace buildertest
