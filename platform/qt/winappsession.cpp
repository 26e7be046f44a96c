// CWinApp's end of a session that the user did not start: SIGTERM and SIGHUP, the session
// manager's save request and its end, and the recovery file that keeps unsaved events.
#include "platform/qt/winapp.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QSessionManager>

#include "platform/core/archive.h"
#include "platform/core/path.h"
#include "platform/core/safesavefile.h"
#include "platform/core/fileerror.h"
#include "platform/core/fwids.h"
#include "platform/core/fwstrings.h"
#include "platform/core/profile.h"
#include "platform/core/profileedit.h"
#include "platform/core/profiletext.h"
#include "platform/core/recentfilelist.h"
#include "platform/core/settingskeys.h"
#include "platform/core/afxstring.h"
#include "platform/qt/doctemplate.h"
#include "platform/qt/document.h"
#include "platform/qt/messagebox.h"
#include "platform/qt/terminationsignals.h"

namespace {
// Once the session is ending the session manager waits for nobody: a settings edit held up by
// another process gives up soon.
constexpr std::chrono::milliseconds kEndingLockWait{500};

std::string NumberedKey(const char* format, std::size_t n) {
    char key[24];
    std::snprintf(key, sizeof key, format, static_cast<int>(n));
    return key;
}

// A recovery file and the file its events came from (empty for a document never saved).
struct RecoveryRecord {
    std::string path;
    std::string origin;
};

// The entries File1, File2, ... of a section, up to the first one missing, each with its Origin<n>.
std::vector<RecoveryRecord> ReadRecords(const std::string& profile, const char* section) {
    std::string data;
    CProfileText::ReadFile(profile, data);
    const CProfileText text(data);
    std::vector<RecoveryRecord> records;
    for (std::size_t n = 1;; ++n) {
        std::optional<std::string> path = text.LookUp(section, NumberedKey(settings::kRecoveredEntryFormat, n));
        if (!path || path->empty())
            return records;
        records.push_back({std::move(*path),
                           text.LookUp(section, NumberedKey(settings::kRecoveryOriginFormat, n)).value_or("")});
    }
}

void WriteRecords(CProfileEdit& edit, const char* section, const std::vector<RecoveryRecord>& records) {
    edit.WriteString(section, std::nullopt, std::nullopt);
    for (std::size_t i = 0; i < records.size(); ++i) {
        edit.WriteString(section, NumberedKey(settings::kRecoveredEntryFormat, i + 1), records[i].path);
        if (!records[i].origin.empty())
            edit.WriteString(section, NumberedKey(settings::kRecoveryOriginFormat, i + 1), records[i].origin);
    }
}

auto SamePath(const std::string& path) {
    return [&path](const RecoveryRecord& record) { return AfxComparePath(path, record.path); };
}

std::string RecoveryPrefix(const std::string& exeName) { return exeName + "-recovered-"; }

struct RecoveryFolder {
    std::string path;
    bool create;  // made when missing (never the home folder)
};

// Where unsaved events are kept at the end, the first that can be written: beside the
// settings file, in the program's state folder, in the home folder.
std::vector<RecoveryFolder> RecoveryFolders(const CWinApp& app) {
    std::vector<RecoveryFolder> folders;
    const auto add = [&folders](std::string path, bool create) {
        if (!path.empty() && std::none_of(folders.begin(), folders.end(),
                                          [&path](const RecoveryFolder& f) { return f.path == path; }))
            folders.push_back({std::move(path), create});
    };
    add(std::filesystem::path(app.m_pszProfileName).parent_path().string(), true);
    add(AfxStateFolderForExe(app.m_pszExeName), true);
    add(AfxHomeFolder(), false);
    return folders;
}

// The recovery files in a folder, oldest first (their names carry the time).
std::vector<std::string> FindRecoveryFiles(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with(prefix) && name.ends_with(".evt") && it->is_regular_file(ec))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    for (std::string& name : names)
        name = folder + "/" + name;
    return names;
}

std::string Joined(const std::vector<std::string>& texts) {
    std::string all;
    for (const std::string& text : texts)
        all += (all.empty() ? "" : "; ") + text;
    return all;
}

// The document saved under a new name in the folder, through the safe save, readable by the
// user alone whatever the event file allows. False with the reason added to errors.
bool WriteRecoveryFile(CDocument& doc, const RecoveryFolder& place, const std::string& name, std::string& path,
                       std::vector<std::string>& errors) {
    if (place.create)
        AfxMakePrivateFolders(place.path);  // a failure shows in the save below, with its cause
    // The name is claimed with an empty file first: two programs ending in the same second
    // must never save over each other's events.
    const std::string stem = place.path + "/" + name;
    path = stem + ".evt";
    bool claimed = false;
    for (int n = 2; n < 1000; ++n) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            claimed = true;
            break;
        }
        if (errno != EEXIST)
            break;  // the save below meets the same cause and tells it
        path = stem + "-" + std::to_string(n) + ".evt";
    }

    // Straight through the safe save, not the document's save: that would take the new name,
    // put it in the recent-file list and, on failure, open a message box nobody can answer.
    try {
        CSafeSaveFile::SaveArchive(path, [&doc](CArchive& ar) { doc.Serialize(ar); }, 0600);
    } catch (...) {
        if (claimed)
            ::unlink(path.c_str());
        const auto reason = DescribeFileRoadError(std::current_exception(), path, fwstr::kFailedToSaveDoc);
        errors.push_back(reason.value_or(path));
        return false;
    }
    return true;
}

// The session's end arrives as a Quit event sent to the application while the main window
// is still there (our own quit comes after it has gone); Qt would then close the windows one
// by one, asking the save prompt again.
class SessionQuitFilter : public QObject {
public:
    SessionQuitFilter(CWinApp* app, QObject* parent) : QObject(parent), m_app(app) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Quit && watched == QCoreApplication::instance() && m_app->m_pMainWnd &&
            !m_app->IsEndingSession()) {
            m_app->EndSession();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    CWinApp* m_app;
};
}  // namespace

void CWinApp::InstallSessionHandlers() {
    QCoreApplication* qtApp = QCoreApplication::instance();
    if (!qtApp)
        return;
    m_bEndingSession = false;
    m_bSessionCommitted = false;
    m_pSignalWatcher = new CTerminationSignals([this](int) { EndSession(); }, qtApp);
    auto* filter = new SessionQuitFilter(this, qtApp);
    qtApp->installEventFilter(filter);
    m_pQuitFilter = filter;
    if (auto* guiApp = qobject_cast<QGuiApplication*>(qtApp)) {
        QObject::connect(guiApp, &QGuiApplication::commitDataRequest, filter,
                         [this](QSessionManager& manager) { OnCommitDataRequest(manager); });
    }
}

void CWinApp::RemoveSessionHandlers() {
    delete m_pSignalWatcher.data();
    delete m_pQuitFilter.data();
}

void CWinApp::EndSession() {
    if (m_bEndingSession)
        return;
    m_bEndingSession = true;
    if (!m_bSessionCommitted)
        SaveRecoveryFile();
    // Every event loop ends, modal ones included; the documents are closed and ExitInstance
    // runs once control is back in AfxWinMain. Closing them here could pull a document away
    // from under a dialog that is still on the stack.
    QCoreApplication::exit(m_nExitCode);
}

bool CWinApp::QueryEndSession(bool bMayAsk) {
    if (bMayAsk) {
        if (!SaveAllModified())
            return false;
    } else {
        SaveRecoveryFile();
    }
    m_bSessionCommitted = true;
    return true;
}

void CWinApp::OnCommitDataRequest(QSessionManager& manager) {
    // allowsInteraction asks the manager for the right to show the prompt.
    const bool bMayAsk = manager.allowsInteraction();
    const bool bMayEnd = QueryEndSession(bMayAsk);
    if (bMayAsk)
        manager.release();
    if (!bMayEnd)
        manager.cancel();
}

std::chrono::milliseconds CWinApp::ProfileLockWait() const {
    return m_bEndingSession ? kEndingLockWait : CProfileEdit::kLockWait;
}

std::string CWinApp::SaveRecoveryFile() {
    CDocument* doc = m_pDocTemplate ? m_pDocTemplate->GetDocument() : nullptr;
    if (!doc || !doc->IsModified())
        return {};

    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string name = RecoveryPrefix(m_pszExeName) + stamp;

    std::string path;
    std::vector<std::string> errors;
    for (const RecoveryFolder& place : RecoveryFolders(*this)) {
        if (WriteRecoveryFile(*doc, place, name, path, errors))
            break;
        path.clear();
    }
    if (path.empty()) {
        std::cerr << m_pszExeName << ": the unsaved events could not be kept: " << Joined(errors) << '\n';
        return {};
    }
    if (!errors.empty())
        std::cerr << m_pszExeName << ": " << Joined(errors) << "; the unsaved events were kept in " << path
                  << '\n';

    // The file is safe now; the record spares the next start a search and keeps the name
    // of the file the events came from, so a hung holder of the settings lock delays the
    // end briefly at most.
    std::vector<RecoveryRecord> pending = ReadRecords(m_pszProfileName, settings::kRecoveredEvents);
    pending.push_back({path, doc->GetPathName()});
    CProfileEdit edit;
    WriteRecords(edit, settings::kRecoveredEvents, pending);
    edit.Apply(m_pszProfileName, kEndingLockWait);
    return path;
}

std::vector<std::string> CWinApp::GetPendingRecoveryFiles() const {
    const std::vector<RecoveryRecord> told = ReadRecords(m_pszProfileName, settings::kToldRecoveryFiles);
    std::vector<std::string> files;
    const auto add = [&](const std::string& path) {
        const auto same = [&](const std::string& other) { return AfxComparePath(path, other); };
        if (std::none_of(told.begin(), told.end(), SamePath(path)) && std::none_of(files.begin(), files.end(), same))
            files.push_back(path);
    };
    for (const RecoveryRecord& record : ReadRecords(m_pszProfileName, settings::kRecoveredEvents))
        add(record.path);
    // Also those whose record could not be written at the end.
    for (const RecoveryFolder& place : RecoveryFolders(*this)) {
        for (const std::string& path : FindRecoveryFiles(place.path, RecoveryPrefix(m_pszExeName)))
            add(path);
    }
    return files;
}

bool CWinApp::IsRecoveryFile(const std::string& path) const {
    const std::filesystem::path full(AfxFullPath(path));
    const std::string name = full.filename().string();
    if (!name.starts_with(RecoveryPrefix(m_pszExeName)) || !name.ends_with(".evt"))
        return false;
    const std::vector<RecoveryFolder> folders = RecoveryFolders(*this);
    return std::any_of(folders.begin(), folders.end(), [&full](const RecoveryFolder& folder) {
        return AfxComparePath(full.parent_path().string(), folder.path);
    });
}

std::string CWinApp::GetRecoveryOrigin(const std::string& path) const {
    if (path.empty() || !IsRecoveryFile(path))
        return {};
    for (const char* section : {settings::kRecoveredEvents, settings::kToldRecoveryFiles}) {
        const std::vector<RecoveryRecord> records = ReadRecords(m_pszProfileName, section);
        if (const auto it = std::find_if(records.begin(), records.end(), SamePath(path)); it != records.end())
            return it->origin;
    }
    return {};
}

void CWinApp::RemoveRecoveryFile(const std::string& path) {
    if (!IsRecoveryFile(path))
        return;
    ::unlink(AfxFullPath(path).c_str());
    CProfileEdit edit;
    for (const char* section : {settings::kRecoveredEvents, settings::kToldRecoveryFiles}) {
        std::vector<RecoveryRecord> records = ReadRecords(m_pszProfileName, section);
        if (std::erase_if(records, SamePath(path)) != 0)
            WriteRecords(edit, section, records);
    }
    edit.Apply(m_pszProfileName, ProfileLockWait());
    if (m_pRecentFileList) {
        for (int i = m_pRecentFileList->GetSize() - 1; i >= 0; --i) {
            if (AfxComparePath((*m_pRecentFileList)[i], AfxFullPath(path)))
                m_pRecentFileList->Remove(i);
        }
    }
}

void CWinApp::MarkRecoveryFileTold(const std::string& path) const {
    std::vector<RecoveryRecord> pending = ReadRecords(m_pszProfileName, settings::kRecoveredEvents);
    RecoveryRecord told{path, {}};
    if (const auto it = std::find_if(pending.begin(), pending.end(), SamePath(path)); it != pending.end())
        told.origin = it->origin;
    std::erase_if(pending, SamePath(path));
    // Files the user has since removed need no record.
    std::vector<RecoveryRecord> toldBefore = ReadRecords(m_pszProfileName, settings::kToldRecoveryFiles);
    std::erase_if(toldBefore, [&path](const RecoveryRecord& other) {
        return AfxComparePath(path, other.path) || ::access(other.path.c_str(), F_OK) != 0;
    });
    toldBefore.push_back(std::move(told));
    CProfileEdit edit;
    WriteRecords(edit, settings::kRecoveredEvents, pending);
    WriteRecords(edit, settings::kToldRecoveryFiles, toldBefore);
    edit.Apply(m_pszProfileName, ProfileLockWait());
}

void CWinApp::ShowRecoveryNotice() {
    for (const std::string& path : GetPendingRecoveryFiles()) {
        const std::string origin = GetRecoveryOrigin(path);
        const int answer = AfxMessageBox(origin.empty() ? AfxFormatString1(fwstr::kRecoveredEventsIn, path)
                                                        : AfxFormatString2(fwstr::kRecoveredEventsOfIn, origin, path),
                                         MB_OK | MB_ICONASTERISK);
        // A notice that the session's end closed, or that nobody could see, is told again at
        // the next start, and so are those after it.
        if (IsEndingSession() || answer != IDOK)
            break;
        MarkRecoveryFileTold(path);
    }
}
