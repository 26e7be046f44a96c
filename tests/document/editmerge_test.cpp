/*
 * Checks the three-way merge of event lists: the base both sides started from, the version now on
 * disk and the current list with its edits. A table of cases fills the three lists from messages
 * and compares what MergeEdits returns as sorted messages, so the order of the result is not
 * tested but the number of equal events is. A separate test changes the type alone.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/editmerge.h"
#include "interchange/merge.h"
#include "model/eventlist.h"

namespace {

// Events are birthdays told by message; "2x" is a second event of that message.
void Fill(CEventList& list, const std::vector<std::string>& messages) {
    // One type and date for all leaves the message as the only difference, so a repeated message
    // makes a true twin.
    for (const std::string& m : messages) list.AddEvent(Birthday, 19700315, m);
}

std::vector<std::string> Sorted(const std::vector<CEventList::NewEvent>& events) {
    std::vector<std::string> messages;
    for (const auto& e : events) messages.push_back(e.message);
    std::sort(messages.begin(), messages.end());
    return messages;
}

// An edit counts as a removal and an addition: b turned into b2 takes b from the disk's a, b, r
// and adds b2, giving a, b2, r. Twins go by count: base t and current t, t is one t added, so disk
// t, r becomes r, t, t. An n added on both sides stays twice.
TEST(MergeEdits, KeepsTheEditsHereAndTheChangesOnDisk) {
    const struct {
        const char* name;
        std::vector<std::string> base, disk, current, merged;
    } kCases[] = {
        {"nothing changed", {"a", "b"}, {"a", "b"}, {"a", "b"}, {"a", "b"}},
        {"received on disk", {"a"}, {"a", "r"}, {"a"}, {"a", "r"}},
        {"removed on disk", {"a", "b"}, {"a"}, {"a", "b"}, {"a"}},
        {"added here", {"a"}, {"a"}, {"a", "n"}, {"a", "n"}},
        {"removed here", {"a", "b"}, {"a", "b"}, {"a"}, {"a"}},
        {"edited here while received there", {"a", "b"}, {"a", "b", "r"}, {"a", "b2"}, {"a", "b2", "r"}},
        {"removed on both sides", {"a", "b"}, {"a"}, {"a"}, {"a"}},
        {"added on both sides", {"a"}, {"a", "n"}, {"a", "n"}, {"a", "n", "n"}},
        {"one of two twins removed here", {"t", "t"}, {"t", "t"}, {"t"}, {"t"}},
        {"a twin added here", {"t"}, {"t", "r"}, {"t", "t"}, {"r", "t", "t"}},
        {"all gone on disk, one added here", {"a"}, {}, {"a", "n"}, {"n"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        CEventList base, disk, current;
        Fill(base, c.base);
        Fill(disk, c.disk);
        Fill(current, c.current);
        // Only the result is sorted, so the merged column of a new case must be written in sorted
        // order.
        EXPECT_EQ(Sorted(MergeEdits(disk, EventRecordsOf<CEventList::NewEvent>(base), current)), c.merged);
    }
}

// Type and date tell events apart as much as the message does.
TEST(MergeEdits, AnEventIsItsTypeDateAndMessage) {
    CEventList base, disk, current;
    base.AddEvent(Birthday, 19700315, "Ann");
    disk.AddEvent(Birthday, 19700315, "Ann");
    current.AddEvent(Anniversary, 19700315, "Ann");  // the type changed here
    // The birthday is missing from the current list and so leaves the disk's version, while the
    // anniversary is new and joins it: one event remains.
    const std::vector<CEventList::NewEvent> merged = MergeEdits(disk, EventRecordsOf<CEventList::NewEvent>(base), current);
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0].type, Anniversary);
}

}  // namespace
