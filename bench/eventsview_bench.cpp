// The events view's RefreshList in the program's real window, rows built, put into the list
// and painted once, against BuildUpcomingRows alone on the same event list. The goal: the
// refresh with its first paint at most two times building the rows.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include <QTreeView>

#include "app/window/eventsapp.h"
#include "bench/benchevents.h"
#include "document/eventsdoc.h"
#include "model/datecode.h"
#include "model/eventlist.h"
#include "model/upcoming.h"
#include "platform/qt/doctemplate.h"
#include "resources/resource.h"
#include "ui/eventsview.h"
#include "ui/mainframe.h"

namespace {

constexpr DateCode kToday = 20260105;

// The program's window on an event list of count events of every type, all listed (Show All),
// as the start-up makes it.
struct Window {
    CEventsApp app;
    CMainFrame* frame = nullptr;
    CEventsView* view = nullptr;

    explicit Window(std::size_t count) {
        SetTodayForTesting(kToday);
        app.InitNames();
        app.AddDocTemplate(CSingleDocTemplate::For<CEventsDoc, CMainFrame, CEventsView>(IDR_MAINFRAME));
        app.OnFileNew();
        frame = dynamic_cast<CMainFrame*>(app.m_pMainWnd);
        view = dynamic_cast<CEventsView*>(frame->GetActiveView());
        app.m_nWarningDays = 30;
        app.m_bShowAll = 1;

        // Alarms ahead, so every event is listed; no day past the 28th.
        LoadEventRecords(List(), BenchEvents(count, {[](std::size_t) { return 2027; }, 28}), kToday);
    }
    CEventList& List() const { return *dynamic_cast<CEventsDoc*>(frame->GetActiveDocument())->m_pEventList; }
};

void BM_BuildUpcomingRows(benchmark::State& state) {
    Window window(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::vector<UpcomingRow> rows = BuildUpcomingRows(window.List(), kToday, 30, true);
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuildUpcomingRows)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// RefreshList, then the list painted (grab paints the widget as the screen would).
void BM_RefreshListAndPaint(benchmark::State& state) {
    Window window(static_cast<std::size_t>(state.range(0)));
    QTreeView* list = window.view->m_listEvents.GetView();
    const std::size_t listed = BuildUpcomingRows(window.List(), kToday, 30, true).size();
    for (auto _ : state) {
        window.view->RefreshList();
        QPixmap picture = list->grab();
        benchmark::DoNotOptimize(picture.cacheKey());
    }
    if (static_cast<std::size_t>(window.view->m_listEvents.GetItemCount()) != listed)
        state.SkipWithError("the list does not hold every row");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RefreshListAndPaint)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The two above in turn within each iteration, so a machine's drift touches both alike: the
// counters give each one's mean and the ratio of the refresh with its paint to the build.
void BM_RefreshOverBuild(benchmark::State& state) {
    Window window(static_cast<std::size_t>(state.range(0)));
    QTreeView* list = window.view->m_listEvents.GetView();
    using Clock = std::chrono::steady_clock;
    Clock::duration build{}, refresh{};
    for (auto _ : state) {
        const auto start = Clock::now();
        {
            std::vector<UpcomingRow> rows = BuildUpcomingRows(window.List(), kToday, 30, true);
            benchmark::DoNotOptimize(rows.data());
        }
        const auto built = Clock::now();
        window.view->RefreshList();
        QPixmap picture = list->grab();
        benchmark::DoNotOptimize(picture.cacheKey());
        refresh += Clock::now() - built;
        build += built - start;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["build_ms"] = std::chrono::duration<double, std::milli>(build).count() / n;
    state.counters["refresh_ms"] = std::chrono::duration<double, std::milli>(refresh).count() / n;
    state.counters["ratio"] = static_cast<double>(refresh.count()) / static_cast<double>(build.count());
}
BENCHMARK(BM_RefreshOverBuild)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
