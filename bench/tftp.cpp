// TFTP transfer times of the 130,536-byte image over a veth link: our client writing the image to
// tftpd-hpa and reading it back, against the tftp-hpa client and curl doing the same, without and
// with 5% of the datagrams lost; and our write through raw frames against our socket write to the
// device simulator's TFTP responder. Each tool runs with its default waits. At the end the ratios
// of our times to the faster peer's are printed. Needs root for the network namespaces.
#include "comm/tftp.h"

#include <benchmark/benchmark.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "comm/pcaptftp.h"
#include "comm/tftpsocket.h"
#include "net/netns.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kDeviceIp = "10.8.0.2";
constexpr const char* kDeviceMac = "02:11:22:33:44:55";
constexpr const char* kSimIp = "10.8.0.3";  // the responder answers from its own port 69
constexpr size_t kImageSize = 130536;

struct Bench {
    ~Bench() {
        draining = false;
        if (drain.joinable()) drain.join();
    }
    nettest::CNetBench net;
    nettest::CNetns* dev = nullptr;
    nettest::CProcess tftpd;
    nettest::CProcess responder;
    // Reads the responder's event lines as they come: a full pipe would stop it answering.
    std::thread drain;
    std::atomic<bool> draining{false};
    fs::path root;  // tftpd's folder
    fs::path simRoot;
    fs::path work;
    fs::path image;
    int loss = -1;
};
std::unique_ptr<Bench> g_bench;
// Seconds per transfer by "tool/direction/loss".
std::map<std::string, double> g_seconds;

bool SetUp() {
    if (geteuid() != 0 || unshare(CLONE_NEWNET) != 0 || !nettest::LoopbackUp()) return false;
    g_bench = std::make_unique<Bench>();
    Bench& b = *g_bench;
    b.dev = &b.net.AddNamespace();
    fs::path base = fs::temp_directory_path() / ("bench_tftp_" + std::to_string(getpid()));
    b.root = base / "tftpd";
    b.simRoot = base / "sim";
    b.work = base / "work";
    for (const auto& d : {b.root, b.simRoot, b.work}) fs::create_directories(d);
    std::mt19937 random(1);
    std::string bytes(kImageSize, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    b.image = b.work / "image.bin";
    std::ofstream(b.image, std::ios::binary) << bytes;
    std::ofstream(b.root / "AA52", std::ios::binary) << bytes;
    if (!b.net.AddVeth({b.net.Home(), "lan0", "10.8.0.1/24", ""},
                       {*b.dev, "eth0", "10.8.0.2/24", kDeviceMac}) ||
        !b.dev->Ip(std::string("addr add ") + kSimIp + "/24 dev eth0"))
        return false;
    b.tftpd = b.dev->Spawn({"in.tftpd", "-4", "-L", "-c", "-p", "-u", "root", "-s", "-a",
                            std::string(kDeviceIp) + ":69", b.root.string()});
    b.responder =
        b.dev->Spawn({"/usr/bin/python3", std::string(CORVEL_SOURCE_DIR) + "/tests/sim/tftp_responder.py",
                      "--root", b.simRoot.string(), "--address", kSimIp});
    auto ready = b.responder.ReadLine(10000);
    if (!ready || ready->find("ready") == std::string::npos) return false;
    b.draining = true;
    b.drain = std::thread([&b] {
        while (b.draining)
            if (!b.responder.ReadLine(100)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    usleep(300000);  // tftpd binds at once; give it a moment
    return b.tftpd.Running();
}

// Drops the share of UDP datagrams each side receives (0: none): every (100 / percent)th, a fixed
// pattern, so that every run meets the same losses.
bool SetLoss(int percent) {
    Bench& b = *g_bench;
    if (b.loss == percent) return true;
    for (nettest::CNetns* ns : {&b.net.Home(), b.dev}) {
        if (b.loss > 0) ns->Run({"nft", "delete table inet loss"});
        if (percent > 0 &&
            (!ns->Run({"nft", "add table inet loss"}) ||
             !ns->Run({"nft", "add chain inet loss in { type filter hook input priority 0 ; }"}) ||
             !ns->Run({"nft", "add rule inet loss in meta l4proto udp numgen inc mod " +
                                  std::to_string(100 / percent) + " == " + std::to_string(100 / percent - 1) +
                                  " drop"})))
            return false;
    }
    b.loss = percent;
    return true;
}

bool OurWrite(Ravik2::CTFTPClient& client) {
    int status = Ravik2::TFTP_STEP_ERROR;
    for (int attempt = 0; attempt < 3 && status == Ravik2::TFTP_STEP_ERROR; ++attempt)
        status = client.StartWrite(g_bench->image.c_str(), true);
    while (status == Ravik2::TFTP_STEP_CONTINUE) status = client.Step();
    return status == Ravik2::TFTP_STEP_DONE;
}

bool OurRead(Ravik2::CTFTPClient& client) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        client.SetSize(Ravik2::kTftpImageReadCapacity);
        int status = client.StartRead("image.bin");
        while (status == Ravik2::TFTP_STEP_CONTINUE) status = client.Step();
        if (status == Ravik2::TFTP_STEP_DONE) return client.GetBytesTransferred() == kImageSize;
    }
    return false;
}

bool Shell(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

enum Tool { kOurs, kTftpHpa, kCurl };
const char* const kToolNames[] = {"ours", "tftp-hpa", "curl"};

bool Transfer(Tool tool, bool write, Ravik2::CTFTPClient& ours) {
    const std::string image = g_bench->image.string();
    const std::string back = (g_bench->work / "back.bin").string();
    switch (tool) {
        case kOurs:
            return write ? OurWrite(ours) : OurRead(ours);
        case kTftpHpa:
            return Shell(write
                             ? "tftp -m binary " + std::string(kDeviceIp) + " -c put " + image + " upload.bin"
                             : "tftp -m binary " + std::string(kDeviceIp) + " -c get AA52 " + back);
        case kCurl:
            return Shell(write ? "curl -sS -T " + image + " tftp://" + kDeviceIp + "/upload.bin"
                               : "curl -sS -o " + back + " tftp://" + kDeviceIp + "/AA52");
    }
    return false;
}

void ImageTransfer(benchmark::State& state, Tool tool, bool write) {
    if (!g_bench) return state.SkipWithError("needs root for a network namespace");
    int loss = static_cast<int>(state.range(0));
    if (!SetLoss(loss)) return state.SkipWithError("cannot set the packet loss");
    Ravik2::CWinSocketTFTPClient ours;
    ours.SetClient(0, "", kDeviceIp, 69);
    ours.Open();
    double total = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (!Transfer(tool, write, ours)) return state.SkipWithError("transfer failed");
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    g_seconds[std::string(kToolNames[tool]) + (write ? "/write/" : "/read/") + std::to_string(loss)] =
        total / static_cast<double>(state.iterations());
}

void RegisterTransfers() {
    for (Tool tool : {kOurs, kTftpHpa, kCurl})
        for (bool write : {true, false}) {
            std::string name = std::string("Image") + (write ? "Write/" : "Read/") + kToolNames[tool];
            benchmark::RegisterBenchmark(name.c_str(), ImageTransfer, tool, write)
                ->Arg(0)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            // With loss, each transfer waits out several of its tool's time-outs: a few runs only.
            benchmark::RegisterBenchmark(name.c_str(), ImageTransfer, tool, write)
                ->Arg(5)
                ->Iterations(2)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
}

// Our write to the simulated device, through raw frames or the socket transport.
void FramesWrite(benchmark::State& state, bool frames) {
    if (!g_bench) return state.SkipWithError("needs root for a network namespace");
    if (!SetLoss(0)) return state.SkipWithError("cannot clear the packet loss");
    std::unique_ptr<Ravik2::CTFTPClient> client;
    if (frames) {
        client = Ravik2::CreateTftpClient(Ravik2::Libpcap(), 0, kDeviceMac, kSimIp);
        if (!dynamic_cast<Ravik2::CWinPcapTFTPClient*>(client.get()))
            return state.SkipWithError("no raw frames");
    } else {
        client = std::make_unique<Ravik2::CWinSocketTFTPClient>();
        client->SetClient(0, "", kSimIp, 69);
        client->Open();
    }
    double total = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (!OurWrite(*client)) return state.SkipWithError(client->GetLastError());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    g_seconds[frames ? "frames/write/sim" : "sockets/write/sim"] =
        total / static_cast<double>(state.iterations());
}
BENCHMARK_CAPTURE(FramesWrite, Frames, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(FramesWrite, Sockets, false)->Unit(benchmark::kMillisecond)->UseRealTime();

void PrintRatios() {
    std::printf("\nTFTP image transfer, ours / faster peer (below 1: faster):\n");
    for (const char* direction : {"write", "read"})
        for (int loss : {0, 5}) {
            auto get = [&](const char* tool) {
                auto found = g_seconds.find(std::string(tool) + "/" + direction + "/" + std::to_string(loss));
                return found == g_seconds.end() ? 0.0 : found->second;
            };
            double ours = get("ours"), hpa = get("tftp-hpa"), curl = get("curl");
            double peer = hpa > 0 && curl > 0 ? std::min(hpa, curl) : std::max(hpa, curl);
            if (ours > 0 && peer > 0)
                std::printf("  %-5s %d%% loss: ours %8.1f ms, tftp-hpa %8.1f ms, curl %8.1f ms, ratio %.2f\n",
                            direction, loss, ours * 1e3, hpa * 1e3, curl * 1e3, ours / peer);
        }
    auto frames = g_seconds.find("frames/write/sim"), sockets = g_seconds.find("sockets/write/sim");
    if (frames != g_seconds.end() && sockets != g_seconds.end())
        std::printf("  raw frames / sockets, write to the simulator: %.1f ms / %.1f ms, ratio %.2f\n",
                    frames->second * 1e3, sockets->second * 1e3, frames->second / sockets->second);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!SetUp()) {
        std::fprintf(stderr,
                     "bench_tftp: no network namespace or TFTP server (not root?): benchmarks skipped\n");
        g_bench.reset();
    }
    RegisterTransfers();
    benchmark::RunSpecifiedBenchmarks();
    PrintRatios();
    if (g_bench) fs::remove_all(g_bench->root.parent_path());
    g_bench.reset();
    benchmark::Shutdown();
    return 0;
}
