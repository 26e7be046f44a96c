#include "model/eventlist.h"

#include <algorithm>
#include <limits>
#include <new>
#include <string_view>
#include <utility>

#include "model/hugepages.h"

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
// Past the counting sort's reach, a radix sort of 2 x 16 bits pays for its 65536 counters only
// in large batches; smaller ones take a comparison sort.
constexpr std::size_t kRadixDigits = std::size_t{1} << 16;
constexpr std::size_t kMinRadixRecords = std::size_t{1} << 14;

bool IsAdmitted(std::int32_t type, DateCode dateCode, DateCode today) {
    return type != Alarm || dateCode >= today;
}

// An alarm happens once, so its own date is its only occurrence.
DateCode NextCodeFor(std::int32_t type, DateCode dateCode, DateCode today) {
    return type == Alarm ? dateCode : NextOccurrence(dateCode, today);
}

// Where the records' fields are scattered (the sorted order visits them out of file order),
// fetching this many places ahead hides most of the cache misses.
constexpr std::size_t kLookAhead = 8;

// Huge pages pay where a buffer is fresh from the system; smaller ones mostly reuse memory the
// allocator has already faulted in, where the advice (and, for nodes, the alignment) only costs.
// Measured: node blocks from 32 MiB (beyond glibc's largest mmap threshold), batches from 16.
constexpr std::size_t kHugeNodeBlockBytes = 16 * kHugePageSize;
constexpr std::size_t kHugeBatchBytes = 8 * kHugePageSize;

// The records of the vector form, as AddSorted reads them.
class NewEventSource {
public:
    explicit NewEventSource(std::vector<CEventList::NewEvent>& events) : m_events(events) {}
    std::size_t size() const { return m_events.size(); }
    std::int32_t Type(std::size_t i) const { return m_events[i].type; }
    DateCode Date(std::size_t i) const { return m_events[i].dateCode; }
    std::string TakeMessage(std::size_t i) { return std::move(m_events[i].message); }
    void PrefetchRecord(std::size_t i) const { __builtin_prefetch(&m_events[i]); }
    void PrefetchText(std::size_t) const {}  // moved, not read

private:
    std::vector<CEventList::NewEvent>& m_events;
};

}  // namespace

void CEventList::Batch::Reserve(std::size_t records, std::size_t textBytes) {
    m_items.reserve(records);
    m_text.reserve(textBytes);
    if (m_items.capacity() * sizeof(Item) >= kHugeBatchBytes)
        AdviseHugePages(m_items.data(), m_items.capacity() * sizeof(Item));
    if (m_text.capacity() >= kHugeBatchBytes) AdviseHugePages(m_text.data(), m_text.capacity());
}

void CEventList::Batch::Add(std::int32_t type, DateCode dateCode, std::string_view message) {
    const std::size_t start = m_text.size();
    m_text.insert(m_text.end(), message.begin(), message.end());
    try {
        m_items.push_back({type, dateCode, start});
    } catch (...) {
        m_text.resize(start);  // else the text would join the previous record's
        throw;
    }
}

std::string_view CEventList::Batch::Message(std::size_t i) const {
    const std::size_t start = m_items[i].textStart;
    const std::size_t end = i + 1 < m_items.size() ? m_items[i + 1].textStart : m_text.size();
    return {m_text.data() + start, end - start};
}

CEventList::CEventList() : m_nNextBlockSize(kFirstBlockSize) {}

CEventList::~CEventList() { RemoveAll(); }

CEventList::Node* CEventList::AllocateNodes(std::size_t count) {
    const std::size_t bytes = count * sizeof(Node);
    if (bytes < kHugeNodeBlockBytes)
        return static_cast<Node*>(::operator new(bytes, std::align_val_t{alignof(Node)}));
    void* nodes = ::operator new(bytes, std::align_val_t{kHugePageSize});
    AdviseHugePages(nodes, bytes);
    return static_cast<Node*>(nodes);
}

void CEventList::FreeNodes(Node* nodes, std::size_t count) {
    const std::size_t bytes = count * sizeof(Node);
    ::operator delete(nodes, std::align_val_t{bytes < kHugeNodeBlockBytes ? alignof(Node) : kHugePageSize});
}

CEventList::Node* CEventList::AllocateBlock(std::size_t count) {
    m_blocks.reserve(m_blocks.size() + 1);
    Node* nodes = AllocateNodes(count);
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
    if (!IsAdmitted(type, dateCode, today)) {
        if (m_pTurnedAway) m_pTurnedAway->push_back({type, dateCode, message});
        return;
    }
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

void CEventList::RecountFromToday(DateCode today) {
    std::vector<Node*> nodes;
    nodes.reserve(m_nCount);
    for (Node* node = m_pHead; node != nullptr; node = node->m_pNext) {
        node->m_entry.m_nNextCode = NextCodeFor(node->m_entry.m_nType, node->m_entry.m_nDateCode, today);
        nodes.push_back(node);
    }
    std::stable_sort(nodes.begin(), nodes.end(),
                     [](const Node* a, const Node* b) { return a->m_entry.m_nNextCode < b->m_entry.m_nNextCode; });
    Node* previous = nullptr;
    for (Node* node : nodes) {
        node->m_pPrev = previous;
        if (previous != nullptr) previous->m_pNext = node;
        previous = node;
    }
    m_pHead = nodes.empty() ? nullptr : nodes.front();
    m_pTail = previous;
    if (m_pTail != nullptr) m_pTail->m_pNext = nullptr;
}

void CEventList::AddEvents(std::vector<NewEvent>&& events, DateCode today) {
    NewEventSource source(events);
    AddSorted(source, today);
}

void CEventList::AddEvents(Batch&& batch, DateCode today) {
    AddSorted(batch, today);
    batch = Batch{};
}

template <class Source>
void CEventList::AddSorted(Source& source, DateCode today) {
    const std::size_t total = source.size();
    std::vector<DateCode> next(total);
    std::size_t kept = 0;
    std::int64_t lowest = std::numeric_limits<std::int64_t>::max();
    std::int64_t highest = std::numeric_limits<std::int64_t>::min();
    for (std::size_t i = 0; i < total; ++i) {
        if (!IsAdmitted(source.Type(i), source.Date(i), today)) {
            if (m_pTurnedAway) m_pTurnedAway->push_back({source.Type(i), source.Date(i), source.TakeMessage(i)});
            continue;
        }
        next[i] = NextCodeFor(source.Type(i), source.Date(i), today);
        lowest = std::min<std::int64_t>(lowest, next[i]);
        highest = std::max<std::int64_t>(highest, next[i]);
        ++kept;
    }
    if (kept == 0) return;

    // order[k] is the record that goes to slot k. Both sorts are stable: equal codes keep
    // file order.
    std::vector<std::size_t> order(kept);
    const std::int64_t range = highest - lowest;
    if (range < kMaxCountingRange && range <= kCountersPerRecord * static_cast<std::int64_t>(kept)) {
        std::vector<std::size_t> start(static_cast<std::size_t>(range) + 2, 0);
        for (std::size_t i = 0; i < total; ++i)
            if (IsAdmitted(source.Type(i), source.Date(i), today))
                ++start[static_cast<std::size_t>(next[i] - lowest) + 1];
        for (std::size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
        for (std::size_t i = 0; i < total; ++i)
            if (IsAdmitted(source.Type(i), source.Date(i), today))
                order[start[static_cast<std::size_t>(next[i] - lowest)]++] = i;
    } else {
        std::size_t k = 0;
        for (std::size_t i = 0; i < total; ++i)
            if (IsAdmitted(source.Type(i), source.Date(i), today)) order[k++] = i;
        if (kept < kMinRadixRecords || total > std::numeric_limits<std::uint32_t>::max()) {
            std::stable_sort(order.begin(), order.end(),
                             [&](std::size_t a, std::size_t b) { return next[a] < next[b]; });
        } else {
            // Two stable counting passes, low half first, over (offset from the lowest code,
            // record) pairs, so neither pass looks anything up: linear where a comparison sort
            // is not.
            std::vector<std::uint64_t> pairs(kept), spare(kept);
            for (std::size_t j = 0; j < kept; ++j)
                pairs[j] = std::uint64_t{static_cast<std::uint32_t>(next[order[j]] - lowest)} << 32 | order[j];
            std::vector<std::size_t> low(kRadixDigits + 1), high(kRadixDigits + 1);
            for (const std::uint64_t p : pairs) {
                ++low[(p >> 32 & (kRadixDigits - 1)) + 1];
                ++high[(p >> 48) + 1];
            }
            for (std::size_t d = 1; d <= kRadixDigits; ++d) {
                low[d] += low[d - 1];
                high[d] += high[d - 1];
            }
            for (const std::uint64_t p : pairs) spare[low[p >> 32 & (kRadixDigits - 1)]++] = p;
            for (const std::uint64_t p : spare) pairs[high[p >> 48]++] = p;
            for (std::size_t j = 0; j < kept; ++j) order[j] = static_cast<std::uint32_t>(pairs[j]);
        }
    }

    // The new records go into one block in sorted order, so the block is already a sorted
    // chain (slot k links to slots k - 1 and k + 1) and the strings are allocated in list order.
    // The block is recorded only once every node in it is built.
    m_blocks.reserve(m_blocks.size() + 1);
    Node* const block = AllocateNodes(kept);
    std::size_t built = 0;
    try {
        for (; built < kept; ++built) {
            if (built + 2 * kLookAhead < kept) {
                const std::size_t later = order[built + 2 * kLookAhead];
                source.PrefetchRecord(later);
                __builtin_prefetch(&next[later]);
            }
            if (built + kLookAhead < kept) source.PrefetchText(order[built + kLookAhead]);
            const std::size_t i = order[built];
            ::new (static_cast<void*>(block + built))
                Node{built > 0 ? block + built - 1 : nullptr, built + 1 < kept ? block + built + 1 : nullptr,
                     EventEntry{source.Type(i), source.Date(i), next[i], source.TakeMessage(i)}};
        }
    } catch (...) {
        std::destroy_n(block, built);
        FreeNodes(block, kept);
        throw;
    }
    m_blocks.push_back({block, kept});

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
        FreeNodes(block.m_pNodes, block.m_nCount);
    }
    m_blocks.clear();
    m_pHead = m_pTail = m_pFree = nullptr;
    m_nCount = 0;
    m_nNextBlockSize = kFirstBlockSize;
}
