#pragma once

// The benchmarks' random event corpus: a file's worth of records of every type, dates over a
// century and messages of 0 to 60 characters (so both short texts kept inside std::string and
// longer ones on the heap). The same seed gives the same records in every benchmark.
#include <cstddef>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "model/eventlist.h"
#include "tests/support/eventrecords.h"

// Where the alarms fall and how far into a month the days run.
struct BenchEventShape {
    // The year of the i-th record when it is an alarm; alarms ahead of today are admitted.
    int (*alarmYear)(std::size_t i);
    int lastDay = 31;
};

// Calls add(type, dateCode, message) for each of count records, in order.
template <class Add>
void ForEachBenchEvent(std::size_t count, const BenchEventShape& shape, Add&& add) {
    std::mt19937 rng(1996);
    std::uniform_int_distribution<int> type(0, 4), year(1920, 2020), month(1, 12), day(1, shape.lastDay),
        length(0, 60);
    for (std::size_t i = 0; i < count; ++i) {
        const int t = type(rng);
        const int y = t == Alarm ? shape.alarmYear(i) : year(rng);
        const int m = month(rng);
        const int d = day(rng);
        std::string message(static_cast<std::size_t>(length(rng)), static_cast<char>('a' + i % 26));
        add(t, y * 10000 + m * 100 + d, std::move(message));
    }
}

// The records as separate strings.
inline std::vector<CEventList::NewEvent> BenchEvents(std::size_t count, const BenchEventShape& shape) {
    std::vector<CEventList::NewEvent> events;
    events.reserve(count);
    ForEachBenchEvent(count, shape, [&](int type, DateCode date, std::string message) {
        events.push_back({type, date, std::move(message)});
    });
    return events;
}
