// The device manager: badge reports dispatched per second with a store of 10,000 badges, the
// start's badge step with 50,000, and the time from a queued request to its reply notice with
// the device simulator over a veth link
// (the network benchmark runs in a network namespace of its own and needs root; without it it
// is skipped).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "bench/support/sites.h"
#include "bench/support/tempfolder.h"
#include "comm/message.h"
#include "comm/readermanager.h"
#include "core/cache.h"
#include "core/lock.h"
#include "core/log.h"
#include "net/netns.h"
#include "net/simulator.h"

namespace {

constexpr int kBadges = 10000;

// A sink that copies each notice, as the main window does, and counts them.
class CCountingSink : public RavikNG::INoticeSink {
public:
    void DeviceListChanged(uint32_t, uint32_t) override { ++notices; }
    void DeviceReply(const std::string& text) override {
        std::lock_guard<std::mutex> guard(mutex);
        lastReply = text;
        ++replies;
        cv.notify_all();
    }
    void BadgeHeard(const RavikNG::BadgeEvent& event) override {
        lastBadge = event;
        ++badges;
    }
    void ScanResult(const RavikNG::DeviceScanResult& result) override { lastScan = result; }
    void OperationResult(uint32_t, const RavikNG::StepResult& result) override { lastResult = result; }
    void StatusText(const std::string&) override { ++notices; }

    std::atomic<uint64_t> notices{0}, badges{0};
    uint64_t replies = 0;
    std::string lastReply;
    RavikNG::BadgeEvent lastBadge;
    RavikNG::DeviceScanResult lastScan;
    RavikNG::StepResult lastResult;
    std::mutex mutex;
    std::condition_variable cv;
};

std::string Text(std::initializer_list<std::pair<const char*, std::string>> pairs) {
    RavikNG::CKeyValueMessage message;
    message.SetName("Ravik");
    for (const auto& [key, value] : pairs) message.SetString(key, value);
    return message.ToText();
}

// The installation (generated) in the store: record 1, an RF reader master at 10.1.0.2 with one
// slave reader (RFIDs 001122334455 and 001122334456), and the badges 000000100000..; the
// master's record id.
uint32_t FillStore(CCache& store) {
    const benchsupport::SiteShape shape = benchsupport::ReportingSite(kBadges);
    return benchsupport::LoadSite(store, benchsupport::Folder() + "/manager.txt", shape).masters.front();
}

void DispatchBadgeReports(benchmark::State& state) {
    CCache store;
    const uint32_t master = FillStore(store);
    RavikNG::CReaderManager manager{store};
    CCountingSink sink;
    manager.SetNotifyWindow(&sink);
    manager.CreateDevice(master, 0);
    manager.CreateDevice(master + 1, 0);
    std::vector<std::string> reports;
    for (int i = 0; i < 64; ++i) {
        char id[16];
        std::snprintf(id, sizeof id, "%X", 0x100000 + (i * 157) % kBadges);
        reports.push_back(Text({{"Type", "BadgeMessage"},
                                {"DeviceId", i % 2 ? "00:11:22:33:44:56" : "00:11:22:33:44:55"},
                                {"Id", id},
                                {"Buttons", "1"},
                                {"RSSI", "120"},
                                {"Noise", "12"}}));
    }
    sockaddr_in sender{};
    sender.sin_family = AF_INET;
    inet_pton(AF_INET, "10.1.0.2", &sender.sin_addr);
    size_t i = 0;
    for (auto _ : state) {
        const std::string& report = reports[i++ % reports.size()];
        manager.HandleMessage(report.c_str(), static_cast<int>(report.size()), sender);
    }
    if (sink.badges.load() != static_cast<uint64_t>(state.iterations()))
        state.SkipWithError("a report was lost");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    manager.SetNotifyWindow(nullptr);
}
BENCHMARK(DispatchBadgeReports);

// The link: this process's namespace (10.1.0.1) and a device namespace (10.1.0.2) running the
// simulator, set up once.
struct Link {
    nettest::CNetBench net;
    nettest::CNetns* dev = nullptr;
    nettest::CSimulator sim;
};
std::unique_ptr<Link> g_link;

bool SetUpLink() {
    if (geteuid() != 0 || unshare(CLONE_NEWNET) != 0 || !nettest::LoopbackUp()) return false;
    g_link = std::make_unique<Link>();
    g_link->dev = &g_link->net.AddNamespace();
    return g_link->net.AddVeth({g_link->net.Home(), "lan0", "10.1.0.1/24", ""},
                               {*g_link->dev, "eth0", "10.1.0.2/24", ""}) &&
           g_link->sim.Start(
               *g_link->dev,
               R"({"server": "10.1.0.1:7777", "devices": [{"id": "00:11:22:33:44:55", "ip": "10.1.0.2",
                                 "slaves": [{"id": "00:11:22:33:44:56"}]}]})");
}

// From a request put in the queue to the notice of its reply: transmit thread, link, device,
// receive thread and dispatch.
void RequestToReply(benchmark::State& state) {
    if (!g_link) return state.SkipWithError("needs root for a network namespace");
    CCache store;
    const uint32_t master = FillStore(store);
    RavikNG::CReaderManager manager{store};
    RavikNG::ManagerTiming timing;
    timing.rxOpenDelayMs = 0;
    timing.masterPauseMs = 0;
    timing.slavePauseMs = 0;
    manager.SetTiming(timing);
    CCountingSink sink;
    manager.Start(&sink);
    {
        // Let the start-up synchronisation settle.
        std::unique_lock<std::mutex> lock(sink.mutex);
        sink.cv.wait_for(lock, std::chrono::seconds(2), [&] { return sink.replies >= 2; });
    }
    for (auto _ : state) {
        RavikNG::CKeyValueMessage request;
        request.SetName("Ravik");
        request.SetString("Type", "Command");
        request.SetString("Subtype", "Test");
        const std::string id = RavikNG::NewRequestId();
        request.SetString("RequestId", id);
        std::unique_lock<std::mutex> lock(sink.mutex);
        const uint64_t before = sink.replies;
        lock.unlock();
        manager.SendRequest(master, request, false);
        lock.lock();
        if (!sink.cv.wait_for(lock, std::chrono::seconds(2), [&] { return sink.replies > before; })) {
            state.SkipWithError("no reply");
            break;
        }
    }
    manager.StopThreads();
    manager.SetNotifyWindow(nullptr);
}
BENCHMARK(RequestToReply)->UseRealTime();

// The log of a start of 1,000 devices that do not answer (their network is routed to the
// device namespace, which drops what is not its own): the product's pacing (1 s after the
// masters, 50 ms after each slave), the lines of the start and of the half minute after it, in
// bytes and as a share of what the ten kept log files hold (100,000 bytes each). The log is
// not rotated here, so every byte is counted.
void StartLog(benchmark::State& state) {
    if (!g_link) return state.SkipWithError("needs root for a network namespace");
    constexpr double kCapacity = 10 * 100000.0;
    g_link->net.Home().Ip("route replace 10.7.0.0/16 via 10.1.0.2");
    CCache store;
    const int devices = static_cast<int>(state.range(0));
    benchsupport::LoadSite(store, benchsupport::Folder() + "/startlog.txt",
                           benchsupport::DeviceSite(devices));
    const std::string log = benchsupport::Folder() + "/LPLogs/LP.log";
    AppLog().Open(log, 10);
    AppLog().SetMaxSize(1 << 30);
    uintmax_t bytes = 0;
    for (auto _ : state) {
        RavikNG::CReaderManager manager(store);
        CCountingSink sink;
        manager.Start(&sink);
        std::this_thread::sleep_for(std::chrono::seconds(30));
        manager.StopThreads();
        manager.SetNotifyWindow(nullptr);
        std::error_code error;
        bytes = std::filesystem::file_size(log, error);
        if (error) return state.SkipWithError("the log file cannot be read");
    }
    state.counters["log_bytes"] = static_cast<double>(bytes);
    state.counters["share_of_ten_files"] = static_cast<double>(bytes) / kCapacity;
}
BENCHMARK(StartLog)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The start's badge step ("Load Badges": every badge's last sighting cleared) with 50,000 badges,
// alone (0) and while another thread takes the process lock over and over for 50 us (1), as the
// user interface and the device threads do on a busy site: the time of the whole start of
// communication (no devices).
void StartBadgeStep(benchmark::State& state) {
    if (!g_link) return state.SkipWithError("needs root for a network namespace");
    CCache store;
    benchsupport::LoadSite(store, benchsupport::Folder() + "/badgestep.txt", benchsupport::BadgeSite(50000));
    std::atomic<bool> contend{state.range(0) != 0};
    std::thread contender([&contend] {
        while (contend.load()) {
            CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
            const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
            while (std::chrono::steady_clock::now() < end) {
            }
        }
    });
    for (auto _ : state) {
        RavikNG::CReaderManager manager(store);
        RavikNG::ManagerTiming timing;
        timing.rxOpenDelayMs = 0;
        manager.SetTiming(timing);
        CCountingSink sink;
        manager.StartCommunication(&sink);
        state.PauseTiming();
        manager.StopThreads();
        manager.SetNotifyWindow(nullptr);
        state.ResumeTiming();
    }
    contend = false;
    contender.join();
}
BENCHMARK(StartBadgeStep)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!SetUpLink()) {
        std::fprintf(stderr, "bench_manager: no network namespace (not root?): network benchmark skipped\n");
        g_link.reset();
    }
    benchmark::RunSpecifiedBenchmarks();
    g_link.reset();
    benchmark::Shutdown();
    return 0;
}
