#pragma once

#include <ctime>
#include <functional>
#include <iosfwd>

#include "app/terminal/arguments.h"
#include "model/datecode.h"

// yorvel32 --notify --daily [FILE] [--days N]: what --notify tells, then again at each new
// local day for as long as the session lasts. The waiting process is this executable alone:
// each telling is a child `yorvel32 --notify`, which loads the notification module, keeps the
// missed-events rule and Last Reminded, and reads the file and the settings afresh. Between
// tellings it sleeps on one absolute timer at the next local midnight, which a suspend past
// midnight and a change of the clock end too. It ends when the session bus hangs up, on
// SIGTERM, SIGHUP or SIGINT, and when a change of the autostart folder leaves no entry with
// --daily in force. A second one of the same user exits 0 at once.

// Why a wait ended.
enum class DailyWake {
    midnight,       // the time waited for came
    clockSet,       // the clock was set (or the machine resumed): the time is another
    zoneChanged,    // the local time zone may have changed
    choiceChanged,  // the autostart entries changed
    ended,          // the session ended, or a signal asked us to
};

// The clock of the waiting loop: the real one waits on a timerfd, a test's one follows a script.
class DailyClock {
public:
    virtual ~DailyClock() = default;
    virtual std::time_t Now() = 0;
    // Sleeps until the realtime clock reaches when, or until something else ends the wait.
    virtual DailyWake WaitUntil(std::time_t when) = 0;
};

struct DailyHooks {
    std::function<void(DateCode today)> tell;
    std::function<bool()> stillChosen;  // the user's choice still starts the daily reminder
};

// Tells today at once, then each local day later than any told so far (a clock set back
// tells nothing again), until the clock reports the end or the choice is no longer made.
void RunDailyLoop(DailyClock& clock, const DailyHooks& hooks);

int RunDailyNotify(const ProgramArguments& options, const TerminalContext& context, std::ostream& out,
                   std::ostream& err);
