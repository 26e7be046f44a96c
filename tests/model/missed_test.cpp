/*
 * Pins down which reminders count as missed after days without one. MissedDays turns today's date,
 * the last reminded day and the warning days into a window; MissedOccurrences lists what fell
 * inside such a window, from a list plus the alarms that list refused. The last test follows those
 * refused alarms to where they arise. Lists take their records under a day fixed with
 * SetTodayForTesting, which has to be set before AddEvent or a load and is cleared afterwards.
 */
#include "model/missed.h"

#include <gtest/gtest.h>

#include "model/eventfile.h"
#include "platform/core/archive.h"

namespace {

constexpr DateCode kToday = 20261225;

TEST(MissedDays, ReachesFromTheLastReminderToYesterdayWithinTheWarningDays) {
    struct Case {
        const char* name;
        DateCode lastReminded;
        std::int32_t daysBack;
        std::optional<std::pair<DateCode, DateCode>> window;  // from, to; nullopt: empty
    };
    // The window starts at the later of two days, the one after the last reminder and today less
    // the warning days, and ends yesterday. Thirty days back from 25 December is 25 November, so a
    // reminder on 1 October leaves 25 November to 24 December. A reminder on 28 December 2025 with
    // 400 days allowed starts on the 29th, because the 366-day cap reaches further back, to 24
    // December.
    const Case cases[] = {
        {"no last reminder yet", 0, 30, std::nullopt},
        {"not a date", 5, 30, std::nullopt},
        {"today", kToday, 30, std::nullopt},
        {"in the future", 20270105, 30, std::nullopt},
        {"yesterday", 20261224, 30, std::nullopt},
        {"two days ago", 20261223, 30, {{20261224, 20261224}}},
        {"a week ago", 20261218, 30, {{20261219, 20261224}}},
        {"beyond the warning days", 20261001, 30, {{20261125, 20261224}}},
        {"a year ago", 20251225, 30, {{20261125, 20261224}}},
        {"across the year", 20261228 - 10000, 400, {{20251229, 20261224}}},
        {"never more than 366 days", 20201225, 1000, {{20251224, 20261224}}},
        {"no warning days", 20261218, 0, std::nullopt},
        {"negative warning days", 20261218, -5, std::nullopt},
    };
    for (const Case& c : cases) {
        const MissedWindow window = MissedDays(kToday, c.lastReminded, c.daysBack);
        if (!c.window) {
            EXPECT_TRUE(window.empty()) << c.name << ": " << window.from << ".." << window.to;
        } else {
            EXPECT_FALSE(window.empty()) << c.name;
            EXPECT_EQ(window.from, c.window->first) << c.name;
            EXPECT_EQ(window.to, c.window->second) << c.name;
        }
    }
}

TEST(MissedOccurrences, EveryOccurrenceInTheWindowOldestFirst) {
    SetTodayForTesting(kToday);
    CEventList list;
    list.AddEvent(Birthday, 19901224, "Eve");        // 24 December, twice in a full year
    list.AddEvent(Alarm, 20270101, "Future alarm");  // still to come: not missed
    list.AddEvent(Birthday, 19920229, "Leap");       // 29 February 2026 is 1 March
    list.AddEvent(AnnualHideYears, 19990301, "Spring");
    list.AddEvent(Birthday, 19800601, "June");
    SetTodayForTesting(std::nullopt);
    const std::vector<CEventList::NewEvent> turnedAway = {{Alarm, 20260301, "Passed alarm"},
                                                          {Alarm, 20251201, "Long ago alarm"}};

    // Both ends count, which makes 366 days and brings 24 December in twice. The alarm of 1
    // December 2025 lies before it and stays out.
    const MissedWindow year{20251224, 20261224};
    std::vector<std::pair<DateCode, std::string>> got;
    for (const EventEntry& e : MissedOccurrences(list, turnedAway, year)) got.emplace_back(e.m_nNextCode, e.m_strMessage);
    const std::vector<std::pair<DateCode, std::string>> expected = {
        {20251224, "Eve"},
        {20260229, "Leap"},  // the code the listing would give: shown as 1 March
        {20260301, "Spring"},
        {20260301, "Passed alarm"},  // list order, then the turned-away alarms
        {20260601, "June"},
        {20261224, "Eve"},
    };
    EXPECT_EQ(got, expected);

    const std::vector<EventEntry> week = MissedOccurrences(list, turnedAway, MissedWindow{20261218, 20261224});
    ASSERT_EQ(week.size(), 1u);
    EXPECT_EQ(week[0].m_nNextCode, 20261224);
    EXPECT_EQ(week[0].m_nDateCode, 19901224) << "the own date stays, for the years";
    EXPECT_TRUE(MissedOccurrences(list, turnedAway, MissedWindow{}).empty());
}

// Both ways into the list hand the passed alarms they turn away to a caller who asks.
TEST(MissedOccurrences, TheListHandsOverTheAlarmsItTurnsAway) {
    // On 1 December the alarm of the 10th is still ahead, so the list takes it and it is written;
    // loading on the 25th then finds it passed.
    SetTodayForTesting(20261201);
    CEventList written;
    written.AddEvent(Alarm, 20261210, "Dentist");
    written.AddEvent(Birthday, 19801220, "Ann");
    written.AddEvent(Alarm, 20261230, "Later");
    std::vector<std::uint8_t> bytes;
    CArchive out(bytes);
    SerializeEventFile(out, written);
    out.Close();

    SetTodayForTesting(kToday);
    std::vector<CEventList::NewEvent> fromFile, added;
    CEventList read;
    // Has to come before the load, since alarms are turned away while the records go in.
    read.CollectTurnedAway(&fromFile);
    CArchive in{std::span<const std::uint8_t>(bytes)};
    SerializeEventFile(in, read);
    CEventList one;
    one.CollectTurnedAway(&added);
    // On 25 December an alarm for the 24th is refused, while one for the day itself is kept.
    one.AddEvent(Alarm, 20261224, "Yesterday");
    one.AddEvent(Alarm, kToday, "Today");
    SetTodayForTesting(std::nullopt);

    ASSERT_EQ(fromFile.size(), 1u);
    EXPECT_EQ(fromFile[0].dateCode, 20261210);
    EXPECT_EQ(fromFile[0].message, "Dentist");
    EXPECT_EQ(read.GetCount(), 2u);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].message, "Yesterday");
    EXPECT_EQ(one.GetCount(), 1u);
}

}  // namespace
