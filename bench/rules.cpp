// The rule tables at 50 and 500 rules. The ESPA rule table over 50 RF-reader masters with 20
// slaves each, in a store with 400 device groups: loading every row, building one Device choice
// list, and saving every row (each finds its existing device group and reuses it). The "rule"
// counters are the time per rule; none may grow with the rule count, nor with the groups
// faster than their number.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "comm/readermanager.h"
#include "controls/gridsupport.h"
#include "controls/prompter.h"
#include "core/cache.h"
#include "core/records.h"
#include "rules/listctrlespas.h"
#include "rules/listctrloutputs.h"
#include "rules/rulechoices.h"
#include "rules/triggerform.h"
#include "rules/triggerpage.h"
#include "tests/support/scripted_prompter.h"

namespace {

using namespace Ravik2::RecordType;

constexpr int kMasters = 50;
constexpr int kSlavesPerMaster = 20;
constexpr int kDeviceGroups = 400;

uint32_t Make(CCache& store, const char* type,
              const std::vector<std::pair<std::string, std::string>>& fields) {
    const uint32_t id = store.CreateRecord(type);
    for (const auto& [key, value] : fields) store.SetString(id, key, value);
    return id;
}

// The store of the ESPA master with the given number of rules; its id.
uint32_t BuildStore(CCache& store, int rules) {
    store.CreateRecord(System);
    store.SetString(1, "CurrentUser", "Admin");
    const char* slaveTypes[] = {RfSlave, IrReader, Rdu, Proximity, WiegandIf, IoUnit, LfMaster, LfSlave};
    std::vector<uint32_t> readers;
    for (int m = 0; m < kMasters; ++m) {
        const uint32_t master = Make(store, RfReader, {{"Name", "Reader " + std::to_string(m)}});
        readers.push_back(master);
        for (int s = 0; s < kSlavesPerMaster; ++s)
            Make(store, slaveTypes[s % 8],
                 {{"Name", "Slave " + std::to_string(m) + "." + std::to_string(s)},
                  {"MasterId", std::to_string(master)}});
    }
    const uint32_t espa = Make(store, Espa, {{"Name", "Pager interface"}});
    // Device groups of two readers each.
    std::vector<uint32_t> groups;
    for (int g = 0; g < kDeviceGroups; ++g) {
        const uint32_t group =
            Make(store, Group, {{"Name", "Pair " + std::to_string(g)}, {"MembersPID", Espa}});
        store.AddToGroup(group, readers[g % kMasters]);
        store.AddToGroup(group, readers[(g / kMasters + 1 + g % kMasters) % kMasters]);
        groups.push_back(group);
    }
    for (int r = 0; r < rules; ++r)
        Make(store, EspaTrigger,
             {{"Name", "Rule " + std::to_string(r)},
              {"Master", std::to_string(espa)},
              {"Event", "1"},
              {"EventData", "1"},
              {"TimeZone", "2"},
              {"Devices", std::to_string(groups[(r * 7) % kDeviceGroups])}});
    return espa;
}

// The ESPA table in a window over the store, filled as the rules page fills it.
struct Page {
    Page(CCache& store, uint32_t master)
        : store(store), manager(store), table(new CListCtrlEspas(PageContext{store, manager, prompter})) {
        window.resize(900, 500);
        table->setParent(&window);
        table->setGeometry(10, 10, 860, 460);
        table->InitList();
        table->SetMaster(master);
        table->SetLoginUser("Admin");
        window.show();
        QApplication::processEvents();
    }
    void Load() {
        CDWordArray rules;
        store.GetTriggers(table->GetMaster(), rules);
        AppendRecordRows(*table, store, rules, [this](int row, uint32_t) { table->LoadRow(row); });
        QApplication::processEvents();
    }

    CCache& store;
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
    CCache store;
    const uint32_t master = BuildStore(store, rules);
    for (auto _ : state) {
        state.PauseTiming();
        auto page = std::make_unique<Page>(store, master);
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
    CCache store;
    const uint32_t master = BuildStore(store, static_cast<int>(state.range(0)));
    Page page(store, master);
    page.Load();
    Rules::RuleRow trouble = page.table->RowValues(0);
    trouble.event = std::string("8");
    trouble.data = std::string("3");
    page.table->SetRowValues(0, trouble);
    for (auto _ : state) benchmark::DoNotOptimize(page.table->GetCellChoices(0, Rules::kDeviceColumn));
    state.counters["entries"] =
        static_cast<double>(page.table->GetCellChoices(0, Rules::kDeviceColumn).size());
}
BENCHMARK(BM_EspaRuleTableDeviceChoices)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

void BM_EspaRuleTableSave(benchmark::State& state) {
    const int rules = static_cast<int>(state.range(0));
    CCache store;
    Page page(store, BuildStore(store, rules));
    page.Load();
    for (auto _ : state) {
        CDWordArray unused;
        store.GetGroupDevices(page.table->GetMaster(), unused);
        for (int row = 0; row < page.table->GetItemCount(); ++row)
            if (page.table->SaveRow(row, unused, 0) != 1) state.SkipWithError("a row was refused");
    }
    state.counters["rule"] = PerRule(rules);
}
BENCHMARK(BM_EspaRuleTableSave)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace

// ---- The rules page
// The rules page's save of an RF-reader master with 32 rules and 32 actions in a store of 5,000
// badges, 50 masters (each with four I/O units and its own rules and actions) and 400 device
// groups. Each save stores the 64 rows and then looks, in one pass over every rule and action of
// the store, whether the group one action no longer names is named elsewhere (it is: another
// master's action uses it, so it stays). Between saves the action's devices swap between two pairs.
namespace rulespagebench {

uint32_t Record(CCache& store, const char* type,
                std::initializer_list<std::pair<const char*, std::string>> fields) {
    const uint32_t id = store.CreateRecord(type);
    for (const auto& [key, value] : fields) store.SetString(id, key, value);
    return id;
}

uint32_t Group(CCache& store, const std::vector<uint32_t>& members) {
    const uint32_t group =
        Record(store, Ravik2::RecordType::Group, {{"MembersPID", Ravik2::RecordType::RfReader}});
    for (uint32_t member : members) store.AddToGroup(group, member);
    return group;
}

struct Master {
    uint32_t id = 0;
    std::vector<uint32_t> units;
    std::vector<uint32_t> groups;
};

// The store: 5,000 badges, 50 masters with four I/O units, eight device groups of each master
// (400), and for each master 32 rules and 32 actions that name its groups and devices.
std::vector<Master> MakeStore(CCache& store, uint32_t& pairX, uint32_t& pairY) {
    using namespace Ravik2::RecordType;
    store.CreateRecord(System);
    store.SetString(1, "CurrentUser", "Admin");
    Record(store, TimeZone, {{"Name", "Default"}, {"TimeEnd", "86399"}, {"Days", "127"}});
    std::vector<uint32_t> badges;
    for (int n = 0; n < 5000; ++n) {
        char neuron[16];
        std::snprintf(neuron, sizeof neuron, "%012X", 0x100000 + n);
        badges.push_back(Record(store, Badge, {{"Name", "Badge " + std::to_string(n)}, {"Neuron", neuron}}));
    }
    std::vector<Master> masters(50);
    for (size_t m = 0; m < masters.size(); ++m) {
        Master& master = masters[m];
        master.id = Record(store, RfReader, {{"Name", "Reader " + std::to_string(m)}, {"OutputCount", "4"}});
        for (int u = 0; u < 4; ++u)
            master.units.push_back(Record(store, IoUnit,
                                          {{"Name", "Unit " + std::to_string(m) + "." + std::to_string(u)},
                                           {"MasterId", std::to_string(master.id)},
                                           {"OutputCount", "4"}}));
        const auto& u = master.units;
        const std::vector<std::vector<uint32_t>> sets = {
            {master.id, u[0]}, {master.id, u[1]}, {master.id, u[2]},  {master.id, u[3]},
            {u[0], u[1]},      {u[2], u[3]},      {u[0], u[1], u[2]}, {u[1], u[2], u[3]}};
        for (const auto& members : sets) master.groups.push_back(Group(store, members));
        for (int n = 0; n < 32; ++n) {
            const std::string group = std::to_string(master.groups[static_cast<size_t>(n) % 8]);
            const uint32_t action = Record(store, Output,
                                           {{"Name", "Action " + std::to_string(n)},
                                            {"Master", std::to_string(master.id)},
                                            {"TimeZone", "2"},
                                            {"Port", std::to_string(n % 4)},
                                            {"Action", "255"},
                                            {"Duration", "5"},
                                            {"Devices", n % 2 ? group : std::to_string(u[n % 4])}});
            Record(store, Trigger,
                   {{"Name", "Rule " + std::to_string(n)},
                    {"Master", std::to_string(master.id)},
                    {"TimeZone", "2"},
                    {"Event", "1"},
                    {"EventData", "0"},
                    {"Devices", group},
                    {"Objects", std::to_string(badges[static_cast<size_t>(n) * 100])},
                    {"Outputs", std::to_string(action)}});
        }
    }
    // The two device pairs the measured master's first action swaps between: groups that other
    // masters' actions name too, so the save keeps the one it leaves.
    pairX = masters[0].groups[4];
    pairY = masters[0].groups[5];
    Record(store, Output,
           {{"Name", "Shares X"},
            {"Master", std::to_string(masters[1].id)},
            {"Devices", std::to_string(pairX)}});
    Record(store, Output,
           {{"Name", "Shares Y"},
            {"Master", std::to_string(masters[2].id)},
            {"Devices", std::to_string(pairY)}});
    return masters;
}

void BM_RulesSaveMasterRules(benchmark::State& state) {
    uint32_t pairX = 0, pairY = 0;
    CCache store;
    const std::vector<Master> masters = MakeStore(store, pairX, pairY);
    const Master& measured = masters[0];
    RavikNG::CReaderManager manager{store};
    testsupport::CScriptedPrompter prompter;  // the save asks nothing of rows that all pass
    CTriggerPage page(PageContext{store, manager, prompter});
    page.resize(800, 536);
    page.CreatePageWindow();
    page.OnSetActive();
    CListCtrlOutputs& actions = *page.ActionTable();
    page.MasterList()->setCurrentIndex(page.MasterList()->findData(QVariant::fromValue<uint>(measured.id)));
    if (page.CurrentMaster() != measured.id || actions.GetItemCount() != 32) {
        state.SkipWithError("the measured master did not load");
        return;
    }
    CDWordArray members[2];
    store.GetGroupMembers(pairX, members[0]);
    store.GetGroupMembers(pairY, members[1]);
    size_t groups = 0;
    bool x = false;
    for (auto _ : state) {
        state.PauseTiming();
        x = !x;
        CCellEditEnd edit;
        edit.row = 0;
        edit.column = CListCtrlOutputs::kDevices;
        edit.text = QString();
        edit.ids.assign(members[x ? 0 : 1].begin(), members[x ? 0 : 1].end());
        actions.OnEndLabelEdit(edit);
        state.ResumeTiming();
        if (!page.SaveMasterRules(0)) state.SkipWithError("the save was refused");
    }
    CDWordArray all;
    store.GetIdsOfType(Ravik2::RecordType::Group, all);
    groups = all.size();
    state.counters["rows"] = 64;
    state.counters["groups"] = static_cast<double>(groups);
    state.counters["boxes"] = static_cast<double>(prompter.Calls().size());
}
BENCHMARK(BM_RulesSaveMasterRules)->Unit(benchmark::kMillisecond);

// The reference scan alone: is a group that the save left still named by any rule or action?
void BM_RulesGroupReferenceScan(benchmark::State& state) {
    uint32_t pairX = 0, pairY = 0;
    CCache store;
    MakeStore(store, pairX, pairY);
    CTriggerForm form(store);
    for (auto _ : state) form.DeleteUnusedGroups({pairX});
    if (!store.Exists(pairX)) state.SkipWithError("a named group was deleted");
    CDWordArray rules, actions;
    store.GetIdsOfType(Ravik2::RecordType::Trigger, rules);
    store.GetIdsOfType(Ravik2::RecordType::Output, actions);
    state.counters["records"] = static_cast<double>(rules.size() + actions.size());
}
BENCHMARK(BM_RulesGroupReferenceScan)->Unit(benchmark::kMillisecond);

}  // namespace rulespagebench

// main: bench/support/qt_main.cpp
