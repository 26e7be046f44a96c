#include "model/eventlist.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <utility>
#include <span>

#include "platform/core/archive.h"
#include "platform/core/hugepages.h"

namespace {

// An alarm happens once, so its own date is its only occurrence.
DateCode NextCodeFor(std::int32_t type, DateCode dateCode, DateCode today) {
    return type == Alarm ? dateCode : NextOccurrence(dateCode, today);
}

bool ByNextCode(const EventEntry* a, const EventEntry* b) { return a->m_nNextCode < b->m_nNextCode; }

// The smallest record: type, date code and a one-byte length of an empty message. A count
// is only a claim; the file's size says how many records it can really hold.
constexpr std::size_t kMinRecordSize = 4 + 4 + 1;

// Room for one more, growing as push_back does (an exact reserve each time would make many
// additions quadratic), so that the push_back after it cannot fail.
template <class T>
void MakeRoomForOne(std::vector<T>& v) {
    if (v.size() == v.capacity()) v.reserve(v.size() < 4 ? 4 : v.size() * 2);
}

// A 16-bit digit of a record's code, biased so that the digits order signed codes.
inline std::size_t Digit(const EventEntry* record, int shift) {
    return (static_cast<std::uint32_t>(record->m_nNextCode) ^ 0x80000000u) >> shift & 0xFFFF;
}

// The records in order of next code, equal codes in the order they have.
std::vector<EventEntry*> InListOrder(std::vector<EventEntry>& records) {
    const std::size_t n = records.size();
    std::vector<EventEntry*> sorted(n);
    const auto byCode = [](const EventEntry& a, const EventEntry& b) { return a.m_nNextCode < b.m_nNextCode; };
    const auto split = std::is_sorted_until(records.begin(), records.end(), byCode);
    if (std::is_sorted(split, records.end(), byCode)) {
        // A file is saved in list order: read on that day it is one run; later, the records
        // whose day has passed meanwhile move a year on, which makes two runs to merge.
        const std::size_t middle = static_cast<std::size_t>(split - records.begin());
        for (std::size_t a = 0, b = middle, k = 0; k < n; ++k) {
            const bool first = b == n || (a < middle && records[a].m_nNextCode <= records[b].m_nNextCode);
            sorted[k] = &records[first ? a++ : b++];
        }
        return sorted;
    }
    // Below some thousands the counting tables cost more than they save. A key of the code
    // above the record's index sorts stably without a merge buffer or a call per comparison.
    if (n < (std::size_t{1} << 14)) {
        std::vector<std::uint64_t> keys(n);
        for (std::size_t i = 0; i < n; ++i)
            keys[i] = std::uint64_t{static_cast<std::uint32_t>(records[i].m_nNextCode) ^ 0x80000000u} << 32 | i;
        std::sort(keys.begin(), keys.end());
        for (std::size_t i = 0; i < n; ++i) sorted[i] = &records[keys[i] & 0xFFFFFFFFu];
        return sorted;
    }
    // A stable counting sort by the code's two 16-bit halves, low then high: linear in the
    // count, where a sort by comparison was a fifth of the listing's time on 10^6 events. The
    // records stay where they are (moving them into list order would hold them twice). A half
    // that is the same for every record is skipped: a year's next occurrences share the high
    // half, so the usual file takes one pass, straight from the records.
    std::vector<std::size_t> low(std::size_t{1} << 16), high(std::size_t{1} << 16);
    for (const EventEntry& record : records) {
        ++low[Digit(&record, 0)];
        ++high[Digit(&record, 16)];
    }
    const auto starts = [](std::vector<std::size_t>& place) {
        std::size_t sum = 0;
        for (std::size_t& p : place) sum += std::exchange(p, sum);
    };
    const bool byLow = low[Digit(&records.front(), 0)] != n;
    const bool byHigh = high[Digit(&records.front(), 16)] != n;
    if (byLow && byHigh) {
        starts(low);
        std::vector<EventEntry*> byLowHalf(n);
        for (EventEntry& record : records) byLowHalf[low[Digit(&record, 0)]++] = &record;
        starts(high);
        for (std::size_t i = 0; i < n; ++i) {
            // Reached out of file order; asked for ahead, the records come in time.
            if (i + 16 < n) __builtin_prefetch(byLowHalf[i + 16]);
            sorted[high[Digit(byLowHalf[i], 16)]++] = byLowHalf[i];
        }
        return sorted;
    }
    const int shift = byLow ? 0 : 16;
    std::vector<std::size_t>& place = byLow ? low : high;
    starts(place);
    for (EventEntry& record : records) sorted[place[Digit(&record, shift)]++] = &record;
    return sorted;
}

}  // namespace

bool CEventList::Admit(std::int32_t type, DateCode dateCode, std::string_view message, DateCode today) {
    if (type != Alarm || dateCode >= today) [[likely]]
        return true;
    if (m_pTurnedAway) m_pTurnedAway->push_back({type, dateCode, std::string(message)});
    return false;
}

CEventList::Storage& CEventList::Stored() {
    if (!m_storage) m_storage = std::make_shared<Storage>();
    return *m_storage;
}

std::string_view CEventList::Keep(std::string_view text) {
    if (text.empty()) return {};
    auto& texts = Stored().texts;
    MakeRoomForOne(texts);
    auto& kept = texts.emplace_back(std::make_unique_for_overwrite<char[]>(text.size()));
    std::memcpy(kept.get(), text.data(), text.size());
    return {kept.get(), text.size()};
}

void CEventList::AddEvent(std::int32_t type, DateCode dateCode, std::string_view message) {
    const DateCode today = TodayDateCode();
    if (!Admit(type, dateCode, message, today)) return;
    MakeRoomForOne(m_order);
    auto& records = Stored().records;
    MakeRoomForOne(records);
    const EventEntry entry{type, dateCode, NextCodeFor(type, dateCode, today), Keep(message)};
    EventEntry* record = &records.emplace_back(1, entry).front();
    // Past every equal code, so equal codes keep the order they came in.
    m_order.insert(std::upper_bound(m_order.begin(), m_order.end(), record, ByNextCode), record);
}

void CEventList::AddEvents(std::span<const EventView> events) {
    const DateCode today = TodayDateCode();
    std::vector<EventEntry> records;
    records.reserve(events.size());
    std::size_t textBytes = 0;
    for (const EventView& e : events) {
        if (!Admit(e.type, e.dateCode, e.message, today)) continue;
        records.push_back({e.type, e.dateCode, NextCodeFor(e.type, e.dateCode, today), e.message});
        textBytes += e.message.size();
    }
    // The texts copied into one buffer of the list's.
    auto texts = std::make_unique_for_overwrite<char[]>(textBytes);
    char* at = texts.get();
    for (EventEntry& record : records) {
        const std::string_view text = record.m_strMessage;
        if (text.empty()) continue;
        std::memcpy(at, text.data(), text.size());
        record.m_strMessage = {at, text.size()};
        at += text.size();
    }
    Adopt(std::move(records), std::move(texts));
}

void CEventList::Adopt(std::vector<EventEntry> records, std::unique_ptr<char[]> texts) {
    if (records.empty()) return;
    std::vector<EventEntry*> sorted = InListOrder(records);
    // The new records go after equal ones already in the list.
    if (!m_order.empty()) {
        std::vector<EventEntry*> merged(m_order.size() + sorted.size());
        std::merge(m_order.begin(), m_order.end(), sorted.begin(), sorted.end(), merged.begin(), ByNextCode);
        sorted = std::move(merged);
    }
    Storage& stored = Stored();
    MakeRoomForOne(stored.records);
    MakeRoomForOne(stored.texts);
    m_order = std::move(sorted);
    stored.records.push_back(std::move(records));  // moving keeps the records where they are
    stored.texts.push_back(std::move(texts));
}

void CEventList::Load(CArchive& ar, DateCode today) {
    const std::int32_t count = ar.ReadInt32();
    if (count <= 0) return;
    std::size_t size = 0;
    std::unique_ptr<char[]> bytes = ar.ReadRest(size);
    CArchive in(std::span(reinterpret_cast<const std::uint8_t*>(bytes.get()), size));
    std::vector<EventEntry> records;
    records.reserve(std::min(static_cast<std::size_t>(count), size / kMinRecordSize));
    AdviseHugePages(records.data(), records.capacity() * sizeof(EventEntry));
    std::string wide;
    std::exception_ptr cut;  // a file cut short keeps the records before the cut
    try {
        for (std::int32_t i = 0; i < count; ++i) {
            const std::int32_t type = in.ReadInt32();
            const DateCode dateCode = in.ReadInt32();
            std::string_view text = in.ReadStringView(wide);
            if (!Admit(type, dateCode, text, today)) continue;
            if (!text.empty() && text.data() == wide.data()) text = Keep(text);
            records.push_back({type, dateCode, NextCodeFor(type, dateCode, today), text});
        }
    } catch (...) {
        cut = std::current_exception();
    }
    Adopt(std::move(records), std::move(bytes));
    if (cut) std::rethrow_exception(cut);
}

void CEventList::RecountFromToday(DateCode today) {
    for (EventEntry* record : m_order) record->m_nNextCode = NextCodeFor(record->m_nType, record->m_nDateCode, today);
    std::stable_sort(m_order.begin(), m_order.end(), ByNextCode);
}

std::size_t CEventList::IndexOf(POSITION pos) const {
    const std::size_t at = pos.m_nIndex;
    for (const std::size_t i : {at, at - 1, at + 1})
        if (i < m_order.size() && m_order[i] == pos.m_pEntry) return i;
    return static_cast<std::size_t>(std::find(m_order.begin(), m_order.end(), pos.m_pEntry) - m_order.begin());
}

EventEntry* CEventList::GetNext(POSITION& pos) const {
    const std::size_t i = pos ? IndexOf(pos) : m_order.size();
    pos = i + 1 < m_order.size() ? POSITION(m_order[i + 1], i + 1) : POSITION();
    return i < m_order.size() ? m_order[i] : nullptr;
}

CEventList::POSITION CEventList::Find(const EventEntry* entry) const {
    const auto it = std::find(m_order.begin(), m_order.end(), entry);
    if (entry == nullptr || it == m_order.end()) return {};
    return POSITION(*it, static_cast<std::size_t>(it - m_order.begin()));
}

std::unique_ptr<EventEntry> CEventList::RemoveAt(POSITION pos) {
    const std::size_t i = pos ? IndexOf(pos) : m_order.size();
    if (i == m_order.size()) return nullptr;
    auto removed = std::make_unique<EventEntry>(*m_order[i]);
    m_order.erase(m_order.begin() + static_cast<std::ptrdiff_t>(i));
    return removed;
}

void CEventList::RemoveAll() {
    m_order = std::vector<EventEntry*>();
    m_storage.reset();
}
