#include "sync/davlisting.h"

namespace calsync {

namespace {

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

Listing ListingAfterChanges(const SyncState& known, const Multistatus& changes, const std::string& collection) {
    std::map<std::string, std::string> objects;
    for (const SyncedItem& i : known.items) objects[i.href] = i.etag;
    for (const LeftAloneItem& l : known.leftAlone) objects[l.href] = l.etag;
    for (const DavResponse& r : changes.responses) {
        if (!IsMember(r, collection)) continue;
        if (Reported(r)) objects[r.href] = r.etag.value_or("");
        else if (r.status == 404) objects.erase(r.href);
    }
    Listing listing;
    for (auto& [href, etag] : objects) listing.objects.push_back({href, std::move(etag)});
    listing.syncToken = changes.syncToken.value_or("");
    return listing;
}

std::map<std::string, std::string> BodiesOf(const Multistatus& answer) {
    std::map<std::string, std::string> bodies;
    for (const DavResponse& r : answer.responses) {
        if (Reported(r) && (r.calendarData || r.calendarDataTooLarge)) bodies[r.href] = r.calendarData.value_or("");
    }
    return bodies;
}

}  // namespace calsync
