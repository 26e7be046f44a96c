#pragma once

#include <memory>
#include <optional>

#include "app/terminal/atlogin.h"
#include "document/eventsettings.h"
#include "platform/qt/winapp.h"

class CWindowSync;

// The application: the settings of the run (its CEventSettings part, after all of the
// framework's members), the start-up and the shut-down.
class CEventsApp : public CWinApp, public CEventSettings {
public:
    CEventsApp();
    ~CEventsApp() override;

    bool InitInstance() override;
    // A sync still running ends with the window, while Qt is still there to end it.
    int ExitInstance() override;
    // The two settings, when they were read, into the framework's one edit at the end.
    void AddExitSettings(CProfileEdit& edit) override;

    // "Warning Days" (default 30), then "Show All" (default 0), from "Event Codes".
    void LoadEventSettings();

    void OnAppAbout();
    // Options > At Login: the autostart entry written for the item's choice; the check on the
    // choice the entry said when the submenu last opened.
    void OnAtLogin(unsigned nID);
    void OnUpdateAtLogin(CCmdUI* pCmdUI);

    // File > Calendar Server... and File > Synchronize.
    void OnCalendarServer();
    void OnSynchronize();
    // The syncs of the run, made at their first use.
    CWindowSync& Sync();

    const CmdTable* GetCommandTable() const override { return &commandTable; }
    static const CmdTable commandTable;

private:
    // The entry is read as the At Login submenu is about to show (the user or another tool may
    // have changed it), not at every idle pass, which comes with each key and click.
    void WatchAtLoginMenu();
    void ReadAtLogin();

    static const CmdEntry commandEntries[];
    std::unique_ptr<CWindowSync> m_pSync;
    std::optional<AtLoginChoice> m_atLogin;  // none until the submenu first shows
    // Until the settings are read the members hold 0; a start that fails before that must
    // not overwrite the user's values with those zeros.
    bool m_bSettingsLoaded = false;
};

// The one application object; set by its constructor.
extern CEventsApp* g_pEventsApp;
