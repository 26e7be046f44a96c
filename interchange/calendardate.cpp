/*
 * Gregorian date arithmetic on plain integers: the leap-year rule feeds the month lengths, which
 * decide both whether a date is real and where a day past the month's end lands.
 */
#include "interchange/calendardate.h"

namespace interchange {

bool IsLeapYear(std::int32_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

std::int32_t DaysInMonth(std::int32_t year, std::int32_t month) {
    static constexpr std::int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The 0 makes IsRealDate refuse every day of a month out of range.
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsRealDate(std::int32_t year, std::int32_t month, std::int32_t day) {
    return day >= 1 && day <= DaysInMonth(year, month);
}

CivilDate ShownDate(std::int32_t year, std::int32_t month, std::int32_t day) {
    if (month < 1 || month > 12) month = 1;
    if (day < 1 || day > 31) day = 1;
    const std::int32_t length = DaysInMonth(year, month);
    // One carry is enough: day is at most 31 and length at least 28, so 31 February 1999 becomes 3
    // March.
    if (day > length) {
        day -= length;
        if (++month > 12) {
            month = 1;
            ++year;
        }
    }
    return {year, month, day};
}

}  // namespace interchange
