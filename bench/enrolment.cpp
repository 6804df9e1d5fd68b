// The enrolment dialog's table of heard badges (offscreen, the main of bench/support/qt_main.cpp):
// filling 250 to 4,000 rows from badge reports as the badges page passes them on (the candidate
// question, then the report); one report of a badge that has a row already on a full table; a
// click on the RFID header. The time per row and per report must not grow with the rows, the
// sort's time per n log2 n neither.
// The memory over import and delete cycles: 10,000 badges imported from a CSV file through the
// dialog, then all deleted from the badges page, ten times; the resident size and the heap in use
// after each cycle.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "badges/addbadgedlg.h"
#include "badges/badgeimport.h"
#include "badges/badgepage.h"
#include "badges/groupedlistform.h"
#include "badges/listctrladdbadges.h"
#include "bench/support/heap.h"
#include "bench/support/sites.h"
#include "bench/support/tempfolder.h"
#include "comm/readermanager.h"
#include "controls/prompter.h"
#include "core/cache.h"
#include "core/records.h"
#include "tests/support/scripted_prompter.h"

namespace {

using benchsupport::Folder;

// A site with one RF reader master and its slave, no badges: the dialog may listen.
struct Site {
    Site() {
        for (const char* type : Ravik2::kDeviceTypeNames) store.AddTypeName(type);
        benchsupport::LoadSite(store, Folder() + "/enrolment.txt", benchsupport::ReportingSite(0));
    }
    testsupport::CScriptedPrompter prompter;
    CCache store;
    RavikNG::CReaderManager manager{store};
    PageContext Context() { return PageContext{store, manager, prompter}; }
};

// An open, listening dialog on the site.
std::unique_ptr<CAddBadgeDlg> ListeningDialog(Site& site) {
    auto dialog = std::make_unique<CAddBadgeDlg>(site.Context(), nullptr, nullptr);
    dialog->show();
    dialog->OnListen();
    return dialog;
}

// The k-th badge's report, heard by "All Readers"; the ids are spread so that the RFID order is
// not the report order.
RavikNG::BadgeEvent Report(uint32_t k) {
    RavikNG::BadgeEvent event;
    event.badgeId = 0x20000000u + (k * 7919u) % 1000003u;
    event.buttons = 1;
    return event;
}

// A report as the badges page passes it on: the candidate question, then the report.
void Hear(CAddBadgeDlg& dialog, const RavikNG::BadgeEvent& event) {
    benchmark::DoNotOptimize(dialog.HasCandidate(event));
    dialog.OnBadgeHeard(event);
}

void Fill(CAddBadgeDlg& dialog, int rows) {
    for (int k = 0; k < rows; ++k) Hear(dialog, Report(static_cast<uint32_t>(k)));
}

// n reports of new badges into an empty table: every report becomes a row.
void BM_FillFromReports(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Site site;
    for (auto _ : state) {
        state.PauseTiming();
        auto dialog = ListeningDialog(site);
        state.ResumeTiming();
        Fill(*dialog, n);
        state.PauseTiming();
        const bool whole = dialog->Table()->GetItemCount() == n;
        dialog.reset();
        if (!whole) {
            state.SkipWithError("rows missing");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["time_per_row"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FillFromReports)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(3);

// One report of a badge that has a row already, on a table of n rows.
void BM_ReportOfACandidate(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Site site;
    auto dialog = ListeningDialog(site);
    Fill(*dialog, n);
    const RavikNG::BadgeEvent event = Report(static_cast<uint32_t>(n / 2));
    for (auto _ : state) Hear(*dialog, event);
    if (dialog->Table()->GetItemCount() != n) state.SkipWithError("rows changed");
}
BENCHMARK(BM_ReportOfACandidate)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);

// A click on the RFID header of a table of n rows (each click reverses the order).
void BM_SortByRfidHeader(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Site site;
    auto dialog = ListeningDialog(site);
    Fill(*dialog, n);
    QHeaderView* header = dialog->Table()->horizontalHeader();
    for (auto _ : state) emit header->sectionClicked(CListCtrlAddBadges::kRfid);
    if (dialog->Table()->GetItemCount() != n) state.SkipWithError("rows changed");
    const double nLogN = n * std::log2(static_cast<double>(n));
    state.counters["time_per_nlogn"] = benchmark::Counter(
        nLogN, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SortByRfidHeader)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

// The badge list the import reads: n badges with new RFIDs, names unique.
std::string ImportList(int n) {
    const std::string path = Folder() + "/import-" + std::to_string(n) + ".csv";
    std::ofstream out(path, std::ios::binary);
    for (int k = 0; k < n; ++k)
        out << "Imported " << k << ',' << std::hex << (0x50000000 + k) << std::dec << "\r\n";
    return path;
}

// The resident size in bytes.
double ResidentBytes() {
    long pages = 0, resident = 0;
    if (std::FILE* file = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(file, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(file);
    }
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE));
}

// One cycle: the dialog opened from the page, the list imported (Yes to the question, OK to the
// summary), the dialog closed; then Ctrl+A and Delete (Yes) of every badge on the page.
bool ImportAndDelete(CBadgePage& page, testsupport::CScriptedPrompter& prompter, const std::string& list) {
    page.OnAddRecords();
    CAddBadgeDlg* dialog = page.EnrolmentDialog();
    if (!dialog) return false;
    prompter.QueueFile(list);
    prompter.QueueAnswer(Controls::IDYES);
    dialog->OnImport();
    using State = Badges::CBadgeImport::State;
    while (dialog->Importer() && dialog->Importer()->GetState() != State::Done &&
           dialog->Importer()->GetState() != State::Failed)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const bool imported = dialog->Importer() && dialog->Importer()->GetState() == State::Done;
    dialog->OnClose();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    prompter.QueueAnswer(Controls::IDYES);
    for (const auto& [key, modifiers] :
         {std::pair{Qt::Key_A, Qt::ControlModifier}, std::pair{Qt::Key_Delete, Qt::NoModifier}}) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(page.RecordList(), &press);
    }
    QCoreApplication::processEvents();
    prompter.Clear();
    return imported && page.Form().Entries().Size() == 0;
}

// Ten cycles of 10,000 badges imported and deleted: the resident size (rss_N) and the heap in use
// (heap_N) after cycle N, in MB, and the growth per cycle over the last five, which should be
// about none: what a cycle leaves behind (the style's pixmaps of the closed dialog, free room
// the allocator keeps) must not add up.
void BM_ImportDeleteCycles(benchmark::State& state) {
    const std::string list = ImportList(10000);
    for (auto _ : state) {
        auto site = std::make_unique<Site>();
        auto page = std::make_unique<CBadgePage>(site->Context());
        page->resize(CPropertyPage::kPageSize);
        page->CreatePageWindow();
        page->OnSetActive();
        page->LastSeenTimer().stop();
        std::vector<double> rss, heap;
        for (int cycle = 1; cycle <= 10; ++cycle) {
            if (!ImportAndDelete(*page, site->prompter, list)) {
                state.SkipWithError("a cycle failed");
                break;
            }
            rss.push_back(ResidentBytes() / 1e6);
            heap.push_back(benchsupport::HeapInUse() / 1e6);
            state.counters["rss_" + std::to_string(cycle)] = rss.back();
            state.counters["heap_" + std::to_string(cycle)] = heap.back();
        }
        if (rss.size() == 10) {
            state.counters["rss_MB_per_cycle_last5"] = (rss[9] - rss[4]) / 5;
            state.counters["heap_KB_per_cycle_last5"] = (heap[9] - heap[4]) * 1000 / 5;
        }
    }
}
BENCHMARK(BM_ImportDeleteCycles)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
