/*
 * Ties an event file to a server calendar, changes or drops that tie, and synchronizes the two.
 * The commands settle the file first, then work from two stores: the setting in the profile, which
 * names account and calendar, and the sync state, which pairs the file with that calendar. Those
 * here that change either store hold the file's SyncStateLock until they return, so that a pass
 * and a change of server cannot interleave. Passwords come from the secret store or, through
 * AskPassword, from the descriptor.
 */
#include "app/sync/synccommands.h"

#include <cerrno>
#include <ostream>

#include <termios.h>
#include <unistd.h>

#include "app/sync/password.h"
#include "app/terminal/importing.h"
#include "app/terminal/listing.h"
#include "interchange/merge.h"
#include "model/eventlist.h"
#include "platform/core/file.h"
#include "platform/core/fileerror.h"
#include "platform/core/fwstrings.h"
#include "platform/core/path.h"
#include "sync/caldavclient.h"
#include "sync/contactpass.h"
#include "sync/secretstore.h"
#include "sync/serversetting.h"
#include "sync/statefile.h"
#include "sync/syncpass.h"

namespace {

using calsync::ServerSetting;

// No password is longer; a longer line is no password.
constexpr std::size_t kMaxPassword = 4096;

int Fail(const TerminalContext& context, const std::string& message, std::ostream& err) {
    err << context.exeName << ": " << message << '\n';
    return kExitFileError;
}

int Busy(const std::string& file, const TerminalContext& context, std::ostream& err) {
    return Fail(context, "Another sync of " + file + " is running.", err);
}

// One line from fd, without its line end; none when nothing could be read or it is too long.
std::optional<std::string> ReadLine(int fd) {
    std::string line;
    char c = 0;
    for (;;) {
        // Byte by byte, so that nothing after the line end is taken from the descriptor.
        const ssize_t got = ::read(fd, &c, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0 || c == '\n') break;
        // Tested before the byte is added: 4096 bytes pass when a line end or the end of input
        // follows, and a further byte gives none rather than a cut password.
        if (line.size() == kMaxPassword) return std::nullopt;
        line += c;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // An empty line with its line end is an empty password; when the input ends before anything
    // came, there is none. Text without a line end still counts, so piped abc with no newline
    // gives abc.
    if (line.empty() && (c != '\n')) return std::nullopt;
    return line;
}

}  // namespace

std::optional<std::string> AskPassword(int fd, const std::string& prompt, std::ostream& err) {
    termios saved{};
    // Piped input gets no prompt. For a terminal, saved keeps the settings to put back after the
    // reading.
    if (!::isatty(fd) || ::tcgetattr(fd, &saved) != 0) return ReadLine(fd);
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // Quiet before the prompt shows, so that nothing typed after it is echoed.
    ::tcsetattr(fd, TCSAFLUSH, &quiet);
    err << prompt << std::flush;
    std::optional<std::string> line = ReadLine(fd);
    ::tcsetattr(fd, TCSAFLUSH, &saved);
    // The Enter typed was not echoed either, so the prompt's line is ended here.
    err << '\n' << std::flush;
    return line;
}

std::string PasswordPrompt(const ServerSetting& s) { return "Password for " + s.user + " at " + s.address + ": "; }

namespace {

// "birthdays.evt" -> "yorvel-birthdays-evt": the new calendar's last path part.
std::string Slug(const std::string& fileName) {
    std::string slug = "yorvel-";
    for (char c : fileName) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        // ASCII letters and digits are kept, in lower case, and each other byte turns into a
        // hyphen, so the result needs no escaping in a URL path. With the seven bytes of the
        // prefix, 41 bytes of the name fit into 48; the rest is dropped.
        if (slug.size() < 48) slug += plain ? c : (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : '-';
    }
    return slug;
}

std::string KeptInStep(const std::string& file, const ServerSetting& s) {
    return "Events of " + file + " are kept in step with the calendar \"" + s.calendarName + "\" at " +
           s.calendarUrl + ".";
}

}  // namespace

std::optional<std::string> PasswordFor(const ServerSetting& s, const ServerCommand& command,
                                       const TerminalContext& context, std::ostream& err) {
    // An account without a user needs no password. The empty string says so; none would be taken
    // by the callers as not given.
    if (s.user.empty()) return std::string();
    std::string why;
    if (calsync::SecretStoreAvailable(why)) {
        const calsync::SecretAnswer kept = calsync::LookupPassword(s.address, s.user);
        if (kept.password) return kept.password;
        why = kept.ok ? "the secret store holds no password for it" : kept.why;
    }
    err << context.exeName << ": the password is asked for, as " << why << ".\n";
    return AskPassword(command.inFd, PasswordPrompt(s), err);
}

namespace {

int ShowServer(const std::string& file, const TerminalContext& context, std::ostream& out, std::ostream& err) {
    if (const std::optional<ServerSetting> s = calsync::LoadServerSetting(context.profilePath, file)) {
        out << KeptInStep(file, *s) << '\n';
        if (!s->user.empty()) out << "User: " << s->user << '\n';
    } else {
        out << file << " is kept in step with no calendar server.\n";
    }
    return FinishOutput(out, err, context);
}

int ServerOff(const std::string& file, const TerminalContext& context, std::ostream& out, std::ostream& err) {
    // A pass under way would save the pairing after the state is gone.
    const std::string statePath = calsync::SyncStatePath(file, context.exeName);
    const calsync::SyncStateLock lock(statePath);
    if (!lock.Held()) return Busy(file, context, err);
    if (const std::optional<ServerSetting> s = calsync::LoadServerSetting(context.profilePath, file)) {
        std::string why;
        // Another event file on the same account still needs the password, so it is cleared only
        // when no other uses it.
        if (!s->user.empty() && !calsync::AccountUsedElsewhere(context.profilePath, file, s->address, s->user)) {
            // A missing store only draws a notice, while a failed clearing ends the command with
            // setting and state kept, so that --server off can be repeated.
            if (!calsync::SecretStoreAvailable(why))
                err << context.exeName << ": the password is not forgotten, as " << why
                    << "; a secret store that holds it keeps it.\n";
            else if (const calsync::SecretAnswer cleared = calsync::ClearPassword(s->address, s->user); !cleared.ok)
                return Fail(context, cleared.why, err);
        }
    }
    if (!calsync::RemoveServerSetting(context.profilePath, file))
        return Fail(context, "The settings file " + context.profilePath + " cannot be written.", err);
    calsync::RemoveSyncState(statePath);
    out << "Events of " << file << " are kept in step with no calendar server.\n";
    return FinishOutput(out, err, context);
}

// Nothing is stored here until the server has proved usable: a refused address, a missing password
// or a failed check leaves the earlier setting, state and kept password as they were.
int SetServer(const ServerCommand& command, const std::string& file, const TerminalContext& context,
              std::ostream& out, std::ostream& err) {
    ServerSetting setting{*command.server, command.user.value_or(""), {}, {}};
    if (const std::string refused = calsync::CalDavClient::RefusedAddress(setting.address); !refused.empty())
        return Fail(context, refused, err);
    // Held until the setting and the state agree: a pass under way would save the old
    // calendar's pairing, and the next pass would then remove here what the new one lacks.
    const std::string statePath = calsync::SyncStatePath(file, context.exeName);
    const calsync::SyncStateLock lock(statePath);
    if (!lock.Held()) return Busy(file, context, err);
    std::string password;
    if (!setting.user.empty()) {
        const std::optional<std::string> given = AskPassword(command.inFd, PasswordPrompt(setting), err);
        if (!given) return Fail(context, "No password was given.", err);
        password = *given;
    }
    calsync::CalDavClient client(setting.address, setting.user, password);
    const std::string name = "Yorvel: " + AfxGetFileName(file);
    const std::optional<calsync::CalendarFound> calendar = client.FindOrMakeCalendar(name, Slug(AfxGetFileName(file)));
    if (!calendar || !client.CheckReadAndWrite()) return Fail(context, client.Error(), err);
    setting.calendarUrl = calendar->url;
    setting.calendarName = calendar->name;

    // Doubles as the flag for the notice below: empty once the password is stored, else the reason
    // it was not. Failing to keep it does not fail the command.
    std::string why;
    if (!setting.user.empty()) {
        if (calsync::SecretStoreAvailable(why)) {
            const calsync::SecretAnswer kept = calsync::StorePassword(setting.address, setting.user, password);
            if (!kept.ok) why = kept.why;
            else why.clear();
        }
        if (!why.empty())
            err << context.exeName << ": the password is not kept, as " << why << "; --sync asks for it each time.\n";
    }
    // Taken before the save overwrites it: the address books to carry over and the fate of the old
    // state and password all hang on comparing the two settings.
    const std::optional<ServerSetting> before = calsync::LoadServerSetting(context.profilePath, file);
    // The same account follows the same address books.
    if (before && before->address == setting.address && before->user == setting.user) {
        setting.contacts = before->contacts;
        setting.addressBooks = before->addressBooks;
    }
    if (!calsync::SaveServerSetting(context.profilePath, file, setting))
        return Fail(context, "The settings file " + context.profilePath + " cannot be written.", err);
    // The state pairs the file with one calendar: another starts afresh, by pairing.
    if (before && before->calendarUrl != setting.calendarUrl) calsync::RemoveSyncState(statePath);
    // Nor is the password of an account no longer used kept.
    if (before && !before->user.empty() && (before->address != setting.address || before->user != setting.user) &&
        !calsync::AccountUsedElsewhere(context.profilePath, file, before->address, before->user) &&
        calsync::SecretStoreAvailable(why))
        calsync::ClearPassword(before->address, before->user);
    out << KeptInStep(file, setting) << '\n';
    return FinishOutput(out, err, context);
}

}  // namespace

int RunServerCommand(const ServerCommand& command, const TerminalContext& context, std::ostream& out,
                     std::ostream& err) {
    const std::optional<std::string> file = TargetEventFile(command.file, context, err);
    if (!file) return kExitFileError;
    if (!command.server) return ShowServer(*file, context, out, err);
    if (*command.server == "off") return ServerOff(*file, context, out, err);
    return SetServer(command, *file, context, out, err);
}

// Loads the file, runs a pass on its events, then writes the file and after it the state, each
// only when the pass altered it. A failed pass goes through the same writes, so that what it did
// is recorded; its error is told afterwards.
int RunSyncCommand(const ServerCommand& command, const TerminalContext& context, std::ostream& out,
                   std::ostream& err) {
    const std::optional<std::string> file = TargetEventFile(command.file, context, err);
    if (!file) return kExitFileError;
    const std::optional<ServerSetting> setting = calsync::LoadServerSetting(context.profilePath, *file);
    if (!setting)
        return Fail(context, *file + " is kept in step with no calendar server; set one with --server URL.", err);

    const std::string statePath = calsync::SyncStatePath(*file, context.exeName);
    const calsync::SyncStateLock lock(statePath);
    if (!lock.Held()) return Busy(*file, context, err);
    // Taken before the loading: a save that falls between the two then shows as a change below,
    // where an identity taken afterwards would hide it.
    const std::optional<FileIdentity> read = FileIdentity::Of(*file);
    CEventList list;
    if (auto message = LoadEvents(*file, list)) return Fail(context, *message, err);
    const std::optional<std::string> password = PasswordFor(*setting, command, context, err);
    if (!password) {
        // Its status is dropped, so that the caller can tell a missing password from other
        // failures.
        Fail(context, "No password was given.", err);
        return kExitPasswordNeeded;
    }

    const calsync::SyncState state = calsync::LoadSyncState(statePath);
    calsync::CalDavClient client(setting->address, setting->user, *password);
    client.UseCalendar(setting->calendarUrl);
    // The same client is handed over a second time for the address books, but only when the
    // setting follows them; else null.
    const calsync::PassResult pass = calsync::RunPassWithContacts(
        EventRecordsOf<interchange::EventRecord>(list), state, client, setting->contacts ? &client : nullptr,
        setting->addressBooks, TodayDateCode(), ICalendarStampNow());

    bool fileWritten = false;
    if (pass.fileChanged) {
        // An edit saved meanwhile (by the window) is not overwritten; the objects sent are
        // paired again by the next pass, so nothing is lost or doubled.
        if (FileIdentity::Of(*file) != read)
            return Fail(context, *file + " changed while it was synchronized; run --sync again.", err);
        CEventList changed;
        std::vector<CEventList::EventView> views;
        views.reserve(pass.events.size());
        for (const interchange::EventRecord& e : pass.events) views.push_back({e.type, e.dateCode, e.message});
        changed.AddEvents(views);  // one merge: event by event would be quadratic
        // File before state: if this fails, the old state stays. A state saved first could pair
        // events the file never got, and the next pass could take them for deleted here.
        if (auto message = SaveEventList(*file, changed)) return Fail(context, *message, err);
        fileWritten = true;
    }
    // An equal state is not rewritten. The event file may already be written by now, so a failure
    // here leaves the new events with the old pairing.
    if (!(pass.state == state)) {
        try {
            calsync::SaveSyncState(statePath, pass.state);
        } catch (...) {
            return Fail(context,
                        DescribeFileRoadError(std::current_exception(), statePath, fwstr::kFailedToSaveDoc)
                            .value_or(fwstr::kFailedToSaveDoc),
                        err);
        }
    }
    if (!pass.ok) {
        // A failed pass may still have done part of its work; that is reported first, flushed so
        // that it comes ahead of the error. With nothing done, only the error is told.
        if (fileWritten || pass.counts != calsync::SyncCounts{} || pass.contacts != calsync::ContactCounts{})
            out << calsync::ResultLine(pass.counts, pass.contacts) << '\n' << std::flush;
        return Fail(context, client.Error() + (fileWritten ? "" : " The event file is left as it was."), err);
    }
    out << calsync::ResultLine(pass.counts, pass.contacts) << '\n';
    // What was done stands and has been printed; the failing status tells a caller that another
    // run is needed.
    if (!pass.settled) {
        out << std::flush;
        return Fail(context, "The calendar changed again while it was synchronized; run --sync again for the rest.",
                    err);
    }
    return FinishOutput(out, err, context);
}
