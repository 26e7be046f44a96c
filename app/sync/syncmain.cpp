// The sync module: --server and --sync, with Qt Network, TLS and the secret store linked here
// and nowhere in the executable.
#include <ostream>

#include <QCoreApplication>

#include "app/sync/synccommands.h"
#include "app/terminal/descriptorbuffer.h"
#include "app/terminal/syncmodule.h"

namespace {

int Run(const SyncRequest& request, std::ostream& out, std::ostream& err) {
    // Qt's event loop, which the requests run on, wants an application object.
    int argc = 1;
    char name[] = "yorvel32";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const TerminalContext context{request.exeName, request.profilePath};
    ServerCommand command;
    if (request.action == kSyncSetServer && request.server) command.server = request.server;
    if (request.action == kSyncServerOff) command.server = "off";
    if ((request.action == kSyncContacts || request.action == kSyncImport) && request.server)
        command.server = request.server;
    if (request.user) command.user = request.user;
    if (request.file) command.file = request.file;
    command.inFd = request.inFd;
    switch (request.action) {
    case kSyncPass: return RunSyncCommand(command, context, out, err);
    case kSyncContacts: return RunContactsCommand(command, context, out, err);
    case kSyncImport: return RunRemoteImport(command, context, out, err);
    default: return RunServerCommand(command, context, out, err);
    }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int YorvelSyncMain(const SyncRequest* request) {
    return RunOnDescriptors(request->exeName, request->outFd, request->errFd,
                            [&](std::ostream& out, std::ostream& err) { return Run(*request, out, err); });
}
