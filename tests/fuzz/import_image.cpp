// Imports arbitrary image bytes (with a valid magic) into a small store, as an RF reader master's
// image and as an ESPA interface's: no input may crash, overrun or hang the import.
//
// Input: the image's first bytes (the rest is zero); the last byte also gives the import's three
// flags. Both layouts hold every table but the badge names in their first 64 KB, and the seed
// stops after the first badge names: inputs under 128 KB are copied by libFuzzer at each run
// without a fresh mapping, which full-size images would cost.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/cache.h"
#include "core/records.h"
#include "fuzz_store.h"
#include "image/import.h"

namespace {

using namespace Ravik2;

struct CFuzzDevices : IImportDevices {
    const uint8_t* image = nullptr;
    bool CopyRFReaderImage(uint32_t, uint8_t* block) override { return Copy(block); }
    bool CopyEspaImage(uint32_t, uint8_t* block) override { return Copy(block); }
    void CreateDevice(uint32_t, int) override {}
    bool Copy(uint8_t* block) {
        std::memcpy(block, image, kImageSize);
        return true;
    }
};

// A store with both kinds of master, a slave, an LF master, a badge, a pager and a time frame.
void MakeStore() {
    g_Cache.CreateRecord(RecordType::System);
    const auto make = [](const char* type, const char* neuron) {
        const uint32_t id = g_Cache.CreateRecord(type);
        g_Cache.SetString(id, Key::Neuron, neuron);
        return id;
    };
    const uint32_t rf = make(RecordType::RfReader, "00000000A000");
    make(RecordType::Espa, "00000000E000");
    g_Cache.SetULong(make(RecordType::RfSlave, "000000000501"), Key::MasterId, rf);
    g_Cache.SetString(make(RecordType::LfMaster, "000000000503"), Key::LFId, "a3");
    make(RecordType::Badge, "000000000042");
    make(RecordType::Pager, "77");
    const uint32_t zone = g_Cache.CreateRecord(RecordType::TimeZone);
    g_Cache.SetULong(zone, Key::TimeEnd, 86399);
    g_Cache.SetULong(zone, Key::Days, 127);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The store, the input's image and the imports' image blocks live across runs; each import
    // gets the store as made.
    static const CFuzzStore store(MakeStore);
    static const auto rfBlock = std::make_unique<LPImage>();
    static const auto espaBlock = std::make_unique<EspaLPImage>();
    static std::vector<uint8_t> image(kImageSize);
    std::memset(image.data(), 0, kImageSize);
    std::memcpy(image.data(), data, size < kImageSize ? size : kImageSize);
    std::memcpy(image.data(), &kImageMagic, sizeof kImageMagic);
    const uint8_t flags = size > 0 ? data[size - 1] : 0xFF;

    CFuzzDevices devices;
    devices.image = image.data();
    CDWordArray masters;
    g_Cache.GetIdsOfType(RecordType::RfReader, masters);
    CLocalProcImport rf(g_Cache, *rfBlock, devices, nullptr, ImportPause());
    rf.ImportImage(masters.at(0), flags & 1, flags & 2, flags & 4, nullptr);

    masters.clear();
    store.Restore();
    g_Cache.GetIdsOfType(RecordType::Espa, masters);
    CEspaLocalProcImport espa(g_Cache, *espaBlock, devices, nullptr, ImportPause());
    espa.ImportImage(masters.at(0), flags & 1, flags & 2, flags & 4, nullptr);
    store.Restore();
    return 0;
}
