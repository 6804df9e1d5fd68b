// manager STORE COMMAND...: runs the device manager on a copy of a store inside the current
// network namespace and prints its notices, one line each.
//   scan [SECONDS]     the scan results after the scan window (3 s unless given)
//   sync DEVICE_ID     the step results of the device's synchronisation chain
//   listen SECONDS     every notice heard in that time (badges, events, replies, results)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "comm/readermanager.h"
#include "core/cache.h"
#include "testkit.h"
#include "tests/support/notice_recorder.h"

namespace {

using testsupport::CNoticeRecorder;

// Whole seconds from an argument, or -1 when it is no positive number.
int Seconds(const std::string& text) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    return (end && *end == '\0' && value > 0 && value <= 3600) ? static_cast<int>(value) : -1;
}

void Print(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// The chain of a device has ended: its last step passed, or its last failure was not retried.
bool ChainEnded(CNoticeRecorder& sink, const std::string& prefix, uint32_t device) {
    const auto lines = sink.Lines(prefix);
    if (lines.empty()) return false;
    const std::string& last = lines.back();
    if (last.find(" step=6 result=1") != std::string::npos) return true;
    int attempts = 0;
    g_Cache.GetInt(device, "SyncAttempt", attempts);
    return last.find(" result=0") != std::string::npos && attempts >= 3;
}

int RunManager(const testkit::Args& args) {
    if (args.size() < 2) return testkit::Fail("usage: manager STORE scan|sync|listen ...");
    const std::string& command = args[1];

    // The manager writes the store (the settings record, device fields): it gets a copy.
    char folder[] = "/tmp/corvel-manager-XXXXXX";
    if (!mkdtemp(folder)) return testkit::Fail("cannot make a temporary folder");
    const std::filesystem::path copy = std::filesystem::path(folder) / "LPDB.txt";
    std::error_code error;
    std::filesystem::copy_file(args[0], copy, error);
    if (error) {
        std::filesystem::remove_all(folder, error);
        return testkit::Fail("cannot copy " + args[0]);
    }
    struct Cleanup {
        std::string folder;
        ~Cleanup() {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    } cleanup{folder};
    if (!g_Cache.Load(copy.string()))
        return testkit::Fail("cannot load " + args[0] + ": " + g_Cache.GetLastError());

    int seconds = 0;
    uint32_t device = 0;
    if (command == "scan") {
        seconds = args.size() > 2 ? Seconds(args[2]) : 3;
    } else if (command == "listen") {
        seconds = args.size() > 2 ? Seconds(args[2]) : -1;
    } else if (command == "sync") {
        device = args.size() > 2 ? static_cast<uint32_t>(std::strtoul(args[2].c_str(), nullptr, 10)) : 0;
        if (device == 0 || !g_Cache.Exists(device))
            return testkit::Fail("no device record " + (args.size() > 2 ? args[2] : ""));
        seconds = 120;
    } else {
        return testkit::Fail("unknown manager command " + command);
    }
    if (seconds < 0) return testkit::Fail("bad number of seconds");

    CNoticeRecorder sink;
    const std::string resultPrefix = "result " + std::to_string(device) + " ";
    if (command == "listen") sink.onLine = Print;
    if (command == "sync")
        sink.onLine = [&](const std::string& line) {
            if (line.rfind(resultPrefix, 0) == 0) Print(line);
        };

    RavikNG::CReaderManager& manager = RavikNG::GetReaderManager();
    RavikNG::ManagerTiming timing;
    timing.rxOpenDelayMs = 0;
    timing.masterPauseMs = 0;
    timing.slavePauseMs = 0;
    manager.SetTiming(timing);
    manager.Start(&sink);

    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    if (command == "scan") manager.DeviceScan();
    while (std::chrono::steady_clock::now() < end) {
        if (command == "sync" && ChainEnded(sink, resultPrefix, device)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    manager.StopThreads();
    manager.SetNotifyWindow(nullptr);
    if (command == "scan")
        for (const auto& line : sink.Lines("scan")) Print(line);
    return 0;
}

testkit::CTestkitCommand cmd("manager", "STORE scan [SECONDS] | sync DEVICE_ID | listen SECONDS",
                             &RunManager);

}  // namespace
