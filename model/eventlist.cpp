#include "model/eventlist.h"

#include <algorithm>
#include <limits>
#include <new>
#include <utility>

namespace {

// Blocks for single additions grow from a few nodes to this many; a file's records come in one
// block of their own.
constexpr std::size_t kFirstBlockSize = 16;
constexpr std::size_t kLargestGrowthBlock = 1024;

// A counting sort needs one counter per code between the smallest and the largest. Sane dates
// span little more than a year (a few thousand codes); an alarm far in the future or a wrapped
// code from a damaged file can spread them over millions, and then a comparison sort is cheaper.
// A few records far apart would also waste the counters, so the range must be small for the
// batch too.
constexpr std::int64_t kMaxCountingRange = 1 << 16;
constexpr std::int64_t kCountersPerRecord = 8;

bool IsAdmitted(std::int32_t type, DateCode dateCode, DateCode today) {
    return type != Alarm || dateCode >= today;
}

// An alarm happens once, so its own date is its only occurrence.
DateCode NextCodeFor(std::int32_t type, DateCode dateCode, DateCode today) {
    return type == Alarm ? dateCode : NextOccurrence(dateCode, today);
}

}  // namespace

CEventList::CEventList() : m_nNextBlockSize(kFirstBlockSize) {}

CEventList::~CEventList() { RemoveAll(); }

CEventList::Node* CEventList::AllocateBlock(std::size_t count) {
    auto* nodes = static_cast<Node*>(
        ::operator new(count * sizeof(Node), std::align_val_t{alignof(Node)}));
    m_blocks.push_back({nodes, count});
    return nodes;
}

CEventList::Node* CEventList::AcquireNode() {
    if (m_pFree == nullptr) {
        const std::size_t count = m_nNextBlockSize;
        m_nNextBlockSize = std::min(count * 2, kLargestGrowthBlock);
        Node* nodes = AllocateBlock(count);
        for (std::size_t i = 0; i < count; ++i)
            ::new (static_cast<void*>(nodes + i)) Node{nullptr, i + 1 < count ? nodes + i + 1 : nullptr, {}};
        m_pFree = nodes;
    }
    Node* node = m_pFree;
    m_pFree = node->m_pNext;
    return node;
}

void CEventList::LinkBefore(Node* node, Node* before) {
    node->m_pNext = before;
    node->m_pPrev = before != nullptr ? before->m_pPrev : m_pTail;
    if (node->m_pPrev != nullptr) node->m_pPrev->m_pNext = node;
    else m_pHead = node;
    if (before != nullptr) before->m_pPrev = node;
    else m_pTail = node;
    ++m_nCount;
}

void CEventList::LinkChainAtTail(Node* first, Node* last, std::size_t count) {
    first->m_pPrev = m_pTail;
    last->m_pNext = nullptr;
    if (m_pTail != nullptr) m_pTail->m_pNext = first;
    else m_pHead = first;
    m_pTail = last;
    m_nCount += count;
}

void CEventList::AddEvent(std::int32_t type, DateCode dateCode, const std::string& message) {
    const DateCode today = TodayDateCode();
    if (!IsAdmitted(type, dateCode, today)) return;
    Node* node = AcquireNode();
    node->m_entry.m_nType = type;
    node->m_entry.m_nDateCode = dateCode;
    node->m_entry.m_nNextCode = NextCodeFor(type, dateCode, today);
    node->m_entry.m_strMessage = message;

    // Past every equal code, so equal codes keep the order they came in.
    Node* before = m_pHead;
    while (before != nullptr && before->m_entry.m_nNextCode <= node->m_entry.m_nNextCode)
        before = before->m_pNext;
    LinkBefore(node, before);
}

void CEventList::AddEvents(std::vector<NewEvent>&& events, DateCode today) {
    const std::size_t total = events.size();
    std::vector<DateCode> next(total);
    std::size_t kept = 0;
    std::int64_t lowest = std::numeric_limits<std::int64_t>::max();
    std::int64_t highest = std::numeric_limits<std::int64_t>::min();
    for (std::size_t i = 0; i < total; ++i) {
        const NewEvent& e = events[i];
        if (!IsAdmitted(e.type, e.dateCode, today)) continue;
        next[i] = NextCodeFor(e.type, e.dateCode, today);
        lowest = std::min<std::int64_t>(lowest, next[i]);
        highest = std::max<std::int64_t>(highest, next[i]);
        ++kept;
    }
    if (kept == 0) return;

    // The new records go into one block in sorted order, so the block is already a sorted
    // chain: slot k links to slots k - 1 and k + 1.
    Node* block = AllocateBlock(kept);
    const auto place = [&](std::size_t i, std::size_t slot) {
        NewEvent& e = events[i];
        ::new (static_cast<void*>(block + slot))
            Node{slot > 0 ? block + slot - 1 : nullptr, slot + 1 < kept ? block + slot + 1 : nullptr,
                 EventEntry{e.type, e.dateCode, next[i], std::move(e.message)}};
    };

    // Both sorts are stable: equal codes keep file order.
    const std::int64_t range = highest - lowest;
    if (range < kMaxCountingRange && range <= kCountersPerRecord * static_cast<std::int64_t>(kept)) {
        std::vector<std::size_t> start(static_cast<std::size_t>(highest - lowest) + 2, 0);
        for (std::size_t i = 0; i < total; ++i)
            if (IsAdmitted(events[i].type, events[i].dateCode, today))
                ++start[static_cast<std::size_t>(next[i] - lowest) + 1];
        for (std::size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
        for (std::size_t i = 0; i < total; ++i)
            if (IsAdmitted(events[i].type, events[i].dateCode, today))
                place(i, start[static_cast<std::size_t>(next[i] - lowest)]++);
    } else {
        std::vector<std::size_t> order;
        order.reserve(kept);
        for (std::size_t i = 0; i < total; ++i)
            if (IsAdmitted(events[i].type, events[i].dateCode, today)) order.push_back(i);
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return next[a] < next[b]; });
        for (std::size_t k = 0; k < kept; ++k) place(order[k], k);
    }

    // Merge into what is there, each new record after the existing ones with an equal code.
    Node* cursor = m_pHead;
    Node* node = block;
    Node* const last = block + kept - 1;
    while (node != nullptr) {
        while (cursor != nullptr && cursor->m_entry.m_nNextCode <= node->m_entry.m_nNextCode)
            cursor = cursor->m_pNext;
        if (cursor == nullptr) {
            LinkChainAtTail(node, last, static_cast<std::size_t>(last - node) + 1);
            break;
        }
        Node* following = node->m_pNext;
        LinkBefore(node, cursor);
        node = following;
    }
}

std::size_t CEventList::GetCount() const { return m_nCount; }

CEventList::POSITION CEventList::GetHeadPosition() const { return POSITION(m_pHead); }

EventEntry* CEventList::GetNext(POSITION& pos) const {
    if (!pos) return nullptr;
    Node* node = pos.m_pNode;
    pos.m_pNode = node->m_pNext;
    return &node->m_entry;
}

CEventList::POSITION CEventList::Find(const EventEntry* entry) const {
    if (entry == nullptr) return {};
    for (Node* node = m_pHead; node != nullptr; node = node->m_pNext)
        if (&node->m_entry == entry) return POSITION(node);
    return {};
}

std::unique_ptr<EventEntry> CEventList::RemoveAt(POSITION pos) {
    if (!pos) return nullptr;
    Node* node = pos.m_pNode;
    if (node->m_pPrev != nullptr) node->m_pPrev->m_pNext = node->m_pNext;
    else m_pHead = node->m_pNext;
    if (node->m_pNext != nullptr) node->m_pNext->m_pPrev = node->m_pPrev;
    else m_pTail = node->m_pPrev;
    --m_nCount;

    auto removed = std::make_unique<EventEntry>(std::move(node->m_entry));
    node->m_entry = EventEntry{};
    node->m_pPrev = nullptr;
    node->m_pNext = m_pFree;
    m_pFree = node;
    return removed;
}

void CEventList::RemoveAll() {
    for (const Block& block : m_blocks) {
        std::destroy_n(block.m_pNodes, block.m_nCount);
        ::operator delete(block.m_pNodes, std::align_val_t{alignof(Node)});
    }
    m_blocks.clear();
    m_pHead = m_pTail = m_pFree = nullptr;
    m_nCount = 0;
    m_nNextBlockSize = kFirstBlockSize;
}
