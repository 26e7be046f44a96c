// The decision itself, for what the matrix through a store cannot see: the preconditions
// the requests carry, the names of new objects, and what is read.
#include <gtest/gtest.h>

#include "sync/decide.h"
#include "sync/identity.h"

namespace {

using calsync::ActionKind;
using calsync::EventRecord;
using calsync::ServerView;
using calsync::SyncState;

const EventRecord kAnn{0, 19800101, "Ann"};
const EventRecord kBob{1, 19900615, "Bob"};
constexpr const char* kCal = "/cal/";
constexpr DateCode kToday = 20240315;

// Takes both lists by value and moves them in, so a test can pass braced lists straight through;
// leftAlone is optional because only the reading test needs it.
SyncState StateOf(std::vector<calsync::SyncedItem> items, std::vector<calsync::LeftAloneItem> leftAlone = {}) {
    return {std::move(items), std::move(leftAlone), ""};
}

// Keeps the order of the plan, so one comparison fixes both the number and the order of the
// actions. Tests assert on it before they index plan.actions, which would otherwise run past the
// end of a shorter plan.
std::vector<ActionKind> Kinds(const calsync::SyncPlan& plan) {
    std::vector<ActionKind> kinds;
    for (const calsync::SyncAction& a : plan.actions) kinds.push_back(a.kind);
    return kinds;
}

// No event is left here, while the state and the server agree on a.ics with ETag "7", so the event
// was deleted here and has to go there too. The action must carry that ETag, because a conditional
// DELETE is refused once another client has changed the object.
TEST(Decide, RemovalThereCarriesTheEtagLastSeen) {
    const SyncState state = StateOf({{"", kAnn, "/cal/a.ics", "\"7\""}});
    const calsync::SyncPlan plan = calsync::Decide({}, state, {kCal, {{"/cal/a.ics", "\"7\""}}, {}}, kToday);
    ASSERT_EQ(Kinds(plan), std::vector{ActionKind::removeThere});
    EXPECT_EQ(plan.actions[0].etag, "\"7\"");
    EXPECT_TRUE(plan.newState.items.empty());
}

TEST(Decide, NewObjectsAreNamedAfterTheirUidAndNeverOverAnother) {
    // A UID is 16 hex digits, a dash, a count and "@yorvel", so the first 18 characters end after
    // a one-digit count.
    const std::string stem = interchange::EventUids({kAnn})[0].substr(0, 18);  // "<hash>-0"
    // The name Ann's object would get is already taken by an object that was read and held no
    // event (nullopt).
    const ServerView server{kCal, {{kCal + stem + ".ics", "\"1\""}}, {{kCal + stem + ".ics", std::nullopt}}};
    const calsync::SyncPlan plan = calsync::Decide({kAnn, kBob}, {}, server, kToday);
    ASSERT_EQ(Kinds(plan), (std::vector{ActionKind::leaveAlone, ActionKind::sendNew, ActionKind::sendNew}));
    // The taken name moves the new object to "-2.ics", but its UID stays without the suffix: name
    // and UID may differ, so neither can be derived from the other.
    EXPECT_EQ(plan.actions[1].href, kCal + stem + "-2.ics");
    EXPECT_EQ(plan.actions[1].uid, stem + "@yorvel");
    EXPECT_EQ(plan.actions[2].uid, interchange::EventUids({kBob})[0]);
    // The state knows the events by the UIDs the file's export gives them.
    ASSERT_EQ(plan.newState.items.size(), 2u);
    for (const calsync::SyncedItem& item : plan.newState.items)
        EXPECT_EQ(item.uid, interchange::EventUids({item.event})[0]);
}

TEST(Decide, OnlyNewAndChangedObjectsAreRead) {
    const SyncState state = StateOf({{"", kAnn, "/cal/a.ics", "\"1\""}, {"", kBob, "/cal/b.ics", "\"1\""}},
                                    {{"/cal/todo.ics", "\"1\""}, {"/cal/old.ics", "\"1\""}});
    const std::vector<calsync::ServerObject> listing = {{"/cal/a.ics", "\"1\""}, {"/cal/b.ics", "\"2\""},
                                                     {"/cal/todo.ics", "\"1\""}, {"/cal/old.ics", "\"5\""},
                                                     {"/cal/new.ics", "\"1\""}, {"/cal/new.ics", "\"1\""}};
    // Expected in listing order: b.ics and old.ics because their ETags moved from "1" to "2" and
    // "5", and new.ics once although it is listed twice. An object left alone earlier is read
    // again only when its ETag changes.
    EXPECT_EQ(calsync::HrefsToRead(calsync::KnownObjects(state), listing),
              (std::vector<std::string>{"/cal/b.ics", "/cal/old.ics", "/cal/new.ics"}));
}

// An object that changed but could not be read this time stays as the state has it: its event
// is neither removed here nor removed there.
TEST(Decide, AnObjectNotReadIsLeftAsItIs) {
    const SyncState state = StateOf({{"", kAnn, "/cal/a.ics", "\"1\""}, {"", kBob, "/cal/b.ics", "\"1\""}});
    // Both known objects have new ETags and c.ics is unknown, yet the map of read objects is
    // empty. Bob is also gone here, which would be a removal there if b.ics had not changed.
    const ServerView server{kCal, {{"/cal/a.ics", "\"2\""}, {"/cal/b.ics", "\"2\""}, {"/cal/c.ics", "\"1\""}}, {}};
    const calsync::SyncPlan plan = calsync::Decide({kAnn}, state, server, kToday);
    EXPECT_TRUE(plan.actions.empty());
    EXPECT_EQ(plan.newState.items.size(), 2u);
}

// A state can claim one object twice only when it was not written by us; the second claim is
// not followed.
TEST(Decide, ASecondClaimOnAnObjectIsIgnored) {
    const SyncState state = StateOf({{"", kAnn, "/cal/a.ics", "\"1\""}, {"", kBob, "/cal/a.ics", "\"1\""}});
    const calsync::SyncPlan plan = calsync::Decide({kAnn, kBob}, state, {kCal, {{"/cal/a.ics", "\"1\""}}, {}}, kToday);
    // Ann keeps a.ics, so Bob counts as an event without an object and is sent as new.
    ASSERT_EQ(Kinds(plan), std::vector{ActionKind::sendNew});
    EXPECT_TRUE(calsync::SameEvent(plan.actions[0].event, kBob));
    EXPECT_EQ(plan.newState.items.size(), 2u);
}

TEST(Decide, StateAfterKeepsOnlyWhatWasDone) {
    const SyncState state = StateOf({{"", kAnn, "/cal/a.ics", "\"1\""}});
    const ServerView server{kCal, {{"/cal/a.ics", "\"1\""}}, {}};
    const calsync::SyncPlan plan = calsync::Decide({kBob}, state, server, kToday);
    ASSERT_EQ(Kinds(plan), (std::vector{ActionKind::removeThere, ActionKind::sendNew}));
    using Outcome = calsync::ActionResult::Outcome;
    // Results pair with actions by position: the removal was refused, the upload was done with
    // ETag "9".
    const SyncState after = calsync::StateAfter(state, plan.actions, {{Outcome::changedMeanwhile, ""}, {Outcome::done, "\"9\""}});
    ASSERT_EQ(after.items.size(), 2u);
    // The order of the items is not fixed, so the kept one is found by its href. It must stay a
    // reference, since the next line compares addresses to pick the other.
    const calsync::SyncedItem& kept = after.items[0].href == "/cal/a.ics" ? after.items[0] : after.items[1];
    const calsync::SyncedItem& sent = &kept == &after.items[0] ? after.items[1] : after.items[0];
    // The refused removal leaves Ann with the old ETag "1", not a newer one that was never read.
    EXPECT_EQ(kept.etag, "\"1\"");
    EXPECT_TRUE(calsync::SameEvent(kept.event, kAnn));
    EXPECT_EQ(sent.href, plan.actions[1].href);
    EXPECT_EQ(sent.etag, "\"9\"");
    EXPECT_TRUE(calsync::SameEvent(sent.event, kBob));
}

}  // namespace
