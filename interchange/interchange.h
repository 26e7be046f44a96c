#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/datecode.h"

// Address books (vCard 2.1, 3.0, 4.0) and calendars (iCalendar) read into plain event records,
// and events written out as iCalendar. The only place that knows the formats' library; no Qt.

namespace interchange {

// One event as the event list takes it: the type (0..4, as EventType), the date code as
// MakeDateCode forms it, and the message as UTF-8.
struct EventRecord {
    std::int32_t type = 0;
    DateCode dateCode = 0;
    std::string message;
};

// Components nested deeper than this (a VEVENT in a VCALENDAR is 2) make a calendar refused:
// no calendar needs it, and the library's tree would take the stack with it.
inline constexpr std::size_t kMaxNesting = 64;
// How many skipped cards an import names.
inline constexpr std::size_t kSkippedNamesShown = 10;
inline constexpr std::size_t kSkippedNameCharacters = 60;  // each, at most

struct ImportResult {
    enum class Kind { unknown, contacts, calendar };
    Kind kind = Kind::unknown;             // told by the content, not by a file name
    std::vector<EventRecord> events;       // in the order of the source
    std::size_t unreadable = 0;            // cards or events that could not be read
    std::size_t withoutDate = 0;           // contacts with no date that could be read
    std::size_t invalidDates = 0;          // dates no calendar has (month 13, 30 February)
    std::size_t notDates = 0;              // dates written as text ("circa 1800")
    std::size_t skipped = 0;               // cards that gave no event, for whatever reason
    std::vector<std::string> skippedNames; // the names of the first ten of them that have one
    bool tooDeep = false;                  // components nested past kMaxNesting: nothing read
    std::size_t otherRecurrences = 0;      // weekly, monthly, every second year, ...
    std::size_t pastAlarms = 0;            // one-day events before today, dropped
    bool cancelled = false;                // the progress callback asked to stop
};

// Called now and then while a source is read, with the bytes read so far and in all; returning
// false stops the reading (the result then has cancelled set and should be thrown away).
using ReadProgress = std::function<bool(std::size_t done, std::size_t total)>;

// The source's events. today decides which one-day calendar events have passed. A source that
// is neither an address book nor a calendar has Kind::unknown and no events.
ImportResult ReadContactsOrCalendar(std::string_view bytes, DateCode today,
                                    const ReadProgress& progress = {});

// The events as one VCALENDAR, CRLF line ends, lines folded at 75 octets. Messages are stored
// texts (UTF-8 where valid, else Windows-1252) and come out as UTF-8. stamp is the DTSTAMP, in
// UTC as "YYYYMMDDTHHMMSSZ". Each VEVENT starts on the day the listing shows (a yearly event
// in its own year, or this year when that lies ahead), and also carries X-YORVEL-TYPE and
// X-YORVEL-DATE (the type and the date code as they stand), so that an import gives the same
// events back. Written one event at a time, as WriteICalendarEvent writes each.
std::string WriteICalendar(const std::vector<EventRecord>& events, const std::string& stamp);

// The UID the export gives an event: the same for every export of the same list.
// sameBefore is how many events of the same type, date code and message come before it.
std::string EventUid(const EventRecord& e, std::size_t sameBefore);
// The UIDs the export gives the events, in their order.
std::vector<std::string> EventUids(const std::vector<EventRecord>& events);

// One event alone as a VCALENDAR holding its VEVENT, exactly as the export writes it when
// given that uid.
std::string WriteICalendarEvent(const EventRecord& e, const std::string& uid, const std::string& stamp);

}  // namespace interchange
