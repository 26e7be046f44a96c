#pragma once

#include <QPoint>
#include <QRect>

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
    // Where the window's top-left corner goes on a screen of that geometry: centred, each
    // half truncated toward zero.
    static QPoint CenteredOrigin(const QRect& screen);

    static constexpr int kWidth = 500;
    static constexpr int kHeight = 400;

    CStatusBar m_wndStatusBar;
    CToolBar m_wndToolBar;

protected:
    // The view (the base's part), then the toolbar and the status bar; -1 at the first failure.
    int OnCreate(CCreateContext* pContext) override;
};
