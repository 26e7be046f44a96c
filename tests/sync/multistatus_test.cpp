// Multistatus bodies as servers send them: Radicale's captured from a real server, those of
// Nextcloud and Baikal (both sabre/dav) and RFC 4791's written after their documented forms.
#include <gtest/gtest.h>

#include <string>

#include "sync/identity.h"
#include "sync/multistatus.h"
#include "tests/support/testenv.h"

namespace {

using calsync::DavResponse;
using calsync::Multistatus;
using calsync::ReadMultistatus;

// The directory macro has to be a string literal, as it is joined with "/dav/" at compile time.
std::string Fixture(const std::string& name) { return ReadFileText(YORVEL_SYNC_DATA "/dav/" + name); }

// The url is the address the request went to; hrefs in the body are resolved against it. EXPECT is
// used because ASSERT cannot leave a function that returns a value. After a failure the caller
// gets an empty Multistatus, on which at(0) throws and is reported, where an unchecked index would
// be undefined.
Multistatus Read(const std::string& fixture, const std::string& url) {
    std::string error;
    std::optional<Multistatus> m = ReadMultistatus(Fixture(fixture), url, &error);
    EXPECT_TRUE(m) << fixture << ": " << error;
    return m.value_or(Multistatus{});
}

// The pointer leads into m.responses, so m must be a named object that outlives it, not a
// temporary. Hrefs are compared exactly, percent-escapes included: "ann%20one.ics" is found, "ann
// one.ics" is not.
const DavResponse* Find(const Multistatus& m, const std::string& href) {
    for (const DavResponse& r : m.responses)
        if (r.href == href) return &r;
    ADD_FAILURE() << "no response for " << href;
    // Static, so that the pointer stays valid after the return and callers can go on dereferencing
    // it without a null check.
    static const DavResponse kNone;
    return &kNone;
}

// Follows the two steps that lead to the calendars: the server names the user's principal, and the
// principal names its home. Both come back as paths without scheme and host. The home set is a
// list because a server may name several.
TEST(Multistatus, Discovery) {
    const Multistatus principal = Read("radicale-principal.xml", "http://127.0.0.1:5232/");
    ASSERT_EQ(principal.responses.size(), 1u);
    EXPECT_EQ(principal.responses[0].currentUserPrincipal, "/alice/");
    EXPECT_EQ(Read("nextcloud-principal.xml", "https://cloud.example.org/remote.php/dav/").responses.at(0).currentUserPrincipal,
              "/remote.php/dav/principals/users/alice/");
    EXPECT_EQ(Read("radicale-home.xml", "http://127.0.0.1:5232/alice/").responses.at(0).calendarHomeSet,
              std::vector<std::string>{"/alice/"});
    EXPECT_EQ(Read("baikal-home.xml", "https://dav.example.net/dav.php/principals/alice/").responses.at(0).calendarHomeSet,
              std::vector<std::string>{"/dav.php/calendars/alice/"});
}

TEST(Multistatus, AddressBooks) {
    const Multistatus home = Read("radicale-addressbook-home.xml", "http://127.0.0.1:5232/alice/");
    EXPECT_EQ(home.responses.at(0).addressBookHomeSet, std::vector<std::string>{"/alice/"});
    const Multistatus books = Read("radicale-addressbooks.xml", "http://127.0.0.1:5232/alice/");
    // A listing of the home also contains the home itself, which must not be offered as an address
    // book.
    EXPECT_FALSE(Find(books, "/alice/")->isAddressBook);
    const DavResponse* book = Find(books, "/alice/contacts/");
    EXPECT_TRUE(book->isAddressBook);
    EXPECT_FALSE(book->isCalendar);
    EXPECT_EQ(book->displayName, "Contacts");
    EXPECT_TRUE(book->offersSyncCollection);
    const Multistatus cards = Read("radicale-addressbook-multiget.xml", "http://127.0.0.1:5232/alice/contacts/");
    const DavResponse* ann = Find(cards, "/alice/contacts/ann.vcf");
    ASSERT_TRUE(ann->objectData);
    // The match needs bare LF line ends, so whoever reads object data cannot count on CRLF.
    EXPECT_NE(ann->objectData->find("\nUID:ann-1\nBDAY:1980-03-15\n"), std::string::npos);
    // One missing card has its own status and does not spoil the rest of the answer.
    EXPECT_EQ(Find(cards, "/alice/contacts/gone.vcf")->status, 404);
}

TEST(Multistatus, CalendarsOfAHome) {
    {
        SCOPED_TRACE("Radicale");
        const Multistatus m = Read("radicale-calendars.xml", "http://127.0.0.1:5232/alice/");
        const DavResponse* home = Find(m, "/alice/");
        EXPECT_TRUE(home->isCollection);
        EXPECT_FALSE(home->isCalendar);
        // A property the server reports under a 404 stays unset, which differs from a name that is
        // present but empty.
        EXPECT_FALSE(home->displayName) << "reported as 404 Not Found";
        EXPECT_FALSE(home->offersSyncCollection);
        const DavResponse* calendar = Find(m, "/alice/birthdays/");
        EXPECT_TRUE(calendar->isCalendar);
        EXPECT_EQ(calendar->displayName, "Yorvel: birthdays.evt");
        // The component list is what separates a calendar for events from one for to-dos; both
        // have isCalendar set, as the tasks calendar below would show by its VTODO.
        EXPECT_EQ(calendar->components, std::vector<std::string>{"VEVENT"});
        EXPECT_TRUE(calendar->offersSyncCollection);
    }
    {
        SCOPED_TRACE("Nextcloud");
        const Multistatus m = Read("nextcloud-calendars.xml", "https://cloud.example.org/remote.php/dav/calendars/alice/");
        ASSERT_EQ(m.responses.size(), 4u);
        const DavResponse* personal = Find(m, "/remote.php/dav/calendars/alice/personal/");
        EXPECT_TRUE(personal->isCalendar);
        EXPECT_EQ(personal->displayName, "Personal");
        EXPECT_EQ(personal->components, std::vector<std::string>{"VEVENT"});
        EXPECT_TRUE(personal->offersSyncCollection);
        const DavResponse* tasks = Find(m, "/remote.php/dav/calendars/alice/tasks/");
        // The name comes out with its character entity resolved, ready for display.
        EXPECT_EQ(tasks->displayName, "Tasks & chores");
        EXPECT_EQ(tasks->components, std::vector<std::string>{"VTODO"});
        // Support for sync-collection is read per collection: the personal calendar of the same
        // account offers it and this one does not, so it cannot be assumed for a whole server.
        EXPECT_FALSE(tasks->offersSyncCollection);
        // The scheduling inbox is listed beside the calendars but is none, so a caller has to
        // filter by isCalendar.
        EXPECT_FALSE(Find(m, "/remote.php/dav/calendars/alice/inbox/")->isCalendar);
    }
}

TEST(Multistatus, ListingAndChanges) {
    const Multistatus listing = Read("radicale-etags.xml", "http://127.0.0.1:5232/alice/birthdays/");
    // Two objects and the collection itself, which a caller must skip by isCollection before it
    // treats the rest as objects.
    ASSERT_EQ(listing.responses.size(), 3u);
    EXPECT_TRUE(Find(listing, "/alice/birthdays/")->isCollection);
    // The href keeps its escapes and the ETag its quotes, since both go back to the server as they
    // came.
    EXPECT_EQ(Find(listing, "/alice/birthdays/z%C3%B6e.ics")->etag,
              "\"d757395a3360da524c006fe4eb3a7ce472dc1222246305feab502e1ece7d073d\"");
    EXPECT_FALSE(Find(listing, "/alice/birthdays/ann%20one.ics")->isCollection);

    // A first sync-collection also names members gone before.
    const Multistatus initial = Read("radicale-sync-initial.xml", "http://127.0.0.1:5232/alice/birthdays/");
    EXPECT_EQ(initial.syncToken, "http://radicale.org/ns/sync/4b51bcb8828cf3bdfc803f2b1f34b1bc6648a933a8a1112b2f0b3db42622c13a");
    // A removed member has status 404 and no ETag, even in a first answer, where the caller may
    // never have heard of it.
    EXPECT_EQ(Find(initial, "/alice/birthdays/a.ics")->status, 404);
    EXPECT_FALSE(Find(initial, "/alice/birthdays/a.ics")->etag);
    // Zero, not 200, stands for a member that is still there. Code that compared with 200 would
    // take it for missing.
    EXPECT_EQ(Find(initial, "/alice/birthdays/ann%20one.ics")->status, 0);

    const Multistatus changes = Read("radicale-sync-changes.xml", "http://127.0.0.1:5232/alice/birthdays/");
    EXPECT_EQ(Find(changes, "/alice/birthdays/z%C3%B6e.ics")->status, 404);
    EXPECT_TRUE(Find(changes, "/alice/birthdays/new.ics")->etag);

    const Multistatus sabre = Read("nextcloud-sync.xml", "https://cloud.example.org/remote.php/dav/calendars/alice/personal/");
    // The token only looks like an address; it is kept whole as an opaque string to be sent back.
    EXPECT_EQ(sabre.syncToken, "http://sabre.io/ns/sync/43");
    EXPECT_EQ(Find(sabre, "/remote.php/dav/calendars/alice/personal/4d2a-11.ics")->etag, "\"5c9e0c8c7b3d1a2f\"");
    EXPECT_EQ(Find(sabre, "/remote.php/dav/calendars/alice/personal/gone.ics")->status, 404);
}

// Goes the whole way from the XML answer through the object data to an event, so that escaping,
// line ends and CDATA are checked against the reader that has to cope with them.
TEST(Multistatus, CalendarDataReadsAsEvents) {
    constexpr DateCode kToday = 20240315;
    const Multistatus radicale = Read("radicale-multiget.xml", "http://127.0.0.1:5232/alice/birthdays/");
    EXPECT_EQ(Find(radicale, "/alice/birthdays/missing.ics")->status, 404);
    const DavResponse* ann = Find(radicale, "/alice/birthdays/ann%20one.ics");
    ASSERT_TRUE(ann->objectData);
    const std::optional<calsync::ServerEvent> annEvent = calsync::ReadServerObject(*ann->objectData, kToday);
    ASSERT_TRUE(annEvent);
    // Entities are resolved exactly once: resolving them again could damage a message that
    // contains such text itself.
    EXPECT_EQ(annEvent->event.message, "Ann & <Bob>");
    EXPECT_EQ(annEvent->uid, "ann-0@yorvel");

    const Multistatus baikal = Read("baikal-multiget.xml", "https://dav.example.net/dav.php/calendars/alice/default/");
    const DavResponse* ours = Find(baikal, "/dav.php/calendars/alice/default/be811720529d751c-0.ics");
    ASSERT_TRUE(ours->objectData);
    // Here the CRLF line ends survive. An XML parser turns a literal CRLF into LF, but keeps a
    // carriage return written as a character reference, so both forms occur in object data.
    EXPECT_NE(ours->objectData->find("BEGIN:VEVENT\r\n"), std::string::npos);
    const std::optional<calsync::ServerEvent> oursEvent = calsync::ReadServerObject(*ours->objectData, kToday);
    ASSERT_TRUE(oursEvent);
    EXPECT_TRUE(calsync::SameEvent(oursEvent->event, {0, 19800101, "Ann"}));

    // Absolute hrefs on the request's host, and the data in a CDATA section.
    const Multistatus rfc = Read("rfc4791-multiget.xml", "http://cal.example.com/bernard/work/");
    // An absolute href is reduced to its path, which makes it comparable with the hrefs of servers
    // that send paths only.
    const DavResponse* one = Find(rfc, "/bernard/work/abcd1.ics");
    ASSERT_TRUE(one->objectData);
    // Inside CDATA the ampersand and angle brackets stand for themselves and must come through
    // untouched.
    EXPECT_NE(one->objectData->find("SUMMARY:Event #1 & <more>"), std::string::npos);
    EXPECT_EQ(Find(rfc, "/bernard/work/mtg1.ics")->status, 404);
}

TEST(Multistatus, HrefsResolveOnTheRequestsHostOnly) {
    // Tells three outcomes apart: nullopt when the whole answer is refused, "(dropped)" when the
    // answer is read but this response is left out, and otherwise the resolved path.
    const auto hrefOf = [](const std::string& href, const std::string& url) -> std::optional<std::string> {
        const std::string body = "<multistatus xmlns='DAV:'><response><href>" + href +
                                 "</href><status>HTTP/1.1 200 OK</status></response></multistatus>";
        std::optional<Multistatus> m = ReadMultistatus(body, url);
        if (!m) return std::nullopt;
        return m->responses.empty() ? std::string("(dropped)") : m->responses[0].href;
    };
    // 9005 characters in all. An href of this length costs only its own response, not the answer.
    const std::string longHref = "/cal/" + std::string(9000, 'x');
    const struct {
        std::string href;
        const char* url;
        std::optional<std::string> path;
    } kCases[] = {
        {longHref, "http://h.example/cal/", "(dropped)"},
        {"x.ics", "http://h.example/cal/", "/cal/x.ics"},
        {"../other/", "http://h.example/cal/", "/other/"},
        {" /cal/x.ics\n ", "http://h.example/cal/", "/cal/x.ics"},
        {"HTTP://H.EXAMPLE:80/cal/x.ics", "http://h.example/cal/", "/cal/x.ics"},
        {"https://h.example:443/cal/x.ics", "https://h.example/cal/", "/cal/x.ics"},
        {"/cal/z%C3%B6e.ics", "http://h.example/cal/", "/cal/z%C3%B6e.ics"},
        {"/cal/x.ics?q#f", "http://h.example/cal/", "/cal/x.ics"},
        {"", "http://h.example/cal/", "(dropped)"},
        {"http://other.example/cal/x.ics", "http://h.example/cal/", std::nullopt},
        {"//other.example/cal/x.ics", "http://h.example/cal/", std::nullopt},
        {"https://h.example/cal/x.ics", "http://h.example/cal/", std::nullopt},
        {"http://h.example:8080/cal/x.ics", "http://h.example/cal/", std::nullopt},
    };
    // Relative hrefs resolve against the request: "../other/" under /cal/ gives /other/. Scheme
    // and host ignore case, a default port equals none (80 for http, 443 for https), and query and
    // fragment are cut off. Another host, scheme or port refuses the whole answer, because the
    // path alone would then point to a different resource on our server.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.href);
        EXPECT_EQ(hrefOf(c.href, c.url), c.path);
    }
}

TEST(Multistatus, SeveralHrefsWithOneStatus) {
    // Each href of the first response becomes a response of its own with the shared 404. The
    // second names no href and is dropped, so two remain.
    const Multistatus m = ReadMultistatus("<D:multistatus xmlns:D='DAV:'><D:response><D:href>/a</D:href><D:href>/b</D:href>"
                                          "<D:status>HTTP/1.1 404 Not Found</D:status></D:response>"
                                          "<D:response><D:status>HTTP/1.1 200 OK</D:status></D:response></D:multistatus>",
                                          "http://h.example/")
                              .value();
    ASSERT_EQ(m.responses.size(), 2u);
    EXPECT_EQ(m.responses[1].href, "/b");
    EXPECT_EQ(m.responses[1].status, 404);
}

TEST(Multistatus, HostileBodiesAreRefused) {
    // Small bounds keep the bodies short. Each case has to break its own bound only: three
    // responses pass 2 but stay under 4096 bytes, and the 5000 blanks pass 4096 without any
    // response.
    calsync::MultistatusLimits small;
    small.maxBodyBytes = 4096;
    small.maxResponses = 2;
    const std::string kUrl = "http://h.example/cal/";
    const std::string kResponse = "<response><href>/cal/x</href><status>HTTP/1.1 200 OK</status></response>";
    std::string deep = "<multistatus xmlns='DAV:'><response><href>/cal/x</href><propstat><prop>";
    // Forty levels in about 280 bytes, so the depth is what refuses this body, not its size.
    for (int i = 0; i < 40; ++i) deep += "<x>";
    for (int i = 0; i < 40; ++i) deep += "</x>";
    deep += "</prop><status>HTTP/1.1 200 OK</status></propstat></response></multistatus>";
    const struct {
        const char* name;
        std::string body;
        const char* reason;
    } kCases[] = {
        {"entities declared",
         "<?xml version='1.0'?><!DOCTYPE m [<!ENTITY a 'aaaaaaaaaa'><!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;'>]>"
         "<multistatus xmlns='DAV:'><response><href>/cal/&b;</href></response></multistatus>",
         "The answer declares a document type."},
        {"an external entity",
         "<?xml version='1.0'?><!DOCTYPE m [<!ENTITY x SYSTEM 'file:///etc/passwd'>]>"
         "<multistatus xmlns='DAV:'><sync-token>&x;</sync-token></multistatus>",
         "The answer declares a document type."},
        {"an entity never declared", "<multistatus xmlns='DAV:'><sync-token>&x;</sync-token></multistatus>", nullptr},
        {"not closed", "<multistatus xmlns='DAV:'><response><href>/cal/x</href>", nullptr},
        {"empty", "", "The answer is empty."},
        {"an error in place of a multistatus", "<error xmlns='DAV:'><valid-sync-token/></error>",
         "The answer is no WebDAV multistatus."},
        {"a multistatus of another namespace", "<multistatus><response/></multistatus>",
         "The answer is no WebDAV multistatus."},
        {"too deep", deep, "The answer nests too deep."},
        {"too many responses", "<multistatus xmlns='DAV:'>" + kResponse + kResponse + kResponse + "</multistatus>",
         "The answer holds too many responses."},
        {"too large", "<multistatus xmlns='DAV:'>" + std::string(5000, ' ') + "</multistatus>", "The answer is too large."},
        {"another element after the end", "<multistatus xmlns='DAV:'/><multistatus xmlns='DAV:'/>", nullptr},
        {"another host", "<multistatus xmlns='DAV:'><response><href>http://evil.example/cal/x</href></response></multistatus>",
         "The answer names a resource on another host."},
        {"properties for several hrefs, which copied to each would multiply the body",
         "<multistatus xmlns='DAV:' xmlns:C='urn:ietf:params:xml:ns:caldav'><response><href>/cal/a</href>"
         "<href>/cal/b</href><propstat><prop><C:calendar-data>BEGIN:VCALENDAR</C:calendar-data></prop>"
         "<status>HTTP/1.1 200 OK</status></propstat></response></multistatus>",
         "A response gives properties for several hrefs."},
    };
    // The error string is new for each case, so a message from the case before cannot stand in for
    // a missing one. A null reason leaves the wording open and asks only that there is some. The
    // entity cases expect refusal at the document type itself, before any entity is expanded or
    // fetched.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(ReadMultistatus(c.body, kUrl, &error, small));
        EXPECT_FALSE(error.empty());
        if (c.reason) {
            EXPECT_EQ(error, c.reason);
        }
    }
    std::string error;
    // The body is a valid, empty multistatus, so only the address can be the cause of the refusal.
    EXPECT_FALSE(ReadMultistatus("<multistatus xmlns='DAV:'/>", "not a url", &error));
    EXPECT_EQ(error, "The request's address is no URL.");
}

TEST(Multistatus, CalendarDataPastTheBoundIsNotKept) {
    calsync::MultistatusLimits limits;
    limits.maxObjectDataBytes = 100;
    // 101 bytes of data against a bound of 100, one more than allowed.
    const std::string body = "<multistatus xmlns='DAV:' xmlns:C='urn:ietf:params:xml:ns:caldav'><response><href>/c/x</href>"
                             "<propstat><prop><getetag>\"1\"</getetag><C:calendar-data>" +
                             std::string(101, 'x') +
                             "</C:calendar-data></prop><status>HTTP/1.1 200 OK</status></propstat></response></multistatus>";
    // The error pointer may be null when the caller does not want the text.
    const std::optional<Multistatus> m = ReadMultistatus(body, "http://h.example/c/", nullptr, limits);
    ASSERT_TRUE(m);
    ASSERT_EQ(m->responses.size(), 1u);
    // Too much data costs the object its data but not its response: the ETag is still read, and
    // the flag tells this case from an object for which the server sent no data.
    EXPECT_FALSE(m->responses[0].objectData);
    EXPECT_TRUE(m->responses[0].objectDataTooLarge);
    EXPECT_EQ(m->responses[0].etag, "\"1\"");
}

}  // namespace
