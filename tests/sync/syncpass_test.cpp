// The two-way sync as a matrix of (what the file did, what the server did) since the last
// pass, run against a calendar in memory; each case then passes once more to show that it
// came to rest.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>

#include "sync/identity.h"
#include "sync/syncpass.h"
#include "tests/sync/memorystore.h"

namespace {

using calsync::EventRecord;

// A fixed day keeps the results independent of the clock. The dentist on 20240401 lies ahead of
// it, so the alarm is still due unless a case moves World's today.
constexpr DateCode kToday = 20240315;
constexpr const char* kStamp = "20240315T100000Z";

// Types 0 and 1 come back every year; type 2 is an alarm for a single day and can pass.
const EventRecord kAnn{0, 19800101, "Ann"};
const EventRecord kBob{1, 19900615, "Bob and Eve"};
const EventRecord kDentist{2, 20240401, "Dentist"};
const EventRecord kDan{0, 19851111, "Dan"};

using Tied = std::tuple<std::int32_t, DateCode, std::string>;

// Compares lists without regard to their order but keeps duplicates, so two Anns against one still
// differ.
std::vector<Tied> Sorted(const std::vector<EventRecord>& events) {
    std::vector<Tied> tied;
    for (const EventRecord& e : events) tied.emplace_back(e.type, e.dateCode, e.message);
    std::sort(tied.begin(), tied.end());
    return tied;
}

// What another client writes for an event: its own UID and DTSTAMP, no X- properties.
std::string Foreign(const EventRecord& e, const std::string& uid = "phone-1") {
    // A date code's decimal digits are year, month and day, so 19800101 printed as a number
    // already has the form of an iCalendar date.
    const std::string date = std::to_string(e.dateCode);
    if (e.type == 2) return ForeignEvent(uid, date, e.message, "");
    const char* category = e.type == 0 ? "BIRTHDAY" : e.type == 1 ? "ANNIVERSARY" : "";
    return ForeignEvent(uid, date, e.message, "FREQ=YEARLY", std::string("CATEGORIES:") + category + "\r\n");
}

// Holds what outlives a pass: the calendar, the events of the file and the state. A test changes
// the file or the server between passes, and Pass carries all three on to the next.
struct World {
    MemoryStore server;
    std::vector<EventRecord> file;
    calsync::SyncState state;

    calsync::PassResult Pass() {
        // The server is changed in place during the call, but the new events and state come back
        // in the result. They have to be taken over together, because the state describes the
        // events of that same pass.
        calsync::PassResult pass = calsync::RunPass(file, state, server, today, kStamp);
        file = pass.events;
        state = pass.state;
        return pass;
    }
    std::string Line() { return calsync::ResultLine(Pass().counts); }
    void RemoveHere(const EventRecord& e) {
        // Erases only the first equal event, so a twin stays. The event must be in the file, since
        // erase may not be given the end of the list.
        file.erase(std::find_if(file.begin(), file.end(), [&](const EventRecord& f) { return calsync::SameEvent(f, e); }));
    }
    // Goes by the message alone, not by type or date. Ask before the object's message is changed
    // or the object is removed.
    std::string HrefOf(const EventRecord& e) const { return server.HrefOf(e.message, today); }
    // Used for the pass and for reading the server alike. Cases move it forward to bring an alarm
    // to the eve of its day or past it.
    DateCode today = kToday;
};

// Both sides hold Ann, Bob and the dentist, and the state says so.
void Synced(World& w) {
    w.file = {kAnn, kBob, kDentist};
    // The calendar starts empty, so all three events are sent, and the second pass shows the start
    // is at rest. A failed ASSERT leaves only this function; the calling test goes on.
    ASSERT_EQ(w.Line(), "Sent 3, received 0, removed 0 here and 0 there, 0 left alone.");
    ASSERT_EQ(w.Line(), "Nothing to do.");
}

struct MatrixCase {
    const char* name;
    std::function<void(World&)> change;
    // Expected on both sides: the test compares the file and the server's readable events with
    // this one list.
    std::vector<EventRecord> fileAfter;
    std::size_t leftOnServer;  // objects that hold no event of the file
    const char* line;
};

// Two different edits of kBob: the first moves the date by a day, the second changes only the
// message. Used together they make a conflict.
const EventRecord kBob2{1, 19900616, "Bob and Eve"};
const EventRecord kBob3{1, 19900615, "Bob and Eva"};

// An edit in the file carries nothing that ties it to the old event, so it is one event gone and
// one new: "Sent 1" and "1 there". An edit on the server keeps its href, so the pass sees one
// changed object and tells only "received 1".
const MatrixCase kMatrix[] = {
    {"nothing anywhere", [](World&) {}, {kAnn, kBob, kDentist}, 0, "Nothing to do."},
    {"added in the file", [](World& w) { w.file.push_back(kDan); }, {kAnn, kBob, kDentist, kDan}, 0,
     "Sent 1, received 0, removed 0 here and 0 there, 0 left alone."},
    {"removed in the file", [](World& w) { w.RemoveHere(kBob); }, {kAnn, kDentist}, 0,
     "Sent 0, received 0, removed 0 here and 1 there, 0 left alone."},
    {"edited in the file", [](World& w) { w.RemoveHere(kBob), w.file.push_back(kBob2); }, {kAnn, kDentist, kBob2}, 0,
     "Sent 1, received 0, removed 0 here and 1 there, 0 left alone."},
    {"added on the server", [](World& w) { w.server.Add("phone-1.ics", Foreign(kDan)); },
     {kAnn, kBob, kDentist, kDan}, 0, "Sent 0, received 1, removed 0 here and 0 there, 0 left alone."},
    {"changed on the server", [](World& w) { w.server.Change(w.HrefOf(kBob), Foreign(kBob2)); },
     {kAnn, kDentist, kBob2}, 0, "Sent 0, received 1, removed 0 here and 0 there, 0 left alone."},
    {"rewritten on the server, the same event",
     [](World& w) { w.server.Change(w.HrefOf(kBob), Foreign(kBob, "rewritten")); }, {kAnn, kBob, kDentist}, 0,
     "Nothing to do."},
    {"removed on the server", [](World& w) { w.server.Remove(w.HrefOf(kBob)); }, {kAnn, kDentist}, 0,
     "Sent 0, received 0, removed 1 here and 0 there, 0 left alone."},
    // The file lets an alarm go the day after; the calendar keeps it.
    {"an alarm passed", [](World& w) { w.today = 20240402, w.RemoveHere(kDentist); }, {kAnn, kBob}, 1, "Nothing to do."},
    {"an alarm removed before its day", [](World& w) { w.today = 20240331, w.RemoveHere(kDentist); }, {kAnn, kBob}, 0,
     "Sent 0, received 0, removed 0 here and 1 there, 0 left alone."},
    {"moved on the server", [](World& w) { w.server.Remove(w.HrefOf(kBob)), w.server.Add("moved.ics", Foreign(kBob)); },
     {kAnn, kBob, kDentist}, 0, "Nothing to do."},
    {"removed in the file, changed on the server: it comes back",
     [](World& w) { w.RemoveHere(kBob), w.server.Change(w.HrefOf(kBob), Foreign(kBob2)); }, {kAnn, kDentist, kBob2},
     0, "Sent 0, received 1, removed 0 here and 0 there, 0 left alone."},
    {"removed on both sides", [](World& w) { w.RemoveHere(kBob), w.server.Remove(w.HrefOf(kBob)); },
     {kAnn, kDentist}, 0, "Nothing to do."},
    {"added the same on both sides", [](World& w) { w.file.push_back(kDan), w.server.Add("phone-1.ics", Foreign(kDan)); },
     {kAnn, kBob, kDentist, kDan}, 0, "Nothing to do."},
    {"the same edit on both sides",
     [](World& w) {
         // The file and the changed object now hold the same kBob2, so the pass only has to pair
         // them and counts nothing.
         w.RemoveHere(kBob), w.file.push_back(kBob2);
         w.server.Change(w.HrefOf(kBob), Foreign(kBob2));
     },
     {kAnn, kDentist, kBob2}, 0, "Nothing to do."},
    {"two edits of one event: both kept",
     [](World& w) {
         w.RemoveHere(kBob), w.file.push_back(kBob2);
         // Neither side has the old Bob any more. The file's kBob2 is sent as a new object and the
         // server's kBob3 is received. Nothing is removed there, because the object has changed
         // since the state was written and the file's removal no longer applies to it.
         w.server.Change(w.HrefOf(kBob), Foreign(kBob3));
     },
     {kAnn, kDentist, kBob2, kBob3}, 0, "Sent 1, received 1, removed 0 here and 0 there, 0 left alone."},
    {"changed on the server into a timed event",
     [](World& w) { w.server.Change(w.HrefOf(kBob), ForeignEvent("x", "20240320T100000Z", "Bob and Eve", "")); },
     {kAnn, kDentist}, 1, "Sent 0, received 0, removed 1 here and 0 there, 1 left alone."},
    {"removed in the file, changed on the server into a weekly event",
     [](World& w) { w.RemoveHere(kBob), w.server.Change(w.HrefOf(kBob), ForeignEvent("x", "20240320", "Bob", "FREQ=WEEKLY")); },
     {kAnn, kDentist}, 1, "Sent 0, received 0, removed 0 here and 0 there, 1 left alone."},
    {"a to-do added on the server",
     [](World& w) {
         // The file cannot hold a to-do, so the object stays on the server and is told once; the
         // pass after it must already say "Nothing to do."
         w.server.Add("todo.ics", "BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nUID:t\r\nSUMMARY:Milk\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");
     },
     {kAnn, kBob, kDentist}, 1, "Sent 0, received 0, removed 0 here and 0 there, 1 left alone."},
    // The server holds two objects of Ann now; the file mirrors it rather than drop one.
    {"added on the server, an event the file has", [](World& w) { w.server.Add("phone-1.ics", Foreign(kAnn)); },
     {kAnn, kAnn, kBob, kDentist}, 0, "Sent 0, received 1, removed 0 here and 0 there, 0 left alone."},
    {"everything at once",
     [](World& w) {
         // Ann gone from the file is the 1 removed there, and Dan is the 1 sent. The dentist gone
         // from the server is the 1 removed here, and kBob3 is the 1 received. That object has a
         // href of its own, so kBob stays beside it.
         w.RemoveHere(kAnn), w.file.push_back(kDan);
         w.server.Remove(w.HrefOf(kDentist));
         w.server.Add("phone-1.ics", Foreign(kBob3));
     },
     {kBob, kDan, kBob3}, 0, "Sent 1, received 1, removed 1 here and 1 there, 0 left alone."},
};

TEST(SyncPass, EachPairOfChanges) {
    for (const MatrixCase& c : kMatrix) {
        SCOPED_TRACE(c.name);
        World w;
        Synced(w);
        c.change(w);
        EXPECT_EQ(w.Line(), c.line);
        EXPECT_EQ(Sorted(w.file), Sorted(c.fileAfter));
        // An alarm that has passed is not among these events, though its object is still there.
        // With today at 20240402 the dentist of 20240401 counts in Unreadable instead, which is
        // why that case expects 1 left.
        EXPECT_EQ(Sorted(w.server.Events(w.today)), Sorted(c.fileAfter));
        EXPECT_EQ(w.server.Unreadable(w.today), c.leftOnServer);
        const calsync::SyncState rested = w.state;
        const int requests = w.server.requests;
        EXPECT_EQ(w.Line(), "Nothing to do.");
        // The sync token is not compared: a pass that wrote to the server keeps the token of its
        // earlier listing, and the resting pass may move it on.
        EXPECT_EQ(w.state.items, rested.items);
        EXPECT_EQ(w.state.leftAlone, rested.leftAlone);
        EXPECT_EQ(w.server.requests - requests, 1) << "a pass with nothing to do only lists";
    }
}

// Identical events are told apart by their count among twins; which twin goes does not
// matter, how many do.
TEST(SyncPass, Twins) {
    const struct {
        const char* name;
        std::function<void(World&)> change;
        // Holds for the file and the server. With one removed on each side both go from two to
        // one, so there is nothing to do even if the sides removed different twins.
        std::size_t annsAfter;
        const char* line;
    } kCases[] = {
        {"one removed in the file", [](World& w) { w.RemoveHere(kAnn); }, 1,
         "Sent 0, received 0, removed 0 here and 1 there, 0 left alone."},
        {"one removed on the server", [](World& w) { w.server.Remove(w.HrefOf(kAnn)); }, 1,
         "Sent 0, received 0, removed 1 here and 0 there, 0 left alone."},
        {"one removed on each side", [](World& w) { w.RemoveHere(kAnn), w.server.Remove(w.HrefOf(kAnn)); }, 1,
         "Nothing to do."},
        {"a third added in the file", [](World& w) { w.file.push_back(kAnn); }, 3,
         "Sent 1, received 0, removed 0 here and 0 there, 0 left alone."},
        {"one removed on the server, then one added in the file",
         [](World& w) {
             w.server.Remove(w.HrefOf(kAnn));
             // The pass in between settles the removal, so the Ann added afterwards is plainly
             // new. In the next case both changes meet in one pass: the file has three, the server
             // one, the state two. One is removed here and one is sent, and both sides end at two.
             ASSERT_EQ(w.Line(), "Sent 0, received 0, removed 1 here and 0 there, 0 left alone.");
             w.file.push_back(kAnn);
         },
         2, "Sent 1, received 0, removed 0 here and 0 there, 0 left alone."},
        {"one removed on the server, one added in the file",
         [](World& w) { w.server.Remove(w.HrefOf(kAnn)), w.file.push_back(kAnn); }, 2,
         "Sent 1, received 0, removed 1 here and 0 there, 0 left alone."},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        World w;
        // The twins do not stand next to each other, so finding them cannot depend on neighbours
        // in the list.
        w.file = {kAnn, kBob, kAnn};
        ASSERT_EQ(w.Line(), "Sent 3, received 0, removed 0 here and 0 there, 0 left alone.");
        c.change(w);
        EXPECT_EQ(w.Line(), c.line);
        const auto anns = [&](const std::vector<EventRecord>& events) {
            return std::count_if(events.begin(), events.end(), [](const EventRecord& e) { return calsync::SameEvent(e, kAnn); });
        };
        EXPECT_EQ(anns(w.file), c.annsAfter);
        EXPECT_EQ(anns(w.server.Events(kToday)), c.annsAfter);
        EXPECT_EQ(w.Line(), "Nothing to do.");
    }
}

// A first pass, or one after the state was lost, finds the events that are there already.
TEST(SyncPass, FirstPassPairsInsteadOfDoubling) {
    // The literal is split after the hex escape because the b of "blank" would otherwise be read
    // as another of its digits. The trailing space and the type 7 of the last event have to come
    // through pairing unchanged as well.
    const std::vector<EventRecord> file = {kAnn, kBob, kDentist, kAnn, {0, 19700101, "Bl\xE4" "blank "},
                                           {7, 19700101, "a type of no kind"}};
    const struct {
        const char* name;
        std::function<void(MemoryStore&)> server;
        const char* line;
        // Counted in the file and as objects on the server, so a doubled event shows on whichever
        // side it appears.
        std::size_t eventsAfter;
    } kCases[] = {
        {"an empty calendar", [](MemoryStore&) {}, "Sent 6, received 0, removed 0 here and 0 there, 0 left alone.", 6},
        {"a calendar that holds the export",
         [&](MemoryStore& s) {
             // The UIDs are asked for the whole list at once, because the two Anns are told apart
             // by their count in it. The object names are made up here, so pairing cannot rest on
             // the name.
             const std::vector<std::string> uids = interchange::EventUids(file);
             for (std::size_t i = 0; i < file.size(); ++i)
                 s.Add("export-" + std::to_string(i) + ".ics", calsync::ObjectBody(file[i], uids[i], "20230101T000000Z"));
         },
         "Nothing to do.", 6},
        {"the same events from another client, one twin and one more",
         [&](MemoryStore& s) {
             // Ann, Bob and the dentist pair with events of the file. The second Ann, the one with
             // the trailing space and the type 7 are sent, which makes 3, and Dan is received: six
             // events become seven.
             s.Add("a.ics", Foreign(kAnn, "a"));
             s.Add("b.ics", Foreign(kBob, "b"));
             s.Add("d.ics", Foreign(kDentist, "d"));
             s.Add("n.ics", Foreign(kDan, "n"));
         },
         "Sent 3, received 1, removed 0 here and 0 there, 0 left alone.", 7},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        World w;
        w.file = file;
        c.server(w.server);
        EXPECT_EQ(w.Line(), c.line);
        EXPECT_EQ(w.file.size(), c.eventsAfter);
        EXPECT_EQ(w.server.Objects().size(), c.eventsAfter);
        EXPECT_EQ(w.Line(), "Nothing to do.");
        // The state lost: nothing doubles.
        w.state = {};
        EXPECT_EQ(w.Line(), "Nothing to do.");
        EXPECT_EQ(w.server.Objects().size(), c.eventsAfter);
    }
}

// A request refused because the object changed meanwhile is decided again once, with what
// the server holds then.
TEST(SyncPass, RefusedRequestIsDecidedAgainOnce) {
    const struct {
        const char* name;
        EventRecord madeMeanwhile;  // by another client, under the name of the object sent
        const char* line;
        std::vector<EventRecord> after;
    } kMadeMeanwhile[] = {
        {"an object of the same name and event made meanwhile", kDan, "Nothing to do.", {kDan}},
        {"another event under the name meanwhile", kAnn,
         "Sent 1, received 1, removed 0 here and 0 there, 0 left alone.", {kDan, kAnn}},
    };
    // Dan's object is refused both times because its name is taken. In the first case the second
    // look finds Dan himself there and pairs him. In the second it finds Ann, receives her and
    // sends Dan under another name.
    for (const auto& c : kMadeMeanwhile) {
        SCOPED_TRACE(c.name);
        World w;
        w.file = {kDan};
        // The hook is called with the href about to be written and takes itself off, so only the
        // first write of the pass is raced.
        w.server.beforeWrite = [&c](MemoryStore& s, const std::string& href) {
            s.beforeWrite = nullptr;
            // The href includes the collection's path, while Add takes the bare name within it.
            s.Add(href.substr(s.Collection().size()), Foreign(c.madeMeanwhile));
        };
        EXPECT_EQ(w.Line(), c.line);
        EXPECT_EQ(Sorted(w.file), Sorted(c.after));
        EXPECT_EQ(Sorted(w.server.Events(kToday)), Sorted(c.after));
        EXPECT_EQ(w.Line(), "Nothing to do.");
    }
    {
        SCOPED_TRACE("removed in the file, changed on the server meanwhile");
        World w;
        Synced(w);
        w.RemoveHere(kBob);
        // The change comes in just before Bob's removal is carried out. Decided again, the case is
        // the matrix's "removed in the file, changed on the server", so the changed event comes
        // back to the file.
        w.server.beforeWrite = [](MemoryStore& s, const std::string& href) {
            s.beforeWrite = nullptr;
            s.Change(href, Foreign(kBob2));
        };
        EXPECT_EQ(w.Line(), "Sent 0, received 1, removed 0 here and 0 there, 0 left alone.");
        EXPECT_EQ(Sorted(w.file), Sorted({kAnn, kDentist, kBob2}));
    }
    {
        SCOPED_TRACE("refused each time: left for the next pass");
        World w;
        w.file = {kDan};
        // Two is as many tries as a pass makes for one event. The hook stays in place and counts
        // down, so the next pass can write.
        int races = 2;
        w.server.beforeWrite = [&races](MemoryStore& s, const std::string& href) {
            if (races-- > 0) s.Add(href.substr(s.Collection().size()), "BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nUID:" + href +
                                                                             "\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");
        };
        const calsync::PassResult raced = w.Pass();
        // Only the to-do from the first try is told, as the second look found it. The one from the
        // second try was made after that look and is told by the next pass.
        EXPECT_EQ(calsync::ResultLine(raced.counts), "Sent 0, received 0, removed 0 here and 0 there, 1 left alone.");
        // A refused request is not a failed one: ok stays true, and only settled tells that work
        // was left over.
        EXPECT_TRUE(raced.ok);
        EXPECT_FALSE(raced.settled) << "a pass that could not send the event must not pass for a whole one";
        const calsync::PassResult next = w.Pass();
        EXPECT_EQ(calsync::ResultLine(next.counts), "Sent 1, received 0, removed 0 here and 0 there, 1 left alone.");
        EXPECT_TRUE(next.settled);
        EXPECT_EQ(w.Line(), "Nothing to do.");
        // The two to-dos and Dan.
        EXPECT_EQ(w.server.Objects().size(), 3u);
    }
}

// A pass cut short by a failed request leaves a state that goes with its events: the next
// pass finishes the work and doubles nothing, whether the file and state were written or not.
TEST(SyncPass, PassCutShortIsFinishedByTheNext) {
    for (const bool written : {true, false}) {
        SCOPED_TRACE(written ? "events and state written" : "neither written");
        World w;
        w.file = {kAnn, kBob, kDentist, kDan};
        w.server.Add("phone-1.ics", Foreign({0, 19700707, "Zoe"}));
        w.server.failRequest = 4;  // list, read, one PUT, then the second fails
        // Copies from before the pass, to play a program that stopped before it could write its
        // files.
        const std::vector<EventRecord> before = w.file;
        const calsync::SyncState stateBefore = w.state;
        const calsync::PassResult cut = w.Pass();
        EXPECT_FALSE(cut.ok);
        EXPECT_EQ(cut.counts.sent, 1u);
        // Going back does not undo what reached the server. The one object already sent is still
        // there, unknown to the old state, and the next pass must pair it with its event instead
        // of sending it again.
        if (!written) w.file = before, w.state = stateBefore;
        const calsync::PassResult next = w.Pass();
        EXPECT_TRUE(next.ok);
        // The four events of the file and Zoe from the server.
        EXPECT_EQ(w.file.size(), 5u);
        EXPECT_EQ(w.server.Objects().size(), 5u);
        EXPECT_EQ(Sorted(w.server.Events(kToday)), Sorted(w.file));
        EXPECT_EQ(w.Line(), "Nothing to do.");
    }
}

// The token of a listing is kept only when the state then knows every object it covers.
TEST(SyncPass, SyncTokenMovesOnWithAWholePass) {
    World w;
    w.file = {kAnn};
    w.server.Add("phone-1.ics", Foreign(kDan));
    // The first request is the listing, so the pass learns that the object exists but not what is
    // in it.
    w.server.failRequest = 2;  // the reading of the new object
    EXPECT_FALSE(w.Pass().ok);
    // A listing since a token reports only later changes. Had this one been kept, the object that
    // could not be read might not be listed again.
    EXPECT_EQ(w.state.syncToken, "");
    EXPECT_TRUE(w.Pass().ok);
    EXPECT_EQ(w.state.syncToken, "token-1") << "the listing's, from before the pass sent Ann";
    // Nothing is left to do, but the pass lists once more and so takes up the token that sending
    // Ann brought about.
    w.Pass();
    EXPECT_EQ(w.state.syncToken, w.server.Token());

    w.file.push_back(kBob);
    // This hook is not taken off, so every write finds its name just taken and kBob cannot be
    // sent.
    w.server.beforeWrite = [](MemoryStore& s, const std::string& href) {
        s.Add(href.substr(s.Collection().size()), Foreign(kBob2, href));
    };
    const std::string before = w.state.syncToken;
    w.Pass();  // refused twice
    // With the old token kept, the next listing covers the same changes once more.
    EXPECT_EQ(w.state.syncToken, before);
}

// Uses twins because their UIDs depend on the whole list: each must reach the server with the UID
// the export would give it, so that both name the same event alike.
TEST(SyncPass, ObjectsSentAreTheExportsOfTheirEvents) {
    World w;
    w.file = {kAnn, kAnn};
    w.Pass();
    const std::vector<std::string> uids = interchange::EventUids(w.file);
    std::vector<std::string> found;
    for (const auto& [href, object] : w.server.Objects()) {
        // The search includes the line break so that only a property at the start of a line
        // matches. The 6 skips that break and "UID:", two and four characters, and the value runs
        // to the next break.
        const std::size_t at = object.body.find("\r\nUID:");
        found.push_back(object.body.substr(at + 6, object.body.find("\r\n", at + 6) - at - 6));
        EXPECT_TRUE(href.starts_with(w.server.Collection())) << href;
        EXPECT_TRUE(href.ends_with(".ics")) << href;
    }
    // The objects come in the order of their container, so what was found is sorted first. The
    // list from EventUids is compared as it comes, which expects the twins' UIDs in rising order.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, uids);
}

}  // namespace
