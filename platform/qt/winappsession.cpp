// CWinApp's end of a session that the user did not start: SIGTERM and SIGHUP, the session
// manager's save request and its end, and the recovery file that keeps unsaved events.
#include "platform/qt/winapp.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>

#include <QApplication>
#include <QEvent>
#include <QSessionManager>

#include "platform/core/archive.h"
#include "platform/core/file.h"
#include "platform/core/fileerror.h"
#include "platform/core/fwids.h"
#include "platform/core/fwstrings.h"
#include "platform/core/settingskeys.h"
#include "platform/core/afxstring.h"
#include "platform/qt/doctemplate.h"
#include "platform/qt/document.h"
#include "platform/qt/messagebox.h"
#include "platform/qt/terminationsignals.h"

namespace {
constexpr int kMaxRecoveryEntries = 99;

std::string RecoveryKey(int n) {
    char key[16];
    std::snprintf(key, sizeof key, settings::kRecoveredEntryFormat, n);
    return key;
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

std::string CWinApp::SaveRecoveryFile() {
    CDocument* doc = m_pDocTemplate ? m_pDocTemplate->GetDocument() : nullptr;
    if (!doc || !doc->IsModified())
        return {};

    const std::filesystem::path folder = std::filesystem::path(m_pszProfileName).parent_path();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string stem = (folder / (m_pszExeName + "-recovered-" + stamp)).string();
    std::string path = stem + ".evt";
    for (int n = 2; std::filesystem::exists(path, ec); ++n)
        path = stem + "-" + std::to_string(n) + ".evt";

    // Straight through the safe save, not the document's save: that would take the new name,
    // put it in the recent-file list and, on failure, open a message box nobody can answer.
    CSafeSaveFile file;
    CFileException openError;
    try {
        if (!file.Open(path, &openError))
            throw openError;
        CArchive ar(file.File(), CArchive::store);
        doc->Serialize(ar);
        ar.Close();
        file.Commit();
    } catch (...) {
        file.Abort();
        const auto message = DescribeFileRoadError(std::current_exception(), path, fwstr::kFailedToSaveDoc);
        std::cerr << m_pszExeName << ": the unsaved events could not be kept: "
                  << message.value_or(path) << '\n';
        return {};
    }

    for (int n = 1; n <= kMaxRecoveryEntries; ++n) {
        const std::string key = RecoveryKey(n);
        if (GetProfileString(settings::kRecoveredEvents, key.c_str()).empty()) {
            WriteProfileString(settings::kRecoveredEvents, key.c_str(), path.c_str());
            break;
        }
    }
    return path;
}

std::vector<std::string> CWinApp::GetPendingRecoveryFiles() const {
    std::vector<std::string> files;
    for (int n = 1; n <= kMaxRecoveryEntries; ++n) {
        std::string path = GetProfileString(settings::kRecoveredEvents, RecoveryKey(n).c_str());
        if (path.empty())
            break;
        files.push_back(std::move(path));
    }
    return files;
}

void CWinApp::ShowRecoveryNotice() {
    const std::vector<std::string> files = GetPendingRecoveryFiles();
    if (files.empty())
        return;
    for (const std::string& path : files)
        AfxMessageBox(AfxFormatString1(fwstr::kRecoveredEventsIn, path), MB_OK | MB_ICONASTERISK);
    WriteProfileString(settings::kRecoveredEvents, nullptr, nullptr);
}
