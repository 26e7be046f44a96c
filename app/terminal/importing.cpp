/*
 * Adds the events of an address book or calendar to an event file, and writes an event file out as
 * iCalendar. An import settles the target first, then reads the source, recognises its content,
 * loads the target's list and merges into it; each step returns on failure, so the save is reached
 * only with a complete list. Both directions work on a CEventList in memory, and failures end as
 * one line on err with the exit status for a file error.
 */
#include "app/terminal/importing.h"

#include <ostream>

#include "interchange/interchange.h"
#include "model/eventfile.h"
#include "model/eventlist.h"
#include "interchange/merge.h"
#include "platform/core/archive.h"
#include "platform/core/file.h"
#include "platform/core/path.h"
#include "platform/core/safesavefile.h"
#include "platform/core/fileerror.h"
#include "platform/core/fwstrings.h"
#include "platform/core/profile.h"
#include "platform/core/settingskeys.h"

namespace {

int Fail(const TerminalContext& context, const std::string& message, std::ostream& err) {
    err << context.exeName << ": " << message << '\n';
    return kExitFileError;
}

}  // namespace

std::optional<std::string> TargetEventFile(const std::optional<std::string>& file, const TerminalContext& context,
                                           std::ostream& err) {
    ChosenEventFile chosen = ChooseEventFile(file, context);
    if (chosen.fullPath.empty()) {
        err << context.exeName << ": " << chosen.reason << '\n';
        return std::nullopt;
    }
    // A plain return would copy the member, so the move is spelled out.
    return std::move(chosen.fullPath);
}

// Catches everything, so a failed save reaches the callers as text; an empty optional means
// success.
std::optional<std::string> SaveEventList(const std::string& path, CEventList& list) {
    try {
        CSafeSaveFile::SaveArchive(path, [&list](CArchive& ar) { SerializeEventFile(ar, list); });
    } catch (...) {
        return DescribeFileRoadError(std::current_exception(), path, fwstr::kFailedToSaveDoc);
    }
    return std::nullopt;
}

int RunImport(const std::string& source, const std::optional<std::string>& file,
              const TerminalContext& context, std::ostream& out, std::ostream& err) {
    std::string bytes;
    CFileException readError;
    // RunInterchangeCommand passes an empty string when no source was given; it is reported as a
    // file not found with an empty name.
    if (source.empty()) return Fail(context, FormatFileError(FileErrorCause::fileNotFound, "''"), err);
    // Before the reading, which may be long and would be lost without a file to add to.
    const std::optional<std::string> target = TargetEventFile(file, context, err);
    if (!target) return kExitFileError;
    if (!AfxReadRegularFile(source, bytes, kMaxImportBytes, readError))
        return Fail(context, readError.GetErrorMessage(), err);
    return ImportInto(*target, bytes, AfxFullPath(source), context, out, err);
}

int ImportInto(const std::string& target, std::string_view bytes, const std::string& sourceName,
               const TerminalContext& context, std::ostream& out, std::ostream& err) {
    // One date for the reading and the merge, so that both agree when midnight falls between them.
    const DateCode today = TodayDateCode();
    const interchange::ImportResult read = interchange::ReadContactsOrCalendar(bytes, today);
    if (read.kind == interchange::ImportResult::Kind::unknown)
        return Fail(context, sourceName + ": " + kNotContactsOrCalendar, err);

    CEventList list;
    CFileStatus status;
    // A missing target counts as an empty list, not an error. One that exists must load, or the
    // save would replace its events with the imported ones alone.
    const bool isNew = !CFile::GetStatus(target, status);
    if (!isNew) {
        if (auto message = LoadEvents(target, list)) return Fail(context, *message, err);
    }
    const MergeResult merged = AddNewEvents(list, read.events, today);
    // A rewrite that adds nothing gains nothing, and an empty new file would only be clutter.
    if (merged.added != 0) {
        if (auto message = SaveEventList(target, list)) return Fail(context, *message, err);
    }
    out << Printable(ImportSummary(read, merged));  // names from the source reach a terminal
    if (isNew && merged.added == 0) out << ' ' << AfxFullPath(target) << " was not made.";
    out << '\n';
    // A failure here concerns the summary alone; any new events are saved by now.
    return FinishOutput(out, err, context);
}

int RunExportICalendar(const std::optional<std::string>& file, const TerminalContext& context,
                       std::ostream& out, std::ostream& err) {
    const std::optional<std::string> target = TargetEventFile(file, context, err);
    if (!target) return kExitFileError;
    CEventList list;
    if (auto message = LoadEvents(*target, list)) return Fail(context, *message, err);
    // Written only after the list has loaded, so a load failure leaves no partial calendar on out.
    out << interchange::WriteICalendar(EventRecordsOf<interchange::EventRecord>(list), ICalendarStampNow());
    return FinishOutput(out, err, context);
}

int RunInterchangeCommand(const ProgramArguments& options, const TerminalContext& context,
                          std::ostream& out, std::ostream& err) {
    // Any action other than the export is taken as an import, so callers must choose between these
    // two beforehand.
    if (options.action == ProgramArguments::Action::exportICalendar)
        return RunExportICalendar(options.file, context, out, err);
    return RunImport(options.importSource.value_or(""), options.file, context, out, err);
}
