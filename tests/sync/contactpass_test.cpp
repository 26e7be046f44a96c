// The address books' rules, against an address book in memory changed between passes as a
// phone would change it.
#include <gtest/gtest.h>

#include <algorithm>

#include "sync/contactpass.h"
#include "tests/sync/memorystore.h"

namespace {

using calsync::ContactCounts;
using calsync::EventRecord;

// A fixed day, so that results don't depend on the clock.
constexpr DateCode kToday = 20260601;
const std::string kBook = "http://127.0.0.1:5232/ann/contacts/";

// An empty uid leaves the UID line out altogether. Each line in extra must bring its own CRLF,
// since END:VCARD follows it directly.
std::string Card(const std::string& uid, const std::string& name, const std::string& extra) {
    return "BEGIN:VCARD\r\nVERSION:3.0\r\n" + (uid.empty() ? "" : "UID:" + uid + "\r\n") + "FN:" + name + "\r\n" +
           extra + "END:VCARD\r\n";
}

// Cards by href, each with an ETag that changes with every write; failing makes every request fail.
class MemoryBooks : public calsync::AddressBookStore {
public:
    // The previous listing is ignored and the whole book is returned each time, so a removed card
    // shows only by its absence.
    std::optional<calsync::Listing> ListBook(const std::string& url, const calsync::Listing&) override {
        ++requests;
        if (failing || url != kBook) return std::nullopt;
        calsync::Listing listing;
        for (const auto& [href, card] : cards) listing.objects.push_back({href, card.first});
        // The token follows the write counter: Put moves it, Remove does not.
        listing.syncToken = "t" + std::to_string(m_etag);
        return listing;
    }
    std::optional<std::map<std::string, std::string>> ReadCards(const std::string&,
                                                                const std::vector<std::string>& hrefs) override {
        ++requests;
        if (failing) return std::nullopt;
        std::map<std::string, std::string> bodies;
        // An href that is no longer in the book is left out of the answer and does not fail the
        // request.
        for (const std::string& href : hrefs)
            if (const auto it = cards.find(href); it != cards.end()) bodies[href] = it->second.second;
        return bodies;
    }
    void Put(const std::string& name, const std::string& body) {
        // One counter serves the whole book, so even a rewrite with the same body gets a new ETag.
        // The quotes are part of the value: the first write gives "1" with its quotes.
        cards["/ann/contacts/" + name] = {"\"" + std::to_string(++m_etag) + "\"", body};
    }
    void Remove(const std::string& name) { cards.erase("/ann/contacts/" + name); }

    std::map<std::string, std::pair<std::string, std::string>> cards;  // href: ETag, body
    bool failing = false;
    // Counts listings and card reads alike, failed ones included, because both methods raise it
    // before they check failing.
    int requests = 0;

private:
    int m_etag = 0;
};

// The file, the state and the address book across passes.
struct Follower {
    std::vector<EventRecord> file;
    std::vector<calsync::AddressBookState> books;
    MemoryBooks phone;

    // Runs one pass over the current file and state and keeps its results only when it succeeded,
    // so a failed pass leaves the follower as it was. With follow false the pass gets no store at
    // all, though kBook is still named as followed.
    calsync::ContactsPass Pass(bool follow = true) {
        calsync::ContactsPass pass = calsync::RunContactsPass(file, {{}, {}, "", books}, {kBook}, follow ? &phone : nullptr, kToday);
        if (pass.ok) {
            file = pass.events;
            books = pass.books;
        }
        return pass;
    }
    // Sorted, so that the tests don't depend on the order of events in the file. The dates here
    // have eight digits, so sorting as text also sorts by date.
    std::vector<std::string> Messages() const {
        std::vector<std::string> m;
        for (const EventRecord& e : file) m.push_back(std::to_string(e.dateCode) + " " + e.message);
        std::sort(m.begin(), m.end());
        return m;
    }
};

using Lines = std::vector<std::string>;

// The cases share one Follower and run in order, each starting from the file, state and book the
// one before left. Adding, removing or moving a case therefore changes what the later ones must
// expect.
TEST(ContactPass, TheCardsRules) {
    struct Case {
        const char* name;
        std::function<void(Follower&)> change;  // on the phone, or in the file
        ContactCounts counts;
        Lines file;
    };
    const auto put = [](const char* name, const std::string& body) {
        // Captures by copy, because the returned function runs long after the body passed to put
        // is gone.
        return [=](Follower& f) { f.phone.Put(name, body); };
    };
    // The four counts are added, changed, removed and skipped; empty braces mean that the pass
    // changes nothing. The file column lists the whole file after the case, not just the
    // difference.
    const Case cases[] = {
        {"a card added", put("ann.vcf", Card("ann-1", "Ann Lee", "BDAY:1980-03-15\r\n")), {1, 0, 0, 0},
         {"19700101 Typed", "19800315 Ann Lee"}},
        {"a card with two dates", put("bo.vcf", Card("bo-1", "Bo", "BDAY:--0704\r\nANNIVERSARY:20010909\r\n")),
         {2, 0, 0, 0}, {"19700101 Typed", "19800315 Ann Lee", "20000704 Bo (birthday)", "20010909 Bo"}},
        {"a birthday changed", put("ann.vcf", Card("ann-1", "Ann Lee", "BDAY:1980-03-16\r\n")), {0, 1, 0, 0},
         {"19700101 Typed", "19800316 Ann Lee", "20000704 Bo (birthday)", "20010909 Bo"}},
        {"a name changed", put("ann.vcf", Card("ann-1", "Ann Lee-Smith", "BDAY:1980-03-16\r\n")), {0, 1, 0, 0},
         {"19700101 Typed", "19800316 Ann Lee-Smith", "20000704 Bo (birthday)", "20010909 Bo"}},
        {"a phone number changed: nothing", put("ann.vcf", Card("ann-1", "Ann Lee-Smith", "BDAY:1980-03-16\r\nTEL:1\r\n")),
         {}, {"19700101 Typed", "19800316 Ann Lee-Smith", "20000704 Bo (birthday)", "20010909 Bo"}},
        {"a date dropped from a card", put("bo.vcf", Card("bo-1", "Bo", "BDAY:--0704\r\n")), {0, 0, 1, 0},
         {"19700101 Typed", "19800316 Ann Lee-Smith", "20000704 Bo (birthday)"}},
        {"a card removed", [](Follower& f) { f.phone.Remove("bo.vcf"); }, {0, 0, 1, 0},
         {"19700101 Typed", "19800316 Ann Lee-Smith"}},
        {"a card without a birthday", put("cy.vcf", Card("cy-1", "Cy", "TEL:2\r\n")), {},
         {"19700101 Typed", "19800316 Ann Lee-Smith"}},
        {"a twin typed by hand: paired, not doubled", put("typed.vcf", Card("", "Typed", "BDAY:19700101\r\n")), {},
         {"19700101 Typed", "19800316 Ann Lee-Smith"}},
        {"a hostile card: skipped and counted, the others read",
         [](Follower& f) {
             // The control character in the name is what gets this card skipped. Di is put in the
             // same step to show that the bad card does not stop a good one.
             f.phone.Put("bad.vcf", Card("bad", "Bad\x01", "BDAY:19900101\r\n"));
             f.phone.Put("di.vcf", Card("di-1", "Di", "BDAY:19910202\r\n"));
         },
         {1, 0, 0, 1}, {"19700101 Typed", "19800316 Ann Lee-Smith", "19910202 Di"}},
        {"a card's event deleted in the file stays deleted",
         [](Follower& f) { std::erase_if(f.file, [](const EventRecord& e) { return e.message == "Di"; }); }, {},
         {"19700101 Typed", "19800316 Ann Lee-Smith"}},
        {"even when the card changes otherwise", put("di.vcf", Card("di-1", "Di", "BDAY:19910202\r\nTEL:3\r\n")), {},
         {"19700101 Typed", "19800316 Ann Lee-Smith"}},
        {"until its birthday changes", put("di.vcf", Card("di-1", "Di", "BDAY:19910203\r\nTEL:3\r\n")), {1, 0, 0, 0},
         {"19700101 Typed", "19800316 Ann Lee-Smith", "19910203 Di"}},
        {"a card moved to another href with its UID: nothing",
         [](Follower& f) {
             // The ETag is copied along with the body, so only the href differs. Removing the old
             // entry afterwards makes it a move and not a second card with the same UID.
             f.phone.cards["/ann/contacts/ann-moved.vcf"] = f.phone.cards.at("/ann/contacts/ann.vcf");
             f.phone.Remove("ann.vcf");
         },
         {}, {"19700101 Typed", "19800316 Ann Lee-Smith", "19910203 Di"}},
        {"the card a typed twin was paired with removed: the event goes",
         [](Follower& f) { f.phone.Remove("typed.vcf"); }, {0, 0, 1, 0}, {"19800316 Ann Lee-Smith", "19910203 Di"}},
    };
    Follower f;
    // This event is there before any card, so the later card of the same name and date has a twin
    // to pair with.
    f.file = {{0, 19700101, "Typed"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change(f);
        const calsync::ContactsPass pass = f.Pass();
        ASSERT_TRUE(pass.ok);
        EXPECT_EQ(pass.counts, c.counts) << pass.counts.added << " " << pass.counts.changed << " "
                                         << pass.counts.removed << " " << pass.counts.skipped;
        EXPECT_EQ(f.Messages(), c.file);
        // Skipped cards are left out of the sum, since they put nothing in the file.
        EXPECT_EQ(pass.fileChanged, c.counts.added + c.counts.changed + c.counts.removed != 0)
            << "the file is written only when a card changed it";
        // A second pass finds nothing new, and asks for the listing alone.
        const int before = f.phone.requests;
        // Skipped must be zero here as well: the bad card stays in the book, yet it is counted
        // only in the pass that first met it.
        EXPECT_EQ(f.Pass().counts, ContactCounts{});
        // One request is the listing; a second would mean that cards were read again although
        // their ETags had not changed.
        EXPECT_EQ(f.phone.requests - before, 1);
    }
}

TEST(ContactPass, TheCardsEventsAreToldApartWithoutAsking) {
    Follower f;
    f.file = {{0, 19700101, "Typed"}};
    f.phone.Put("ann.vcf", Card("ann-1", "Ann", "BDAY:1980-03-15\r\n"));
    ASSERT_TRUE(f.Pass().ok);
    // The pass without a store below cannot notice this; it is the last check of the test that
    // needs the failing book.
    f.phone.failing = true;
    const int before = f.phone.requests;
    const calsync::ContactsPass still = f.Pass(false);
    EXPECT_EQ(f.phone.requests, before);
    ASSERT_EQ(still.events.size(), 2u);
    // fromCard runs parallel to events, one flag for each at the same index.
    for (std::size_t i = 0; i < still.events.size(); ++i)
        EXPECT_EQ(still.fromCard[i], still.events[i].message == "Ann") << still.events[i].message;
    EXPECT_FALSE(still.fileChanged);

    // A book that cannot be read: nothing is true, and the caller keeps what it had.
    EXPECT_FALSE(f.Pass().ok);
}

TEST(ContactPass, NoContactEventReachesTheCalendar) {
    MemoryStore calendar;
    MemoryBooks phone;
    phone.Put("ann.vcf", Card("ann-1", "Ann", "BDAY:1980-03-15\r\n"));
    phone.Put("typed.vcf", Card("typed-1", "Typed", "BDAY:19700101\r\n"));
    // Typed has a twin among the cards and Dentist has none, so of these two only Dentist may go
    // to the calendar.
    const std::vector<EventRecord> file = {{0, 19700101, "Typed"}, {2, 20300101, "Dentist"}};
    calsync::PassResult pass =
        calsync::RunPassWithContacts(file, {}, calendar, &phone, {kBook}, kToday, "20260601T000000Z");
    ASSERT_TRUE(pass.ok);
    EXPECT_EQ(pass.counts.sent, 1u);
    // Only Ann is added, because Typed is paired with the event already in the file. That makes
    // three events in all: Typed, Dentist and Ann.
    EXPECT_EQ(pass.contacts, (ContactCounts{1, 0, 0, 0}));
    ASSERT_EQ(calendar.Events(kToday).size(), 1u);
    EXPECT_EQ(calendar.Events(kToday)[0].message, "Dentist");
    EXPECT_EQ(pass.events.size(), 3u);
    ASSERT_EQ(pass.state.books.size(), 1u);

    // The next pass, with the state written and read back, sends nothing either.
    pass = calsync::RunPassWithContacts(pass.events, pass.state, calendar, &phone, {kBook}, kToday,
                                        "20260601T000000Z");
    EXPECT_EQ(calsync::ResultLine(pass.counts, pass.contacts), "Nothing to do.");
    EXPECT_EQ(calendar.Events(kToday).size(), 1u);

    // A pass of the calendar alone, as one without the address books runs, keeps them apart too.
    calsync::PassResult alone =
        calsync::RunPassWithContacts(pass.events, pass.state, calendar, nullptr, {}, kToday, "20260601T000000Z");
    EXPECT_EQ(calsync::ResultLine(alone.counts, alone.contacts), "Nothing to do.");
    // Without a store the books' state must come through unchanged, or the next pass with address
    // books would no longer know which events came from cards.
    EXPECT_EQ(alone.state, pass.state);

    // A book no longer followed takes its cards' events with it.
    pass = calsync::RunPassWithContacts(pass.events, pass.state, calendar, &phone, {}, kToday, "20260601T000000Z");
    // Two go: Ann, and also Typed, which was typed by hand but has belonged to its card since the
    // pairing.
    EXPECT_EQ(pass.contacts, (ContactCounts{0, 0, 2, 0}));
    EXPECT_TRUE(pass.state.books.empty());
    ASSERT_EQ(pass.events.size(), 1u);
    EXPECT_EQ(pass.events[0].message, "Dentist");
}

}  // namespace

// A birthday typed and sent to the calendar before the address books were followed stays the
// calendar's: the card that gives it too neither doubles it nor takes it off the server.
TEST(ContactPass, AnEventOnTheCalendarStaysTheCalendars) {
    MemoryStore calendar;
    MemoryBooks phone;
    const std::string stamp = "20260601T000000Z";
    // No store and no books, so Typed is sent as an ordinary event and the state records it as the
    // calendar's before any card appears.
    calsync::PassResult pass =
        calsync::RunPassWithContacts({{0, 19700101, "Typed"}}, {}, calendar, nullptr, {}, kToday, stamp);
    ASSERT_TRUE(pass.ok);
    ASSERT_EQ(calendar.Events(kToday).size(), 1u);

    phone.Put("typed.vcf", Card("typed-1", "Typed", "BDAY:19700101\r\n"));
    // The first round meets the card as new, the second with the state that the first one left;
    // neither may change anything.
    for (int round = 0; round < 2; ++round) {
        pass = calsync::RunPassWithContacts(pass.events, pass.state, calendar, &phone, {kBook}, kToday, stamp);
        ASSERT_TRUE(pass.ok);
        EXPECT_EQ(pass.counts.removedThere, 0u);
        EXPECT_EQ(calendar.Events(kToday).size(), 1u) << round;
        EXPECT_EQ(pass.events.size(), 1u) << round;
        EXPECT_EQ(calsync::ResultLine(pass.counts, pass.contacts), "Nothing to do.") << round;
    }
    // The card gone, the calendar's event stays where it is.
    phone.Remove("typed.vcf");
    pass = calsync::RunPassWithContacts(pass.events, pass.state, calendar, &phone, {kBook}, kToday, stamp);
    // Compare TheCardsRules, where a typed event goes with its card: there the event had not been
    // on the calendar before the pairing.
    EXPECT_EQ(pass.events.size(), 1u);
    EXPECT_EQ(calendar.Events(kToday).size(), 1u);
}

// An address book that cannot be read fails the pass, but the calendar's part is still done.
TEST(ContactPass, ABookThatFailsHoldsUpNoCalendar) {
    MemoryStore calendar;
    MemoryBooks phone;
    const std::string stamp = "20260601T000000Z";
    phone.Put("ann.vcf", Card("ann-1", "Ann", "BDAY:1980-03-15\r\n"));
    calsync::PassResult pass = calsync::RunPassWithContacts({}, {}, calendar, &phone, {kBook}, kToday, stamp);
    ASSERT_TRUE(pass.ok);
    // Copied now, because pass is overwritten by the failing run below.
    const std::vector<calsync::AddressBookState> books = pass.state.books;

    phone.failing = true;
    // Gives the calendar something to send while the book fails.
    pass.events.push_back({2, 20300101, "Dentist"});
    pass = calsync::RunPassWithContacts(pass.events, pass.state, calendar, &phone, {kBook}, kToday, stamp);
    // A false ok does not make the rest of the result empty: counts, events and state are still
    // filled in and must be kept.
    EXPECT_FALSE(pass.ok);
    EXPECT_EQ(pass.counts.sent, 1u);
    ASSERT_EQ(calendar.Events(kToday).size(), 1u);
    EXPECT_EQ(calendar.Events(kToday)[0].message, "Dentist");
    EXPECT_EQ(pass.events.size(), 2u);
    // The books' state stays at the last good reading, so Ann's event remains known as a card's.
    EXPECT_EQ(pass.state.books, books);
    // The one item is Dentist; Ann's event is in the file but never becomes a calendar item.
    EXPECT_EQ(pass.state.items.size(), 1u);
}
