/*
 * Lists the occurrences that fell between the last reminder and today. MissedDays bounds the
 * window, and MissedOccurrences gathers matches from the list and the turned-away alarms, sorted
 * by the day missed.
 */
#include "model/missed.h"

#include <algorithm>

namespace {

bool IsDate(DateCode code) {
    std::int32_t year = 0, month = 0, day = 0;
    SplitDateCode(code, year, month, day);
    return year > 0 && month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

void AddOccurrences(std::vector<EventEntry>& out, std::int32_t type, DateCode dateCode,
                    std::string_view message, const MissedWindow& window) {
    if (type == Alarm) {
        if (dateCode >= window.from && dateCode <= window.to)
            out.push_back({type, dateCode, dateCode, message});
        return;
    }
    // A window of at most 366 days holds a month and day twice at the most.
    DateCode day = NextOccurrence(dateCode, window.from);
    for (int i = 0; i < 3 && day <= window.to; ++i) {
        out.push_back({type, dateCode, day, message});
        // NextOccurrence counts its starting day too, so the search resumes one day later to avoid
        // finding the same day again.
        const DateCode next = NextOccurrence(dateCode, AddDaysToDateCode(day, 1));
        if (next <= day) break;
        day = next;
    }
}

}  // namespace

MissedWindow MissedDays(DateCode today, DateCode lastReminded, std::int32_t daysBack) {
    MissedWindow window;
    if (!IsDate(lastReminded) || lastReminded >= today || daysBack <= 0) return window;
    window.to = AddDaysToDateCode(today, -1);
    // The later start wins: for today 20250310, last reminder 20250301 and 3 days back, the window
    // is 20250307 to 20250309.
    window.from = std::max(AddDaysToDateCode(lastReminded, 1),
                           AddDaysToDateCode(today, -std::min(daysBack, kMostDaysBack)));
    return window;
}

// The results' messages are views, so the list's texts and turnedAway must outlive them.
std::vector<EventEntry> MissedOccurrences(const CEventList& list,
                                          const std::vector<CEventList::NewEvent>& turnedAway,
                                          const MissedWindow& window) {
    std::vector<EventEntry> missed;
    if (window.empty()) return missed;
    for (const EventEntry& entry : list)
        AddOccurrences(missed, entry.m_nType, entry.m_nDateCode, entry.m_strMessage, window);
    // Loading refuses alarms already past, so those arrive through this collection; one that
    // passed while loaded is still in the list.
    for (const CEventList::NewEvent& alarm : turnedAway)
        AddOccurrences(missed, alarm.type, alarm.dateCode, alarm.message, window);
    std::stable_sort(missed.begin(), missed.end(), [](const EventEntry& a, const EventEntry& b) {
        return a.m_nNextCode < b.m_nNextCode;
    });
    return missed;
}
