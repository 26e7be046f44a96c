#include "app/terminal/shellsend.h"

#include <ostream>

#include "platform/core/commandline.h"
#include "platform/core/shellchannel.h"
#include "platform/core/shellcommand.h"

int RunSendCommand(const std::string& command, const TerminalContext& context, std::ostream& out,
                   std::ostream& err) {
    const std::string& exe = context.exeName;
    const std::optional<std::string> path = ShellChannelPath(exe);
    if (!path) {
        err << exe << ": no private runtime folder for reaching a running " << exe << '\n';
        return kExitFileError;
    }
    // The window runs in another folder: a relative name means the one seen from here.
    const std::optional<std::string> text = ShellCommandWithFullPath(command);
    if (!text) {
        err << exe << ": the full file name does not fit into a command text (a double quote, or "
            << kShellCommandLimit << " characters in all)\n";
        return kExitFileError;
    }
    const ShellSendResult result = ShellSendCommand(*path, exe, *text);
    if (result == ShellSendResult::kAcknowledged) {
        out << "acknowledged\n";
        return kExitOk;
    }
    err << ShellSendFailureText(result, exe, *path) << '\n';
    return kExitFileError;
}

std::optional<int> HandOverToRunningWindow(const std::vector<std::string>& windowArgs,
                                           const TerminalContext& context, std::ostream& err) {
    CCommandLineInfo info;
    ParseCommandLine(info, windowArgs);
    const std::optional<std::string> request = ShellRequestForCommandLine(info);
    const std::optional<std::string> path = ShellChannelPath(context.exeName);
    if (!request || !path)
        return std::nullopt;
    switch (const ShellSendResult result = ShellSendCommand(*path, context.exeName, *request)) {
    case ShellSendResult::kAcknowledged:
        return kExitOk;
    case ShellSendResult::kRefused:
        err << ShellSendFailureText(result, context.exeName, *path) << '\n';
        return kExitFileError;
    case ShellSendResult::kNoServer:
    case ShellSendResult::kNoAnswer:
        break;
    }
    // Nobody listens (or the socket was left by an instance that died): this start opens the
    // window itself.
    return std::nullopt;
}
