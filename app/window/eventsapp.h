#pragma once

#include "document/eventsettings.h"
#include "platform/qt/winapp.h"

// The application: the settings of the run (its CEventSettings part, after all of the
// framework's members), the start-up and the shut-down.
class CEventsApp : public CWinApp, public CEventSettings {
public:
    CEventsApp();
    ~CEventsApp() override;

    bool InitInstance() override;
    // The two settings, when they were read, into the framework's one edit at the end.
    void AddExitSettings(CProfileEdit& edit) override;

    // "Warning Days" (default 30), then "Show All" (default 0), from "Event Codes".
    void LoadEventSettings();

    void OnAppAbout();
    // Options > At Login: the autostart entry written for the item's choice; the check on the
    // choice the entry says now.
    void OnAtLogin(unsigned nID);
    void OnUpdateAtLogin(CCmdUI* pCmdUI);

    const CmdTable* GetCommandTable() const override { return &commandTable; }
    static const CmdTable commandTable;

private:
    static const CmdEntry commandEntries[];
    // Until the settings are read the members hold 0; a start that fails before that must
    // not overwrite the user's values with those zeros.
    bool m_bSettingsLoaded = false;
};

// The one application object; set by its constructor.
extern CEventsApp* g_pEventsApp;
