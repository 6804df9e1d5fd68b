// The devices page and the network scan dialog, offscreen. The page's fill and one refresh over
// a store of masters with nine slaves each (100 masters: 1,000 devices), and the scan dialog
// handling replies of which half repeat an earlier one (the second broadcast's answers). The
// "device" and "reply" counters are the time per device or reply; neither may grow with the
// count.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

#include "comm/readermanager.h"
#include "core/cache.h"
#include "core/records.h"
#include "devices/devicepage.h"
#include "devices/ipnetworkscan.h"
#include "tests/support/global_store.h"
#include "tests/support/scripted_prompter.h"

namespace {

using namespace Ravik2::RecordType;

constexpr int kSlavesPerMaster = 9;

std::string Hex12(uint64_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%012llX", static_cast<unsigned long long>(value));
    return text;
}

// Masters with their slaves; the number of devices.
int BuildStore(int masters) {
    testsupport::EmptyGlobalStore();
    g_Cache.CreateRecord(System);
    for (const char* type : Ravik2::kDeviceTypeNames) g_Cache.AddTypeName(type);
    const char* slaveTypes[] = {RfSlave, IrReader, Rdu, Proximity, IoUnit, LfMaster};
    for (int m = 0; m < masters; ++m) {
        const uint32_t master = g_Cache.CreateRecord(RfReader);
        g_Cache.SetString(master, "Name", "Reader " + std::to_string(m));
        g_Cache.SetString(master, "Neuron", Hex12(0x001100000000ULL + m));
        g_Cache.SetString(master, "IpAdress",
                          "10.0." + std::to_string(m / 250) + "." + std::to_string(m % 250));
        for (int s = 0; s < kSlavesPerMaster; ++s) {
            const uint32_t slave = g_Cache.CreateRecord(slaveTypes[s % 6]);
            g_Cache.SetString(slave, "Name", "Slave " + std::to_string(m) + "." + std::to_string(s));
            g_Cache.SetString(slave, "Neuron", Hex12(0x100000ULL + m * 16 + s));
            g_Cache.SetString(slave, "MasterId", std::to_string(master));
        }
    }
    return masters * (kSlavesPerMaster + 1);
}

struct Services {
    RavikNG::CReaderManager manager;
    testsupport::CScriptedPrompter prompter;
    PageContext Context() { return {g_Cache, manager, prompter}; }
};

void BM_DevicePageFill(benchmark::State& state) {
    const int devices = BuildStore(static_cast<int>(state.range(0)));
    Services services;
    CDevicePage page(services.Context());
    page.CreatePageWindow();
    for (auto _ : state) page.FillDeviceList();
    state.counters["device"] =
        benchmark::Counter(static_cast<double>(devices),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DevicePageFill)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_DevicePageRefresh(benchmark::State& state) {
    const int devices = BuildStore(static_cast<int>(state.range(0)));
    Services services;
    CDevicePage page(services.Context());
    page.CreatePageWindow();
    for (auto _ : state) page.RefreshRows();
    state.counters["device"] =
        benchmark::Counter(static_cast<double>(devices),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DevicePageRefresh)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

RavikNG::DeviceScanResult Reply(int n) {
    RavikNG::DeviceScanResult reply;
    const bool master = n % 10 == 0;
    std::snprintf(reply.DeviceId, sizeof reply.DeviceId, "00:22:%02X:%02X:%02X:%02X", (n >> 24) & 255,
                  (n >> 16) & 255, (n >> 8) & 255, n & 255);
    std::strcpy(reply.DeviceType, master ? RfReader : RfSlave);
    std::strcpy(reply.DeviceIP, "10.1.0.2");
    if (!master) std::strcpy(reply.HostMAC, "00:22:00:00:00:00");
    std::strcpy(reply.SoftwareVersion, "4.7");
    return reply;
}

void BM_ScanReplies(benchmark::State& state) {
    BuildStore(10);
    Services services;
    const int replies = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto scan = std::make_unique<CIPNetworkScan>(services.Context());
        state.ResumeTiming();
        // Each device answers both broadcasts.
        for (int n = 0; n < replies; ++n) scan->OnDeviceReport(Reply(n / 2));
        state.PauseTiming();
        if (scan->Form().Rows().size() != static_cast<size_t>(replies / 2))
            state.SkipWithError("a row is missing");
        scan.reset();
        state.ResumeTiming();
    }
    state.counters["reply"] =
        benchmark::Counter(static_cast<double>(replies),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ScanReplies)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
