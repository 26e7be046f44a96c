/*
 * Pins down the arithmetic and the text of date codes, integers built as year * 10000 + month *
 * 100 + day, including codes whose month or day does not exist. Many tests walk a table of cases;
 * the wider sweeps compare against a reference instead. One reference is the C library, reached
 * through LibraryMidnight and LibraryFormat; the other is the arithmetic in namespace before,
 * which also covers years the library cannot. The tests that fix today or change the locale put it
 * back themselves, because both are shared by the whole process.
 */
#include "model/datecode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <limits>
#include <locale.h>
#include <string>
#include <vector>

#include "tests/support/testenv.h"

namespace {

// The ends of the range serve both as date codes and as numbers of days to add.
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// The C library as the reference for a date's normalisation, under whatever TZ is set.
struct LibraryDate {
    // Stays false when the library cannot represent the date. The tm is then not a result, so
    // callers check this first.
    bool ok = false;
    std::tm tm{};
};

// Splits the code and lets mktime carry impossible months and days. The days are added as 86400
// seconds each, which is right only in a zone whose clock never changes; the tests that use this
// set UTC first.
LibraryDate LibraryMidnight(DateCode code, std::int64_t plusDays) {
    std::int32_t year = 0, month = 0, day = 0;
    SplitDateCode(code, year, month, day);
    std::tm start{};
    // A tm counts years from 1900 and months from 0, so month 0 of a code becomes -1, which mktime
    // carries to December of the year before.
    start.tm_year = year - 1900;
    start.tm_mon = month - 1;
    start.tm_mday = day;
    start.tm_isdst = -1;
    LibraryDate result;
    const std::time_t t = std::mktime(&start);
    // The error value is also a valid time, one second before 1970, but under UTC no midnight
    // falls on it.
    if (t == static_cast<std::time_t>(-1)) return result;
    const std::time_t sum = t + static_cast<std::time_t>(plusDays * 86400);
    result.ok = localtime_r(&sum, &result.tm) != nullptr;
    return result;
}

// MakeDateCode raises years below 1000, so this gives the true date only from the year 1000 on.
DateCode CodeOf(const std::tm& tm) {
    return MakeDateCode(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

// Formats in the "C" locale whatever locale the process has set, so the names are English. If the
// text does not fit the buffer, strftime_l returns 0 and the result is empty.
std::string LibraryFormat(const std::tm& tm, const char* pattern) {
    const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    char buffer[256];
    const std::size_t n = strftime_l(buffer, sizeof buffer, pattern, &tm, c);
    freelocale(c);
    return std::string(buffer, n);
}

struct MakeCase {
    const char* name;
    std::int32_t year, month, day;
    DateCode expected;
};
// In these cases years up to 40 are raised by 2000, those from 41 to 999 by 1900, and 1000 stays.
// The raise happens once, even if the year is still negative afterwards. A month outside 1 to 12
// or a day outside 1 to 31 becomes 1. For the smallest year the code does not fit 32 bits, so the
// expected value is computed in 64 and narrowed, which keeps the low 32 bits.
constexpr MakeCase kMakeCases[] = {
    {"two-digit year 96", 96, 3, 15, 19960315},
    {"5 is 2005", 5, 12, 25, 20051225},
    {"40 is 2040", 40, 1, 1, 20400101},
    {"41 is 1941", 41, 1, 1, 19410101},
    {"999 is 2899", 999, 7, 4, 28990704},
    {"1000 unchanged", 1000, 7, 4, 10000704},
    {"month and day 0 become 1", 1996, 0, 0, 19960101},
    {"month 13, day 32 become 1", 1996, 13, 32, 19960101},
    {"day not checked against month", 1997, 2, 30, 19970230},
    {"day 31 in April", 1996, 4, 31, 19960431},
    {"negative year raised once", -5, 6, 1, 19950601},
    {"negative month and day", 1996, -3, -15, 19960101},
    {"smallest year", kMin, 1, 1, static_cast<DateCode>((std::int64_t{kMin} + 2000) * 10000 + 101)},
    {"largest month and day", 2000, kMax, kMax, 20000101},
    {"smallest month and day", 2000, kMin, kMin, 20000101},
};

TEST(DateCode, MakeNormalises) {
    for (const auto& c : kMakeCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MakeDateCode(c.year, c.month, c.day), c.expected);
    }
}

struct SplitCase {
    DateCode code;
    std::int32_t year, month, day;
};
// Integer division truncates towards zero, so all parts of a negative code are negative or zero.
// kMax, 2147483647, splits into 214748, 36 and 47.
constexpr SplitCase kSplitCases[] = {
    {19960315, 1996, 3, 15},
    {101, 0, 1, 1},
    {-19960315, -1996, -3, -15},
    {19961399, 1996, 13, 99},
    {0, 0, 0, 0},
    {kMax, 214748, 36, 47},
    {kMin, -214748, -36, -48},
};

TEST(DateCode, SplitTruncatesWithoutNormalising) {
    for (const auto& c : kSplitCases) {
        SCOPED_TRACE(c.code);
        // Starting from 1 shows up a part that is left unwritten when the expected value is 0.
        std::int32_t year = 1, month = 1, day = 1;
        SplitDateCode(c.code, year, month, day);
        EXPECT_EQ(year, c.year);
        EXPECT_EQ(month, c.month);
        EXPECT_EQ(day, c.day);
    }
}

// A fixed today wins over the clock until nullopt removes it; from then on the local calendar day
// counts.
TEST(DateCode, TodayFollowsTheClockUnlessFixed) {
    SetTodayForTesting(19960601);
    EXPECT_EQ(TodayDateCode(), 19960601);
    SetTodayForTesting(std::nullopt);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ASSERT_NE(localtime_r(&now, &local), nullptr);
    EXPECT_EQ(TodayDateCode(), CodeOf(local));
}

struct AddCase {
    const char* name;
    DateCode code;
    std::int32_t days;
    DateCode expected;
};
// Adding 0 days is not a no-op: it carries an impossible date to a real one. In 19961399, month 13
// is January 1997, and 98 days after its first is 9 April. Years below 1000 are kept as they are,
// not raised as MakeDateCode does.
constexpr AddCase kAddCases[] = {
    {"into a leap day", 19960228, 1, 19960229},
    {"over a missing leap day", 19970228, 1, 19970301},
    {"into the next year", 19961231, 1, 19970101},
    {"back to a leap day", 19960301, -1, 19960229},
    {"impossible day carried", 19970230, 0, 19970302},
    {"31 April is 1 May", 19960431, 0, 19960501},
    {"month 13 and day 99", 19961399, 0, 19970409},
    {"day 0 is the month before's last", 19960300, 0, 19960229},
    {"month 0 is December before", 19960000, 0, 19951130},
    {"month 99", 19969901, 0, 20040301},
    {"a window of 30", 19960601, 30, 19960701},
    {"negative window", 19960601, -30, 19960502},
    {"400 years is a whole cycle", 19960229, 146097, 23960229},
    {"before 1970", 19690101, 1, 19690102},
    {"after 2038", 20380301, 365, 20390301},
    {"a year below 1000 is that year", 10000101, -36600, 8991017},
};

TEST(DateCode, AddDaysIsCalendarArithmetic) {
    for (const auto& c : kAddCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AddDaysToDateCode(c.code, c.days), c.expected);
    }
}

// Whole calendar days, not 24-hour periods: a window over the end of summer time is not a day
// short, and one over its start not a day long.
struct ZoneCase {
    const char* tz;
    DateCode code;
    std::int32_t days;
    DateCode expected;
};
// London left summer time in late October 1996. Thirty periods of 24 hours from midnight on 10
// October would end at 23:00 on 8 November, while thirty calendar days end on 9 November.
constexpr ZoneCase kZoneCases[] = {
    {"Europe/London", 19961010, 30, 19961109},
    {"Europe/London", 19961110, 30, 19961210},
    {"Europe/London", 19960320, 30, 19960419},
    {"Europe/London", 19961109, -30, 19961010},
    {"GMT0BST,M3.5.0/1,M10.5.0", 19961010, 30, 19961109},
    {"GMT0BST,M3.5.0/1,M10.5.0", 19960320, 30, 19960419},
    {"EST5EDT,M4.1.0,M10.5.0", 19961020, 14, 19961103},
    {"AEST-10AEDT,M10.5.0,M3.5.0/3", 19960320, 14, 19960403},
    {"Pacific/Apia", 20111229, 1, 20111230},  // the day the zone skipped is still a date
};

TEST(DateCode, AddDaysIgnoresSummerTime) {
    for (const auto& c : kZoneCases) {
        SCOPED_TRACE(std::string(c.tz) + " " + std::to_string(c.code));
        const bool needsZoneFile = std::string(c.tz).find('/') != std::string::npos;
        if (needsZoneFile && !std::filesystem::exists(std::string("/usr/share/zoneinfo/") + c.tz))
            continue;
        ScopedTimeZone zone(c.tz);
        EXPECT_EQ(AddDaysToDateCode(c.code, c.days), c.expected);
    }
}

// Every day of 1900..2100 one step on and back, and one long jump for the whole span.
TEST(DateCode, DailyStepsRoundTrip) {
    DateCode day = 19000101;
    int steps = 0;
    while (day < 21010101) {
        const DateCode next = AddDaysToDateCode(day, 1);
        // Must be an assertion that stops the test: if a step did not move forward, the loop might
        // never end.
        ASSERT_GT(next, day);
        ASSERT_EQ(AddDaysToDateCode(next, -1), day);
        // A real date formats as its own digits; an impossible one would have been carried.
        ASSERT_EQ(FormatDateCode(next, "%Y%m%d"), std::to_string(next));
        // The step is checked in both directions before it is taken, so the loop only moves on
        // from a date that passed.
        day = next;
        ++steps;
    }
    EXPECT_EQ(day, 21010101);
    // 1900 to 2100 is 201 years. The leap years among them run from 1904 to 2096, which makes 49,
    // since 2000 is one but 1900 and 2100 are not.
    EXPECT_EQ(steps, 201 * 365 + 49);
    EXPECT_EQ(AddDaysToDateCode(19000101, steps), 21010101);
    EXPECT_EQ(AddDaysToDateCode(21010101, -steps), 19000101);
}

// The hand-written civil-date arithmetic the calendar had before it was std::chrono's, kept as
// a reference for the whole range of the codes, where the C library cannot follow.
namespace before {

// Rounds down where plain division rounds towards zero: FloorDiv(-1, 400) is -1, not 0. Years and
// days before the starting point need this to land in the right 400-year era.
constexpr std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Gives the days since 1 January 1970. Years are taken to start on 1 March, so a leap day is the
// last of its year and moves no other date. For 19700101 the year becomes 1969, era 4 and yoe 369;
// doy is 306, doe 135080, and 4 * 146097 + 135080 - 719468 is 0.
constexpr std::int64_t DaysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day) {
    year -= month <= 2;
    const std::int64_t era = FloorDiv(year, 400);
    const std::int64_t yoe = year - era * 400;
    // The quotient is the number of days before the month, counted from March as 0: April gives
    // 155 / 5 = 31, May 308 / 5 = 61.
    const std::int64_t doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Year, month and day as one 64-bit code.
constexpr std::int64_t CivilFromDays(std::int64_t days) {
    days += 719468;
    const std::int64_t era = FloorDiv(days, 146097);
    const std::int64_t doe = days - era * 146097;
    // Takes the leap days out so that a division by 365 yields the year. The last term matters
    // only on the final day of an era: for doe 146096 it gives 145999 / 365 = 399, where 146000
    // would give 400.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Undoes the month formula of DaysFromCivil: doy 31 gives 157 / 153 = 1, which is April, and
    // the day comes out as 31 - 31 + 1 = 1.
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the next civil year, hence the added one. Month and day are
    // added even to a negative year, so 30 November of year -1 is -10000 + 1130 = -8870.
    return (yoe + era * 400 + (month <= 2)) * 10000 + month * 100 + day;
}

// Carries the month into the year first, then counts the day from the first of that month. For
// 19960000 the carry is -1, giving 1 December 1995, and day 0 steps back to 30 November.
std::int64_t NormalisedDays(DateCode code) {
    std::int32_t year = 0, month = 0, day = 0;
    SplitDateCode(code, year, month, day);
    const std::int64_t month0 = std::int64_t{month} - 1;
    const std::int64_t carry = FloorDiv(month0, 12);
    return DaysFromCivil(year + carry, month0 - carry * 12 + 1, 1) + (day - 1);
}

// The sum is done in 64 bits and held to the ends of the 32-bit range, so a jump too far gives
// kMin or kMax and does not wrap.
DateCode AddDays(DateCode code, std::int32_t days) {
    return static_cast<DateCode>(std::clamp<std::int64_t>(CivilFromDays(NormalisedDays(code) + days), kMin, kMax));
}

const char* Weekday(DateCode code) {
    constexpr const char* kNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    const std::int64_t days = NormalisedDays(code);
    // Day 0 was a Thursday, index 4. Below -4 the remainder of a negative number is zero or
    // negative, so the second branch shifts it back into 0 to 6: day -5 gives 0 + 6, a Saturday.
    return kNames[days >= -4 ? (days + 4) % 7 : (days + 5) % 7 + 6];
}

}  // namespace before

// Every day of years -3000..12000, and codes whose month and day do not exist, give what the
// hand-written arithmetic gave: the sum of days, the carried date and the weekday.
TEST(DateCode, AgreesWithTheArithmeticItReplaced) {
    // The loop counts days, not codes. For negative years the code made from a day splits into
    // other parts than it was built from, which does no harm, as both sides are given the same
    // code.
    for (std::int64_t days = before::NormalisedDays(-30000101); days < before::NormalisedDays(120000101); ++days) {
        const auto code = static_cast<DateCode>(before::CivilFromDays(days));
        if (code >= 10000101) {  // four-digit years; a negative code's parts all carry its sign
            ASSERT_EQ(FormatDateCode(code, "%Y%m%d"), std::to_string(code));
        }
        ASSERT_EQ(AddDaysToDateCode(code, 1), before::AddDays(code, 1)) << code;
        // Names and long jumps are compared on every 97th day only. As 97 and 7 share no factor,
        // the sample still falls on all seven weekdays.
        if (days % 97 == 0) {
            ASSERT_EQ(WeekdayName(code), before::Weekday(code)) << code;
            for (const std::int32_t n : {-146097, -1000, 59, 366, 146097 * 3 + 5})
                ASSERT_EQ(AddDaysToDateCode(code, n), before::AddDays(code, n)) << code << " + " << n;
        }
    }
    for (const std::int32_t year : {-214748, -99999, -1, 0, 3, 1900, 2000, 32767, 32768, 99999, 214747}) {
        for (std::int32_t month = -99; month <= 99; month += 7) {
            for (std::int32_t day = -99; day <= 99; day += 11) {
                // Month and day take the sign of the year, so SplitDateCode finds the same parts
                // again. The sum needs 64 bits: year -214748 with month and day 99 lies below
                // kMin, and the cast then turns it into some other code, which is compared all the
                // same.
                const auto code = static_cast<DateCode>((std::int64_t{year} * 100 + (year < 0 ? -std::abs(month) : std::abs(month))) * 100 +
                                                        (year < 0 ? -std::abs(day) : std::abs(day)));
                ASSERT_EQ(WeekdayName(code), before::Weekday(code)) << code;
                // The two extreme offsets reach the limits at which AddDays holds its result.
                for (const std::int32_t n : {0, 1, -1, 1000000, kMax, kMin})
                    ASSERT_EQ(AddDaysToDateCode(code, n), before::AddDays(code, n)) << code << " + " << n;
            }
        }
    }
}

// Under UTC the C library is a reference wherever its range reaches: sums, names and the
// carrying of impossible months and days, for every day of 1970..2037.
TEST(DateCode, AgreesWithTheCLibrary) {
    // UTC has no clock changes, so each day has the 86400 seconds that LibraryMidnight reckons
    // with.
    ScopedTimeZone zone("UTC");
    const char* pattern = "%A %a %B %b %d %m %Y %%";
    for (DateCode day = 19700101; day < 20380101; day = AddDaysToDateCode(day, 1)) {
        const LibraryDate same = LibraryMidnight(day, 0);
        ASSERT_TRUE(same.ok);
        ASSERT_EQ(FormatDateCode(day, pattern), LibraryFormat(same.tm, pattern)) << day;
        for (const std::int32_t days : {1, -1, 30, -400, 1000}) {
            const LibraryDate sum = LibraryMidnight(day, days);
            ASSERT_TRUE(sum.ok);
            ASSERT_EQ(AddDaysToDateCode(day, days), CodeOf(sum.tm)) << day << " + " << days;
        }
    }
}

TEST(DateCode, CarriesOddPartsAsTheCLibraryDoes) {
    ScopedTimeZone zone("UTC");
    for (const std::int32_t sign : {1, -1}) {
        for (std::int32_t month = 0; month <= 99; ++month) {
            for (std::int32_t day = 0; day <= 99; ++day) {
                // A negative sign turns all parts negative, so months and days from -99 to 99 are
                // tried.
                const DateCode code = sign * (2001 * 10000 + month * 100 + day);
                const LibraryDate reference = LibraryMidnight(code, 0);
                ASSERT_TRUE(reference.ok) << code;
                // Compared as text because CodeOf would raise the negative years.
                ASSERT_EQ(FormatDateCode(code, "%Y-%m-%d %A"),
                          LibraryFormat(reference.tm, "%Y-%m-%d %A"))
                    << code;
            }
        }
    }
}

struct NextCase {
    const char* name;
    DateCode code, today, expected;
};
// Today itself counts as the next occurrence, and only month and day of the code matter, so a code
// from a later year can give an earlier date. The digits are compared without being carried: 29
// February stays 0229 in a common year and is still to come on 28 February 1997, but on 1 March it
// moves to 1998. In the last case the next year's code exceeds 32 bits and wraps.
const NextCase kNextCases[] = {
    {"passed this year", 19600315, 19960601, 19970315},
    {"today's month and day", 19600601, 19960601, 19960601},
    {"yesterday's month and day", 19600531, 19960601, 19970531},
    {"tomorrow's month and day", 19600602, 19960601, 19960602},
    {"later this year", 19601224, 19960601, 19961224},
    {"29 February before 1 March", 19920229, 19960601, 19970229},
    {"29 February on 28 February", 19920229, 19970228, 19970229},
    {"29 February from 1 March", 19920229, 19970301, 19980229},
    {"impossible day kept", 19600230, 19960601, 19970230},
    {"month and day 0", 19600000, 19960601, 19970101},
    {"future year ignored", 19971225, 19960301, 19961225},
    {"year end", 19601231, 19961231, 19961231},
    {"wraps at the top", 20000101, kMax,
     static_cast<DateCode>(std::int64_t{MakeDateCode(214748, 1, 1)} + 10000)},
};

TEST(DateCode, NextOccurrenceFromToday) {
    for (const auto& c : kNextCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NextOccurrence(c.code, c.today), c.expected);
    }
    // Without a second argument the fixed today is used.
    SetTodayForTesting(19960601);
    EXPECT_EQ(NextOccurrence(19600315), 19970315);
    SetTodayForTesting(std::nullopt);
}

struct FormatCase {
    DateCode code;
    const char* longDate;
    const char* weekday;
    const char* month;
    const char* dayAndYear;
};
// Impossible parts are carried before anything is printed. kMax has month 36 and day 47 of 214748:
// that month is December 214750, and its 47th day is 16 January 214751. Code 0 steps back a month
// and a day from the start of year 0, to 30 November of year -1.
constexpr FormatCase kFormatCases[] = {
    {19960315, "Friday - March 15, 1996", "Friday", "March", "15, 1996"},
    {19970229, "Saturday - March 01, 1997", "Saturday", "March", "01, 1997"},
    {19690101, "Wednesday - January 01, 1969", "Wednesday", "January", "01, 1969"},
    {20380301, "Monday - March 01, 2038", "Monday", "March", "01, 2038"},
    {19000101, "Monday - January 01, 1900", "Monday", "January", "01, 1900"},
    {99991231, "Friday - December 31, 9999", "Friday", "December", "31, 9999"},
    {0, "Tuesday - November 30, -1", "Tuesday", "November", "30, -1"},
    {kMax, "Tuesday - January 16, 214751", "Tuesday", "January", "16, 214751"},
    {kMin, "Tuesday - October 13, -214752", "Tuesday", "October", "13, -214752"},
};

TEST(DateCode, FixedFormats) {
    for (const auto& c : kFormatCases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(FormatLongDate(c.code), c.longDate);
        EXPECT_EQ(FormatDayAndYear(c.code), c.dayAndYear);
        EXPECT_EQ(WeekdayName(c.code), c.weekday);
        EXPECT_EQ(MonthName(c.code), c.month);
    }
}

// The views the listing keeps must name the same day as the formatted text, for impossible
// months and days (carried into the next month or year) as well as real dates.
TEST(DateCode, NameViewsMatchTheFormattedNames) {
    std::vector<DateCode> codes = {kMin, kMin + 1, -19960101, -1, 0, 1, kMax - 1, kMax};
    for (std::int32_t year : {1900, 1969, 1996, 2000, 2038, 9999})
        for (std::int32_t month = 0; month <= 13; ++month)
            for (std::int32_t day = 0; day <= 32; ++day) codes.push_back(year * 10000 + month * 100 + day);
    for (const DateCode code : codes) {
        SCOPED_TRACE(code);
        EXPECT_EQ(WeekdayName(code), FormatDateCode(code, "%A"));
        EXPECT_EQ(MonthName(code), FormatDateCode(code, "%B"));
    }
}

struct PatternCase {
    const char* name;
    DateCode code;
    std::string pattern;
    std::string expected;
};
// Text longer than 127 characters comes back empty, not cut short. The limit applies to the
// expanded text: 80 characters and eight times "Tuesday" make 136.
const PatternCase kPatternCases[] = {
    {"short names and numbers", 19960305, "%a %b %m %d", "Tue Mar 03 05"},
    {"percent sign", 19960305, "100%%", "100%"},
    {"unknown conversion kept", 19960305, "%Q%Y", "%Q1996"},
    {"lone percent at the end", 19960305, "%Y%", "1996%"},
    {"empty pattern", 19960305, "", ""},
    {"127 characters fit", 19960305, std::string(127, 'x'), std::string(127, 'x')},
    {"128 do not", 19960305, std::string(128, 'x'), ""},
    {"expansion past 127", 19960305, std::string(80, 'x') + "%A%A%A%A%A%A%A%A", ""},
};

TEST(DateCode, GeneralPattern) {
    for (const auto& c : kPatternCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FormatDateCode(c.code, c.pattern.c_str()), c.expected);
    }
}

// The window program sets the user's locale; the names must not follow it.
TEST(DateCode, NamesStayEnglishInAnyLocale) {
    // Copied into a string because a later setlocale call may overwrite the text the returned
    // pointer refers to.
    const std::string old = std::setlocale(LC_ALL, nullptr);
    const char* found = nullptr;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8",
                             "fr_FR", "es_ES.UTF-8", "es_ES.utf8"}) {
        // A call that fails leaves the locale as it was, so the skip below has nothing to restore.
        if (std::setlocale(LC_ALL, name) != nullptr) {
            found = name;
            break;
        }
    }
    if (found == nullptr) GTEST_SKIP() << "no German, French or Spanish locale installed";
    // These checks do not end the test on failure, so the old locale is put back in either case.
    EXPECT_EQ(FormatLongDate(19960315), "Friday - March 15, 1996");
    EXPECT_EQ(FormatDateCode(19961001, "%a %b"), "Tue Oct");
    std::setlocale(LC_ALL, old.c_str());
}

// Every 32-bit value a file can hold goes through every function without undefined behaviour
// (the sanitizer build checks); every code has a date, so none formats as empty text.
TEST(DateCode, ExtremeValuesAreDefined) {
    constexpr std::int32_t kValues[] = {kMin, kMin + 1, -10000, -1, 0, 1, 99, 10000, kMax - 1, kMax};
    for (const std::int32_t a : kValues) {
        SCOPED_TRACE(a);
        EXPECT_FALSE(FormatLongDate(a).empty());
        std::int32_t year = 0, month = 0, day = 0;
        SplitDateCode(a, year, month, day);
        // Each pair occurs in both orders. The results are dropped, as only defined behaviour is
        // asked for here.
        for (const std::int32_t b : kValues) {
            (void)AddDaysToDateCode(a, b);
            (void)NextOccurrence(a, b);
            (void)MakeDateCode(a, b, a);
            (void)MakeDateCode(b, a, b);
        }
    }
}

}  // namespace

namespace {

// The time is given in UTC and the answer counts real seconds to the next local midnight in the
// zone tz.
struct MidnightCase {
    const char* name;
    const char* tz;
    std::time_t now;
    std::int64_t seconds;
};

// A time exactly at midnight gives the whole day ahead, not 0. Where the clock skips midnight, the
// count runs to the first moment of the new day: 15:00 UTC is noon local time, and 12 hours later
// the clock shows 01:00.
TEST(DateCode, SecondsToNextLocalMidnight) {
    const MidnightCase cases[] = {
        {"one second before", "UTC", UtcTime(2024, 6, 1, 23, 59, 59), 1},
        {"at midnight: the next one", "UTC", UtcTime(2024, 6, 1, 0, 0, 0), 86400},
        {"end of a year", "UTC", UtcTime(2024, 12, 31, 12, 0, 0), 12 * 3600},
        {"local, not UTC", "EST5", UtcTime(2024, 6, 2, 3, 0, 0), 2 * 3600},  // 22:00 the day before
        // Summer time begins at 02:00 on March 31: that day has 23 hours, the one in October 25.
        {"short day", "CET-1CEST,M3.5.0,M10.5.0/3", UtcTime(2024, 3, 30, 23, 0, 0), 23 * 3600},
        {"long day", "CET-1CEST,M3.5.0,M10.5.0/3", UtcTime(2024, 10, 26, 22, 0, 0), 25 * 3600},
        // Summer time that begins at midnight: November 4 starts at 01:00.
        {"skipped midnight", "<-03>3<-02>,M11.1.0/0,M2.3.0/0", UtcTime(2018, 11, 3, 15, 0, 0), 12 * 3600},
    };
    for (const MidnightCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew for each case, before the call, because the function works in local time.
        ScopedTimeZone zone(c.tz);
        EXPECT_EQ(SecondsToNextLocalMidnight(c.now), c.seconds);
    }
}

}  // namespace
