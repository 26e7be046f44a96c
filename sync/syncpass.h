#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/datecode.h"
#include "sync/decide.h"
#include "sync/resultline.h"

// One pass run against a calendar: listed, the new and changed objects read, decided, the
// requests made, and decided once more when the server refused a request because an object
// changed meanwhile (412 Precondition Failed).
namespace calsync {

// Every object of a calendar, and the sync token that goes with the listing (empty when the
// server offers none).
struct Listing {
    std::vector<ServerObject> objects;
    std::string syncToken;
};

// Objects asked for in one read (one multiget), so that each answer stays well inside its bound.
inline constexpr std::size_t kObjectsPerRead = 200;

// A calendar as the pass needs it; the CalDAV client (caldavclient.h) is one, a storage in
// memory another.
class CalendarStore {
public:
    virtual ~CalendarStore() = default;
    // The calendar's path, ending in "/".
    virtual std::string Collection() const = 0;
    // Every object's href and ETag; none when the server could not be asked. known is what
    // the last pass left: a store that asks only for the changes since known.syncToken applies
    // them to the objects known holds.
    virtual std::optional<Listing> List(const SyncState& known) = 0;
    // The bodies of the objects, by href; one gone meanwhile is missing. None on failure.
    virtual std::optional<std::map<std::string, std::string>> Read(const std::vector<std::string>& hrefs) = 0;
    // PUT with If-None-Match: *; changedMeanwhile when something is there already.
    virtual ActionResult Put(const std::string& href, const std::string& body) = 0;
    // DELETE with If-Match; changedMeanwhile when the ETag no longer matches. An object gone
    // already is done.
    virtual ActionResult Delete(const std::string& href, const std::string& etag) = 0;
};

struct PassResult {
    bool ok = true;                   // false when a request failed: the pass stopped there
    // false when the server refused a change again after the second look: what is left waits
    // for the next pass
    bool settled = true;
    std::vector<EventRecord> events;  // the file's events now: those kept, then those received
    bool fileChanged = false;
    // The state that goes with events, even for a pass cut short: write both or neither.
    SyncState state;
    SyncCounts counts;
    ContactCounts contacts;  // the address books' part, apart
};

// stamp is the DTSTAMP of the objects sent; today decides which alarms have passed. state.books
// must be empty: a state that knows address books goes through RunPassWithContacts
// (contactpass.h), which keeps the cards' events out of the calendar.
PassResult RunPass(const std::vector<EventRecord>& fileEvents, const SyncState& state, CalendarStore& store,
                   DateCode today, const std::string& stamp);

}  // namespace calsync
