/*
 * Stores, looks up and removes a password by server and user through libsecret, and tells
 * beforehand whether the session has a secret store. SecretStoreAvailable puts its questions to
 * the message bus alone. StorePassword, LookupPassword and ClearPassword each run a blocking
 * libsecret call through WithDeadline, and hand a failure to Failed, which words it for the
 * caller. All three use one schema and the same two attributes, so that what one stores the others
 * find.
 */
#include "sync/secretstore.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>

#include <sys/stat.h>

#include <libsecret/secret.h>

namespace calsync {

namespace {

// A bus call of ours waits no longer than this.
constexpr int kBusCallMs = 3000;
constexpr const char* kSecretService = "org.freedesktop.secrets";

// The attribute names here must be the ones passed in the calls below, and the entry with a null
// name ends the list. Being static, the schema outlives each call that is given its address.
const SecretSchema* Schema() {
    static const SecretSchema schema = {"org.yorvel.yorvel32.CalendarServer",
                                        SECRET_SCHEMA_NONE,
                                        {{"server", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

// libsecret's calls wait for a locked store's unlock prompt without end; time enough to type a
// password, and then the call is cancelled rather than leave the command hanging.
constexpr std::chrono::seconds kSecretCallLimit{60};

// The call runs on a thread of its own while this one waits. Past the limit the cancellable is
// triggered, but done.get() still waits for the call to come back, so its own result or error is
// what the caller sees. That wait is also what lets the lambdas capture locals by reference, the
// caller's GError among them: the call has ended before this returns.
template <class Call>
auto WithDeadline(Call&& call) {
    GCancellable* cancel = g_cancellable_new();
    std::future<decltype(call(cancel))> done = std::async(std::launch::async, [&] { return call(cancel); });
    if (done.wait_for(kSecretCallLimit) == std::future_status::timeout) g_cancellable_cancel(cancel);
    auto result = done.get();
    g_object_unref(cancel);
    return result;
}

// Takes over error and frees it, so callers must not touch it afterwards; null is allowed. ok
// stays false. With "keep" and no error the text is "The secret store could not keep the password
// (no reason given)."
SecretAnswer Failed(GError* error, const char* what) {
    SecretAnswer answer;
    answer.why = std::string("The secret store could not ") + what + " the password (" +
                 (error ? error->message : "no reason given") + ").";
    if (error) g_error_free(error);
    return answer;
}

// True when the bus answers the call with a boolean true, or a list holding the name.
bool BusSays(GDBusConnection* bus, const char* method, GVariant* arguments, const GVariantType* type) {
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", method, arguments, type,
                                                  G_DBUS_CALL_FLAGS_NONE, kBusCallMs, nullptr, nullptr);
    // An error or a timeout is not told apart from a "no".
    if (!reply) return false;
    bool says = false;
    if (g_variant_is_of_type(reply, G_VARIANT_TYPE("(b)"))) {
        // g_variant_get writes a gboolean, which is an int, so it must not be pointed at a bool.
        gboolean owned = FALSE;
        g_variant_get(reply, "(b)", &owned);
        says = owned;
    } else {
        GVariantIter* names = nullptr;
        const char* name = nullptr;
        // GLib has checked the reply against type, so with the two types used here this can only
        // be the list. "&s" lends each name without a copy, which is why none is freed.
        g_variant_get(reply, "(as)", &names);
        while (!says && g_variant_iter_next(names, "&s", &name)) says = g_strcmp0(name, kSecretService) == 0;
        g_variant_iter_free(names);
    }
    g_variant_unref(reply);
    return says;
}

}  // namespace

bool SecretStoreAvailable(std::string& why) {
    // Without an address GLib would launch a bus of its own; a session has one or has none.
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st {};
    if ((!address || !*address) &&
        !(runtime && *runtime && ::stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode))) {
        why = "there is no desktop session bus, so no secret store";
        return false;
    }
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        why = std::string("the session bus cannot be reached (") + error->message + "), so no secret store";
        g_error_free(error);
        return false;
    }
    // A service already running settles it; the list of those the bus could start is asked for
    // only when it is not.
    const bool there = BusSays(bus, "NameHasOwner", g_variant_new("(s)", kSecretService), G_VARIANT_TYPE("(b)")) ||
                       BusSays(bus, "ListActivatableNames", nullptr, G_VARIANT_TYPE("(as)"));
    // Kept open for the process: GLib holds its shared connection only while someone does, and
    // the secret store's calls that follow would otherwise connect and authenticate again.
    static std::atomic<bool> kept{false};
    // exchange gives the old value: the first call gets false and keeps its reference for good,
    // later calls get true and give theirs back.
    if (kept.exchange(true)) g_object_unref(bus);
    if (!there) why = "no secret store (org.freedesktop.secrets) runs in this session";
    return there;
}

SecretAnswer StorePassword(const std::string& server, const std::string& user, const std::string& password) {
    GError* error = nullptr;
    // User "ann" on server S is labelled "Yorvel: ann at S", and an empty user gives "Yorvel: S".
    const std::string label = "Yorvel: " + (user.empty() ? std::string() : user + " at ") + server;
    const bool kept = WithDeadline([&](GCancellable* cancel) {
        return secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), password.c_str(),
                                          cancel, &error, "server", server.c_str(), "user", user.c_str(), nullptr);
    });
    if (!kept) return Failed(error, "keep");
    return {true, std::nullopt, {}};
}

SecretAnswer LookupPassword(const std::string& server, const std::string& user) {
    GError* error = nullptr;
    gchar* found = WithDeadline([&](GCancellable* cancel) {
        return secret_password_lookup_sync(Schema(), cancel, &error, "server", server.c_str(), "user", user.c_str(),
                                           nullptr);
    });
    // A null result has two meanings, so error decides: with it set the call failed, without it
    // the store holds no such password, and the answer is ok with password empty.
    if (error) return Failed(error, "give");
    SecretAnswer answer{true, std::nullopt, {}};
    if (found) {
        answer.password = found;
        secret_password_free(found);
    }
    return answer;
}

SecretAnswer ClearPassword(const std::string& server, const std::string& user) {
    GError* error = nullptr;
    WithDeadline([&](GCancellable* cancel) {
        return secret_password_clear_sync(Schema(), cancel, &error, "server", server.c_str(), "user", user.c_str(),
                                          nullptr);
    });
    // The returned boolean is passed over because it is also false when nothing matched;
    // forgetting a password that was not there counts as success.
    if (error) return Failed(error, "forget");
    return {true, std::nullopt, {}};
}

}  // namespace calsync
