// manager STORE COMMAND...: runs the device manager on a copy of a store inside the current
// network namespace and prints its notices, one line each.
//   scan [SECONDS]     the scan results after the scan window (3 s unless given)
//   sync DEVICE_ID     the step results of the device's synchronisation chain
//   listen SECONDS     every notice heard in that time (badges, events, replies, results)
//   download MASTER_ID builds the master's local-processing image, downloads it and prints the
//                      image results and the outcome as the rules page logs it; a failed
//                      download exits 1 with its reason
//   upgrade DEVICE_ID FILE  sends the firmware file and prints the step results; a refused start
//                      ("Wrong file type", "No master") prints one line and exits 1 at once
//   upload MASTER_ID OUT    reads the master's image back into OUT; a failed read prints its text
//                      and exits 1, and a failed write of OUT leaves no OUT
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "comm/message.h"
#include "comm/readermanager.h"
#include "core/cache.h"
#include "core/filewriter.h"
#include "core/lock.h"
#include "image/espalocalprocdb.h"
#include "image/localprocdb.h"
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
bool ChainEnded(CCache& store, CNoticeRecorder& sink, const std::string& prefix, uint32_t device) {
    const auto lines = sink.Lines(prefix);
    if (lines.empty()) return false;
    const std::string& last = lines.back();
    if (last.find(" step=6 result=1") != std::string::npos) return true;
    int attempts = 0;
    store.GetInt(device, "SyncAttempt", attempts);
    return last.find(" result=0") != std::string::npos && attempts >= 3;
}

// The text of a result line ("... text=..."), empty when it has none.
std::string ResultText(const std::string& line) {
    const size_t at = line.find(" text=");
    return at == std::string::npos ? std::string() : line.substr(at + 6);
}

// Writes the image the manager keeps for the master into OUT, through a temporary file beside
// it that is renamed over OUT once it is whole: a failed write (a full disk) leaves no OUT. The
// reason of a failure; empty on success.
std::string WriteKeptImage(CCache& store, RavikNG::CReaderManager& manager, uint32_t master,
                           const std::string& out) {
    std::vector<uint8_t> image(RavikNG::kLPImageSize);
    {
        CLPSingleLock lock(CLPSingleLock::kDefaultTimeoutMs);
        if (!lock.IsLocked()) return "the process lock was not had";
        const uint8_t* kept = store.IsProgramId(master, "Ravik ESPA") ? manager.GetEspaImage(master)
                                                                      : manager.GetRFReaderImage(master);
        if (!kept) return "the manager keeps no image of " + std::to_string(master);
        std::memcpy(image.data(), kept, image.size());
    }
    std::string reason;
    if (!Ravik2::WriteFileAtomically(
            out, std::string_view(reinterpret_cast<const char*>(image.data()), image.size()), reason))
        return reason;
    return {};
}

// Whether the manager's start synchronises the device: it drives an object for it and, for a
// device behind a master, for that master too.
bool WillSynchronise(CCache& store, RavikNG::CReaderManager& manager, uint32_t device) {
    if (!manager.DeviceExists(device)) return false;
    uint32_t master = 0;
    store.GetULong(device, "MasterId", master);
    return master == 0 || master == device || manager.DeviceExists(master);
}

// upgrade and upload: starts the transfer on the running manager and waits for its result
// (step 3 or 1) up to the page's guard. The exit code.
int RunTransfer(CCache& store, RavikNG::CReaderManager& manager, CNoticeRecorder& sink,
                const testkit::Args& args, uint32_t device) {
    const bool upgrade = args[1] == "upgrade";
    const std::string prefix = "result " + std::to_string(device) + (upgrade ? " step=3 " : " step=1 ");
    if (upgrade) {
        std::string error;
        if (!manager.UpdateFirmware(device, RavikNG::NewRequestId(), args[3], &error)) {
            Print(error.empty() ? "Upgrade not started" : testsupport::Flatten(error));
            return 1;
        }
    } else {
        manager.RequestLPImageUpload(device);
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (sink.Lines(prefix).empty() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto results = sink.Lines(prefix);
    if (results.empty()) {
        Print(upgrade ? "Download firmware failed" : "Upload LP failed");
        return 1;
    }
    if (results.back().find(" result=1 ") == std::string::npos) {
        if (!upgrade) Print(ResultText(results.back()));
        return 1;
    }
    if (!upgrade) {
        if (const std::string why = WriteKeptImage(store, manager, device, args[3]); !why.empty())
            return testkit::Fail("cannot write " + args[3] + ": " + why);
    }
    return 0;
}

int RunManager(const testkit::Args& args) {
    if (args.size() < 2)
        return testkit::Fail("usage: manager STORE scan|sync|listen|download|upgrade|upload ...");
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
    CCache store;
    if (!store.Load(copy.string()))
        return testkit::Fail("cannot load " + args[0] + ": " + store.GetLastError());

    int seconds = 0;
    uint32_t device = 0;
    if (command == "scan") {
        seconds = args.size() > 2 ? Seconds(args[2]) : 3;
    } else if (command == "listen") {
        seconds = args.size() > 2 ? Seconds(args[2]) : -1;
    } else if (command == "download") {
        device = args.size() > 2 ? static_cast<uint32_t>(std::strtoul(args[2].c_str(), nullptr, 10)) : 0;
        if (device == 0 || !store.Exists(device))
            return testkit::Fail("no master record " + (args.size() > 2 ? args[2] : ""));
        seconds = 20;  // the rules page's guard
    } else if (command == "upgrade" || command == "upload") {
        device = args.size() > 3 ? static_cast<uint32_t>(std::strtoul(args[2].c_str(), nullptr, 10)) : 0;
        if (device == 0 || !store.Exists(device))
            return testkit::Fail("usage: manager STORE " + command +
                                 (command == "upgrade" ? " DEVICE_ID FILE" : " MASTER_ID OUT"));
    } else if (command == "sync") {
        device = args.size() > 2 ? static_cast<uint32_t>(std::strtoul(args[2].c_str(), nullptr, 10)) : 0;
        if (device == 0 || !store.Exists(device))
            return testkit::Fail("no device record " + (args.size() > 2 ? args[2] : ""));
        seconds = 120;
    } else {
        return testkit::Fail("unknown manager command " + command);
    }
    if (seconds < 0) return testkit::Fail("bad number of seconds");

    CNoticeRecorder sink;
    const std::string resultPrefix = "result " + std::to_string(device) + " ";
    const std::string imagePrefix = resultPrefix + "step=2 ";
    if (command == "listen") sink.onLine = Print;
    if (command == "upgrade") {
        sink.onLine = [prefix = resultPrefix + "step=3 "](const std::string& line) {
            if (line.rfind(prefix, 0) == 0) Print(line);
        };
    }
    if (command == "sync" || command == "download") {
        const std::string& prefix = command == "sync" ? resultPrefix : imagePrefix;
        sink.onLine = [prefix](const std::string& line) {
            if (line.rfind(prefix, 0) == 0) Print(line);
        };
    }

    std::string image;
    if (command == "download") {
        std::string error;
        if (store.IsProgramId(device, "Ravik RF RDR")) {
            CLocalProcDB builder(store);
            builder.SetImageFolder(folder);
            image = builder.BuildImage(device, error);
        } else if (store.IsProgramId(device, "Ravik ESPA")) {
            CEspaLocalProcDB builder(store);
            builder.SetImageFolder(folder);
            image = builder.BuildImage(device, error);
        } else {
            error = "not a master with local processing";
        }
        if (image.empty()) return testkit::Fail("image not built: " + error);
    }

    RavikNG::CReaderManager manager(store);
    RavikNG::ManagerTiming timing;
    timing.rxOpenDelayMs = 0;
    timing.masterPauseMs = 0;
    timing.slavePauseMs = 0;
    manager.SetTiming(timing);
    manager.Start(&sink);
    if (command == "sync" && !manager.DeviceExists(device)) {
        manager.StopThreads();
        manager.SetNotifyWindow(nullptr);
        return testkit::Fail("record " + std::to_string(device) + " is no device the manager drives");
    }

    if (command == "upgrade") {
        // A refusal that needs no answer from a device comes before any wait.
        if (const std::string refusal = manager.FirmwareUpdateRefusal(device, args[3]); !refusal.empty()) {
            manager.StopThreads();
            manager.SetNotifyWindow(nullptr);
            Print(testsupport::Flatten(refusal));
            return 1;
        }
    }
    if (command == "upgrade" || command == "upload") {
        // The start's synchronisation of the device ends first, so its requests and answers do
        // not cross the transfer's. A device the manager drives no object for, or a slave
        // without its master, is never synchronised: its refusal comes at once.
        const auto synced = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (WillSynchronise(store, manager, device) && sink.Lines(resultPrefix + "step=6 ").empty() &&
               std::chrono::steady_clock::now() < synced)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const int code = RunTransfer(store, manager, sink, args, device);
        manager.StopThreads();
        manager.SetNotifyWindow(nullptr);
        return code;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    if (command == "scan") manager.DeviceScan();
    if (command == "download") manager.BeginLPImageDownload(device, RavikNG::NewRequestId(), image);
    while (std::chrono::steady_clock::now() < end) {
        if (command == "sync" && ChainEnded(store, sink, resultPrefix, device)) break;
        if (command == "download" && !sink.Lines(imagePrefix).empty()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Asked before the threads stop, which cut a transfer still running.
    const std::string waitReason = command == "download" ? manager.DownloadWaitReason(device) : "";
    manager.StopThreads();
    manager.SetNotifyWindow(nullptr);
    if (command == "scan")
        for (const auto& line : sink.Lines("scan")) Print(line);
    if (command == "download") {
        // A failed download exits 1 with its reason, as a failed upgrade or upload does.
        const auto results = sink.Lines(imagePrefix);
        if (results.empty()) {
            Print("Download LP Failed - Timeout");
            return testkit::Fail(testsupport::Flatten(waitReason));
        }
        if (results.back().find(" result=1 ") == std::string::npos) {
            Print("Download LP Failed");
            return testkit::Fail(ResultText(results.back()));
        }
        Print("Download LP finished Successfully");
    }
    return 0;
}

testkit::CTestkitCommand cmd("manager",
                             "STORE scan [SECONDS] | sync DEVICE_ID | listen SECONDS | download MASTER_ID | "
                             "upgrade DEVICE_ID FILE | upload MASTER_ID OUT",
                             &RunManager);

}  // namespace
