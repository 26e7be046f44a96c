/*
 * Checks the way of an event to a server object and back. EventUids names the events of a list,
 * ObjectBody writes one event under a given UID, and ReadServerObject turns a body into an event
 * and its UID, or into nothing when the body is not one event that the file can hold. The tests
 * share only a fixed date for today and do not depend on their order.
 */
#include <gtest/gtest.h>

#include "sync/identity.h"
#include "tests/sync/memorystore.h"

namespace {

using calsync::EventRecord;

// Reading depends on this date: a one-day event on 20240101 has passed and reads as none, while
// one on 20240401 is still to come.
constexpr DateCode kToday = 20240315;

// Entries 0 and 2 are equal in type, date and message; 1, 3 and 4 each differ from them in just
// one of these, so every field has to enter the hash.
TEST(EventUids, TwinsCountInTurnAndOthersDiffer) {
    const std::vector<EventRecord> events = {
        {0, 19800101, "Ann"}, {0, 19800101, "Bob"}, {0, 19800101, "Ann"}, {1, 19800101, "Ann"}, {0, 19800102, "Ann"}};
    const std::vector<std::string> uids = interchange::EventUids(events);
    ASSERT_EQ(uids.size(), events.size());
    // 17 characters cover the 16 digits of the hash and the dash, leaving out the count that tells
    // twins apart.
    EXPECT_EQ(uids[0].substr(0, 17), uids[2].substr(0, 17));
    EXPECT_TRUE(uids[0].ends_with("-0@yorvel")) << uids[0];
    EXPECT_TRUE(uids[2].ends_with("-1@yorvel")) << uids[2];
    // The count runs among equal events, not along the list, so each of these starts at 0 again
    // whatever its position.
    for (std::size_t i : {1u, 3u, 4u}) {
        EXPECT_NE(uids[i].substr(0, 16), uids[0].substr(0, 16)) << i;
        EXPECT_TRUE(uids[i].ends_with("-0@yorvel")) << uids[i];
    }
}

// Every state and every object on a server names events by these: a change of the rule would
// make a second copy of every event on the next pass. (FNV-1a of "0\n19800101\nAnn".)
TEST(EventUids, StayWhatTheyWere) {
    // The expected UID is spelled out, since one computed by the same code would change along with
    // it and hide the difference.
    EXPECT_EQ(interchange::EventUids({{0, 19800101, "Ann"}}), std::vector<std::string>{"be811720529d751c-0@yorvel"});
}

TEST(ObjectBody, ReadsBackAsTheSameEvent) {
    const EventRecord kEvents[] = {
        {0, 19800101, "Ann"},
        {1, 19960229, "Wedding"},
        {2, 20240401, "Dentist"},
        {3, 20301224, "Party in a year ahead"},
        {4, 19970230, "Thirtieth of February"},
        {0, 19800101, "Stored as Windows-1252: M\xFCller"},
        {0, 19800101, "  blanks at the ends  "},
        {0, 19800101, "a line\r\nbreak and a\ttab"},
        // Records as a damaged or foreign file may hold them.
        {7, 19800101, "a type of no kind"},
        {0, 20271345, "month 13"},
        {4, 30500101, "a year past the calendar's"},
        {1, 0, "no date at all"},
    };
    for (const EventRecord& e : kEvents) {
        SCOPED_TRACE(e.message);
        const std::string body = calsync::ObjectBody(e, "0123456789abcdef-3@yorvel", "20240315T100000Z");
        // With the line breaks on both sides the match is a whole, unfolded line, so the given UID
        // is written as it stands, count 3 included.
        EXPECT_NE(body.find("\r\nUID:0123456789abcdef-3@yorvel\r\n"), std::string::npos);
        const std::optional<calsync::ServerEvent> back = calsync::ReadServerObject(body, kToday);
        ASSERT_TRUE(back);
        // Two comparisons, because an event may not survive the trip unchanged. SameOnServer must
        // accept the original against what came back, and AsReadBack must predict exactly what
        // came back; if they drifted apart, an untouched event could look edited.
        EXPECT_TRUE(calsync::SameOnServer(back->event, e));
        EXPECT_TRUE(calsync::SameEvent(back->event, calsync::AsReadBack(e)));
        EXPECT_EQ(back->uid, "0123456789abcdef-3@yorvel");
    }
}

// Each body must be refused as a whole rather than read in part. In the folded case the value
// continues on the next line: unfolded it is 20240320T100000, a timed event, while the first line
// alone would pass for an all-day one. Its quoted TZID also holds a colon that does not start the
// value. The moved instance follows in a second VCALENDAR, so reading may not stop after the
// first.
TEST(ReadServerObject, NoneForWhatIsNoEventOfTheFile) {
    const struct {
        const char* name;
        std::string body;
    } kCases[] = {
        {"a timed event", ForeignEvent("t", "20240320T100000Z", "Meeting", "")},
        {"a timed event in a zone, folded",
         "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:z\r\nDTSTART;TZID=\"Europe/Ber\r\n lin:x\":20240320\r\n T100000\r\n"
         "SUMMARY:Meeting\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"},
        {"a weekly rule", ForeignEvent("w", "20240320", "Gym", "FREQ=WEEKLY")},
        {"every second year", ForeignEvent("y", "20240320", "Census", "FREQ=YEARLY;INTERVAL=2")},
        {"a passed one-day event", ForeignEvent("p", "20240101", "New year", "")},
        {"a to-do", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nUID:x\r\nSUMMARY:Milk\r\nEND:VTODO\r\nEND:VCALENDAR\r\n"},
        {"two events", "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:a\r\nDTSTART;VALUE=DATE:20240401\r\nSUMMARY:A\r\n"
                       "END:VEVENT\r\nBEGIN:VEVENT\r\nUID:b\r\nDTSTART;VALUE=DATE:20240402\r\nSUMMARY:B\r\n"
                       "END:VEVENT\r\nEND:VCALENDAR\r\n"},
        {"a series with a moved instance",
         ForeignEvent("s", "20240401", "Ann", "FREQ=YEARLY") +
             "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:s\r\nRECURRENCE-ID;VALUE=DATE:20250401\r\n"
             "DTSTART;VALUE=DATE:20250402\r\nSUMMARY:Ann\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"},
        {"an address book", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nBDAY:1980-01-01\r\nEND:VCARD\r\n"},
        {"no calendar", "<html>Not found</html>"},
        {"nothing", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(calsync::ReadServerObject(c.body, kToday));
    }
    // Another client's birthday, as Radicale gives it back: LF line ends, a folded UID.
    const std::optional<calsync::ServerEvent> birthday = calsync::ReadServerObject(
        "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:2f1c-a\n 9b@phone\nDTSTART;VALUE=DATE:19800101\n"
        "RRULE:FREQ=YEARLY\nSUMMARY:Ann\nCATEGORIES:BIRTHDAY\nEND:VEVENT\nEND:VCALENDAR\n",
        kToday);
    ASSERT_TRUE(birthday);
    EXPECT_TRUE(calsync::SameEvent(birthday->event, {0, 19800101, "Ann"}));
    // Unfolding drops the line break and the one blank after it: "2f1c-a" and "9b@phone" join
    // without a gap.
    EXPECT_EQ(birthday->uid, "2f1c-a9b@phone");

    // A time zone's rules and an alarm inside the event are not the event's own lines.
    const std::optional<calsync::ServerEvent> withZone = calsync::ReadServerObject(
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:STANDARD\r\n"
        "DTSTART:19701025T030000\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n"
        "BEGIN:VEVENT\r\nBEGIN:VALARM\r\nUID:alarm-1\r\nACTION:DISPLAY\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\n"
        "UID:event-1\r\nDTSTART;VALUE=DATE:20240401\r\nSUMMARY:Dentist\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
        kToday);
    ASSERT_TRUE(withZone);
    // Taking the zone's DTSTART of 1970 would make this a timed event, and the alarm's UID stands
    // before the event's own, so the first match in the text is the wrong one.
    EXPECT_TRUE(calsync::SameEvent(withZone->event, {2, 20240401, "Dentist"}));
    EXPECT_EQ(withZone->uid, "event-1");
}

}  // namespace
