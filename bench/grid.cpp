// The editable grid in the shape of the ESPA rule table (seven columns, three cell buttons per
// row, no row limit) at 50 and 500 rows: filling it, scrolling through it step by step, and
// deleting row 0 (every later row's controls move up). The "row" counters are the time per row
// (per scroll step for the scroll); none may grow with the row count.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <cstdlib>
#include <memory>

#include "controls/listctrlex.h"
#include "controls/listexiconbutton.h"
#include "tests/support/scripted_prompter.h"

namespace {

class CBenchTable : public CListCtrlEx {
public:
    explicit CBenchTable(Controls::IShellPrompter& prompter) : CListCtrlEx(prompter) {
        InitList();
        const char* headings[] = {"Name", "Event", "Event Data", "Device", "Time Frame", "Badges", "Pagers"};
        for (int column = 0; column < 7; ++column) InsertColumn(column, headings[column], 100);
        m_icon = QImage(24, 24, QImage::Format_ARGB32);
        m_icon.fill(QColor(40, 90, 200));
    }
    void ResizeColumns() override {}
    void OnCellClick(int, int, int, int, const CCellRect&) override {}
    void DrawCell(int, int column, const CCellRect& cell, bool, QPainter& painter) override {
        if (column < 4) painter.drawPixmap(cell.right - 10, cell.top, m_markerImage);
    }
    bool HasCellToolTip(int column) override { return column == 0 || column == 3; }
    void CreateRowControls(int row) override {
        for (int column = 4; column < 7; ++column) {
            auto* button = new CListEXIconButton(this);
            button->SetIcon(m_icon);
            SetCellWidget(row, column, button);
        }
    }
    void AddRow(int n) {
        const int row = InsertItem(GetItemCount(), QStringLiteral("Rule %1").arg(n));
        CreateRowControls(row);
        SetItemText(row, 1, QStringLiteral("Button1"));
        SetItemText(row, 3, QStringLiteral("Pager interface,Reader %1").arg(n));
        SetItemData(row, static_cast<uint32_t>(n));
    }

private:
    QImage m_icon;
};

struct Page {
    Page() {
        window.resize(800, 500);
        table = new CBenchTable(prompter);
        table->setParent(&window);
        table->setGeometry(10, 10, 760, 460);
        window.show();
        QApplication::processEvents();
    }
    void Fill(int rows) {
        for (int n = 0; n < rows; ++n) table->AddRow(n);
        QApplication::processEvents();
    }
    // Paints the rows in view at once, as the window system would have them painted.
    void Paint() { table->viewport()->repaint(); }

    testsupport::CScriptedPrompter prompter;
    QWidget window;
    CBenchTable* table = nullptr;  // owned by the window
};

benchmark::Counter PerRow(int rows) {
    return benchmark::Counter(rows,
                              benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_GridFill(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto page = std::make_unique<Page>();
        state.ResumeTiming();
        page->Fill(rows);
        page->Paint();
        state.PauseTiming();
        page.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["row"] = PerRow(rows);
}
BENCHMARK(BM_GridFill)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

// From the top to the bottom one step at a time, each step painted. Each step brings one more
// row into view, so the time per row is the time per step.
void BM_GridScrollThrough(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    Page page;
    page.Fill(rows);
    QScrollBar* bar = page.table->verticalScrollBar();
    const int steps = bar->maximum();
    for (auto _ : state) {
        bar->setValue(0);
        while (bar->value() < bar->maximum()) {
            bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            page.Paint();
        }
    }
    state.counters["row"] = PerRow(steps);
}
BENCHMARK(BM_GridScrollThrough)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_GridDeleteRowZero(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    Page page;
    page.Fill(rows);
    int next = rows;
    for (auto _ : state) {
        page.table->DeleteItem(0);
        QApplication::processEvents();
        page.Paint();
        state.PauseTiming();
        page.table->AddRow(next++);  // back to the same row count
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["row"] = PerRow(rows);
}
BENCHMARK(BM_GridDeleteRowZero)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace

// main: bench/support/qt_main.cpp
