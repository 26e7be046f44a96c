#pragma once

#include <optional>
#include <string>

// The calendar server of one event file, in the settings file. Each event file that has one
// gets a section "[Calendar Server <hash>]", the hash of its full path (sections are told
// apart without regard to case and may hold no "]", and paths may): the path itself is kept in
// File and checked on reading, so two paths of one hash never share a server. The password is
// never here: it lives in the desktop's secret store.
namespace calsync {

struct ServerSetting {
    std::string address;       // as the user gave it
    std::string user;
    std::string calendarUrl;   // the calendar found or made there, absolute
    std::string calendarName;  // its display name
};

std::optional<ServerSetting> LoadServerSetting(const std::string& profilePath, const std::string& eventFile);
bool SaveServerSetting(const std::string& profilePath, const std::string& eventFile, const ServerSetting& setting);
bool RemoveServerSetting(const std::string& profilePath, const std::string& eventFile);

// Whether an event file other than eventFile uses the account (address and user): its
// password, kept once for the account, is then still needed.
bool AccountUsedElsewhere(const std::string& profilePath, const std::string& eventFile, const std::string& address,
                          const std::string& user);

}  // namespace calsync
