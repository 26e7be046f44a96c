#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <string_view>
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
    // The sort key, fixed when the record entered the list: NextOccurrence(m_nDateCode), except
    // that an alarm happens once, on its own date.
    DateCode m_nNextCode = 0;
    // Lies in a text buffer of the list, valid until the list is emptied or destroyed, or for
    // as long as a hold from Share() keeps it. Its bytes are never written again.
    std::string_view m_strMessage;
};

// The document's events, sorted by next occurrence, nearest first; records with equal codes in
// the order they were added. AddEvent, AddEvents and loading are the only ways in, and all
// turn away alarms dated before today. A record keeps its address until the list is emptied.
class CEventList {
public:
    // A place in the list; false when it is no place. Valid until its record is removed.
    class POSITION {
    public:
        POSITION() = default;
        explicit operator bool() const { return m_pEntry != nullptr; }
        friend bool operator==(POSITION a, POSITION b) { return a.m_pEntry == b.m_pEntry; }

    private:
        friend class CEventList;
        POSITION(EventEntry* entry, std::size_t index) : m_pEntry(entry), m_nIndex(index) {}
        EventEntry* m_pEntry = nullptr;
        std::size_t m_nIndex = 0;  // where the record was; a removal before it moves it by one
    };

    // A record with a text of its own, as a caller hands it in or is handed it back.
    struct NewEvent {
        std::int32_t type;
        DateCode dateCode;
        std::string message;
    };

    // Head-to-tail reading, for loops that neither add nor remove.
    class const_iterator;

    CEventList() = default;
    CEventList(const CEventList&) = delete;
    CEventList& operator=(const CEventList&) = delete;

    void AddEvent(std::int32_t type, DateCode dateCode, std::string_view message);

    // An event handed in by view, for AddEvents.
    struct EventView {
        std::int32_t type;
        DateCode dateCode;
        std::string_view message;
    };
    // Leaves the list as AddEvent for each in turn would, with today taken once, in one merge:
    // an import of many events costs a sort of them and one pass over the list.
    void AddEvents(std::span<const EventView> events);

    // While set, the passed alarms that adding and loading turn away are copied here, in
    // the order they came, for a caller that still tells of them.
    void CollectTurnedAway(std::vector<NewEvent>* sink) { m_pTurnedAway = sink; }

    // Storing: the count and the records in list order; loading: the count, then the records
    // as AddEvent for each in turn would leave them, with today taken once. The rest of the
    // file is read at once and kept as the texts' buffer. Implemented with the event file.
    void Serialize(CArchive& ar);
    void Load(CArchive& ar, DateCode today);

    // A new day: every record's next occurrence counted again from today and the list sorted
    // anew, records of equal codes in the order they had. Unlike a reload it turns no record
    // away: an alarm now past keeps its own date, before today. Records keep their addresses,
    // so a row's pointer stays valid.
    void RecountFromToday(DateCode today);

    std::size_t GetCount() const { return m_order.size(); }
    bool IsEmpty() const { return m_order.empty(); }
    POSITION GetHeadPosition() const { return m_order.empty() ? POSITION() : POSITION(m_order[0], 0); }
    // The record at pos; pos moves to the next place (no place after the tail).
    EventEntry* GetNext(POSITION& pos) const;
    // The place of that very record, found by pointer; no place when it is not in the list.
    POSITION Find(const EventEntry* entry) const;
    // Unlinks the record and hands a copy to the caller; the text stays with the list.
    std::unique_ptr<EventEntry> RemoveAt(POSITION pos);
    void RemoveAll();

    // Keeps every record and text the list has now where it is for as long as the hold
    // lives, even past RemoveAll or the list's end, and every text unchanged (a new day
    // recounts the records' next codes): a reader that shows the texts (the window's rows)
    // refers to them instead of copying them. Texts added later go into buffers of their
    // own, so a hold never sees its bytes change; null for a list that never held any.
    std::shared_ptr<const void> Share() const { return m_storage; }

    const_iterator begin() const;
    const_iterator end() const;

private:
    // The record's index in the list, or the count when it is no longer there.
    std::size_t IndexOf(POSITION pos) const;
    std::string_view Keep(std::string_view text);  // a copy in a buffer of its own
    inline bool Admit(std::int32_t type, DateCode dateCode, std::string_view message, DateCode today);
    // Admitted records and the buffer their texts lie in (or none) into the list, after the
    // records of equal codes already there.
    void Adopt(std::vector<EventEntry> records, std::unique_ptr<char[]> texts);

    // Only ever added to while the list has it; emptying the list lets it go to its holders.
    struct Storage {
        std::vector<std::vector<EventEntry>> records;  // a file's or a batch's records, or one added record
        std::vector<std::unique_ptr<char[]>> texts;    // a file's bytes, a batch's texts, or one added text
    };
    Storage& Stored();

    std::vector<EventEntry*> m_order;  // list order
    std::shared_ptr<Storage> m_storage;
    std::vector<NewEvent>* m_pTurnedAway = nullptr;
};

class CEventList::const_iterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = EventEntry;
    using difference_type = std::ptrdiff_t;
    using pointer = const EventEntry*;
    using reference = const EventEntry&;

    const_iterator() = default;
    reference operator*() const { return **m_it; }
    pointer operator->() const { return *m_it; }
    const_iterator& operator++() { return ++m_it, *this; }
    const_iterator operator++(int) { return const_iterator(m_it++); }
    friend bool operator==(const const_iterator&, const const_iterator&) = default;

private:
    friend class CEventList;
    explicit const_iterator(std::vector<EventEntry*>::const_iterator it) : m_it(it) {}
    std::vector<EventEntry*>::const_iterator m_it{};
};

inline CEventList::const_iterator CEventList::begin() const { return const_iterator(m_order.begin()); }
inline CEventList::const_iterator CEventList::end() const { return const_iterator(m_order.end()); }
