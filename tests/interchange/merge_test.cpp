/*
 * Checks how a batch of records is merged into an event list and how the outcome is put into
 * words. The merge tests fill a CEventList, pass a vector of records to AddNewEvents and compare
 * the returned counts with the size of the list. The summary test needs no list and no date: it
 * hands ready-made tallies to ImportSummary and compares whole sentences.
 */
#include "interchange/merge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr DateCode kToday = 20240601;

// The list turns away alarms before its own today, which must be the merge's.
class MergeTest : public testing::Test {
protected:
    // Today is process-wide state, so TearDown must take it off again or later tests would run on
    // the fixed day.
    void SetUp() override { SetTodayForTesting(kToday); }
    void TearDown() override { SetTodayForTesting(std::nullopt); }
};

// The merge accepts a vector of this local type, so it does not depend on the record type of the
// importer.
struct Record {
    std::int32_t type;
    DateCode dateCode;
    std::string message;
};


// Two events are the same only if type, full date code and message all agree. The message is
// compared as text, not as bytes: \xFC and \xC3\xBC are one letter in two encodings.
TEST_F(MergeTest, AddsOnlyWhatIsNeitherThereNorEarlierInTheBatch) {
    struct Case {
        const char* name;
        std::vector<Record> there;
        std::vector<Record> incoming;
        // Each incoming record falls under exactly one count, so the three add up to the size of
        // the batch.
        std::size_t added, alreadyThere, passed;
    };
    const Case cases[] = {
        {"into an empty list", {}, {{Birthday, 19600315, "Ann"}, {Anniversary, 19900704, "Bo"}}, 2, 0, 0},
        {"the same event in the list", {{Birthday, 19600315, "Ann"}}, {{Birthday, 19600315, "Ann"}}, 0, 1, 0},
        {"twice in one batch", {}, {{Birthday, 19600315, "Ann"}, {Birthday, 19600315, "Ann"}}, 1, 1, 0},
        {"another type is another event", {{Birthday, 19600315, "Ann"}}, {{AnnualHideYears, 19600315, "Ann"}}, 1, 0, 0},
        {"another year is another event", {{Birthday, 19600315, "Ann"}}, {{Birthday, 19610315, "Ann"}}, 1, 0, 0},
        {"letter case counts", {{Birthday, 19600315, "Ann"}}, {{Birthday, 19600315, "ann"}}, 1, 0, 0},
        {"Windows-1252 in the file, UTF-8 coming", {{Birthday, 19600315, "J\xFCrgen"}},
         {{Birthday, 19600315, "J\xC3\xBCrgen"}}, 0, 1, 0},
        {"a passed alarm is turned away", {}, {{Alarm, 20240531, "gone"}, {Alarm, 20240601, "today"}}, 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CEventList list;
        for (const Record& r : c.there) list.AddEvent(r.type, r.dateCode, r.message);
        const MergeResult merged = AddNewEvents(list, c.incoming, kToday);
        EXPECT_EQ(merged.added, c.added);
        EXPECT_EQ(merged.alreadyThere, c.alreadyThere);
        EXPECT_EQ(merged.passedAlarms, c.passed);
        // Only added records may make the list longer.
        EXPECT_EQ(list.GetCount(), c.there.size() + c.added);
    }
}

TEST_F(MergeTest, ASecondImportOfManyContactsAddsNothing) {
    std::vector<Record> book;
    // The number in the message keeps all records distinct, while the dates stay real: i = 13
    // gives a Birthday on 19500214.
    for (int i = 0; i < 10000; ++i)
        book.push_back({i % 2 ? Birthday : AnnualHideYears, 19500101 + (i % 12) * 100 + i % 28,
                        "Contact " + std::to_string(i)});
    CEventList list;
    EXPECT_EQ(AddNewEvents(list, book, kToday).added, book.size());
    const MergeResult again = AddNewEvents(list, book, kToday);
    EXPECT_EQ(again.added, 0u);
    EXPECT_EQ(again.alreadyThere, book.size());
    EXPECT_EQ(list.GetCount(), book.size());
    // Sorted as AddEvent would have it: the nearest occurrence first.
    DateCode previous = 0;
    for (const EventEntry& e : list) {
        // Equal dates are allowed, since many contacts share a day.
        EXPECT_LE(previous, e.m_nNextCode);
        previous = e.m_nNextCode;
    }
}

// Zero counts are left out except for the added events, which read "Added no events."
TEST(ImportSummary, TellsTheCountsThatAreNotZero) {
    struct Case {
        ImportTally tally;
        const char* text;
    };
    // Passed alarms come from two places and are told as one number: 1 turned away by the merge
    // and 3 by the reader make "4 alarms".
    const Case cases[] = {
        {{true, {12, 3, 0}, 0, 1}, "Added 12 events. 3 were there already. 1 contact had no date that could be read."},
        {{true, {1, 1, 0}}, "Added 1 event. 1 was there already."},
        {{true, {0, 0, 0}}, "Added no events."},
        {{true, {0, 5, 0}, 2, 3, 1},
         "Added no events. 5 were there already. 3 contacts had no date that could be read. "
         "2 cards could not be read. 1 date was not a real day."},
        {{false, {2, 0, 1}, 1, 0, 2, 1, 3},
         "Added 2 events. 1 event could not be read. 2 dates were not real days. "
         "1 event repeats other than once a year and was left out. 4 alarms were over already."},
        {{false, {0, 0, 0}, 0, 0, 0, 2, 1},
         "Added no events. 2 events repeat other than once a year and were left out. 1 alarm was over already."},
        {{true, {1, 0, 0}, 0, 0, 1, 0, 0, 2, 3, {"Ann Lee", "Bob"}},
         "Added 1 event. 1 date was not a real day. 2 dates were text, not dates. Skipped: Ann Lee, Bob and 1 more."},
        {{true, {0, 0, 0}, 0, 1, 0, 0, 0, 0, 1, {"Ann Lee"}},
         "Added no events. 1 contact had no date that could be read. Skipped: Ann Lee."},
        {{false, {0, 0, 0}, 0, 0, 0, 0, 0, 0, 0, {}, true},
         "Added no events. The calendar nests its parts more than 64 deep, so it was not read."},
    };
    for (const Case& c : cases) EXPECT_EQ(ImportSummary(c.tally), c.text);
}

}  // namespace
