/*
 * Switches the following of address books on or off in an event file's saved server setting,
 * writing it back only after the server search has succeeded, so a failed search leaves the stored
 * choice as it was.
 */
#include "sync/contactschoice.h"

#include "sync/serversetting.h"

namespace calsync {

ContactsChoice ChooseContacts(const std::string& profilePath, const std::string& eventFile, bool on,
                              const std::string& password) {
    ContactsChoice choice;
    std::optional<ServerSetting> setting = LoadServerSetting(profilePath, eventFile);
    if (!setting) {
        choice.error = eventFile + " is kept in step with no calendar server; set one with --server URL.";
        return choice;
    }
    setting->contacts = on;
    // Emptied either way: a new search replaces the old list instead of adding to it.
    setting->addressBooks.clear();
    if (on) {
        CalDavClient client(setting->address, setting->user, password);
        std::optional<std::vector<AddressBookFound>> books = client.FindAddressBooks();
        if (!books) {
            choice.error = client.Error();
            return choice;
        }
        for (const AddressBookFound& b : *books) setting->addressBooks.push_back(b.url);
        choice.books = std::move(*books);
    }
    // books may already be filled when this fails, so ok has to be looked at first.
    if (!SaveServerSetting(profilePath, eventFile, *setting)) {
        choice.error = "The settings file " + profilePath + " cannot be written.";
        return choice;
    }
    choice.ok = true;
    return choice;
}

}  // namespace calsync
