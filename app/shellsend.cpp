/*
 * Passes one command text to the running program over its channel and turns the result into a
 * message and an exit status. Only an acknowledgement writes to out and gives kExitOk.
 */
#include "app/shellsend.h"

#include <ostream>

#include "platform/core/shellchannel.h"

int RunSendCommand(const std::string& command, const TerminalContext& context, std::ostream& out,
                   std::ostream& err) {
    const std::string& exe = context.exeName;
    const std::optional<std::string> path = ShellChannelPath(exe);
    if (!path) {
        err << exe << ": no private runtime folder for reaching a running " << exe << '\n';
        return kExitFileError;
    }
    switch (ShellSendCommand(*path, exe, command)) {
    case ShellSendResult::kAcknowledged:
        out << "acknowledged\n";
        return kExitOk;
    case ShellSendResult::kRefused:
        err << exe << ": the running " << exe << " refused the command\n";
        break;
    case ShellSendResult::kNoServer:
        err << exe << ": no running " << exe << " answers on " << *path << '\n';
        break;
    case ShellSendResult::kNoAnswer:
        err << exe << ": the running " << exe << " did not acknowledge the command\n";
        break;
    }
    // Reached from the cases that break: each has told its reason on err already, and they share
    // the failing status.
    return kExitFileError;
}
