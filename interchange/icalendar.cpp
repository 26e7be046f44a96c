#include <libical/ical.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "interchange/calendardate.h"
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

void QuietLibrary() {
    icalerror_set_errors_are_fatal(0);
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

// Our own date code back, when it still names the day DTSTART is on (a calendar that moved
// the event wins).
DateCode EventDate(icalcomponent* event, const icaltimetype& start, bool yearly) {
    const DateCode startCode = start.year * 10000 + start.month * 100 + start.day;
    std::int32_t own = 0;
    if (!ParseInt(XValue(event, kDateProperty), 10000101, 99991231, own)) return startCode;
    const std::int32_t year = own / 10000, month = own / 100 % 100, day = own % 100;
    if (!yearly && year != start.year) return startCode;
    const CivilDate shown = ShownDate(start.year, month, day);
    if (shown.year != start.year || shown.month != start.month || shown.day != start.day) return startCode;
    return own;
}

void ReadEvent(icalcomponent* event, DateCode today, ImportResult& result) {
    if (icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY)) {
        ++result.otherRecurrences;  // one changed instance of a series
        return;
    }
    icalproperty* dtstart = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
    const icaltimetype start = dtstart ? icalproperty_get_dtstart(dtstart) : icaltime_null_time();
    if (icaltime_is_null_time(start) || !IsRealDate(start.year, start.month, start.day) || start.year < kFirstYear ||
        start.year > kLastYear) {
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
        record.dateCode = EventDate(event, start, true);
    } else {
        record.type = kAlarm;
        record.dateCode = EventDate(event, start, false);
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

void ReadEvents(icalcomponent* parent, DateCode today, ImportResult& result) {
    for (icalcomponent* c = icalcomponent_get_first_component(parent, ICAL_ANY_COMPONENT); c;
         c = icalcomponent_get_next_component(parent, ICAL_ANY_COMPONENT)) {
        const icalcomponent_kind kind = icalcomponent_isa(c);
        if (kind == ICAL_VEVENT_COMPONENT) ReadEvent(c, today, result);
        else if (kind == ICAL_VCALENDAR_COMPONENT || kind == ICAL_XROOT_COMPONENT) ReadEvents(c, today, result);
    }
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

icalcomponent* NewEvent(const EventRecord& e, const std::string& uid, const icaltimetype& stamp) {
    std::int32_t year = 0, month = 0, day = 0;
    SplitDateCode(e.dateCode, year, month, day);
    // The listing ignores a yearly event's year, so a calendar must show it from now on even
    // when its own year lies ahead.
    if (IsYearly(e.type) && year > stamp.year) year = stamp.year;
    year = std::clamp(year, kFirstYear, kLastYear);
    const CivilDate shown = ShownDate(year, month, day);

    icalcomponent* event = icalcomponent_new(ICAL_VEVENT_COMPONENT);
    icalcomponent_add_property(event, icalproperty_new_uid(uid.c_str()));
    icalcomponent_add_property(event, icalproperty_new_dtstamp(stamp));
    icalcomponent_add_property(event, icalproperty_new_dtstart(DateValue(shown.year, shown.month, shown.day)));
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

// The text for the parser: up to the first NUL, which ends its string, and without END lines
// that close nothing, which the library reports on standard error whatever it is told.
std::string ParserInput(std::string_view bytes) {
    bytes = bytes.substr(0, bytes.find('\0'));
    std::string text;
    text.reserve(bytes.size());
    int depth = 0;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        end = end == std::string_view::npos ? bytes.size() : end + 1;
        const std::string_view line = bytes.substr(start, end - start);
        start = end;
        // A folded line goes on from the one before; its name is that line's.
        const bool continuation = !line.empty() && (line[0] == ' ' || line[0] == '\t');
        if (!continuation) {
            const std::string_view name = AfxTrimBlanks(line.substr(0, line.find_first_of(";:\r\n")));
            if (AfxEqualNoCase(name, "BEGIN")) ++depth;
            else if (AfxEqualNoCase(name, "END") && depth-- == 0) {
                depth = 0;
                continue;
            }
        }
        text.append(line);
    }
    return text;
}

}  // namespace

void ReadICalendar(std::string_view bytes, DateCode today, ImportResult& result) {
    QuietLibrary();
    const std::string text = ParserInput(bytes);
    ComponentPtr root(icalparser_parse_string(text.c_str()));
    if (!root) return;
    if (icalcomponent_isa(root.get()) == ICAL_VEVENT_COMPONENT) ReadEvent(root.get(), today, result);
    else ReadEvents(root.get(), today, result);
}

std::string WriteICalendar(const std::vector<EventRecord>& events, const std::string& stamp) {
    QuietLibrary();
    icaltimetype stampTime = icaltime_from_string(stamp.c_str());
    if (icaltime_is_null_time(stampTime)) stampTime = icaltime_current_time_with_zone(icaltimezone_get_utc_timezone());
    stampTime = icaltime_convert_to_zone(stampTime, icaltimezone_get_utc_timezone());

    ComponentPtr calendar(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_prodid("-//Yorvel//Yorvel32 2.0//EN"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_calscale("GREGORIAN"));

    std::map<std::tuple<std::int32_t, DateCode, std::string>, int> seen;
    for (const EventRecord& e : events) {
        const int number = seen[{e.type, e.dateCode, e.message}]++;
        std::string key = std::to_string(e.type) + '\n' + std::to_string(e.dateCode) + '\n' + e.message;
        const std::string uid = Hex(Fnv1a(key)) + '-' + std::to_string(number) + "@yorvel";
        icalcomponent_add_component(calendar.get(), NewEvent(e, uid, stampTime));
    }
    char* text = icalcomponent_as_ical_string_r(calendar.get());
    std::string out = Refold(text ? text : "");
    std::free(text);
    return out;
}

}  // namespace interchange
