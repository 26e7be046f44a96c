#include "sync/identity.h"

#include <cstdint>
#include <limits>

#include "interchange/textcodec.h"
#include "platform/core/asciitext.h"
#include "platform/core/storedtext.h"

namespace calsync {

namespace {

// Any stamp does: the reading back does not depend on it.
constexpr const char* kAnyStamp = "20000101T000000Z";

// A UID longer than this is taken for none: the state keeps UIDs, and reads only short ones.
constexpr std::size_t kMaxUid = 255;

// The value of a content line of the property name: what follows the first colon outside a
// quoted parameter. None for a line of another property.
std::optional<std::string_view> ValueOf(std::string_view line, std::string_view name) {
    const std::size_t nameEnd = line.find_first_of(";:");
    if (nameEnd == std::string_view::npos || !AfxEqualNoCase(AfxTrimBlanks(line.substr(0, nameEnd)), name))
        return std::nullopt;
    bool quoted = false;
    for (std::size_t i = nameEnd; i < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        else if (line[i] == ':' && !quoted) return AfxTrimBlanks(line.substr(i + 1));
    }
    return std::nullopt;
}

// Whether visit returns true for a content line of the text, each unfolded.
template <class Visit>
bool AnyLine(std::string_view bytes, Visit&& visit) {
    std::string line;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view part = bytes.substr(start, end - start);
        if (!part.empty() && part.back() == '\r') part.remove_suffix(1);
        const bool continues = !part.empty() && (part[0] == ' ' || part[0] == '\t');
        if (!continues) {
            if (visit(std::string_view(line))) return true;
            line.clear();
        }
        line.append(continues ? part.substr(1) : part);
        start = end + 1;
    }
    return visit(std::string_view(line));
}

// The same for the lines of a component's own properties: for a VEVENT, not those of a time
// zone's rules (whose DTSTART has a time) nor of an alarm inside the event (which may have a UID).
template <class Visit>
bool AnyLineOf(std::string_view bytes, std::string_view component, Visit&& visit) {
    std::vector<std::string> open;  // the components the line is in, innermost last
    return AnyLine(bytes, [&](std::string_view line) {
        if (const std::optional<std::string_view> begin = ValueOf(line, "BEGIN")) {
            open.emplace_back(*begin);
        } else if (ValueOf(line, "END")) {
            if (!open.empty()) open.pop_back();
        } else if (!open.empty() && AfxEqualNoCase(open.back(), component)) {
            return visit(line);
        }
        return false;
    });
}

// The import takes an event with a time of day for a one-day event; a meeting from another
// calendar is no event of the file, though, and stays on the server as it is.
bool HasTimedStart(std::string_view bytes) {
    return AnyLineOf(bytes, "VEVENT", [](std::string_view line) {
        const std::optional<std::string_view> value = ValueOf(line, "DTSTART");
        return value && value->find_first_of("Tt") != std::string_view::npos;
    });
}

}  // namespace

std::string UidIn(std::string_view bytes, std::string_view component) {
    std::string uid;
    AnyLineOf(bytes, component, [&](std::string_view line) {
        const std::optional<std::string_view> value = ValueOf(line, "UID");
        if (value && value->size() <= kMaxUid) uid = *value;
        return value.has_value();
    });
    return uid;
}

// Through the writer and the reader themselves, so that whatever the two do to a record (a
// type of no kind, a date no calendar has, blanks and line breaks in the text) is done here too.
EventRecord AsReadBack(const EventRecord& event) {
    constexpr DateCode kNoAlarmPassed = std::numeric_limits<DateCode>::min();
    if (std::optional<ServerEvent> back = ReadServerObject(ObjectBody(event, "x", kAnyStamp), kNoAlarmPassed))
        return std::move(back->event);
    return {event.type, event.dateCode,
            std::string(AfxTrimBlanks(interchange::OneLine(StoredTextToUtf8(event.message))))};
}

bool SameOnServer(const EventRecord& a, const EventRecord& b) {
    return SameEvent(a, b) || SameEvent(AsReadBack(a), AsReadBack(b));
}

std::string ObjectBody(const EventRecord& event, const std::string& uid, const std::string& stamp) {
    return interchange::WriteICalendarEvent(event, uid, stamp);
}

std::optional<ServerEvent> ReadServerObject(std::string_view bytes, DateCode today) {
    const interchange::ImportResult read = interchange::ReadContactsOrCalendar(bytes, today);
    const bool clean = read.unreadable == 0 && read.withoutDate == 0 && read.invalidDates == 0 &&
                       read.otherRecurrences == 0 && read.pastAlarms == 0;
    if (read.kind != interchange::ImportResult::Kind::calendar || !clean || read.events.size() != 1 ||
        HasTimedStart(bytes))
        return std::nullopt;
    return ServerEvent{read.events.front(), UidIn(bytes, "VEVENT")};
}

}  // namespace calsync
