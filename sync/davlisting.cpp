/*
 * Turns parsed multistatus answers into the listings and texts a sync pass works from. A full
 * answer goes through MembersOf, while one that tells only changes is laid over the known objects
 * by ListingAfterChanges; both use the same tests for which responses count.
 */
#include "sync/davlisting.h"

#include <algorithm>

namespace calsync {

namespace {

// A plain text prefix test, so collection must end in "/": with /cal/, /cal/a.ics is a member, but
// /cal/ itself and /cal/sub/ are not.
bool IsMember(const DavResponse& r, const std::string& collection) {
    return r.href.size() > collection.size() && r.href.compare(0, collection.size(), collection) == 0 &&
           !r.isCollection && r.href.back() != '/';
}

bool Reported(const DavResponse& r) { return r.status == 0 || (r.status >= 200 && r.status <= 299); }

}  // namespace

std::vector<ServerObject> MembersOf(const Multistatus& answer, const std::string& collection) {
    std::vector<ServerObject> members;
    for (const DavResponse& r : answer.responses) {
        if (IsMember(r, collection) && Reported(r)) members.push_back({r.href, r.etag.value_or("")});
    }
    return members;
}

Listing ListingAfterChanges(const std::vector<ServerObject>& known, const Multistatus& changes,
                            const std::string& collection) {
    std::map<std::string, std::string> objects;
    for (const ServerObject& o : known) objects[o.href] = o.etag;
    for (const DavResponse& r : changes.responses) {
        if (!IsMember(r, collection)) continue;
        // Only a 404 drops an object; after another failure, such as 500, it keeps its known ETag.
        if (Reported(r)) objects[r.href] = r.etag.value_or("");
        else if (r.status == 404) objects.erase(r.href);
    }
    Listing listing;
    for (auto& [href, etag] : objects) listing.objects.push_back({href, std::move(etag)});
    listing.syncToken = changes.syncToken.value_or("");
    return listing;
}

bool Truncated(const Multistatus& answer, const std::string& collection) {
    // Matches the collection with or without its final slash, /cal/ or /cal.
    const std::string_view bare = std::string_view(collection).substr(0, collection.size() - 1);
    for (const DavResponse& r : answer.responses) {
        if (r.status == 507 && (r.href == collection || r.href == bare)) return true;
    }
    return false;
}

bool HasMembers(const Multistatus& answer, const std::string& collection) {
    return std::any_of(answer.responses.begin(), answer.responses.end(),
                       [&](const DavResponse& r) { return IsMember(r, collection); });
}

std::map<std::string, std::string> BodiesOf(const Multistatus& answer) {
    std::map<std::string, std::string> bodies;
    for (const DavResponse& r : answer.responses) {
        // One marked too large and without data gets an empty text, which sets it apart from an
        // href that is missing.
        if (Reported(r) && (r.objectData || r.objectDataTooLarge)) bodies[r.href] = r.objectData.value_or("");
    }
    return bodies;
}

}  // namespace calsync
