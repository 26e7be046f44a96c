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
    // An empty name (a script's unset variable) shows as '' where the name would stand.
    if (file && file->empty()) {
        err << context.exeName << ": " << FormatFileError(FileErrorCause::fileNotFound, "''") << '\n';
        return std::nullopt;
    }
    if (file) return AfxFullPath(*file);
    const std::string last =
        GetPrivateProfileString(settings::kRecentFileList, settings::kLastFileKey, "", context.profilePath);
    if (last.empty()) {
        err << context.exeName << ": no event file has been used yet; name one\n";
        return std::nullopt;
    }
    return AfxFullPath(last);
}

std::optional<std::string> SaveEventList(const std::string& path, CEventList& list) {
    try {
        CSafeSaveFile::Save(path, [&list](CFile& file) {
            CArchive ar(file, CArchive::store);
            SerializeEventFile(ar, list);
            ar.Close();
        });
    } catch (...) {
        return DescribeFileRoadError(std::current_exception(), path, fwstr::kFailedToSaveDoc);
    }
    return std::nullopt;
}

int RunImport(const std::string& source, const std::optional<std::string>& file,
              const TerminalContext& context, std::ostream& out, std::ostream& err) {
    std::string bytes;
    CFileException readError;
    if (source.empty()) return Fail(context, FormatFileError(FileErrorCause::fileNotFound, "''"), err);
    if (!AfxReadRegularFile(source, bytes, kMaxImportBytes, readError))
        return Fail(context, readError.GetErrorMessage(), err);
    const DateCode today = TodayDateCode();
    const interchange::ImportResult read = interchange::ReadContactsOrCalendar(bytes, today);
    if (read.kind == interchange::ImportResult::Kind::unknown)
        return Fail(context, AfxFullPath(source) + ": " + kNotContactsOrCalendar, err);

    const std::optional<std::string> target = TargetEventFile(file, context, err);
    if (!target) return kExitFileError;
    CEventList list;
    CFileStatus status;
    const bool isNew = !CFile::GetStatus(*target, status);
    if (!isNew) {
        if (auto message = LoadEvents(*target, list)) return Fail(context, *message, err);
    }
    const MergeResult merged = AddNewEvents(list, read.events, today);
    // An existing file gains nothing from a rewrite that adds nothing.
    if (isNew || merged.added != 0) {
        if (auto message = SaveEventList(*target, list)) return Fail(context, *message, err);
    }
    out << ImportSummary(read, merged) << '\n';
    return FinishOutput(out, err, context);
}

int RunExportICalendar(const std::optional<std::string>& file, const TerminalContext& context,
                       std::ostream& out, std::ostream& err) {
    const std::optional<std::string> target = TargetEventFile(file, context, err);
    if (!target) return kExitFileError;
    CEventList list;
    if (auto message = LoadEvents(*target, list)) return Fail(context, *message, err);
    out << interchange::WriteICalendar(EventRecordsOf<interchange::EventRecord>(list), ICalendarStampNow());
    return FinishOutput(out, err, context);
}

int RunInterchangeCommand(const ProgramArguments& options, const TerminalContext& context,
                          std::ostream& out, std::ostream& err) {
    if (options.action == ProgramArguments::Action::exportICalendar)
        return RunExportICalendar(options.file, context, out, err);
    return RunImport(options.importSource.value_or(""), options.file, context, out, err);
}
