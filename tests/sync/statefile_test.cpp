/*
 * Checks the text form of the sync state, the file it is kept in and the lock that goes with it.
 * FormatSyncState and ParseSyncState have to undo each other exactly, and the parser takes a text
 * whole or gives nothing. LoadSyncState builds on that: a missing file and a damaged one both come
 * back as an empty state, from which a pass starts as a first one. The file tests work under a
 * ScopedUserHome, since the path is derived from the user's state folder.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

#include "sync/statefile.h"
#include "tests/support/testenv.h"

namespace {

using calsync::SyncState;

// Holds what a format made of lines and spaces could stumble on: a line break and a NUL in a
// message, a space in a href and in an etag, an empty message, an empty etag and a negative date
// code. The second message is given with a length because it would otherwise end at its NUL.
const SyncState kState{
    {{"c3b4f1d2f6a40bc9-0@yorvel", {0, 19800101, "Ann"}, "/cal/c3b4f1d2f6a40bc9-0.ics", "\"1\""},
     {"0000000000000001-1@yorvel", {4, -5, std::string("two\nlines, a NUL \0 and W\xFC", 24)}, "/cal/x y.ics", ""},
     {"0000000000000002-0@yorvel", {2, 20240401, ""}, "/cal/%C3%A9.ics", "W/\"abc def\""}},
    {{"/cal/todo.ics", "\"3\""}},
    "http://sabre.io/ns/sync/12345"};

// Texts are written as a length, a colon and that many bytes, so "T 0:" is an empty token. The
// broken cases below continue from these two beginnings.
const std::string kHead = "YORVEL-SYNC-STATE 1\nT 0:\n";
const std::string kHead2 = "YORVEL-SYNC-STATE 2\nT 0:\n";

// The same with address books: the cards' events, one deleted in the file.
SyncState WithBooks() {
    SyncState state = kState;
    // The flag beside each event tells whether the file still has it. The second card has no
    // events and the second book no cards, and both must survive the round trip.
    state.books = {{"http://127.0.0.1:5232/ann/contacts/", "http://radicale.org/ns/sync/7",
                    {{"/ann/contacts/a.vcf", "\"9\"", "ann-1",
                      {{{0, 19800315, "Ann Lee"}, true}, {{3, 20000704, "Ann Lee (anniversary)"}, false}}},
                     {"/ann/contacts/no date.vcf", "\"10\"", "", {}}}},
                   {"http://127.0.0.1:5232/ann/work/", "", {}}};
    return state;
}

TEST(StateFile, RoundTrips) {
    const std::string text = calsync::FormatSyncState(kState);
    // The lengths count bytes: 29 for the token, 25 for the UID, 3 for "Ann". The END line repeats
    // how many items and left-alone objects came before it, here 3 and 1, so that a lost record
    // shows.
    EXPECT_TRUE(text.starts_with("YORVEL-SYNC-STATE 1\nT 29:http://sabre.io/ns/sync/12345\nI 0 19800101 25:c3b4f1d2f6a40bc9-0@yorvel 3:Ann "));
    EXPECT_TRUE(text.ends_with("L 13:/cal/todo.ics 3:\"3\"\nEND 3 1\n"));
    const std::optional<SyncState> back = calsync::ParseSyncState(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, kState);
    EXPECT_EQ(calsync::ParseSyncState(calsync::FormatSyncState({})), SyncState{});

    // Address books make a version 2 file; without them it stays version 1, as written before.
    const std::string books = calsync::FormatSyncState(WithBooks());
    EXPECT_TRUE(books.starts_with("YORVEL-SYNC-STATE 2\n"));
    // An E line names no card; it belongs to the C line above it, which makes the order of the
    // records part of their meaning. Its last number is the flag, 1 for an event in the file and 0
    // for the one deleted there.
    EXPECT_NE(books.find("C 19:/ann/contacts/a.vcf 3:\"9\" 5:ann-1\nE 0 19800315 7:Ann Lee 1\n"
                         "E 3 20000704 21:Ann Lee (anniversary) 0\n"),
              std::string::npos);
    // Version 2 adds the number of books and of cards to the END line, 2 and 2 here. The cards'
    // events are not counted.
    EXPECT_TRUE(books.ends_with("END 3 1 2 2\n"));
    EXPECT_EQ(calsync::ParseSyncState(books), WithBooks());

    // Whatever the file and the server gave, however long, reads back: a state that did not
    // would be lost at every pass, and each pass would be a first one.
    SyncState large = kState;
    large.items[0].event.message = std::string(200000, 'm');
    large.items[0].href = "/cal/" + std::string(8000, 'h') + ".ics";
    large.items[0].etag = std::string(5000, 'e');
    large.syncToken = std::string(8000, 't');
    EXPECT_EQ(calsync::ParseSyncState(calsync::FormatSyncState(large)), large);
}

// The fuzzer's seeds are whole states, so that it starts from records that parse.
TEST(StateFile, SeedsAreWhole) {
    for (const char* name : {"empty.sync", "items.sync", "books.sync"}) {
        SCOPED_TRACE(name);
        const std::optional<SyncState> state = calsync::ParseSyncState(ReadFileText(YORVEL_SYNC_DATA "/state/" + std::string(name)));
        ASSERT_TRUE(state);
        // Compares states and not bytes, so a seed need not be laid out exactly as FormatSyncState
        // would write it.
        EXPECT_EQ(calsync::ParseSyncState(calsync::FormatSyncState(*state)), state);
    }
}

TEST(StateFile, AnythingNotWholeIsNoState) {
    const std::string good = calsync::FormatSyncState(kState);
    // A href may stand only once among items and left-alone objects taken together, and a card
    // only once in its book. Items come before left-alone objects, and books before their cards. A
    // text that breaks such a rule is refused entirely, even where the records before the break
    // could be read.
    const struct {
        const char* name;
        std::string text;
    } kCases[] = {
        {"empty", ""},
        {"another version", "YORVEL-SYNC-STATE 3\nT 0:\nEND 0 0\n"},
        {"version 2 without books", kHead2 + "END 0 0 0 0\n"},
        {"version 2 ended as version 1", kHead2 + "B 2:/b 0:\nEND 0 0\n"},
        {"books in version 1", kHead + "B 2:/b 0:\nEND 0 0 1 0\n"},
        {"a card count that does not match", kHead2 + "B 2:/b 0:\nC 2:/c 0: 0:\nEND 0 0 1 2\n"},
        {"a card before its book", kHead2 + "C 2:/c 0: 0:\nB 2:/b 0:\nEND 0 0 1 1\n"},
        {"an event before its card", kHead2 + "B 2:/b 0:\nE 0 1 1:x 1\nEND 0 0 1 0\n"},
        {"a card twice in a book", kHead2 + "B 2:/b 0:\nC 2:/c 0: 0:\nC 2:/c 0: 0:\nEND 0 0 1 2\n"},
        {"a book twice", kHead2 + "B 2:/b 0:\nB 2:/b 0:\nEND 0 0 2 0\n"},
        {"an event neither in the file nor out", kHead2 + "B 2:/b 0:\nC 2:/c 0: 0:\nE 0 1 1:x 2\nEND 0 0 1 1\n"},
        {"no token", "YORVEL-SYNC-STATE 1\nEND 0 0\n"},
        {"cut before the end line", good.substr(0, good.rfind("END"))},
        {"cut inside a text", good.substr(0, 60)},
        {"a count that does not match", kHead + "END 1 0\n"},
        {"bytes after the end", good + "I"},
        {"a text longer than the file", kHead + "L 99:/a 0:\nEND 0 1\n"},
        {"a length past the bound", kHead + "L 5000:/a 0:\nEND 0 1\n"},
        {"a length past every number", kHead + "L 99999999999999999999999:/a 0:\nEND 0 1\n"},
        {"a negative length", kHead + "L -1:/a 0:\nEND 0 1\n"},
        {"a type that is no number", kHead + "I x 1 0: 0: 2:/a 0:\nEND 1 0\n"},
        {"an empty href", kHead + "L 0: 0:\nEND 0 1\n"},
        {"one href twice", kHead + "I 0 1 0: 0: 2:/a 0:\nL 2:/a 0:\nEND 1 1\n"},
        {"records out of order", kHead + "L 2:/b 0:\nI 0 1 0: 0: 2:/a 0:\nEND 1 1\n"},
        {"a line end missing", kHead + "L 2:/b 0: END 0 1\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(calsync::ParseSyncState(c.text));
    }
}

TEST(StateFile, KeptPrivatelyInTheStateFolderOnePerEventFile) {
    ScopedUserHome home;
    // The name starts with the event file's own, its space turned into an underscore. What follows
    // depends on the whole path, so files of one name in two folders get two states, while
    // "/docs/./" and "/docs/" lead to the same one.
    const std::string path = calsync::SyncStatePath(home.home() + "/docs/My birthdays.evt");
    EXPECT_TRUE(path.starts_with(home.stateDir() + "/yorvel32/My_birthdays.evt-")) << path;
    EXPECT_TRUE(path.ends_with(".sync")) << path;
    EXPECT_NE(path, calsync::SyncStatePath(home.home() + "/other/My birthdays.evt"));
    EXPECT_EQ(path, calsync::SyncStatePath(home.home() + "/docs/./My birthdays.evt"));

    // Nothing has been saved yet; a missing file is an empty state, not an error.
    EXPECT_EQ(calsync::LoadSyncState(path), SyncState{});
    calsync::SaveSyncState(path, kState);
    EXPECT_EQ(calsync::LoadSyncState(path), kState);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((home.stateDir() + "/yorvel32").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A file someone opened up is closed again by the next save.
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    calsync::SaveSyncState(path, {});
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Cut after 80 bytes, the file still has a good first line but no END, and loads like a
    // missing one.
    WriteFileText(path, calsync::FormatSyncState(kState).substr(0, 80));
    EXPECT_EQ(calsync::LoadSyncState(path), SyncState{});
    EXPECT_TRUE(calsync::RemoveSyncState(path));
    // The file is already gone here; having nothing to remove counts as success.
    EXPECT_TRUE(calsync::RemoveSyncState(path));
}

// A state removed while its lock is held leaves the lock as it was: a lock file made anew
// would let a second pass run beside the first.
TEST(SyncStateLock, OutlastsTheRemovalOfItsState) {
    ScopedUserHome home;
    const std::string path = calsync::SyncStatePath(home.home() + "/family.evt");
    calsync::SaveSyncState(path, {});
    // Stays in scope to the end of the test, so the removal and the second attempt both happen
    // while it is held.
    const calsync::SyncStateLock held(path);
    ASSERT_TRUE(held.Held());
    EXPECT_TRUE(calsync::RemoveSyncState(path));
    EXPECT_FALSE(std::filesystem::exists(path));
    // A second lock on the same path is refused even within one process, and even though the state
    // file itself no longer exists.
    EXPECT_FALSE(calsync::SyncStateLock(path).Held());
}

}  // namespace
