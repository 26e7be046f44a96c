// The events view's RefreshList in the program's real window, rows built, put into the list
// and painted once, against BuildUpcomingRows alone on the same event list. The goal: the
// refresh with its first paint at most three times building the rows.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include <QTreeView>

#include "app/eventsapp.h"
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

        std::mt19937 rng(1996);
        std::uniform_int_distribution<int> type(0, 4), year(1920, 2020), month(1, 12), day(1, 28), length(0, 60);
        CEventList::Batch batch;
        batch.Reserve(count, count * 30);
        for (std::size_t i = 0; i < count; ++i) {
            const int t = type(rng);
            const int y = t == Alarm ? 2027 : year(rng);  // alarms ahead, so every event is listed
            batch.Add(t, y * 10000 + month(rng) * 100 + day(rng),
                      std::string(static_cast<std::size_t>(length(rng)), static_cast<char>('a' + i % 26)));
        }
        List().AddEvents(std::move(batch), kToday);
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

}  // namespace
