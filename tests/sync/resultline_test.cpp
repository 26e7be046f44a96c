/*
 * Checks the texts made from the counts of a pass and the counts themselves. Tables of counts and
 * expected text go through ResultLine and back through ParseResultLine, so a change of wording has
 * to be made in the writer and the reader together. StatusLine is checked in one direction, from
 * counts to text. The last test goes a step further back and derives the counts from a list of
 * actions and the results that belong to them.
 */
#include <gtest/gtest.h>

#include "sync/resultline.h"

namespace {

using calsync::ActionKind;
using calsync::ActionResult;
using calsync::SyncAction;

// The braced numbers in the tables fill counts in the order sent, received, removed here, removed
// there, left alone.
struct CountsLine {
    calsync::SyncCounts counts;
    const char* line;
};

// A single count that is not zero, even one object left alone, brings out the full sentence with
// its zeroes. The line therefore has one fixed shape for the reader to match.
TEST(ResultLine, TellsEveryCountOrThatNothingWasToDo) {
    const CountsLine kCases[] = {
        {{}, "Nothing to do."},
        {{2, 1, 1, 0, 3}, "Sent 2, received 1, removed 1 here and 0 there, 3 left alone."},
        {{0, 0, 0, 0, 1}, "Sent 0, received 0, removed 0 here and 0 there, 1 left alone."},
        {{0, 0, 0, 12, 0}, "Sent 0, received 0, removed 0 here and 12 there, 0 left alone."},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(calsync::ResultLine(c.counts), c.line);
        // The window reads the counts back from the line the terminal prints.
        EXPECT_EQ(calsync::ParseResultLine(c.line), (calsync::ResultCounts{c.counts, {}})) << c.line;
    }
}

// The line must match as a whole: a missing full stop, a space after it, a negative number or one
// too large to hold gives nullopt, not the part that could be read. The contacts' part is refused
// as well when it is cut short, says "1 cards", or has nothing but zeroes.
TEST(ResultLine, ReadsBackNothingButItsOwnLine) {
    for (const char* line : {"", "Sent 2", "Sent 2, received 1, removed 1 here and 0 there, 3 left alone",
                             "Sent 2, received 1, removed 1 here and 0 there, 3 left alone. ",
                             "Sent -1, received 1, removed 1 here and 0 there, 3 left alone.",
                             "Sent 99999999999999999999999, received 1, removed 1 here and 0 there, 3 left alone.",
                             "yorvel32: The server at https://x/ refused the user name or password.",
                             "Sent 0, received 0, removed 0 here and 0 there, 0 left alone; contacts: 1 added.",
                             "Sent 0, received 0, removed 0 here and 0 there, 0 left alone; contacts: 0 added, 0 "
                             "changed, 0 removed, 1 cards skipped.",
                             "Sent 0, received 0, removed 0 here and 0 there, 0 left alone; contacts: 0 added, 0 "
                             "changed, 0 removed."})
        EXPECT_EQ(calsync::ParseResultLine(line), std::nullopt) << line;
}

// Here counts of zero are left out one by one, so {2, 0, 0, 1, 0} names only what was sent and
// what was removed there.
TEST(ResultLine, TellsTheStatusBarWhatChanged) {
    const CountsLine kCases[] = {
        {{}, "Synchronized."},
        {{0, 1, 0, 0, 0}, "Synchronized: 1 received."},
        {{2, 0, 0, 1, 0}, "Synchronized: 2 sent, 1 removed there."},
        {{1, 2, 3, 4, 5}, "Synchronized: 1 sent, 2 received, 3 removed here, 4 removed there, 5 left alone."},
    };
    for (const auto& c : kCases) EXPECT_EQ(calsync::StatusLine({c.counts, {}}), c.line);
    EXPECT_EQ(calsync::StatusLine({{0, 1, 0, 0, 0}, {3, 0, 1, 0}}), "Synchronized: 1 received; contacts: 3 added, 1 removed.");
    // With no calendar counts the contacts follow the first colon directly; the semicolon stands
    // only between the two parts.
    EXPECT_EQ(calsync::StatusLine({{}, {0, 2, 0, 1}}), "Synchronized: contacts: 2 changed, 1 card skipped.");
}

// The contacts' events apart, after the calendar's, and only when there were any.
TEST(ResultLine, TellsTheContactsApart) {
    // The contact numbers are added, changed, removed and skipped. The first three are named even
    // at zero, the skipped cards only when there are some.
    const struct {
        calsync::SyncCounts counts;
        calsync::ContactCounts contacts;
        const char* line;
    } kCases[] = {
        {{}, {}, "Nothing to do."},
        {{1, 0, 0, 0, 0}, {}, "Sent 1, received 0, removed 0 here and 0 there, 0 left alone."},
        {{}, {3, 1, 0, 0}, "Sent 0, received 0, removed 0 here and 0 there, 0 left alone; contacts: 3 added, 1 changed, 0 removed."},
        {{}, {0, 0, 0, 1}, "Sent 0, received 0, removed 0 here and 0 there, 0 left alone; contacts: 0 added, 0 changed, 0 removed, 1 card skipped."},
        {{0, 2, 0, 0, 0}, {0, 0, 4, 2}, "Sent 0, received 2, removed 0 here and 0 there, 0 left alone; contacts: 0 added, 0 changed, 4 removed, 2 cards skipped."},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(calsync::ResultLine(c.counts, c.contacts), c.line);
        EXPECT_EQ(calsync::ParseResultLine(c.line), (calsync::ResultCounts{c.counts, c.contacts})) << c.line;
    }
}

// Only what was done counts; bookkeeping is no news, and an object left alone is told once,
// when it is new or changed.
TEST(ResultLine, CountsWhatWasDone) {
    const auto action = [](ActionKind kind, bool told = false) {
        SyncAction a;
        a.kind = kind;
        a.told = told;
        return a;
    };
    const std::vector<SyncAction> actions = {
        action(ActionKind::sendNew),    action(ActionKind::sendNew),        action(ActionKind::removeThere),
        action(ActionKind::addHere),    action(ActionKind::replaceHere),    action(ActionKind::removeHere),
        action(ActionKind::pair),       action(ActionKind::noteEtag),       action(ActionKind::forget),
        action(ActionKind::leaveAlone), action(ActionKind::leaveAlone, true)};
    // Results belong to actions by index. One left as constructed counts as done, so only the two
    // set below take anything away.
    std::vector<ActionResult> results(actions.size());
    results[1].outcome = ActionResult::Outcome::changedMeanwhile;
    results[2].outcome = ActionResult::Outcome::failed;
    // One of the two sendNew was changed meanwhile, which leaves 1 sent; addHere and replaceHere
    // make 2 received; removeHere makes 1; the failed removeThere makes 0; and of the two
    // leaveAlone only the told one counts.
    EXPECT_EQ(calsync::CountDone(actions, results), (calsync::SyncCounts{1, 2, 1, 0, 1}));
}

}  // namespace
