// --contacts and --import of an address book on a server.
#include <ostream>

#include "app/sync/password.h"
#include "app/sync/synccommands.h"
#include "app/terminal/importing.h"
#include "app/terminal/listing.h"
#include "interchange/merge.h"
#include "sync/caldavclient.h"
#include "sync/contactschoice.h"
#include "sync/serversetting.h"

namespace {

using calsync::ServerSetting;

int Fail(const TerminalContext& context, const std::string& message, std::ostream& err) {
    err << context.exeName << ": " << message << '\n';
    return kExitFileError;
}

// With contacts on but no address book in the setting, the heading is printed with nothing below
// it.
void TellBooks(const std::string& file, const ServerSetting& s, std::ostream& out) {
    if (!s.contacts) {
        out << "Birthdays and anniversaries of " << file << " follow no address book.\n";
        return;
    }
    out << "Birthdays and anniversaries of " << file << " follow the address books:\n";
    for (const std::string& url : s.addressBooks) out << "  " << Printable(url) << '\n';
}

// Everything the address books hold, card after card, as one address book; none, with why in
// *error, when a book cannot be read or they hold more than an import reads.
std::optional<std::string> ReadAllCards(calsync::CalDavClient& client,
                                        const std::vector<calsync::AddressBookFound>& books, std::string& error) {
    // Sets error and yields the empty result at once, so that each early return carries its
    // reason.
    const auto failed = [&error](std::string why) -> std::optional<std::string> {
        error = std::move(why);
        return std::nullopt;
    };
    std::string cards;
    for (const calsync::AddressBookFound& book : books) {
        const std::optional<calsync::Listing> listing = client.ListBook(book.url, {});
        // One book that cannot be listed fails the whole reading; cards gathered from earlier
        // books are dropped, so that no part of them is imported.
        if (!listing) return failed(client.Error());
        std::vector<std::string> hrefs;
        for (const calsync::ServerObject& o : listing->objects) hrefs.push_back(o.href);
        bool tooMuch = false;
        const bool read = calsync::ForEachCard(client, book.url, hrefs, [&](const std::string&, const std::string* card) {
            // A null card adds nothing, and true goes on to the next; only the size limit stops
            // the walk with false.
            if (!card) return true;
            // Measured before appending, so an oversized card is not copied in. A total of exactly
            // kMaxImportBytes still passes; the line ends added so far count too.
            tooMuch = cards.size() + card->size() > kMaxImportBytes;
            if (tooMuch) return false;
            cards += *card;
            // Keeps a card without a final line end from running into the first line of the next.
            cards += "\r\n";
            return true;
        });
        // Asked before read, so that a stop for size gets this message and not the client's.
        if (tooMuch) return failed("The address books hold more than an import reads.");
        if (!read) return failed(client.Error());
    }
    return cards;
}

}  // namespace

// Without a choice given this only prints the setting. Otherwise ChooseContacts is given the
// choice, and the local setting is then altered to match, just for TellBooks to print; nothing
// here saves that copy.
int RunContactsCommand(const ServerCommand& command, const TerminalContext& context, std::ostream& out,
                       std::ostream& err) {
    const std::optional<std::string> file = TargetEventFile(command.file, context, err);
    if (!file) return kExitFileError;
    std::optional<ServerSetting> setting = calsync::LoadServerSetting(context.profilePath, *file);
    if (!setting)
        return Fail(context, *file + " is kept in step with no calendar server; set one with --server URL.", err);
    if (command.server) {
        std::string password;
        // Only turning on needs the account's password; for off, or other text, ChooseContacts
        // gets false and an empty one.
        if (command.server == "on") {
            const std::optional<std::string> given = PasswordFor(*setting, command, context, err);
            if (!given) return Fail(context, "No password was given.", err);
            password = *given;
        }
        const calsync::ContactsChoice choice =
            calsync::ChooseContacts(context.profilePath, *file, command.server == "on", password);
        if (!choice.ok) return Fail(context, choice.error, err);
        setting->contacts = command.server == "on";
        setting->addressBooks.clear();
        for (const calsync::AddressBookFound& b : choice.books) setting->addressBooks.push_back(b.url);
    }
    TellBooks(*file, *setting, out);
    return FinishOutput(out, err, context);
}

// Works from the command line alone: no server setting is read or saved, and the password is asked
// for without a look in the secret store.
int RunRemoteImport(const ServerCommand& command, const TerminalContext& context, std::ostream& out,
                    std::ostream& err) {
    const std::string url = command.server.value_or("");
    if (const std::string refused = calsync::CalDavClient::RefusedAddress(url); !refused.empty())
        return Fail(context, refused, err);
    // Before the reading, which may be long and would be lost without a file to add to.
    const std::optional<std::string> target = TargetEventFile(command.file, context, err);
    if (!target) return kExitFileError;
    // Not saved: it holds the user and address for the prompt and the client. Without a user
    // nothing is asked for, and the client gets an empty name and password.
    const ServerSetting account{url, command.user.value_or(""), {}, {}};
    std::string password;
    if (!account.user.empty()) {
        const std::optional<std::string> given = AskPassword(command.inFd, PasswordPrompt(account), err);
        if (!given) return Fail(context, "No password was given.", err);
        password = *given;
    }
    calsync::CalDavClient client(url, account.user, password);
    const std::optional<std::vector<calsync::AddressBookFound>> books = client.FindAddressBooks();
    if (!books) return Fail(context, client.Error(), err);
    std::string why;
    const std::optional<std::string> cards = ReadAllCards(client, *books, why);
    if (!cards) return Fail(context, why, err);
    if (cards->empty()) {  // no card at all: an empty address book, not some other text
        out << ImportSummary(ImportTally{}) << '\n';
        return FinishOutput(out, err, context);
    }
    return ImportInto(*target, *cards, url, context, out, err);
}
