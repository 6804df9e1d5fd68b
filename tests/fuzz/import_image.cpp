// Imports arbitrary image bytes (with a valid magic) into a store, as an RF reader master's
// image or as an ESPA interface's: no input may crash, overrun or hang the import.
//
// Input: the image's first bytes (the rest is zero); the last byte also gives the import's three
// flags (bits 0-2) and the layout (bit 3 set: an ESPA interface's image). Both layouts hold
// every table but the badge names in their first 64 KB, and the seeds stop after the first
// badge names: inputs under 128 KB are copied by libFuzzer at each run without a fresh
// mapping, which full-size images would cost. The seeds are images the builders made from the
// store the import imports into.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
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

// The store the seeds' images were built from: both kinds of master, slaves, LF devices,
// badges, pagers, groups, time frames, holidays and rules of both kinds, so an image's rules
// find the badges, devices and pagers they name.
void MakeStore(CCache& store) {
    if (!store.Load(CORVEL_IMAGE_FIXTURE_STORE) || store.LoadFailed()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The store, the input's image and the imports' image blocks live across runs; each import
    // gets the store as made.
    static CFuzzStore fixture(MakeStore);
    CCache& store = fixture.Store();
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
    if (flags & 8) {
        store.GetIdsOfType(RecordType::Espa, masters);
        CEspaLocalProcImport espa(store, *espaBlock, devices, nullptr, ImportPause());
        espa.ImportImage(masters.at(0), flags & 1, flags & 2, flags & 4, nullptr);
    } else {
        store.GetIdsOfType(RecordType::RfReader, masters);
        CLocalProcImport rf(store, *rfBlock, devices, nullptr, ImportPause());
        rf.ImportImage(masters.at(0), flags & 1, flags & 2, flags & 4, nullptr);
    }
    fixture.Restore();
    return 0;
}
