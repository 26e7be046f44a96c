#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

// A calendar date as one signed integer: year * 10000 + month * 100 + day. Codes compare and
// sort as plain integers. A code's month and day need not exist (19970230 is valid); the
// calendar functions carry an impossible day into the next month as the C library does.
using DateCode = std::int32_t;

// Year below 1000: 0..40 become 2000..2040, other values get 1900 added (once, so -5 is
// 1995); a month outside 1..12 and a day outside 1..31 become 1.
DateCode MakeDateCode(std::int32_t year, std::int32_t month, std::int32_t day);
// Truncating division: a negative code gives parts that are zero or negative.
inline void SplitDateCode(DateCode code, std::int32_t& year, std::int32_t& month, std::int32_t& day) {
    year = code / 10000;
    month = code % 10000 / 100;
    day = code % 100;
}

// Today's local date, or the fixed date set for tests.
DateCode TodayDateCode();
// Tests fix "today"; nullopt returns to the clock.
void SetTodayForTesting(std::optional<DateCode> today);
// Seconds from now until the next local midnight, in [1, 90000]: a day of a daylight-saving
// change is an hour shorter or longer than 24 hours. A midnight that the zone skips counts
// as the first moment of that day.
std::int64_t SecondsToNextLocalMidnight(std::time_t now);
std::int64_t SecondsToNextLocalMidnight();

// Calendar days later (earlier when negative), whatever the time zone does in between. The
// result is the plain code of that date (a year below 1000 is not taken for a two-digit one);
// a date beyond the 32-bit codes gives the largest or smallest code.
DateCode AddDaysToDateCode(DateCode code, std::int32_t days);

// The next anniversary of the code's month and day, counted from today (today itself
// included).
DateCode NextOccurrence(DateCode code);
DateCode NextOccurrence(DateCode code, DateCode today);

// strftime-style patterns (%A %a %B %b %d %m %Y %%; any other is kept as written) with
// English names whatever the locale; empty past 127 characters.
std::string FormatDateCode(DateCode code, const char* pattern);
std::string FormatLongDate(DateCode code);     // "%A - %B %d, %Y"
std::string FormatDayAndYear(DateCode code);   // "%d, %Y"

// The names %A and %B give, as views of static storage that a caller may keep.
std::string_view WeekdayName(DateCode code);
std::string_view MonthName(DateCode code);
