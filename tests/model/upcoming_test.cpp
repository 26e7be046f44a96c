/*
 * Checks the rows BuildUpcomingRows makes from an event list for a given day, number of warning
 * days and show-all switch. A table of worked cases fills a list through AddEvent and compares the
 * texts row by row; a second test loads thousands of random records and derives the expected rows
 * from the list itself. Order matters in both: a record's next date is fixed when it goes into the
 * list, and the rows are built later from those stored dates. Rows point into the list, so it has
 * to outlive them.
 */
#include "model/upcoming.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "model/eventlist.h"
#include "tests/support/eventrecords.h"
#include "tests/support/testenv.h"

// Found by argument lookup from the global namespace, where the row type lives.
static void PrintTo(const UpcomingRow& r, std::ostream* os) {
    *os << r.weekday << "|" << r.month << "|" << r.dayAndYear << "|" << r.years << "|"
        << r.message << "|" << r.image;
}

namespace {

struct Input {
    std::int32_t type;
    DateCode date;
    const char* message;
    DateCode addedOn = 19960601;  // the day AddEvent ran
};

struct Row {
    const char* weekday;
    const char* month;
    const char* dayAndYear;
    const char* years;
    const char* message;
    std::int32_t image;
};

// Lives beside Row so that argument lookup finds it from inside EXPECT_EQ. The row's entry pointer
// is not compared here; the listing test checks it through Find.
bool operator==(const UpcomingRow& a, const Row& b) {
    return a.weekday == b.weekday && a.month == b.month && a.dayAndYear == b.dayAndYear &&
           a.years == b.years && a.message == b.message && a.image == b.image;
}

std::ostream& operator<<(std::ostream& os, const Row& r) {
    return os << r.weekday << "|" << r.month << "|" << r.dayAndYear << "|" << r.years << "|"
              << r.message << "|" << r.image;
}

struct ListingCase {
    const char* name;
    std::vector<Input> records;
    DateCode today;
    std::int32_t warningDays;
    bool showAll;
    std::vector<Row> expected;
    // Needed where the length of a day matters: with clocks going back on 27 October 1996, 30
    // times 24 hours from midnight on 10 October ends at 23:00 on 8 November, while 30 calendar
    // days reach the 9th.
    std::optional<std::string> tz = std::nullopt;
};

const std::vector<Input> kWorkedExample = {
    {Birthday, 19600315, "Mum"},
    {Anniversary, 19700601, "Wedding"},
    {AnnualHideYears, 19900615, "Taxes"},
    {Alarm, 19960620, "Dentist"},
    {Birthday, 19600701, "Dad"},
};

const Row kWedding{"Saturday", "June", "01, 1996", "26", "Wedding", Anniversary};
const Row kTaxes{"Saturday", "June", "15, 1996", "", "Taxes", AnnualHideYears};
const Row kDentist{"Thursday", "June", "20, 1996", "0", "Dentist", Alarm};
// 30 days from 1 June is 1 July, so this row sits on the limit and shows that the last day is
// included.
const Row kDad{"Monday", "July", "01, 1996", "36", "Dad", Birthday};
// 15 March has passed by 1 June 1996, so the next one is in 1997, and the figure is (19970315 -
// 19600315) / 10000 = 37.
const Row kMum{"Saturday", "March", "15, 1997", "37", "Mum", Birthday};

// As own dates these stretch the years figure. 19970101 - kMax is -2127513546, which divided by
// 10000 gives -212751. 19970101 - kMin does not fit in 32 bits; wrapped round it is -2127513547,
// which gives the same figure.
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// Rows come in order of next date, and the day limit drops later ones unless show-all is set. For
// the alarm of 25 December 1997, 300 days from 1 March 1996 end on 26 December 1996, so an alarm
// handled like a yearly event would wrongly appear; 700 days reach January 1998.
const ListingCase kListingCases[] = {
    {"worked example, 30 days", kWorkedExample, 19960601, 30, false,
     {kWedding, kTaxes, kDentist, kDad}},
    {"worked example, show all", kWorkedExample, 19960601, 30, true,
     {kWedding, kTaxes, kDentist, kDad, kMum}},
    {"empty list", {}, 19960601, 30, true, {}},
    {"0 days: today only", kWorkedExample, 19960601, 0, false, {kWedding}},
    {"negative days: nothing from today on", kWorkedExample, 19960601, -1, false, {}},
    {"show all whatever the days", kWorkedExample, 19960601, -400, true,
     {kWedding, kTaxes, kDentist, kDad, kMum}},
    {"due yesterday, still listed first",
     {{Birthday, 19600531, "Yesterday", 19960531}, {Anniversary, 19700601, "Wedding"}},
     19960601, 0, false,
     {{"Friday", "May", "31, 1996", "36", "Yesterday", Birthday}, kWedding}},
    {"an alarm whose day is over is not listed, not even with show all",
     {{Alarm, 19960531, "Over", 19960531}, {Anniversary, 19700601, "Wedding"}}, 19960601, 0, true, {kWedding}},
    {"no month or day: 0 years, not -1", {{Birthday, 19980000, "Zero"}}, 19960601, 0, true,
     {{"Wednesday", "January", "01, 1997", "0", "Zero", Birthday}}},
    {"29 February shown as 1 March", {{Birthday, 19920229, "Leap"}}, 19960601, 0, true,
     {{"Saturday", "March", "01, 1997", "5", "Leap", Birthday}}},
    {"type 7 has its image and a figure", {{7, 19600315, "Seven"}}, 19960601, 0, true,
     {{"Saturday", "March", "15, 1997", "37", "Seven", 7}}},
    {"alarm a year ahead, once, on its date", {{Alarm, 19971225, "Party", 19960301}}, 19960301,
     700, false, {{"Thursday", "December", "25, 1997", "0", "Party", Alarm}}},
    {"alarm a year ahead, not in this year's window", {{Alarm, 19971225, "Party", 19960301}},
     19960301, 300, false, {}},
    {"own date in the future: negative figure", {{Birthday, 19990601, "Later"}}, 19960601, 0,
     false, {{"Saturday", "June", "01, 1996", "-3", "Later", Birthday}}},
    {"after 2038", {{Birthday, 20000301, "Late", 20380215}, {Alarm, 20500101, "Far", 20380215}},
     20380215, 0, true,
     {{"Monday", "March", "01, 2038", "38", "Late", Birthday},
      {"Saturday", "January", "01, 2050", "0", "Far", Alarm}}},
    {"show all lists an alarm past year 9999 too", {{Alarm, 100000101, "Far", 19960601}},
     19960601, 0, true, {{"Saturday", "January", "01, 10000", "0", "Far", Alarm}}},
    {"window over the end of summer time is whole days",
     {{Birthday, 19601109, "Last day"}, {Birthday, 19601110, "Past it"}}, 19961010, 30, false,
     {{"Saturday", "November", "09, 1996", "36", "Last day", Birthday}},
     "GMT0BST,M3.5.0/1,M10.5.0"},
    {"a message past std::string's inline length comes through whole",
     {{Birthday, 19600315, "Mum, 37 today: book the table for eight at Luigi's"},
      {AnnualHideYears, 19900315, "Short"}},
     19960601, 0, true,
     {{"Saturday", "March", "15, 1997", "37", "Mum, 37 today: book the table for eight at Luigi's", Birthday},
      {"Saturday", "March", "15, 1997", "", "Short", AnnualHideYears}}},
    {"32-bit extremes as own dates",
     {{Birthday, kMin, "Min"}, {AnnualShowYears, kMax, "Max"}}, 19960601, 0, true,
     {{"Wednesday", "January", "01, 1997", "-212751", "Min", Birthday},
      {"Wednesday", "January", "01, 1997", "-212751", "Max", AnnualShowYears}}},
};

TEST(Upcoming, Listing) {
    for (const auto& c : kListingCases) {
        SCOPED_TRACE(c.name);
        // Set before any record goes in, so that next dates and rows are worked out in the same
        // zone.
        std::optional<ScopedTimeZone> zone;
        if (c.tz) zone.emplace(*c.tz);
        CEventList list;
        for (const Input& in : c.records) {
            // The day a record goes in decides its next date: a 31 May birthday added on 31 May
            // 1996 stays due that day, and is then listed as yesterday's on 1 June.
            SetTodayForTesting(in.addedOn);
            list.AddEvent(in.type, in.date, in.message);
        }
        SetTodayForTesting(std::nullopt);
        const std::vector<UpcomingRow> rows = BuildUpcomingRows(list, c.today, c.warningDays, c.showAll);
        // Stops the case on a mismatch, as the loop below indexes both vectors with the same i.
        ASSERT_EQ(rows.size(), c.expected.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i], c.expected[i]) << "row " << i;
            EXPECT_NE(list.Find(rows[i].entry), CEventList::POSITION{}) << "row " << i;
        }
    }
}

// Many records sharing few dates, as a real file has: every row must carry its own record's
// date texts even though they are formatted once per date.
TEST(Upcoming, RowsFollowTheirRecords) {
    // The fixed seed makes runs repeatable, but no particular value matters: the expected texts
    // come from the loaded list.
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> type(0, 5), year(1920, 2010), month(1, 12), day(1, 31);
    std::vector<CEventList::NewEvent> events;
    for (int i = 0; i < 3000; ++i)
        events.push_back({type(rng), year(rng) * 10000 + month(rng) * 100 + day(rng),
                          "event " + std::to_string(i) + std::string(i % 40, '.')});
    CEventList list;
    LoadEventRecords(list, events, 19960601);

    for (const std::int32_t days : {0, 30, 200, 365}) {
        SCOPED_TRACE(days);
        const DateCode limit = AddDaysToDateCode(19960601, days);
        const std::vector<UpcomingRow> rows = BuildUpcomingRows(list, 19960601, days, false);
        std::size_t i = 0;
        for (const EventEntry& e : list) {
            // The list is in order of next date, so the first record past the limit ends the walk.
            if (e.m_nNextCode > limit) break;
            ASSERT_LT(i, rows.size());
            const UpcomingRow& row = rows[i++];
            ASSERT_EQ(row.entry, &e);
            EXPECT_EQ(row.weekday, WeekdayName(e.m_nNextCode));
            EXPECT_EQ(row.month, MonthName(e.m_nNextCode));
            EXPECT_EQ(row.dayAndYear, FormatDayAndYear(e.m_nNextCode));
            EXPECT_EQ(row.years, e.m_nType == AnnualHideYears
                                     ? std::string()
                                     : std::to_string((e.m_nNextCode - e.m_nDateCode) / 10000));
            EXPECT_EQ(row.message, e.m_strMessage);
            // A view of the record's own text, not of a copy that may be gone.
            EXPECT_EQ(row.message.data(), e.m_strMessage.data());
            EXPECT_EQ(row.image, e.m_nType);
        }
        // Catches surplus rows, which the walk over the list would not notice.
        EXPECT_EQ(i, rows.size());
    }
    EXPECT_EQ(BuildUpcomingRows(list, 19960601, 0, true).size(), list.GetCount());
}

}  // namespace
