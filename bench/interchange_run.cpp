// One import or export, for /usr/bin/time -v: the reader's and the writer's time and peak
// memory on generated sources (bench/interchange_inputs.py writes them).
//
//   bench_interchange_run import FILE        reads FILE as an address book or a calendar
//   bench_interchange_run export COUNT OUT   writes COUNT events as iCalendar to OUT
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "bench/benchevents.h"
#include "interchange/interchange.h"

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    const auto start = std::chrono::steady_clock::now();
    auto report = [&](const std::string& what) {
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::cerr << what << " in " << ms << " ms\n";
    };
    if (mode == "import" && argc == 3) {
        std::ifstream in(argv[2], std::ios::binary | std::ios::ate);
        std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
        in.seekg(0);
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        const interchange::ImportResult r = interchange::ReadContactsOrCalendar(bytes, 19960601);
        report(std::to_string(r.events.size()) + " events, " + std::to_string(r.unreadable) + " unreadable" +
               (r.tooDeep ? ", refused as nested too deep" : ""));
        return 0;
    }
    if (mode == "export" && argc == 4) {
        std::vector<interchange::EventRecord> events;
        ForEachBenchEvent(std::strtoul(argv[2], nullptr, 10),
                          {[](std::size_t i) { return static_cast<int>(1997 + i % 5); }, 31},
                          [&](int type, DateCode date, std::string message) {
                              events.push_back({type, date, std::move(message)});
                          });
        std::ofstream(argv[3], std::ios::binary) << interchange::WriteICalendar(events, "19960601T120000Z");
        report(std::to_string(events.size()) + " events written");
        return 0;
    }
    std::cerr << "usage: bench_interchange_run import FILE | export COUNT OUT\n";
    return 2;
}
