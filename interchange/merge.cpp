/*
 * Finds events that are already present by comparing byte-string keys made of type, date code and
 * message, and words the outcome of an import as sentences for the user. An EventKeySet is first
 * filled from the event list, limited to the type and date pairs it is given; Insert then tests
 * and records each further event in one step.
 */
#include "interchange/merge.h"

#include <cstring>
#include <ctime>

#include "interchange/interchange.h"
#include "platform/core/asciitext.h"
#include "platform/core/storedtext.h"

namespace {
// Type and date as fixed-width bytes in front of the message as UTF-8: equal keys are equal
// events.
std::string Key(std::int32_t type, DateCode dateCode, std::string_view message) {
    // The fixed width stands in for a separator: no digits of the message can run into the date.
    std::string key(2 * sizeof(std::int32_t), '\0');
    std::memcpy(key.data(), &type, sizeof type);
    std::memcpy(key.data() + sizeof type, &dateCode, sizeof dateCode);
    // Converting first lets the same text match whether it is stored as Windows-1252 or as UTF-8.
    key += StoredTextToUtf8(message);
    return key;
}

}  // namespace

// An event whose type and date are not in dates gets no key, so a later Insert of its equal counts
// as new; dates must cover whatever will be inserted.
EventKeySet::EventKeySet(const CEventList& list, const std::unordered_set<std::uint64_t>& dates) {
    for (const EventEntry& e : list)
        if (dates.contains(TypeAndDate(e.m_nType, e.m_nDateCode)))
            m_keys.insert(Key(e.m_nType, e.m_nDateCode, e.m_strMessage));
}

// False means an equal event came from the list or from an earlier Insert, so repeats within one
// import are caught too.
bool EventKeySet::Insert(std::int32_t type, DateCode dateCode, std::string_view message) {
    return m_keys.insert(Key(type, dateCode, message)).second;
}

std::string ImportSummary(const ImportTally& tally) {
    const std::size_t added = tally.merged.added;
    std::string text = added == 0 ? "Added no events." : "Added " + AfxCounted(added, "event.", "events.");
    // A count of zero adds no sentence.
    const auto tell = [&](std::size_t n, const char* one, const char* many) {
        if (n != 0) text += " " + AfxCounted(n, one, many);
    };
    tell(tally.merged.alreadyThere, "was there already.", "were there already.");
    tell(tally.withoutDate, "contact had no date that could be read.",
         "contacts had no date that could be read.");
    if (tally.contacts)
        tell(tally.unreadable, "card could not be read.", "cards could not be read.");
    else
        tell(tally.unreadable, "event could not be read.", "events could not be read.");
    tell(tally.invalidDates, "date was not a real day.", "dates were not real days.");
    tell(tally.otherRecurrences, "event repeats other than once a year and was left out.",
         "events repeat other than once a year and were left out.");
    tell(tally.pastAlarms + tally.merged.passedAlarms, "alarm was over already.",
         "alarms were over already.");
    tell(tally.notDates, "date was text, not a date.", "dates were text, not dates.");
    if (tally.tooDeep)
        text += " The calendar nests its parts more than " + std::to_string(interchange::kMaxNesting) +
                " deep, so it was not read.";
    if (!tally.skippedNames.empty()) {
        text += " Skipped: ";
        for (std::size_t i = 0; i < tally.skippedNames.size(); ++i)
            text += (i == 0 ? "" : ", ") + tally.skippedNames[i];
        // The comparison keeps the unsigned subtraction from wrapping; 13 skipped with 10 names
        // ends in "and 3 more."
        const std::size_t more = tally.skipped > tally.skippedNames.size() ? tally.skipped - tally.skippedNames.size() : 0;
        text += more == 0 ? "." : " and " + std::to_string(more) + " more.";
    }
    return text;
}

std::string ICalendarStampNow() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    // A four-digit year takes 16 characters and the NUL.
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}
