#pragma once

#include <string>
#include <vector>

#include "sync/caldavclient.h"

// Whether the syncs of an event file follow its server account's address books: what
// --contacts on|off does, and the Calendar Server dialog's "Birthdays and anniversaries from
// the address books" box. A QCoreApplication must exist.
namespace calsync {

struct ContactsChoice {
    bool ok = false;
    std::string error;                   // the sentence for the user when not ok
    std::vector<AddressBookFound> books; // on: those found and now followed
};

// on: the address books found with the account's password, kept in the file's server setting;
// off: none followed any more (the cards' events stay in the file, and the sync state still
// keeps them from the calendar). The file must have a server.
ContactsChoice ChooseContacts(const std::string& profilePath, const std::string& eventFile, bool on,
                              const std::string& password);

}  // namespace calsync
