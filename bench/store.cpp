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

// The floor of a save: the same bytes written as any save that never loses the old file must
// write them (a temporary file beside the target, synced, renamed over it).
bool WriteFloor(const std::string& path, const std::string& text) {
    const std::string temp = path + ".floor";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    size_t done = 0;
    for (ssize_t n; done < text.size() && (n = ::write(fd, text.data() + done, text.size() - done)) > 0;)
        done += static_cast<size_t>(n);
    const bool written = done == text.size() && ::fsync(fd) == 0;
    return ::close(fd) == 0 && written && ::rename(temp.c_str(), path.c_str()) == 0;
}

// The file form of the generated store, as the store saves it.
std::string SavedText() {
    CCache cache;
    cache.Load(StoreFile());
    std::string text;
    cache.Serialize(text);
    return text;
}

void BM_ReadAndSplitFloor(benchmark::State& state) {
    const std::string& path = StoreFile();
    for (auto _ : state) benchmark::DoNotOptimize(ReadAndSplit(path));
    state.counters["records/s"] = benchmark::Counter(kRecords, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ReadAndSplitFloor)->Unit(benchmark::kMillisecond);

void BM_WriteFloor(benchmark::State& state) {
    const std::string text = SavedText();
    const std::string target = Folder() + "/floor.txt";
    for (auto _ : state) benchmark::DoNotOptimize(WriteFloor(target, text));
    state.counters["records/s"] = benchmark::Counter(kRecords, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_WriteFloor)->Unit(benchmark::kMillisecond);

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

// Load and save together, with the ratio of their time to the floors' (read and split, then
// write); also the ratio of the load to the read floor, and of the save (which waits for the
// disk: the file is synced before it replaces the old one) to the write floor.
void BM_LoadSaveVsFloor(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const std::string copy = Folder() + "/loadsave.txt";
    const std::string floorCopy = Folder() + "/loadsavefloor.txt";
    const std::string text = SavedText();
    std::filesystem::copy_file(StoreFile(), copy, std::filesystem::copy_options::overwrite_existing);
    Clock::duration store{}, load{}, save{}, floor{}, writeFloor{};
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
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(WriteFloor(floorCopy, text));
        floor += t2 - t1;
        writeFloor += Clock::now() - t2;
        store += t1 - t0;
    }
    const auto ratio = [](Clock::duration part, Clock::duration whole) {
        return std::chrono::duration<double>(part) / std::chrono::duration<double>(whole);
    };
    state.counters["ratio_to_floor"] = ratio(store, floor + writeFloor);
    state.counters["load_ratio"] = ratio(load, floor);
    state.counters["save_ratio"] = ratio(save, writeFloor);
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
