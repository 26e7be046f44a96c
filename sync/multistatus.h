#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The body of a WebDAV "207 Multi-Status" answer (PROPFIND, and the calendar-multiget,
// addressbook-multiget and sync-collection REPORTs), as far as a calendar and address-book
// client needs it. The body is outside data:
// its size, its number of responses and its depth are bounded, and a document type
// declaration (the only place entities can be declared) makes it unreadable.
namespace calsync {

struct DavResponse {
    // The resource's path on the request's host, percent-encoded as the server would take it
    // back; a relative href is resolved against the request.
    std::string href;
    int status = 0;  // the response's own status (404 for a member gone since a sync token), or 0
    std::optional<std::string> etag;          // getetag, blanks trimmed
    std::optional<std::string> objectData;  // calendar-data, or an address book's address-data, as text
    bool objectDataTooLarge = false;        // given, but past the bound: no text kept
    bool isCollection = false;              // resourcetype
    bool isCalendar = false;
    bool isAddressBook = false;
    std::optional<std::string> displayName;
    std::optional<std::string> currentUserPrincipal;  // paths, resolved as href is
    std::vector<std::string> calendarHomeSet;
    std::vector<std::string> addressBookHomeSet;
    std::vector<std::string> components;  // supported-calendar-component-set: "VEVENT", ...
    bool offersSyncCollection = false;    // supported-report-set names sync-collection
};

struct Multistatus {
    std::vector<DavResponse> responses;
    std::optional<std::string> syncToken;
};

struct MultistatusLimits {
    std::size_t maxBodyBytes = 64u << 20;
    std::size_t maxResponses = 100000;
    std::size_t maxDepth = 32;
    std::size_t maxObjectDataBytes = 1u << 20;  // one calendar object or card
    std::size_t maxTextBytes = 8192;              // an href, an ETag, a name, a token
};

// None, with the reason in *error when asked, for a body that is no multistatus, is not
// well-formed, passes a bound, or names a resource on another host than requestUrl's (an
// absolute URL). Responses without an href (or with one past the bound) are dropped;
// properties reported with a status other than 2xx, or past the bound, are not there.
std::optional<Multistatus> ReadMultistatus(std::string_view body, const std::string& requestUrl,
                                           std::string* error = nullptr, const MultistatusLimits& limits = {});

}  // namespace calsync
