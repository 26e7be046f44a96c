// Radicale's and sabre/dav's answers made into what a pass decides from.
#include <gtest/gtest.h>

#include "sync/davlisting.h"
#include "tests/support/testenv.h"

namespace {

using calsync::ServerObject;

// A missing fixture throws in ReadFileText and an answer that cannot be parsed throws in value(),
// so either fails the test at once.
calsync::Multistatus Read(const std::string& fixture, const std::string& url) {
    return calsync::ReadMultistatus(ReadFileText(YORVEL_SYNC_DATA "/dav/" + fixture), url).value();
}

// Keeps the order of the objects, so the comparisons below check order as well as content.
std::vector<std::pair<std::string, std::string>> Pairs(const std::vector<ServerObject>& objects) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const ServerObject& o : objects) pairs.emplace_back(o.href, o.etag);
    return pairs;
}

// The quotes belong to the ETag and are compared with it.
constexpr const char* kAnnEtag = "\"058c760297623947284f1ab942d1cfd8b930152e2959ac38f721d08aa9d5a30a\"";
constexpr const char* kZoeEtag = "\"d757395a3360da524c006fe4eb3a7ce472dc1222246305feab502e1ece7d073d\"";

TEST(DavListing, MembersLeaveOutTheCalendarAndTheGone) {
    const std::string cal = "/alice/birthdays/";
    using P = std::vector<std::pair<std::string, std::string>>;
    // The parentheses around P{...} keep the commas in the braces from splitting the macro's
    // arguments. The hrefs are expected still percent-encoded, as in z%C3%B6e.ics.
    EXPECT_EQ(Pairs(calsync::MembersOf(Read("radicale-etags.xml", "http://127.0.0.1:5232" + cal), cal)),
              (P{{"/alice/birthdays/z%C3%B6e.ics", kZoeEtag}, {"/alice/birthdays/ann%20one.ics", kAnnEtag}}));
    // A first sync-collection report also names what went before.
    EXPECT_EQ(Pairs(calsync::MembersOf(Read("radicale-sync-initial.xml", "http://127.0.0.1:5232" + cal), cal)),
              (P{{"/alice/birthdays/z%C3%B6e.ics", kZoeEtag}, {"/alice/birthdays/ann%20one.ics", kAnnEtag}}));
    EXPECT_TRUE(calsync::MembersOf(Read("nextcloud-calendars.xml", "https://cloud.example.org/"),
                                   "/remote.php/dav/calendars/alice/")
                    .empty());
}

TEST(DavListing, ChangesAppliedToWhatTheStateKnows) {
    const std::string cal = "/alice/birthdays/";
    calsync::SyncState known;
    known.items = {{"ann-0@yorvel", {0, 19800101, "Ann"}, "/alice/birthdays/ann%20one.ics", kAnnEtag},
                   {"zoe@phone", {0, 19800101, "Zoe"}, "/alice/birthdays/z%C3%B6e.ics", kZoeEtag}};
    // An object that the state lists without an event of its own; it has to survive the changes
    // like the others.
    known.leftAlone = {{"/alice/birthdays/todo.ics", "\"7\""}};
    const calsync::Listing after =
        calsync::ListingAfterChanges(calsync::KnownObjects(known), Read("radicale-sync-changes.xml", "http://127.0.0.1:5232" + cal), cal);
    using P = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(Pairs(after.objects), (P{{"/alice/birthdays/ann%20one.ics", kAnnEtag},
                                      {"/alice/birthdays/new.ics", kZoeEtag},
                                      {"/alice/birthdays/todo.ics", "\"7\""}}));
    // The state above sets no token, so this one can only come from the answer.
    EXPECT_EQ(after.syncToken, "http://radicale.org/ns/sync/5f8abbfef9663b2c00ca2fc8270324471e640cfc98d9c4c20b04e04a0723a396");
}

TEST(DavListing, BodiesOfAMultiget) {
    const std::map<std::string, std::string> bodies =
        calsync::BodiesOf(Read("radicale-multiget.xml", "http://127.0.0.1:5232/alice/birthdays/"));
    ASSERT_EQ(bodies.size(), 2u) << "the missing one has none";
    EXPECT_TRUE(bodies.at("/alice/birthdays/ann%20one.ics").starts_with("BEGIN:VCALENDAR\n"));

    calsync::MultistatusLimits limits;
    // Ten bytes are too few for a calendar object, which needs more for its BEGIN:VCALENDAR line
    // alone.
    limits.maxObjectDataBytes = 10;
    const std::map<std::string, std::string> cut = calsync::BodiesOf(
        calsync::ReadMultistatus(ReadFileText(YORVEL_SYNC_DATA "/dav/baikal-multiget.xml"),
                                 "https://dav.example.net/dav.php/calendars/alice/default/", nullptr, limits)
            .value());
    // An object over the limit keeps its entry with an empty body, unlike a missing one, which has
    // no entry at all.
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut.begin()->second, "");
}

TEST(DavListing, TruncatedSyncAnswers) {
    const std::string book = "/alice/contacts/";
    // Wraps the given responses in a complete answer that carries a sync token in each case, so
    // the token cannot be what tells a truncated answer from a whole one.
    const auto answer = [](const std::string& responses) {
        return calsync::ReadMultistatus("<d:multistatus xmlns:d=\"DAV:\">" + responses +
                                            "<d:sync-token>t2</d:sync-token></d:multistatus>",
                                        "http://127.0.0.1:5232/alice/contacts/")
            .value();
    };
    const std::string card = "<d:response><d:href>/alice/contacts/a.vcf</d:href><d:propstat><d:prop><d:getetag>\"1\""
                             "</d:getetag></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>";
    // Here the status stands directly in the response, without a propstat, so it speaks of the
    // href as a whole.
    const auto status = [](const std::string& href, int code) {
        return "<d:response><d:href>" + href + "</d:href><d:status>HTTP/1.1 " + std::to_string(code) +
               " X</d:status></d:response>";
    };
    struct Case {
        const char* name;
        std::string responses;
        bool truncated;
    };
    // Truncation needs both the code 507 and the collection's own href, with or without its final
    // slash; the last two cases each break one of these conditions.
    const Case cases[] = {
        {"whole", card, false},
        {"507 for the collection", card + status("/alice/contacts/", 507), true},
        {"507 for the collection without its slash", status("/alice/contacts", 507) + card, true},
        {"507 for a member is no truncation", card + status("/alice/contacts/b.vcf", 507), false},
        {"another status for the collection", card + status("/alice/contacts/", 404), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const calsync::Multistatus m = answer(c.responses);
        EXPECT_EQ(calsync::Truncated(m, book), c.truncated);
        // What was given is taken either way; the collection itself is no member.
        EXPECT_EQ(calsync::MembersOf(m, book).size(), 1u);
    }
}

}  // namespace
