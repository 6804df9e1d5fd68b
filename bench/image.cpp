// Image builds from a large store: 5,000 badges named by 32 rules through the all-badges group,
// 64 devices and 16 time frames for an RF reader master; 512 pagers for an ESPA interface.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/cache.h"
#include "core/records.h"
#include "image/espalocalprocdb.h"
#include "image/localprocdb.h"

namespace {

using namespace Ravik2;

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
        char folderTemplate[] = "/tmp/corvel-image-bench-XXXXXX";
        folder = ::mkdtemp(folderTemplate);
        cache.CreateRecord(RecordType::System);
        uint32_t allBadges = cache.CreateRecord(RecordType::Group);
        cache.SetStdString(allBadges, Key::MembersPID, RecordType::Badge);
        cache.SetInt(allBadges, Key::IsAll, 1);
        uint32_t allPagers = cache.CreateRecord(RecordType::Group);
        cache.SetStdString(allPagers, Key::MembersPID, RecordType::Pager);
        cache.SetInt(allPagers, Key::IsAll, 1);

        rfMaster = cache.CreateRecord(RecordType::RfReader);
        cache.SetStdString(rfMaster, Key::Neuron, Hex(0xA0000));
        for (int i = 0; i < 63; ++i) {
            uint32_t slave = cache.CreateRecord(RecordType::RfSlave);
            cache.SetStdString(slave, Key::Neuron, Hex(0xB0000 + i));
            cache.SetULong(slave, Key::MasterId, rfMaster);
        }
        for (int i = 0; i < timeFrames; ++i) {
            uint32_t zone = cache.CreateRecord(RecordType::TimeZone);
            cache.SetInt(zone, Key::TimeStart, i * 60);
            cache.SetInt(zone, Key::TimeEnd, 80000 + i);
            cache.SetInt(zone, Key::Days, 127);
        }
        for (int i = 0; i < 5000; ++i) {
            uint32_t badge = cache.CreateRecord(RecordType::Badge);
            cache.SetStdString(badge, Key::Neuron, Hex(0xC00000 + static_cast<uint32_t>(i) * 7919u % 5000u));
            cache.SetStdString(badge, Key::Name, "Badge " + std::to_string(i));
            cache.SetULong(badge, Key::Expiry,
                           i % 3 == 0 ? 255u : 1700000000u + static_cast<uint32_t>(i % 100));
        }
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
    ~BigStore() { std::filesystem::remove_all(folder); }
};

template <class Builder>
void BuildLoop(benchmark::State& state, BigStore& store, uint32_t master) {
    for (auto _ : state) {
        Builder builder(store.cache);
        builder.SetImageFolder(store.folder);
        std::string error;
        std::string path = builder.BuildImage(master, error);
        if (path.empty()) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(path);
    }
    state.counters["builds/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_BuildRfImage(benchmark::State& state) {
    static BigStore store(16);
    BuildLoop<CLocalProcDB>(state, store, store.rfMaster);
}
void BM_BuildEspaImage(benchmark::State& state) {
    static BigStore store(15);
    BuildLoop<CEspaLocalProcDB>(state, store, store.espaMaster);
}

BENCHMARK(BM_BuildRfImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildEspaImage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
