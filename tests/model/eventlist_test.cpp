#include "model/eventlist.h"
#include "tests/support/eventrecords.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Record = std::tuple<std::int32_t, DateCode, DateCode, std::string>;  // type, date, next, text

// The records head to tail, read both ways the list offers; the two walks must agree.
std::vector<Record> Contents(const CEventList& list) {
    std::vector<Record> byIterator;
    for (const EventEntry& e : list)
        byIterator.emplace_back(e.m_nType, e.m_nDateCode, e.m_nNextCode, e.m_strMessage);
    std::vector<Record> byPosition;
    for (CEventList::POSITION pos = list.GetHeadPosition(); pos;) {
        const EventEntry* e = list.GetNext(pos);
        byPosition.emplace_back(e->m_nType, e->m_nDateCode, e->m_nNextCode, e->m_strMessage);
    }
    EXPECT_EQ(byIterator, byPosition);
    EXPECT_EQ(byIterator.size(), list.GetCount());
    return byIterator;
}

std::vector<std::string> Messages(const CEventList& list) {
    std::vector<std::string> out;
    for (const EventEntry& e : list) out.emplace_back(e.m_strMessage);
    return out;
}

class EventListTest : public ::testing::Test {
protected:
    void SetUp() override { SetTodayForTesting(19960601); }
    void TearDown() override { SetTodayForTesting(std::nullopt); }
};

struct AdmitCase {
    const char* name;
    std::int32_t type;
    DateCode date, today;
    bool admitted;
    DateCode next;
};
constexpr AdmitCase kAdmitCases[] = {
    {"birthday passed this year", Birthday, 19600315, 19960601, true, 19970315},
    {"anniversary today", Anniversary, 19700601, 19960601, true, 19960601},
    {"alarm yesterday", Alarm, 19960531, 19960601, false, 0},
    {"alarm today", Alarm, 19960601, 19960601, true, 19960601},
    {"alarm next year keeps its date", Alarm, 19971225, 19960301, true, 19971225},
    {"alarm of an earlier year's date", Alarm, 19951225, 19960301, false, 0},
    {"hidden years", AnnualHideYears, 19900615, 19960601, true, 19960615},
    {"type 7 kept", 7, 19600315, 19960601, true, 19970315},
    {"negative type kept", -1, 19600315, 19960601, true, 19970315},
    {"impossible day", Birthday, 19920229, 19960601, true, 19970229},
};

TEST_F(EventListTest, AdmissionAndNextCode) {
    for (const auto& c : kAdmitCases) {
        SCOPED_TRACE(c.name);
        SetTodayForTesting(c.today);
        CEventList list;
        list.AddEvent(c.type, c.date, "x");
        ASSERT_EQ(list.GetCount(), c.admitted ? 1u : 0u);
        if (c.admitted) {
            EXPECT_EQ(Contents(list).front(), Record(c.type, c.date, c.next, "x"));
        }
    }
}

TEST_F(EventListTest, SortedByNextCodeEqualCodesInArrivalOrder) {
    CEventList list;
    list.AddEvent(Birthday, 19600315, "Mum");          // 19970315
    list.AddEvent(Anniversary, 19700601, "Wedding");   // 19960601: before Mum
    list.AddEvent(Birthday, 19610701, "A");            // 19960701
    list.AddEvent(Birthday, 19620701, "B");
    list.AddEvent(AnnualShowYears, 19900701, "C");
    list.AddEvent(Alarm, 19960531, "gone");            // yesterday: discarded
    list.AddEvent(Birthday, 19630701, "D");            // equal to A, B, C: after C
    list.AddEvent(Birthday, 19600531, "Tail");         // 19970531: after all
    list.AddEvent(Alarm, 19960601, "Head");            // today, equal to Wedding: after it
    EXPECT_EQ(Messages(list), (std::vector<std::string>{"Wedding", "Head", "A", "B", "C", "D",
                                                        "Mum", "Tail"}));
    list.AddEvent(Alarm, 19960501, "gone too");
    EXPECT_EQ(list.GetCount(), 8u);
}

TEST_F(EventListTest, EmptyAndSingle) {
    CEventList list;
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_FALSE(list.GetHeadPosition());
    EXPECT_EQ(list.begin(), list.end());

    list.AddEvent(Birthday, 19600315, "only");
    CEventList::POSITION pos = list.GetHeadPosition();
    ASSERT_TRUE(pos);
    EXPECT_EQ(list.GetNext(pos)->m_strMessage, "only");
    EXPECT_FALSE(pos);  // the head is also the tail
    EXPECT_EQ(list.GetNext(pos), nullptr);
}

TEST_F(EventListTest, FindComparesPointers) {
    CEventList list;
    list.AddEvent(Birthday, 19600315, "a");
    list.AddEvent(Birthday, 19600315, "a");  // equal contents, another record
    EventEntry lookalike{Birthday, 19600315, 19970315, "a"};
    EXPECT_FALSE(list.Find(nullptr));
    EXPECT_FALSE(list.Find(&lookalike));

    CEventList::POSITION head = list.GetHeadPosition();
    CEventList::POSITION walk = head;
    list.GetNext(walk);
    CEventList::POSITION second = walk;
    const EventEntry* secondEntry = list.GetNext(walk);
    EXPECT_EQ(list.Find(secondEntry), second);
    EXPECT_NE(list.Find(secondEntry), head);
}

TEST_F(EventListTest, RemoveAtHandsOverTheRecord) {
    CEventList list;
    for (const char* name : {"a", "b", "c", "d"}) list.AddEvent(Birthday, 19600701, name);
    std::vector<const EventEntry*> entries;
    for (const EventEntry& e : list) entries.push_back(&e);

    struct Step {
        std::size_t index;  // into entries
        std::vector<std::string> left;
    };
    const Step steps[] = {{1, {"a", "c", "d"}}, {0, {"c", "d"}}, {3, {"c"}}, {2, {}}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.index);
        const CEventList::POSITION pos = list.Find(entries[step.index]);
        ASSERT_TRUE(pos);
        std::unique_ptr<EventEntry> removed = list.RemoveAt(pos);
        ASSERT_NE(removed, nullptr);
        EXPECT_EQ(removed->m_strMessage, std::string(1, static_cast<char>('a' + step.index)));
        EXPECT_EQ(removed->m_nNextCode, 19960701);
        EXPECT_EQ(Messages(list), step.left);
        EXPECT_EQ(list.GetCount(), step.left.size());
        EXPECT_FALSE(list.Find(entries[step.index]));
    }
    EXPECT_EQ(list.RemoveAt(CEventList::POSITION{}), nullptr);
    EXPECT_FALSE(list.GetHeadPosition());
}

// Freed places are used again without disturbing the records that stayed.
TEST_F(EventListTest, AddAfterRemoveKeepsOthersInPlace) {
    CEventList list;
    for (int i = 0; i < 40; ++i) list.AddEvent(Birthday, 19600000 + (i % 12 + 1) * 100 + 1, std::to_string(i));
    std::vector<std::pair<const EventEntry*, std::string>> kept;
    int n = 0;
    for (CEventList::POSITION pos = list.GetHeadPosition(); pos; ++n) {
        const CEventList::POSITION here = pos;
        const EventEntry* e = list.GetNext(pos);
        if (n % 3 == 0) list.RemoveAt(here);
        else kept.emplace_back(e, e->m_strMessage);
    }
    for (int i = 0; i < 20; ++i) list.AddEvent(Anniversary, 19700615, "new" + std::to_string(i));
    for (const auto& [entry, message] : kept) {
        ASSERT_TRUE(list.Find(entry));
        EXPECT_EQ(entry->m_strMessage, message);
    }
    const std::vector<Record> all = Contents(list);
    EXPECT_EQ(all.size(), kept.size() + 20);
    for (std::size_t i = 1; i < all.size(); ++i)
        EXPECT_LE(std::get<2>(all[i - 1]), std::get<2>(all[i]));

    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_FALSE(list.GetHeadPosition());
    list.AddEvent(Birthday, 19600315, "again");
    EXPECT_EQ(Messages(list), std::vector<std::string>{"again"});
}

// A hold from Share() sees its records where they were and its texts byte for byte, whatever
// the list does meanwhile: texts written later go elsewhere, emptying frees nothing held, and
// once no hold is left the storage goes.
TEST_F(EventListTest, AHoldKeepsItsRecordsAndTextsThroughEveryChange) {
    struct Change {
        const char* name;
        void (*apply)(std::unique_ptr<CEventList>& list);
    };
    const Change changes[] = {
        {"remove each",
         [](std::unique_ptr<CEventList>& list) {
             while (!list->IsEmpty()) list->RemoveAt(list->GetHeadPosition());
         }},
        {"edit each (remove, add with a new text)",
         [](std::unique_ptr<CEventList>& list) {
             for (std::size_t n = list->GetCount(); n > 0; --n) {
                 const std::unique_ptr<EventEntry> old = list->RemoveAt(list->GetHeadPosition());
                 list->AddEvent(old->m_nType, old->m_nDateCode, "edited " + std::string(old->m_strMessage));
             }
         }},
        {"a new day", [](std::unique_ptr<CEventList>& list) { list->RecountFromToday(19970101); }},
        {"emptied, then another file",
         [](std::unique_ptr<CEventList>& list) {
             list->RemoveAll();
             std::vector<CEventList::NewEvent> other;
             for (int i = 0; i < 50; ++i) other.push_back({Birthday, 19600701, std::string(30, 'x')});
             LoadEventRecords(*list, other, 19960601);
         }},
        {"the list gone", [](std::unique_ptr<CEventList>& list) { list.reset(); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        auto list = std::make_unique<CEventList>();
        EXPECT_EQ(list->Share(), nullptr);
        // Texts of both kinds: inside a file's buffer and in one of their own.
        LoadEventRecords(*list, std::vector<CEventList::NewEvent>{{Birthday, 19600315, "Mum"}, {Anniversary, 19900201, "Wedding"}},
                         19960601);
        list->AddEvent(Alarm, 19961224, "Presents");
        std::vector<std::tuple<const EventEntry*, std::string_view, std::string>> shown;
        for (const EventEntry& e : *list) shown.emplace_back(&e, e.m_strMessage, std::string(e.m_strMessage));
        std::shared_ptr<const void> hold = list->Share();
        ASSERT_NE(hold, nullptr);
        const std::weak_ptr<const void> storage = hold;

        change.apply(list);
        for (const auto& [entry, view, text] : shown) {
            EXPECT_EQ(view, text);
            EXPECT_EQ(entry->m_strMessage, text);  // the record itself is still readable
        }
        hold.reset();
        if (list) list->RemoveAll();
        EXPECT_TRUE(storage.expired());
    }
}

// Events as a file may hold them: mostly plausible dates, some of every kind of damage.
std::vector<CEventList::NewEvent> RandomEvents(std::mt19937& rng, std::size_t count, bool wild) {
    std::uniform_int_distribution<int> type(-1, 7), year(1900, 2040), month(0, 13), day(0, 32);
    std::uniform_int_distribution<std::int32_t> any(std::numeric_limits<std::int32_t>::min(),
                                                    std::numeric_limits<std::int32_t>::max());
    std::uniform_int_distribution<int> pick(0, 9), length(0, 40);
    std::vector<CEventList::NewEvent> out;
    for (std::size_t i = 0; i < count; ++i) {
        CEventList::NewEvent e{type(rng), year(rng) * 10000 + month(rng) * 100 + day(rng),
                               std::to_string(i) + std::string(static_cast<std::size_t>(length(rng)), 'm')};
        if (wild && pick(rng) == 0) e.dateCode = any(rng);
        if (wild && pick(rng) == 1) e.type = Alarm, e.dateCode = 20000000 + year(rng) * 10000;
        out.push_back(std::move(e));
    }
    return out;
}

// Reading a file, and adding many at once, must leave exactly what one AddEvent per record
// would, with today taken once, whether the list starts empty or not, and the records already
// there keep their places.
TEST_F(EventListTest, AFileReadEqualsAddEventOneByOne) {
    struct Case {
        const char* name;
        unsigned seed;
        std::size_t before, batch;
        bool wild;
    };
    const Case cases[] = {
        {"empty batch", 1, 5, 0, false},       {"one into empty", 2, 0, 1, false},
        {"plain into empty", 3, 0, 500, false}, {"plain after some", 4, 300, 500, false},
        {"damaged after some", 5, 300, 500, true}, {"large damaged", 6, 100, 5000, true},
        {"large plain", 7, 1000, 5000, false},  {"sorted by counting", 9, 200, 20000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 rng(c.seed);
        const std::vector<CEventList::NewEvent> first = RandomEvents(rng, c.before, c.wild);
        const std::vector<CEventList::NewEvent> second = RandomEvents(rng, c.batch, c.wild);

        CEventList oneByOne, bulk, merged;
        SetTodayForTesting(19960601);
        for (const auto& e : first) {
            oneByOne.AddEvent(e.type, e.dateCode, e.message);
            bulk.AddEvent(e.type, e.dateCode, e.message);
            merged.AddEvent(e.type, e.dateCode, e.message);
        }
        std::vector<const EventEntry*> earlier, earlierMerged;
        for (const EventEntry& e : bulk) earlier.push_back(&e);
        for (const EventEntry& e : merged) earlierMerged.push_back(&e);

        SetTodayForTesting(19961231);  // the file is read on another day
        std::vector<CEventList::NewEvent> turnedAway, turnedAwayMerged;
        oneByOne.CollectTurnedAway(&turnedAway);
        merged.CollectTurnedAway(&turnedAwayMerged);
        for (const auto& e : second) oneByOne.AddEvent(e.type, e.dateCode, e.message);
        std::vector<CEventList::EventView> views;
        for (const auto& e : second) views.push_back({e.type, e.dateCode, e.message});
        merged.AddEvents(views);
        SetTodayForTesting(19600101);  // the load must use the day it is given
        LoadEventRecords(bulk, second, 19961231);

        EXPECT_EQ(Contents(bulk), Contents(oneByOne));
        EXPECT_EQ(Contents(merged), Contents(oneByOne));
        EXPECT_EQ(turnedAwayMerged.size(), turnedAway.size());
        for (const EventEntry* e : earlier) EXPECT_TRUE(bulk.Find(e));
        for (const EventEntry* e : earlierMerged) EXPECT_TRUE(merged.Find(e));
    }
}

// Texts of any length and content, including empty ones and NULs, keep their bytes through a
// load, and each record keeps its own.
TEST_F(EventListTest, ABatchKeepsEachText) {
    const std::vector<CEventList::NewEvent> events = {
        {Birthday, 19600315, ""},
        {Birthday, 19600315, std::string("a\0b", 3)},
        {Birthday, 19600315, std::string(300, 'x')},
        {Birthday, 19600315, ""},
        {Birthday, 19600315, "last"},
    };
    CEventList list;
    LoadEventRecords(list, events, 19960601);
    std::vector<std::string> expected;
    for (const auto& e : events) expected.push_back(e.message);
    EXPECT_EQ(Messages(list), expected);
}

// A new today counts every next occurrence again and sorts as a list made on that day would,
// but keeps the alarms now past (at their own date, first) instead of turning them away.
TEST_F(EventListTest, RecountFromTodayIsTheListOfThatDayWithItsPastAlarms) {
    const std::vector<CEventList::NewEvent> events = {
        {Birthday, 19600601, "today"},      {Alarm, 19960601, "alarm today"},
        {Birthday, 19600602, "tomorrow"},   {Alarm, 19960603, "alarm later"},
        {Anniversary, 19700602, "also tomorrow"}, {AnnualHideYears, 19901231, "new year's eve"},
        {Birthday, 19920229, "leap day"},
    };
    struct Case {
        const char* name;
        DateCode newToday;
        std::vector<std::string> pastAlarms;  // before the rest, in list order
    };
    const Case cases[] = {
        {"the next day", 19960602, {"alarm today"}},
        {"days later", 19960605, {"alarm today", "alarm later"}},
        {"past the year's end", 19970101, {"alarm today", "alarm later"}},
        {"back a day", 19960531, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CEventList list;
        LoadEventRecords(list, events, 19960601);
        const EventEntry* first = &*list.begin();
        list.RecountFromToday(c.newToday);

        CEventList made;
        LoadEventRecords(made, events, c.newToday);
        std::vector<Record> expected;
        for (const std::string& alarm : c.pastAlarms) {
            for (const auto& e : events) {
                if (e.message == alarm) expected.emplace_back(Alarm, e.dateCode, e.dateCode, alarm);
            }
        }
        const std::vector<Record> rest = Contents(made);
        expected.insert(expected.end(), rest.begin(), rest.end());
        EXPECT_EQ(Contents(list), expected);
        EXPECT_TRUE(list.Find(first)) << "records keep their addresses";
    }
}

// A large file of widely spread codes orders exactly as the same records read in parts, each
// part merged after the last (the test above shows that equal to AddEvent one by one).
TEST_F(EventListTest, LargeSpreadFilesSortAsTheirParts) {
    std::mt19937 rng(8);
    const std::vector<CEventList::NewEvent> events = RandomEvents(rng, 40000, true);
    CEventList whole, inParts;
    LoadEventRecords(whole, events, 19961231);
    for (std::size_t at = 0; at < events.size(); at += 4000)
        LoadEventRecords(inParts,
                         std::vector<CEventList::NewEvent>(events.begin() + static_cast<std::ptrdiff_t>(at),
                                                           events.begin() + static_cast<std::ptrdiff_t>(at + 4000)),
                         19961231);
    EXPECT_EQ(Contents(whole), Contents(inParts));
}

// A year's birthdays share the upper half of their next codes, so counting sorts them in one
// pass: the same order as one AddEvent each.
TEST_F(EventListTest, AYearOfBirthdaysSortsAsOneByOne) {
    std::mt19937 rng(10);
    std::vector<CEventList::NewEvent> events = RandomEvents(rng, 20000, false);
    for (auto& e : events) e.type = Birthday;
    CEventList oneByOne, loaded;
    for (const auto& e : events) oneByOne.AddEvent(e.type, e.dateCode, e.message);
    LoadEventRecords(loaded, events, 19960601);
    EXPECT_EQ(Contents(loaded), Contents(oneByOne));
}

}  // namespace
