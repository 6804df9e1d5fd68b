// Import of a full RF reader image (5,000 badges each named by all 32 rules, 32 actions, 16
// time frames, a holiday on most days) into an empty store and into a store that already holds
// its badges. The pauses between progress steps are left out.
#include "image/import.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/cache.h"
#include "core/records.h"
#include "image/events.h"

namespace {

using namespace Ravik2;

// Answers each request for a reader image by copying one prepared image, whatever the id. The
// pointer is borrowed: RunImport sets it before the first import and keeps the image alive until
// the loop ends.
struct CBenchDevices : IImportDevices {
    const LPImage* image = nullptr;
    bool CopyRFReaderImage(uint32_t, uint8_t* block) override {
        std::memcpy(block, image, kImageSize);
        return true;
    }
    bool CopyEspaImage(uint32_t, uint8_t*) override { return false; }
    void CreateDevice(uint32_t, int) override {}
};

// Builds the image once for all iterations. Zeroing comes first, so fields not set below are zero.
std::unique_ptr<LPImage> FullImage() {
    auto image = std::make_unique<LPImage>();
    std::memset(image.get(), 0, sizeof(LPImage));
    image->header.magic = kImageMagic;
    for (int k = 0; k < kTimeZoneSlots; ++k)
        image->header.timeZones[k] = PackTimeZone(static_cast<uint32_t>(k) * 60, 80000, 127, 0);
    for (auto& month : image->header.holidays) std::memset(month, 0x11, 15);
    image->deviceCount = 33;
    // The slave ids run from 0x500 to 0x51F, and the odd actions and the triggers below refer to
    // ids counted from the same base.
    for (uint32_t n = 0; n < 32; ++n) {
        image->devices[n] = {0x500 + n, 0, "Slave", 2, 0};
        image->groupMembers[n % kRfGroupMemberSlots] = {0x500 + n % kRfGroupMemberSlots, 1u << (n % 4)};
    }
    image->devices[32] = {0, 0, "Master", 0, 0};
    // An even a leaves a % 4 at 0 or 2, so the group targets use only masks 1 and 4; an odd a
    // names a single device, such as 0x505 for a = 5.
    for (int a = 0; a < kActionSlots; ++a)
        image->actions[a] = {a % 2 ? 0x500u + static_cast<uint32_t>(a) : kTargetGroupFlag | 1u << (a % 4),
                             static_cast<uint8_t>(a), 255, static_cast<uint16_t>(1u << (a % 16)), 2500};
    image->triggerCount = kTriggerSlots;
    for (int i = 0; i < kTriggerSlots; ++i)
        image->triggers[i] = {EVENT_BUTTON1, 1, 0x0003, 1u << i, 0x500u + static_cast<uint32_t>(i)};
    image->badgeCount = kBadgeSlots;
    for (uint32_t i = 0; i < kBadgeSlots; ++i) {
        // Every third badge has no expiry; the others point to one of the 100 slots filled next,
        // so badge 205 uses slot 5.
        image->badges[i] = {0xC00000 + i, 0xFFFFFFFFu, i % 3 == 0 ? kExpiryNone : i % 100};
        CopyFixed(image->badgeNames[i], kBadgeNameWidth, "Badge " + std::to_string(i));
    }
    for (uint32_t s = 0; s < 100; ++s)
        image->expiries[s].expiry = PackTime({2030, 1, 1 + static_cast<int>(s % 28), 12, 0, 0});
    // Zeroing left the input number at 0, so unused inputs are marked explicitly.
    for (InputRecord& input : image->inputs) input.inputNumber = kInputUnused;
    return image;
}

// Works on the process-wide g_Cache. The ids are collected before the first removal, so the
// records are not walked while they change. The system record is then made again, as the removal
// took it too.
void ResetStore() {
    std::vector<std::string> ids;
    g_Cache.GetAllIdTexts(ids);
    for (const std::string& id : ids) g_Cache.RemoveRecord(id);
    g_Cache.CreateRecord(RecordType::System);
}

uint32_t MakeMaster() {
    const uint32_t master = g_Cache.CreateRecord(RecordType::RfReader);
    g_Cache.SetString(master, Key::Neuron, "0000000A0000");
    return master;
}

// Stops the whole program if the import fails, because its time would mean nothing.
void Import(CBenchDevices& devices, uint32_t master, int rules) {
    CLocalProcImport import(devices, nullptr, ImportPause());
    if (!import.ImportImage(master, rules, 1, 1, nullptr)) std::abort();
}

// holdsBadges: the store holds the image's badges already (renamed by the import).
void RunImport(benchmark::State& state, bool holdsBadges) {
    const auto image = FullImage();
    CBenchDevices devices;
    devices.image = image.get();
    for (auto _ : state) {
        state.PauseTiming();
        ResetStore();
        const uint32_t master = MakeMaster();
        // This first import runs while the timing is paused and passes 0 for rules, where the
        // timed one passes 1. It goes to the same master, so the timed import meets badges with
        // the same ids.
        if (holdsBadges) Import(devices, master, 0);
        state.ResumeTiming();
        Import(devices, master, 1);
    }
}

void BM_ImportIntoEmptyStore(benchmark::State& state) {
    RunImport(state, false);
}
BENCHMARK(BM_ImportIntoEmptyStore)->Unit(benchmark::kMillisecond);

void BM_ImportIntoStoreHoldingTheBadges(benchmark::State& state) {
    RunImport(state, true);
}
BENCHMARK(BM_ImportIntoStoreHoldingTheBadges)->Unit(benchmark::kMillisecond);

}  // namespace

// Defines main, which must be at global scope.
BENCHMARK_MAIN();
