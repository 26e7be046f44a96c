#include "model/datecode.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <ctime>
#include <limits>

// The calendar is std::chrono's proleptic Gregorian one. Its years reach +-32767 only, while
// a 32-bit code holds years to +-214748 and a sum of days goes further still; the calendar
// repeats every 400 years (146097 days, a whole number of weeks), so a date is taken as the
// same day of an era inside chrono's range plus whole eras. A local midnight plus whole days
// is the same local date plus calendar days, whatever the zone's offsets do in between; only
// "today" needs the C library.

namespace {

namespace chr = std::chrono;

constexpr std::int64_t kEraYears = 400;
constexpr std::int64_t kEraDays = 146097;

constexpr std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

struct Civil {
    std::int64_t year;
    std::int32_t month;  // [1, 12]
    std::int32_t day;    // [1, 31]
};

// Days since 1970-01-01.
Civil CivilFromDays(std::int64_t days) {
    const std::int64_t eras = FloorDiv(days, kEraDays);
    const chr::year_month_day date{chr::sys_days{chr::days{days - eras * kEraDays}}};  // 1970..2369
    return {int{date.year()} + eras * kEraYears, static_cast<std::int32_t>(unsigned{date.month()}),
            static_cast<std::int32_t>(unsigned{date.day()})};
}

// Days since 1970-01-01 of the date the C library's mktime makes of the code's parts: a month
// outside 1..12 carries into the year, a day outside the month carries into the months around.
std::int64_t NormalisedDays(DateCode code) {
    std::int32_t year = 0, month = 0, day = 0;
    SplitDateCode(code, year, month, day);
    const std::int64_t eras = FloorDiv(year, kEraYears);
    // The era's year is in [0, 399] and the parts in [-99, 99], well inside chrono's range.
    const chr::year_month first =
        chr::year{static_cast<int>(year - eras * kEraYears)} / chr::January + chr::months{month - 1};
    const chr::sys_days days = chr::sys_days{first / 1} + chr::days{day - 1};
    return days.time_since_epoch().count() + eras * kEraDays;
}

// Sunday is 0, as in struct tm. Whole eras are whole weeks.
int WeekdayFromDays(std::int64_t days) {
    const std::int64_t inEra = days - FloorDiv(days, kEraDays) * kEraDays;
    return static_cast<int>(chr::weekday{chr::sys_days{chr::days{inEra}}}.c_encoding());
}

constexpr const char* kWeekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};
constexpr const char* kMonths[] = {"January", "February", "March",     "April",
                                   "May",     "June",     "July",      "August",
                                   "September", "October", "November", "December"};

// No 32-bit code has this value, so it stands for the clock.
constexpr std::int64_t kNoFixedToday = std::numeric_limits<std::int64_t>::min();
std::atomic<std::int64_t> g_fixedToday{kNoFixedToday};

// A buffer of 128 characters, as the pattern expansion has always had: longer output is no text.
constexpr std::size_t kFormatLimit = 127;

void AppendNumber(std::string& out, std::int64_t value, int width) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    const auto length = static_cast<int>(result.ptr - digits);
    const int sign = value < 0;
    if (sign) out.push_back('-');
    for (int i = length; i < width; ++i) out.push_back('0');
    out.append(digits + sign, result.ptr);
}

}  // namespace

DateCode MakeDateCode(std::int32_t year, std::int32_t month, std::int32_t day) {
    std::int64_t fullYear = year;
    if (fullYear < 1000) fullYear += fullYear <= 40 ? 2000 : 1900;
    if (month < 1 || month > 12) month = 1;
    if (day < 1 || day > 31) day = 1;
    // Years past +-214748 do not fit; they wrap as 32-bit arithmetic would, without overflow.
    return static_cast<DateCode>((fullYear * 100 + month) * 100 + day);
}

DateCode TodayDateCode() {
    if (const std::int64_t fixed = g_fixedToday.load(std::memory_order_relaxed);
        fixed != kNoFixedToday)
        return static_cast<DateCode>(fixed);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) return MakeDateCode(1970, 1, 1);
    return MakeDateCode(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

void SetTodayForTesting(std::optional<DateCode> today) {
    g_fixedToday.store(today ? std::int64_t{*today} : kNoFixedToday, std::memory_order_relaxed);
}

std::int64_t SecondsToNextLocalMidnight(std::time_t now) {
    constexpr std::int64_t kLongestDay = 25 * 3600;
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) return kLongestDay;
    // The start of tomorrow: mktime carries day 32 into the next month and, with the DST flag
    // left to it, a skipped midnight to the first hour that exists.
    local.tm_mday += 1;
    local.tm_hour = 0;
    local.tm_min = 0;
    local.tm_sec = 0;
    local.tm_isdst = -1;
    const std::time_t midnight = std::mktime(&local);
    if (midnight == static_cast<std::time_t>(-1)) return kLongestDay;
    return std::clamp<std::int64_t>(std::int64_t{midnight} - now, 1, kLongestDay);
}

std::int64_t SecondsToNextLocalMidnight() { return SecondsToNextLocalMidnight(std::time(nullptr)); }

DateCode AddDaysToDateCode(DateCode code, std::int32_t days) {
    // |year| stays below 6.2 million: 214748 from the code plus 2^31 days' worth.
    const Civil sum = CivilFromDays(NormalisedDays(code) + days);
    // The plain code of the sum, without MakeDateCode's two-digit years: year 27 must stay
    // before 2026, not become 2027. year * 10000 + month * 100 + day keeps calendar order
    // for every year, negative ones too; a sum beyond the 32-bit codes becomes the first or
    // last code, so a limit past every date still compares past every date.
    const std::int64_t plain = sum.year * 10000 + sum.month * 100 + sum.day;
    return static_cast<DateCode>(std::clamp<std::int64_t>(
        plain, std::numeric_limits<DateCode>::min(), std::numeric_limits<DateCode>::max()));
}

DateCode NextOccurrence(DateCode code) { return NextOccurrence(code, TodayDateCode()); }

DateCode NextOccurrence(DateCode code, DateCode today) {
    std::int32_t year = 0, month = 0, day = 0;
    std::int32_t todayYear = 0, todayMonth = 0, todayDay = 0;
    SplitDateCode(code, year, month, day);
    SplitDateCode(today, todayYear, todayMonth, todayDay);
    const DateCode candidate = MakeDateCode(todayYear, month, day);
    if (candidate >= today) return candidate;
    return static_cast<DateCode>(std::int64_t{candidate} + 10000);
}

std::string FormatDateCode(DateCode code, const char* pattern) {
    const std::int64_t days = NormalisedDays(code);
    const Civil date = CivilFromDays(days);
    const int weekday = WeekdayFromDays(days);
    const char* weekdayName = kWeekdays[weekday];
    const char* monthName = kMonths[date.month - 1];

    std::string out;
    for (const char* p = pattern; *p != '\0'; ++p) {
        if (*p != '%') {
            out.push_back(*p);
            continue;
        }
        switch (*++p) {
            case 'A': out += weekdayName; break;
            case 'a': out.append(weekdayName, 3); break;
            case 'B': out += monthName; break;
            case 'b': out.append(monthName, 3); break;
            case 'd': AppendNumber(out, date.day, 2); break;
            case 'm': AppendNumber(out, date.month, 2); break;
            case 'Y': AppendNumber(out, date.year, 1); break;
            case '%': out.push_back('%'); break;
            case '\0': --p; out.push_back('%'); break;  // a lone '%' at the end stays as it is
            default:  // a conversion the program never asks for is kept as written
                out.push_back('%');
                out.push_back(*p);
                break;
        }
    }
    if (out.size() > kFormatLimit) return {};
    return out;
}

std::string FormatLongDate(DateCode code) { return FormatDateCode(code, "%A - %B %d, %Y"); }
std::string FormatDayAndYear(DateCode code) { return FormatDateCode(code, "%d, %Y"); }

std::string_view WeekdayName(DateCode code) { return kWeekdays[WeekdayFromDays(NormalisedDays(code))]; }
std::string_view MonthName(DateCode code) { return kMonths[CivilFromDays(NormalisedDays(code)).month - 1]; }
