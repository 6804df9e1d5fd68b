// Imports arbitrary image bytes (with a valid magic) into a store, as an RF reader master's
// image or as an ESPA interface's: no input may crash, overrun or hang the import. What the
// import does is checked too: an image it refuses leaves the store byte for byte as it was
// (its saved form unchanged); an image it takes with its rules leaves a store the master's
// builder builds, and the rebuilt image holds the image's rules and the time frames they name,
// value for value (read from both images' bytes here, image_decode.h): what the import took
// but the builder cannot write (a time frame ending past the day) shows as a refused build or
// a missing value.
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
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/cache.h"
#include "core/records.h"
#include "fuzz_folder.h"
#include "fuzz_store.h"
#include "image/espalocalprocdb.h"
#include "image/import.h"
#include "image/localprocdb.h"
#include "image_decode.h"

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

std::string SavedForm(CCache& store) {
    std::string text;
    store.Serialize(text);
    return text;
}

// The time frame of a slot, as both words: {0, 0} for a free slot.
std::pair<uint32_t, uint32_t> TimeFrame(const uint8_t* image, int slot) {
    return {FuzzImage::At<uint32_t>(image, 4 + 8 * slot), FuzzImage::At<uint32_t>(image, 8 + 8 * slot)};
}

bool HasTimeFrame(const uint8_t* image, std::pair<uint32_t, uint32_t> frame) {
    for (int slot = 0; slot < FuzzImage::kTimeFrames; ++slot)
        if (TimeFrame(image, slot) == frame) return true;
    return false;
}

// Whether the rebuilt image holds the rule of the imported image: a trigger of the same event,
// event data, hold time and (where the image has one) message, whose time frames are those
// the imported rule named.
bool HoldsTrigger(const uint8_t* imported, const uint8_t* rebuilt, FuzzImage::Kind kind,
                  const FuzzImage::Trigger& t) {
    for (const FuzzImage::Trigger& r : FuzzImage::Triggers(rebuilt, kind)) {
        if (r.event != t.event || r.holdTime != t.holdTime || (!t.message.empty() && r.message != t.message))
            continue;
        if (t.event == FuzzImage::kEventLf ? r.source != t.source : r.eventData != t.eventData) continue;
        bool frames = true;
        // Always (every bit), or on an ESPA interface its built-in zone (bit 0): no frame named.
        if (t.timeFrames == 0xFFFF || (kind == FuzzImage::Kind::Espa && t.timeFrames & 1)) return true;
        for (int slot = 0; slot < FuzzImage::kTimeFrames; ++slot)
            if (t.timeFrames >> slot & 1 && TimeFrame(imported, slot) != std::pair<uint32_t, uint32_t>{})
                frames = frames && HasTimeFrame(rebuilt, TimeFrame(imported, slot));
        if (frames) return true;
    }
    return false;
}

// Builds the master's image from the store the import left; false when the build is refused,
// or the rebuilt image lacks a rule of the imported one.
template <class Builder, class Image>
bool Rebuilds(CCache& store, uint32_t master, const uint8_t* imported, FuzzImage::Kind kind, Image& block) {
    Builder builder(store);
    builder.SetImageFolder(ProcessFolder("import-image"));
    builder.SetHolidayYear(2024);
    std::string error;
    const std::string path = builder.BuildImage(master, error);
    if (path.empty()) return false;
    std::ifstream file(path, std::ios::binary);
    if (!file.read(reinterpret_cast<char*>(&block), sizeof block)) return false;
    const auto* rebuilt = reinterpret_cast<const uint8_t*>(&block);
    for (const FuzzImage::Trigger& t : FuzzImage::Triggers(imported, kind))
        if (!HoldsTrigger(imported, rebuilt, kind, t)) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The store, the input's image and the imports' image blocks live across runs; each import
    // gets the store as made.
    static CFuzzStore fixture(MakeStore);
    static const std::string made = SavedForm(fixture.Store());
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
    bool imported = false, rebuilt = true;
    if (flags & 8) {
        store.GetIdsOfType(RecordType::Espa, masters);
        CEspaLocalProcImport espa(store, *espaBlock, devices, nullptr, ImportPause());
        imported = espa.ImportImage(masters.at(0), flags & 1, flags & 2, flags & 4, nullptr);
        if (imported && flags & 1)
            rebuilt = Rebuilds<CEspaLocalProcDB>(store, masters.at(0), image.data(), FuzzImage::Kind::Espa,
                                                 *espaBlock);
    } else {
        store.GetIdsOfType(RecordType::RfReader, masters);
        CLocalProcImport rf(store, *rfBlock, devices, nullptr, ImportPause());
        imported = rf.ImportImage(masters.at(0), flags & 1, flags & 2, flags & 4, nullptr);
        if (imported && flags & 1)
            rebuilt = Rebuilds<CLocalProcDB>(store, masters.at(0), image.data(), FuzzImage::Kind::RfReader,
                                             *rfBlock);
    }
    if (!rebuilt || (!imported && SavedForm(store) != made)) FailRun();
    fixture.Restore();
    return 0;
}
