#pragma once

#include <cstdint>
#include <vector>

#include "model/datecode.h"
#include "model/eventlist.h"

// Events that fell due while nobody was told: after the day of the last reminder and before
// today. The look back reaches at most daysBack days (the warning days) and never more than
// kMostDaysBack, so a machine left off for years does not bring up every birthday at once.
inline constexpr std::int32_t kMostDaysBack = 366;

// The first day looked at; a day after `to` (so nothing) when nothing can be missed: no last
// reminder yet (0, or not a date), a last reminder today or later (the clock went back), or
// no days to look back over.
struct MissedWindow {
    DateCode from = 0;
    DateCode to = -1;  // the day before today
    bool empty() const { return from > to; }
};
MissedWindow MissedDays(DateCode today, DateCode lastReminded, std::int32_t daysBack);

// Every occurrence inside the window of the list's events and of the alarms the list turned
// away (they passed before today, so reading the file dropped them), as records whose
// m_nNextCode is the missed day (their texts viewing the list's and turnedAway's): oldest first, records of one day in list order, then the
// turned-away alarms in file order. An alarm occurs on its own date only; every other kind on
// the anniversaries of its month and day, as the listing reckons them.
std::vector<EventEntry> MissedOccurrences(const CEventList& list,
                                          const std::vector<CEventList::NewEvent>& turnedAway,
                                          const MissedWindow& window);
