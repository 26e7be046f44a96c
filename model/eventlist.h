#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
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
    std::string m_strMessage;
};

// The document's events, sorted by next occurrence, nearest first; records with equal codes in
// the order they were added. AddEvent (or AddEvents, for many) is the only way in, and it turns
// away alarms dated before today. The list owns its records.
class CEventList {
    struct Node;

public:
    // A place in the list; false when it is no place. Valid until its record is removed.
    class POSITION {
    public:
        POSITION() = default;
        explicit operator bool() const { return m_pNode != nullptr; }
        friend bool operator==(POSITION, POSITION) = default;

    private:
        friend class CEventList;
        explicit POSITION(Node* node) : m_pNode(node) {}
        Node* m_pNode = nullptr;
    };

    // Head-to-tail reading, for loops that neither add nor remove.
    class const_iterator;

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

    // The same records gathered without a string each, as the file reader gathers them: the
    // texts lie end to end in one buffer, and each record's string is made as the record takes
    // its place, so the texts of neighbouring records are neighbours in memory as well.
    class Batch {
    public:
        // Room for that many records and text bytes; more may still be added.
        void Reserve(std::size_t records, std::size_t textBytes);
        void Add(std::int32_t type, DateCode dateCode, std::string_view message);
        std::size_t size() const { return m_items.size(); }

    private:
        friend class CEventList;
        struct Item {
            std::int32_t type;
            DateCode dateCode;
            std::size_t textStart;  // the text runs to the next item's start, or the end
        };
        std::string_view Message(std::size_t i) const;
        // As AddSorted reads a source of records.
        std::int32_t Type(std::size_t i) const { return m_items[i].type; }
        DateCode Date(std::size_t i) const { return m_items[i].dateCode; }
        std::string TakeMessage(std::size_t i) const { return std::string(Message(i)); }
        void PrefetchRecord(std::size_t i) const { __builtin_prefetch(&m_items[i]); }
        void PrefetchText(std::size_t i) const { __builtin_prefetch(m_text.data() + m_items[i].textStart); }
        std::vector<Item> m_items;
        std::vector<char> m_text;
    };
    void AddEvents(Batch&& batch, DateCode today);

    // While set, the passed alarms that AddEvent and AddEvents turn away are copied here, in
    // the order they came, for a caller that still tells of them.
    void CollectTurnedAway(std::vector<NewEvent>* sink) { m_pTurnedAway = sink; }

    // Storing: the count and the records in list order; loading: the count, then each record
    // through the admission rule. Implemented with the event file.
    void Serialize(CArchive& ar);

    // A new day: every record's next occurrence counted again from today and the list sorted
    // anew, records of equal codes in the order they had. Unlike a reload it turns no record
    // away: an alarm now past keeps its own date, before today. Records keep their addresses,
    // so a position or a row's pointer stays valid.
    void RecountFromToday(DateCode today);

    std::size_t GetCount() const;
    bool IsEmpty() const { return GetCount() == 0; }
    POSITION GetHeadPosition() const;
    // The record at pos; pos moves to the next place (no place after the tail).
    EventEntry* GetNext(POSITION& pos) const;
    // The place of that very record, found by pointer; no place when it is not in the list.
    POSITION Find(const EventEntry* entry) const;
    // Unlinks the record and hands it to the caller. The contents move to a fresh allocation,
    // so a pointer kept from before no longer refers to the record (Find gives no place for it).
    std::unique_ptr<EventEntry> RemoveAt(POSITION pos);
    void RemoveAll();

    const_iterator begin() const;
    const_iterator end() const;

private:
    // A record and its links share one cache line; nodes live in blocks the list owns, so a
    // record keeps its address from AddEvent until RemoveAt, and a file's worth of records costs
    // one allocation rather than one or two each.
    struct alignas(64) Node {
        Node* m_pPrev;
        Node* m_pNext;  // also links the free nodes
        EventEntry m_entry;
    };
    struct Block {
        Node* m_pNodes;
        std::size_t m_nCount;  // every node constructed: in the list or on the free list
    };

    // Raw storage for count nodes; large blocks start on a huge page and ask for huge pages.
    static Node* AllocateNodes(std::size_t count);
    static void FreeNodes(Node* nodes, std::size_t count);
    Node* AllocateBlock(std::size_t count);  // AllocateNodes, recorded for release
    // The admission, sort and merge of both AddEvents forms, over a source of records.
    template <class Source>
    void AddSorted(Source& source, DateCode today);
    Node* AcquireNode();
    void LinkBefore(Node* node, Node* before);  // before == nullptr appends
    void LinkChainAtTail(Node* first, Node* last, std::size_t count);

    Node* m_pHead = nullptr;
    Node* m_pTail = nullptr;
    Node* m_pFree = nullptr;
    std::size_t m_nCount = 0;
    std::size_t m_nNextBlockSize;
    std::vector<Block> m_blocks;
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
    reference operator*() const { return m_pNode->m_entry; }
    pointer operator->() const { return &m_pNode->m_entry; }
    const_iterator& operator++() {
        m_pNode = m_pNode->m_pNext;
        return *this;
    }
    const_iterator operator++(int) {
        const_iterator old = *this;
        ++*this;
        return old;
    }
    friend bool operator==(const_iterator, const_iterator) = default;

private:
    friend class CEventList;
    explicit const_iterator(const Node* node) : m_pNode(node) {}
    const Node* m_pNode = nullptr;
};

inline CEventList::const_iterator CEventList::begin() const { return const_iterator(m_pHead); }
inline CEventList::const_iterator CEventList::end() const { return const_iterator(nullptr); }
