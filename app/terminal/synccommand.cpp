/*
 * Translates the parsed options into one plain C request and runs it in the sync module, whose
 * exit status is returned unchanged. The request only borrows its texts from the options, the
 * context and a local string, all of which outlive the call.
 */
#include "app/terminal/synccommand.h"

#include <ostream>

#include <unistd.h>

#include "app/terminal/module.h"
#include "app/terminal/syncmodule.h"

int RunSyncModule(const ProgramArguments& options, const TerminalContext& context, std::ostream& out,
                  std::ostream& err) {
    std::string error;
    auto entry = reinterpret_cast<SyncEntry>(
        LoadModuleEntry(context.exePath, kSyncModuleName, "sync module", kSyncModuleEntry, error));
    if (!entry) {
        err << context.exeName << ": " << error << '\n';
        return kExitFileError;
    }
    using Action = ProgramArguments::Action;
    // value_or yields a temporary, and binding it to this const reference keeps it alive until the
    // function returns, so the pointer taken from it below stays valid during the call. A missing
    // value and an empty one look the same from here on.
    const std::string& server = options.action == Action::importEvents ? options.importSource.value_or("")
                                : options.action == Action::contacts   ? options.contacts.value_or("")
                                                                       : options.server.value_or("");
    const int action = options.action == Action::sync           ? kSyncPass
                       : options.action == Action::contacts     ? kSyncContacts
                       : options.action == Action::importEvents ? kSyncImport
                       : server.empty()                         ? kSyncShowServer
                       : server == "off"                        ? kSyncServerOff
                                                                : kSyncSetServer;
    // For contacts without a value the pointer is null, which asks for the setting to be printed.
    const bool withServer = action == kSyncSetServer || action == kSyncImport || (action == kSyncContacts && !server.empty());
    const SyncRequest request{action,
                              withServer ? server.c_str() : nullptr,
                              options.user ? options.user->c_str() : nullptr,
                              options.file ? options.file->c_str() : nullptr,
                              context.exeName.c_str(),
                              context.profilePath.c_str(),
                              STDIN_FILENO,
                              STDOUT_FILENO,
                              STDERR_FILENO};
    // The module gets raw descriptors, so text still buffered in these streams could otherwise
    // appear after its output.
    out.flush();
    err.flush();
    return entry(&request);
}
