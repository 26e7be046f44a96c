#include "model/upcoming.h"

#include <charconv>

#include "model/eventlist.h"

namespace {

// (next - own date) / 10000 in 32-bit arithmetic: the difference wraps as it always has for
// codes far apart, but without signed overflow; the division truncates toward zero.
std::string YearsFigure(const EventEntry& entry) {
    const auto difference =
        static_cast<std::int32_t>(std::int64_t{entry.m_nNextCode} - entry.m_nDateCode);
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, difference / 10000);
    return std::string(digits, result.ptr);
}

}  // namespace

std::string UpcomingYears(const EventEntry& entry) {
    return entry.m_nType != AnnualHideYears ? YearsFigure(entry) : std::string();
}

std::vector<UpcomingRow> BuildUpcomingRows(const CEventList& list, DateCode today,
                                           std::int32_t warningDays, bool showAll) {
    const DateCode limit = showAll ? kShowAllLimit : AddDaysToDateCode(today, warningDays);

    std::vector<UpcomingRow> rows;
    // Sized once: growing would hold the old rows and the new at the same time.
    std::size_t due = 0;
    for (auto it = list.begin(); it != list.end() && it->m_nNextCode <= limit; ++it) ++due;
    rows.reserve(due);

    // The list is sorted by next code, so records sharing a date are neighbours and the three
    // date texts need the calendar once per distinct code, not once per row.
    bool haveDate = false;
    DateCode dateOfTexts = 0;
    std::string_view weekday, month;
    std::string dayAndYear;
    for (const EventEntry& entry : list) {
        if (entry.m_nNextCode > limit) break;
        // An alarm whose day is over: a window that ran past midnight keeps it with the file's
        // events, but it is due no more.
        if (entry.m_nType == Alarm && entry.m_nNextCode < today) continue;
        if (!haveDate || entry.m_nNextCode != dateOfTexts) {
            weekday = WeekdayName(entry.m_nNextCode);
            month = MonthName(entry.m_nNextCode);
            dayAndYear = FormatDayAndYear(entry.m_nNextCode);
            dateOfTexts = entry.m_nNextCode;
            haveDate = true;
        }
        // Each field built in place: a default row first would cost a clearing store per row.
        rows.emplace_back(weekday, month, dayAndYear, UpcomingYears(entry), entry.m_strMessage,
                          entry.m_nType, &entry);
    }
    return rows;
}
