#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "app/terminal/listing.h"

// The terminal's way to address books and calendars:
//
//   yorvel32 --import SOURCE [FILE]   adds SOURCE's events to FILE (or the file used last)
//   yorvel32 --export-ics [FILE]      writes FILE's events (or the last file's) as iCalendar
//
// SOURCE is an address book (vCard) or a calendar (iCalendar), told by its content. A FILE
// that is not there is made a new event file. Whatever goes wrong is one line on err and exit
// status 1, and FILE is left as it was.

// The event file named, or else the one used last, as a full path; nullopt (and the reason on
// err) when there is neither.
std::optional<std::string> TargetEventFile(const std::optional<std::string>& file, const TerminalContext& context,
                                           std::ostream& err);

// The list written to path through the safe save, so a failure leaves the old file whole; the
// message for the user when it failed.
std::optional<std::string> SaveEventList(const std::string& path, CEventList& list);

int RunImport(const std::string& source, const std::optional<std::string>& file,
              const TerminalContext& context, std::ostream& out, std::ostream& err);

// The events of an address book or a calendar read already (sourceName names it in a message)
// added to the event file target, as RunImport adds a file's.
int ImportInto(const std::string& target, std::string_view bytes, const std::string& sourceName,
               const TerminalContext& context, std::ostream& out, std::ostream& err);

int RunExportICalendar(const std::optional<std::string>& file, const TerminalContext& context,
                       std::ostream& out, std::ostream& err);

// --import or --export-ics as options.action says, in this process: what the interchange module
// runs, and what tests run in place of loading it.
int RunInterchangeCommand(const ProgramArguments& options, const TerminalContext& context,
                          std::ostream& out, std::ostream& err);
