/*
 * Carries out the program's terminal commands and separates their options from the arguments meant
 * for the window. RunTerminalCommand has the command line parsed into one action, then either runs
 * it and returns an exit status or returns nothing, which tells the caller to go on to the window.
 * A listing reads the settings, lets the options override them, loads the event file into a list,
 * turns that into rows and prints these as a table or as TSV. Results go to out and complaints to
 * err. Commands that print results end in Finish, so that a lost write shows in the exit status.
 */
#include "app/listing.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ostream>

#include "app/atlogin.h"
#include "app/notify.h"
#include "app/shellsend.h"
#include "model/eventfile.h"
#include "model/eventlist.h"
#include "model/upcoming.h"
#include "platform/core/archive.h"
#include "platform/core/file.h"
#include "platform/core/fileerror.h"
#include "platform/core/fwstrings.h"
#include "platform/core/profile.h"
#include "platform/core/settingskeys.h"
#include "platform/core/storedtext.h"

namespace {

// The whole text has to be a number that fits 32 bits: "7d" stops before the end and fails, as
// does an empty text. from_chars knows no leading plus, so one is taken off first and "+7" gives
// 7. Negative numbers pass.
std::optional<std::int32_t> ParseDays(const std::string& text) {
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    std::int32_t value = 0;
    const char* end = digits.data() + digits.size();
    auto [ptr, ec] = std::from_chars(digits.data(), end, value);
    if (digits.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

// Starts from a fresh result, so options gathered before the mistake are dropped with it.
ProgramArguments UsageError(std::string message) {
    ProgramArguments result;
    result.action = ProgramArguments::Action::usageError;
    result.usageError = std::move(message);
    return result;
}

// The file's events, or the message the window would show for it, naming the file once: the
// file-error texts put its path where their wording wants it, the others get it in front.
std::optional<std::string> LoadEvents(const std::string& path, CEventList& list) {
    const std::string fullPath = AfxFullPath(path);
    // An empty name (a script's unset variable) shows as '' where the name would stand.
    if (fullPath.empty()) return FormatFileError(FileErrorCause::fileNotFound, "''");
    // Captures fullPath by reference and searches for it literally, so a message that already
    // holds the full path is returned unchanged.
    const auto namedOnce = [&](const std::string& message) {
        return message.find(fullPath) != std::string::npos ? message : fullPath + ": " + message;
    };
    CFile file;
    CFileException error;
    if (!file.Open(fullPath, CFile::modeRead | CFile::shareDenyWrite, &error))
        return namedOnce(error.GetErrorMessage());
    try {
        // An unsupported format comes back as a result value, while other failures arrive as
        // exceptions; both end as a message here.
        if (ReadEventFile(file, list) == EventFileResult::formatNotSupported) return namedOnce(kFormatNotSupported);
    } catch (...) {
        // The exception is handed over through current_exception, which holds it just while this
        // handler runs, so the call has to stay inside the catch block.
        if (auto message = DescribeFileRoadError(std::current_exception(), fullPath, fwstr::kFailedToOpenDoc))
            return namedOnce(*message);
    }
    return std::nullopt;
}

}  // namespace

// Texts from a file go to a terminal: no control characters (C0, DEL and the C1 range
// U+0080..U+009F, which some terminals obey as they obey ESC), and in TSV no field breaks.
std::string Printable(std::string_view stored) {
    // Conversion comes first because the checks below rely on valid UTF-8; on the stored bytes the
    // 0xC2 test would mean nothing.
    std::string text = StoredTextToUtf8(stored);
    // One-byte controls can be overwritten in place, but a C1 character takes two bytes and
    // shrinks to one. The first pass therefore just notes that there is one, and the copy below is
    // made for such texts alone.
    bool c1 = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b == '\t' || b == '\n' || b == '\r') text[i] = ' ';
        else if (b < 0x20 || b == 0x7F) text[i] = '?';
        else if (b == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0)
            c1 = true;  // the text is valid UTF-8, so the next byte is 0x80 or above
    }
    if (c1) {
        std::string cleaned;
        cleaned.reserve(text.size());
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (static_cast<unsigned char>(text[i]) == 0xC2 && i + 1 < text.size() &&
                static_cast<unsigned char>(text[i + 1]) < 0xA0) {
                cleaned += '?';
                ++i;
            } else {
                cleaned += text[i];
            }
        }
        text = std::move(cleaned);
    }
    return text;
}

namespace {

// Columns are measured in characters, not bytes.
std::size_t DisplayWidth(std::string_view utf8) {
    // Bytes of the form 10xxxxxx continue a character and are skipped, so a two-byte "ü" counts as
    // 1. Double-width characters count as 1 too.
    std::size_t width = 0;
    for (char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++width;
    return width;
}

// Works in two passes over the same cells: the first finds the width of each column, the second
// pads to it. Both have to measure the cleaned message, not the stored one, or the columns would
// drift.
void WriteTable(std::ostream& out, const std::vector<UpcomingRow>& rows) {
    constexpr std::size_t kColumns = 5;
    const char* headings[kColumns] = {"Day", "Month", "Day, Year", "Years", "Event"};
    const bool rightAligned[kColumns] = {false, false, true, true, false};

    // Only the messages need new text; the other cells are views of the rows.
    std::vector<std::string> messages;
    messages.reserve(rows.size());
    for (const UpcomingRow& row : rows) messages.push_back(Printable(row.message));
    const auto cell = [&](std::size_t line, std::size_t c) -> std::string_view {
        if (line == 0) return headings[c];
        const UpcomingRow& row = rows[line - 1];
        const std::string_view cells[kColumns] = {row.weekday, row.month, row.dayAndYear, row.years, messages[line - 1]};
        return cells[c];
    };

    std::size_t widths[kColumns] = {};
    // The headings take part, so a column is at least as wide as its title; this also keeps the
    // subtraction for pad below from going under zero.
    for (std::size_t line = 0; line <= rows.size(); ++line)
        for (std::size_t c = 0; c < kColumns; ++c) widths[c] = std::max(widths[c], DisplayWidth(cell(line, c)));

    for (std::size_t line = 0; line <= rows.size(); ++line) {
        std::string text;
        for (std::size_t c = 0; c < kColumns; ++c) {
            const std::string_view value = cell(line, c);
            const std::size_t pad = widths[c] - DisplayWidth(value);
            if (c > 0) text += "  ";
            if (rightAligned[c]) text.append(pad, ' ');
            text += value;
            // The last column gets no padding, which keeps trailing blanks off the lines. In a
            // "Years" column 5 wide, a "7" gets its four blanks in front instead.
            if (!rightAligned[c] && c + 1 < kColumns) text.append(pad, ' ');
        }
        out << text << '\n';
    }
}

// In place of a table without rows: what was looked at and found empty.
std::string NothingDue(bool showAll, std::int32_t warningDays) {
    // Tested first because the number of days plays no part when every event is shown.
    if (showAll) return "No events.";
    if (warningDays == 1) return "No events in the next day.";
    return "No events in the next " + std::to_string(warningDays) + " days.";
}

// A failed write of the output (a full disk, a pipe whose reader has gone) is an error too.
int Finish(std::ostream& out, std::ostream& err, const TerminalContext& context) {
    // Cleared so that an old error from some earlier call is not reported as the cause. If the
    // stream had already failed before this flush, errno can stay 0 and the message goes out
    // without a reason.
    errno = 0;
    out.flush();
    if (out) return kExitOk;
    // Saved before anything is written to err, since that output may change errno itself.
    const int error = errno;
    err << context.exeName << ": write error";
    if (error != 0) err << ": " << std::strerror(error);
    err << '\n';
    return kExitFileError;
}

}  // namespace

// Works in two stages: the loop collects options and positional arguments in any order, then the
// chain below settles on one action and rejects combinations that do not fit. Mistakes inside the
// loop return at once, so a bad option wins even over a --help elsewhere on the line.
ProgramArguments ParseProgramArguments(const std::vector<std::string>& args) {
    ProgramArguments result;
    bool list = false, notify = false, help = false, version = false;
    const char* listOnly = nullptr;  // the first option that needs --list
    // text points into args, which outlives this function's work. afterDashes remembers that the
    // argument stood behind "--" and so is a file name even with a leading dash.
    struct Positional {
        const std::string* text;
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
        } else if (arg == "--send" || arg.starts_with("--send=")) {
            // The separate form takes the next argument whatever it looks like, even one with a
            // leading dash. "--send=" with nothing behind it sets an empty text, which still
            // counts as a send.
            if (arg == "--send" && i + 1 == args.size())
                return UsageError("--send needs a command text, such as '[open(\"/path/x.evt\")]'");
            result.sendText = arg == "--send" ? args[++i] : arg.substr(7);
        } else if (arg == "--at-login" || arg.starts_with("--at-login=")) {
            std::string value = arg == "--at-login" ? "" : arg.substr(11);
            // The word is optional, so the next argument is taken unless it starts with a dash:
            // "--at-login notify" sets notify, whereas in "--at-login --list" the second argument
            // is read as an option and the pair is refused below.
            if (arg == "--at-login" && i + 1 < args.size() && !args[i + 1].starts_with("-"))
                value = args[++i];
            // RunAtLoginCommand dereferences the same lookup without a test and depends on this
            // check. An empty value passes because it asks for the current choice to be printed.
            if (!value.empty() && !AtLoginChoiceFromName(value))
                return UsageError("--at-login takes off, notify or window, not '" + value + "'");
            result.atLogin = value;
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
                // Taken even with a leading dash, so "--days -3" reads as the number -3 rather
                // than as another option.
                value = args[++i];
            } else {
                value = arg.substr(7);
            }
            const auto days = ParseDays(value);
            if (!days) return UsageError("--days needs a whole number, not '" + value + "'");
            result.days = *days;
            if (!listOnly) listOnly = "--days";
        } else if (arg == "--bench-startup" || arg == "--bench-bare-window") {
            // Hidden: the window module's own, for the start-up benchmark.
            positional.push_back({&arg, false});
        } else if (arg.starts_with("--")) {
            return UsageError("unknown option '" + arg + "'");
        } else {
            // Files and the window's own flags ("-p", "/p", ...).
            positional.push_back({&arg, false});
        }
    }

    using Action = ProgramArguments::Action;
    // The order of the branches is the precedence: help beats version, and both beat every other
    // action without complaining about what else was given.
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
    } else if (list && notify) {
        return UsageError("--list and --notify do not go together");
    } else if (list || notify) {
        for (const Positional& p : positional) {
            // No window will hear its flags in a listing, so "-x" is an error here. A lone "-" and
            // anything after "--" pass as file names.
            if (!p.afterDashes && p.text->size() > 1 && p.text->front() == '-')
                return UsageError("unknown option '" + *p.text + "'");
            if (result.file) return UsageError("only one event file can be listed");
            result.file = *p.text;
        }
        result.action = notify ? Action::notify : Action::list;
    } else if (listOnly) {
        // Reached when neither --list nor --notify was given. The message names the first such
        // option: "--tsv --all" complains about --tsv.
        return UsageError(std::string(listOnly) + " goes with --list");
    } else {
        // The window's own parser hears "--" too: after it, "-odd.evt" and "/top.evt" are
        // file names there as well.
        bool dashesPassed = false;
        // Example: "a.evt -- -b.evt" gives the window "a.evt", "--", "-b.evt". The dashes are put
        // back once, before the first argument that stood behind them, and left out when none did.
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

// Everything to be shown is read and computed before the first line goes to out, so a file that
// cannot be loaded leaves out empty and the message on err alone.
int RunListing(const ProgramArguments& options, const TerminalContext& context, std::ostream& out,
               std::ostream& err, const ListingHook& hook) {
    // The same reads, in the same order, as the window's start-up.
    std::int32_t warningDays = GetPrivateProfileInt(settings::kEventCodes, settings::kWarningDays,
                                                    settings::kDefaultWarningDays, context.profilePath);
    bool showAll = GetPrivateProfileInt(settings::kEventCodes, settings::kShowAll,
                                        settings::kDefaultShowAll, context.profilePath) != 0;
    std::string path;
    bool namedByUser = false;
    if (options.file) {
        path = *options.file;
        namedByUser = true;
    } else {
        path = GetPrivateProfileString(settings::kRecentFileList, settings::kLastFileKey, "",
                                       context.profilePath);
    }
    // Applied after the settings were read, and to the local copies, so the options hold for this
    // run and the stored values stay as they are.
    if (options.days) warningDays = *options.days;
    if (options.all) showAll = true;

    CEventList list;
    std::vector<CEventList::NewEvent> turnedAway;
    // Has to be set before LoadEvents, since the alarms are turned away while the file is being
    // read.
    if (hook) list.CollectTurnedAway(&turnedAway);
    CFileStatus status;
    // A last file that is gone starts an empty document, as the window does, but the user
    // is told why the list is empty; a file the user named must be there.
    if (!namedByUser && path.empty()) {
        // This case and the next skip LoadEvents, which sits in the last condition of the chain.
        // The list stays empty, the date and an empty result are still printed, and the exit
        // status does not count it as an error.
        err << context.exeName << ": no event file has been used yet\n";
    } else if (!namedByUser && !CFile::GetStatus(path, status)) {
        err << context.exeName << ": " << path << ": the event file used last is gone\n";
    } else if (auto message = LoadEvents(path, list)) {
        err << context.exeName << ": " << *message << '\n';
        return kExitFileError;
    }

    const DateCode today = TodayDateCode();
    const std::vector<UpcomingRow> rows = BuildUpcomingRows(list, today, warningDays, showAll);
    // The hook gets references to local objects, valid during the call alone; a caller that needs
    // them later has to copy. It runs before any output is written.
    if (hook) hook({today, warningDays, showAll, path.empty() ? path : AfxFullPath(path), list, rows, turnedAway});
    out << FormatLongDate(today) << '\n';
    if (options.tsv) {
        // The message is the one column cleaned here. Printable turns its tabs and line breaks
        // into blanks, so a row keeps its five fields on one line. Without rows, the date line is
        // all that TSV prints.
        for (const UpcomingRow& row : rows)
            out << row.weekday << '\t' << row.month << '\t' << row.dayAndYear << '\t' << row.years
                << '\t' << Printable(row.message) << '\n';
    } else if (rows.empty()) {
        out << '\n' << NothingDue(showAll, warningDays) << '\n';
    } else {
        out << '\n';
        WriteTable(out, rows);
    }
    return Finish(out, err, context);
}

// Prints the current choice or sets a new one, and a successful change is silent. A non-empty
// value must already be known to AtLoginChoiceFromName, because its result is dereferenced
// unchecked.
int RunAtLoginCommand(const std::string& value, const TerminalContext& context, std::ostream& out,
                      std::ostream& err) {
    const AutostartPlaces places = AutostartPlacesFromEnvironment();
    if (value.empty()) {
        out << AtLoginChoiceName(ReadAtLoginChoice(places)) << '\n';
        return Finish(out, err, context);
    }
    if (auto message = SetAtLoginChoice(places, context.exePath, *AtLoginChoiceFromName(value))) {
        err << context.exeName << ": " << *message << '\n';
        return kExitFileError;
    }
    return kExitOk;
}

// The options are spelled out by hand, apart from ParseProgramArguments, so a change in one has to
// be repeated in the other. The slash forms have no branch in that parser; without a terminal
// command they reach the window through windowArgs.
std::string UsageText(const std::string& exeName) {
    return "Usage: " + exeName + " [FILE]\n"
           "       " + exeName + " --list [FILE] [--days N] [--all] [--tsv]\n"
           "       " + exeName + " --notify [FILE] [--days N]\n"
           "       " + exeName + " --send TEXT\n"
           "       " + exeName + " /p FILE\n"
           "       " + exeName + " --at-login [off|notify|window]\n"
           "\n"
           "A reminder of birthdays, anniversaries, alarms and annual events. Without\n"
           "--list the window opens and shows FILE, or else the event file used last.\n"
           "When a window of yours is already running, FILE goes to it instead and it\n"
           "comes to the front.\n"
           "\n"
           "  --list          print today's date and the events due within the warning\n"
           "                  days of FILE, or of the event file used last\n"
           "  --days N        with --list: the next N days instead of the warning days\n"
           "  --all           with --list: every event\n"
           "  --tsv           with --list: the date line, then one line per event with\n"
           "                  its five columns separated by tabs\n"
           "  --notify        tell the same events, and those missed since the last\n"
           "                  --notify, in a desktop notification\n"
           "  --send TEXT     hand a command such as [open(\"/path/x.evt\")] to the\n"
           "                  running window\n"
           "  /p FILE, /pt FILE PRINTER DRIVER PORT\n"
           "                  open FILE without a window, print nothing, end\n"
           "  /dde, /Embedding, /Automation\n"
           "                  accepted and ignored\n"
           "  --at-login [WORD]\n"
           "                  print what happens at login: off, notify (a notification of\n"
           "                  the events due) or window; with one of these words, set it\n"
           "  -h, --help      show this help\n"
           "  -V, --version   show the version\n"
           "  --              end of the options: every argument after it is a file name\n"
           "\n"
           "More in the manual: man " + exeName + "\n";
}

// The two return forms must be kept apart: a number means the work is done and the process can end
// with it, while nullopt means nothing was printed and the window is to start.
std::optional<int> RunTerminalCommand(const std::vector<std::string>& args,
                                      const TerminalContext& context, std::ostream& out,
                                      std::ostream& err, std::vector<std::string>* windowArgs) {
    ProgramArguments parsed = ParseProgramArguments(args);
    using Action = ProgramArguments::Action;
    switch (parsed.action) {
    case Action::help:
        out << UsageText(context.exeName);
        return Finish(out, err, context);
    case Action::version:
        out << context.exeName << " 2.0\n";
        return Finish(out, err, context);
    case Action::usageError:
        err << context.exeName << ": " << parsed.usageError << "\nTry '" << context.exeName
            << " --help'.\n";
        return kExitUsage;
    case Action::list:
        // Called without a hook, so passed alarms that were turned away are not collected.
        return RunListing(parsed, context, out, err);
    case Action::notify:
        return RunNotify(parsed, context, NotifySetup::ForThisProgram(), out, err);
    case Action::send:
        // The dereference holds because the parser chooses this action just when sendText is set;
        // atLogin below follows the same rule.
        return RunSendCommand(*parsed.sendText, context, out, err);
    case Action::atLogin:
        return RunAtLoginCommand(*parsed.atLogin, context, out, err);
    case Action::window:
        break;
    }
    // The caller's vector is replaced on this path alone; after a terminal command or a usage
    // error it keeps what it held.
    if (windowArgs) *windowArgs = std::move(parsed.windowArgs);
    return std::nullopt;
}
