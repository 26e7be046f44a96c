#include "app/shellsend.h"

#include <ostream>

#include "platform/core/shellchannel.h"

int RunSendCommand(const std::vector<std::string>& args, const TerminalContext& context,
                   std::ostream& out, std::ostream& err) {
    const std::string& exe = context.exeName;
    if (args.size() != 2) {
        err << exe << ": --send needs exactly one command text, such as '[open(\"/path/x.evt\")]'\n\n"
            << UsageText(exe);
        return kExitUsage;
    }
    const std::optional<std::string> path = ShellChannelPath(exe);
    if (!path) {
        err << exe << ": no private runtime folder for reaching a running " << exe << '\n';
        return kExitFileError;
    }
    switch (ShellSendCommand(*path, exe, args[1])) {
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
    return kExitFileError;
}
