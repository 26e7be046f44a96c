#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <QStatusBar>

#include "platform/core/fwids.h"
#include "platform/core/resdata.h"
#include "platform/qt/controlbar.h"

class QLabel;

// The status bar at the bottom of a frame: one pane per indicator id. An ID_SEPARATOR pane
// holds a message (the first one stretches and shows the prompts); any other pane shows the
// string with its id while its update handler enables it, and nothing otherwise.
class CStatusBar : public QStatusBar, public CControlBar {
public:
    CStatusBar();

    // Becomes the frame's status bar, shown unless dwStyle lacks WS_VISIBLE.
    bool Create(CFrameWnd* pParentWnd, std::uint32_t dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                unsigned nID = AFX_IDW_STATUS_BAR);
    // The panes, in order. False when an indicator has no string; the pane stays, empty.
    bool SetIndicators(std::span<const unsigned> ids);

    int GetCount() const { return static_cast<int>(m_panes.size()); }
    int CommandToIndex(unsigned nID) const;
    unsigned GetItemID(int nIndex) const;
    void SetPaneText(int nIndex, const std::string& text);
    std::string GetPaneText(int nIndex) const;

    QWidget* GetBarWidget() override { return this; }
    // The update handlers of the indicator panes.
    void OnUpdateCmdUI(CFrameWnd* pTarget, bool bDisableIfNoHandler) override;

private:
    static constexpr int kRightMargin = 2;
    struct Pane {
        unsigned nID;
        std::string text;  // the indicator's string
        QLabel* label;
    };
    std::vector<Pane> m_panes;
};
