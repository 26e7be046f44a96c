#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/datecode.h"
#include "model/eventlist.h"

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

// The latest next occurrence listed.
DateCode UpcomingLimit(DateCode today, std::int32_t warningDays, bool showAll);

// Calls visit(entry) for each record listed: those whose next occurrence is at most the limit,
// nearest first, save an alarm whose day is over (a window that ran past midnight keeps it
// with the file's events, but it is due no more). kReadsMessages: whether visit reads the
// messages' bytes, or only the records.
template <bool kReadsMessages = true, class Visit>
void ForEachUpcoming(const CEventList& list, DateCode today, std::int32_t warningDays, bool showAll,
                     Visit&& visit) {
    const DateCode limit = UpcomingLimit(today, warningDays, showAll);
    // A file not saved in list order keeps its records and texts in its own order, so each
    // row would wait for memory: the record 16 rows ahead and the text 8 ahead are asked for
    // early (a listing of 10^6 such events took three times as long without).
    auto record = list.begin(), text = list.begin();
    for (int i = 0; i < 16 && record != list.end(); ++i) ++record;
    for (int i = 0; i < 8 && text != list.end(); ++i) ++text;
    for (const EventEntry& entry : list) {
        if (record != list.end()) __builtin_prefetch(&*record++);
        if (kReadsMessages && text != list.end()) __builtin_prefetch((text++)->m_strMessage.data());
        if (entry.m_nNextCode > limit) break;
        if (entry.m_nType == Alarm && entry.m_nNextCode < today) continue;
        visit(entry);
    }
}

// The three date texts of a next occurrence. The listing is sorted by next code, so records
// sharing a date are neighbours and the calendar is asked once per distinct code, not per row.
class UpcomingDates {
public:
    void Take(DateCode code) {
        if (m_bHave && code == m_nCode) return;
        weekday = WeekdayName(code);
        month = MonthName(code);
        dayAndYear = FormatDayAndYear(code);
        m_nCode = code;
        m_bHave = true;
    }
    std::string_view weekday, month;
    std::string dayAndYear;

private:
    bool m_bHave = false;
    DateCode m_nCode = 0;
};

// The records ForEachUpcoming visits, as rows. All three date columns come from the next
// occurrence.
std::vector<UpcomingRow> BuildUpcomingRows(const CEventList& list, DateCode today,
                                           std::int32_t warningDays, bool showAll);

// The kind of an event in words, as its picture shows it: "birthday", "anniversary", "alarm",
// "annual event" (with or without its years); "event" for a type no dialog offers.
std::string_view EventKindName(std::int32_t type);

// The days a listing of warningDays (0 or more) reaches, as the end of a sentence: "today",
// "today or tomorrow", "in the next 30 days".
std::string DueSpanText(std::int32_t warningDays);

// What an empty listing says: "No events in the next 30 days.", "No events today or
// tomorrow.", "No events today." or, for a count below 0, that nothing can be listed.
std::string NothingDueText(std::int32_t warningDays, bool showAll);
