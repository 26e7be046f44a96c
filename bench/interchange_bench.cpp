// An address book of 10,000 contacts read into event records, and 10,000 events written as
// iCalendar and read back: the import and export a user waits for.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <vector>

#include "bench/benchevents.h"
#include "interchange/interchange.h"

namespace {

constexpr std::size_t kCount = 10000;
// A fixed day instead of the clock's, so the readers get the same "today" on every run. The years
// asked for in Events, 1997 to 2001, all lie after it.
constexpr DateCode kToday = 19960601;

// Contacts in the shapes address books write: 3.0 and 2.1 with quoted-printable, folded
// names, dates with and without a year, phone numbers and addresses around them.
std::string AddressBook(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        // Both numbers keep two digits without padding and form a real date in each month: days
        // run from 10 to 28, months from 10 to 12. Contact 20 gets day 11 and month 12.
        const std::string day = std::to_string(10 + i % 19), month = std::to_string(10 + i % 3);
        if (i % 3 == 0) {
            // The name is spelled in ASCII escapes, =C3=BC being the two UTF-8 bytes of one
            // letter, so the reader has to decode it. As i is a multiple of 3 here, the month is
            // 10 throughout.
            text += "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller" + n +
                    ";J=C3=BCrgen\r\nTEL;CELL:+49 170 " + n + "\r\nBDAY:19" + std::to_string(40 + i % 60) + "-" + month +
                    "-" + day + "\r\nEND:VCARD\r\n";
        } else {
            // The line break followed by one space is a fold inside a word, which unfolding joins
            // to "folded". Every fifth i leaves out the birth year: contact 5 gets "--1215",
            // contact 1 gets "19851111". The anniversary gives these contacts a second date.
            text += "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Smith" + n + ";Anna;;;\r\nFN:Anna Smith" + n +
                    " of the family with a long name that has to be fol\r\n ded\r\nTEL;TYPE=HOME:555-" + n +
                    "\r\nADR;TYPE=HOME:;;1 Main Street;Springfield;;12345;USA\r\nBDAY:" +
                    (i % 5 == 0 ? "--" + month + day : "1985" + month + day) + "\r\nANNIVERSARY:2010-06-" + day +
                    "\r\nEND:VCARD\r\n";
        }
    }
    return text;
}

std::vector<interchange::EventRecord> Events(std::size_t count) {
    std::vector<interchange::EventRecord> events;
    events.reserve(count);
    ForEachBenchEvent(count, {[](std::size_t i) { return static_cast<int>(1997 + i % 5); }, 31},
                      [&](int type, DateCode date, std::string message) {
                          events.push_back({type, date, std::move(message)});
                      });
    return events;
}

// The book is built before the loop, so its making is not timed. The event count outlives the loop
// and goes into a counter, where a change in what the reader accepts shows up beside the time.
void ImportContacts(benchmark::State& state) {
    const std::string book = AddressBook(kCount);
    std::size_t events = 0;
    for (auto _ : state) events = interchange::ReadContactsOrCalendar(book, kToday).events.size();
    state.counters["events"] = static_cast<double>(events);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * book.size()));
}
BENCHMARK(ImportContacts)->Unit(benchmark::kMillisecond);

// The time stamp is a constant, so the writer gets identical input in each iteration and each run.
void ExportEvents(benchmark::State& state) {
    const std::vector<interchange::EventRecord> events = Events(kCount);
    for (auto _ : state) benchmark::DoNotOptimize(interchange::WriteICalendar(events, "19960601T120000Z"));
}
BENCHMARK(ExportEvents)->Unit(benchmark::kMillisecond);

void ImportCalendar(benchmark::State& state) {
    // The writer's own output is the input here, so a change to the writer also changes the bytes
    // this benchmark reads; the rate is worked out from the actual size.
    const std::string calendar = interchange::WriteICalendar(Events(kCount), "19960601T120000Z");
    for (auto _ : state) benchmark::DoNotOptimize(interchange::ReadContactsOrCalendar(calendar, kToday));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * calendar.size()));
}
BENCHMARK(ImportCalendar)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
