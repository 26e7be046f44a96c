#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/datecode.h"

class CArchive;

// The kind of an event; also the index of its entry-dialog text and of its image. Values
// outside 0..4 read from a file are kept as they are.
enum EventType : std::int32_t {
    Birthday = 0,
    Anniversary = 1,
    Alarm = 2,
    AnnualHideYears = 3,
    AnnualShowYears = 4,
};

struct EventEntry {
    std::int32_t m_nType = Birthday;
    DateCode m_nDateCode = 0;
    DateCode m_nNextCode = 0;  // NextOccurrence(m_nDateCode) when it entered the list; the sort key
    std::string m_strMessage;
};

// The document's events, sorted by next occurrence, nearest first; records with equal codes in
// the order they were added. AddEvent is the only way in, and it turns away alarms dated
// before today. The list owns its records.
class CEventList {
public:
    // A place in the list; false when it is no place.
    class POSITION;

    CEventList();
    ~CEventList();
    CEventList(const CEventList&) = delete;
    CEventList& operator=(const CEventList&) = delete;

    void AddEvent(std::int32_t type, DateCode dateCode, const std::string& message);

    // The records of a file, in file order. Leaves the list exactly as AddEvent for each in
    // turn would, with "today" taken once, in O(N log N) or better.
    struct NewEvent {
        std::int32_t type;
        DateCode dateCode;
        std::string message;
    };
    void AddEvents(std::vector<NewEvent>&& events, DateCode today);

    // Storing: the count and the records in list order; loading: the count, then each record
    // through the admission rule. Implemented with the event file.
    void Serialize(CArchive& ar);

    std::size_t GetCount() const;
    bool IsEmpty() const { return GetCount() == 0; }
    POSITION GetHeadPosition() const;
    // The record at pos; pos moves to the next place (no place after the tail).
    EventEntry* GetNext(POSITION& pos) const;
    // The place of that very record, found by pointer; no place when it is not in the list.
    POSITION Find(const EventEntry* entry) const;
    // Unlinks the record and hands it to the caller.
    std::unique_ptr<EventEntry> RemoveAt(POSITION pos);
    void RemoveAll();

    // FIXME: iteration and internals belong to the list's implementation.
};
