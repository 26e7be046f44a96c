// Filling the report list from the upcoming rows and painting it once, against building those
// rows. The goal: fill and paint cost at most three times BuildUpcomingRows.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QTreeView>

#include "bench/benchevents.h"
#include "model/eventlist.h"
#include "model/upcoming.h"
#include "platform/qt/listctrl.h"

namespace {

constexpr DateCode kToday = 19960601;

// The same records as the listing benchmark, read as the file reader reads them, so the texts
// of neighbouring records are neighbours in memory.
CEventList& ListOf(std::size_t count) {
    static std::size_t madeFor = 0;
    static std::unique_ptr<CEventList> list;
    if (!list || madeFor != count) {
        list = std::make_unique<CEventList>();
        LoadEventRecords(*list, BenchEvents(count, {[](std::size_t i) { return 1996 + static_cast<int>(i % 2); }}),
                         kToday);
        madeFor = count;
    }
    return *list;
}

// A list as the program's window has it: the five columns, about its size on screen.
struct ListWindow {
    QTreeView view;
    CListCtrl list;
    ListWindow() {
        view.resize(511, 200);
        list.SubclassWidget(&view);
        const char* titles[] = {"Day", "Month", "Day, Year", "Years", "Event"};
        const int formats[] = {LVCFMT_LEFT, LVCFMT_LEFT, LVCFMT_RIGHT, LVCFMT_RIGHT, LVCFMT_LEFT};
        const int widths[] = {90, 75, 65, 45, 300};
        for (int i = 0; i < 5; ++i)
            list.InsertColumn(i, titles[i], formats[i], widths[i]);
    }
    // What the view's refresh does with the rows, call for call.
    void Fill(const std::vector<UpcomingRow>& rows) {
        list.DeleteAllItems();
        int n = 0;
        for (const UpcomingRow& row : rows) {
            n = list.InsertItem(n, row.weekday, row.image, reinterpret_cast<LPARAM>(row.entry));
            list.SetItemText(n, 1, row.month);
            list.SetItemText(n, 2, row.dayAndYear);
            if (!row.years.empty())
                list.SetItemText(n, 3, row.years);
            list.SetItemText(n, 4, row.message);
            ++n;
        }
    }
};

void BM_BuildUpcomingRows(benchmark::State& state) {
    const CEventList& list = ListOf(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::vector<UpcomingRow> rows = BuildUpcomingRows(list, kToday, 30, true);
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuildUpcomingRows)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// InsertItem and SetItemText for every row, then one paint of the view (grab, since the view
// lays its rows out only when it paints).
void BM_FillAndPaintList(benchmark::State& state) {
    const std::vector<UpcomingRow> rows =
        BuildUpcomingRows(ListOf(static_cast<std::size_t>(state.range(0))), kToday, 30, true);
    ListWindow window;
    for (auto _ : state) {
        window.Fill(rows);
        QPixmap picture = window.view.grab();
        benchmark::DoNotOptimize(picture.cacheKey());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FillAndPaintList)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The fill alone, ended as a return to the event loop would end it, without the paint.
void BM_FillList(benchmark::State& state) {
    const std::vector<UpcomingRow> rows =
        BuildUpcomingRows(ListOf(static_cast<std::size_t>(state.range(0))), kToday, 30, true);
    ListWindow window;
    for (auto _ : state) {
        window.Fill(rows);
        window.list.FlushChanges();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FillList)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// For scale: painting the filled list again, with nothing to lay out. This floor of any
// paint is what keeps a small list far above three times building its rows.
void BM_PaintFilledList(benchmark::State& state) {
    const std::vector<UpcomingRow> rows =
        BuildUpcomingRows(ListOf(static_cast<std::size_t>(state.range(0))), kToday, 30, true);
    ListWindow window;
    window.Fill(rows);
    window.view.grab();
    for (auto _ : state) {
        QPixmap picture = window.view.grab();
        benchmark::DoNotOptimize(picture.cacheKey());
    }
}
BENCHMARK(BM_PaintFilledList)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
