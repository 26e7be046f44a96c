#include "document/eventsdoc.h"

#include <exception>

#include "document/eventsviewlink.h"
#include "interchange/interchange.h"
#include "model/datecode.h"
#include "model/eventlist.h"
#include "interchange/merge.h"
#include "platform/core/path.h"
#include "platform/core/safesavefile.h"
#include "platform/core/fwstrings.h"
#include "platform/qt/filedialog.h"
#include "platform/qt/messagebox.h"
#include "platform/qt/progresswork.h"
#include "platform/qt/waitcursor.h"
#include "platform/qt/winapp.h"
#include "resources/resource.h"

// File > Import... and File > Export to iCalendar...: the events of an address book or a
// calendar added to the open file, and the file's events written for other calendars.

namespace {
constexpr const char* kImportFilter = "Contacts and Calendars (*.vcf;*.vcard;*.ics)";
constexpr const char* kImportExtensions = ".vcf;.vcard;.ics";
constexpr const char* kExportFilter = "iCalendar Files (*.ics)";
constexpr const char* kExportExtension = ".ics";

// The file's name with the calendar's extension in place of its own: "Family.ics".
std::string ExportName(const std::string& pathName, const std::string& title) {
    std::string name = pathName.empty() ? title.substr(0, title.find_first_of(" #%;/\\")) : pathName;
    const std::size_t slash = name.rfind('/');
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1))
        name.erase(dot);
    return name + kExportExtension;
}
}  // namespace

void CEventsDoc::OnImport() {
    CFileDialog dialog(true, kImportFilter, kImportExtensions, {}, AfxGetModalOwner());
    dialog.m_strTitle = "Import";
    if (dialog.DoModal() != IDOK)
        return;
    const std::string path = dialog.GetPathName();

    // Read and taken apart off the window's thread: a large address book takes seconds, and
    // the window goes on painting meanwhile. A cancelled import changes nothing.
    const DateCode today = TodayDateCode();
    std::string bytes;
    CFileException error;
    bool readable = false;
    interchange::ImportResult read;
    const bool finished = AfxRunWithProgress(
        dialog.m_strTitle, "Reading " + AfxGetFileName(path) + "...", [&](const AfxProgress& progress) {
            readable = AfxReadRegularFile(path, bytes, kMaxImportBytes, error);
            if (readable)
                read = interchange::ReadContactsOrCalendar(bytes, today, progress);
        });
    if (!finished || read.cancelled)
        return;
    if (!readable) {
        AfxMessageBox(error.GetErrorMessage(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (read.kind == interchange::ImportResult::Kind::unknown) {
        AfxMessageBox(path + "\n" + kNotContactsOrCalendar, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    MergeResult merged;
    {
        CWaitCursor wait;
        merged = AddNewEvents(*m_pEventList, read.events, today);
    }
    if (merged.added != 0) {
        RefreshEventsView();
        SetModifiedFlag(true);
    }
    AfxMessageBox(ImportSummary(read, merged), MB_OK | MB_ICONASTERISK);
}

void CEventsDoc::OnExportICalendar() {
    CFileDialog dialog(false, kExportFilter, kExportExtension, ExportName(GetPathName(), GetTitle()), AfxGetModalOwner());
    dialog.m_strTitle = "Export to iCalendar";
    if (dialog.DoModal() != IDOK)
        return;
    const std::string path = dialog.GetPathName();

    // Through the safe save, as the document itself is saved: a failure leaves an older
    // export whole.
    try {
        CWaitCursor wait;
        const std::string text = interchange::WriteICalendar(
            EventRecordsOf<interchange::EventRecord>(*m_pEventList), ICalendarStampNow());
        CSafeSaveFile::SaveBytes(path, text);
    } catch (...) {
        ReportSaveLoadException(path, std::current_exception(), fwstr::kFailedToSaveDoc);
    }
}
