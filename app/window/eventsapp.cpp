#include "app/window/eventsapp.h"

#include "app/terminal/atlogin.h"
#include "app/terminal/module.h"
#include "app/terminal/syncmodule.h"

#include "app/window/serverdialog.h"
#include "app/window/shellintegration.h"
#include "app/window/windowsync.h"
#include "document/eventsdoc.h"
#include "document/eventsviewlink.h"
#include "document/fielddialog.h"
#include "platform/core/commandline.h"
#include "platform/core/file.h"
#include "platform/core/path.h"
#include "platform/core/profile.h"
#include "platform/core/profileedit.h"
#include "platform/core/settingskeys.h"
#include "platform/core/afxstring.h"
#include "platform/qt/doctemplate.h"
#include "platform/qt/framewnd.h"
#include "platform/qt/messagebox.h"
#include "resources/resource.h"
#include "resources/resources.h"
#include "resources/strings.h"
#include "ui/eventsview.h"
#include "ui/mainframe.h"

CEventsApp* g_pEventsApp = nullptr;

const CmdEntry CEventsApp::commandEntries[] = {
    OnCommand<&CEventsApp::OnAppAbout>(ID_APP_ABOUT),
    OnCommand<&CWinApp::OnFileNew>(ID_FILE_NEW),
    OnCommand<&CWinApp::OnFileOpen>(ID_FILE_OPEN),
    OnCommand<&CEventsApp::OnCalendarServer>(ID_FILE_CALENDAR_SERVER),
    OnCommand<&CEventsApp::OnSynchronize>(ID_FILE_SYNCHRONIZE),
    OnCommandRange<&CEventsApp::OnAtLogin>(ID_OPTIONS_ATLOGIN_OFF, ID_OPTIONS_ATLOGIN_WINDOW),
    OnUpdateCommandUIRange<&CEventsApp::OnUpdateAtLogin>(ID_OPTIONS_ATLOGIN_OFF, ID_OPTIONS_ATLOGIN_WINDOW),
};
const CmdTable CEventsApp::commandTable{&CWinApp::commandTable, commandEntries};

CEventsApp::CEventsApp() {
    // A plain pointer store: safe in the static constructor, before Qt exists.
    AfxSetStringLoader(&LoadResourceString);
    AfxSetResources(&ProgramResources());
    AfxSetShellRegistrar(&RegisterShellFileTypesForTemplate);
    g_pEventsApp = this;
    g_pEventSettings = this;
}

namespace {
// How often the window syncs on its own.
constexpr std::chrono::minutes kSyncInterval{15};
}  // namespace

CEventsApp::~CEventsApp() {
    if (g_pEventsApp == this)
        g_pEventsApp = nullptr;
    if (g_pEventSettings == this)
        g_pEventSettings = nullptr;
}

bool CEventsApp::InitInstance() {
    // No 3-D control library to switch on on this platform.
    LoadStdProfileSettings(settings::kRecentFileCount);
    AddDocTemplate(CSingleDocTemplate::For<CEventsDoc, CMainFrame, CEventsView>(IDR_MAINFRAME));
    if (const CSingleDocTemplate* docTemplate = GetDocTemplate())
        NameWindowsAfterDesktopEntry(*docTemplate);
    EnableShellOpen();
    // Compares (and at the first start writes) the desktop's files: nothing the window needs.
    RunAfterFirstPaint([this] {
        RegisterShellFileTypes(true);
        RenewAtLoginEntry(AutostartPlacesFromEnvironment());
        // At the end of a run that never painted, there is no window to sync for.
        if (m_pMainWnd && !m_pMainWnd->IsDestroying()) {
            Sync().Request(CWindowSync::Kind::automatic);
            Sync().StartTimer(kSyncInterval);
        }
    });
    CEventsDoc::s_afterSave = [this](const std::string& saved) { Sync().Request(CWindowSync::Kind::automatic, saved); };

    CCommandLineInfo cmdInfo;
    ParseCommandLine(cmdInfo);
    if (!ProcessShellCommand(cmdInfo))
        return false;
    if (!m_pMainWnd)
        return false;
    m_pMainWnd->DragAcceptFiles();
    WatchAtLoginMenu();

    LoadEventSettings();
    if (cmdInfo.m_nShellCommand == CCommandLineInfo::FileOpen) {
        // The file the user asked for is the one shown, not the last one; its rows were made
        // before the settings were read.
        RefreshEventsView();
    } else {
        const std::string lastFile = GetProfileString(settings::kRecentFileList, settings::kLastFileKey, "");
        CFileStatus status;
        if (CFile::GetStatus(lastFile, status))
            OpenDocumentFile(lastFile);
        else
            OnFileNew();
    }
    ShowRecoveryNotice();
    return true;
}

int CEventsApp::ExitInstance() {
    CEventsDoc::s_afterSave = nullptr;
    m_pSync.reset();
    return CWinApp::ExitInstance();
}

void CEventsApp::LoadEventSettings() {
    m_nWarningDays = GetProfileInt(settings::kEventCodes, settings::kWarningDays, settings::kDefaultWarningDays);
    m_bShowAll = GetProfileInt(settings::kEventCodes, settings::kShowAll, settings::kDefaultShowAll);
    m_bSettingsLoaded = true;
}

void CEventsApp::AddExitSettings(CProfileEdit& edit) {
    if (m_bSettingsLoaded) {
        edit.WriteInt(settings::kEventCodes, settings::kWarningDays, m_nWarningDays);
        edit.WriteInt(settings::kEventCodes, settings::kShowAll, m_bShowAll);
    }
}

void CEventsApp::OnAppAbout() {
    CFieldDialog about(IDD_ABOUTBOX);
    about.DoModal();
}

CWindowSync& CEventsApp::Sync() {
    // The child is this very program in its terminal form; a program without the sync module
    // (a test's) runs none until it is given one.
    const std::string exe = AfxExecutablePath();
    if (!m_pSync)
        m_pSync = std::make_unique<CWindowSync>(HasModule(exe, kSyncModuleName) ? exe : std::string(),
                                                m_pszProfileName);
    return *m_pSync;
}

void CEventsApp::OnCalendarServer() {
    CDocument* doc = GetDocTemplate() ? GetDocTemplate()->GetDocument() : nullptr;
    if (!doc || doc->GetPathName().empty()) {
        AfxMessageBox("Save the events to a file first: a calendar server is kept in step with one event file.",
                      MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    CServerDialog dialog(Sync(), doc->GetPathName(), m_pszProfileName);
    if (dialog.DoModal() != IDOK) return;
    if (m_pMainWnd && !dialog.Result().empty()) m_pMainWnd->SetMessageText(dialog.Result());
    Sync().Request(CWindowSync::Kind::automatic);
}

void CEventsApp::OnSynchronize() { Sync().Request(CWindowSync::Kind::asked); }
