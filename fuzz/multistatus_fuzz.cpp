// Any bytes as a server's multistatus answer: the reader must give responses or a reason,
// never a crash, undefined behaviour or a hang; every href it gives is a path on the
// request's host. What the pass takes from it (the listing after changes, a listing cut
// short) must hold only members of the collection.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sync/davlisting.h"
#include "sync/multistatus.h"
#include "fuzz/check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string error;
    const std::optional<calsync::Multistatus> m =
        calsync::ReadMultistatus(bytes, "https://dav.example.net/calendars/alice/", &error);
    Check(m.has_value() == error.empty());
    if (!m) return 0;
    for (const calsync::DavResponse& r : m->responses) Check(!r.href.empty() && r.href[0] == '/');
    const std::string collection = "/calendars/alice/";
    const calsync::Listing after =
        calsync::ListingAfterChanges({{collection + "known.ics", "\"1\""}}, *m, collection);
    for (const calsync::ServerObject& o : after.objects) Check(o.href.compare(0, collection.size(), collection) == 0);
    if (calsync::Truncated(*m, collection) && !calsync::HasMembers(*m, collection))
        Check(calsync::MembersOf(*m, collection).empty());
    return 0;
}
