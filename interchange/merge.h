#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "model/datecode.h"
#include "model/eventlist.h"

// Events from address books and calendars joined to an event list, and the words for it.
//
// Events from elsewhere (an address book, a calendar) added to a list without doubles: an
// event goes in only when no event of the same type, date code and message is in the list
// already or came earlier in the same batch. So adding the same address book twice adds
// nothing. Messages count as the same when they read the same, whether stored as UTF-8 or
// in the older files' Windows-1252.

// Larger sources are refused rather than read: no address book comes near it.
inline constexpr std::size_t kMaxImportBytes = 256u << 20;
inline constexpr const char* kNotContactsOrCalendar =
    "This file is neither an address book (vCard) nor a calendar (iCalendar).";

struct MergeResult {
    std::size_t added = 0;
    std::size_t alreadyThere = 0;
    std::size_t passedAlarms = 0;  // alarms before today, which the list turns away
};

// The events already in a list, looked up in constant time. Only those of a type and date in
// `dates` (type in the upper, date code in the lower 32 bits) are kept: an import of a few
// events into a large file then keys a few of its events, not all.
class EventKeySet {
public:
    EventKeySet(const CEventList& list, const std::unordered_set<std::uint64_t>& dates);
    static std::uint64_t TypeAndDate(std::int32_t type, DateCode dateCode) {
        return std::uint64_t{static_cast<std::uint32_t>(type)} << 32 | static_cast<std::uint32_t>(dateCode);
    }
    // True when the event was not there; it is then remembered.
    bool Insert(std::int32_t type, DateCode dateCode, std::string_view message);

private:
    std::unordered_set<std::string> m_keys;
};

// records: anything with a type, a date code and a message, in the source's order.
template <class Records>
MergeResult AddNewEvents(CEventList& list, const Records& records, DateCode today) {
    MergeResult result;
    std::unordered_set<std::uint64_t> dates;
    for (const auto& r : records) dates.insert(EventKeySet::TypeAndDate(r.type, r.dateCode));
    EventKeySet known(list, dates);
    std::vector<CEventList::EventView> added;
    for (const auto& r : records) {
        if (r.type == Alarm && r.dateCode < today) {
            ++result.passedAlarms;
        } else if (known.Insert(r.type, r.dateCode, r.message)) {
            added.push_back({r.type, r.dateCode, r.message});
        } else {
            ++result.alreadyThere;
        }
    }
    list.AddEvents(added);
    result.added = added.size();
    return result;
}

// What an import did, counted.
struct ImportTally {
    bool contacts = true;  // an address book; else a calendar
    MergeResult merged;
    std::size_t unreadable = 0;        // cards or calendar events that could not be read
    std::size_t withoutDate = 0;       // contacts with no date that could be read
    std::size_t invalidDates = 0;      // dates no calendar has
    std::size_t otherRecurrences = 0;  // repeating other than once a year
    std::size_t pastAlarms = 0;        // one-day events already over
    std::size_t notDates = 0;          // dates written as text
    std::size_t skipped = 0;           // cards that gave no event
    std::vector<std::string> skippedNames{};  // some of them, by name
    bool tooDeep = false;              // a calendar refused for its nesting
};

// The user's summary: "Added 12 events. 3 were there already. 1 contact had no date that
// could be read. Skipped: Ann Lee." Only the counts that are not zero are told, but always how
// many were added.
std::string ImportSummary(const ImportTally& tally);

// The same for what a reader of address books and calendars gave: anything with the counts
// of ImportTally and a kind that is contacts or calendar.
template <class Read>
std::string ImportSummary(const Read& read, const MergeResult& merged) {
    return ImportSummary(ImportTally{read.kind == Read::Kind::contacts, merged, read.unreadable,
                                     read.withoutDate, read.invalidDates, read.otherRecurrences,
                                     read.pastAlarms, read.notDates, read.skipped, read.skippedNames,
                                     read.tooDeep});
}

// The list's events in list order, as records of another kind with a type, a date code and a
// message, for a writer of another format.
template <class Record>
std::vector<Record> EventRecordsOf(const CEventList& list) {
    std::vector<Record> records;
    records.reserve(list.GetCount());
    for (const EventEntry& e : list) records.push_back({e.m_nType, e.m_nDateCode, std::string(e.m_strMessage)});
    return records;
}

// Now in UTC as iCalendar's DTSTAMP has it: "20240601T081500Z".
std::string ICalendarStampNow();
