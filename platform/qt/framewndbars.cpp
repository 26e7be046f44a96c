// The frame's bars: found by window id, shown and hidden by the View commands, docked, laid
// out, and the message pane the prompts go to.
#include "platform/qt/framewnd.h"

#include <QLayout>
#include <QStatusTipEvent>

#include "platform/core/fwids.h"
#include "platform/core/afxstring.h"
#include "platform/qt/controlbar.h"
#include "platform/qt/lockkeys.h"
#include "platform/qt/qstringconv.h"
#include "platform/qt/statusbar.h"
#include "platform/qt/toolbar.h"

// Searches direct children only; the first bar with the id wins, and null means there is none.
CControlBar* CFrameWnd::GetControlBar(unsigned nID) const {
    for (QObject* child : children()) {
        if (auto* bar = dynamic_cast<CControlBar*>(child); bar && bar->GetDlgCtrlID() == nID)
            return bar;
    }
    return nullptr;
}

// The delay argument is ignored: the layout is redone at once.
void CFrameWnd::ShowControlBar(CControlBar* pBar, bool bShow, bool) {
    if (!pBar || !pBar->GetBarWidget())
        return;
    pBar->GetBarWidget()->setVisible(bShow);
    RecalcLayout();
}

// DockControlBar reads this mask when it docks a bar, so it has to be set before; a later call
// leaves bars already docked as they are. Zero sets no limit.
void CFrameWnd::EnableDocking(std::uint32_t dwDockStyle) { m_dwDockStyle = dwDockStyle & CBRS_ALIGN_ANY; }

void CFrameWnd::DockControlBar(CControlBar* pBar, std::uint32_t nDockBarID, const QRect*) {
    auto* toolBar = dynamic_cast<CToolBar*>(pBar);
    if (!toolBar)
        return;
    std::uint32_t edges = nDockBarID & CBRS_ALIGN_ANY;
    if (edges == 0)
        edges = pBar->GetBarStyle() & CBRS_ALIGN_ANY;
    // The user may drag it only to edges both the bar and the frame take.
    if (m_dwDockStyle != 0) {
        // For example, a bar whose style names top and bottom, in a frame that takes only the top,
        // is left with the top edge.
        edges &= m_dwDockStyle;
        toolBar->setAllowedAreas(toolBar->allowedAreas() & CToolBar::AreasOf(m_dwDockStyle));
    }
    addToolBar(CToolBar::FirstAreaOf(edges), toolBar);
}

void CFrameWnd::RecalcLayout() {
    // Style and fonts have to be applied before measuring, or the size hints could still change
    // afterwards.
    ensurePolished();
    if (QLayout* frameLayout = layout()) {
        // Drops cached sizes; activate does nothing for a layout that still counts as up to date.
        frameLayout->invalidate();
        frameLayout->activate();
    }
}

void CFrameWnd::SetMessageText(const std::string& text) {
    // Without a status bar the text is dropped.
    if (auto* bar = dynamic_cast<CStatusBar*>(GetControlBar(AFX_IDW_STATUS_BAR)))
        bar->SetPaneText(0, text);
}

void CFrameWnd::SetMessageText(unsigned nID) { SetMessageText(AfxLoadString(nID)); }

bool CFrameWnd::OnBarCheck(unsigned nID) {
    CControlBar* bar = GetControlBar(nID);
    if (!bar || !bar->GetBarWidget())
        return false;
    // isHidden tells the bar's own state; isVisible would also be false while the frame itself is
    // not shown.
    ShowControlBar(bar, bar->GetBarWidget()->isHidden(), false);
    return true;
}

void CFrameWnd::OnUpdateControlBarMenu(CCmdUI* pCmdUI) {
    CControlBar* bar = GetControlBar(pCmdUI->m_nID);
    if (!bar || !bar->GetBarWidget()) {
        pCmdUI->ContinueRouting();
        return;
    }
    pCmdUI->SetCheck(bar->GetBarWidget()->isHidden() ? 0 : 1);
}

void CFrameWnd::OnUpdateKeyIndicator(CCmdUI* pCmdUI) {
    // Asked of the display server once per update pass, not once per pane.
    if (!m_lockKeys)
        m_lockKeys = AfxGetLockKeyState();
    // The outer optional says whether the keys were read in this pass, the inner one whether a
    // state was obtained. Without a state the pane is disabled, as for a key that is off.
    const std::optional<LockKeyState>& keys = *m_lockKeys;
    bool on = false;
    if (keys) {
        switch (pCmdUI->m_nID) {
        case ID_INDICATOR_CAPS: on = keys->bCaps; break;
        case ID_INDICATOR_NUM: on = keys->bNum; break;
        case ID_INDICATOR_SCRL: on = keys->bScroll; break;
        default: break;
        }
    }
    pCmdUI->Enable(on);
}

bool CFrameWnd::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip) {
        const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
        // Qt sends an empty tip when the pointer leaves an item, which brings the idle message
        // back.
        if (tip.isEmpty())
            SetMessageText(AFX_IDS_IDLEMESSAGE);
        else
            SetMessageText(AfxFromQString(tip));
        // Ends here, as QMainWindow would show the tip in a QStatusBar of its own.
        return true;
    }
    return QMainWindow::event(event);
}
