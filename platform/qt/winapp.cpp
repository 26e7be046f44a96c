#include "platform/qt/winapp.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include "platform/core/path.h"
#include "platform/core/profile.h"
#include "platform/core/profileedit.h"
#include "platform/core/recentfilelist.h"
#include "platform/core/settingskeys.h"
#include "platform/core/afxstring.h"
#include "platform/qt/doctemplate.h"
#include "platform/qt/document.h"
#include "platform/qt/filedialog.h"
#include "platform/qt/framewnd.h"
#include "platform/core/fwids.h"
#include "platform/qt/qstringconv.h"
#include "platform/qt/shellserver.h"
#include "platform/qt/toolbar.h"

namespace {
CWinApp* g_pApp = nullptr;

constexpr int kMaxDisplayLength = 30;
// How often work that waits for a dialog or message box to close looks again.
constexpr int kModalRetryMs = 100;

// Input is one of the moments the command surface may have changed state.
class InputIdleFilter : public QObject {
public:
    explicit InputIdleFilter(QObject* parent) : QObject(parent) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyRelease:
        case QEvent::MouseButtonRelease:
            if (CWinApp* app = AfxGetApp())
                app->RequestIdleUpdate();
            break;
        // Presses, not releases: the release of the key that answered a prompt comes after it.
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
            if (CWinApp* app = AfxGetApp())
                app->OnUserInput();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};

std::string CurrentDir() {
    std::error_code ec;
    std::string dir = std::filesystem::current_path(ec).string();
    return ec ? std::string() : dir;
}
constexpr int kAfterFirstPaintMsec = 200;

// Calls back once, after the first paint of a widget of the application's main window has
// been done (the flush to the screen belongs to that same pass). The main window may not
// exist yet when the watch begins.
class FirstPaintWatch : public QObject {
public:
    explicit FirstPaintWatch(std::function<void()> then)
        : QObject(QCoreApplication::instance()), m_then(std::move(then)) {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || m_bSeen || !watched->isWidgetType())
            return false;
        const CWinApp* app = AfxGetApp();
        if (!app || !app->m_pMainWnd || static_cast<QWidget*>(watched)->window() != app->m_pMainWnd)
            return false;
        m_bSeen = true;
        QCoreApplication::instance()->removeEventFilter(this);
        // A moment later, so the rest of the first pass (further paints, the input the
        // window gets as it shows) goes first.
        QTimer::singleShot(kAfterFirstPaintMsec, this, [this] { m_then(); });
        return false;
    }

private:
    std::function<void()> m_then;
    bool m_bSeen = false;
};

}  // namespace

const CmdEntry CWinApp::commandEntries[] = {
    OnCommand<&CWinApp::OnAppExit>(ID_APP_EXIT),
    OnCommandRange<&CWinApp::OnOpenRecentFile>(ID_FILE_MRU_FIRST, ID_FILE_MRU_LAST),
    OnUpdateCommandUI<&CWinApp::OnUpdateRecentFileMenu>(ID_FILE_MRU_FILE1),
};
const CmdTable CWinApp::commandTable{&CCmdTarget::commandTable, commandEntries};

CWinApp* AfxGetApp() { return g_pApp; }

QWidget* AfxGetModalOwner() {
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (g_pApp && g_pApp->m_pMainWnd && g_pApp->m_pMainWnd->isVisible())
        return g_pApp->m_pMainWnd;
    return QApplication::activeWindow();
}

namespace {
int g_nModalWork = 0;
}  // namespace

CModalWork::CModalWork() { ++g_nModalWork; }

CModalWork::~CModalWork() { --g_nModalWork; }

bool AfxIsModal() { return g_nModalWork > 0 || QApplication::activeModalWidget(); }

void AfxRunWhenNoModal(QObject* context, std::function<void()> work) {
    QTimer::singleShot(0, context, [context = QPointer<QObject>(context), work = std::move(work)]() mutable {
        if (!context)
            return;
        if (AfxIsModal()) {
            // Its dialog may be working on the document: the work waits until it has gone.
            QTimer::singleShot(kModalRetryMs, context, [context, work = std::move(work)]() mutable {
                AfxRunWhenNoModal(context, std::move(work));
            });
            return;
        }
        work();
    });
}

CWinApp::CWinApp(const char* pszAppName) {
    if (pszAppName)
        m_strGivenAppName = pszAppName;
    g_pApp = this;
}

CWinApp::~CWinApp() {
    DisableShellOpen();
    delete m_pShellRequestContext.data();
    delete m_pIdleTimer.data();
    delete m_pInputFilter.data();
    // The template deletes the frame before the document.
    m_pDocTemplate.reset();
    if (g_pApp == this)
        g_pApp = nullptr;
}

void CWinApp::InitNames() {
    m_pszExeName = AfxExeBaseName(AfxPathFromQString(QCoreApplication::applicationFilePath()));
    if (!m_strGivenAppName.empty())
        m_pszAppName = m_strGivenAppName;
    else if (!AfxLoadString(AFX_IDS_APP_TITLE, m_pszAppName) || m_pszAppName.empty())
        m_pszAppName = m_pszExeName;
    m_pszProfileName = AfxProfilePathForExe(m_pszExeName);
}

bool CWinApp::InitInstance() { return true; }

void CWinApp::RunAfterFirstPaint(std::function<void()> work) {
    if (m_bFirstPaintDone) {
        work();
        return;
    }
    m_afterFirstPaint.push_back(std::move(work));
    if (!m_pFirstPaintWatch && QCoreApplication::instance())
        m_pFirstPaintWatch = new FirstPaintWatch([this] { RunWorkAfterFirstPaint(); });
}

void CWinApp::RunWorkAfterFirstPaint() {
    m_bFirstPaintDone = true;
    if (m_pFirstPaintWatch)
        m_pFirstPaintWatch->deleteLater();
    // Work may ask for more; that runs in the same pass.
    while (!m_afterFirstPaint.empty()) {
        std::function<void()> work = std::move(m_afterFirstPaint.front());
        m_afterFirstPaint.erase(m_afterFirstPaint.begin());
        work();
    }
}

int CWinApp::ExitInstance() {
    // A start that handed its command line over did nothing that the settings should keep.
    if (!m_bHandedOver)
        SaveStdProfileSettings();
    return m_nExitCode;
}

int CWinApp::Run() {
    auto* filter = new InputIdleFilter(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
    m_pInputFilter = filter;

    // The loop ends when the main window goes, not when the last window closes: a message
    // box closing while the frame is hidden must not end the program.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // A signal during the start has already ended the run.
    if (m_pMainWnd && !m_bEndingSession) {
        m_bInEventLoop = true;
        m_nExitCode = QCoreApplication::exec();
        m_bInEventLoop = false;
    }
    // Frames closed during the loop are deleted before the application goes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete m_pInputFilter.data();
    return ExitInstance();
}

int CWinApp::GetProfileInt(const char* section, const char* key, int nDefault) const {
    return GetPrivateProfileInt(section, key, nDefault, m_pszProfileName);
}

std::string CWinApp::GetProfileString(const char* section, const char* key, const char* pszDefault) const {
    return GetPrivateProfileString(section, key, pszDefault ? pszDefault : "", m_pszProfileName, 4096);
}

bool CWinApp::WriteProfileInt(const char* section, const char* key, int nValue) const {
    char text[16];
    std::snprintf(text, sizeof text, "%d", nValue);
    return WriteProfileString(section, key, text);
}

bool CWinApp::WriteProfileString(const char* section, const char* key, const char* value) const {
    std::optional<std::string_view> k, v;
    if (key)
        k = key;
    if (value)
        v = value;
    return WritePrivateProfileString(section, k, v, m_pszProfileName);
}

void CWinApp::LoadStdProfileSettings(unsigned nMaxMRU) {
    if (nMaxMRU != 0) {
        m_pRecentFileList = std::make_unique<CRecentFileList>(1, settings::kRecentFileList, settings::kRecentEntryFormat,
                                                              static_cast<int>(nMaxMRU), kMaxDisplayLength);
        m_pRecentFileList->ReadList(m_pszProfileName);
    }
    m_nNumPreviewPages = GetProfileInt(settings::kSettings, settings::kPreviewPages, 0);
}

void CWinApp::SaveStdProfileSettings() {
    // One edit, so a kill at any moment leaves the old settings or the new, never a file
    // without its recent-file list.
    CProfileEdit edit;
    AddExitSettings(edit);
    if (m_pRecentFileList)
        m_pRecentFileList->WriteList(edit);
    if (m_nNumPreviewPages != 0)
        edit.WriteInt(settings::kSettings, settings::kPreviewPages, m_nNumPreviewPages);
    if (!edit.empty())
        edit.Apply(m_pszProfileName, ProfileLockWait());
}

void CWinApp::AddExitSettings(CProfileEdit&) {}

void CWinApp::AddDocTemplate(std::unique_ptr<CSingleDocTemplate> pTemplate) {
    if (!pTemplate)
        return;
    pTemplate->LoadTemplate();
    m_pDocTemplate = std::move(pTemplate);
}

CDocument* CWinApp::OpenDocumentFile(const std::string& fileName) {
    if (!m_pDocTemplate)
        return nullptr;
    return m_pDocTemplate->OpenDocumentFile(AfxFullPath(fileName));
}

void CWinApp::AddToRecentFileList(const std::string& pathName) {
    if (m_pRecentFileList)
        m_pRecentFileList->Add(pathName);
}

bool CWinApp::SaveAllModified() { return !m_pDocTemplate || m_pDocTemplate->SaveAllModified(); }

void CWinApp::CloseAllDocuments() {
    if (m_pDocTemplate)
        m_pDocTemplate->CloseAllDocuments();
}

bool CWinApp::DoPromptFileName(std::string& fileName, bool bOpenFileDialog, CSingleDocTemplate* pTemplate) {
    std::string filterName, filterExt;
    if (pTemplate) {
        pTemplate->GetDocString(filterName, CSingleDocTemplate::filterName);
        pTemplate->GetDocString(filterExt, CSingleDocTemplate::filterExt);
    }
    CFileDialog dialog(bOpenFileDialog, filterName, filterExt, fileName, m_pMainWnd);
    if (dialog.DoModal() != IDOK)
        return false;
    fileName = dialog.GetPathName();
    return true;
}

void CWinApp::RequestIdleUpdate() {
    if (!QCoreApplication::instance())
        return;
    if (!m_pIdleTimer) {
        // Single-shot and restarted only when idle work is asked for: a repeating 0 ms timer
        // would keep a core busy for the whole run.
        auto* timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        timer->setInterval(0);
        QObject::connect(timer, &QTimer::timeout, timer, [this] {
            try {
                OnIdleUpdate();
            } catch (...) {
            }
        });
        m_pIdleTimer = timer;
    }
    if (!m_pIdleTimer->isActive())
        m_pIdleTimer->start();
}

void CWinApp::OnIdleUpdate() {
    if (m_pMainWnd)
        m_pMainWnd->UpdateCommandActions();
}

void CWinApp::OnMainWindowDestroyed(CFrameWnd* pFrame) {
    if (m_pMainWnd != pFrame)
        return;
    m_pMainWnd = nullptr;
    if (m_bInEventLoop)
        QCoreApplication::quit();
}

void CWinApp::OnFileNew() {
    if (m_pDocTemplate)
        m_pDocTemplate->OpenDocumentFile(std::nullopt);
}

void CWinApp::OnFileOpen() {
    std::string newName;
    if (!DoPromptFileName(newName, true, m_pDocTemplate.get()))
        return;
    OpenDocumentFile(newName);
}

void CWinApp::OnOpenRecentFile(unsigned nID) {
    if (!m_pRecentFileList)
        return;
    const int nIndex = static_cast<int>(nID - ID_FILE_MRU_FIRST);
    if (nIndex < 0 || nIndex >= m_pRecentFileList->GetSize())
        return;
    const std::string name = (*m_pRecentFileList)[nIndex];
    if (name.empty() || OpenDocumentFile(name))
        return;
    // The save prompt may have saved under another name and moved the entries: find it again.
    for (int i = 0; i < m_pRecentFileList->GetSize(); ++i) {
        if ((*m_pRecentFileList)[i] == name) {
            m_pRecentFileList->Remove(i);
            break;
        }
    }
}

void CWinApp::OnUpdateRecentFileMenu(CCmdUI* pCmdUI) {
    if (!m_pRecentFileList) {
        pCmdUI->Enable(false);
        return;
    }
    if (m_nRecentMenuStamp != m_pRecentFileList->GetChangeStamp()) {
        m_nRecentMenuStamp = m_pRecentFileList->GetChangeStamp();
        const std::string currentDir = CurrentDir();
        m_recentMenuTexts.clear();
        for (int i = 0; i < m_pRecentFileList->GetSize(); ++i) {
            std::string text = m_pRecentFileList->GetMenuText(i, currentDir);
            if (text.empty())
                break;
            m_recentMenuTexts.push_back(std::move(text));
        }
    }
    pCmdUI->SetRecentFileItems(m_recentMenuTexts);
}

void CWinApp::OnAppExit() {
    if (m_pMainWnd)
        m_pMainWnd->close();
}

int AfxWinMain(int& argc, char** argv, bool bEndProcess) {
    CWinApp* app = AfxGetApp();
    if (!app)
        return -1;
    app->m_launchActivation = ShellActivationFromEnvironment();
    std::unique_ptr<QApplication> qtApp;
    if (!QCoreApplication::instance())
        qtApp = std::make_unique<QApplication>(argc, argv);
    AfxUseToolBarPicturesWithoutPlugins();
    app->InstallSessionHandlers();

    int exitCode = 0;
    try {
        app->InitNames();
        if (!app->InitInstance()) {
            if (app->m_pMainWnd)
                app->m_pMainWnd->DestroyWindow();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            exitCode = app->ExitInstance();
        } else {
            exitCode = app->Run();
        }
    } catch (...) {
        exitCode = -1;
    }
    try {
        app->RunWorkAfterFirstPaint();  // the window never painted
    } catch (...) {
    }

    // Everything of Qt the application still holds goes before the QApplication does.
    app->CloseAllDocuments();
    app->DisableShellOpen();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    app->RemoveSessionHandlers();
    if (bEndProcess) {
        std::cout.flush();
        std::cerr.flush();
        std::fflush(nullptr);
        std::_Exit(exitCode);
    }
    return exitCode;
}
