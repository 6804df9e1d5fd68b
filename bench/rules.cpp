// The rule tables at 50 and 500 rules. The ESPA rule table over 50 RF-reader masters with 20
// slaves each, in a store with 400 device groups: loading every row, building one Device choice
// list, and saving every row (each finds its existing device group and reuses it). The "rule"
// counters are the time per rule; none may grow with the rule count, nor with the groups
// faster than their number.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "comm/readermanager.h"
#include "core/cache.h"
#include "core/records.h"
#include "rules/listctrlespas.h"
#include "rules/rulechoices.h"
#include "tests/support/global_store.h"
#include "tests/support/scripted_prompter.h"

namespace {

using namespace Ravik2::RecordType;

constexpr int kMasters = 50;
constexpr int kSlavesPerMaster = 20;
constexpr int kDeviceGroups = 400;

uint32_t Make(const char* type, const std::vector<std::pair<std::string, std::string>>& fields) {
    const uint32_t id = g_Cache.CreateRecord(type);
    for (const auto& [key, value] : fields) g_Cache.SetString(id, key, value);
    return id;
}

// The store of the ESPA master with the given number of rules; its id.
uint32_t BuildStore(int rules) {
    testsupport::EmptyGlobalStore();
    g_Cache.CreateRecord(System);
    g_Cache.SetString(1, "CurrentUser", "Admin");
    const char* slaveTypes[] = {RfSlave, IrReader, Rdu, Proximity, WiegandIf, IoUnit, LfMaster, LfSlave};
    std::vector<uint32_t> readers;
    for (int m = 0; m < kMasters; ++m) {
        const uint32_t master = Make(RfReader, {{"Name", "Reader " + std::to_string(m)}});
        readers.push_back(master);
        for (int s = 0; s < kSlavesPerMaster; ++s)
            Make(slaveTypes[s % 8], {{"Name", "Slave " + std::to_string(m) + "." + std::to_string(s)},
                                     {"MasterId", std::to_string(master)}});
    }
    const uint32_t espa = Make(Espa, {{"Name", "Pager interface"}});
    // Device groups of two readers each.
    std::vector<uint32_t> groups;
    for (int g = 0; g < kDeviceGroups; ++g) {
        const uint32_t group = Make(Group, {{"Name", "Pair " + std::to_string(g)}, {"MembersPID", Espa}});
        g_Cache.AddToGroup(group, readers[g % kMasters]);
        g_Cache.AddToGroup(group, readers[(g / kMasters + 1 + g % kMasters) % kMasters]);
        groups.push_back(group);
    }
    for (int r = 0; r < rules; ++r)
        Make(EspaTrigger, {{"Name", "Rule " + std::to_string(r)},
                           {"Master", std::to_string(espa)},
                           {"Event", "1"},
                           {"EventData", "1"},
                           {"TimeZone", "2"},
                           {"Devices", std::to_string(groups[(r * 7) % kDeviceGroups])}});
    return espa;
}

// The ESPA table in a window, filled as the rules page fills it.
struct Page {
    explicit Page(uint32_t master) : table(new CListCtrlEspas(g_Cache, manager)) {
        window.resize(900, 500);
        table->setParent(&window);
        table->setGeometry(10, 10, 860, 460);
        table->SetPrompter(&prompter);
        table->InitList();
        table->SetMaster(master);
        table->SetLoginUser("Admin");
        window.show();
        QApplication::processEvents();
    }
    void Load() {
        CDWordArray rules;
        g_Cache.GetTriggers(table->GetMaster(), rules);
        for (uint32_t rule : rules) {
            const int row = table->InsertItem(table->GetItemCount(), QString());
            table->CreateRowControls(row);
            table->SetItemData(row, rule);
            table->LoadRow(row);
        }
        QApplication::processEvents();
    }

    RavikNG::CReaderManager manager;
    testsupport::CScriptedPrompter prompter;
    QWidget window;
    CListCtrlEspas* table;  // owned by the window
};

benchmark::Counter PerRule(int rules) {
    return benchmark::Counter(rules,
                              benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_EspaRuleTableLoad(benchmark::State& state) {
    const int rules = static_cast<int>(state.range(0));
    const uint32_t master = BuildStore(rules);
    for (auto _ : state) {
        state.PauseTiming();
        auto page = std::make_unique<Page>(master);
        state.ResumeTiming();
        page->Load();
        state.PauseTiming();
        page.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rule"] = PerRule(rules);
}
BENCHMARK(BM_EspaRuleTableLoad)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

// The longest list: a Trouble rule's devices of every master (1,051 entries), through the table.
void BM_EspaRuleTableDeviceChoices(benchmark::State& state) {
    const uint32_t master = BuildStore(static_cast<int>(state.range(0)));
    Page page(master);
    page.Load();
    page.table->SetCellValue(0, Rules::kEventColumn, "8");
    page.table->SetCellValue(0, Rules::kDataColumn, "3");
    for (auto _ : state) benchmark::DoNotOptimize(page.table->GetCellChoices(0, Rules::kDeviceColumn));
    state.counters["entries"] =
        static_cast<double>(page.table->GetCellChoices(0, Rules::kDeviceColumn).size());
}
BENCHMARK(BM_EspaRuleTableDeviceChoices)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

void BM_EspaRuleTableSave(benchmark::State& state) {
    const int rules = static_cast<int>(state.range(0));
    Page page(BuildStore(rules));
    page.Load();
    for (auto _ : state) {
        CDWordArray unused;
        g_Cache.GetGroupDevices(page.table->GetMaster(), unused);
        for (int row = 0; row < page.table->GetItemCount(); ++row)
            if (page.table->SaveRow(row, unused, 0) != 1) state.SkipWithError("a row was refused");
    }
    state.counters["rule"] = PerRule(rules);
}
BENCHMARK(BM_EspaRuleTableSave)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
