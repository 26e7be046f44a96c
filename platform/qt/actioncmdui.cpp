#include "platform/qt/actioncmdui.h"

#include <QAction>
#include <QActionEvent>
#include <QCoreApplication>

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
    const QVariant old = m_pAction->property(kCheckStateProperty);
    // Recorded first: the widgets showing the action redraw while setChecked notifies them.
    m_pAction->setProperty(kCheckStateProperty, nCheck);
    const bool checked = nCheck != 0;
    if (!m_pAction->isCheckable() || m_pAction->isChecked() != checked) {
        m_pAction->setCheckable(true);
        m_pAction->setChecked(checked);
    } else if (old != QVariant(nCheck)) {
        // 1 and 2 are both "checked" to QAction, so it would tell no one of the change;
        // tell its widgets as it tells them of its own changes.
        QActionEvent event(QEvent::ActionChanged, m_pAction);
        for (QObject* shown : m_pAction->associatedObjects())
            QCoreApplication::sendEvent(shown, &event);
        emit m_pAction->changed();
    }
}

void CActionCmdUI::SetText(const std::string& text) { m_pAction->setText(AfxToQString(text)); }

void CActionCmdUI::SetRecentFileItems(const std::vector<std::string>& menuTexts) {
    CCmdUI::SetRecentFileItems(menuTexts);
    if (m_pFrame)
        m_pFrame->ShowRecentFileActions(m_pAction, menuTexts);
    else
        m_pAction->setEnabled(!menuTexts.empty());
}
