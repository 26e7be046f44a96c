#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bench/benchevents.h"
#include "model/eventlist.h"
#include "model/upcoming.h"

namespace {

constexpr DateCode kToday = 19960601;

// Alarms mostly in the coming year, so they are admitted.
constexpr BenchEventShape kShape{[](std::size_t i) { return 1996 + static_cast<int>(i % 2); }};

std::vector<CEventList::NewEvent> MakeEvents(std::size_t count) { return BenchEvents(count, kShape); }

void BM_BuildUpcomingRowsShowAll(benchmark::State& state) {
    CEventList list;
    LoadEventRecords(list, MakeEvents(static_cast<std::size_t>(state.range(0))), kToday);
    for (auto _ : state) {
        std::vector<UpcomingRow> rows = BuildUpcomingRows(list, kToday, 30, true);
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(list.GetCount()));
}
BENCHMARK(BM_BuildUpcomingRowsShowAll)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The bulk path of reading a file; only the load is timed, not making the input or freeing.
void BM_AddEventsIntoEmpty(benchmark::State& state) {
    const std::vector<std::uint8_t> records = EventRecordBytes(MakeEvents(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) {
        auto list = std::make_unique<CEventList>();
        CArchive ar{std::span<const std::uint8_t>(records)};
        const auto start = std::chrono::steady_clock::now();
        list->Load(ar, kToday);
        const auto stop = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
        benchmark::DoNotOptimize(list->GetCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AddEventsIntoEmpty)->Arg(1000)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond);

// For scale: copying the bytes such a file holds (type, date, length byte, text per record)
// into fresh memory, the floor that reading the file is measured against.
void BM_CopyFileBytes(benchmark::State& state) {
    const std::vector<CEventList::NewEvent> events = MakeEvents(static_cast<std::size_t>(state.range(0)));
    std::size_t size = 0;
    for (const auto& e : events) size += 9 + e.message.size();
    const std::vector<char> file(size, 'x');
    for (auto _ : state) {
        std::vector<char> copy(file.size());
        std::memcpy(copy.data(), file.data(), file.size());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}
BENCHMARK(BM_CopyFileBytes)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
