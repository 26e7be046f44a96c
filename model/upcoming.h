#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/datecode.h"

class CEventList;
struct EventEntry;

// One row of the upcoming-events listing, fields in column order. A row costs no allocation of
// its own: the names are views of the calendar's static tables, the message a view of the
// record's text, and the two figures are short enough for std::string's inline storage. Like
// entry, the message view is valid only until the list changes.
struct UpcomingRow {
    UpcomingRow() = default;
    // Every field at once, so a list of rows is built in place.
    UpcomingRow(std::string_view weekday_, std::string_view month_, std::string dayAndYear_,
                std::string years_, std::string_view message_, std::int32_t image_,
                const EventEntry* entry_)
        : weekday(weekday_), month(month_), dayAndYear(std::move(dayAndYear_)),
          years(std::move(years_)), message(message_), image(image_), entry(entry_) {}

    std::string_view weekday;  // "Friday"
    std::string_view month;    // "March"
    std::string dayAndYear;    // "15, 1996"; at most 11 characters
    std::string years;         // empty for AnnualHideYears; at most 11 characters
    std::string_view message;  // the record's m_strMessage
    std::int32_t image = 0;    // the event type
    const EventEntry* entry = nullptr;  // not owned
};

// Show all lists every record. A one-time alarm keeps its own date as its next occurrence, and
// the entry dialog takes a year of five digits, so no smaller limit than the largest code will
// do.
inline constexpr DateCode kShowAllLimit = std::numeric_limits<DateCode>::max();

// The years column of a record: empty for AnnualHideYears, otherwise (next occurrence - own
// date) / 10000 as a signed decimal.
std::string UpcomingYears(const EventEntry& entry);

// The records whose next occurrence is at most today + warningDays (every record when
// showAll), nearest first. All three date columns come from the next occurrence.
std::vector<UpcomingRow> BuildUpcomingRows(const CEventList& list, DateCode today,
                                           std::int32_t warningDays, bool showAll);
