/*
 * Checks the wording of the reminder notification: its summary, its lines, their limits and their
 * markup. Most tests go through Build, which puts events in a list, derives the upcoming rows and
 * the missed occurrences from it, and hands both to BuildNotificationText. Today is pinned to one
 * date, so weekdays, year counts and "Tomorrow" come out the same on any day the tests run. The
 * helpers for day names, escaping and cutting are also called directly.
 */
#include "app/terminal/notifytext.h"

#include <gtest/gtest.h>

#include "model/datecode.h"
#include "model/eventlist.h"
#include "model/missed.h"
#include "model/upcoming.h"
#include "platform/core/utf8.h"

namespace {

constexpr DateCode kToday = 20261225;  // a Friday

struct Texts {
    std::string summary;
    std::vector<std::string> lines;
};

// The notification for these events, with the missed ones since lastReminded.
Texts Build(const std::vector<CEventList::NewEvent>& events, std::int32_t days, bool showAll = false,
            DateCode lastReminded = 0, const std::vector<CEventList::NewEvent>& turnedAway = {}) {
    // The pinned date is for code that asks for today itself; the calls below also get kToday as
    // an argument. It is released before returning, so it does not reach into other tests.
    SetTodayForTesting(kToday);
    CEventList list;
    for (const auto& e : events) list.AddEvent(e.type, e.dateCode, e.message);
    // A lastReminded of 0 yields no missed events in these tests. With 20261220 the window opens
    // on the day after, 21 December.
    const MissedWindow window = MissedDays(kToday, lastReminded, days);
    const NotificationText text =
        BuildNotificationText(BuildUpcomingRows(list, kToday, days, showAll),
                              MissedOccurrences(list, turnedAway, window), window, kToday, days, showAll);
    SetTodayForTesting(std::nullopt);
    return {text.summary, text.lines};
}

// A lone event is named only when it is due today and has a message; otherwise the summary counts.
// Missed events are counted apart: with the last reminder on 20 December, a birthday on the 25th
// and one on the 23rd give "1 event in the next 30 days, 1 missed". When nothing is upcoming, the
// span of days is left out.
TEST(NotificationText, SummaryCountsWhatItTells) {
    struct Case {
        const char* name;
        std::vector<CEventList::NewEvent> events;
        std::int32_t days;
        bool showAll;
        DateCode lastReminded;
        const char* summary;
    };
    const Case cases[] = {
        {"one today is named", {{Birthday, 19801225, "Ann Lee"}}, 30, false, 0, "Ann Lee today"},
        {"one today without a message", {{Birthday, 19801225, ""}}, 30, false, 0, "1 event in the next 30 days"},
        {"one tomorrow", {{Birthday, 19801226, "Ann"}}, 30, false, 0, "1 event in the next 30 days"},
        {"two", {{Birthday, 19801225, "Ann"}, {Birthday, 19801226, "Bob"}}, 7, false, 0, "2 events in the next 7 days"},
        {"one day", {{Birthday, 19801225, "Ann"}, {Birthday, 19801226, "Bob"}}, 1, false, 0, "2 events today or tomorrow"},
        {"no days ahead", {{Birthday, 19801225, "Ann"}, {Birthday, 19801225, "Bob"}}, 0, false, 0, "2 events today"},
        {"show all", {{Birthday, 19801225, "Ann"}, {Birthday, 19800601, "Bob"}}, 30, true, 0, "2 events"},
        {"one today and one missed", {{Birthday, 19801225, "Ann"}, {Birthday, 19801223, "Bob"}}, 30, false, 20261220,
         "1 event in the next 30 days, 1 missed"},
        {"only missed", {{Birthday, 19801223, "Bob"}, {Birthday, 19801221, "Cy"}}, 30, false, 20261220, "2 missed events"},
        {"one missed", {{Birthday, 19801223, "Bob"}}, 30, false, 20261220, "1 missed event"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Build(c.events, c.days, c.showAll, c.lastReminded).summary, c.summary) << c.name;
    }
}

// The events go in unsorted and must come out by date. Years are those of the occurrence less
// those of the event: 2026 - 1980 = 46 for the wedding, 2027 - 1927 = 100 for the club. Tab and
// newline become spaces so that an event stays on one line, and the byte 0x80 becomes the euro
// sign. The 70 days reach 5 March, far enough for the 30 February event on 2 March.
TEST(NotificationText, LinesNameTheDayTheMessageAndTheYears) {
    const Texts texts = Build({{AnnualHideYears, 19901227, "Taxes"},
                               {Birthday, 20251226, "Baby"},
                               {Anniversary, 19801225, "Wedding"},
                               {AnnualShowYears, 19270105, "Club"},
                               {Birthday, 19800230, "Odd"},
                               {Birthday, 19800103, "Tab\there\nnewline \x80uro"}},
                              70);
    const std::vector<std::string> expected = {
        "Today: Wedding (46 years)",
        "Tomorrow: Baby (1 year)",
        "Sun 27 Dec: Taxes",
        "Sun 3 Jan: Tab here newline \u20acuro (47 years)",
        "Tue 5 Jan: Club (100 years)",
        "Tue 2 Mar: Odd (47 years)",  // 30 February, carried into March as the calendar does
    };
    EXPECT_EQ(texts.lines, expected);
}

TEST(NotificationText, TenEventLinesAtMostThenACount) {
    std::vector<CEventList::NewEvent> upcoming, missed;
    // Adding i to a date code works only within one month; these run from 1 to 12 January.
    for (int i = 0; i < 12; ++i) upcoming.push_back({AnnualHideYears, 20270101 + i, "U" + std::to_string(i)});
    Texts only = Build(upcoming, 30);
    // Ten of the twelve events get a line, and the eleventh line counts the other two.
    ASSERT_EQ(only.lines.size(), 11u);
    EXPECT_EQ(only.lines[9], "Sun 10 Jan: U9");
    EXPECT_EQ(only.lines[10], "and 2 more");

    // Missed ones come first and count toward the ten.
    std::vector<CEventList::NewEvent> both = {{AnnualHideYears, 20001221, "M0"}, {AnnualHideYears, 20001222, "M1"}};
    // Two missed and nine upcoming make eleven events, one over the limit.
    both.insert(both.end(), upcoming.begin(), upcoming.begin() + 9);
    Texts mixed = Build(both, 30, false, 20261220);
    const std::vector<std::string> head = {"Missed since Mon 21 Dec:", "Mon 21 Dec: M0", "Tue 22 Dec: M1", "Coming up:",
                                           "Fri 1 Jan: U0"};
    // Headings do not count toward the ten: two headings and two missed events are 4 lines, then 8
    // upcoming ones and the count. U7 is therefore at index 4 + 7 = 11.
    ASSERT_EQ(mixed.lines.size(), 4u + 8u + 1u);
    EXPECT_EQ(std::vector<std::string>(mixed.lines.begin(), mixed.lines.begin() + 5), head);
    EXPECT_EQ(mixed.lines[11], "Fri 8 Jan: U7");
    EXPECT_EQ(mixed.lines.back(), "and 1 more");

    EXPECT_TRUE(Build({}, 30).lines.empty()) << "nothing to tell, nothing to send";
}

TEST(NotificationText, DaysAndMarkup) {
    struct Case {
        DateCode day;
        const char* text;
    };
    // 2027 is no leap year, so 29 February is told as 1 March.
    const Case days[] = {
        {20261225, "Today"},     {20261226, "Tomorrow"},   {20261224, "Thu 24 Dec"},
        {20261227, "Sun 27 Dec"}, {20270105, "Tue 5 Jan"}, {20270229, "Mon 1 Mar"},
    };
    for (const Case& c : days) EXPECT_EQ(NotifiedDay(c.day, kToday), c.text) << c.day;

    // The ampersands that the escapes bring in must not be escaped again.
    EXPECT_EQ(EscapeMarkup("Tom & <b>Jerry</b> > \"x\""), "Tom &amp; &lt;b&gt;Jerry&lt;/b&gt; &gt; &quot;x&quot;");
    NotificationText text;
    text.lines = {"a < b", "c & d"};
    EXPECT_EQ(text.Body(), "a < b\nc & d");
    EXPECT_EQ(text.MarkupBody(), "a &lt; b\nc &amp; d");
}

TEST(NotificationText, AnEventsTextIsCutOnACharacterBoundary) {
    const std::string e = "\u00e9", emoji = "\U0001F382", dots = "\u2026";
    auto times = [](const std::string& piece, std::size_t n) {
        std::string out;
        for (std::size_t i = 0; i < n; ++i) out += piece;
        return out;
    };
    struct Case {
        std::string text;
        std::size_t most;
        std::string cut;
    };
    // The limit counts characters, not bytes: 200 times é is 400 bytes and stays whole. The
    // ellipsis takes one of the places, so 201 characters become 199 and the dots, and "ab" with
    // three emoji, cut to 4, keeps "ab" and one emoji. A limit of 0 leaves no room even for the
    // dots.
    const Case cases[] = {
        {"short", 200, "short"},
        {times("a", 200), 200, times("a", 200)},
        {times("a", 201), 200, times("a", 199) + dots},
        {times(e, 200), 200, times(e, 200)},
        {times(e, 201), 200, times(e, 199) + dots},
        {"ab" + times(emoji, 3), 4, "ab" + emoji + dots},
        {"abc", 0, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(CutToCharacters(c.text, c.most), c.cut) << c.text.size();

    // The line and the summary that names a lone event.
    const std::string huge(1'000'000, 'x');
    // The cut applies to the event's message alone; "Today: " and " today" come on top of the
    // limit.
    const Texts texts = Build({{AnnualHideYears, 19901225, huge}}, 30);
    EXPECT_EQ(texts.summary, times("x", kMostNotifiedCharacters - 1) + dots + " today");
    ASSERT_EQ(texts.lines.size(), 1u);
    EXPECT_EQ(texts.lines[0], "Today: " + times("x", kMostNotifiedCharacters - 1) + dots);
}

}  // namespace
