#pragma once

#include <map>
#include <string>

#include "sync/multistatus.h"
#include "sync/syncpass.h"

// What a sync pass needs, taken from the server's multistatus answers. collection is the
// path of the calendar or address book, ending in "/".
namespace calsync {

// The calendar's objects from a PROPFIND (Depth: 1) of getetag and resourcetype, or from a
// first sync-collection report: the calendar itself, collections inside it, members reported
// missing and paths outside it left out.
std::vector<ServerObject> MembersOf(const Multistatus& answer, const std::string& collection);

// The objects after a sync-collection report of the changes since the last listing, whose
// objects known holds: those, less those reported gone, with the new ETags of those changed or added. A
// change reported without an ETag gets an empty one, so that the object is read.
Listing ListingAfterChanges(const std::vector<ServerObject>& known, const Multistatus& changes,
                            const std::string& collection);

// Whether a sync-collection answer is cut short: the server says so with a 507 (Insufficient
// Storage) for the collection itself, and the rest comes from the same report asked again with
// the token it gave (RFC 6578, 3.6).
bool Truncated(const Multistatus& answer, const std::string& collection);
// Whether the answer tells of at least one member of the collection, there or gone.
bool HasMembers(const Multistatus& answer, const std::string& collection);

// The bodies of a calendar-multiget or an addressbook-multiget, by href. An object whose data passed the bound gets an
// empty body: no reader takes it for an event, so it is left alone.
std::map<std::string, std::string> BodiesOf(const Multistatus& answer);

}  // namespace calsync
