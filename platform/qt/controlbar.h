#pragma once

#include <cstdint>

class CFrameWnd;
class QWidget;

// What the frame knows of each of its bars (toolbar, status bar): the window id, which equals
// the command that shows and hides it, the bar style and a share of the update pass.
class CControlBar {
public:
    virtual ~CControlBar() = default;

    virtual QWidget* GetBarWidget() = 0;
    unsigned GetDlgCtrlID() const { return m_nID; }

    std::uint32_t GetBarStyle() const { return m_dwStyle; }
    virtual void SetBarStyle(std::uint32_t dwStyle) { m_dwStyle = dwStyle; }

    // The bar's part of the update pass; the commands' own actions are updated by the frame.
    virtual void OnUpdateCmdUI(CFrameWnd* pTarget, bool bDisableIfNoHandler) {
        (void)pTarget;
        (void)bDisableIfNoHandler;
    }

protected:
    unsigned m_nID = 0;
    std::uint32_t m_dwStyle = 0;
};
