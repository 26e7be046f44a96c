#include "app/terminal/notify.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <sstream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/terminal/module.h"
#include "app/terminal/notifybus.h"
#include "app/terminal/notifymodule.h"
#include "app/terminal/notifytext.h"
#include "app/terminal/syncmodule.h"
#include "model/missed.h"
#include "platform/core/path.h"
#include "platform/core/profile.h"
#include "platform/core/profileedit.h"
#include "platform/core/profiletext.h"
#include "platform/core/settingskeys.h"

extern char** environ;

namespace {

// Nothing before today is missed any more; a date in the future (the clock went back) is put
// right too. A failed write leaves the old day, which at worst tells the same events again.
void MarkTold(const std::string& profilePath, DateCode today) noexcept {
    try {
        CProfileEdit edit;
        edit.WriteInt(settings::kEventCodes, settings::kLastReminded, today);
        edit.Apply(profilePath);
    } catch (...) {
    }
}

struct Told {
    const std::string& profilePath;
    DateCode today;
};

int Send(const NotifySetup& setup, const NotificationText& text, Told& told, std::string& error) {
    // Loading Qt to learn that no bus answers would be wasted, and Qt's own connection to a
    // bus that never speaks would not end.
    const BusProbe probe = ProbeSessionBus(setup.busMilliseconds);
    if (probe.answer == BusAnswer::absent || probe.answer == BusAnswer::silent) {
        error = probe.why;
        return kNotifyFailed;
    }
    auto entry = reinterpret_cast<NotifyEntry>(
        LoadModuleEntry(setup.exePath, kNotifyModuleName, "notification module", kNotifyModuleEntry, error));
    if (!entry) return kNotifyFailed;
    const std::string body = text.Body(), markupBody = text.MarkupBody();
    const NotifyRequest request{"Yorvel", "yorvel32", text.summary.c_str(), body.c_str(),
                                markupBody.c_str(), "Open", setup.waitMilliseconds,
                                setup.serviceMilliseconds, setup.callMilliseconds,
                                [](void* context) {
                                    const Told& t = *static_cast<Told*>(context);
                                    MarkTold(t.profilePath, t.today);
                                },
                                &told};
    char message[kNotifyErrorSize] = "";
    const int outcome = entry(&request, message, kNotifyErrorSize);
    error = message;
    return outcome;
}

// The program with these arguments and none of our streams: a caller reading our output would
// wait until the child ended. In a session of its own when it is to outlive this process.
// An errno value, or 0 with *pid set.
int SpawnQuiet(const std::string& program, std::vector<std::string> arguments, bool ownSession, pid_t* pid) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_init(&attributes);
    if (ownSession) posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    std::string name = program;
    std::vector<char*> argv{name.data()};
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int result = ::posix_spawn(pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return result;
}

// The window on the file, in a session of its own so that it outlives this process.
bool OpenInWindow(const std::string& program, const std::string& file, std::string& error) {
    pid_t pid = 0;
    const int result = SpawnQuiet(program, {"--", file}, true, &pid);
    if (result != 0) error = std::strerror(result);
    return result == 0;
}

// Whether the settings give the file a calendar server: a section of the sync's naming that holds
// the file's full path. The sync itself checks the rest; this spares a start of it (tens of
// milliseconds, loading its module) at each login of a user who has no server.
bool HasCalendarServer(const std::string& profilePath, const std::string& fullPath) {
    std::string data;
    if (!CProfileText::ReadFile(profilePath, data)) return false;
    const CProfileText text(data);
    for (const std::string& section : text.SectionNames(settings::kCalendarServerHead))
        if (text.LookUp(section, settings::kCalendarServerFile) == fullPath) return true;
    return false;
}

// The sync run as this program's terminal form, waited for up to limit and ended past it. Only
// a program with the sync module is run: any other would not understand --sync.
void SyncFirst(const std::string& program, const std::string& file, std::chrono::milliseconds limit) {
    if (!HasModule(program, kSyncModuleName)) return;
    pid_t pid = 0;
    if (SpawnQuiet(program, {"--sync", file}, false, &pid) != 0) return;
    // A sync of a few events takes tens of milliseconds: a short poll costs nothing noticeable.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) return;
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Its file is written through a temporary renamed into place: an end at any moment leaves
    // the event file whole.
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

NotifySetup NotifySetup::ForThisProgram() {
    const std::string exe = AfxExecutablePath();
    NotifySetup setup{exe, exe};
    setup.outIsTerminal = ::isatty(STDOUT_FILENO) == 1;
    return setup;
}

int RunNotify(const ProgramArguments& options, const TerminalContext& context,
              const NotifySetup& setup, std::ostream& out, std::ostream& err) {
    if (const ChosenEventFile chosen = ChooseEventFile(options.file, context);
        !chosen.fullPath.empty() && HasCalendarServer(context.profilePath, chosen.fullPath))
        SyncFirst(setup.exePath, chosen.fullPath, std::chrono::milliseconds(setup.syncMilliseconds));
    const DateCode lastReminded =
        GetPrivateProfileInt(settings::kEventCodes, settings::kLastReminded, 0, context.profilePath);
    std::ostringstream listing;
    bool read = false;
    DateCode today = 0;
    std::string file;
    NotificationText text;
    const int status = RunListing(options, context, listing, err, [&](const ListedEvents& events) {
        read = true;
        today = events.today;
        file = events.fullPath;
        const MissedWindow window = MissedDays(events.today, lastReminded, events.warningDays);
        text = BuildNotificationText(events.rows,
                                     MissedOccurrences(events.list, events.turnedAway, window),
                                     window, events.today, events.warningDays, events.showAll);
    });
    if (!read) return status;

    if (text.empty()) {
        MarkTold(context.profilePath, today);  // nothing was missed
        return kExitOk;
    }

    std::string error;
    Told told{context.profilePath, today};
    const int outcome = Send(setup, text, told, error);
    if (outcome == kNotifyFailed) {
        err << context.exeName << ": cannot show a notification (" << error
            << "); listing the events instead\n";
        out << listing.str();
        if (text.missedLines > 0) {
            out << '\n';
            for (std::size_t i = 0; i < text.missedLines; ++i) out << text.lines[i] << '\n';
        }
        out.flush();
        if (!out) return kExitFileError;
        // A pipe or a file may be read by nobody (at login, a journal or /dev/null): the missed
        // events are then told again next time rather than lost.
        if (setup.outIsTerminal) MarkTold(context.profilePath, today);
        return kExitOk;
    }
    if (outcome == kNotifyActivated && !OpenInWindow(setup.openProgram, file, error)) {
        err << context.exeName << ": cannot start " << setup.openProgram << ": " << error << '\n';
        return kExitFileError;
    }
    return kExitOk;
}
