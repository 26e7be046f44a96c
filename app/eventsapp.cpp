#include "app/eventsapp.h"

#include "app/shellintegration.h"
#include "document/fielddialog.h"
#include "platform/core/profileedit.h"
#include "platform/core/settingskeys.h"
#include "platform/qt/afxstring.h"
#include "resources/resource.h"
#include "resources/resources.h"
#include "resources/strings.h"

CEventsApp* g_pEventsApp = nullptr;

const CmdEntry CEventsApp::commandEntries[] = {
    OnCommand<&CEventsApp::OnAppAbout>(ID_APP_ABOUT),
    OnCommand<&CWinApp::OnFileNew>(ID_FILE_NEW),
    OnCommand<&CWinApp::OnFileOpen>(ID_FILE_OPEN),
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
    LoadStdProfileSettings(settings::kRecentFileCount);
    // FIXME: the document template, the shell registration, the command line and the main
    // window; then the last file reopened after the settings.
    LoadEventSettings();
    // FIXME: with the reopen of the last file in place, this stays the last step before TRUE.
    if (m_pMainWnd)
        ShowRecoveryNotice();
    return m_pMainWnd != nullptr;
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
