#pragma once

#include <optional>
#include <string>
#include <vector>

// The calendar server of one event file, in the settings file. Each event file that has one
// gets a section "[Calendar Server <hash>]", the hash of its full path (sections are told
// apart without regard to case and may hold no "]", and paths may): the path itself is kept in
// File and checked on reading, so two paths of one hash never share a server. The password is
// never here: it lives in the desktop's secret store. Contacts is 1 when the address books are
// followed, and AddressBooks their URLs, separated by spaces (a URL holds none).
namespace calsync {

struct ServerSetting {
    std::string address;       // as the user gave it
    std::string user;
    std::string calendarUrl;   // the calendar found or made there, absolute
    std::string calendarName;  // its display name
    // Whether each sync also follows the account's address books, and which: the URLs found
    // when the choice was made, absolute. A setting written before there was a choice is off.
    bool contacts = false;
    std::vector<std::string> addressBooks = {};
};

std::optional<ServerSetting> LoadServerSetting(const std::string& profilePath, const std::string& eventFile);
bool SaveServerSetting(const std::string& profilePath, const std::string& eventFile, const ServerSetting& setting);
bool RemoveServerSetting(const std::string& profilePath, const std::string& eventFile);

// Whether an event file other than eventFile uses the account (address and user): its
// password, kept once for the account, is then still needed.
bool AccountUsedElsewhere(const std::string& profilePath, const std::string& eventFile, const std::string& address,
                          const std::string& user);

}  // namespace calsync
