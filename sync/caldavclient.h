#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include <vector>

#include "sync/contactpass.h"
#include "sync/syncpass.h"

// A calendar on a CalDAV server, and the address books of the same account on CardDAV, over Qt
// Network, as the sync pass needs them.
//
// Requests run one at a time on a local event loop, each with a deadline, over the one
// connection Qt keeps alive per host; a QCoreApplication must exist. Redirects are followed
// here, not by Qt, so that each target is checked: https:// (or plain http on this machine),
// and the password only for the host it was given for. Bodies are bounded. A failure leaves a
// sentence for the user in Error().
namespace calsync {

struct CalendarFound {
    std::string url;   // absolute, ending in "/"
    std::string name;  // its display name; the path's last part when it has none
    bool made = false; // by MKCALENDAR
};

struct AddressBookFound {
    std::string url;   // absolute, ending in "/"
    std::string name;  // its display name; the path's last part when it has none
};

enum class DavCollection { calendar, addressBook };

class CalDavClient final : public CalendarStore, public AddressBookStore {
public:
    // serverUrl is the address the user gave: the password goes to its host alone.
    // requestMs is each request's deadline.
    CalDavClient(const std::string& serverUrl, std::string user, std::string password, int requestMs = 30000);
    ~CalDavClient() override;
    CalDavClient(const CalDavClient&) = delete;
    CalDavClient& operator=(const CalDavClient&) = delete;

    // Why an address may not be used, or empty: it must be http(s) with a host, and https://
    // unless the host is this machine.
    static std::string RefusedAddress(const std::string& url);

    // The calendar the server address names; else the one of the user's calendar home (found
    // by /.well-known/caldav, current-user-principal and calendar-home-set) whose name is
    // name; else one made there with that name. None on failure.
    std::optional<CalendarFound> FindOrMakeCalendar(const std::string& name, const std::string& slug);
    // The address book the server address names; else every one of the user's address-book
    // homes (found by /.well-known/carddav, current-user-principal and addressbook-home-set).
    // None on failure, or when there is none.
    std::optional<std::vector<AddressBookFound>> FindAddressBooks();
    // The calendar the pass works on.
    void UseCalendar(const std::string& calendarUrl);
    // Lists the calendar, then writes an object and removes it: true when both work.
    bool CheckReadAndWrite();

    std::string Collection() const override;
    std::optional<Listing> List(const SyncState& known) override;
    std::optional<std::map<std::string, std::string>> Read(const std::vector<std::string>& hrefs) override;
    ActionResult Put(const std::string& href, const std::string& body) override;
    ActionResult Delete(const std::string& href, const std::string& etag) override;

    std::optional<Listing> ListBook(const std::string& bookUrl, const Listing& known) override;
    std::optional<std::map<std::string, std::string>> ReadCards(const std::string& bookUrl,
                                                                const std::vector<std::string>& hrefs) override;

    // The sentence for the last failure: "The server at URL refused the user name or password."
    const std::string& Error() const;
    // Requests sent so far, redirects included.
    std::size_t RequestCount() const;

private:
    template <class Ask>
    auto InBook(const std::string& bookUrl, Ask&& ask);

    struct Impl;
    std::unique_ptr<Impl> m;
};

}  // namespace calsync
