#pragma once

#include "platform/qt/framewnd.h"
#include "platform/qt/statusbar.h"
#include "platform/qt/toolbar.h"

// The one top-level window: fixed at 500 x 400, centred on the screen, captioned "Yorvel32"
// whatever document it shows, with the toolbar above the events view and the status bar below.
class CMainFrame : public CFrameWnd {
public:
    CMainFrame();
    ~CMainFrame() override;

    // Position, size and window flags: a caption, a system menu and a minimise button, but
    // no sizing border and no maximise button.
    void PreCreateWindow();

    CStatusBar m_wndStatusBar;
    CToolBar m_wndToolBar;

protected:
    // The view (the base's part), then the toolbar and the status bar; -1 at the first failure.
    int OnCreate(CCreateContext* pContext) override;
};
