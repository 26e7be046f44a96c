#include "app/terminal/shellsend.h"

#include <ostream>

#include "platform/core/commandline.h"
#include "platform/core/shellchannel.h"
#include "platform/core/shellcommand.h"
#include "platform/core/shellhandover.h"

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
        err << exe << ": the full file name does not fit into a command text (" << kShellCommandLimit
            << " characters in all)\n";
        return kExitFileError;
    }
    const ShellSendResult result =
        ShellSendCommand(*path, exe, *text, kShellClientTimeoutMs, ShellActivationFromEnvironment());
    if (result == ShellSendResult::kAcknowledged) {
        out << "acknowledged\n";
        return kExitOk;
    }
    err << ShellSendFailureText(result, exe, *path) << '\n';
    return kExitFileError;
}

std::optional<int> HandOverToRunningWindow(const std::vector<std::string>& windowArgs,
                                           const TerminalContext& context, std::ostream& err) {
    const std::string& exe = context.exeName;
    CCommandLineInfo info;
    ParseCommandLine(info, windowArgs);
    const std::optional<std::string> path = ShellChannelPath(exe);
    if (!path)
        return std::nullopt;
    const std::optional<std::string> request = ShellRequestForCommandLine(info);
    if (!request) {
        // A print runs in a hidden process of its own. A name no command can carry is no path
        // the window could open either; it is said here rather than by a second window.
        if (info.m_nShellCommand != CCommandLineInfo::FileOpen || !ShellChannelHeld(*path))
            return std::nullopt;
        err << exe << ": the file name is too long to hand to the running " << exe << '\n';
        return kExitFileError;
    }
    CShellPatience patience = CShellPatience::OfAStart([&err] { err << kShellWaitingText << std::endl; });
    switch (ShellHandOver(*path, exe, {*request, ShellActivationFromEnvironment()}, patience)) {
    case ShellHandOverResult::kTaken:
        return kExitOk;
    case ShellHandOverResult::kRefused:
        err << ShellSendFailureText(ShellSendResult::kRefused, exe, *path) << '\n';
        return kExitFileError;
    case ShellHandOverResult::kNoAnswer:
        err << kShellNoAnswerText << '\n';
        return kExitFileError;
    case ShellHandOverResult::kNoWindow:
        break;
    }
    // Nobody holds the channel (or its socket was left by an instance that died): this start
    // opens the window itself.
    return std::nullopt;
}
