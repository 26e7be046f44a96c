/*
 * Turns the words of the command line into one action with its values, then runs that action or
 * hands the remaining words to the window. Parsing goes in two steps: a loop over the words fills
 * in the options, and a chain of checks then refuses combinations that conflict and picks the
 * action. A mistake in either step comes back as an ordinary result whose action is usageError, so
 * the dispatcher prints it like any other outcome. The dispatcher maps each action to a runner and
 * returns its exit status; no status means that the window should start.
 */
#include "app/terminal/arguments.h"

#include <charconv>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ostream>

#include "app/terminal/atlogin.h"
#include "app/terminal/daily.h"
#include "app/terminal/interchangecommand.h"
#include "app/terminal/listing.h"
#include "app/terminal/notify.h"
#include "app/terminal/shellsend.h"
#include "app/terminal/synccommand.h"

namespace {

// A whole number of days from today on; a count below 0 looks back and lists nothing.
std::optional<std::int32_t> ParseDays(const std::string& text) {
    // One leading plus is taken off here because from_chars accepts a minus but no plus. "+7"
    // gives 7, while "+-7" becomes "-7" and is refused below as negative.
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    std::int32_t value = 0;
    const char* end = digits.data() + digits.size();
    // from_chars skips no blanks and stops at the first character that is no digit, so "7x" leaves
    // ptr short of end and is refused. A number too large for 32 bits, such as 2147483648, sets ec
    // instead.
    auto [ptr, ec] = std::from_chars(digits.data(), end, value);
    if (digits.empty() || ec != std::errc() || ptr != end || value < 0) return std::nullopt;
    return value;
}

// Starts from a fresh result, so the options read before the mistake are dropped and a caller sees
// only the action and the message.
ProgramArguments UsageError(std::string message) {
    ProgramArguments result;
    result.action = ProgramArguments::Action::usageError;
    result.usageError = std::move(message);
    return result;
}

}  // namespace

// The loop records what was asked and returns at once on a word it cannot accept. Combinations are
// judged after it, when all the words are known, so the order of the options does not matter.
ProgramArguments ParseProgramArguments(const std::vector<std::string>& args) {
    ProgramArguments result;
    bool list = false, notify = false, help = false, version = false;
    bool exportICalendar = false, sync = false;
    // Kept as text for the message: "--tsv --days 3" without a command complains about --tsv. With
    // --notify these options pass as well, since the complaint comes only when no command was
    // chosen.
    const char* listOnly = nullptr;  // the first option that needs --list
    struct Positional {
        // Points into args, which outlives this local list, so no text is copied until the action
        // is known.
        const std::string* text;
        // Tells a file name such as "-odd.evt" given after "--" from an option of the same
        // spelling; both later loops over the list depend on it.
        bool afterDashes;
    };
    std::vector<Positional> positional;
    bool endOfOptions = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (endOfOptions) {
            positional.push_back({&arg, true});
        } else if (arg == "--") {
            endOfOptions = true;
        } else if (arg == "-h" || arg == "--help") {
            help = true;
        } else if (arg == "-V" || arg == "--version") {
            version = true;
        } else if (arg == "--list") {
            list = true;
        } else if (arg == "--notify") {
            notify = true;
        } else if (arg == "--daily") {
            result.daily = true;
        } else if (arg == "--send" || arg.starts_with("--send=")) {
            // Only a missing next word is an error. Whatever follows is taken as the text, even
            // when it looks like an option: "--send --list" sends "--list". The form "--send="
            // gives an empty text, which still counts as given.
            if (arg == "--send" && i + 1 == args.size())
                return UsageError("--send needs a command text, such as '[open(\"/path/x.evt\")]'");
            result.sendText = arg == "--send" ? args[++i] : arg.substr(7);
        } else if (arg == "--at-login" || arg.starts_with("--at-login=")) {
            std::string value = arg == "--at-login" ? "" : arg.substr(11);
            // The value is optional, so the next word is taken unless it starts with a dash. In
            // "--at-login notify" the word is consumed; in "--at-login --help" it stays an option
            // of its own.
            if (arg == "--at-login" && i + 1 < args.size() && !args[i + 1].starts_with("-"))
                value = args[++i];
            // An empty value means print the choice and passes. Any other must be a known word,
            // and RunAtLoginCommand relies on this check when it converts the word without
            // testing.
            if (!value.empty() && !AtLoginChoiceFromName(value))
                return UsageError("--at-login takes off, notify or window, not '" + value + "'");
            result.atLogin = value;
        } else if (arg == "--import" || arg.starts_with("--import=")) {
            if (arg == "--import" && i + 1 == args.size())
                return UsageError("--import needs an address book or a calendar to read");
            result.importSource = arg == "--import" ? args[++i] : arg.substr(9);
        } else if (arg == "--export-ics") {
            exportICalendar = true;
        } else if (arg == "--sync") {
            sync = true;
        } else if (arg == "--server" || arg.starts_with("--server=")) {
            // The value is an address or "off"; anything else after it is the event file.
            std::string value = arg == "--server" ? "" : arg.substr(9);
            // Only "off" or a word containing "://" is consumed. "--server work.evt" therefore
            // leaves work.evt as the event file and the value empty, which asks for the setting to
            // be printed.
            if (arg == "--server" && i + 1 < args.size() &&
                (args[i + 1] == "off" || args[i + 1].find("://") != std::string::npos))
                value = args[++i];
            result.server = value;
        } else if (arg == "--contacts" || arg.starts_with("--contacts=")) {
            std::string value = arg == "--contacts" ? "" : arg.substr(11);
            // Only the exact words on and off are consumed, so any other next word is left to be
            // the event file. A file really named "on" can be given as "--contacts -- on".
            if (arg == "--contacts" && i + 1 < args.size() && (args[i + 1] == "on" || args[i + 1] == "off"))
                value = args[++i];
            // Can fail only for the form with an equals sign, as the separate form above takes
            // nothing but on or off.
            if (!value.empty() && value != "on" && value != "off")
                return UsageError("--contacts takes on or off, not '" + value + "'");
            result.contacts = value;
        } else if (arg == "--user" || arg.starts_with("--user=")) {
            if (arg == "--user" && i + 1 == args.size()) return UsageError("--user needs a user name");
            result.user = arg == "--user" ? args[++i] : arg.substr(7);
        } else if (arg == "--all") {
            result.all = true;
            if (!listOnly) listOnly = "--all";
        } else if (arg == "--tsv") {
            result.tsv = true;
            if (!listOnly) listOnly = "--tsv";
        } else if (arg == "--days" || arg.starts_with("--days=")) {
            std::string value;
            if (arg == "--days") {
                if (i + 1 == args.size()) return UsageError("--days needs a number of days");
                // Taken even when it starts with a dash, so "--days -3" is answered with the
                // message about whole numbers and not as an unknown option.
                value = args[++i];
            } else {
                value = arg.substr(7);
            }
            const auto days = ParseDays(value);
            if (!days) return UsageError("--days needs a whole number of 0 or more, not '" + value + "'");
            result.days = *days;
            if (!listOnly) listOnly = "--days";
        } else if (arg == "--bench-startup" || arg == "--bench-bare-window" || arg == "--bench-close") {
            // Hidden: the window module's own, for the start-up benchmark.
            positional.push_back({&arg, false});
        } else if (arg.starts_with("--")) {
            // Long options are refused here at once, even beside --help. Words with a single dash
            // are kept, because whether they are allowed depends on the action.
            return UsageError("unknown option '" + arg + "'");
        } else {
            // Files and the window's own flags ("-p", "/p", ...).
            positional.push_back({&arg, false});
        }
    }

    using Action = ProgramArguments::Action;
    // Tested before the action is chosen, so "--daily" alone does not quietly open the window.
    // Help and version are let through, since they ignore the other options.
    if (result.daily && !notify && !help && !version) return UsageError("--daily goes with --notify");
    // The order of this chain is the order of precedence: help wins over version, and both win
    // over the conflicts tested below.
    if (help) {
        result.action = Action::help;
    } else if (version) {
        result.action = Action::version;
    } else if (result.atLogin) {
        if (list || notify || listOnly || result.sendText || !positional.empty())
            return UsageError("--at-login goes with nothing else");
        result.action = Action::atLogin;
    } else if (result.sendText) {
        if (list || notify || listOnly || !positional.empty())
            return UsageError("--send takes one command text and nothing else");
        result.action = Action::send;
    } else if (result.user && (!result.server || result.server->empty() || *result.server == "off") &&
               !(result.importSource && IsServerAddress(*result.importSource))) {
        // A user name makes sense only with an address to log in to. "--server off --user ann" and
        // "--user ann" alone both end here, and so does an import from a local file.
        return UsageError("--user goes with --server URL or --import URL");
    } else if ((result.server || sync || result.contacts) &&
               (list || notify || listOnly || result.importSource || exportICalendar ||
                int(result.server.has_value()) + int(sync) + int(result.contacts.has_value()) > 1)) {
        // The condition also counts how many of the three were given, so "--server --sync" makes 2
        // and is refused. The message names the first of them in the order server, sync, contacts.
        return UsageError(result.server ? "--server takes an address, a user name and an event file, nothing else"
                          : sync        ? "--sync takes an event file and nothing else"
                                        : "--contacts takes on or off and an event file, nothing else");
    } else if ((result.importSource || exportICalendar) &&
               (list || notify || listOnly || (result.importSource && exportICalendar))) {
        return UsageError(result.importSource ? "--import takes a source and an event file, nothing else"
                                              : "--export-ics takes an event file and nothing else");
    } else if (list && notify) {
        return UsageError("--list and --notify do not go together");
    } else if (list || notify || result.importSource || exportICalendar || result.server || sync || result.contacts) {
        for (const Positional& p : positional) {
            // A terminal command has no use for the window's flags, so "-p" is an error here. A
            // lone "-" has size 1 and passes as a file name, as does a dashed word given after
            // "--".
            if (!p.afterDashes && p.text->size() > 1 && p.text->front() == '-')
                return UsageError("unknown option '" + *p.text + "'");
            // The file is set by the first positional word, so finding it set means this is the
            // second.
            if (result.file) return UsageError("only one event file can be listed");
            result.file = *p.text;
        }
        // The checks above leave exactly one of the seven commands set, so the order of these
        // tests decides nothing and the last case needs no test of its own. A new command must be
        // added both to those checks and here.
        result.action = notify ? Action::notify : list ? Action::list
                      : result.importSource ? Action::importEvents : exportICalendar ? Action::exportICalendar
                      : result.server ? Action::server : result.contacts ? Action::contacts : Action::sync;
    } else if (listOnly) {
        return UsageError(std::string(listOnly) + " goes with --list");
    } else {
        // The window's own parser hears "--" too: after it, "-odd.evt" and "/top.evt" are
        // file names there as well.
        bool dashesPassed = false;
        // The "--" is put back once, just before the first word that followed it: "a.evt --
        // -odd.evt" is passed on in that same form. A "--" with nothing after it is dropped.
        for (const Positional& p : positional) {
            if (p.afterDashes && !dashesPassed) {
                result.windowArgs.push_back("--");
                dashesPassed = true;
            }
            result.windowArgs.push_back(*p.text);
        }
        result.action = Action::window;
    }
    return result;
}

// The comparison is case-sensitive and knows two schemes only. The test for the value of --server
// is wider, as it accepts any word containing "://".
bool IsServerAddress(const std::string& source) {
    return source.starts_with("https://") || source.starts_with("http://");
}

// The text is kept by hand, so a change to the options in ParseProgramArguments needs one here
// too. The benchmark options are left out on purpose, being hidden.
std::string UsageText(const std::string& exeName) {
    return "Usage: " + exeName + " [FILE]\n"
           "       " + exeName + " --list [FILE] [--days N] [--all] [--tsv]\n"
           "       " + exeName + " --notify [--daily] [FILE] [--days N]\n"
           "       " + exeName + " --send TEXT\n"
           "       " + exeName + " /p FILE\n"
           "       " + exeName + " --at-login [off|notify|window]\n"
           "       " + exeName + " --import SOURCE [--user NAME] [FILE]\n"
           "       " + exeName + " --export-ics [FILE]\n"
           "       " + exeName + " --server [URL [--user NAME] | off] [FILE]\n"
           "       " + exeName + " --sync [FILE]\n"
           "       " + exeName + " --contacts [on|off] [FILE]\n"
           "\n"
           "A reminder of birthdays, anniversaries, alarms and annual events. Without\n"
           "--list the window opens and shows FILE, or else the event file used last.\n"
           "When a window of yours is already running, FILE goes to it instead and it\n"
           "comes to the front.\n"
           "\n"
           "  --list          print today's date and the events due within the warning\n"
           "                  days of FILE, or of the event file used last\n"
           "  --days N        with --list: the next N days (0: today) instead of the\n"
           "                  warning days\n"
           "  --all           with --list: every event\n"
           "  --tsv           with --list: the date line, then one line per event with\n"
           "                  its columns separated by tabs, the kind last\n"
           "  --notify        tell the same events, and those missed since the last\n"
           "                  --notify, in a desktop notification\n"
           "  --daily         with --notify: stay and tell again at each new day (after a\n"
           "                  suspend too) until the session ends or At Login is no longer\n"
           "                  notify; one per user\n"
           "  --send TEXT     hand a command such as [open(\"/path/x.evt\")] to the\n"
           "                  running window\n"
           "  /p FILE, /pt FILE PRINTER DRIVER PORT\n"
           "                  open FILE without a window, print nothing, end\n"
           "  /dde, /Embedding, /Automation\n"
           "                  accepted and ignored\n"
           "  --at-login [WORD]\n"
           "                  print what happens at login: off, notify (a notification of\n"
           "                  the events due, then one each day: --notify --daily) or\n"
           "                  window; with one of these words, set it\n"
           "  --import SOURCE [FILE]\n"
           "                  add the birthdays and anniversaries of an address book\n"
           "                  (vCard) or the events of a calendar (iCalendar) to FILE, or\n"
           "                  to the event file used last; a missing FILE is made new;\n"
           "                  SOURCE may be an address book's or a server's https://\n"
           "                  address, read once (--user NAME: the password is asked for)\n"
           "  --export-ics [FILE]\n"
           "                  print the events of FILE, or of the event file used last,\n"
           "                  as an iCalendar calendar\n"
           "  --server URL [--user NAME] [FILE]\n"
           "                  keep FILE's events in step with a calendar on a CalDAV\n"
           "                  server: the one URL names, or a new one named after FILE;\n"
           "                  the password is read from standard input, or asked for,\n"
           "                  and kept in the desktop's secret store\n"
           "  --server off [FILE]\n"
           "                  forget FILE's server and its password\n"
           "  --server [FILE] print FILE's server\n"
           "  --sync [FILE]   send FILE's changes to its server and take the server's\n"
           "                  into FILE, once\n"
           "  --contacts [on|off] [FILE]\n"
           "                  whether each --sync also takes the birthdays and\n"
           "                  anniversaries of the address books of FILE's server account\n"
           "                  into FILE; alone, print the choice and the address books\n"
           "  -h, --help      show this help\n"
           "  -V, --version   show the version\n"
           "  --              end of the options: every argument after it is a file name\n"
           "\n"
           "More in the manual: man " + exeName + "\n";
}

int FinishOutput(std::ostream& out, std::ostream& err, const TerminalContext& context) {
    // Cleared so that an old error is not reported as the reason. If a write failed before this
    // call, the flush does nothing, errno stays 0 and the message gives no reason.
    errno = 0;
    out.flush();
    if (out) return kExitOk;
    // Saved before anything is written to err, because those writes may change errno.
    const int error = errno;
    err << context.exeName << ": write error";
    if (error != 0) err << ": " << std::strerror(error);
    err << '\n';
    return kExitFileError;
}

int RunAtLoginCommand(const std::string& value, const TerminalContext& context, std::ostream& out,
                      std::ostream& err) {
    const AutostartPlaces places = AutostartPlacesFromEnvironment();
    if (value.empty()) {
        // Done before the choice is read, so that asking for the choice also brings an entry of
        // the earlier form up to date. A failure to rewrite it is not reported.
        RenewAtLoginEntry(places);
        out << AtLoginChoiceName(ReadAtLoginChoice(places)) << '\n';
        return FinishOutput(out, err, context);
    }
    // A returned text is the failure and nullopt is success. The name is dereferenced untested, so
    // a caller must pass one of off, notify or window, as the parser ensures. Success prints
    // nothing.
    if (auto message = SetAtLoginChoice(places, context.exePath, *AtLoginChoiceFromName(value))) {
        err << context.exeName << ": " << *message << '\n';
        return kExitFileError;
    }
    return kExitOk;
}

// Each terminal command returns its status from inside the switch; only the window action leaves
// it.
std::optional<int> RunTerminalCommand(const std::vector<std::string>& args,
                                      const TerminalContext& context, std::ostream& out,
                                      std::ostream& err, std::vector<std::string>* windowArgs) {
    ProgramArguments parsed = ParseProgramArguments(args);
    using Action = ProgramArguments::Action;
    switch (parsed.action) {
    case Action::help:
        out << UsageText(context.exeName);
        return FinishOutput(out, err, context);
    case Action::version:
        out << context.exeName << " 2.0\n";
        return FinishOutput(out, err, context);
    // The message and the hint go to err, so output piped to another program stays empty.
    case Action::usageError:
        err << context.exeName << ": " << parsed.usageError << "\nTry '" << context.exeName
            << " --help'.\n";
        return kExitUsage;
    case Action::list:
        return RunListing(parsed, context, out, err);
    case Action::notify:
        if (parsed.daily) return RunDailyNotify(parsed, context, out, err);
        return RunNotify(parsed, context, NotifySetup::ForThisProgram(), out, err);
    case Action::send:
        // The dereference holds because the parser chooses this action only when the text is set;
        // the same goes for atLogin below.
        return RunSendCommand(*parsed.sendText, context, out, err);
    case Action::atLogin:
        return RunAtLoginCommand(*parsed.atLogin, context, out, err);
    case Action::importEvents:
        // An address on a server is read by the sync module. Any other source falls through to the
        // interchange code, which handles both files to import and the export.
        if (IsServerAddress(parsed.importSource.value_or(""))) return RunSyncModule(parsed, context, out, err);
        [[fallthrough]];
    case Action::exportICalendar:
        return context.runInterchange ? context.runInterchange(parsed, context, out, err)
                                      : RunInterchangeModule(parsed, context, out, err);
    case Action::server:
    case Action::sync:
    case Action::contacts:
        return RunSyncModule(parsed, context, out, err);
    case Action::window:
        break;
    }
    // Reached for the window action alone, so after a terminal command the caller's list is left
    // as it was.
    if (windowArgs) *windowArgs = std::move(parsed.windowArgs);
    return std::nullopt;
}
