#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/eventlist.h"
#include "model/upcoming.h"

// The terminal side of the program: a listing of the upcoming events for login scripts and
// machines without a display, plus --help and --version.
//
//   yorvel32 --list [FILE] [--days N] [--all] [--tsv]
//
// The program's own options may stand anywhere on the command line; "--" ends them. Without
// FILE the last file of the settings file is listed; the warning days and the show-all switch
// come from the settings file unless --days or --all say otherwise. The listing reads only: it
// never writes a setting.

inline constexpr int kExitOk = 0;
inline constexpr int kExitFileError = 1;
inline constexpr int kExitUsage = 2;

struct TerminalContext {
    std::string exeName;      // for messages: "yorvel32"
    std::string profilePath;  // the settings file
    std::string exePath = {}; // the running executable, for the autostart entry
};

// What the command line asks for once the program's own options are taken out.
struct ProgramArguments {
    enum class Action { window, list, notify, send, help, version, atLogin, usageError,
                        importEvents, exportICalendar };
    Action action = Action::window;
    std::optional<std::string> file;       // --list, --import, --export-ics: the event file
    std::optional<int> days;               // --days N
    bool all = false;                      // --all
    bool tsv = false;                      // --tsv
    std::optional<std::string> sendText;   // --send TEXT
    std::optional<std::string> atLogin;    // --at-login [off|notify|window]; empty: print it
    std::optional<std::string> importSource;  // --import SOURCE
    std::vector<std::string> windowArgs;   // everything else, in order, for the window
    std::string usageError;                // usageError: the one line to show
};

ProgramArguments ParseProgramArguments(const std::vector<std::string>& args);

// args are the arguments after the program's name. Returns the exit status when they ask for
// a terminal command, nullopt when they are for the window program; windowArgs (when given)
// then receives the arguments meant for the window's command line.
std::optional<int> RunTerminalCommand(const std::vector<std::string>& args,
                                      const TerminalContext& context, std::ostream& out,
                                      std::ostream& err,
                                      std::vector<std::string>* windowArgs = nullptr);

// What a listing read, for a caller that tells it another way too (--notify).
struct ListedEvents {
    DateCode today;
    std::int32_t warningDays;
    bool showAll;
    std::string fullPath;  // the file read; empty when there was none
    const CEventList& list;
    const std::vector<UpcomingRow>& rows;
    const std::vector<CEventList::NewEvent>& turnedAway;  // passed alarms reading dropped
};
using ListingHook = std::function<void(const ListedEvents&)>;

// The listing of what the window would show: file, or the last file when none is named.
// hook, when given, sees what was read once the file has been read without an error.
int RunListing(const ProgramArguments& options, const TerminalContext& context,
               std::ostream& out, std::ostream& err, const ListingHook& hook = {});

// A stored text made fit for a terminal or a notification: UTF-8, no control characters.
std::string Printable(std::string_view stored);

// --at-login: the choice printed (value empty) or made.
int RunAtLoginCommand(const std::string& value, const TerminalContext& context, std::ostream& out,
                      std::ostream& err);

std::string UsageText(const std::string& exeName);

// The file's events added to list, or the message the window would show for it, naming the
// file once: the file-error texts put its path where their wording wants it, the others get
// it in front.
std::optional<std::string> LoadEvents(const std::string& path, CEventList& list);

// The end of a command that wrote to out: a failed write of the output (a full disk, a pipe
// whose reader has gone) is an error too.
int Finish(std::ostream& out, std::ostream& err, const TerminalContext& context);
