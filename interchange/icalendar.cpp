#include <libical/ical.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "interchange/interchange.h"
#include "interchange/readers.h"
#include "interchange/textcodec.h"
#include "platform/core/asciitext.h"
#include "platform/core/storedtext.h"

namespace interchange {

namespace {

constexpr const char* kTypeProperty = "X-YORVEL-TYPE";
// The event's own date code, which DTSTART cannot always hold (30 February, a future year).
constexpr const char* kDateProperty = "X-YORVEL-DATE";
constexpr std::int32_t kAlarm = 2;
// The years the library reads and writes; it writes a later date as a null time.
constexpr std::int32_t kFirstYear = 1000;
constexpr std::int32_t kLastYear = 3000;

struct ComponentDeleter {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using ComponentPtr = std::unique_ptr<icalcomponent, ComponentDeleter>;

// The library's error switch is process-wide; it is set once, before any reader runs, so that
// readers on other threads never write it.
void QuietLibrary() {
    static const bool quiet = (icalerror_set_errors_are_fatal(0), true);
    (void)quiet;
    icalerror_clear_errno();
}

// ---- reading ----

const char* XValue(icalcomponent* event, const char* name) {
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_X_PROPERTY)) {
        const char* x = icalproperty_get_x_name(p);
        if (x && AfxEqualNoCase(x, name)) return icalproperty_get_x(p);
    }
    return nullptr;
}

bool ParseInt(const char* text, std::int32_t low, std::int32_t high, std::int32_t& value) {
    if (!text) return false;
    const std::string_view trimmed = AfxTrimBlanks(text);
    if (trimmed.empty() || trimmed.size() > 9) return false;
    std::int32_t v = 0;
    for (char c : trimmed) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v < low || v > high) return false;
    value = v;
    return true;
}

bool HasCategory(icalcomponent* event, std::string_view wanted) {
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_CATEGORIES_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_CATEGORIES_PROPERTY)) {
        const char* value = icalproperty_get_categories(p);
        std::string_view rest = value ? value : "";
        for (;;) {
            const std::size_t comma = rest.find(',');
            if (AfxEqualNoCase(AfxTrimBlanks(rest.substr(0, comma)), wanted)) return true;
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
    }
    return false;
}

bool OnlyYearDay(const icalrecurrencetype& r) {
    return r.by_year_day[0] != ICAL_RECURRENCE_ARRAY_MAX && r.by_year_day[1] == ICAL_RECURRENCE_ARRAY_MAX &&
           r.by_year_day[0] >= 60 && r.by_year_day[0] <= 62;
}

// Every year on DTSTART's day, or on the day of the year that our own export writes for the
// last days of February. Rules that pick other days (the last Sunday of March) are not one
// date a year.
bool IsPlainYearly(const icalrecurrencetype& r, const icaltimetype& start) {
    if (r.freq != ICAL_YEARLY_RECURRENCE || r.interval != 1) return false;
    if (r.by_day[0] != ICAL_RECURRENCE_ARRAY_MAX || r.by_week_no[0] != ICAL_RECURRENCE_ARRAY_MAX ||
        r.by_set_pos[0] != ICAL_RECURRENCE_ARRAY_MAX)
        return false;
    const bool monthOk = r.by_month[0] == ICAL_RECURRENCE_ARRAY_MAX ||
                         (r.by_month[0] == start.month && r.by_month[1] == ICAL_RECURRENCE_ARRAY_MAX);
    const bool dayOk = r.by_month_day[0] == ICAL_RECURRENCE_ARRAY_MAX ||
                       (r.by_month_day[0] == start.day && r.by_month_day[1] == ICAL_RECURRENCE_ARRAY_MAX);
    const bool yearDayOk = r.by_year_day[0] == ICAL_RECURRENCE_ARRAY_MAX || OnlyYearDay(r);
    return monthOk && dayOk && yearDayOk;
}

// The day the listing shows for a yearly event's month and day in the given year: made as a
// year's occurrence is made, then carried by the model's calendar (30 February is 2 March, or
// 1 March in a leap year).
DateCode YearlyDay(std::int32_t year, DateCode code) {
    std::int32_t y = 0, month = 0, day = 0;
    SplitDateCode(code, y, month, day);
    return AddDaysToDateCode(MakeDateCode(year, month, day), 0);
}

// Our own date code back, when it still names the day DTSTART is on (a calendar that moved
// the event wins).
DateCode EventDate(icalcomponent* event, DateCode startCode, bool yearly) {
    std::int32_t own = 0;
    if (!ParseInt(XValue(event, kDateProperty), 10000101, 99991231, own)) return startCode;
    const DateCode shown = yearly ? YearlyDay(startCode / 10000, own) : AddDaysToDateCode(own, 0);
    return shown == startCode ? own : startCode;
}

void ReadEvent(icalcomponent* event, DateCode today, ImportResult& result) {
    if (icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY)) {
        ++result.otherRecurrences;  // one changed instance of a series
        return;
    }
    icalproperty* dtstart = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
    const icaltimetype start = dtstart ? icalproperty_get_dtstart(dtstart) : icaltime_null_time();
    const DateCode startCode = start.year * 10000 + start.month * 100 + start.day;
    if (icaltime_is_null_time(start) || start.year < kFirstYear || start.year > kLastYear || !IsRealDay(startCode)) {
        ++result.unreadable;
        return;
    }
    icalproperty* rrule = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY);
    EventRecord record;
    if (rrule) {
        if (!IsPlainYearly(icalproperty_get_rrule(rrule), start)) {
            ++result.otherRecurrences;
            return;
        }
        std::int32_t type = 0;
        if (ParseInt(XValue(event, kTypeProperty), 0, 4, type) && type != kAlarm) record.type = type;
        else if (HasCategory(event, "BIRTHDAY")) record.type = 0;
        else if (HasCategory(event, "ANNIVERSARY")) record.type = 1;
        else record.type = 4;
        record.dateCode = EventDate(event, startCode, true);
    } else {
        record.type = kAlarm;
        record.dateCode = EventDate(event, startCode, false);
        if (record.dateCode < today) {
            ++result.pastAlarms;
            return;
        }
    }
    const char* summary = icalcomponent_get_summary(event);
    // Spaces at the ends are kept by no calendar; the message loses them here already.
    record.message = std::string(AfxTrimBlanks(OneLine(StoredTextToUtf8(summary ? summary : ""))));
    result.events.push_back(std::move(record));
}

// The events of a parsed part: a VEVENT, or those in a VCALENDAR (or the library's root of
// several), however deep; a walk with a list of its own, not the call stack.
void ReadEvents(icalcomponent* root, DateCode today, ImportResult& result) {
    std::vector<icalcomponent*> pending{root};
    while (!pending.empty()) {
        icalcomponent* c = pending.back();
        pending.pop_back();
        const icalcomponent_kind kind = icalcomponent_isa(c);
        if (kind == ICAL_VEVENT_COMPONENT) {
            ReadEvent(c, today, result);
        } else if (kind == ICAL_VCALENDAR_COMPONENT || kind == ICAL_XROOT_COMPONENT) {
            const std::size_t first = pending.size();
            for (icalcomponent* child = icalcomponent_get_first_component(c, ICAL_ANY_COMPONENT); child;
                 child = icalcomponent_get_next_component(c, ICAL_ANY_COMPONENT))
                pending.push_back(child);
            std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(first), pending.end());  // in source order
        }
    }
}

// Where a calendar's events are, found before the library sees any of it: each VEVENT that
// lies in VCALENDARs only (or in nothing) is handed to the library on its own, read and freed,
// so that the library never holds more than one event's tree.
struct CalendarScan {
    struct Span {
        std::size_t begin, end;
    };
    std::vector<Span> events;
    bool tooDeep = false;
};

enum class Part { calendar, event, other };

Part PartNamed(std::string_view name) {
    name = AfxTrimBlanks(name);
    if (AfxEqualNoCase(name, "VCALENDAR")) return Part::calendar;
    if (AfxEqualNoCase(name, "VEVENT")) return Part::event;
    return Part::other;
}

// The nesting follows BEGIN and END lines by count, whatever END names, as the library does.
// An END that closes nothing is left out of every span: the library would report it on
// standard error whatever it is told.
CalendarScan ScanCalendar(std::string_view text) {
    CalendarScan scan;
    std::vector<Part> open;            // the parts around the current line
    std::size_t eventDepth = 0;        // the open VEVENT that is being spanned, by depth; 0: none
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == std::string_view::npos ? text.size() : end + 1;
        const std::string_view line = text.substr(start, end - start);
        const std::size_t lineStart = start;
        start = end;
        // A folded line goes on from the one before; a BEGIN or END line's value is read from
        // its first line, as nobody folds so short a line.
        if (line.empty() || line[0] == ' ' || line[0] == '\t') continue;
        const std::size_t nameEnd = line.find_first_of(";:\r\n");
        const std::string_view name = AfxTrimBlanks(line.substr(0, nameEnd));
        const bool begin = AfxEqualNoCase(name, "BEGIN");
        if (!begin && !AfxEqualNoCase(name, "END")) continue;
        if (begin) {
            if (open.size() == kMaxNesting) {
                scan.tooDeep = true;
                scan.events.clear();
                return scan;
            }
            const std::size_t colon = line.find(':');
            const Part part = colon == std::string_view::npos
                                  ? Part::other
                                  : PartNamed(line.substr(colon + 1, line.find_first_of("\r\n", colon) - colon - 1));
            const bool inCalendarsOnly = std::all_of(open.begin(), open.end(), [](Part p) { return p == Part::calendar; });
            open.push_back(part);
            if (part == Part::event && inCalendarsOnly) {
                eventDepth = open.size();
                scan.events.push_back({lineStart, text.size()});
            }
        } else if (!open.empty()) {
            if (open.size() == eventDepth) {
                scan.events.back().end = end;
                eventDepth = 0;
            }
            open.pop_back();
        }
    }
    return scan;
}

// ---- writing ----

std::uint64_t Fnv1a(std::string_view bytes, std::uint64_t hash = 14695981039346656037ull) {
    for (char c : bytes) {
        hash ^= static_cast<std::uint8_t>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string Hex(std::uint64_t value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i, value >>= 4) out[static_cast<std::size_t>(i)] = kDigits[value & 15];
    return out;
}

icaltimetype DateValue(std::int32_t year, std::int32_t month, std::int32_t day) {
    icaltimetype t = icaltime_null_date();
    t.year = year;
    t.month = month;
    t.day = day;
    t.is_date = 1;
    return t;
}

icalproperty* NewX(const char* name, const std::string& value) {
    icalproperty* p = icalproperty_new_x(value.c_str());
    icalproperty_set_x_name(p, name);
    return p;
}

bool IsYearly(std::int32_t type) { return type != kAlarm; }

// The day DTSTART gives: the day the listing shows, in a year the library can write. A yearly
// event's own year may lie ahead, but a calendar must show it from now on.
DateCode StartDay(const EventRecord& e, std::int32_t stampYear) {
    std::int32_t year = 0, month = 0, day = 0;
    if (IsYearly(e.type)) {
        SplitDateCode(e.dateCode, year, month, day);
        return YearlyDay(std::clamp(std::min(year, stampYear), kFirstYear, kLastYear), e.dateCode);
    }
    const DateCode listed = AddDaysToDateCode(e.dateCode, 0);
    SplitDateCode(listed, year, month, day);
    if (year >= kFirstYear && year <= kLastYear) return listed;
    return AddDaysToDateCode(std::clamp(year, kFirstYear, kLastYear) * 10000 + month * 100 + day, 0);
}

icalcomponent* NewEvent(const EventRecord& e, const std::string& uid, const icaltimetype& stamp) {
    std::int32_t year = 0, month = 0, day = 0;
    SplitDateCode(e.dateCode, year, month, day);
    std::int32_t startYear = 0, startMonth = 0, startDay = 0;
    SplitDateCode(StartDay(e, stamp.year), startYear, startMonth, startDay);

    icalcomponent* event = icalcomponent_new(ICAL_VEVENT_COMPONENT);
    icalcomponent_add_property(event, icalproperty_new_uid(uid.c_str()));
    icalcomponent_add_property(event, icalproperty_new_dtstamp(stamp));
    icalcomponent_add_property(event, icalproperty_new_dtstart(DateValue(startYear, startMonth, startDay)));
    if (IsYearly(e.type)) {
        // The last days of February move with leap years: 29 February is day 60 of every
        // year, 1 March in the others; 30 and 31 February are days 61 and 62.
        std::string rule = "FREQ=YEARLY";
        if (month == 2 && day >= 29 && day <= 31) rule += ";BYYEARDAY=" + std::to_string(31 + day);
        icalcomponent_add_property(event, icalproperty_new_rrule(icalrecurrencetype_from_string(rule.c_str())));
    }
    icalcomponent_add_property(event, icalproperty_new_summary(OneLine(StoredTextToUtf8(e.message)).c_str()));
    if (e.type == 0) icalcomponent_add_property(event, icalproperty_new_categories("BIRTHDAY"));
    if (e.type == 1) icalcomponent_add_property(event, icalproperty_new_categories("ANNIVERSARY"));
    icalcomponent_add_property(event, NewX(kTypeProperty, std::to_string(e.type)));
    icalcomponent_add_property(event, NewX(kDateProperty, std::to_string(e.dateCode)));
    return event;
}

// The library folds by character count; lines are refolded here at 75 octets, never inside
// a UTF-8 sequence.
std::string Refold(std::string_view text) {
    std::string unfolded;
    unfolded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 2 < text.size() && text[i + 1] == '\n' && (text[i + 2] == ' ' || text[i + 2] == '\t')) {
            i += 2;
            continue;
        }
        unfolded += text[i];
    }
    std::string out;
    out.reserve(unfolded.size() + unfolded.size() / 70 * 3);
    std::size_t start = 0;
    while (start < unfolded.size()) {
        std::size_t end = unfolded.find("\r\n", start);
        if (end == std::string::npos) end = unfolded.size();
        std::string_view line(unfolded.data() + start, end - start);
        std::size_t limit = 75;
        while (line.size() > limit) {
            std::size_t cut = limit;
            while (cut > 1 && (static_cast<std::uint8_t>(line[cut]) & 0xC0) == 0x80) --cut;
            out.append(line.substr(0, cut));
            out += "\r\n ";
            line.remove_prefix(cut);
            limit = 74;  // the leading space counts
        }
        out.append(line);
        out += "\r\n";
        start = end + 2;
    }
    return out;
}

constexpr const char* kCalendarHead =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Yorvel//Yorvel32 2.0//EN\r\nCALSCALE:GREGORIAN\r\n";
constexpr const char* kCalendarTail = "END:VCALENDAR\r\n";

// The DTSTAMP in UTC; a stamp that does not read is now.
icaltimetype StampTime(const std::string& stamp) {
    icaltimetype time = icaltime_from_string(stamp.c_str());
    if (icaltime_is_null_time(time)) time = icaltime_current_time_with_zone(icaltimezone_get_utc_timezone());
    return icaltime_convert_to_zone(time, icaltimezone_get_utc_timezone());
}

// One VEVENT as text, its tree freed at once.
std::string EventText(const EventRecord& e, const std::string& uid, const icaltimetype& stamp) {
    const ComponentPtr event(NewEvent(e, uid, stamp));
    char* text = icalcomponent_as_ical_string_r(event.get());
    std::string out = Refold(text ? text : "");
    std::free(text);
    return out;
}

// Events of the same type, date code and message share a UID's first part.
std::string SameEventKey(const EventRecord& e) {
    return std::to_string(e.type) + '\n' + std::to_string(e.dateCode) + '\n' + e.message;
}

}  // namespace

void ReadICalendar(std::string_view bytes, DateCode today, ImportResult& result, ProgressReport& progress) {
    QuietLibrary();
    // The library's parser takes a C string, which the first NUL ends.
    bytes = bytes.substr(0, bytes.find('\0'));
    const CalendarScan scan = ScanCalendar(bytes);
    result.tooDeep = scan.tooDeep;
    std::string part;
    for (const CalendarScan::Span& span : scan.events) {
        part.assign(bytes.substr(span.begin, span.end - span.begin));
        if (ComponentPtr root{icalparser_parse_string(part.c_str())}) ReadEvents(root.get(), today, result);
        if (!progress.At(span.end)) break;
    }
    result.cancelled = progress.Stopped();
}

std::string EventUid(const EventRecord& e, std::size_t sameBefore) {
    return Hex(Fnv1a(SameEventKey(e))) + '-' + std::to_string(sameBefore) + "@yorvel";
}

std::string WriteICalendarEvent(const EventRecord& e, const std::string& uid, const std::string& stamp) {
    QuietLibrary();
    return kCalendarHead + EventText(e, uid, StampTime(stamp)) + kCalendarTail;
}

std::string WriteICalendar(const std::vector<EventRecord>& events, const std::string& stamp) {
    QuietLibrary();
    const icaltimetype stampTime = StampTime(stamp);
    std::string out = kCalendarHead;
    const std::vector<std::string> uids = EventUids(events);
    for (std::size_t i = 0; i < events.size(); ++i) out += EventText(events[i], uids[i], stampTime);
    out += kCalendarTail;
    return out;
}

std::vector<std::string> EventUids(const std::vector<EventRecord>& events) {
    // Identical events are numbered in list order, so that each keeps its UID from one export
    // to the next.
    std::unordered_map<std::string, std::size_t> seen;
    std::vector<std::string> uids;
    uids.reserve(events.size());
    for (const EventRecord& e : events) uids.push_back(EventUid(e, seen[SameEventKey(e)]++));
    return uids;
}

}  // namespace interchange
