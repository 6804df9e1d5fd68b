// The transparent list over an owner-data model of 500 and of 50,000 rows: a full repaint and
// one scroll step. Neither may grow with the row count: the list asks only for the rows it draws
// (the "texts" counter is the model's text requests per iteration).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>
#include <QScrollBar>
#include <cstdlib>

#include "controls/ownerdatamodel.h"
#include "controls/transparentlist.h"

namespace {

class BadgeRows : public COwnerDataModel {
public:
    BadgeRows() : COwnerDataModel({"Name", "Id", "Group"}) {}
    mutable long requests = 0;

protected:
    QString ItemText(int row, int column) const override {
        ++requests;
        return QStringLiteral("Badge %1 / %2").arg(row).arg(column);
    }
    int RowState(int row) const override { return row % 3 == 0 ? 1 : 0; }
};

struct ListUnderTest {
    explicit ListUnderTest(int rows) : page(&sheet), list(*new CTransparentListCtrl(&page)) {
        sheet.resize(800, 600);
        page.setGeometry(0, 0, 800, 600);
        list.setGeometry(20, 40, 500, 400);
        list.SetTransparent(true);
        list.SetCheckBoxes(true);
        list.SetRowHeight(20);
        list.setModel(&model);
        model.SetItemCount(rows);
        list.setColumnWidth(0, 200);
        list.setColumnWidth(1, 120);
        list.setColumnWidth(2, 140);
        list.selectRow(rows / 2);
        list.scrollTo(model.index(rows / 2, 0));
        target = QPixmap(list.viewport()->size());
        list.viewport()->render(&target);  // the background is composed once, outside the timing
    }
    void Paint() { list.viewport()->render(&target); }

    QWidget sheet;
    BadgeRows model;
    QWidget page;
    CTransparentListCtrl& list;  // owned by the page
    QPixmap target;
};

void BM_ListFullRepaint(benchmark::State& state) {
    ListUnderTest t(static_cast<int>(state.range(0)));
    t.model.requests = 0;
    for (auto _ : state) t.Paint();
    state.counters["texts"] = benchmark::Counter(static_cast<double>(t.model.requests) / state.iterations());
}
BENCHMARK(BM_ListFullRepaint)->Arg(500)->Arg(50000)->Unit(benchmark::kMicrosecond);

void BM_ListScrollStep(benchmark::State& state) {
    ListUnderTest t(static_cast<int>(state.range(0)));
    QScrollBar* bar = t.list.verticalScrollBar();
    t.model.requests = 0;
    bool down = true;
    for (auto _ : state) {
        bar->triggerAction(down ? QAbstractSlider::SliderSingleStepAdd
                                : QAbstractSlider::SliderSingleStepSub);
        down = !down;
        t.Paint();
    }
    state.counters["texts"] = benchmark::Counter(static_cast<double>(t.model.requests) / state.iterations());
}
BENCHMARK(BM_ListScrollStep)->Arg(500)->Arg(50000)->Unit(benchmark::kMicrosecond);

}  // namespace

// main: bench/support/qt_main.cpp
