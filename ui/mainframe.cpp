#include "ui/mainframe.h"

#include <QGuiApplication>
#include <QScreen>

#include "platform/core/fwids.h"
#include "platform/core/resdata.h"
#include "platform/qt/centeroverwindow.h"
#include "resources/resource.h"

namespace {
constexpr unsigned kIndicators[] = {
    ID_SEPARATOR,  // the message pane
    ID_INDICATOR_CAPS,
    ID_INDICATOR_NUM,
    ID_INDICATOR_SCRL,
};
}  // namespace

CMainFrame::CMainFrame() { PreCreateWindow(); }

CMainFrame::~CMainFrame() = default;

void CMainFrame::PreCreateWindow() {
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(kWidth, kHeight);
    // Centred on the whole screen, panels not taken into account; the halves truncate toward
    // zero, so a screen narrower than the window puts its left edge at 0 or -1. On Wayland the
    // compositor places it.
    if (const QScreen* screen = QGuiApplication::primaryScreen(); screen && AfxCanPlaceWindows())
        move(CenteredOrigin(screen->geometry()));
}

QPoint CMainFrame::CenteredOrigin(const QRect& screen) {
    return CenteredPosition(QRect(0, 0, kWidth, kHeight), screen);
}

int CMainFrame::OnCreate(CCreateContext* pContext) {
    if (CFrameWnd::OnCreate(pContext) == -1)
        return -1;
    if (!m_wndToolBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP, AFX_IDW_TOOLBAR) ||
        !m_wndToolBar.LoadToolBar(IDR_MAINFRAME))
        return -1;
    if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR) ||
        !m_wndStatusBar.SetIndicators(kIndicators))
        return -1;
    m_wndToolBar.SetBarStyle(m_wndToolBar.GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC);
    m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
    EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(&m_wndToolBar);
    return 0;
}
