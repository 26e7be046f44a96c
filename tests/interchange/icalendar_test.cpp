/*
 * Checks which calendar events the import keeps, which it counts as left out and which input it
 * refuses whole, and that exported text has the right form and reads back as the same events.
 * Calendar, Event and Nested build the input text, which goes through ReadContactsOrCalendar with
 * a fixed day as today. The export tests mostly share kEvents, whose order and one repeated entry
 * some of them rely on. The last test runs the same reader over a large contact file and a large
 * calendar to check progress and cancelling.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "model/datecode.h"
#include "tests/interchange/fixture.h"

using interchange::EventRecord;
using interchange::ImportResult;
using interchange::ReadContactsOrCalendar;
using interchange::WriteICalendar;

namespace {

// Events that happen once are judged against this day: 20240601 itself is still imported, while
// 20240531 counts as past.
constexpr DateCode kToday = 20240601;
constexpr const char* kStamp = "20240601T120000Z";

std::string Calendar(const std::string& events) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//Calendar//EN\r\n" + events + "END:VCALENDAR\r\n";
}

// The property lines passed in must end in CRLF themselves, because END:VEVENT is joined on
// directly.
std::string Event(const std::string& lines) {
    return "BEGIN:VEVENT\r\nUID:x\r\nDTSTAMP:20240101T000000Z\r\n" + lines + "END:VEVENT\r\n";
}

// Each event ends up either in the result or in exactly one counter. A plain yearly rule gives
// type 0 with the category BIRTHDAY, 1 with ANNIVERSARY and 4 with neither; an event without a
// rule gives type 2. INTERVAL=1 is the same as no interval, but INTERVAL=2, or a BYDAY that moves
// the date from year to year, counts as another recurrence.
TEST(ICalendarImport, EventsFromOtherCalendars) {
    struct Case {
        const char* lines;
        // Messages come out as one line: in "Two\\nlines\x08!\x01" the escaped line break and the
        // \x08 each become a blank, and the \x01 at the end disappears.
        std::vector<EventRecord> events;
        // The expected otherRecurrences, pastAlarms and unreadable, in the order the rows give
        // them.
        std::size_t other, past, unreadable;
    } cases[] = {
        {"DTSTART;VALUE=DATE:19800315\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:Mum\r\nCATEGORIES:BIRTHDAY\r\n",
         {{0, 19800315, "Mum"}}, 0, 0, 0},
        {"DTSTART;VALUE=DATE:20050910\r\nRRULE:FREQ=YEARLY;INTERVAL=1\r\nSUMMARY:Wedding\r\nCATEGORIES:Family,ANNIVERSARY\r\n",
         {{1, 20050910, "Wedding"}}, 0, 0, 0},
        {"DTSTART:19991231T230000Z\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:Party\\, big\\; loud\r\n",
         {{4, 19991231, "Party, big; loud"}}, 0, 0, 0},
        // The date as written in its own zone, not moved to UTC.
        {"DTSTART;TZID=Asia/Tokyo:20240701T003000\r\nSUMMARY:Flight\r\n", {{2, 20240701, "Flight"}}, 0, 0, 0},
        {"DTSTART;VALUE=DATE:20240601\r\nSUMMARY:Today\r\n", {{2, 20240601, "Today"}}, 0, 0, 0},
        {"DTSTART;VALUE=DATE:20240531\r\nSUMMARY:Yesterday\r\n", {}, 0, 1, 0},
        {"DTSTART;VALUE=DATE:20240101\r\nRRULE:FREQ=WEEKLY\r\nSUMMARY:Gym\r\n", {}, 1, 0, 0},
        {"DTSTART;VALUE=DATE:20240101\r\nRRULE:FREQ=MONTHLY\r\nSUMMARY:Rent\r\n", {}, 1, 0, 0},
        {"DTSTART;VALUE=DATE:20240101\r\nRRULE:FREQ=YEARLY;INTERVAL=2\r\nSUMMARY:Odd\r\n", {}, 1, 0, 0},
        {"DTSTART;VALUE=DATE:20240331\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nSUMMARY:DST\r\n", {}, 1, 0, 0},
        {"DTSTART;VALUE=DATE:20240601\r\nSUMMARY:Two\\nlines\x08!\x01\r\n", {{2, 20240601, "Two lines !"}}, 0, 0, 0},
        {"SUMMARY:No start\r\n", {}, 0, 0, 1},
        {"DTSTART;VALUE=DATE:30010101\r\nSUMMARY:Beyond the library's years\r\n", {}, 0, 0, 1},
        {"DTSTART;VALUE=DATE:20240230\r\nSUMMARY:Bad\r\n", {}, 0, 0, 1},
    };
    for (const Case& c : cases) {
        const ImportResult r = ReadContactsOrCalendar(Calendar(Event(c.lines)), kToday);
        EXPECT_EQ(r.kind, ImportResult::Kind::calendar);
        EXPECT_EQ(r.events, c.events) << c.lines;
        EXPECT_EQ(r.otherRecurrences, c.other) << c.lines;
        EXPECT_EQ(r.pastAlarms, c.past) << c.lines;
        EXPECT_EQ(r.unreadable, c.unreadable) << c.lines;
    }
}

// A phone's export: a time zone block, a date-time in that zone just after midnight, a weekly
// series, a past one-day event and a yearly rule that names its month and day.
TEST(ICalendarImport, PhoneCalendarFile) {
    const ImportResult r = ReadContactsOrCalendar(ReadFixture("phone_calendar.ics"), kToday);
    EXPECT_EQ(r.kind, ImportResult::Kind::calendar);
    EXPECT_EQ(r.events, (std::vector<EventRecord>{{0, 19580812, "Grandpa\u2019s birthday"},
                                                  {2, 20240915, "Night train to Vienna, platform 4"},
                                                  {1, 20120229, "Leap day"}}));
    EXPECT_EQ(r.otherRecurrences, 1u);
    EXPECT_EQ(r.pastAlarms, 1u);
    EXPECT_EQ(r.unreadable, 0u);
}

// The bad event stands between two good ones, so reading has to carry on after it and not merely
// keep what came before.
TEST(ICalendarImport, DamagedCalendarKeepsItsReadableEvents) {
    const std::string text = Calendar(Event("DTSTART;VALUE=DATE:19800315\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:A\r\n") +
                                      "BEGIN:VEVENT\r\nDTSTART:garbage\r\nSUMMARY:B\r\nEND:VEVENT\r\n" +
                                      Event("DTSTART;VALUE=DATE:19810316\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:C\r\n"));
    const ImportResult r = ReadContactsOrCalendar(text, kToday);
    EXPECT_EQ(r.events, (std::vector<EventRecord>{{4, 19800315, "A"}, {4, 19810316, "C"}}));
    EXPECT_EQ(r.unreadable, 1u);
}

// An END that closes nothing makes the library print to standard error, which would land in
// the middle of a terminal import's summary.
TEST(ICalendarImport, StrayEndLinesSayNothingOnStandardError) {
    // The capture covers just the import and ends with GetCapturedStderr. The calendar after the
    // stray lines must still be read, so silence is not bought by giving up early.
    testing::internal::CaptureStderr();
    const ImportResult r = ReadContactsOrCalendar(
        "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n" +
            Calendar(Event("DTSTART;VALUE=DATE:19800315\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:A\r\n")),
        kToday);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(r.events, (std::vector<EventRecord>{{4, 19800315, "A"}}));
}

// The mix is deliberate in its edge cases: days that no month has, a yearly event starting in a
// future year, text that needs escaping, folding and multi-byte characters, and entry 6 repeating
// entry 0. The one event of type 2 must not lie before kToday, or the import would count it as
// past and the round trip would lose it.
const std::vector<EventRecord> kEvents = {
    {0, 19600315, "Mum"},
    {1, 19920229, "Leap wedding"},
    {2, 20250704, "Dentist"},
    {3, 19970230, "Thirtieth of February"},
    {4, 19960431, "Thirty-first of April"},
    {4, 20301225, "Future year"},
    {0, 19600315, "Mum"},
    {0, 19800101, "Ünïcödé, with; commas\\ and a very long message that needs folding across lines €€€€"},
};

TEST(ICalendarExport, ImportGivesTheSameEvents) {
    const std::string text = WriteICalendar(kEvents, kStamp);
    const ImportResult r = ReadContactsOrCalendar(text, kToday);
    EXPECT_EQ(r.kind, ImportResult::Kind::calendar);
    EXPECT_EQ(r.events, kEvents);
    // The counters are unsigned and cannot cancel each other out, so a sum of 0 means that each is
    // 0.
    EXPECT_EQ(r.unreadable + r.otherRecurrences + r.pastAlarms, 0u);
}

TEST(ICalendarExport, LinesAreCrlfFoldedAtOctetsAndUtf8) {
    std::vector<EventRecord> events = kEvents;
    events.push_back({0, 19800101, "Caf\xE9 \x80"});  // a Windows-1252 stored text
    const std::string text = WriteICalendar(events, kStamp);
    std::size_t start = 0, folds = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        // ASSERT has to end the test here: with end at npos, end + 2 would wrap round to 1 and the
        // loop would start over without end.
        ASSERT_NE(end, std::string::npos) << "no CRLF after " << text.substr(start);
        const std::string line = text.substr(start, end - start);
        EXPECT_LE(line.size(), 75u) << line;
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        if (!line.empty() && line[0] == ' ') ++folds;
        // A continuation never starts inside a UTF-8 sequence.
        if (line.size() > 1 && line[0] == ' ') {
            // UTF-8 continuation bytes have the top bits 10. If € (E2 82 AC) were split after its
            // first byte, the next line would start with 82, and 82 & C0 is 80; a whole € gives E2
            // & C0, which is C0.
            EXPECT_NE(static_cast<unsigned char>(line[1]) & 0xC0, 0x80) << line;
        }
        start = end + 2;
    }
    EXPECT_GT(folds, 0u);
    EXPECT_NE(text.find("SUMMARY:Caf\xC3\xA9 \xE2\x82\xAC\r\n"), std::string::npos);
    EXPECT_NE(text.find("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:"), std::string::npos);
    EXPECT_NE(text.find("SUMMARY:Ünïcödé\\, with\\; commas\\\\ and"), std::string::npos);
}

// Years the library cannot write would come out as a null DTSTART.
TEST(ICalendarExport, FarYearsStayWritable) {
    // The year is brought into the range 1000 to 3000 while month and day stay: 40460602 becomes
    // 30000602 and 9990101 becomes 10000101.
    const std::string text = WriteICalendar({{2, 40460602, "Far alarm"}, {2, 9990101, "Early alarm"}}, kStamp);
    EXPECT_NE(text.find("DTSTART;VALUE=DATE:30000602\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("DTSTART;VALUE=DATE:10000101\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("00000000"), std::string::npos) << text;
}

TEST(ICalendarExport, UidsAreStableAndIdenticalEventsNumbered) {
    const std::string first = WriteICalendar(kEvents, kStamp);
    const std::string second = WriteICalendar(kEvents, "20300101T000000Z");
    auto uids = [](const std::string& text) {
        std::vector<std::string> out;
        // "\r\nUID:" is 6 characters long, so the value starts at at + 6. The search for its end
        // starts at at + 2 to pass over the CRLF in front of UID, which would otherwise be found
        // again.
        for (std::size_t at = text.find("\r\nUID:"); at != std::string::npos; at = text.find("\r\nUID:", at + 1))
            out.push_back(text.substr(at + 6, text.find("\r\n", at + 2) - at - 6));
        return out;
    };
    const std::vector<std::string> a = uids(first), b = uids(second);
    ASSERT_EQ(a.size(), kEvents.size());
    EXPECT_EQ(a, b);
    EXPECT_NE(a[0], a[6]);  // the two identical events
    // Identical events share the part of the UID before the first hyphen and differ after it.
    EXPECT_EQ(a[0].substr(0, a[0].find('-')), a[6].substr(0, a[6].find('-')));
    EXPECT_NE(second.find("DTSTAMP:20300101T000000Z"), std::string::npos);
}

}  // namespace

namespace {

std::string Nested(const std::string& component, std::size_t depth, const std::string& inside) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += "BEGIN:" + component + "\r\n";
    text += inside;
    for (std::size_t i = 0; i < depth; ++i) text += "END:" + component + "\r\n";
    return text;
}

const std::string kYearly = Event("DTSTART;VALUE=DATE:19800315\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:A\r\n");

// Nesting is counted before the library sees the text: a calendar deeper than any needs is
// refused as a whole, however deep (the library frees its tree recursively).
TEST(ICalendarImport, DeepNestingIsRefused) {
    const std::vector<EventRecord> one = {{4, 19800315, "A"}};
    // VCALENDARs within VCALENDARs are walked, up to the limit with the VEVENT.
    ImportResult r = ReadContactsOrCalendar(Nested("VCALENDAR", interchange::kMaxNesting - 1, kYearly), kToday);
    EXPECT_EQ(r.events, one);
    EXPECT_FALSE(r.tooDeep);
    r = ReadContactsOrCalendar(Nested("VCALENDAR", interchange::kMaxNesting, kYearly), kToday);
    EXPECT_TRUE(r.events.empty());
    EXPECT_TRUE(r.tooDeep);
    // A refused text is still recognised as a calendar; tooDeep tells it apart from one that holds
    // no events.
    EXPECT_EQ(r.kind, ImportResult::Kind::calendar);
    // A good event before the deep part is not read either.
    for (const std::string& deep : {Nested("VCALENDAR", 200000, kYearly),
                                    Calendar(kYearly + Nested("VEVENT", 300000, "SUMMARY:x\r\n"))}) {
        r = ReadContactsOrCalendar(deep, kToday);
        EXPECT_TRUE(r.events.empty());
        EXPECT_TRUE(r.tooDeep);
    }
}

// An alarm on a day no month has is exported on the day the listing shows: the model's
// calendar carries month 13 into the next year and day 45 into the next month.
TEST(ICalendarExport, StartIsTheListedDay) {
    // For 20271345, month 13 of 2027 is January 2028, and day 45 of that is 14 February. Day 0
    // goes the other way: 20250100 is the last day of December 2024. Yearly events follow another
    // rule for the month, so 19971345 stays in 1997.
    struct Case {
        EventRecord event;
        const char* start;
    } cases[] = {
        {{2, 20271345, "Alarm"}, "DTSTART;VALUE=DATE:20280214\r\n"},
        {{2, 20250230, "Alarm"}, "DTSTART;VALUE=DATE:20250302\r\n"},
        {{2, 20250100, "Alarm"}, "DTSTART;VALUE=DATE:20241231\r\n"},
        {{4, 19971345, "Yearly"}, "DTSTART;VALUE=DATE:19970101\r\n"},  // as each year's day is made
        {{4, 19970230, "Yearly"}, "DTSTART;VALUE=DATE:19970302\r\n"},
    };
    for (const Case& c : cases) {
        const std::string text = WriteICalendar({c.event}, kStamp);
        EXPECT_NE(text.find(c.start), std::string::npos) << c.event.dateCode << "\n" << text;
        if (c.event.type == 2) {
            // "DTSTART;VALUE=DATE:" is 19 characters long, and the 8 digits of the date follow it.
            EXPECT_EQ(std::string(c.start).substr(19, 8), FormatDateCode(c.event.dateCode, "%Y%m%d"));
        }
        // The import returns the date code as it was stored, not the DTSTART: 20271345 goes out as
        // 20280214 and comes back as 20271345. Today is set before all the rows' dates, so none
        // counts as past.
        EXPECT_EQ(ReadContactsOrCalendar(text, 19960101).events, std::vector<EventRecord>{c.event});
    }
}

// One event alone, as a server takes it: the export's own VEVENT in a calendar of its own.
TEST(ICalendarExport, OneEventIsTheExportsEvent) {
    const std::string all = WriteICalendar(kEvents, kStamp);
    const std::string head = all.substr(0, all.find("BEGIN:VEVENT"));
    std::size_t from = 0;
    for (std::size_t i = 0; i < kEvents.size(); ++i) {
        // Counts the equal events earlier in the list, which is the number EventUid needs to give
        // the same UID as the full export. It is 1 for entry 6 and 0 for the others.
        const std::size_t sameBefore = static_cast<std::size_t>(
            std::count(kEvents.begin(), kEvents.begin() + static_cast<std::ptrdiff_t>(i), kEvents[i]));
        const std::string one = interchange::WriteICalendarEvent(kEvents[i], interchange::EventUid(kEvents[i], sameBefore), kStamp);
        const std::size_t begin = all.find("BEGIN:VEVENT", from);
        // 12 is the length of "END:VEVENT\r\n", so end lies just behind the event. The next search
        // starts there, which pairs events with entries as long as the export keeps their order.
        const std::size_t end = all.find("END:VEVENT\r\n", begin) + 12;
        from = end;
        EXPECT_EQ(one, head + all.substr(begin, end - begin) + "END:VCALENDAR\r\n");
        const ImportResult r = ReadContactsOrCalendar(one, kToday);
        EXPECT_EQ(r.events, std::vector<EventRecord>{kEvents[i]});
    }
}

}  // namespace

namespace {

// Progress is told as the source is read, in bytes of all of it, and a false answer stops
// the reading there; the same for both readers.
TEST(Sources, ProgressIsToldAndCanStop) {
    std::string book, calendar;
    // The sources have to be this long for progress to be told at least five times and for a stop
    // at the first call to leave most of the events unread.
    for (int i = 0; i < 20000; ++i) {
        book += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Card " + std::to_string(i) + "\r\nBDAY:19800101\r\nEND:VCARD\r\n";
        calendar += kYearly;
    }
    calendar = Calendar(calendar);
    for (const std::string& source : {book, calendar}) {
        std::vector<std::size_t> told;
        const ImportResult all = ReadContactsOrCalendar(source, kToday, [&](std::size_t done, std::size_t total) {
            EXPECT_EQ(total, source.size());
            told.push_back(done);
            return true;
        });
        EXPECT_EQ(all.events.size(), 20000u);
        EXPECT_FALSE(all.cancelled);
        ASSERT_GE(told.size(), 5u);
        EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
        EXPECT_LE(told.back(), source.size());

        std::size_t calls = 0;
        // After the first false the callback must not be called again, and fewer than a quarter of
        // the 20000 events may have been read by then.
        const ImportResult stopped = ReadContactsOrCalendar(source, kToday, [&](std::size_t, std::size_t) {
            ++calls;
            return false;
        });
        EXPECT_TRUE(stopped.cancelled);
        EXPECT_EQ(calls, 1u);
        EXPECT_LT(stopped.events.size(), all.events.size() / 4);
    }
}

}  // namespace
