#pragma once

#include "platform/qt/cmdtarget.h"

class CFrameWnd;
class QAction;

// The action property holding the last check value, for a button that draws the
// indeterminate 2 differently from "pressed".
inline constexpr const char* kCheckStateProperty = "checkState";

// The update handlers' state applied to a QAction, and so to every menu item and toolbar
// button that shows it. A check state other than 0 checks the action, so a menu item shows
// 2 as checked. The value itself is kept in the action's "checkState" property, for a widget
// that has an indeterminate look (a toolbar button) to draw 2 with it instead of "pressed":
// the property is set before the action reports a change, and a change of it alone (1 to 2)
// is reported as the action's own changes are (QEvent::ActionChanged to its widgets, then
// QAction::changed).
class CActionCmdUI : public CCmdUI {
public:
    // pFrame: where further recent-file entries are routed; may be null.
    CActionCmdUI(QAction* pAction, unsigned nID, CFrameWnd* pFrame = nullptr);

    void Enable(bool bOn = true) override;
    void SetCheck(int nCheck = 1) override;
    void SetText(const std::string& text) override;
    void SetRecentFileItems(const std::vector<std::string>& menuTexts) override;

private:
    QAction* m_pAction;
    CFrameWnd* m_pFrame;
};
