// The event file through CFile and CArchive, against plain block I/O of the same bytes.
// ReadEventFile and WriteEventFile are the real paths; ReadBytes and WriteBytes are what the
// disk and the page cache cost at best. ParseMemory, ParseRecords and AddEvents split the read
// into its parts, so a slow read shows whether the archive or the list is to blame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "model/datecode.h"
#include "model/eventfile.h"
#include "model/eventlist.h"
#include "tests/support/eventrecords.h"
#include "platform/core/archive.h"
#include "platform/core/file.h"

namespace {

constexpr DateCode kToday = 19960601;
constexpr std::size_t kBlock = std::size_t{1} << 20;

// Messages as people write them: a few words, 5 to 40 characters.
std::string MakeMessage(std::mt19937& rng) {
    static const char* const kWords[] = {"Mum", "Dad", "birthday", "wedding", "anniversary", "call",
                                         "Aunt Rose", "dentist", "card", "Granny", "flowers", "school",
                                         "party", "Tom", "Lucy", "renew passport", "tax", "visit"};
    std::uniform_int_distribution<std::size_t> word(0, std::size(kWords) - 1), target(5, 40);
    const std::size_t length = target(rng);
    std::string text;
    while (text.size() < length) {
        if (!text.empty()) text += ' ';
        text += kWords[word(rng)];
    }
    text.resize(length);
    return text;
}

std::vector<CEventList::NewEvent> MakeEvents(std::size_t count) {
    std::mt19937 rng(static_cast<std::mt19937::result_type>(count));
    std::uniform_int_distribution<int> type(0, 4), year(1920, 2030), month(1, 12), day(1, 28);
    std::vector<CEventList::NewEvent> events;
    events.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        events.push_back({type(rng), year(rng) * 10000 + month(rng) * 100 + day(rng), MakeMessage(rng)});
    return events;
}

// Freeing a list leaves its strings in glibc's fast bins, which the next allocation of a
// larger size merges; without this the first allocation of the next read pays for the freeing.
// (malloc_trim would merge them too, but also hand the pages back, to be faulted in again.)
void FinishFreeing() {
    void* larger = std::malloc(std::size_t{64} << 10);
    benchmark::DoNotOptimize(larger);
    std::free(larger);
}

// One temporary folder for the run, removed at exit.
const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "yorvel-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        std::atexit([] { std::filesystem::remove_all(Folder()); });
        return std::filesystem::path(pattern);
    }();
    return folder;
}

// The records of a size, their file's bytes, the file on disk, and the list as opening that
// file leaves it (so its texts lie in memory in list order, as they do in the program).
struct Corpus {
    std::vector<CEventList::NewEvent> events;
    CEventList list;
    std::vector<std::uint8_t> bytes;
    std::string path;
};

const Corpus& CorpusOf(std::size_t count) {
    static std::map<std::size_t, std::unique_ptr<Corpus>> cache;
    auto& slot = cache[count];
    if (!slot) {
        SetTodayForTesting(kToday);
        slot = std::make_unique<Corpus>();
        slot->events = MakeEvents(count);
        {
            CEventList built;
            LoadEventRecords(built, slot->events, kToday);
            CArchive ar(slot->bytes);
            SerializeEventFile(ar, built);
            ar.Close();
        }
        CArchive in(std::span<const std::uint8_t>(slot->bytes));
        SerializeEventFile(in, slot->list);
        slot->path = (Folder() / ("events-" + std::to_string(count) + ".evt")).string();
        CFile file;
        if (!file.Open(slot->path, CFile::modeCreate | CFile::modeWrite)) std::abort();
        file.Write(slot->bytes.data(), slot->bytes.size());
        file.Close();
    }
    return *slot;
}

void Report(benchmark::State& state, const Corpus& corpus) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus.bytes.size()));
    state.counters["records"] = static_cast<double>(corpus.events.size());
}

void BM_ReadEventFile(benchmark::State& state) {
    const Corpus& corpus = CorpusOf(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto list = std::make_unique<CEventList>();
        CFile file;
        file.Open(corpus.path, CFile::modeRead | CFile::shareDenyWrite);
        CArchive ar(file, CArchive::load);
        SerializeEventFile(ar, *list);
        ar.Close();
        file.Close();
        benchmark::DoNotOptimize(list->GetCount());
        state.PauseTiming();  // freeing the list is not part of reading
        list.reset();
        FinishFreeing();
        state.ResumeTiming();
    }
    Report(state, corpus);
}

void BM_ReadBytes(benchmark::State& state) {
    const Corpus& corpus = CorpusOf(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        CFile file;
        file.Open(corpus.path, CFile::modeRead | CFile::shareDenyWrite);
        std::vector<std::uint8_t> bytes(file.GetLength());
        for (std::size_t at = 0; at < bytes.size();) {
            const std::size_t got = file.Read(bytes.data() + at, std::min(kBlock, bytes.size() - at));
            if (got == 0) break;
            at += got;
        }
        file.Close();
        benchmark::DoNotOptimize(bytes.data());
    }
    Report(state, corpus);
}

void BM_WriteEventFile(benchmark::State& state) {
    Corpus& corpus = const_cast<Corpus&>(CorpusOf(static_cast<std::size_t>(state.range(0))));
    const std::string path = corpus.path + ".out";
    for (auto _ : state) {
        CFile file;
        file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive);
        CArchive ar(file, CArchive::store);
        SerializeEventFile(ar, corpus.list);
        ar.Close();
        file.Close();
    }
    Report(state, corpus);
}

void BM_WriteBytes(benchmark::State& state) {
    const Corpus& corpus = CorpusOf(static_cast<std::size_t>(state.range(0)));
    const std::string path = corpus.path + ".raw";
    for (auto _ : state) {
        CFile file;
        file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive);
        for (std::size_t at = 0; at < corpus.bytes.size(); at += kBlock)
            file.Write(corpus.bytes.data() + at, std::min(kBlock, corpus.bytes.size() - at));
        file.Close();
    }
    Report(state, corpus);
}

// The read without the disk: archive over memory, into a list.
void BM_ParseMemory(benchmark::State& state) {
    const Corpus& corpus = CorpusOf(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto list = std::make_unique<CEventList>();
        CArchive ar(std::span<const std::uint8_t>(corpus.bytes));
        SerializeEventFile(ar, *list);
        benchmark::DoNotOptimize(list->GetCount());
        state.PauseTiming();
        list.reset();
        FinishFreeing();
        state.ResumeTiming();
    }
    Report(state, corpus);
}

// The archive's share of the read: every field of every record from the file, no list.
void BM_ParseRecords(benchmark::State& state) {
    const Corpus& corpus = CorpusOf(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        CFile file;
        file.Open(corpus.path, CFile::modeRead | CFile::shareDenyWrite);
        CArchive ar(file, CArchive::load);
        ar.ReadString();
        ar.ReadByte();
        const std::int32_t count = ar.ReadInt32();
        std::vector<CEventList::NewEvent> events;
        events.reserve(static_cast<std::size_t>(count));
        for (std::int32_t i = 0; i < count; ++i) {
            const std::int32_t type = ar.ReadInt32();
            const DateCode date = ar.ReadInt32();
            events.push_back({type, date, ar.ReadString()});
        }
        benchmark::DoNotOptimize(events.data());
        state.PauseTiming();
        events = {};
        FinishFreeing();
        state.ResumeTiming();
    }
    Report(state, corpus);
}

// The list's share of the read: the same records loaded from memory.
void BM_AddEvents(benchmark::State& state) {
    const Corpus& corpus = CorpusOf(static_cast<std::size_t>(state.range(0)));
    const std::vector<std::uint8_t> records = EventRecordBytes(corpus.events);
    for (auto _ : state) {
        state.PauseTiming();
        auto list = std::make_unique<CEventList>();
        CArchive ar{std::span<const std::uint8_t>(records)};
        state.ResumeTiming();
        list->Load(ar, kToday);
        benchmark::DoNotOptimize(list->GetCount());
        state.PauseTiming();
        list.reset();
        FinishFreeing();
        state.ResumeTiming();
    }
    Report(state, corpus);
}

#define YORVEL_SIZES ->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_ReadEventFile) YORVEL_SIZES;
BENCHMARK(BM_ReadBytes) YORVEL_SIZES;
BENCHMARK(BM_WriteEventFile) YORVEL_SIZES;
BENCHMARK(BM_WriteBytes) YORVEL_SIZES;
BENCHMARK(BM_ParseMemory) YORVEL_SIZES;
BENCHMARK(BM_ParseRecords) YORVEL_SIZES;
BENCHMARK(BM_AddEvents) YORVEL_SIZES;

}  // namespace

BENCHMARK_MAIN();
