#pragma once

#include <iosfwd>
#include <string>

#include "app/terminal/listing.h"

// yorvel32 --notify [FILE] [--days N]: what --list would show, and the events missed since the
// last reminder, told in one desktop notification. Its default action opens the file in the
// window. Exit 0 once the notification has ended, or at once when there is nothing to tell;
// without a session bus or a notification service, the listing on out instead. A bad file or
// option is reported as --list reports it. The day counts as told (Last Reminded) once the
// service took the notification, or the listing went to a terminal.
//
// When the file is kept in step with a calendar server, one sync (exePath --sync FILE) runs
// first, so that an event added on a phone is told too: within syncMilliseconds or it is ended,
// with nothing on its input (the secret store's password or none: nobody is asked at login) and
// its output dropped. Whatever its end, the notification follows.
struct NotifySetup {
    std::string exePath;      // where the modules are looked for
    std::string openProgram;  // run as "openProgram -- FILE" by the default action
    int waitMilliseconds = 3 * 60 * 1000;      // for the notification to end
    int serviceMilliseconds = 30 * 1000;       // for the notification service to come up
    int busMilliseconds = 3 * 1000;            // for the session bus to answer at all
    int callMilliseconds = 10 * 1000;          // for each reply on the bus
    int syncMilliseconds = 5 * 1000;           // for the sync with the calendar server before
    bool outIsTerminal = false;                // out reaches someone who reads it

    // This executable for both; out is standard output.
    static NotifySetup ForThisProgram();
};

int RunNotify(const ProgramArguments& options, const TerminalContext& context,
              const NotifySetup& setup, std::ostream& out, std::ostream& err);
