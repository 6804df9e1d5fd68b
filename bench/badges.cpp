// The spreadsheet file over a 50,000-line badge list: built on the file and read row by row,
// and one ReadColumn over it, against the floor of a bare read and line split of the same file.
// The CSV import of that list into a store of 5,000 badges, against the floor of reading the file
// through the spreadsheet file alone; the import of a 50 MB line of commas (time and peak memory); and
// Add All of 1,000 candidate rows of the enrolment dialog (offscreen, the main of
// bench/support/qt_main.cpp), and one add into stores of 5,000 to 50,000 badges. The badges page:
// loading and sorting the all-badges group by name and by RFID against the floor of
// std::stable_sort over the same keys in memory, and Ctrl+A and Delete of every badge. A picker
// opened on 32 groups over 50,000 badges and over 10,000 pagers: expanding the choice and setting
// every row's check, against the floor of std::unordered_set membership tests over the same ids.
// The delete question's users of one badge group in a store of 50,000 badges, 500 groups, 1,000
// rules and 1,000 actions, against the floor of one pass reading the rules' and actions' id fields.
// The heap over a long run of badges added through the enrolment dialog and deleted from the page.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "badges/addbadgedlg.h"
#include "badges/badgelist.h"
#include "badges/badgepage.h"
#include "badges/csvimport.h"
#include "badges/enrolment.h"
#include "badges/groupedlistform.h"
#include "badges/listctrladdbadges.h"
#include "badges/selection.h"
#include "badges/spreadsheetfile.h"
#include "bench/support/heap.h"
#include "bench/support/sites.h"
#include "bench/support/tempfolder.h"
#include "comm/readermanager.h"
#include "core/cache.h"
#include "core/hextext.h"
#include "core/records.h"
#include "core/storeusers.h"
#include "tests/support/scripted_prompter.h"

namespace {

constexpr int kLines = 50000;

using benchsupport::Folder;

// An export as office suites write it: quoted only where needed.
const std::string& CsvFile() {
    static const std::string path = [] {
        std::string text = "Name,RFID,Note\r\n";
        char line[128];
        for (int i = 1; i < kLines; ++i) {
            std::snprintf(line, sizeof line,
                          i % 3 == 0 ? "\"Badge, %d\",%08X,\"say \"\"%d\"\"\"\r\n" : "Badge %d,%08X,%d\r\n",
                          i, 0x80000000u + static_cast<unsigned>(i), i);
            text += line;
        }
        const std::string file = Folder() + "/badges.csv";
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }();
    return path;
}

// The floor: read the whole file and split it into lines.
size_t ReadAndSplit(const std::string& path) {
    std::string data;
    const int fd = ::open(path.c_str(), O_RDONLY);
    char buffer[65536];
    for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        data.append(buffer, static_cast<size_t>(n));
    if (fd >= 0) ::close(fd);
    size_t lines = 0;
    const std::string_view text(data);
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        benchmark::DoNotOptimize(text.substr(start, end - start));
        ++lines;
        start = end + 1;
    }
    return lines;
}

size_t ReadRows(const std::string& path) {
    CSpreadsheetFile sheet(path, ",", false);
    std::vector<std::string> fields;
    size_t cells = 0;
    for (int32_t row = 1; row <= sheet.GetTotalRows(); ++row) {
        sheet.ReadRow(fields, row);
        cells += fields.size();
    }
    return cells;
}

void Rate(benchmark::State& state) {
    state.counters["rows/s"] = benchmark::Counter(kLines, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ReadAndSplitFloor(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ReadAndSplit(CsvFile()));
    Rate(state);
}
BENCHMARK(BM_ReadAndSplitFloor)->Unit(benchmark::kMillisecond);

void BM_BuildAndReadRows(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ReadRows(CsvFile()));
    Rate(state);
}
BENCHMARK(BM_BuildAndReadRows)->Unit(benchmark::kMillisecond);

void BM_ReadColumn(benchmark::State& state) {
    CSpreadsheetFile sheet(CsvFile(), ",", false);
    std::vector<std::string> column;
    for (auto _ : state) benchmark::DoNotOptimize(sheet.ReadColumn(2, column));
    Rate(state);
}
BENCHMARK(BM_ReadColumn)->Unit(benchmark::kMillisecond);

// Both together, with the ratio of their time to the floor's.
void BM_RowsAndColumnVsFloor(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Clock::duration sheetTime{}, floorTime{};
    std::vector<std::string> column;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(ReadRows(CsvFile()));
        CSpreadsheetFile sheet(CsvFile(), ",", false);
        benchmark::DoNotOptimize(sheet.ReadColumn(2, column));
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(ReadAndSplit(CsvFile()));
        floorTime += Clock::now() - t1;
        sheetTime += t1 - t0;
    }
    Rate(state);
    state.counters["ratio_to_floor"] =
        static_cast<double>(sheetTime.count()) / static_cast<double>(floorTime.count());
}
BENCHMARK(BM_RowsAndColumnVsFloor)->Unit(benchmark::kMillisecond);

// A store of 5,000 badges (RFIDs 0x10000000 + n, none of the list's).
void FillStore(CCache& store) {
    store.CreateRecord("System");
    char neuron[16];
    for (int i = 0; i < 5000; ++i) {
        const uint32_t id = store.CreateRecord("RavikBadge");
        store.SetString(id, "Name", "Stored " + std::to_string(i));
        std::snprintf(neuron, sizeof neuron, "%012X", 0x10000000u + static_cast<unsigned>(i));
        store.SetString(id, "Neuron", neuron);
    }
}

// The import's list: names unique but for one in fifty ("Guest"), RFIDs all new.
const std::string& ImportFile() {
    static const std::string path = [] {
        std::string text;
        char line[96];
        for (int i = 0; i < kLines; ++i) {
            if (i % 50 == 0)
                std::snprintf(line, sizeof line, "Guest,%X\r\n", 0x20000000u + static_cast<unsigned>(i));
            else
                std::snprintf(line, sizeof line, "\"Visitor, %d\",%X\r\n", i,
                              0x20000000u + static_cast<unsigned>(i));
            text += line;
        }
        const std::string file = Folder() + "/import.csv";
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }();
    return path;
}

void BM_ImportFloor(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ReadRows(ImportFile()));
    state.counters["lines/s"] = benchmark::Counter(kLines, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ImportFloor)->Unit(benchmark::kMillisecond);

// The import (open, then every line into the store), with its ratio to the floor.
void BM_ImportCsv(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Clock::duration importTime{}, floorTime{};
    int imported = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto store = std::make_unique<CCache>();
        FillStore(*store);
        state.ResumeTiming();
        const auto t0 = Clock::now();
        Badges::CCsvImport import;
        import.Open(ImportFile());
        imported = import.Run(*store).imported;
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(ReadRows(ImportFile()));
        floorTime += Clock::now() - t1;
        importTime += t1 - t0;
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
    if (imported != kLines) state.SkipWithError("not every line was imported");
    state.counters["lines/s"] = benchmark::Counter(kLines, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["ratio_to_floor"] =
        static_cast<double>(importTime.count()) / static_cast<double>(floorTime.count());
}
BENCHMARK(BM_ImportCsv)->Unit(benchmark::kMillisecond)->Iterations(3);

// Python's csv module reading the file into a list of rows once, in a new interpreter: the
// processor seconds of the read (the interpreter's start not counted); 0 when python3 cannot
// be run.
double PythonCsvSeconds(const std::string& path) {
    const std::string command =
        "python3 -c 'import csv,sys,time\nt=time.process_time()\n"
        "rows=list(csv.reader(open(sys.argv[1],newline=\"\")))\nprint(time.process_time()-t)' " +
        path;
    double seconds = 0;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return 0;
    if (std::fscanf(pipe, "%lf", &seconds) != 1) seconds = 0;
    ::pclose(pipe);
    return seconds;
}

// The thread's processor time so far (a loaded machine stretches wall time, not this).
double ThreadSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// The whole import (open, read, store) of the list into the store; the number of badges made.
// Apart so that its instructions can be counted alone, which a shared machine does not stretch:
//   valgrind --tool=callgrind --toggle-collect='*ImportList*' bench_badges
//       --benchmark_filter=BM_ImportCsvVsPython   (the count over 7 iterations)
//   valgrind --tool=callgrind python3 -c 'import csv,sys
//   rows=list(csv.reader(open(sys.argv[1],newline="")))' import.csv
// less the same without the read line (python's start).
__attribute__((noinline)) int ImportList(CCache& store, const std::string& path) {
    Badges::CCsvImport import;
    import.Open(path);
    return import.Run(store).imported;
}

// The whole import of the 50,000 lines into a store of 5,000 badges against python's csv
// reading the same file, in processor time. Each iteration times both, one after the other, so
// that both meet the same load on a shared machine: ratio_to_python is the median of the
// iterations' ratios, import_ms and python_ms the medians of their times.
void BM_ImportCsvVsPython(benchmark::State& state) {
    std::vector<double> imports, pythons, ratios;
    for (auto _ : state) {
        state.PauseTiming();
        auto store = std::make_unique<CCache>();
        FillStore(*store);
        state.ResumeTiming();
        const double t0 = ThreadSeconds();
        if (ImportList(*store, ImportFile()) != kLines) state.SkipWithError("not every line was imported");
        const double spent = ThreadSeconds() - t0;
        state.PauseTiming();
        store.reset();
        const double python = PythonCsvSeconds(ImportFile());
        if (python <= 0) state.SkipWithError("python3 could not read the file");
        imports.push_back(spent);
        pythons.push_back(python);
        ratios.push_back(spent / python);
        state.ResumeTiming();
    }
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values.empty() ? 0.0 : values[values.size() / 2];
    };
    state.counters["import_ms"] = median(imports) * 1000;
    state.counters["python_ms"] = median(pythons) * 1000;
    state.counters["ratio_to_python"] = median(ratios);
    state.counters["worst_ratio"] = ratios.empty() ? 0.0 : *std::max_element(ratios.begin(), ratios.end());
}
BENCHMARK(BM_ImportCsvVsPython)->Unit(benchmark::kMillisecond)->Iterations(7);

// A 50 MB line of commas between two badge lines, imported in a child process: its wall time
// (the benchmark's) and its peak memory, read with wait4 as /usr/bin/time -v reads it. The line
// is skipped without being split: the import should end within seconds and under 100 MB.
void BM_ImportSeparatorLine(benchmark::State& state) {
    static const std::string path = [] {
        const std::string file = Folder() + "/commas.csv";
        std::ofstream out(file, std::ios::binary);
        out << "Ann,0A\r\n" << std::string(size_t{50} << 20, ',') << "\r\nBob,0B\r\n";
        return file;
    }();
    long peakKb = 0;
    for (auto _ : state) {
        const pid_t child = ::fork();
        if (child == 0) {
            CCache store;
            Badges::CCsvImport import;
            const bool ok = import.Open(path) && import.Run(store).imported == 2;
            ::_exit(ok ? 0 : 1);
        }
        int status = 0;
        struct rusage usage {};
        if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0)
            state.SkipWithError("the import of the separator file failed");
        peakKb = std::max(peakKb, usage.ru_maxrss);
    }
    state.counters["max_rss_MB"] = static_cast<double>(peakKb) / 1024.0;
}
BENCHMARK(BM_ImportSeparatorLine)->Unit(benchmark::kMillisecond)->Iterations(2);

// Add All of 1,000 candidate rows into a store of 5,000 badges (no save: no sheet).
void BM_AddAll(benchmark::State& state) {
    testsupport::CScriptedPrompter prompter;
    for (auto _ : state) {
        state.PauseTiming();
        CCache store;
        FillStore(store);
        RavikNG::CReaderManager manager{store};
        PageContext context{store, manager, prompter};
        auto* dialog = new CAddBadgeDlg(context, nullptr, nullptr);
        for (int i = 0; i < 1000; ++i)
            dialog->Table()->AddRow({std::to_string(0x30000000 + i), "Candidate " + std::to_string(i), {}});
        state.ResumeTiming();
        dialog->OnAddAll();
        state.PauseTiming();
        if (dialog->Table()->GetItemCount() != 0) state.SkipWithError("rows left");
        delete dialog;
        state.ResumeTiming();
    }
    state.counters["rows/s"] = benchmark::Counter(1000, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_AddAll)->Unit(benchmark::kMillisecond)->Iterations(3);

// A store of n badges (generated) with names and RFIDs in shuffled order, in three groups.
void FillBadges(CCache& store, int n) {
    benchsupport::LoadSite(store, Folder() + "/badges-" + std::to_string(n) + ".txt",
                           benchsupport::BadgeSite(n));
}

// One badge added from the enrolment table into a store of n badges (its id checked against every
// record's and every badge's low 32 bits first); the time per add must not grow with n. The first
// look-up after the load, which builds the store's index of the low bits, is made before timing.
void BM_AddOne(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    CCache store;
    FillBadges(store, n);
    uint32_t created = 0;
    Badges::Enrolment::AddCandidate(store, {"7FFFFFFF", "First", {}}, created);
    uint32_t next = 0x40000000;
    for (auto _ : state) {
        const Badges::Enrolment::Candidate candidate{Ravik2::UInt64ToHex12(++next), "New", {}};
        if (Badges::Enrolment::AddCandidate(store, candidate, created) || created == 0)
            state.SkipWithError("not added");
    }
}
BENCHMARK(BM_AddOne)->Arg(5000)->Arg(20000)->Arg(50000)->Unit(benchmark::kMicrosecond);

// The names (column 0) or RFIDs (column 1) of the entries, in entry order.
std::vector<std::string> EntryKeys(CCache& store, const Badges::Lists::CGroupedListForm& form, int column) {
    std::vector<std::string> keys;
    for (const auto& entry : form.Entries().Items()) {
        std::string key;
        store.GetString(entry.record, column == 0 ? "Name" : "Neuron", key);
        keys.push_back(key);
    }
    return keys;
}

// Loading the all-badges group and sorting it (column 0 name, 1 RFID), with the ratio to the
// floor: std::stable_sort of the same keys already in memory.
void BM_LoadAndSort(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int column = static_cast<int>(state.range(1));
    CCache store;
    FillBadges(store, n);
    Badges::Lists::SortState sort;
    Badges::Lists::CGroupedListForm form(store, Badges::BadgeList::Kind(), sort);
    using Clock = std::chrono::steady_clock;
    Clock::duration sortTime{}, floorTime{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        form.LoadMembers(store.GetAllBadgesGroup());
        sort.column = column;
        sort.direction = Badges::Lists::kAscending;
        form.SortEntries();
        const auto t1 = Clock::now();
        state.PauseTiming();
        std::vector<std::string> keys = EntryKeys(store, form, column);
        std::reverse(keys.begin(), keys.end());
        const auto t2 = Clock::now();
        std::stable_sort(keys.begin(), keys.end());
        floorTime += Clock::now() - t2;
        state.ResumeTiming();
        sortTime += t1 - t0;
    }
    state.counters["ratio_to_floor"] =
        static_cast<double>(sortTime.count()) / static_cast<double>(floorTime.count());
}
BENCHMARK(BM_LoadAndSort)->ArgsProduct({{5000, 50000}, {0, 1}})->Unit(benchmark::kMillisecond);

// The find box: a text no badge holds, so every row is scanned; against the floor of an
// upper-case substring scan of the same names in memory.
void BM_Find(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    CCache store;
    FillBadges(store, n);
    Badges::Lists::SortState sort;
    Badges::Lists::CGroupedListForm form(store, Badges::BadgeList::Kind(), sort);
    form.LoadMembers(store.GetAllBadgesGroup());
    const std::vector<std::string> names = EntryKeys(store, form, 0);
    using Clock = std::chrono::steady_clock;
    Clock::duration findTime{}, floorTime{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (form.Find("zzq", 0) >= 0) state.SkipWithError("found");
        const auto t1 = Clock::now();
        int hits = 0;
        std::string upper;
        for (const std::string& name : names) {
            upper.resize(name.size());
            for (size_t i = 0; i < name.size(); ++i)
                upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
            hits += upper.find("ZZQ") != std::string::npos;
        }
        benchmark::DoNotOptimize(hits);
        floorTime += Clock::now() - t1;
        findTime += t1 - t0;
    }
    state.counters["ratio_to_floor"] =
        static_cast<double>(findTime.count()) / static_cast<double>(floorTime.count());
    state.counters["row"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Find)->Arg(5000)->Arg(20000)->Arg(50000)->Unit(benchmark::kMillisecond);

// The sort alone (the group loaded before each), by name or RFID; against std::stable_sort
// of the same keys in the same order.
void BM_Sort(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int column = static_cast<int>(state.range(1));
    CCache store;
    FillBadges(store, n);
    Badges::Lists::SortState sort;
    Badges::Lists::CGroupedListForm form(store, Badges::BadgeList::Kind(), sort);
    using Clock = std::chrono::steady_clock;
    Clock::duration sortTime{}, floorTime{};
    for (auto _ : state) {
        state.PauseTiming();
        form.LoadMembers(store.GetAllBadgesGroup());
        std::vector<std::string> keys = EntryKeys(store, form, column);
        sort.column = column;
        sort.direction = Badges::Lists::kAscending;
        state.ResumeTiming();
        const auto t0 = Clock::now();
        form.SortEntries();
        const auto t1 = Clock::now();
        std::stable_sort(keys.begin(), keys.end());
        floorTime += Clock::now() - t1;
        sortTime += t1 - t0;
    }
    state.counters["ratio_to_floor"] =
        static_cast<double>(sortTime.count()) / static_cast<double>(floorTime.count());
}
BENCHMARK(BM_Sort)->ArgsProduct({{5000, 20000, 50000}, {0, 1}})->Unit(benchmark::kMillisecond);

// The reload of the all-badges group (the list's entries made again from the store).
void BM_Reload(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    CCache store;
    FillBadges(store, n);
    Badges::Lists::SortState sort;
    Badges::Lists::CGroupedListForm form(store, Badges::BadgeList::Kind(), sort);
    for (auto _ : state) form.LoadMembers(store.GetAllBadgesGroup());
    state.counters["row"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Reload)->Arg(5000)->Arg(20000)->Arg(50000)->Unit(benchmark::kMillisecond);

// Ctrl+A and Delete of every badge on the page; the time per badge must not grow with n.
void BM_SelectAllAndDelete(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    testsupport::CScriptedPrompter prompter;
    for (auto _ : state) {
        state.PauseTiming();
        CCache store;
        FillBadges(store, n);
        RavikNG::CReaderManager manager(store);
        auto page = std::make_unique<CBadgePage>(PageContext{store, manager, prompter});
        page->resize(CPropertyPage::kPageSize);
        page->CreatePageWindow();
        page->OnSetActive();
        state.ResumeTiming();
        for (const auto& [key, modifiers] :
             {std::pair{Qt::Key_A, Qt::ControlModifier}, std::pair{Qt::Key_Delete, Qt::NoModifier}}) {
            QKeyEvent press(QEvent::KeyPress, key, modifiers);
            QCoreApplication::sendEvent(page->RecordList(), &press);
        }
        state.PauseTiming();
        if (page->Form().Entries().Size() != 0) state.SkipWithError("badges left");
        page.reset();
        state.ResumeTiming();
    }
    state.counters["time_per_badge"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SelectAllAndDelete)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// 32 groups of the type, each of n / 64 records, chosen; the all-group's entries loaded.
void BM_PickerChecks(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const bool pagers = state.range(1) != 0;
    const std::string type = pagers ? "Ravik ESPA Pager" : "RavikBadge";
    CCache store;
    store.CreateRecord("System");
    const uint32_t all = store.CreateRecord("Group");
    store.SetString(all, "MembersPID", type);
    store.SetInt(all, "IsAll", 1);
    std::vector<uint32_t> groups, records;
    for (int g = 0; g < 32; ++g) {
        groups.push_back(store.CreateRecord("Group"));
        store.SetString(groups.back(), "MembersPID", type);
    }
    for (int i = 0; i < n; ++i) {
        records.push_back(store.CreateRecord(type));
        if (i % 2 == 0) store.AddToGroup(groups[static_cast<size_t>(i / 2) % 32], records.back());
    }
    Badges::Lists::CEntryArray entries;
    for (const uint32_t id : records) entries.Add(id);
    Badges::Lists::CSelection selection(store);
    selection.SetList(groups);
    using Clock = std::chrono::steady_clock;
    Clock::duration checkTime{}, floorTime{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        selection.ApplyFlags(entries);
        const auto t1 = Clock::now();
        state.PauseTiming();
        std::unordered_set<uint32_t> chosen(records.begin(), records.end());
        const auto t2 = Clock::now();
        int hits = 0;
        for (const auto& entry : entries.Items()) hits += static_cast<int>(chosen.count(entry.record));
        benchmark::DoNotOptimize(hits);
        floorTime += Clock::now() - t2;
        state.ResumeTiming();
        checkTime += t1 - t0;
    }
    int checked = 0;
    for (const auto& entry : entries.Items()) checked += static_cast<int>(entry.flag);
    if (checked != (n + 1) / 2) state.SkipWithError("wrong checks");
    state.counters["ratio_to_floor"] =
        static_cast<double>(checkTime.count()) / static_cast<double>(floorTime.count());
}
BENCHMARK(BM_PickerChecks)->Args({50000, 0})->Args({10000, 1})->Unit(benchmark::kMillisecond);

// 50,000 badges in 500 groups; 10 masters with 100 rules (3 badges, 2 groups, a device, a time
// frame) and 100 actions (a device, a time frame) each.
CCache& UsersStore() {
    static CCache store;
    static const bool made = [] {
        using namespace Ravik2;
        store.CreateRecord(RecordType::System);
        std::vector<uint32_t> badges, groups, masters;
        for (int g = 0; g < 500; ++g) groups.push_back(store.CreateRecord(RecordType::Group));
        for (int b = 0; b < 50000; ++b) {
            badges.push_back(store.CreateRecord(RecordType::Badge));
            store.SetString(badges.back(), Key::Neuron, std::to_string(b + 1));
            store.AddToGroup(groups[static_cast<size_t>(b % 500)], badges.back());
        }
        for (int m = 0; m < 10; ++m) masters.push_back(store.CreateRecord(RecordType::RfReader));
        const auto id = [](uint32_t value) { return std::to_string(value); };
        for (int r = 0; r < 1000; ++r) {
            const uint32_t master = masters[static_cast<size_t>(r % 10)];
            const uint32_t rule = store.CreateRecord(RecordType::Trigger),
                           action = store.CreateRecord(RecordType::Output);
            store.SetULong(rule, Key::Master, master);
            store.SetULong(action, Key::Master, master);
            store.SetString(rule, Key::Objects,
                            id(badges[size_t(r * 7 % 50000)]) + " " + id(badges[size_t(r * 13 % 50000)]) +
                                " " + id(badges[size_t(r * 29 % 50000)]) + " " + id(groups[size_t(r % 500)]) +
                                " " + id(groups[size_t(r * 3 % 500)]));
            for (uint32_t record : {rule, action}) {
                store.SetULong(record, Key::Devices, master);
                store.SetString(record, Key::TimeZone, "2");
            }
        }
        return true;
    }();
    (void)made;
    return store;
}

void BM_FindUsersOfAGroup(benchmark::State& state) {
    CCache& store = UsersStore();
    CDWordArray groups;
    store.GetIdsOfType(Ravik2::RecordType::Group, groups);
    const CDWordArray ids = {groups[7]};
    size_t users = 0;
    for (auto _ : state) {
        const std::vector<Ravik2::RecordUser> found = Ravik2::FindUsers(store, ids);
        users = found.size();
        benchmark::DoNotOptimize(Ravik2::UsersQuestion(store, ids, found));
    }
    state.counters["users"] = static_cast<double>(users);
}
BENCHMARK(BM_FindUsersOfAGroup)->Unit(benchmark::kMillisecond);

// The floor: every id field of every rule and action read once.
void BM_FindUsersFloor(benchmark::State& state) {
    CCache& store = UsersStore();
    const char* const keys[] = {"Objects", "Devices", "InputDevices", "EspaPagers", "TimeZone"};
    for (auto _ : state) {
        size_t ids = 0;
        for (const char* type : {Ravik2::RecordType::Trigger, Ravik2::RecordType::Output}) {
            CDWordArray records, list;
            store.GetIdsOfType(type, records);
            for (uint32_t record : records)
                for (const char* key : keys)
                    if (store.GetIdList(record, key, list)) ids += list.size();
        }
        benchmark::DoNotOptimize(ids);
    }
}
BENCHMARK(BM_FindUsersFloor)->Unit(benchmark::kMillisecond);

// One badge added as an installer adds it (the enrolment dialog opened from the badges page, a
// candidate row, Add All, the dialog closed and the page reloaded) and deleted from the page
// (its row selected, Delete, Yes).
void AddAndDeleteOnThePage(CBadgePage& page, testsupport::CScriptedPrompter& prompter, uint32_t serial) {
    page.OnAddRecords();
    CAddBadgeDlg* dialog = page.EnrolmentDialog();
    dialog->Table()->AddRow(
        {Ravik2::UInt64ToHex12(0x40000000u + serial), "Cycle " + std::to_string(serial), {}});
    dialog->OnAddAll();
    dialog->OnClose();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    const int row = page.Form().Entries().Size() - 1;
    page.RecordList()->clearSelection();
    page.RecordList()->selectionModel()->select(page.RecordList()->model()->index(row, 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    prompter.QueueAnswer(Controls::IDYES);
    page.OnDeleteRecords();
    prompter.Clear();
    QCoreApplication::processEvents();
}

// A long run of badges added and deleted through the page on the 5,000-badge site: the heap
// after warm-up cycles (the lists, caches and the store's tables reach their working size) and
// after N cycles more; bytes_per_cycle is the growth per later cycle, ratio the heap after to
// the heap before them. The last-seen tick runs once before (it reads every badge's last-seen
// time) and its timer is stopped, so that what is measured does not depend on the clock.
void BM_PageAddDeleteMemory(benchmark::State& state) {
    const auto warmUp = static_cast<uint32_t>(state.range(0));
    const auto cycles = static_cast<uint32_t>(state.range(1));
    testsupport::CScriptedPrompter prompter;
    double before = 0, after = 0;
    for (auto _ : state) {
        CCache store;
        FillBadges(store, 5000);
        RavikNG::CReaderManager manager(store);
        auto page = std::make_unique<CBadgePage>(PageContext{store, manager, prompter});
        page->resize(CPropertyPage::kPageSize);
        page->CreatePageWindow();
        page->OnSetActive();
        page->LastSeenTimer().stop();
        page->OnTick();
        uint32_t serial = 0;
        while (serial < warmUp) AddAndDeleteOnThePage(*page, prompter, serial++);
        before = benchsupport::HeapInUse();
        while (serial < warmUp + cycles) AddAndDeleteOnThePage(*page, prompter, serial++);
        after = benchsupport::HeapInUse();
        if (page->Form().Entries().Size() != 5000) state.SkipWithError("badges left");
    }
    state.counters["ratio"] = after / before;
    state.counters["bytes_per_cycle"] = (after - before) / cycles;
}
BENCHMARK(BM_PageAddDeleteMemory)
    ->Args({500, 500})
    ->Args({500, 2000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
