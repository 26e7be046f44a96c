/*
 * Decides what one start of the program does, in a fixed order. A terminal command that yields an
 * exit status ends the run; otherwise windowArgs goes on to the display check, then to a window
 * already running, and last to the window module. Without a reachable display the events are
 * listed instead.
 */
#include <iostream>
#include <string>
#include <vector>

#include "app/terminal/arguments.h"
#include "app/terminal/displayprobe.h"
#include "app/terminal/listing.h"
#include "app/terminal/shellsend.h"
#include "app/terminal/windowmodule.h"
#include "platform/core/commandline.h"
#include "platform/core/path.h"
#include "platform/core/profile.h"

namespace {

// Taken from the executable itself, as the window program does, so a link under another
// name still finds the same settings.
std::string ExecutableBaseName(const std::string& exePath, const char* argv0) {
    return AfxExeBaseName(!exePath.empty() ? exePath : argv0 ? argv0 : "");
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const std::string exePath = AfxExecutablePath();
    TerminalContext context;
    context.exeName = ExecutableBaseName(exePath, argc > 0 ? argv[0] : nullptr);
    // The settings path is derived from the base name, so exeName must be set first.
    context.profilePath = AfxProfilePathForExe(context.exeName);
    context.exePath = exePath;

    std::vector<std::string> windowArgs;
    if (auto status = RunTerminalCommand(args, context, std::cout, std::cerr, &windowArgs))
        return *status;

    if (!IsDisplayReachable(windowArgs)) {
        std::cerr << context.exeName
                  << ": no display to open the window on (no Wayland or X11 server answers); "
                     "listing the events instead\n";
        ProgramArguments listing;
        listing.action = ProgramArguments::Action::list;
        // Only the file name is taken over from the window arguments; days and all stay unset, so
        // RunListing uses the settings file's values.
        CCommandLineInfo info;
        ParseCommandLine(info, windowArgs);
        if (!info.m_strFileName.empty()) listing.file = info.m_strFileName;
        return RunListing(listing, context, std::cout, std::cerr);
    }
    // Before the module: a request handed to the running window never loads Qt.
    if (auto status = HandOverToRunningWindow(windowArgs, context, std::cerr))
        return *status;
    return RunWindowModule(exePath, context.exeName, argc > 0 ? argv[0] : nullptr, windowArgs,
                           std::cerr);
}
