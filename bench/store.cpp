// Store load and save of the big generated site, against the floors of a bare read and line
// split of the same file and of a bare write of the saved text; and unique-name creation of many badges
// asking for one name.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "bench/support/heap.h"
#include "bench/support/sites.h"
#include "bench/support/tempfolder.h"
#include "core/cache.h"
#include "core/heaproom.h"

namespace {

// The big site (50,000 badges in 500 groups, 5,000 pagers, 1,000 devices, 2,000 rules), or the
// site scaled down to the badges given (the benchmarks' argument: 5,000, 20,000, 50,000).
benchsupport::SiteShape Shape(int badges) {
    benchsupport::SiteShape shape = benchsupport::BigSite();
    const double scale = static_cast<double>(badges) / shape.badges;
    shape.badges = badges;
    shape.badgeGroups = static_cast<int>(shape.badgeGroups * scale);
    shape.pagers = static_cast<int>(shape.pagers * scale);
    shape.masters = static_cast<int>(shape.masters * scale);
    return shape;
}
int Records(int badges) {
    const benchsupport::SiteShape shape = Shape(badges);
    return 2 + shape.badgeGroups + shape.Devices() + shape.masters * shape.rulesPerMaster + shape.badges +
           shape.pagers;
}
constexpr int kBig = 50000;

using benchsupport::Folder;

// The generated store file of the size, written once.
const std::string& StoreFile(int badges = kBig) {
    static std::map<int, std::string> paths;
    // The program takes the heap room for its store's load once as it starts; here it is taken
    // once, for the largest site, before the first load.
    static bool reserved = false;
    if (!reserved) {
        reserved = true;
        Ravik2::ReserveHeapForStore(StoreFile(kBig));
    }
    std::string& path = paths[badges];
    if (path.empty()) {
        path = Folder() + "/LPDB-" + std::to_string(badges) + ".txt";
        benchsupport::WriteSite(path, Shape(badges));
    }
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
std::string SavedText(int badges) {
    CCache cache;
    cache.Load(StoreFile(badges));
    std::string text;
    cache.Serialize(text);
    return text;
}

void BM_ReadAndSplitFloor(benchmark::State& state) {
    const int badges = static_cast<int>(state.range(0));
    const std::string& path = StoreFile(badges);
    for (auto _ : state) benchmark::DoNotOptimize(ReadAndSplit(path));
    state.counters["records/s"] =
        benchmark::Counter(Records(badges), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ReadAndSplitFloor)->Arg(5000)->Arg(20000)->Arg(kBig)->Unit(benchmark::kMillisecond);

void BM_WriteFloor(benchmark::State& state) {
    const int badges = static_cast<int>(state.range(0));
    const std::string text = SavedText(badges);
    const std::string target = Folder() + "/floor-" + std::to_string(badges) + ".txt";
    for (auto _ : state) benchmark::DoNotOptimize(WriteFloor(target, text));
    state.counters["records/s"] =
        benchmark::Counter(Records(badges), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_WriteFloor)->Arg(5000)->Arg(20000)->Arg(kBig)->Unit(benchmark::kMillisecond);

void BM_Load(benchmark::State& state) {
    const int badges = static_cast<int>(state.range(0));
    const std::string& path = StoreFile(badges);
    for (auto _ : state) {
        CCache cache;
        cache.Load(path);
        benchmark::DoNotOptimize(cache);
    }
    state.counters["records/s"] =
        benchmark::Counter(Records(badges), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Load)->Arg(5000)->Arg(20000)->Arg(kBig)->Unit(benchmark::kMillisecond);

void BM_Save(benchmark::State& state) {
    const int badges = static_cast<int>(state.range(0));
    const std::string copy = Folder() + "/save-" + std::to_string(badges) + ".txt";
    std::filesystem::copy_file(StoreFile(badges), copy, std::filesystem::copy_options::overwrite_existing);
    CCache cache;
    cache.Load(copy);
    for (auto _ : state) benchmark::DoNotOptimize(cache.Save());
    state.counters["records/s"] =
        benchmark::Counter(Records(badges), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Save)->Arg(5000)->Arg(20000)->Arg(kBig)->Unit(benchmark::kMillisecond);

// Load and save together, with the ratio of their time to the floors' (read and split, then
// write); also the ratio of the load to the read floor, and of the save (which waits for the
// disk: the file is synced before it replaces the old one) to the write floor.
void BM_LoadSaveVsFloor(benchmark::State& state) {
    const int badges = static_cast<int>(state.range(0));
    using Clock = std::chrono::steady_clock;
    const std::string copy = Folder() + "/loadsave-" + std::to_string(badges) + ".txt";
    const std::string floorCopy = Folder() + "/loadsavefloor-" + std::to_string(badges) + ".txt";
    const std::string text = SavedText(badges);
    std::filesystem::copy_file(StoreFile(badges), copy, std::filesystem::copy_options::overwrite_existing);
    Clock::duration load{}, save{}, floor{}, writeFloor{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        {
            CCache cache;
            cache.Load(copy);
            const auto loaded = Clock::now();
            cache.Save();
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
    }
    const auto ratio = [](Clock::duration part, Clock::duration whole) {
        return std::chrono::duration<double>(part) / std::chrono::duration<double>(whole);
    };
    state.counters["ratio_to_floor"] = ratio(load + save, floor + writeFloor);
    state.counters["load_ratio"] = ratio(load, floor);
    state.counters["save_ratio"] = ratio(save, writeFloor);
}
BENCHMARK(BM_LoadSaveVsFloor)->Arg(5000)->Arg(20000)->Arg(kBig)->Unit(benchmark::kMillisecond);

// A load followed by the first Neuron and badge-name lookups (the indices take a load's entries
// at their first use), with its ratio to the read floor of the same run.
void BM_LoadWithIndicesVsFloor(benchmark::State& state) {
    const int badges = static_cast<int>(state.range(0));
    using Clock = std::chrono::steady_clock;
    const std::string& path = StoreFile(badges);
    Clock::duration load{}, floor{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        {
            CCache cache;
            cache.Load(path);
            benchmark::DoNotOptimize(cache.FindByNeuron(1));
            benchmark::DoNotOptimize(cache.FindByName("Badge 1", "RavikBadge"));
            load += Clock::now() - t0;
        }
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(ReadAndSplit(path));
        floor += Clock::now() - t1;
    }
    state.counters["load_ratio"] = std::chrono::duration<double>(load) / std::chrono::duration<double>(floor);
}
BENCHMARK(BM_LoadWithIndicesVsFloor)->Arg(5000)->Arg(20000)->Arg(kBig)->Unit(benchmark::kMillisecond);

#ifdef CORVEL_TESTKIT
// The store's load and save outside the program, as the test kit's round trip runs them: a
// process of its own that takes the heap room as it starts, as the program does.
void BM_TestkitRoundTrip(benchmark::State& state) {
    const std::string in = StoreFile(static_cast<int>(state.range(0)));
    const std::string out = Folder() + "/roundtrip.txt";
    for (auto _ : state) {
        char* const argv[] = {const_cast<char*>(CORVEL_TESTKIT), const_cast<char*>("store-roundtrip"),
                              const_cast<char*>(in.c_str()), const_cast<char*>(out.c_str()), nullptr};
        pid_t pid = 0;
        int status = 0;
        if (::posix_spawn(&pid, CORVEL_TESTKIT, nullptr, nullptr, argv, environ) != 0 ||
            ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the test kit's round trip failed");
            break;
        }
    }
    state.counters["records"] = Records(static_cast<int>(state.range(0)));
}
BENCHMARK(BM_TestkitRoundTrip)->Arg(20000)->Arg(kBig)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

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

// One badge enrolled into a group as the badges page enrols it, then deleted; every
// snapshotEvery cycles (0: never) the session's save takes its snapshot, as the saver does
// about once a second.
void AddAndDeleteBadge(CCache& cache, uint32_t group, uint32_t serial, uint32_t snapshotEvery,
                       CStoreSnapshot& snapshot) {
    const uint32_t badge = cache.CreateRecord("RavikBadge");
    char neuron[16];
    std::snprintf(neuron, sizeof neuron, "%012X", 0x40000000u + serial);
    cache.SetString(badge, "Neuron", neuron);
    cache.SetString(badge, "Name", "Badge[" + std::to_string(serial) + "]");
    cache.SetInt(badge, "Expiry", 255);
    cache.AddToGroup(group, badge);
    if (snapshotEvery != 0 && serial % snapshotEvery == 0) cache.TakeSnapshot(snapshot);
    cache.DeleteObject(badge);
}

// The heap in use after N badges added and deleted against after one, on the 5,000-badge site
// (the store file does not grow, so neither may the memory), with a snapshot every 64 cycles
// or none between: growth is the bytes kept per cycle, ratio the heap after N cycles to the
// heap after one.
void BM_AddDeleteMemory(benchmark::State& state) {
    const auto cycles = static_cast<uint32_t>(state.range(0));
    const auto snapshotEvery = static_cast<uint32_t>(state.range(1));
    double one = 0, many = 0;
    for (auto _ : state) {
        const std::string copy = Folder() + "/adddelete.txt";
        std::filesystem::copy_file(StoreFile(5000), copy, std::filesystem::copy_options::overwrite_existing);
        CCache cache;
        cache.Load(copy);
        CStoreSnapshot snapshot;
        CDWordArray groups;
        cache.GetIdsOfType("Group", groups);
        const uint32_t group = groups.back();
        AddAndDeleteBadge(cache, group, 0, snapshotEvery, snapshot);
        cache.TakeSnapshot(snapshot);
        one = benchsupport::HeapInUse();
        for (uint32_t serial = 1; serial < cycles; ++serial)
            AddAndDeleteBadge(cache, group, serial, snapshotEvery, snapshot);
        cache.TakeSnapshot(snapshot);
        many = benchsupport::HeapInUse();
    }
    state.counters["ratio"] = many / one;
    state.counters["bytes_per_cycle"] = (many - one) / (cycles - 1);
}
BENCHMARK(BM_AddDeleteMemory)
    ->ArgsProduct({{1000, 20000}, {64, 0}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The heap in use after the site is loaded again into the store that holds it, against after
// the first load: ratio is 1 when the second load keeps nothing of the first.
void BM_LoadAgainMemory(benchmark::State& state) {
    const int loads = static_cast<int>(state.range(0));
    double one = 0, many = 0;
    for (auto _ : state) {
        CCache cache;
        cache.Load(StoreFile(5000));
        one = benchsupport::HeapInUse();
        for (int i = 1; i < loads; ++i) cache.Load(StoreFile(5000));
        many = benchsupport::HeapInUse();
    }
    state.counters["ratio"] = many / one;
}
BENCHMARK(BM_LoadAgainMemory)->Arg(2)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
