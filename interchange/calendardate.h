#pragma once

#include <cstdint>

#include "model/datecode.h"

// Plain proleptic Gregorian arithmetic for the formats' dates, which reach far beyond the C
// time functions' range.
namespace interchange {

struct CivilDate {
    std::int32_t year = 0;
    std::int32_t month = 0;
    std::int32_t day = 0;
};

bool IsLeapYear(std::int32_t year);
std::int32_t DaysInMonth(std::int32_t year, std::int32_t month);
// True when the day exists in that month of that year.
bool IsRealDate(std::int32_t year, std::int32_t month, std::int32_t day);

// The day the listing shows for a code's month and day in the given year: a month or day out
// of range counts as 1, as when a code is made, and a day past the month's end carries into
// the next month (30 February is 2 March, or 1 March in a leap year).
CivilDate ShownDate(std::int32_t year, std::int32_t month, std::int32_t day);

}  // namespace interchange
