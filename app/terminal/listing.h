#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/terminal/arguments.h"
#include "model/eventlist.h"
#include "model/upcoming.h"

// The listing of the upcoming events for login scripts and machines without a display:
//
//   yorvel32 --list [FILE] [--days N] [--all] [--tsv]
//
// A table headed Day, Month, Day, Year, Years, Kind and Event; with --tsv one line per event,
// its fields in that order save the kind, which comes last.
//
// Without FILE the last file of the settings file is listed; the warning days and the show-all
// switch come from the settings file unless --days or --all say otherwise. The listing reads
// only: it never writes a setting.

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
void AppendPrintable(std::string& out, std::string_view stored);

// The event file a terminal command works on: the one named, else the one used last.
struct ChosenEventFile {
    std::string fullPath;  // empty when there is none, and reason says why
    bool named = false;    // named on the command line
    std::string reason;
};
ChosenEventFile ChooseEventFile(const std::optional<std::string>& file, const TerminalContext& context);

// The file's events added to list, or the message the window would show for it, naming the
// file once: the file-error texts put its path where their wording wants it, the others get
// it in front.
std::optional<std::string> LoadEvents(const std::string& path, CEventList& list);
