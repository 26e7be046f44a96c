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

std::vector<UpcomingRow> BuildUpcomingRows(const CEventList& list, DateCode today,
                                           std::int32_t warningDays, bool showAll) {
    const DateCode limit = showAll ? kShowAllLimit : AddDaysToDateCode(today, warningDays);

    std::vector<UpcomingRow> rows;
    if (showAll) rows.reserve(list.GetCount());

    // The list is sorted by next code, so records sharing a date are neighbours and the three
    // date texts need formatting once per distinct code, not once per row.
    bool haveDate = false;
    DateCode dateOfTexts = 0;
    UpcomingRow texts;
    // Messages were allocated in file order but are read in date order: fetching a few records
    // ahead hides the cache misses that otherwise dominate long lists.
    constexpr int kLookAhead = 8;
    CEventList::const_iterator ahead = list.begin();
    for (int i = 0; i < kLookAhead && ahead != list.end(); ++i) ++ahead;
    for (const EventEntry& entry : list) {
        if (entry.m_nNextCode > limit) break;
        if (ahead != list.end()) {
            __builtin_prefetch(ahead->m_strMessage.data());
            ++ahead;
        }
        if (!haveDate || entry.m_nNextCode != dateOfTexts) {
            texts.weekday = FormatWeekdayName(entry.m_nNextCode);
            texts.month = FormatMonthName(entry.m_nNextCode);
            texts.dayAndYear = FormatDayAndYear(entry.m_nNextCode);
            dateOfTexts = entry.m_nNextCode;
            haveDate = true;
        }
        UpcomingRow& row = rows.emplace_back();
        row.weekday = texts.weekday;
        row.month = texts.month;
        row.dayAndYear = texts.dayAndYear;
        if (entry.m_nType != AnnualHideYears) row.years = YearsFigure(entry);
        row.message = entry.m_strMessage;
        row.image = entry.m_nType;
        row.entry = &entry;
    }
    return rows;
}
