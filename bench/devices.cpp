// The devices page and the network scan dialog, offscreen. The page's fill and one refresh over
// a store of masters with nine slaves each (100 masters: 1,000 devices), and the scan dialog
// handling replies of which half repeat an earlier one (the second broadcast's answers). The
// "device" and "reply" counters are the time per device or reply; neither may grow with the
// count. Then the import of an RF master's image (5,000 badges, 32 rules) into a store that
// holds those badges, without the importer's pauses: through the import wizard, which paints
// each progress line while it holds the thread, and through the importer alone (the floor).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTreeWidget>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/support/sites.h"
#include "bench/support/tempfolder.h"
#include "comm/readermanager.h"
#include "core/cache.h"
#include "core/records.h"
#include "devices/devicepage.h"
#include "devices/importwizard.h"
#include "devices/ipnetworkscan.h"
#include "devices/scanform.h"
#include "image/localprocdb.h"
#include "shell/lcpropertysheet.h"
#include "tests/support/scripted_prompter.h"

namespace {

using namespace Ravik2::RecordType;

std::string Hex12(uint64_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%012llX", static_cast<unsigned long long>(value));
    return text;
}

// Masters with nine slaves each, of the six slave types in turn; the number of devices.
int BuildStore(CCache& store, int masters) {
    for (const char* type : Ravik2::kDeviceTypeNames) store.AddTypeName(type);
    benchsupport::SiteShape shape = benchsupport::DeviceSite(masters * 10);
    shape.mixedSlaves = true;
    shape.network = "10.0";
    benchsupport::LoadSite(store, benchsupport::Folder() + "/devices.txt", shape);
    return shape.Devices();
}

// A store of the benchmark's own, a manager over it and a prompter.
struct Services {
    CCache store;
    RavikNG::CReaderManager manager{store};
    testsupport::CScriptedPrompter prompter;
    PageContext Context() { return {store, manager, prompter}; }
};

void BM_DevicePageFill(benchmark::State& state) {
    Services services;
    const int devices = BuildStore(services.store, static_cast<int>(state.range(0)));
    CDevicePage page(services.Context());
    page.CreatePageWindow();
    for (auto _ : state) page.FillDeviceList();
    state.counters["device"] =
        benchmark::Counter(static_cast<double>(devices),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DevicePageFill)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_DevicePageRefresh(benchmark::State& state) {
    Services services;
    const int devices = BuildStore(services.store, static_cast<int>(state.range(0)));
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
    Services services;
    BuildStore(services.store, 10);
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

// The store file of the scan-add benchmark: a real save of the store to a scratch file.
class CBenchStoreFile : public IStoreFile {
public:
    explicit CBenchStoreFile(CCache& store) : m_store(store) {}
    bool LoadDatabase() override { return true; }
    bool SaveDatabase() override { return m_store.Save(); }

private:
    CCache& m_store;
};

// Adding n scanned devices (one master for nine slaves) to a site of 100 masters through the
// devices page in the sheet, as the scan dialog's OK does: records, device objects, list rows,
// the store saved. The "device" counter is the time per device added.
void BM_ScanAdd(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<Devices::ScanSelection> selection;
    for (int i = 0; i < n; ++i) {
        const bool master = i % 10 == 0;
        const std::string masterId = "00:33:00:00:" + Hex12(static_cast<uint64_t>(i / 10)).substr(8, 2) +
                                     ":" + Hex12(static_cast<uint64_t>(i / 10)).substr(10, 2);
        Devices::ScanSelection entry;
        entry.deviceId = master ? masterId
                                : "00:44:00:00:" + Hex12(static_cast<uint64_t>(i)).substr(8, 2) + ":" +
                                      Hex12(static_cast<uint64_t>(i)).substr(10, 2);
        entry.address =
            master ? "10.2." + std::to_string(i / 2500) + "." + std::to_string(i / 10 % 250) : masterId;
        entry.type = master ? RfReader : RfSlave;
        selection.push_back(entry);
    }
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("corvel-bench-scan-" + std::to_string(::getpid()) + ".txt"))
                                 .string();
    for (auto _ : state) {
        state.PauseTiming();
        Services services;
        BuildStore(services.store, 100);
        services.store.Load(path);  // sets the path the saves go to (the file does not exist yet)
        CBenchStoreFile storeFile(services.store);
        auto sheet = std::make_unique<CLCPropertySheet>(services.store, services.manager, services.prompter,
                                                        storeFile);
        auto* page = new CDevicePage(services.Context());
        sheet->SetPage(kDevicesPageIndex, page);
        sheet->SetActivePage(kDevicesPageIndex);
        sheet->show();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        page->AddScannedDevices(selection, false);
        QCoreApplication::processEvents();  // the list painted with the new rows
        state.PauseTiming();
        sheet.reset();
        std::filesystem::remove(path);
        state.ResumeTiming();
    }
    state.counters["device"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ScanAdd)->Arg(25)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(2);

// A master whose 32 rules each name all badges (through a group) and one action. Its id.
uint32_t BuildImportSite(CCache& store, int badges, int rules) {
    store.CreateRecord(System);
    const uint32_t master = store.CreateRecord(RfReader);
    store.SetString(master, "Name", "Site master");
    store.SetString(master, "Neuron", "001122334455");
    const uint32_t group = store.CreateRecord(Group);
    store.SetString(group, "MembersPID", Badge);
    for (int n = 0; n < badges; ++n) {
        const uint32_t badge = store.CreateRecord(Badge);
        store.SetString(badge, "Neuron", Hex12(0xB0000 + n));
        store.SetString(badge, "Name", "Badge " + std::to_string(n));
        store.AddToGroup(group, badge);
    }
    for (int r = 0; r < rules; ++r) {
        const uint32_t action = store.CreateRecord(Output);
        for (const auto& [key, value] :
             {std::pair<const char*, std::string>{"Master", std::to_string(master)},
              {"Port", std::to_string(r % 7)},
              {"Action", "255"},
              {"Devices", "255"}})
            store.SetString(action, key, value);
        const uint32_t rule = store.CreateRecord(Trigger);
        for (const auto& [key, value] :
             {std::pair<const char*, std::string>{"Master", std::to_string(master)},
              {"Event", "1"},
              {"EventData", std::to_string(r % 4)},
              {"Outputs", std::to_string(action)},
              {"Objects", std::to_string(group)}})
            store.SetString(rule, key, value);
    }
    return master;
}

// The services' store holds the site (so every badge of the image exists), and the manager
// keeps the site's image for its master.
struct ImportBench {
    ImportBench() {
        master = BuildImportSite(services.store, 5000, 32);
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("corvel-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        CLocalProcDB builder(services.store);
        builder.SetImageFolder(folder.string());
        std::string error;
        if (builder.BuildImage(master, error).empty()) std::abort();
        services.manager.CreateDevice(master, 0);
        services.manager.StoreLPImage(master, reinterpret_cast<const uint8_t*>(&builder.GetImage()),
                                      RavikNG::kLPImageSize);
        std::filesystem::remove_all(folder);
    }
    Services services;
    uint32_t master = 0;
};

void BM_WizardImport(benchmark::State& state) {
    ImportBench bench;
    CImportWizard wizard(bench.services.Context(), bench.master, Ravik2::ImportPause());
    wizard.show();
    wizard.CategoryRow(0)->setCheckState(0, Qt::Checked);
    wizard.CategoryRow(1)->setCheckState(0, Qt::Checked);
    for (auto _ : state) wizard.DoImport();
}
BENCHMARK(BM_WizardImport)->Unit(benchmark::kMillisecond);

struct CNoProgress : Ravik2::IImportProgress {
    void ImportProgress(const std::string&) override {}
};

void BM_ImporterImport(benchmark::State& state) {
    ImportBench bench;
    Ravik2::CManagerImportDevices<RavikNG::CReaderManager> devices(bench.services.manager);
    CNoProgress progress;
    for (auto _ : state) {
        CLocalProcDB image(bench.services.store, devices, &bench.services.prompter, Ravik2::ImportPause());
        image.ImportImage(bench.master, 1, 1, 0, &progress);
    }
}
BENCHMARK(BM_ImporterImport)->Unit(benchmark::kMillisecond);

}  // namespace
