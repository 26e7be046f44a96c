#include "app/window/eventsapp.h"

#include "app/terminal/atlogin.h"

#include "app/window/shellintegration.h"
#include "document/eventsdoc.h"
#include "document/eventsviewlink.h"
#include "document/fielddialog.h"
#include "platform/core/commandline.h"
#include "platform/core/file.h"
#include "platform/core/profile.h"
#include "platform/core/profileedit.h"
#include "platform/core/settingskeys.h"
#include "platform/core/afxstring.h"
#include "platform/qt/doctemplate.h"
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
    });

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
