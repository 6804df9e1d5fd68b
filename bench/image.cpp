// Image builds from a large store: 5,000 badges named by 32 rules through the all-badges group,
// 64 devices and 16 time frames for an RF reader master; 512 pagers for an ESPA interface.
// Imports of a full RF reader image (5,000 badges each named by all 32 rules, 32 actions, 16
// time frames, a holiday on most days) into an empty store and into a store that already holds
// its badges; the pauses between progress steps are left out.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/cache.h"
#include "core/records.h"
#include "image/espalocalprocdb.h"
#include "image/events.h"
#include "image/import.h"
#include "image/localprocdb.h"
#include "tests/support/global_store.h"

namespace {

using namespace Ravik2;

// Padding to twelve digits gives ids one width: 0xA0000 becomes 0000000A0000. Twelve characters
// and the terminator fit in the 16 bytes.
std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%012X", value);
    return text;
}

// One store per benchmark: the ESPA image holds 15 time frames besides its built-in one.
struct BigStore {
    CCache cache;
    uint32_t rfMaster = 0, espaMaster = 0;
    std::string folder;

    explicit BigStore(int timeFrames) {
        // mkdtemp writes the unique suffix over the X characters in place, so the template has to
        // be a writable array and not a string literal.
        char folderTemplate[] = "/tmp/corvel-image-bench-XXXXXX";
        folder = ::mkdtemp(folderTemplate);
        cache.CreateRecord(RecordType::System);
        // The group carries the IsAll mark and no badge is attached to it one by one. The rules
        // below store its id, so it has to exist before them.
        uint32_t allBadges = cache.CreateRecord(RecordType::Group);
        cache.SetStdString(allBadges, Key::MembersPID, RecordType::Badge);
        cache.SetInt(allBadges, Key::IsAll, 1);
        uint32_t allPagers = cache.CreateRecord(RecordType::Group);
        cache.SetStdString(allPagers, Key::MembersPID, RecordType::Pager);
        cache.SetInt(allPagers, Key::IsAll, 1);

        rfMaster = cache.CreateRecord(RecordType::RfReader);
        cache.SetStdString(rfMaster, Key::Neuron, Hex(0xA0000));
        // The 63 slaves and their master make up the 64 devices. Each slave stores the master's
        // record id, so the master is created first.
        for (int i = 0; i < 63; ++i) {
            uint32_t slave = cache.CreateRecord(RecordType::RfSlave);
            cache.SetStdString(slave, Key::Neuron, Hex(0xB0000 + i));
            cache.SetULong(slave, Key::MasterId, rfMaster);
        }
        // Start and end both move with i, so no two time frames are alike: i = 2 gives 120 to
        // 80002.
        for (int i = 0; i < timeFrames; ++i) {
            uint32_t zone = cache.CreateRecord(RecordType::TimeZone);
            cache.SetInt(zone, Key::TimeStart, i * 60);
            cache.SetInt(zone, Key::TimeEnd, 80000 + i);
            cache.SetInt(zone, Key::Days, 127);
        }
        for (int i = 0; i < 5000; ++i) {
            uint32_t badge = cache.CreateRecord(RecordType::Badge);
            // 7919 and 5000 share no factor, so the product modulo 5000 takes each offset from 0
            // to 4999 once. The ids are therefore unique but not created in ascending order: i = 1
            // gives offset 2919, i = 2 gives 838.
            cache.SetStdString(badge, Key::Neuron, Hex(0xC00000 + static_cast<uint32_t>(i) * 7919u % 5000u));
            cache.SetStdString(badge, Key::Name, "Badge " + std::to_string(i));
            // Every third badge gets 255; the others share 100 different times, because i % 100
            // repeats.
            cache.SetULong(badge, Key::Expiry,
                           i % 3 == 0 ? 255u : 1700000000u + static_cast<uint32_t>(i % 100));
        }
        // The rules alternate between events 1 and 2. Each stores one group id, yet through it
        // covers all 5,000 badges.
        for (int i = 0; i < 32; ++i) {
            uint32_t rule = cache.CreateRecord(RecordType::Trigger);
            cache.SetULong(rule, Key::Master, rfMaster);
            cache.SetInt(rule, Key::Event, 1 + i % 2);
            cache.SetULong(rule, Key::Objects, allBadges);
        }

        espaMaster = cache.CreateRecord(RecordType::Espa);
        cache.SetStdString(espaMaster, Key::Neuron, Hex(0xE0000));
        for (int i = 0; i < 512; ++i) {
            uint32_t pager = cache.CreateRecord(RecordType::Pager);
            cache.SetStdString(pager, Key::Neuron, std::to_string(100000 + i));
        }
        for (int i = 0; i < 8; ++i) {
            uint32_t rule = cache.CreateRecord(RecordType::EspaTrigger);
            cache.SetULong(rule, Key::Master, espaMaster);
            cache.SetInt(rule, Key::Event, 1);
            cache.SetULong(rule, Key::EspaPagers, allPagers);
            cache.SetULong(rule, Key::Objects, allBadges);
        }
    }
    // Both stores are function statics, so this runs at program exit, after the last build has
    // used the folder.
    ~BigStore() { std::filesystem::remove_all(folder); }
};

// Works for any Builder with SetImageFolder and BuildImage. The builder is made anew in each
// iteration, so its construction and destruction are timed and nothing held inside it carries
// over; the store is shared by all iterations.
template <class Builder>
void BuildLoop(benchmark::State& state, BigStore& store, uint32_t master) {
    for (auto _ : state) {
        Builder builder(store.cache);
        builder.SetImageFolder(store.folder);
        std::string error;
        std::string path = builder.BuildImage(master, error);
        // An empty path is taken as a failed build, and the text left in error becomes the
        // benchmark's error message.
        if (path.empty()) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(path);
    }
    state.counters["builds/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_BuildRfImage(benchmark::State& state) {
    // The library may call this function several times while it settles on an iteration count. The
    // static store is filled in the first call only, before the timed loop begins.
    static BigStore store(16);
    BuildLoop<CLocalProcDB>(state, store, store.rfMaster);
}
void BM_BuildEspaImage(benchmark::State& state) {
    static BigStore store(15);
    BuildLoop<CEspaLocalProcDB>(state, store, store.espaMaster);
}

BENCHMARK(BM_BuildRfImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildEspaImage)->Unit(benchmark::kMillisecond);

// Hands the same prepared image to the import whatever device id is asked for, with no
// communication. The image is not owned: it must be set before the import, outlive it and span at
// least kImageSize bytes.
struct CBenchDevices : IImportDevices {
    const LPImage* image = nullptr;
    bool CopyRFReaderImage(uint32_t, uint8_t* block) override {
        std::memcpy(block, image, kImageSize);
        return true;
    }
    bool CopyEspaImage(uint32_t, uint8_t*) override { return false; }
    void CreateDevice(uint32_t, int) override {}
};

// An image with `badges` badge records (5,000 fill the table).
std::unique_ptr<LPImage> FullImage(uint32_t badges) {
    auto image = std::make_unique<LPImage>();
    std::memset(image.get(), 0, sizeof(LPImage));
    image->header.magic = kImageMagic;
    for (int k = 0; k < kTimeZoneSlots; ++k)
        image->header.timeZones[k] = PackTimeZone(static_cast<uint32_t>(k) * 60, 80000, 127, 0);
    for (auto& month : image->header.holidays) std::memset(month, 0x11, 15);
    image->deviceCount = 33;
    // Slaves take entries 0 to 31 and the master entry 32, which gives the count of 33. The modulo
    // keeps the group index inside its table; if that has fewer than 32 slots, a later n
    // overwrites an earlier one.
    for (uint32_t n = 0; n < 32; ++n) {
        image->devices[n] = {0x500 + n, 0, "Slave", 2, 0};
        image->groupMembers[n % kRfGroupMemberSlots] = {0x500 + n % kRfGroupMemberSlots, 1u << (n % 4)};
    }
    image->devices[32] = {0, 0, "Master", 0, 0};
    // Odd actions target one slave and even ones a group mask: a = 3 gives 0x503, a = 2 gives the
    // group flag with bit 2 set. The shift by a % 16 keeps the mask within 16 bits.
    for (int a = 0; a < kActionSlots; ++a)
        image->actions[a] = {a % 2 ? 0x500u + static_cast<uint32_t>(a) : kTargetGroupFlag | 1u << (a % 4),
                             static_cast<uint8_t>(a), 255, static_cast<uint16_t>(1u << (a % 16)), 2500};
    image->triggerCount = kTriggerSlots;
    // Each trigger owns one bit of a 32-bit mask, so this shift holds for at most 32 slots.
    for (int i = 0; i < kTriggerSlots; ++i)
        image->triggers[i] = {EVENT_BUTTON1, 1, 0x0003, 1u << i, 0x500u + static_cast<uint32_t>(i)};
    image->badgeCount = badges;
    for (uint32_t i = 0; i < badges; ++i) {
        // The third value is an expiry slot from 0 to 99, matching the slots filled below: badge 3
        // has none, badge 101 uses slot 1.
        image->badges[i] = {0xC00000 + i, 0xFFFFFFFFu, i % 3 == 0 ? kExpiryNone : i % 100};
        CopyFixed(image->badgeNames[i], kBadgeNameWidth, "Badge " + std::to_string(i));
    }
    // The modulo keeps the day between 1 and 28, so slot 28 has the same date as slot 0.
    for (uint32_t s = 0; s < 100; ++s)
        image->expiries[s].expiry = PackTime({2030, 1, 1 + static_cast<int>(s % 28), 12, 0, 0});
    for (InputRecord& input : image->inputs) input.inputNumber = kInputUnused;
    return image;
}

void ResetStore(CCache& store) {
    testsupport::EmptyStore(store);
    store.CreateRecord(RecordType::System);
}

uint32_t MakeMaster(CCache& store) {
    const uint32_t master = store.CreateRecord(RecordType::RfReader);
    store.SetString(master, Key::Neuron, "0000000A0000");
    return master;
}

// Aborts on failure, so a failed import can never be reported as a fast one.
void Import(CCache& store, CBenchDevices& devices, uint32_t master, int rules) {
    CLocalProcImport import(store, devices, nullptr, ImportPause());
    if (!import.ImportImage(master, rules, 1, 1, nullptr)) std::abort();
}

// holdsBadges: the store holds the image's badges already (renamed by the import).
// The badge count is the argument; the fitted complexity shows how the cost grows with it.
void RunImport(benchmark::State& state, bool holdsBadges) {
    const auto image = FullImage(static_cast<uint32_t>(state.range(0)));
    CBenchDevices devices;
    devices.image = image.get();
    // One store, emptied while the timing pauses, so no iteration's time holds a store's end.
    CCache store;
    // Each iteration needs a fresh store, or the second would find the records of the first. With
    // holdsBadges an untimed import, passing 0 for rules, puts the badges in first; only the
    // second import is timed.
    for (auto _ : state) {
        state.PauseTiming();
        ResetStore(store);
        const uint32_t master = MakeMaster(store);
        if (holdsBadges) Import(store, devices, master, 0);
        state.ResumeTiming();
        Import(store, devices, master, 1);
    }
    state.SetComplexityN(state.range(0));
}

// Badge counts from 1,250 to the full 5,000.
void ImportSizes(benchmark::internal::Benchmark* b) {
    // Range keeps both ends and adds the powers of two between them, so the counts are 1250, 2048,
    // 4096 and 5000. Complexity without an argument picks the best fitting curve, using the N that
    // RunImport sets.
    b->Unit(benchmark::kMillisecond)->RangeMultiplier(2)->Range(1250, 5000)->Complexity();
}

void BM_ImportIntoEmptyStore(benchmark::State& state) {
    RunImport(state, false);
}
BENCHMARK(BM_ImportIntoEmptyStore)->Apply(ImportSizes);

void BM_ImportIntoStoreHoldingTheBadges(benchmark::State& state) {
    RunImport(state, true);
}
BENCHMARK(BM_ImportIntoStoreHoldingTheBadges)->Apply(ImportSizes);

}  // namespace

// Expands to main, so it has to stay outside the unnamed namespace.
BENCHMARK_MAIN();
