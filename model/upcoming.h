#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/datecode.h"

class CEventList;
struct EventEntry;

// One row of the upcoming-events listing, fields in column order.
struct UpcomingRow {
    std::string weekday;     // "Friday"
    std::string month;       // "March"
    std::string dayAndYear;  // "15, 1996"
    std::string years;       // empty for AnnualHideYears
    std::string message;
    std::int32_t image = 0;  // the event type
    const EventEntry* entry = nullptr;  // not owned
};

inline constexpr DateCode kShowAllLimit = 99999999;

// The records whose next occurrence is at most today + warningDays (every record when
// showAll), nearest first. All three date columns come from the next occurrence.
std::vector<UpcomingRow> BuildUpcomingRows(const CEventList& list, DateCode today,
                                           std::int32_t warningDays, bool showAll);
