// Writes the export of a set of awkward events and, for each event in the same order, the
// dates the listing shows for it in each of the ten years from FIRST_YEAR on: the expectation
// an independent iCalendar reader is checked against.
//
//   write_sample_export OUT.ics OUT.expected FIRST_YEAR
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "interchange/interchange.h"
#include "model/datecode.h"

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    const int firstYear = std::atoi(argv[3]);
    const std::vector<interchange::EventRecord> events = {
        {0, 19600315, "Plain birthday"},
        {0, 19920229, "Born on a leap day"},
        {1, 19970229, "29 February of a common year"},
        {3, 20000230, "Thirtieth of February"},
        {4, 19960231, "Thirty-first of February"},
        {0, 19800431, "Thirty-first of April"},
        {1, 19800631, "Thirty-first of June"},
        {3, 19800931, "Thirty-first of September"},
        {4, 19801131, "Thirty-first of November"},
        {0, 19801231, "New Year's Eve"},
        {1, 19800101, "New Year's Day"},
        {4, 19961399, "Damaged code"},
        {0, static_cast<DateCode>(firstYear + 5) * 10000 + 704, "Year still to come"},
        {2, static_cast<DateCode>(firstYear + 2) * 10000 + 229, "Alarm on a 29 February"},
        {2, static_cast<DateCode>(firstYear + 1) * 10000 + 1225, "Alarm"},
        {0, 19800101, "Caf\xE9 in Windows-1252"},
    };
    const std::string stamp = std::to_string(firstYear) + "0101T000000Z";
    std::ofstream ics(argv[1], std::ios::binary);
    ics << interchange::WriteICalendar(events, stamp);
    std::ofstream expected(argv[2]);
    for (const interchange::EventRecord& e : events) {
        std::string line;
        for (int year = firstYear; year < firstYear + 10; ++year) {
            const DateCode shown = e.type == 2 ? e.dateCode : NextOccurrence(e.dateCode, year * 10000 + 101);
            const DateCode day = AddDaysToDateCode(shown, 0);  // the day the listing prints
            if (day / 10000 != year) continue;
            char text[32];
            std::snprintf(text, sizeof text, " %04d-%02d-%02d", day / 10000, day / 100 % 100, day % 100);
            line += text;
        }
        expected << (line.empty() ? "" : line.substr(1)) << '\n';
    }
    return ics && expected ? 0 : 1;
}
