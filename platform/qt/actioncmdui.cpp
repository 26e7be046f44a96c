#include "platform/qt/actioncmdui.h"

#include <QAction>
#include <QVariant>

#include "platform/qt/framewnd.h"
#include "platform/qt/qstringconv.h"

CActionCmdUI::CActionCmdUI(QAction* pAction, unsigned nID, CFrameWnd* pFrame)
    : CCmdUI(nID), m_pAction(pAction), m_pFrame(pFrame) {}

void CActionCmdUI::Enable(bool bOn) {
    CCmdUI::Enable(bOn);
    m_pAction->setEnabled(bOn);
}

void CActionCmdUI::SetCheck(int nCheck) {
    CCmdUI::SetCheck(nCheck);
    m_pAction->setCheckable(true);
    m_pAction->setChecked(nCheck != 0);
    // Set only on a change: a button repaints on every property event.
    if (m_pAction->property(kCheckStateProperty) != QVariant(nCheck))
        m_pAction->setProperty(kCheckStateProperty, nCheck);
}

void CActionCmdUI::SetText(const std::string& text) { m_pAction->setText(AfxToQString(text)); }

void CActionCmdUI::SetRecentFileItems(const std::vector<std::string>& menuTexts) {
    CCmdUI::SetRecentFileItems(menuTexts);
    if (m_pFrame)
        m_pFrame->ShowRecentFileActions(m_pAction, menuTexts);
    else
        m_pAction->setEnabled(!menuTexts.empty());
}
