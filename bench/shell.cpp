// The shell: start-up and badge notices.
//
// Start-up: the time from a process's start to its first window painted (offscreen), for
// Corvel's main sheet on an empty store and on the big generated site (bench/support/sites.h), against the
// floor of a bare QApplication painting an empty QDialog. Each iteration starts this program again as a child
// that reports the time and ends at once; the children run in a network namespace of their own (root; without
// it these benchmarks are skipped), as the sheet's device manager opens the tool's ports. The big store's
// load time alone is measured beside them.
//
// Badge notices: badge reports dispatched by the device manager (fed as bench/manager feeds
// them, from a thread of their own as the receive thread does) through the sheet's notice queue
// to a counting page in slot 1; items per second and the queue's highest length.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/sites.h"
#include "comm/message.h"
#include "comm/readermanager.h"
#include "controls/pageinterfaces.h"
#include "controls/prompter.h"
#include "controls/propertypage.h"
#include "core/cache.h"
#include "core/records.h"
#include "net/netns.h"
#include "shell/corvelapp.h"
#include "shell/lcpropertysheet.h"

namespace {

using namespace Ravik2;

constexpr int kNoticeBadges = 10000;
std::string g_folder;  // scratch folder of the stores
std::string g_self;    // this program
bool g_ownNetwork = false;

uint64_t MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

// The big store: the big generated site (50,000 badges in 500 groups, 5,000 pagers, 1,000
// devices, 2,000 rules).
void WriteBigStore(const std::string& path) {
    if (!benchsupport::WriteSite(path, benchsupport::BigSite()))
        std::fprintf(stderr, "bench_shell: cannot write %s\n", path.c_str());
}

// ---- the child's side: one start, its time printed, then the end without clean-up

// Reports the time since the parent's start of the child at the window's first paint.
class CFirstPaint : public QObject {
public:
    explicit CFirstPaint(uint64_t started) : m_started(started) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            std::printf("%llu\n", static_cast<unsigned long long>(MonotonicNs() - m_started));
            std::fflush(stdout);
            _exit(0);
        }
        return false;
    }

private:
    uint64_t m_started;
};

int RunStartupChild(int argc, char** argv, const std::string& kind, const std::string& folder) {
    const uint64_t started = std::strtoull(std::getenv("CORVEL_BENCH_STARTED"), nullptr, 10);
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    (void)argc;
    CFirstPaint painted(started);
    if (kind == "floor") {
        QDialog dialog;
        dialog.installEventFilter(&painted);
        dialog.exec();
        return 1;
    }
    if (chdir(folder.c_str()) != 0) return 1;
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    Controls::CDesktopPrompter prompter;
    CCache store;
    RavikNG::CReaderManager manager(store);
    CCorvelApp app(store, manager, prompter, kind == "big" ? "big.txt" : "empty.txt");
    app.onSheetCreated = [&](CLCPropertySheet& sheet) { sheet.installEventFilter(&painted); };
    app.Run();
    return 1;
}

// ---- the parent's side

// One start of the child of the kind; its time in seconds, or a negative value on failure.
double StartChild(const char* kind) {
    const std::string started = std::to_string(MonotonicNs());
    int out[2];
    if (pipe(out) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        ::setenv("CORVEL_BENCH_STARTED", started.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        execl(g_self.c_str(), g_self.c_str(), "--startup-child", kind, g_folder.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    char text[64] = {};
    const ssize_t n = read(out[0], text, sizeof text - 1);
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (n <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return static_cast<double>(std::strtoull(text, nullptr, 10)) / 1e9;
}

void Startup(benchmark::State& state, const char* kind) {
    if (!g_ownNetwork) return state.SkipWithError("needs root for a network namespace");
    for (auto _ : state) {
        const double seconds = StartChild(kind);
        if (seconds < 0) return state.SkipWithError("the child did not report");
        state.SetIterationTime(seconds);
    }
}
BENCHMARK_CAPTURE(Startup, Floor, "floor")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(Startup, EmptyStore, "empty")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK_CAPTURE(Startup, BigStore, "big")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The big store's load alone.
void LoadBigStore(benchmark::State& state) {
    for (auto _ : state) {
        CCache store;
        if (!store.Load(g_folder + "/big.txt")) return state.SkipWithError("cannot load");
    }
}
BENCHMARK(LoadBigStore)->Unit(benchmark::kMillisecond)->Iterations(5);

// A page that counts the badges it hears.
class CCountingPage : public CPropertyPage, public IBadgesPage {
public:
    void AddHeardBadge(const RavikNG::BadgeEvent&) override { ++count; }
    void ClearBadges() override {}
    uint64_t count = 0;
};

class CStoreFile : public IStoreFile {
public:
    bool LoadDatabase() override { return true; }
    bool SaveDatabase() override { return true; }
};

void BadgeNotices(benchmark::State& state) {
    CCache store;
    const uint32_t master =
        benchsupport::LoadSite(store, g_folder + "/notices.txt", benchsupport::ReportingSite(kNoticeBadges))
            .masters.front();

    RavikNG::CReaderManager manager{store};
    Controls::CDesktopPrompter prompter;
    CStoreFile storeFile;
    CLCPropertySheet sheet(store, manager, prompter, storeFile);
    auto* page = new CCountingPage;
    sheet.SetPage(kBadgesPageIndex, page);
    page->CreatePageWindow();
    manager.SetNotifyWindow(&sheet);
    manager.CreateDevice(master, 0);
    manager.CreateDevice(master + 1, 0);  // its slave follows it

    std::vector<std::string> reports;
    for (int i = 0; i < 64; ++i) {
        RavikNG::CKeyValueMessage report;
        report.SetName("Ravik");
        report.SetString("Type", "BadgeMessage");
        report.SetString("DeviceId", i % 2 ? "00:11:22:33:44:56" : "00:11:22:33:44:55");
        char id[16];
        std::snprintf(id, sizeof id, "%X", 0x100000 + (i * 157) % kNoticeBadges);
        report.SetString("Id", id);
        report.SetString("Buttons", "1");
        report.SetString("RSSI", "120");
        report.SetString("Noise", "12");
        reports.push_back(report.ToText());
    }
    sockaddr_in sender{};
    sender.sin_family = AF_INET;
    inet_pton(AF_INET, "10.1.0.2", &sender.sin_addr);

    const int batch = static_cast<int>(state.range(0));
    for (auto _ : state) {
        page->count = 0;
        std::thread feeder([&] {
            for (int i = 0; i < batch; ++i) {
                const std::string& report = reports[static_cast<size_t>(i) % reports.size()];
                manager.HandleMessage(report.c_str(), static_cast<int>(report.size()), sender);
            }
        });
        while (page->count < static_cast<uint64_t>(batch)) QApplication::processEvents();
        feeder.join();
    }
    state.SetItemsProcessed(state.iterations() * batch);
    state.counters["max_queued"] = static_cast<double>(sheet.GetMaxQueuedNotices());
    manager.SetNotifyWindow(nullptr);
}
BENCHMARK(BadgeNotices)->Arg(kNoticeBadges)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- the start of device communication on a site whose devices do not answer

// A store of masters with nine slaves each (the product's pauses: 1 s after the masters,
// 50 ms after each slave).
void BuildSite(CCache& store, int masters) {
    // The site's file is the path of the sheet's saves.
    benchsupport::LoadSite(store, g_folder + "/site.txt", benchsupport::DeviceSite(masters * 10));
}

class CSiteStoreFile : public IStoreFile {
public:
    explicit CSiteStoreFile(CCache& store) : m_store(store) {}
    bool LoadDatabase() override { return true; }
    bool SaveDatabase() override { return m_store.Save(); }

private:
    CCache& m_store;
};

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Login-open: from the sheet's initialisation to the open login form. Close: the sheet closed
// (store saved, threads stopped) 1.5 s into the start, when the slaves' pauses have begun.
void DeviceStart(benchmark::State& state, bool close) {
    if (!g_ownNetwork) return state.SkipWithError("needs root for a network namespace");
    const int devices = static_cast<int>(state.range(0));
    for (auto _ : state) {
        CCache store;
        BuildSite(store, devices / 10);
        RavikNG::CReaderManager manager{store};
        Controls::CDesktopPrompter prompter;
        CSiteStoreFile storeFile(store);
        auto sheet = std::make_unique<CLCPropertySheet>(store, manager, prompter, storeFile);
        const auto t0 = std::chrono::steady_clock::now();
        if (!sheet->OnInitDialog()) return state.SkipWithError("no start");
        if (close) {
            while (std::chrono::steady_clock::now() - t0 < std::chrono::milliseconds(1500))
                QApplication::processEvents(QEventLoop::AllEvents, 10);
            const auto t1 = std::chrono::steady_clock::now();
            sheet->OnDestroy();
            state.SetIterationTime(Seconds(std::chrono::steady_clock::now() - t1));
        } else {
            while (!sheet->IsDeviceManagerStarted()) QApplication::processEvents(QEventLoop::AllEvents, 10);
            state.SetIterationTime(Seconds(std::chrono::steady_clock::now() - t0));
            sheet->OnDestroy();
        }
        sheet.reset();
    }
}
BENCHMARK_CAPTURE(DeviceStart, LoginOpen, false)
    ->Arg(100)
    ->Arg(1000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(DeviceStart, CloseDuringStart, true)
    ->Arg(100)
    ->Arg(1000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--startup-child") == 0)
        return RunStartupChild(argc, argv, argv[2], argv[3]);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    g_self = std::filesystem::canonical("/proc/self/exe").string();
    char folder[] = "/tmp/corvel-shell-bench-XXXXXX";
    g_folder = mkdtemp(folder);
    g_ownNetwork = geteuid() == 0 && unshare(CLONE_NEWNET) == 0 && nettest::LoopbackUp();
    if (!g_ownNetwork)
        std::fprintf(stderr, "bench_shell: no network namespace (not root?): start-up benchmarks skipped\n");
    WriteBigStore(g_folder + "/big.txt");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(g_folder, ignored);
    return 0;
}
