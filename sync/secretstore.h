#pragma once

#include <optional>
#include <string>

// The calendar server's password in the desktop's secret store, the freedesktop Secret
// Service (GNOME Keyring, KWallet, KeePassXC), through libsecret. It is kept under the
// server's address and the user name, and nowhere else.
namespace calsync {

struct SecretAnswer {
    bool ok = false;                      // the store answered
    std::optional<std::string> password;  // LookupPassword: what it holds, if anything
    std::string why;                      // !ok: what went wrong, as a sentence
};

// Whether this session has a secret store to ask: a session bus on which the service runs or
// can be started. Asks nothing of the service itself, and never starts a bus.
bool SecretStoreAvailable(std::string& why);

SecretAnswer StorePassword(const std::string& server, const std::string& user, const std::string& password);
SecretAnswer LookupPassword(const std::string& server, const std::string& user);
SecretAnswer ClearPassword(const std::string& server, const std::string& user);

}  // namespace calsync
