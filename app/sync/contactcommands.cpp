// --contacts and --import of an address book on a server.
#include <ostream>

#include "app/sync/password.h"
#include "app/sync/synccommands.h"
#include "app/terminal/importing.h"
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

void TellBooks(const std::string& file, const ServerSetting& s, std::ostream& out) {
    if (!s.contacts) {
        out << "Birthdays and anniversaries of " << file << " follow no address book.\n";
        return;
    }
    out << "Birthdays and anniversaries of " << file << " follow the address books:\n";
    for (const std::string& url : s.addressBooks) out << "  " << url << '\n';
}

// Everything the address books hold, card after card, as one address book.
std::optional<std::string> ReadAllCards(calsync::CalDavClient& client,
                                        const std::vector<calsync::AddressBookFound>& books) {
    std::string cards;
    for (const calsync::AddressBookFound& book : books) {
        const std::optional<calsync::Listing> listing = client.ListBook(book.url, {});
        if (!listing) return std::nullopt;
        std::vector<std::string> hrefs;
        hrefs.reserve(listing->objects.size());
        for (const calsync::ServerObject& o : listing->objects) hrefs.push_back(o.href);
        const std::optional<std::map<std::string, std::string>> read = client.ReadCards(book.url, hrefs);
        if (!read) return std::nullopt;
        for (const auto& [href, card] : *read) {
            if (cards.size() + card.size() > kMaxImportBytes) return cards;  // the import's own bound
            cards += card;
            cards += "\r\n";
        }
    }
    return cards;
}

}  // namespace

int RunContactsCommand(const ServerCommand& command, const TerminalContext& context, std::ostream& out,
                       std::ostream& err) {
    const std::optional<std::string> file = TargetEventFile(command.file, context, err);
    if (!file) return kExitFileError;
    std::optional<ServerSetting> setting = calsync::LoadServerSetting(context.profilePath, *file);
    if (!setting)
        return Fail(context, *file + " is kept in step with no calendar server; set one with --server URL.", err);
    if (command.server) {
        std::string password;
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

int RunRemoteImport(const ServerCommand& command, const TerminalContext& context, std::ostream& out,
                    std::ostream& err) {
    const std::string url = command.server.value_or("");
    if (const std::string refused = calsync::CalDavClient::RefusedAddress(url); !refused.empty())
        return Fail(context, refused, err);
    // Before the reading, which may be long and would be lost without a file to add to.
    const std::optional<std::string> target = TargetEventFile(command.file, context, err);
    if (!target) return kExitFileError;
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
    const std::optional<std::string> cards = ReadAllCards(client, *books);
    if (!cards) return Fail(context, client.Error(), err);
    if (cards->empty()) {  // no card at all: an empty address book, not some other text
        out << ImportSummary(ImportTally{}) << '\n';
        return FinishOutput(out, err, context);
    }
    return ImportInto(*target, *cards, url, context, out, err);
}
