#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/datecode.h"
#include "sync/syncpass.h"

// The birthdays and anniversaries of the address books followed, kept in the file as the cards
// on the server say. The state knows, for each card, the events it gave the file; a pass then:
//
//   card                         its events in the file
//   new                          added (an identical event there already is taken as its own;
//                                one paired with the calendar's object stays the calendar's)
//   changed: other events        the old ones out, the new ones in
//   changed: the same events     left as they are (a phone number changed)
//   gone                         removed
//   unreadable                   left as they were, the card counted as skipped
//
// An event of a card that the user deleted from the file stays out until the card changes.
// The events a card gave never go to the calendar: a phone shows its contacts' birthdays itself.
namespace calsync {

// The address books as the pass needs them; the CalDAV client (caldavclient.h) is one.
class AddressBookStore {
public:
    virtual ~AddressBookStore() = default;
    // Every card's href and ETag; known is what the last pass left, for a store that asks only
    // for the changes since known.syncToken. None when the server could not be asked.
    virtual std::optional<Listing> ListBook(const std::string& bookUrl, const Listing& known) = 0;
    // The cards' texts, by href; one gone meanwhile is missing. None on failure.
    virtual std::optional<std::map<std::string, std::string>> ReadCards(const std::string& bookUrl,
                                                                        const std::vector<std::string>& hrefs) = 0;
};

// Reads the cards at hrefs a batch at a time, so that the texts held at once stay bounded
// however many there are, and gives each to take: its text, or null for one gone since the
// listing. false when a read failed, or when take returned false to stop.
bool ForEachCard(AddressBookStore& store, const std::string& bookUrl, const std::vector<std::string>& hrefs,
                 const std::function<bool(const std::string& href, const std::string* card)>& take);

// A card's events by the vCard import's rules; none for a card that import counts unreadable
// (broken, cut short, a flood of dates) or for text that is no card.
std::optional<std::vector<EventRecord>> CardEvents(std::string_view card, DateCode today);

struct ContactsPass {
    bool ok = true;  // false when an address book could not be read: nothing else is then true
    std::vector<EventRecord> events;  // the file's events now
    std::vector<bool> fromCard;       // for each of events: one a card gave
    std::vector<AddressBookState> books;
    ContactCounts counts;
    bool fileChanged = false;
};

// store null: nothing is asked, and the events are told apart by the cards the state knows.
// Otherwise the address books at bookUrls are read, and a book of the state no longer among
// them is as if its cards were gone. state.books are the cards known; state.items the events
// the calendar holds, which no card takes over.
ContactsPass RunContactsPass(const std::vector<EventRecord>& fileEvents, const SyncState& state,
                             const std::vector<std::string>& bookUrls, AddressBookStore* store, DateCode today);

// The contacts' pass, then the calendar's over the events that no card gave; store null as
// for RunContactsPass. The result's events hold both. An address book that cannot be read
// fails the pass, but only after the calendar's part is done.
PassResult RunPassWithContacts(const std::vector<EventRecord>& fileEvents, const SyncState& state,
                               CalendarStore& calendar, AddressBookStore* books,
                               const std::vector<std::string>& bookUrls, DateCode today, const std::string& stamp);

}  // namespace calsync
