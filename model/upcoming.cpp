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

DateCode UpcomingLimit(DateCode today, std::int32_t warningDays, bool showAll) {
    return showAll ? kShowAllLimit : AddDaysToDateCode(today, warningDays);
}

std::vector<UpcomingRow> BuildUpcomingRows(const CEventList& list, DateCode today,
                                           std::int32_t warningDays, bool showAll) {
    std::vector<UpcomingRow> rows;
    // Sized once: growing would hold the old rows and the new at the same time.
    std::size_t due = 0;
    ForEachUpcoming<false>(list, today, warningDays, showAll, [&](const EventEntry&) { ++due; });
    rows.reserve(due);
    UpcomingDates dates;
    // The rows view the messages; their bytes are read when a row is shown.
    ForEachUpcoming<false>(list, today, warningDays, showAll, [&](const EventEntry& entry) {
        dates.Take(entry.m_nNextCode);
        // Each field built in place: a default row first would cost a clearing store per row.
        rows.emplace_back(dates.weekday, dates.month, dates.dayAndYear, UpcomingYears(entry), entry.m_strMessage,
                          entry.m_nType, &entry);
    });
    return rows;
}

std::string_view EventKindName(std::int32_t type) {
    switch (type) {
        case Birthday: return "birthday";
        case Anniversary: return "anniversary";
        case Alarm: return "alarm";
        case AnnualHideYears:
        case AnnualShowYears: return "annual event";
        default: return "event";
    }
}

std::string DueSpanText(std::int32_t warningDays) {
    if (warningDays <= 0) return "today";
    if (warningDays == 1) return "today or tomorrow";
    return "in the next " + std::to_string(warningDays) + " days";
}

std::string NothingDueText(std::int32_t warningDays, bool showAll) {
    if (showAll) return "No events.";
    if (warningDays < 0) return "No events: the warning days are " + std::to_string(warningDays) + ".";
    return "No events " + DueSpanText(warningDays) + ".";
}
