#include "app/terminal/daily.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <poll.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/terminal/atlogin.h"
#include "app/terminal/descriptor.h"
#include "app/terminal/notify.h"
#include "app/terminal/notifybus.h"
#include "platform/core/shellchannel.h"

extern char** environ;

namespace {

constexpr const char* kZoneFile = "/etc/localtime";
constexpr const char* kZoneFolder = "/etc";
constexpr const char* kZoneName = "localtime";
constexpr int kBusMilliseconds = 3 * 1000;

DateCode LocalDay(std::time_t when) {
    std::tm local{};
    if (localtime_r(&when, &local) == nullptr) return 0;
    return MakeDateCode(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

// The real clock: one absolute CLOCK_REALTIME timer that a set clock cancels, beside the
// session bus, the signals and the watches of the autostart folder and of the time zone. Each
// of them wakes the process only when something happens to it.
class TimerfdClock final : public DailyClock {
public:
    TimerfdClock(int busFd, int signalFd, const std::string& autostartDir)
        : m_timer(::timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC)),
          m_watches(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)),
          m_busFd(busFd),
          m_signalFd(signalFd) {
        // Writing the entry renames a new file into place; a removed folder is a change too.
        m_autostartWd = ::inotify_add_watch(m_watches.get(), autostartDir.c_str(),
                                            IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM |
                                                IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
        // A new zone replaces the link /etc/localtime (timedatectl) or writes the file it
        // leads to; a TZ of the environment stays as it is, and a wake for it costs a tzset.
        m_zoneFolderWd = ::inotify_add_watch(m_watches.get(), kZoneFolder,
                                             IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM | IN_ONLYDIR);
        WatchZoneFile();
    }

    bool ready() const { return m_timer.get() >= 0 && m_watches.get() >= 0; }

    std::time_t Now() override { return std::time(nullptr); }

    DailyWake WaitUntil(std::time_t when) override {
        itimerspec at{};
        at.it_value.tv_sec = when;
        if (::timerfd_settime(m_timer.get(), TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &at, nullptr) != 0)
            return DailyWake::ended;
        for (;;) {
            if (m_choicePending) {
                m_choicePending = false;
                return DailyWake::choiceChanged;
            }
            pollfd fds[] = {{m_timer.get(), POLLIN, 0},
                            {m_signalFd, POLLIN, 0},
                            {m_watches.get(), POLLIN, 0},
                            {m_busFd, POLLIN, 0}};
            if (::poll(fds, std::size(fds), -1) < 0) {
                if (errno == EINTR) continue;
                return DailyWake::ended;
            }
            if (fds[0].revents) {
                std::uint64_t expirations = 0;
                if (::read(m_timer.get(), &expirations, sizeof expirations) < 0)
                    return errno == ECANCELED ? DailyWake::clockSet : DailyWake::ended;
                return DailyWake::midnight;
            }
            if (fds[1].revents && !TakeSignals()) return DailyWake::ended;
            if (fds[3].revents && !DrainBus()) return DailyWake::ended;
            if (fds[2].revents) {
                const bool zone = TakeWatchEvents();
                if (zone) return DailyWake::zoneChanged;
            }
        }
    }

private:
    void WatchZoneFile() {
        m_zoneFileWd = ::inotify_add_watch(m_watches.get(), kZoneFile, IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF);
    }

    // False when a signal asks us to end; a child's end is only reaped.
    bool TakeSignals() {
        signalfd_siginfo info{};
        while (::read(m_signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
            if (info.ssi_signo != SIGCHLD) return false;
            while (::waitpid(-1, nullptr, WNOHANG) > 0) {
            }
        }
        return true;
    }

    // Whatever the bus sends (the answer to Hello, the name it gave us) is read and dropped;
    // false once it has hung up.
    bool DrainBus() {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::recv(m_busFd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) continue;
            if (n < 0 && errno == EINTR) continue;
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    }

    // True when the zone may have changed; a change of the autostart folder is kept for the
    // next wait.
    bool TakeWatchEvents() {
        alignas(inotify_event) char buffer[4096];
        bool zone = false;
        for (;;) {
            const ssize_t n = ::read(m_watches.get(), buffer, sizeof buffer);
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->wd == m_autostartWd)
                    m_choicePending = true;
                else if (event->wd == m_zoneFileWd)
                    zone = true;
                else if (event->wd == m_zoneFolderWd && event->len > 0 && std::strcmp(event->name, kZoneName) == 0)
                    zone = true;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        if (zone) WatchZoneFile();  // the link may lead to another file now
        return zone;
    }

    Descriptor m_timer, m_watches;
    int m_busFd, m_signalFd;
    int m_autostartWd = -1, m_zoneFolderWd = -1, m_zoneFileWd = -1;
    bool m_choicePending = false;
};

// `exe --notify [--days N] [-- FILE]` with the signals as a new program has them; not waited
// for, so that a notification still shown holds up nothing (its end is reaped on SIGCHLD).
void StartTelling(const std::string& exe, const ProgramArguments& options, std::ostream& err,
                  const std::string& exeName) {
    std::vector<std::string> args{exe, "--notify"};
    if (options.days) args.insert(args.end(), {"--days", std::to_string(*options.days)});
    if (options.file) args.insert(args.end(), {"--", *options.file});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    const int result = ::posix_spawn(&pid, exe.c_str(), nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (result != 0) err << exeName << ": cannot start " << exe << ": " << std::strerror(result) << std::endl;
}

}  // namespace

void RunDailyLoop(DailyClock& clock, const DailyHooks& hooks) {
    DateCode told = LocalDay(clock.Now());
    hooks.tell(told);
    for (;;) {
        const std::time_t now = clock.Now();
        switch (clock.WaitUntil(now + SecondsToNextLocalMidnight(now))) {
        case DailyWake::ended:
            return;
        case DailyWake::choiceChanged:
            if (!hooks.stillChosen()) return;
            break;
        case DailyWake::midnight:
        case DailyWake::clockSet:
        case DailyWake::zoneChanged: {
            ::tzset();  // the C library reads the zone again only when asked
            const DateCode today = LocalDay(clock.Now());
            if (today > told) {
                told = today;
                hooks.tell(today);
            }
            break;
        }
        }
    }
}

int RunDailyNotify(const ProgramArguments& options, const TerminalContext& context, std::ostream& out,
                   std::ostream& err) {
    const std::optional<std::string> lockPath = ShellChannelPath(context.exeName + "-daily");
    bool held = false;
    const Descriptor lock(lockPath ? ShellTakeLock(*lockPath, held) : -1);
    if (held) {
        out << context.exeName << ": a daily reminder of yours is running already\n";
        return FinishOutput(out, err, context);
    }
    if (lock.get() < 0) {
        err << context.exeName << ": cannot make the daily reminder's lock in the runtime folder\n";
        return kExitFileError;
    }
    const Descriptor bus(ConnectSessionBus(kBusMilliseconds));
    if (bus.get() < 0) {
        // No session to last for: this one telling is all.
        err << context.exeName << ": no session bus to stay for; telling once\n";
        return RunNotify(options, context, NotifySetup::ForThisProgram(), out, err);
    }
    sigset_t signals;
    sigemptyset(&signals);
    for (int s : {SIGTERM, SIGHUP, SIGINT, SIGCHLD}) sigaddset(&signals, s);
    ::sigprocmask(SIG_BLOCK, &signals, nullptr);
    const Descriptor signalFd(::signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK));
    const AutostartPlaces places = AutostartPlacesFromEnvironment();
    TimerfdClock clock(bus.get(), signalFd.get(), places.userDir.string());
    if (signalFd.get() < 0 || !clock.ready()) {
        err << context.exeName << ": cannot wait for the next day: " << std::strerror(errno) << '\n';
        return kExitFileError;
    }
    const std::string exe = context.exePath.empty() ? NotifySetup::ForThisProgram().exePath : context.exePath;
    RunDailyLoop(clock, {[&](DateCode) { StartTelling(exe, options, err, context.exeName); },
                         [&] { return ReadAtLoginDaily(places); }});
    return kExitOk;
}
