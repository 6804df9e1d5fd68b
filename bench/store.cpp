// Store load and save of a large generated installation, against the floor of a bare read and
// line split of the same file; and unique-name creation of many badges asking for one name.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "bench/support/tempfolder.h"
#include "core/cache.h"

namespace {

constexpr int kBadges = 50000, kDevices = 500, kRules = 2000;
constexpr int kRecords = 1 + kBadges + kDevices + kRules;

using benchsupport::Folder;

// The generated store file, written once.
const std::string& StoreFile() {
    static const std::string path = [] {
        std::string text = "[1]\r\nEnabled=1\r\nLastID=60000\r\nProgramId=System\r\nRXPort=7777\r\n\r\n";
        char line[256];
        uint32_t id = 1001;
        for (int i = 0; i < kDevices; ++i, ++id) {
            std::snprintf(
                line, sizeof line,
                "[%u]\r\nEnabled=1\r\nGroups=\r\nIpAdress=10.0.%d.%d\r\nMasterId=%u\r\nName=Reader %d\r\n"
                "Neuron=0000AB%06X\r\nProgramId=%s\r\nSoftwareVersion=2.1\r\n\r\n",
                id, i / 250, i % 250, i < 10 ? 0 : 1001 + i % 10, i, id,
                i < 10 ? "Ravik RF RDR" : "Ravik RF Slave");
            text += line;
        }
        for (int i = 0; i < kRules; ++i, ++id) {
            std::snprintf(line, sizeof line,
                          "[%u]\r\nDevices=%d\r\nEnabled=1\r\nEvent=3\r\nMaster=%d\r\nName=Rule[%d]\r\n"
                          "Objects=%d\r\nProgramId=LPTrigger\r\nTimeZone=2\r\n\r\n",
                          id, 1011 + i % 490, 1001 + i % 10, i, 5001 + i);
            text += line;
        }
        for (int i = 0; i < kBadges; ++i, ++id) {
            std::snprintf(line, sizeof line,
                          "[%u]\r\nEnabled=1\r\nExpiry=255\r\nGroups=\r\nName=Badge[%d]\r\nNeuron=00%010X\r\n"
                          "ProgramId=RavikBadge\r\n\r\n",
                          id, i, i + 1);
            text += line;
        }
        const std::string file = Folder() + "/LPDB.txt";
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }();
    return path;
}

// The floor: read the whole file the way the store does (one buffer sized from the file) and split
// it into lines.
size_t ReadAndSplit(const std::string& path) {
    std::string data;
    const int fd = ::open(path.c_str(), O_RDONLY);
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_size > 0) data.resize(static_cast<size_t>(st.st_size));
    size_t size = 0;
    for (ssize_t n;
         fd >= 0 && size < data.size() && (n = ::read(fd, data.data() + size, data.size() - size)) > 0;)
        size += static_cast<size_t>(n);
    data.resize(size);
    if (fd >= 0) ::close(fd);
    size_t lines = 0;
    std::string_view text(data);
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        benchmark::DoNotOptimize(line);
        ++lines;
        start = end + 1;
    }
    return lines;
}

void BM_ReadAndSplitFloor(benchmark::State& state) {
    const std::string& path = StoreFile();
    for (auto _ : state) benchmark::DoNotOptimize(ReadAndSplit(path));
    state.counters["records/s"] = benchmark::Counter(kRecords, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ReadAndSplitFloor)->Unit(benchmark::kMillisecond);

void BM_Load(benchmark::State& state) {
    const std::string& path = StoreFile();
    for (auto _ : state) {
        CCache cache;
        cache.Load(path);
        benchmark::DoNotOptimize(cache);
    }
    state.counters["records/s"] = benchmark::Counter(kRecords, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

void BM_Save(benchmark::State& state) {
    const std::string copy = Folder() + "/save.txt";
    std::filesystem::copy_file(StoreFile(), copy, std::filesystem::copy_options::overwrite_existing);
    CCache cache;
    cache.Load(copy);
    for (auto _ : state) benchmark::DoNotOptimize(cache.Save(copy));
    state.counters["records/s"] = benchmark::Counter(kRecords, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);

// Load and save together, with the ratio of their time to the floor's; also the ratios of the
// load and of the save (which waits for the disk: the file is synced before it replaces the
// old one) alone.
void BM_LoadSaveVsFloor(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const std::string copy = Folder() + "/loadsave.txt";
    std::filesystem::copy_file(StoreFile(), copy, std::filesystem::copy_options::overwrite_existing);
    Clock::duration store{}, load{}, save{}, floor{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        {
            CCache cache;
            cache.Load(copy);
            const auto loaded = Clock::now();
            cache.Save(copy);
            const auto saved = Clock::now();
            load += loaded - t0;
            save += saved - loaded;
        }
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(ReadAndSplit(copy));
        floor += Clock::now() - t1;
        store += t1 - t0;
    }
    const auto ratio = [&floor](Clock::duration part) {
        return std::chrono::duration<double>(part) / std::chrono::duration<double>(floor);
    };
    state.counters["ratio_to_floor"] = ratio(store);
    state.counters["load_ratio"] = ratio(load);
    state.counters["save_ratio"] = ratio(save);
}
BENCHMARK(BM_LoadSaveVsFloor)->Unit(benchmark::kMillisecond);

// N badges created one after another, all asking for the same name.
void BM_CreateBadgesWithOneName(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        CCache cache;
        cache.CreateRecord("System");
        for (int i = 0; i < count; ++i) cache.SetString(cache.CreateRecord("RavikBadge"), "Name", "Anna");
        benchmark::DoNotOptimize(cache);
    }
    state.counters["badges/s"] = benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CreateBadgesWithOneName)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The save while the session goes on, in its two parts: the snapshot the user-interface thread
// takes (the only part that holds the store's lock) and its write on a worker (temporary file,
// sync, rename).
void BM_SnapshotTake(benchmark::State& state) {
    const std::string copy = Folder() + "/snapshot.txt";
    std::filesystem::copy_file(StoreFile(), copy, std::filesystem::copy_options::overwrite_existing);
    CCache cache;
    cache.Load(copy);
    CStoreSnapshot snapshot;
    for (auto _ : state) {
        cache.TakeSnapshot(snapshot);
        benchmark::DoNotOptimize(snapshot.text.data());
    }
    state.counters["MB"] = static_cast<double>(snapshot.text.size()) / 1e6;
}
BENCHMARK(BM_SnapshotTake)->Unit(benchmark::kMillisecond);

void BM_SnapshotWrite(benchmark::State& state) {
    const std::string copy = Folder() + "/snapshotwrite.txt";
    std::filesystem::copy_file(StoreFile(), copy, std::filesystem::copy_options::overwrite_existing);
    CCache cache;
    cache.Load(copy);
    CStoreSnapshot snapshot;
    cache.TakeSnapshot(snapshot);
    std::string reason;
    for (auto _ : state) {
        ++snapshot.sequence;  // each write a later state, so none is passed over
        benchmark::DoNotOptimize(cache.WriteSnapshot(snapshot, reason));
    }
}
BENCHMARK(BM_SnapshotWrite)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
